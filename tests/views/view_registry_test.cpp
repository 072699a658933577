/*
 * Exercises the view registry with recording views in real windows: registering, activating,
 * painting, invalidating, placing and ending. Most tests use the fixture, which leaves the
 * navigation view and the info bar active and the log empty, then make one call and compare the
 * log or the window positions. Views belong to a host window, and activation is exclusive within
 * one host, not across hosts. The layout tests repeat the planned numbers on live windows, where
 * the client area is smaller than the window.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include "tests/views/view_fixture.h"
#include "views/view_select.h"

namespace {

using Registry = ViewFixture;

TEST_F(Registry, StartUpRegistersTheViewsInOrderAndTheLastOneIsActiveUntilTheStartView)
{
    const ViewRegistryEntry *e = GetAppState().viewRegistry;
    const View *order[] = {infoBar_, nmea_, satellites_, navigation_, geo_};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(e[i].view, order[i]) << i;
    // A null view marks the end of the table.
    EXPECT_EQ(e[5].view, nullptr);
    // The start view of stored index 0 is Roadbook-Navi; the info bar shows its row.
    EXPECT_TRUE(IsViewActive(navigation_));
    EXPECT_TRUE(IsViewActive(infoBar_));
    EXPECT_FALSE(IsViewActive(geo_));
}

// Runs without windows, all views sharing the null host, so each new one displaces the one before.
// The tenth is refused for want of room but still gets its UpdateSize call, which the log check
// confirms for it too.
TEST(RegisterView, EachRegistrationLeavesOnlyTheNewestActiveAndNineAtMost)
{
    DestroyAppState();
    // Declared before the views so that it is destroyed after them; their destructors write to it.
    CallLog log;
    std::vector<std::unique_ptr<RecordingView>> views;
    for (int i = 0; i < 10; ++i) {
        views.push_back(std::make_unique<RecordingView>(nullptr, L"v" + std::to_wstring(i), log));
        RegisterView(views.back().get());
        EXPECT_EQ(log.Of(L"v" + std::to_wstring(i)), std::vector<std::wstring>{L"UpdateSize"});
        if (i < 9) {
            EXPECT_TRUE(IsViewActive(views[i].get()));
            if (i > 0) {
                EXPECT_FALSE(IsViewActive(views[i - 1].get()));
            }
        }
    }
    const ViewRegistryEntry *e = GetAppState().viewRegistry;
    EXPECT_EQ(e[8].view, views[8].get());
    EXPECT_EQ(e[9].view, nullptr) << "the tenth entry ends the table";
    EXPECT_FALSE(IsViewActive(views[9].get()));
    EXPECT_FALSE(IsViewActive(nullptr));
    // Registering null must leave the table as it was.
    RegisterView(nullptr);
    EXPECT_EQ(e[9].view, nullptr);
    DestroyAppState();
}

// Views that were not active get a Deactivate call as well, as nmea and sats show. The new view is
// sized before it is activated and invalidated last.
TEST_F(Registry, ActivateViewSwitchesTheViewsOfItsHostAndPutsOtherHostsBehindIt)
{
    ActivateView(geo_);
    EXPECT_TRUE(IsViewActive(geo_));
    EXPECT_FALSE(IsViewActive(navigation_));
    EXPECT_TRUE(IsViewActive(infoBar_)) << "another host keeps its active view";
    // Every other view of the host is deactivated before the new one is activated.
    std::vector<std::wstring> expected = {L"nmea.Deactivate", L"sats.Deactivate", L"navi.Deactivate",
                                          L"geo.UpdateSize",  L"geo.Activate",    L"geo.Invalidate(1)"};
    EXPECT_EQ(log_.calls, expected);
    // GW_HWNDNEXT gives the window directly below in the Z order.
    EXPECT_EQ(GetWindow(area_, GW_HWNDNEXT), info_) << "the info bar goes directly behind the view area";

    log_.Clear();
    // The info bar is on another host, so the geo view stays active and gets no call at all, while
    // the two hosts swap their order.
    ActivateView(infoBar_);
    EXPECT_TRUE(IsViewActive(geo_));
    EXPECT_EQ(GetWindow(info_, GW_HWNDNEXT), area_);
    EXPECT_EQ(log_.Of(L"geo"), std::vector<std::wstring>{});

    log_.Clear();
    ActivateView(nullptr);
    EXPECT_TRUE(log_.calls.empty());
    EXPECT_TRUE(IsViewActive(geo_));
}

TEST_F(Registry, PaintingAHostDrawsItsActiveViewAndPaintingTheMainWindowDrawsThoseOfItsChildren)
{
    HDC dc = GetDC(main_);
    RECT all = {0, 0, 100, 100};
    // The paints during start-up are recorded here too, and clearing the log does not remove them.
    navigation_->drawnInto.clear();
    infoBar_->drawnInto.clear();
    PaintViews(area_, dc, all);
    EXPECT_EQ(log_.calls, std::vector<std::wstring>{L"navi.Draw"});
    EXPECT_EQ(navigation_->drawnInto, std::vector<HWND>{area_});

    log_.Clear();
    // Given the parent, PaintViews draws the active view of each child host and passes the parent
    // as the window, which is why main_ is recorded below.
    PaintViews(main_, dc, all);
    EXPECT_EQ(log_.calls, (std::vector<std::wstring>{L"info.Draw", L"navi.Draw"})) << "in registry order";
    EXPECT_EQ(infoBar_->drawnInto.back(), main_);

    log_.Clear();
    // A window that is neither a host nor the parent of one has no views, so nothing may be drawn.
    HWND stranger = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    PaintViews(stranger, dc, all);
    EXPECT_TRUE(log_.calls.empty());
    DestroyWindow(stranger);
    ReleaseDC(main_, dc);
}

TEST_F(Registry, InvalidationsReachOnlyActiveViews)
{
    InvalidateActiveViews();
    EXPECT_EQ(log_.calls, (std::vector<std::wstring>{L"info.Invalidate(1)", L"navi.Invalidate(1)"}));
    log_.Clear();
    // An inactive view and a null pointer are both ignored without a log entry.
    InvalidateViewIfActive(geo_);
    InvalidateViewIfActive(nullptr);
    EXPECT_TRUE(log_.calls.empty());
    InvalidateViewIfActive(navigation_);
    EXPECT_EQ(log_.calls, std::vector<std::wstring>{L"navi.Invalidate(1)"});
}

TEST_F(Registry, PlacingAHostPlacesEveryViewOfItActiveOrNot)
{
    RECT r = {0, 50, 300, 200};
    // Start-up has already placed the views; emptying the lists lets the size check below count
    // this one call.
    for (RecordingView *v : {nmea_, satellites_, navigation_, geo_})
        v->placements.clear();
    PlaceViewsOfWindow(area_, r);
    EXPECT_EQ(log_.Count(L"info.SetPlacement"), 0);
    for (RecordingView *v : {nmea_, satellites_, navigation_, geo_}) {
        ASSERT_EQ(v->placements.size(), 1u) << v->GetName();
        EXPECT_TRUE(EqualRect(&v->placements[0], &r));
        // The size comes from the edges: 300 - 0 wide and 200 - 50 high.
        EXPECT_EQ(v->width, 300);
        EXPECT_EQ(v->height, 150);
    }
    RECT placed;
    GetWindowRect(area_, &placed);
    // GetWindowRect answers in screen coordinates; both corners are mapped into the main window's
    // client area to compare with r.
    MapWindowPoints(nullptr, main_, reinterpret_cast<POINT *>(&placed), 2);
    EXPECT_TRUE(EqualRect(&placed, &r));
}

TEST_F(Registry, LayoutPutsTheHostsWhereThePlanSays)
{
    // infoHeight is also the expected top of the view area, since these layouts have no toolbar; a
    // hidden bar gives 0.
    struct Case {
        const char *name;
        uint32_t options;
        uint32_t scale;
        bool infoVisible;
        int infoHeight;
    };
    const Case cases[] = {
        {"no rows", 0x30000, 1, false, 0},
        {"one row", 0x30000 | 0x40000, 1, true, 18},
        {"two rows", 0x30000 | 0xC0000, 1, true, 36},
        {"one row at scale 2", 0x30000 | 0x80000, 2, true, 36},
        {"two rows at scale 2", 0x30000 | 0xC0000, 2, true, 72},
    };
    RECT client;
    GetClientRect(main_, &client);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GetAppState().displayOptions = c.options;
        GetAppState().drawScale = c.scale;
        LayoutViews();
        EXPECT_EQ(IsWindowVisible(info_) != FALSE, c.infoVisible);
        if (c.infoVisible) {
            // The frame: the info bar's client area is a border smaller.
            EXPECT_EQ(infoBar_->frame.top, 0);
            EXPECT_EQ(infoBar_->frame.bottom, c.infoHeight);
            EXPECT_EQ(infoBar_->frame.right, client.right);
        }
        EXPECT_EQ(navigation_->frame.top, c.infoHeight);
        EXPECT_EQ(navigation_->frame.bottom, client.bottom);
    }
}

// The host is first placed at the inset position, but the views then get a rectangle at the
// origin, and placing them moves the host window along. It therefore ends at the top left with the
// inset size: a client height of 480 would leave 480 - (60 + 26) = 394.
TEST_F(Registry, InsetLayoutEndsWithTheViewAreaAtTheTopLeftAndTheInfoBarHidden)
{
    GetAppState().displayOptions = 0x40000;  // no normal-layout bit
    LayoutViews();
    RECT client;
    GetClientRect(main_, &client);
    const int h = client.bottom;
    RECT expected = {0, 0, client.right - 30, h - (h / 8 + 26)};
    // The geo view is not the active one here; placement reaches it all the same.
    EXPECT_TRUE(EqualRect(&geo_->frame, &expected));
    RECT placed;
    GetWindowRect(area_, &placed);
    MapWindowPoints(nullptr, main_, reinterpret_cast<POINT *>(&placed), 2);
    EXPECT_TRUE(EqualRect(&placed, &expected));
    EXPECT_FALSE(IsWindowVisible(info_));
}

// The views are gone after the call, so just the log is consulted, not the fixture's pointers.
// TearDown calls EndViews once more, so a second call on an empty registry has to work.
TEST_F(Registry, EndViewsDestroysEveryView)
{
    CallLog &log = log_;
    EndViews();
    for (const wchar_t *name : {L"info", L"nmea", L"sats", L"navi", L"geo"})
        EXPECT_EQ(log.Count(std::wstring(name) + L".destroyed"), 1) << name;
    EXPECT_EQ(GetAppState().viewRegistry[0].view, nullptr);
    EXPECT_EQ(Views().geoCaching, nullptr);
}

// The step lies between 120 and 121, and there is no third scale: 192 still gives 2.
TEST(DrawScale, TwoFrom121DotsPerInch)
{
    const std::pair<int, uint32_t> cases[] = {{96, 1}, {120, 1}, {121, 2}, {144, 2}, {192, 2}};
    for (auto [dpi, scale] : cases)
        EXPECT_EQ(DrawScaleForDpi(dpi), scale) << dpi;
}

}  // namespace
