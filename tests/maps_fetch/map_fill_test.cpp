// The map with a tile server in the Options: no request without an address, the view fills in as
// the server's tiles arrive (visible tiles and one ring), and one line while offline.
#include <gtest/gtest.h>

#include "tests/maps_fetch/local_http_server.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/settings.h"
#include "maps/projection.h"
#include "maps/tile_fetch_rules.h"
#include "tests/support/files.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot_png.h"
#include "tools/map_tiles.h"
#include "views/host_windows.h"
#include "views/tracking_view.h"
#include "views/view_registry.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;
// The background of the offline line, which the tests look for among the drawn pixels.
constexpr uint32_t kOfflineLine = 0xFFF4D6;

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// Each tile of zoom 3 has its own colour, so a pixel tells which tile was drawn there. Tile 4/3 is
// 0xD0E8D0 + 0x400 + 0x30 = 0xD0ED00; y adds at most 0x70 and cannot reach the next step of x.
uint32_t TileColour(int x, int y)
{
    return 0xD0E8D0 + x * 0x100 + y * 0x10;
}

// The parameter is the draw scale, and each test runs at 1 and at 2.
class ServerMap : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                ASSERT_TRUE(maptiles::WriteTile(served_.Path(), 3, x, y, TileColour(x, y)));
        server_ = std::make_unique<testhttp::LocalHttpServer>(served_.Path());
        // The application state, the configuration and the registry key are shared by the whole
        // process, so what an earlier test left behind is cleared before this one sets its own
        // values.
        DestroyAppState();
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        GetAppState().drawScale = static_cast<uint32_t>(GetParam());
        AppConfig &config = GetAppConfig();
        // The tile cache goes below the first search folder, so a temporary one keeps it away from
        // real data and lets a test look for OSMtiles in it.
        config.folders[0] = root_.Path();
        config.folderCount = 1;
        config.mapTileFolder.clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ServerMapMain";
        // From the second test on this fails because the class is already registered, which does
        // no harm: the window is then made from the existing one.
        RegisterClassW(&wc);
        // A popup without a frame, so the client area is the full 640 x 400. It is not made
        // visible, as the tests draw into memory.
        main_ = CreateWindowExW(0, L"ServerMapMain", L"Halvern", WS_POPUP | WS_CLIPCHILDREN, 0, 0, kWidth, kHeight,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, main_);
        GetAppState().mainWindow = main_;
        HWND info = nullptr;
        ASSERT_TRUE(CreateHostWindows(main_, area_, info));
        SetHostWindows(area_, info);
    }

    void TearDown() override
    {
        // The views go first, while the windows they were made in still exist.
        DestroyViews();
        SetHostWindows(nullptr, nullptr);
        if (main_)
            DestroyWindow(main_);
        GetAppConfig().tileServer.clear();
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
    }

    void MakeView(const std::wstring &address)
    {
        // Set before the view is made, so that the view finds the address from the start.
        GetAppConfig().tileServer = address;
        view_ = new TrackingView(area_);
        DataViews views;
        views.tracking = view_;
        TrackingView *v = view_;
        // Captures the view's pointer by value, so the handler does not depend on the fixture.
        views.mapMessage = [v](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT &r) {
            return v->OnMessage(w, m, wp, lp, r);
        };
        SetViews(std::move(views));
        RegisterView(view_);
        ActivateView(view_);
        view_->SetPlacement({0, 0, kWidth, kHeight});
        // With follow off, the centre set below stays where the test puts it.
        view_->SetFollow(false);
        view_->SetZoom(3, {kWidth / 2, kHeight / 2});
        // Longitude 0 is x = 0.5, exactly the border between tiles 3 and 4 at zoom 3, and 30
        // degrees north is y = 0.4126, or 3.3 tiles down. That is why the test samples a point
        // three pixels right of and below the centre.
        view_->SetCentre(mercator::Project(30.0, 0.0));
    }

    std::vector<uint32_t> Draw()
    {
        HDC like = GetDC(area_);
        std::vector<uint32_t> pixels = screenshots::DrawnPixels(like, view_->width, view_->height, [this](HDC memory) {
            view_->DrawMap(memory, view_->width, view_->height);
        });
        ReleaseDC(area_, like);
        return pixels;
    }

    // Draws until the fetcher and the decoder have nothing more to do.
    std::vector<uint32_t> Settle()
    {
        std::vector<uint32_t> pixels;
        // One round is not enough: a draw asks for tiles, the fetcher stores them, a later draw
        // has them decoded and only the next one shows them. The waits are checked each round, and
        // the last draw picks up what the final round finished.
        for (int round = 0; round < 8; ++round) {
            pixels = Draw();
            // There is no fetcher when no address is set; the decoder is waited for in either
            // case.
            if (TileFetcher *f = view_->Fetcher()) {
                EXPECT_TRUE(f->WaitIdle(10000));
            }
            EXPECT_TRUE(view_->Tiles().WaitIdle(10000));
            // Handles the messages posted by the work just done before the next draw.
            DrainMessages();
        }
        return Draw();
    }

    int Count(const std::vector<uint32_t> &pixels, uint32_t colour) const
    {
        int n = 0;
        for (uint32_t p : pixels)
            n += p == colour;
        return n;
    }

    // The scale in the name keeps the two runs from overwriting each other's picture.
    void Save(const std::vector<uint32_t> &pixels, const std::wstring &name)
    {
        screenshots::SavePng(view_->width, view_->height, pixels.data(), name + L"_s" + std::to_wstring(GetParam()));
    }

    TempFolder served_;
    TempFolder root_;
    std::unique_ptr<testhttp::LocalHttpServer> server_;
    HWND main_ = nullptr;
    HWND area_ = nullptr;
    TrackingView *view_ = nullptr;
};

TEST_P(ServerMap, WithoutAnAddressNoRequestIsMade)
{
    MakeView(L"");
    EXPECT_EQ(nullptr, view_->Fetcher());
    const std::vector<uint32_t> pixels = Settle();
    EXPECT_TRUE(server_->Requests().empty());
    EXPECT_EQ(0, Count(pixels, TileColour(4, 3)));
    EXPECT_FALSE(GetFileAttributesW((root_.Path() + L"\\OSMtiles").c_str()) != INVALID_FILE_ATTRIBUTES)
        << "no cache folder either";
}

TEST_P(ServerMap, TheMapFillsInAsTilesArrive)
{
    MakeView(server_->Template("ok"));
    ASSERT_NE(nullptr, view_->Fetcher());
    const std::vector<uint32_t> before = Draw();
    Save(before, L"server_map_before");
    const std::vector<uint32_t> after = Settle();
    Save(after, L"server_map_filled");

    // The centre (30 N, 0 E) lies in tile 4/3 of zoom 3.
    EXPECT_EQ(TileColour(4, 3), after[static_cast<size_t>(kHeight / 2 + 3) * kWidth + kWidth / 2 + 3]);
    // More of the centre tile's colour than in the first draw shows that the picture came from an
    // arriving tile and was not there before.
    EXPECT_GT(Count(after, TileColour(4, 3)), Count(before, TileColour(4, 3)));

    // Asked for: the visible tiles and one ring, each once, and nothing more.
    const double tilePixels = 256.0 * GetParam();
    const double world = 8 * tilePixels;
    const mercator::WorldPoint c = view_->Centre();
    // At scale 1 the world is 2048 pixels wide and the view spans 704 to 1343, which is tiles 2 to
    // 5; downwards it is tiles 2 to 4. With the ring that makes 6 x 5 = 30 requests. At scale 2
    // the view shows 2 x 2 tiles and asks for 16.
    const int x0 = static_cast<int>((c.x * world - kWidth / 2.0) / tilePixels);
    // The last visible pixel is one before the edge; without the -1, an edge right on a tile
    // border would count a column that is not seen.
    const int x1 = static_cast<int>((c.x * world + kWidth / 2.0 - 1) / tilePixels);
    const int y0 = static_cast<int>((c.y * world - kHeight / 2.0) / tilePixels);
    const int y1 = static_cast<int>((c.y * world + kHeight / 2.0 - 1) / tilePixels);
    const std::vector<mercator::TileId> expected = TilesWithRing(3, x0, y0, x1, y1);
    const std::vector<testhttp::Request> requests = server_->Requests();
    // An equal count together with a file for each expected tile leaves no room for a tile asked
    // for twice or one outside the ring.
    EXPECT_EQ(expected.size(), requests.size());
    for (const mercator::TileId &t : expected) {
        const std::wstring file = view_->Fetcher()->TilePath(t);
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(file.c_str())) << t.x << "/" << t.y;
    }
    EXPECT_EQ(0, Count(after, kOfflineLine));
}

TEST_P(ServerMap, OfflineOneLineSaysSo)
{
    MakeView(L"http://127.0.0.1:9/{z}/{x}/{y}.png");  // nobody listens there
    const std::vector<uint32_t> pixels = Settle();
    Save(pixels, L"server_map_offline");
    ASSERT_NE(nullptr, view_->Fetcher());
    EXPECT_TRUE(view_->Fetcher()->Offline());
    // One line across the top, not more.
    const int s = GetParam();
    // At scale 1 this is pixel 2 * 640 + 637 = 1917: the third row, close to the right edge, so
    // the line has to span the full width.
    EXPECT_EQ(kOfflineLine, pixels[static_cast<size_t>(2 * s) * kWidth + kWidth - 3]);
    // Row 20 must have another colour, which limits the line's height; both rows grow with the
    // scale.
    EXPECT_NE(kOfflineLine, pixels[static_cast<size_t>(20 * s) * kWidth + kWidth - 3]);
}

INSTANTIATE_TEST_SUITE_P(DrawScales, ServerMap, ::testing::Values(1, 2),
                         [](const auto &info) { return "Scale" + std::to_string(info.param); });

}  // namespace
