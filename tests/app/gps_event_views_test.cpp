/*
 * Checks which views are invalidated when a GPS event, a satellites message or an NMEA text
 * message arrives. Recording views write their calls to one shared log; a test activates a view,
 * clears the log, calls the handler and compares what was logged.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include "app/gps_event.h"
#include "base/app_state.h"
#include "manager/guidance_state.h"
#include "tests/views/test_views.h"
#include "views/view_registry.h"

namespace {

// The GPS messages redraw the views that show what changed, each only while it is shown.
class GpsEventViews : public ::testing::Test {
protected:
    // The three data views share one window and the info bar has its own; both are hidden popups,
    // since only the logged calls matter.
    void SetUp() override
    {
        DestroyAppState();
        area_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
        info_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
        views_.infoBar = new RecordingView(info_, L"info", log_);
        views_.nmea = new RecordingView(area_, L"nmea", log_);
        views_.satellites = new RecordingView(area_, L"sats", log_);
        views_.geoCaching = new RecordingView(area_, L"geo", log_);
        // The info bar is registered first and so takes registry entry 0, which the fix test
        // switches by index.
        for (View *v : {views_.infoBar, views_.nmea, views_.satellites, views_.geoCaching})
            RegisterView(v);
        SetViews(views_);
    }
    void TearDown() override
    {
        // The views go before the windows they were built on.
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
    const Case cases[] = {
        {"GeoCaching and info bar", views_.geoCaching, true, {L"geo.Invalidate(1)", L"info.Invalidate(1)"}},
        {"Satellites and info bar", views_.satellites, true, {L"info.Invalidate(1)"}},
        {"GeoCaching without info bar", views_.geoCaching, false, {L"geo.Invalidate(1)"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ActivateView(c.shown);
        // Set after ActivateView, so that the case alone decides whether the info bar counts as
        // shown.
        GetAppState().viewRegistry[0].active = c.infoShown ? 1 : 0;  // the info bar entry
        // Drops what activating the view may have logged.
        log_.Clear();
        HandleGpsEvent();
        EXPECT_EQ(log_.calls, c.expected);
    }
}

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
    // The satellites view is still the active one here, so the logged call shows that the NMEA
    // list is invalidated while hidden.
    OnNmeaTextMessage();
    EXPECT_EQ(log_.calls, std::vector<std::wstring>{L"nmea.Invalidate(0)"});
}

}  // namespace
