// The map in a real view area: generated tiles with marked pixels, a shown list with a track,
// clicks, drags, the wheel, keys, the right-click menu and the stored state.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/message.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "geo/poi_symbol_set.h"
#include "gps/gps_messages.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "maps/projection.h"
#include "tests/support/files.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot_png.h"
#include "tests/tours/tour_test_util.h"
#include "tools/map_tiles.h"
#include "tours/field_notes_file.h"
#include "tours/tourmap.h"
#include "views/host_windows.h"
#include "views/point_details.h"
#include "views/tracking_view.h"
#include "views/view_registry.h"

namespace {

// The main window is a popup without a border and the view area is moved over all of it, so these
// are also the pixel sizes of the area under test.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kCityZoom = 15;
// Both tile colours are 0xRRGGBB, the order in which pixels are read back, so one constant serves
// for writing a tile and for checking it on the screen.
constexpr uint32_t kChildColour = 0xF0E0C0;
constexpr uint32_t kParentColour = 0xC8E6C8;
constexpr COLORREF kLandPixel = 0xF2EFE9;  // 0xRRGGBB as read back
constexpr COLORREF kSeaPixel = 0xAAD3DF;
// Red sits in the high byte here, whereas the RGB() macro puts it in the low one: RGB(255, 0, 0)
// would not equal this. Magenta is the same in both orders, which is why MakeSymbolBitmap can use
// RGB() and still match kMagenta.
constexpr COLORREF kRed = 0xFF0000;
constexpr COLORREF kMagenta = 0xFF00FF;

// Ulm's minster square.
constexpr double kLat = 48.3985;
constexpr double kLon = 9.9916;

// Gives radians times 1e8, rounded to the nearest whole number, the unit of positions in fixes,
// tour points and the destination. 180 degrees becomes 314159265, so any longitude fits in 32
// bits.
int32_t Rad8(double degrees)
{
    return static_cast<int32_t>(std::lround(degrees * 3.14159265358979323846 / 180.0 * 1e8));
}

// Turns the environment variable into a Windows path. "/build/bin" becomes "\build\bin" and then
// "Z:\build\bin", since Wine shows the Unix root as drive Z:. With the variable unset the buffer
// stays zeroed and the result is empty.
std::wstring BinFolder()
{
    wchar_t bin[MAX_PATH] = {};
    GetEnvironmentVariableW(L"HALVERN_BIN", bin, MAX_PATH);
    std::wstring folder = bin;
    for (wchar_t &c : folder)
        if (c == L'/')
            c = L'\\';
    if (!folder.empty() && folder[0] == L'\\')
        folder = L"Z:" + folder;
    return folder;
}

// A 32 x 32 symbol: a magenta disc on the key colour, its hotspot in the middle.
HBITMAP MakeSymbolBitmap()
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen, not with the memory DC: a new memory DC holds
    // a monochrome bitmap, and the magenta would be lost.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 32, 32);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT all = {0, 0, 32, 32};
    HBRUSH key = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(memory, &all, key);
    DeleteObject(key);
    HBRUSH disc = CreateSolidBrush(RGB(255, 0, 255));
    HGDIOBJ oldBrush = SelectObject(memory, disc);
    // Without a pen the disc has no black outline, so its pixels are plain magenta right to the
    // edge.
    SelectObject(memory, GetStockObject(NULL_PEN));
    Ellipse(memory, 6, 6, 27, 27);
    // The brush has to leave the DC before it is deleted, and the bitmap before it is handed to
    // the caller, because GDI neither deletes a selected brush nor lets a bitmap be selected into
    // two DCs.
    SelectObject(memory, oldBrush);
    DeleteObject(disc);
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// As the program's main window: the view area asks for a fix after each paint.
TrackingView *g_fixTarget = nullptr;

// Fix requests are swallowed while g_fixTarget is null, so in most tests a paint has no further
// effect and OnFix runs just where the test calls it.
LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_GPSFIX) {
        if (g_fixTarget)
            g_fixTarget->OnFix();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Fixture run once per draw scale. SetUp builds a main window, the view area and a registered view
// over an empty temporary folder; a test then places the map, calls Settle to paint it completely
// and looks at single pixels through Pixels and PixelAt. Positions on the screen are in real
// pixels, while tiles and symbols grow with Scale().
class MapView : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        DestroyAppState();
        // The view reads its zoom and follow flag from the settings when it is made, so values
        // left by an earlier run have to be gone before MakeView.
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        AppState &app = GetAppState();
        app.drawScale = static_cast<uint32_t>(GetParam());
        AppConfig &config = GetAppConfig();
        config.folders[0] = root_.Path();
        config.folderCount = 1;
        // With no tile folder configured, the tiles under the temporary root are the ones found; a
        // test below relies on there being exactly one folder.
        config.mapTileFolder.clear();
        tiles_ = root_.Path() + L"\\maps\\OSMtiles";
        maptiles::MakeFolders(tiles_);

        WNDCLASSW wc{};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"MapTestMain";
        // The class stays registered for the life of the process. From the second test on this
        // call fails because the name exists, and the window is made from the first registration.
        RegisterClassW(&wc);
        // The window has to be visible: Windows keeps no update region for a hidden one, and both
        // the forced paints and GetUpdateRect depend on it.
        main_ = CreateWindowExW(0, L"MapTestMain", L"Halvern", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, kWidth,
                                kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, main_);
        app.mainWindow = main_;
        HWND area = nullptr, info = nullptr;
        ASSERT_TRUE(CreateHostWindows(main_, area, info));
        ShowWindow(info, SW_HIDE);
        SetHostWindows(area, info);
        MoveWindow(area, 0, 0, kWidth, kHeight, FALSE);
        area_ = area;
        MakeView();
        // Message boxes are recorded and answered with OK, so none can block the run. The hook is
        // set after MakeView, which leaves messages_ holding only what the test body causes.
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            messages_.push_back(m);
            return IDOK;
        });
    }

    // Also called by a test after DestroyViews, to see what a second view takes over from the
    // stored settings. The load of the world map is asserted, but a failure there leaves only this
    // function, not its caller.
    void MakeView()
    {
        view_ = new TrackingView(area_);
        ASSERT_TRUE(view_->LoadWorldMap(BinFolder() + L"\\WORLD.MAP", true));
        DataViews views;
        views.tracking = view_;
        // The handlers capture this local copy and not the fixture, so they stay bound to the view
        // they were registered with even when view_ is set anew.
        TrackingView *v = view_;
        views.mapMessage = [v](HWND w, UINT m, WPARAM wp, LPARAM lp, LRESULT &r) { return v->OnMessage(w, m, wp, lp, r); };
        views.mapKey = [v](WPARAM key) { return v->OnKey(key); };
        SetViews(std::move(views));
        RegisterView(view_);
        ActivateView(view_);
        view_->UpdateSize();
    }

    void TearDown() override
    {
        // The hooks go first. They capture the fixture or locals of the test body, and those
        // locals no longer exist once TearDown runs.
        ui::SetMessageHook({});
        SetPointDetailsOpener({});
        SetMapMenuChooser({});
        // The views go while their area window still exists, and the window follows. A failed
        // SetUp also ends here, hence the test for a null main_.
        DestroyViews();
        SetHostWindows(nullptr, nullptr);
        if (main_)
            DestroyWindow(main_);
        DestroyCatalogue();
        FreeSymbols();
        // Guidance and the GPS snapshot are global and outlive the fixture; a position left in
        // them would move the map of the next test.
        GetGuidanceState() = GuidanceState();
        GpsSnapshot() = GpsFix();
        // Deleted last because destroying the view writes its centre, zoom and follow flag to the
        // settings.
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
    }

    int Scale() const { return GetParam(); }

    // Draws until every asked tile was decoded (or found missing) and drawn.
    void Settle()
    {
        // A paint asks for the tiles it lacks, WaitIdle lets the loader finish and DrainMessages
        // delivers what was posted meanwhile. A tile found missing may make the next paint ask for
        // its parent, so one round is not enough. The last redraw shows the result of the last
        // round. A timeout fails the test but returns only from Settle.
        for (int round = 0; round < 6; ++round) {
            RedrawWindow(area_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            ASSERT_TRUE(view_->Tiles().WaitIdle(10000));
            DrainMessages();
        }
        RedrawWindow(area_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }

    std::vector<uint32_t> Pixels()
    {
        // Reads what is really on the window, so the caller must have painted first. The rows
        // follow one another from the top, each view_->width pixels long.
        HDC dc = GetDC(area_);
        std::vector<uint32_t> pixels = screenshots::GrabPixels(dc, 0, 0, view_->width, view_->height);
        ReleaseDC(area_, dc);
        return pixels;
    }

    uint32_t PixelAt(const std::vector<uint32_t> &pixels, int x, int y) const
    {
        // Outside the view the answer has its top byte set, so it equals no 0xRRGGBB colour: an
        // expected colour then fails instead of reading beyond the vector. The test must precede
        // the cast, which would turn a negative y into a huge index.
        if (x < 0 || y < 0 || x >= view_->width || y >= view_->height)
            return 0xFFFFFFFF;
        return pixels[static_cast<size_t>(y) * view_->width + x];
    }

    void Save(const std::wstring &name)
    {
        const std::vector<uint32_t> pixels = Pixels();
        // The scale goes into the name, as in "tracking_world_s2", so the two runs of a test do
        // not overwrite each other's picture.
        screenshots::SavePng(view_->width, view_->height, pixels.data(),
                             name + L"_s" + std::to_wstring(Scale()));
    }

    // The world point `dx`, `dy` screen pixels from the view's centre, independent of the view.
    mercator::WorldPoint Offset(const mercator::WorldPoint &centre, double dx, double dy) const
    {
        // World coordinates run from 0 to 1, so a pixel is one over the world's width on the
        // screen. At zoom 15 and scale 2 that width is 256 * 32768 * 2 = 16777216, and 150 pixels
        // are about 0.0000089. Negative dy is north.
        const double world = mercator::WorldPixels(view_->Zoom()) * Scale();
        return {centre.x + dx / world, centre.y + dy / world};
    }

    // A cache list with a track through the city and two waypoints, shown.
    TOURMAP *ShownList(const std::vector<std::pair<double, double>> &waypoints)
    {
        TourImage image = tourtest::NewImage();
        // Forty track points run east across the city in steps of 0.0002 degrees, while the
        // latitude climbs six steps and drops back, which gives a saw-tooth line easy to recognise
        // in the picture.
        for (int i = 0; i < 40; ++i)
            image.AddPoint(tourtest::MakePoint(i, Rad8(kLon - 0.004 + i * 0.0002), Rad8(kLat - 0.002 + (i % 7) * 0.0004)));
        int n = 100;
        for (const auto &[lat, lon] : waypoints) {
            // The counter goes up here, before the name is built: the first waypoint has number
            // 100 but is called "Punkt 101", the second "Punkt 102". The badge test logs the cache
            // by that name.
            TourPointRecord p = tourtest::MakePoint(static_cast<int32_t>(n++ | kPointIsolated), Rad8(lon), Rad8(lat));
            // Offsets are kept in the order of the waypoints, so a test can tell from the offset
            // handed to the details opener which one was hit.
            offsets_.push_back(tourtest::AddPoi(image, p, "MapTest", L"Punkt " + std::to_wstring(n), L""));
        }
        const std::wstring path = root_.File(L"Ulm.TUR");
        WriteBytes(path, image.bytes);
        auto *item = new TOURMAP(L"Ulm", path);
        item->type = kItemCacheList;
        item->visible = 1;
        GetCatalogue().InsertItem(item, false);
        // The name has to equal the one given to AddPoi above. The hotspot is set on the stored
        // symbol afterwards; at 16, 16 it is the disc's middle, so a waypoint's own pixel is
        // magenta.
        SymbolSet().Insert("MapTest", MakeSymbolBitmap());
        PoiSymbol *symbol = SymbolSet().Find("MapTest");
        symbol->hotspotX = 16;
        symbol->hotspotY = 16;
        // The list was added behind the view's back, so its collected content is dropped and
        // gathered again for the next paint.
        view_->Content().Invalidate();
        return item;
    }

    TempFolder root_;
    std::wstring tiles_;
    HWND main_ = nullptr;
    HWND area_ = nullptr;
    TrackingView *view_ = nullptr;
    std::vector<size_t> offsets_;
    std::vector<ui::MessageRecord> messages_;
};

TEST_P(MapView, WorldZoomDrawsTheWorldMap)
{
    view_->SetFollow(false);
    SetCursorPos(0, 0);
    const mercator::WorldPoint centre = mercator::Project(0.0, 0.0);
    view_->SetZoom(1, {view_->width / 2, view_->height / 2});
    // Set after the zoom, since zooming holds the anchor point still and so may move the centre.
    view_->SetCentre(centre);
    Settle();
    const std::vector<uint32_t> pixels = Pixels();
    // Finds the pixel of a place from the projection alone. At zoom 1 and scale 1 the world is 512
    // pixels wide, so 20 degrees east lies 512 * 20 / 360, about 28 pixels, right of the middle.
    // No tile exists in this test, so the world map's own colours show.
    auto at = [&](double lat, double lon) {
        const mercator::WorldPoint p = mercator::Project(lat, lon);
        const double world = mercator::WorldPixels(1) * Scale();
        return PixelAt(pixels, static_cast<int>((p.x - centre.x) * world + view_->width / 2.0),
                       static_cast<int>((p.y - centre.y) * world + view_->height / 2.0));
    };
    EXPECT_EQ(kLandPixel, at(5.0, 20.0)) << "Africa";
    EXPECT_EQ(kLandPixel, at(-25.0, 134.0)) << "Australia";
    EXPECT_EQ(kSeaPixel, at(0.0, -30.0)) << "the Atlantic";
    EXPECT_EQ(kSeaPixel, at(42.0, 50.5)) << "the Caspian Sea";
    Save(L"tracking_world");
}

TEST_P(MapView, TilesAreDrawnAtTheirPixelsAndAMissingOneFallsBackToTheLowerLevel)
{
    // M, an even tile, is missing at the city zoom; its parent is there, and its right
    // neighbour. Its left neighbour has no tile at any level: the world map shows there.
    const mercator::TileId home = mercator::TileAt(kLat, kLon, kCityZoom);
    // Clearing the lowest bit makes M the upper left quarter of its parent. Column 17293 becomes
    // 17292: the parent is column 8646, the right neighbour is 17293, and the left one, 17291,
    // belongs to parent 8645, which is not written.
    const mercator::TileId m{kCityZoom, home.x & ~1, home.y & ~1};
    ASSERT_TRUE(maptiles::WriteTile(tiles_, kCityZoom, m.x + 1, m.y, kChildColour));
    ASSERT_TRUE(maptiles::WriteTile(tiles_, kCityZoom - 1, m.x / 2, m.y / 2, kParentColour));
    view_->RefreshTileFolders();
    // The refresh works in the background, so the folder count below is reliable only once the
    // loader is idle.
    ASSERT_TRUE(view_->Tiles().WaitIdle(10000));
    ASSERT_EQ(1u, view_->Tiles().Folders().size());
    view_->SetFollow(false);
    view_->SetZoom(kCityZoom, {0, 0});
    const mercator::WorldPoint corner = mercator::TileCorner(m);
    const double tile = 1.0 / (1 << kCityZoom);
    // With M's middle at the view's centre, M covers 128 * s pixels to each side of it, and its
    // right neighbour starts at cx + 128 * s.
    view_->SetCentre({corner.x + tile / 2, corner.y + tile / 2});
    Settle();
    const std::vector<uint32_t> pixels = Pixels();
    const int s = Scale(), cx = view_->width / 2, cy = view_->height / 2;
    // The right neighbour's own mark, one to one.
    EXPECT_EQ(kRed, PixelAt(pixels, cx + 128 * s + maptiles::kMarkX * s, cy - 128 * s + maptiles::kMarkY * s));
    EXPECT_EQ(kChildColour, PixelAt(pixels, cx + 128 * s + 2 * s, cy - 128 * s + 20 * s));
    // M from its parent: the parent's mark, twice the size.
    const int px = cx - 128 * s + 2 * maptiles::kMarkX * s, py = cy - 128 * s + 2 * maptiles::kMarkY * s;
    EXPECT_EQ(kRed, PixelAt(pixels, px, py));
    // One tile pixel of the parent covers 2 * s screen pixels each way, 4 by 4 at scale 2.
    // Checking the first and the last of them catches a wrong factor as well as a wrong offset.
    EXPECT_EQ(kRed, PixelAt(pixels, px + 2 * s - 1, py + 2 * s - 1));
    EXPECT_EQ(kParentColour, PixelAt(pixels, cx - 128 * s + 4 * s, cy - 128 * s + 20 * s));
    // Left of M: the world map's land.
    EXPECT_EQ(kLandPixel, PixelAt(pixels, 5, cy));
    EXPECT_LE(view_->Tiles().CachedBytes(), view_->Tiles().CapBytes());
}

TEST_P(MapView, WaypointsLieAtTheirPixelsAndAClickOpensTheirSheet)
{
    view_->SetFollow(false);
    view_->SetZoom(kCityZoom, {0, 0});
    const mercator::WorldPoint centre = mercator::Project(kLat, kLon);
    view_->SetCentre(centre);
    double lat2 = 0, lon2 = 0;
    // The second waypoint is placed by screen pixels, so its distance from the first is the same
    // at both scales while the symbols double in size.
    mercator::Unproject(Offset(centre, 150, -60), lat2, lon2);
    TOURMAP *list = ShownList({{kLat, kLon}, {lat2, lon2}});
    Settle();
    const std::vector<uint32_t> pixels = Pixels();
    const int s = Scale(), cx = view_->width / 2, cy = view_->height / 2;
    EXPECT_EQ(kMagenta, PixelAt(pixels, cx, cy)) << "the first waypoint at the centre";
    // The disc reaches about 10 * s from the hotspot: 4 * s each way is inside it, the 12 * s
    // tried next is outside.
    EXPECT_EQ(kMagenta, PixelAt(pixels, cx + 150 + 4 * s, cy - 60 - 4 * s)) << "the second 150, -60 pixels off";
    EXPECT_NE(kMagenta, PixelAt(pixels, cx + 150 + 12 * s, cy - 60));

    int opened = 0;
    int32_t openedOffset = -1;
    SetPointDetailsOpener([&](HWND, TOURMAP *source, int32_t offset, const TourPointRecord &) {
        ++opened;
        EXPECT_EQ(list, source);
        openedOffset = offset;
    });
    // A few pixels off the hotspot but within the disc, so the hit test must accept the symbol's
    // surface and not just its exact point. Press and release share the position, which makes it a
    // click and not a drag.
    const LPARAM second = MAKELPARAM(cx + 150 + 3 * s, cy - 60 + 2 * s);
    SendMessageW(area_, WM_LBUTTONDOWN, MK_LBUTTON, second);
    SendMessageW(area_, WM_LBUTTONUP, 0, second);
    EXPECT_EQ(1, opened);
    EXPECT_EQ(static_cast<int32_t>(offsets_[1]), openedOffset);
    // A click beside every waypoint opens nothing.
    SendMessageW(area_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(cx - 200, cy + 100));
    SendMessageW(area_, WM_LBUTTONUP, 0, MAKELPARAM(cx - 200, cy + 100));
    EXPECT_EQ(1, opened);

    // The screenshot of the city: tiles around, the list, its track, the position and the
    // line to the destination.
    const mercator::TileId t = mercator::TileAt(kLat, kLon, kCityZoom);
    maptiles::WriteTiles(tiles_, kCityZoom, t.x - 3, t.y - 2, t.x + 3, t.y + 2, kChildColour);
    // A tile has its four children at twice its column and row, so zoom 16 needs its own block
    // around 2 * t.x and 2 * t.y. It reaches well beyond the view, and no parent has to stand in
    // at the rim.
    maptiles::WriteTiles(tiles_, 16, 2 * t.x - 4, 2 * t.y - 3, 2 * t.x + 5, 2 * t.y + 4, kChildColour);
    // Written before the refresh that reads it. The text is expected back without its line end.
    WriteBytes(tiles_ + L"\\attribution.txt", TourBytes{'M', 'a', 'd', 'e', '-', 'u', 'p', ' ', 't', 'i', 'l', 'e', 's', '\r', '\n'});
    view_->RefreshTileFolders();
    ASSERT_TRUE(view_->Tiles().WaitIdle(10000));
    GpsFix &fix = GpsSnapshot();
    fix.smoothedLatitude = Rad8(kLat - 0.0015);
    fix.smoothedLongitude = Rad8(kLon - 0.002);
    fix.position.satellitesUsed = 7;
    fix.position.fixMode = 3;
    fix.position.course = 785;  // north-east
    GetAppState().viewFlags |= opt::kViewDestinationGuide;
    GetGuidanceState().destination.latitude = Rad8(lat2);
    GetGuidanceState().destination.longitude = Rad8(lon2);
    // Anchored at the middle of the view, so the centre stays where it is and needs no second
    // SetCentre.
    view_->SetZoom(16, {cx, cy});
    Settle();
    EXPECT_EQ(L"Made-up tiles", view_->Tiles().Attribution());
    Save(L"tracking_city");
}

// A cache logged "Found it" in the field notes carries the green badge; the others do not.
TEST_P(MapView, AFoundCacheCarriesTheFoundBadge)
{
    constexpr uint32_t kBadge = 0x00A000;  // 0xRRGGBB as read back
    view_->SetFollow(false);
    view_->SetZoom(kCityZoom, {0, 0});
    const mercator::WorldPoint centre = mercator::Project(kLat, kLon);
    view_->SetCentre(centre);
    double lat2 = 0, lon2 = 0;
    mercator::Unproject(Offset(centre, 150, -60), lat2, lon2);
    ShownList({{kLat, kLon}, {lat2, lon2}});
    // Forgets found caches remembered from an earlier test; the call at the end does the same for
    // the next one.
    ResetFoundCaches();
    // Counts pixels of exactly the badge's colour in columns x0 up to but not including x1, over
    // the full height. The zero before anything is logged also proves that nothing else on the map
    // uses this colour.
    auto badges = [&](int x0, int x1) {
        const std::vector<uint32_t> pixels = Pixels();
        int n = 0;
        for (int y = 0; y < view_->height; ++y)
            for (int x = x0; x < x1; ++x)
                n += PixelAt(pixels, x, y) == kBadge;
        return n;
    };
    const int cx = view_->width / 2;
    Settle();
    EXPECT_EQ(0, badges(0, view_->width)) << "nothing logged yet";

    ASSERT_TRUE(LogFieldNote(L"Punkt 101", FieldNoteKind::Found, L"", FieldNoteTime{2027, 1, 3, 12, 0}));
    view_->Invalidate(0);
    Settle();
    // The symbols are 150 pixels apart. Even at scale 2 this strip ends 80 pixels right of the
    // middle, short of the 100 where the second waypoint's strip begins.
    EXPECT_GT(badges(cx - 40 * Scale(), cx + 40 * Scale()), 0) << "the first waypoint is found";
    EXPECT_EQ(0, badges(cx + 100, view_->width)) << "the second is not";
    ResetFoundCaches();
}

TEST_P(MapView, DragPansAndEndsFollowingWheelAndKeysZoom)
{
    GpsFix &fix = GpsSnapshot();
    fix.smoothedLatitude = Rad8(kLat);
    fix.smoothedLongitude = Rad8(kLon);
    view_->SetZoom(kCityZoom, {0, 0});
    view_->SetFollow(true);
    const mercator::WorldPoint here = mercator::ProjectRad8(fix.smoothedLatitude, fix.smoothedLongitude);
    // A pixel at zoom 15 is about 1.2e-7 of the world, so this tolerance allows rounding but no
    // visible shift.
    EXPECT_NEAR(here.x, view_->Centre().x, 1e-12) << "following centres the position";
    EXPECT_NEAR(here.y, view_->Centre().y, 1e-12);
    // The position moves: the map follows.
    fix.smoothedLatitude = Rad8(kLat + 0.001);
    view_->OnFix();
    EXPECT_NEAR(mercator::ProjectRad8(fix.smoothedLatitude, fix.smoothedLongitude).y, view_->Centre().y, 1e-12);
    // Less than a pixel: the map stays, only the arrow moves; a pixel or more: the map moves.
    const mercator::WorldPoint stays = view_->Centre();
    const double metresPerPixel = mercator::MetresPerPixel(kLat, kCityZoom) / Scale();
    // One pixel as a change of latitude, with 111320 metres to a degree. At scale 1 it is some 3.2
    // metres or 50 units. A third of it must leave the centre untouched; adding a whole one makes
    // 4/3 pixels since the last centring, and the map follows.
    const int32_t pixelRad8 = Rad8(metresPerPixel / 111320.0);
    fix.smoothedLatitude += pixelRad8 / 3;
    view_->OnFix();
    EXPECT_EQ(stays.y, view_->Centre().y);
    fix.smoothedLatitude += pixelRad8;
    view_->OnFix();
    EXPECT_NEAR(mercator::ProjectRad8(fix.smoothedLatitude, fix.smoothedLongitude).y, view_->Centre().y, 1e-12);

    int opened = 0;
    SetPointDetailsOpener([&](HWND, TOURMAP *, int32_t, const TourPointRecord &) { ++opened; });
    // The world point under the pointer at the press must still be under it after the release,
    // whatever route the moves took.
    const mercator::WorldPoint grabbed = view_->WorldAt({100, 100});
    SendMessageW(area_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 100));
    SendMessageW(area_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(120, 110));
    SendMessageW(area_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(140, 120));
    SendMessageW(area_, WM_LBUTTONUP, 0, MAKELPARAM(140, 120));
    EXPECT_FALSE(view_->Following()) << "a drag ends following";
    const mercator::WorldPoint under = view_->WorldAt({140, 120});
    EXPECT_NEAR(grabbed.x, under.x, 1e-12);
    EXPECT_NEAR(grabbed.y, under.y, 1e-12);
    EXPECT_EQ(0, opened) << "a drag is no click";
    // A fix no longer moves the map.
    const mercator::WorldPoint kept = view_->Centre();
    fix.smoothedLatitude = Rad8(kLat + 0.002);
    view_->OnFix();
    EXPECT_EQ(kept.y, view_->Centre().y);

    // The wheel zooms about the cursor.
    POINT cursor = {300, 200};
    const mercator::WorldPoint before = view_->WorldAt(cursor);
    POINT screen = cursor;
    // WM_MOUSEWHEEL carries screen coordinates, unlike the button messages above, which carry
    // those of the window.
    ClientToScreen(area_, &screen);
    SendMessageW(area_, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(kCityZoom + 1, view_->Zoom());
    const mercator::WorldPoint after = view_->WorldAt(cursor);
    const double pixel = 1.0 / (mercator::WorldPixels(view_->Zoom()) * Scale());
    EXPECT_NEAR(before.x, after.x, pixel);
    EXPECT_NEAR(before.y, after.y, pixel);
    // The cast keeps the low 16 bits of -240, which the receiver reads as a signed number again.
    // Two notches in one message are two levels: from 16 to 14.
    SendMessageW(area_, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)), MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(kCityZoom - 1, view_->Zoom());

    struct Key {
        WPARAM key;
        int zoom;
    } keys[] = {{VK_PRIOR, 15}, {VK_ADD, 16}, {VK_NEXT, 15}, {VK_SUBTRACT, 14}, {VK_OEM_MINUS, 13}, {VK_OEM_PLUS, 14}};
    for (const Key &k : keys) {
        EXPECT_TRUE(view_->OnKey(k.key));
        EXPECT_EQ(k.zoom, view_->Zoom()) << k.key;
    }
    for (int i = 0; i < 25; ++i)
        view_->OnKey(VK_PRIOR);
    EXPECT_EQ(19, view_->Zoom()) << "19 is the deepest";
    const mercator::WorldPoint c = view_->Centre();
    EXPECT_TRUE(view_->OnKey(VK_RIGHT));
    // An arrow key moves the map by a quarter of the view's width, here expressed in world units
    // at zoom 19.
    EXPECT_NEAR(c.x + view_->width / 4.0 / (mercator::WorldPixels(19) * Scale()), view_->Centre().x, 1e-12);
    EXPECT_TRUE(view_->OnKey('F'));
    EXPECT_TRUE(view_->Following());
    EXPECT_NEAR(mercator::ProjectRad8(fix.smoothedLatitude, fix.smoothedLongitude).y, view_->Centre().y, 1e-12)
        << "back on the position";
    // False tells the caller that the key was not used.
    EXPECT_FALSE(view_->OnKey('Q'));
}

TEST_P(MapView, AFixRepaintsOnlyTheArrowAndAnUnchangedOneNothing)
{
    GpsFix &fix = GpsSnapshot();
    fix.smoothedLatitude = Rad8(kLat);
    fix.smoothedLongitude = Rad8(kLon);
    fix.position.satellitesUsed = 6;
    fix.position.fixMode = 3;
    view_->SetFollow(false);
    view_->SetZoom(kCityZoom, {0, 0});
    view_->SetCentre(mercator::Project(kLat, kLon));
    // From here a paint's fix request reaches OnFix. Were an unchanged fix to invalidate anything,
    // each paint would cause the next without end.
    g_fixTarget = view_;
    RedrawWindow(area_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    RECT dirty = {0, 0, 0, 0};
    EXPECT_FALSE(GetUpdateRect(area_, &dirty, FALSE)) << "the paint's own fix request paints nothing again";
    fix.smoothedLatitude = Rad8(kLat + 0.0001);  // some 11 m north
    view_->OnFix();
    ASSERT_TRUE(GetUpdateRect(area_, &dirty, FALSE));
    // GetUpdateRect gives the box around both places of the arrow. They are only a few pixels
    // apart, so it stays below 80 by 80 at scale 1, while a full repaint would be 1024 by 768.
    EXPECT_LT((dirty.right - dirty.left) * (dirty.bottom - dirty.top), 80 * 80 * Scale() * Scale())
        << "the arrow's old and new place only";
    UpdateWindow(area_);
    EXPECT_FALSE(GetUpdateRect(area_, &dirty, FALSE));
    // The view is destroyed in TearDown, and the main window must not call it after that.
    g_fixTarget = nullptr;
}

TEST_P(MapView, RightClickSetsTheDestinationAndTheStateIsStored)
{
    view_->SetFollow(false);
    view_->SetZoom(12, {0, 0});
    const mercator::WorldPoint centre = mercator::Project(kLat, kLon);
    view_->SetCentre(centre);
    std::vector<std::wstring> items;
    // Stands in for the popup menu, which would wait for a user. It notes the items in order and
    // returns a command as if it had been picked.
    SetMapMenuChooser([&](HWND, HMENU menu, POINT) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            wchar_t text[64] = {};
            GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            items.push_back(text);
        }
        return static_cast<UINT>(IDM_MAP_SET_DESTINATION);
    });
    const int cx = view_->width / 2, cy = view_->height / 2;
    SendMessageW(area_, WM_RBUTTONUP, 0, MAKELPARAM(cx + 80, cy + 40));
    EXPECT_EQ((std::vector<std::wstring>{L"Set Destination", L"Add POI here"}), items);
    double lat = 0, lon = 0;
    mercator::Unproject(Offset(centre, 80, 40), lat, lon);
    // One pixel at zoom 12 in Rad8 units, about 599 at scale 1. The click falls on a whole pixel,
    // so the destination can be no more exact than that.
    const double pixelRad8 = 360.0 / (mercator::WorldPixels(12) * Scale()) * 3.14159265 / 180.0 * 1e8;
    EXPECT_NEAR(Rad8(lat), GetGuidanceState().destination.latitude, pixelRad8);
    EXPECT_NEAR(Rad8(lon), GetGuidanceState().destination.longitude, pixelRad8);

    // "Add POI here" hands the point on.
    int32_t poiLat = 0, poiLon = 0;
    SetMapPoiAdder([&](HWND, int32_t la, int32_t lo) {
        poiLat = la;
        poiLon = lo;
    });
    SetMapMenuChooser([](HWND, HMENU, POINT) { return static_cast<UINT>(IDM_MAP_ADD_POI); });
    SendMessageW(area_, WM_RBUTTONUP, 0, MAKELPARAM(cx + 80, cy + 40));
    EXPECT_NEAR(Rad8(lat), poiLat, pixelRad8);
    EXPECT_NEAR(Rad8(lon), poiLon, pixelRad8);
    // TearDown does not clear this hook, and it refers to locals of this test.
    SetMapPoiAdder({});

    // Centre, zoom and follow outlive the view.
    DestroyViews();
    // Follow starts at a value that is neither on nor off, so the 0 expected below must come from
    // the settings.
    uint32_t zoom = 0, follow = 9;
    ASSERT_TRUE(SettingsRegistry().ReadWord(L"MapZoom", zoom));
    ASSERT_TRUE(SettingsRegistry().ReadWord(L"MapFollow", follow));
    EXPECT_EQ(12u, zoom);
    EXPECT_EQ(0u, follow);
    MakeView();
    EXPECT_EQ(12, view_->Zoom());
    EXPECT_FALSE(view_->Following());
    // Looser than elsewhere because the centre went through the settings, yet still about a
    // hundredth of a pixel at zoom 12.
    EXPECT_NEAR(centre.x, view_->Centre().x, 1e-8);
    EXPECT_NEAR(centre.y, view_->Centre().y, 1e-8);
}

TEST_P(MapView, ADamagedWorldMapIsRefusedWithAMessage)
{
    const std::wstring path = root_.File(L"WORLD.MAP");
    // The header announces one level, but the file ends after its 16 bytes, where the directory
    // should begin.
    WriteBytes(path, TourBytes{'H', 'W', 'M', 'P', 1, 0, 1, 0, 99, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(view_->LoadWorldMap(path, true));
    ASSERT_EQ(1u, messages_.size());
    EXPECT_NE(std::wstring::npos, messages_[0].text.find(path));
    // SetUp had loaded a good map; a refused file leaves the view with no levels rather than with
    // the old ones.
    EXPECT_TRUE(view_->WorldMap().levels.empty());
    // No file at all is no fault: nothing is said.
    EXPECT_FALSE(view_->LoadWorldMap(root_.File(L"none.map"), true));
    EXPECT_EQ(1u, messages_.size());
}

// The generator turns the scale into the suffix x1 or x2 of each test's name.
INSTANTIATE_TEST_SUITE_P(DrawScale, MapView, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int> &info) { return "x" + std::to_string(info.param); });

}  // namespace
