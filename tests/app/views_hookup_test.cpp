/*
 * Checks which views are redrawn, laid out and painted by putting recording views in the places of
 * the data views; each call they get lands in a CallLog that the tests compare or count. The first
 * fixture registers them over plain windows and calls the GPS handlers directly. The second
 * installs a factory, so that the real main window creates the views itself and passes them its
 * sizes and paint messages. Both start from a new application state and remove views, guidance
 * state and application state at the end.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include "app/gps_event.h"
#include "app/main_window.h"
#include "base/app_state.h"
#include "base/settings.h"
#include "manager/guidance_state.h"
#include "tests/support/earlier_start.h"
#include "tests/views/test_views.h"
#include "views/view_registry.h"
#include "views/view_set.h"

namespace {

// The GPS messages redraw the views that show what changed, each only while it is shown.
class GpsEventViews : public ::testing::Test {
protected:
    // Dropping the state first gives the views an empty registry to enter. The windows must exist
    // before the views, which receive them on construction.
    void SetUp() override
    {
        DestroyAppState();
        area_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        info_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
        views_.infoBar = new RecordingView(info_, L"info", log_);
        views_.nmea = new RecordingView(area_, L"nmea", log_);
        views_.satellites = new RecordingView(area_, L"sats", log_);
        views_.geoCaching = new RecordingView(area_, L"geo", log_);
        // The order counts: the info bar is registered first and so takes entry 0, which the fix
        // test switches on and off directly.
        for (View *v : {views_.infoBar, views_.nmea, views_.satellites, views_.geoCaching})
            RegisterView(v);
        SetViews(views_);
    }
    void TearDown() override
    {
        // The views go while their windows and the log they write to still exist.
        DestroyViews();
        DestroyWindow(area_);
        DestroyWindow(info_);
        DestroyGuidanceState();
        DestroyAppState();
    }
    HWND area_ = nullptr;
    HWND info_ = nullptr;
    CallLog log_;
    DataViews views_;
};

TEST_F(GpsEventViews, FixRedrawsTheGeoCachingViewAndTheInfoBarWhileShown)
{
    struct Case {
        const char *name;
        View *shown;
        bool infoShown;
        std::vector<std::wstring> expected;
    };
    // The vectors are compared as a whole, so the order is fixed too: the GeoCaching view before
    // the info bar. The Satellites view is not redrawn by a fix even when it is shown.
    const Case cases[] = {
        {"GeoCaching and info bar", views_.geoCaching, true, {L"geo.Invalidate(1)", L"info.Invalidate(1)"}},
        {"Satellites and info bar", views_.satellites, true, {L"info.Invalidate(1)"}},
        {"GeoCaching without info bar", views_.geoCaching, false, {L"geo.Invalidate(1)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivateView(c.shown);
        GetAppState().viewRegistry[0].active = c.infoShown ? 1 : 0;  // the info bar entry
        // Cleared after the activation, whose own calls to the views would otherwise be compared
        // as well.
        log_.Clear();
        HandleGpsEvent();
        EXPECT_EQ(log_.calls, c.expected);
    }
}

// The satellites message is tried with the view hidden and shown. The NMEA text arrives while the
// Satellites view is active, and the list is still invalidated.
TEST_F(GpsEventViews, SatellitesRedrawTheSkyPlotOnlyWhileShownAndNmeaTextAlwaysItsList)
{
    ActivateView(views_.geoCaching);
    log_.Clear();
    OnSatellitesMessage();
    EXPECT_TRUE(log_.calls.empty());
    ActivateView(views_.satellites);
    log_.Clear();
    OnSatellitesMessage();
    EXPECT_EQ(log_.calls, std::vector<std::wstring>{L"sats.Invalidate(1)"});
    log_.Clear();
    OnNmeaTextMessage();
    EXPECT_EQ(log_.calls, std::vector<std::wstring>{L"nmea.Invalidate(0)"});
}

}  // namespace

namespace {

// The real main window with recording views in the places of the data views.
class MainWindowViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are read on first use, which would overwrite the test's options.
        (void)GetAppConfig();
        DestroyAppState();
        // The start view is kept in the bits from 27 upward; 4 selects Satellites.
        GetAppState().viewFlags = 4u << 27;  // Satellites
        GetAppState().displayOptions = 0x30000 | 0x40000;
        // Has to be installed before the window is created, since creation calls it with the two
        // child windows the views belong to. It captures the fixture, so TearDown removes it.
        SetDataViewFactory([this](HWND area, HWND info) {
            DataViews v;
            v.infoBar = new RecordingView(info, L"info", log_);
            v.nmea = new RecordingView(area, L"nmea", log_);
            v.satellites = new RecordingView(area, L"sats", log_);
            v.navigation = new RecordingView(area, L"navi", log_);
            v.geoCaching = new RecordingView(area, L"geo", log_);
            return v;
        });
        SettingsOfAnEarlierStart();
        ASSERT_TRUE(RegisterMainWindowClass(GetModuleHandleW(nullptr)));
        window_ = CreateWindowExW(0, L"Halvern", L"Halvern", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 400,
                                  300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override
    {
        SetDataViewFactory(nullptr);
        KillTimer(window_, kTickTimer);
        // The shutdown step would store the test's settings; the views go by hand.
        if (MainWindowContext *context = MainContext(window_))
            context->creationComplete = 0;
        // With the shutdown step skipped, nothing else would end the views before their parent
        // window goes.
        EndViews();
        DestroyWindow(window_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        DestroyGuidanceState();
        DestroyAppState();
    }
    HWND window_ = nullptr;
    CallLog log_;
};

TEST_F(MainWindowViews, CreationMakesTheViewsSizeLaysThemOutAndPaintDrawsThoseOfTheChildren)
{
    EXPECT_TRUE(IsViewActive(Views().satellites)) << "the stored start view";
    EXPECT_NE(ViewAreaWindow(), nullptr);
    EXPECT_EQ(GetParent(ViewAreaWindow()), window_);
    wchar_t title[64] = {};
    GetWindowTextW(window_, title, 64);
    EXPECT_STREQ(title, L"Halvern (Satellites View)");

    // Emptied after creation, so the single placement counted below is the one made by the resize.
    log_.Clear();
    SetWindowPos(window_, nullptr, 0, 0, 500, 400, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_EQ(log_.Count(L"sats.SetPlacement"), 1);
    RECT client;
    GetClientRect(window_, &client);
    EXPECT_EQ(Views().satellites->frame.bottom, client.bottom);
    // Below the toolbar and the info bar's one row.
    HWND toolbar = MainContext(window_)->toolbar;
    ASSERT_NE(toolbar, nullptr);
    RECT bar;
    GetWindowRect(toolbar, &bar);
    // The view area starts where toolbar and info bar end: a toolbar 28 pixels high and the row of
    // 18 put the top at 46.
    EXPECT_EQ(Views().satellites->frame.top, (bar.bottom - bar.top) + 18);

    log_.Clear();
    RECT all = client;
    InvalidateRect(window_, &all, FALSE);
    // Both child windows are marked as up to date, so the draws counted below come from the main
    // window's own paint handling.
    ValidateRect(ViewAreaWindow(), nullptr);
    ValidateRect(InfoBarWindow(), nullptr);
    MainContext(window_)->startupPending = 0;
    // Sent and not posted, so the painting is finished when the call returns and the log can be
    // read at once.
    SendMessageW(window_, WM_PAINT, 0, 0);
    EXPECT_EQ(log_.Count(L"info.Draw"), 1);
    EXPECT_EQ(log_.Count(L"sats.Draw"), 1);
    EXPECT_EQ(log_.Count(L"geo.Draw"), 0);
}

}  // namespace
