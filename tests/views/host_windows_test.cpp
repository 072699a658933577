/*
 * Sends window messages straight to the two host windows, the view area and the info bar, and
 * checks where they end up. What reaches the main window is read from Received(), and what reaches
 * the views from the call log log_. Both collect until they are cleared, so the tests clear them
 * before the step they measure. Which view is active, the pause and start-up flags and the
 * application state decide how a host reacts, so they are set before the message is sent.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <functional>

#include "tests/views/view_fixture.h"
#include "views/view_select.h"

namespace {

class HostWindows : public ViewFixture {
protected:
    // Keeps the order and any repeats, so a key forwarded twice is noticed.
    std::vector<WPARAM> KeysAtMain() const
    {
        std::vector<WPARAM> keys;
        for (const MainMessage &m : Received())
            if (m.message == WM_KEYDOWN)
                keys.push_back(m.wParam);
        return keys;
    }
    int GpsFixesAtMain() const
    {
        int n = 0;
        for (const MainMessage &m : Received())
            n += m.message == UM_GPSFIX;
        return n;
    }
    // A paint of the host as the system would ask for it.
    void Paint(HWND host)
    {
        // UpdateWindow sends WM_PAINT only if part of the window is invalid, so the whole client
        // area is invalidated first.
        InvalidateRect(host, nullptr, FALSE);
        // Sends the paint directly instead of queuing it, so its effects can be checked as soon as
        // this returns.
        UpdateWindow(host);
    }
};

TEST_F(HostWindows, ViewAreaForwardsTheMainWindowsKeysAndTabPausesTheNmeaList)
{
    SelectView(40008, false);
    struct Case {
        WPARAM key;
        bool forwarded;
    };
    // The digits are tested at the edges of the forwarded range: 1 and 6 pass, 0 and 7 don't.
    const Case cases[] = {
        {VK_ESCAPE, true}, {VK_PRIOR, true}, {VK_NEXT, true}, {VK_LEFT, true}, {VK_UP, true},
        {VK_RIGHT, true},  {VK_DOWN, true},  {'1', true},     {'6', true},     {'A', true},
        {'S', true},       {'0', false},     {'7', false},    {'B', false},    {VK_RETURN, false},
        {VK_F1, false},
    };
    for (const Case &c : cases) {
        Received().clear();
        SendMessageW(area_, WM_KEYDOWN, c.key, 0);
        EXPECT_EQ(KeysAtMain(), c.forwarded ? std::vector<WPARAM>{c.key} : std::vector<WPARAM>{}) << c.key;
    }

    Received().clear();
    // The pause lasts only while Tab is held: key down sets it, key up ends it, and the main
    // window hears of neither.
    SendMessageW(area_, WM_KEYDOWN, VK_TAB, 0);
    EXPECT_TRUE(paused_);
    EXPECT_TRUE(KeysAtMain().empty());
    SendMessageW(area_, WM_KEYUP, VK_TAB, 0);
    EXPECT_FALSE(paused_);
}

TEST_F(HostWindows, DeviceButtonsReachTheMainWindowWhenTheirLastBindingHasAnAction)
{
    AppState &app = GetAppState();
    // Each entry pairs a key with its action, where 0 means none. Key 0xC2 first gets action 3 and
    // then 0, so the last entry wins and the key is not forwarded. Key 0xC3 has no entry.
    app.deviceButtons[0] = {0xC1, 1};
    app.deviceButtons[1] = {0xC2, 3};
    app.deviceButtons[2] = {0xC2, 0};  // the later pair counts
    app.deviceButtonCount = 3;
    SelectView(40006, false);
    for (auto [key, forwarded] : {std::pair<WPARAM, bool>{0xC1, true}, {0xC2, false}, {0xC3, false}}) {
        Received().clear();
        SendMessageW(area_, WM_KEYDOWN, key, 0);
        EXPECT_EQ(KeysAtMain().size(), forwarded ? 1u : 0u) << key;
    }
}

TEST_F(HostWindows, WhileTheRoadbookIsShownEveryKeyGoesToItsList)
{
    // Stands in for the roadbook's list and records its key presses. A window procedure can't
    // carry captured variables and a local struct can't have static data members, so the keys live
    // in a static inside Got().
    struct Keys {
        static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
        {
            if (m == WM_KEYDOWN)
                Got().push_back(wp);
            return DefWindowProcW(w, m, wp, lp);
        }
        static std::vector<WPARAM> &Got()
        {
            static std::vector<WPARAM> got;
            return got;
        }
    };
    WNDCLASSW wc{};
    wc.lpfnWndProc = Keys::Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ViewTestList";
    RegisterClassW(&wc);
    // A child of the view area, put where the host looks for the list to pass keys to.
    navigationList_ = CreateWindowExW(0, L"ViewTestList", L"", WS_CHILD, 0, 0, 10, 10, area_, nullptr,
                                      GetModuleHandleW(nullptr), nullptr);
    Keys::Got().clear();
    SelectView(40005, false);
    // Outside the roadbook, Tab would pause the NMEA list and the other two would go to the main
    // window. Here none of that may happen.
    for (WPARAM key : {WPARAM(VK_DOWN), WPARAM(VK_TAB), WPARAM('1')})
        SendMessageW(area_, WM_KEYDOWN, key, 0);
    EXPECT_EQ(Keys::Got(), (std::vector<WPARAM>{VK_DOWN, VK_TAB, '1'}));
    EXPECT_TRUE(KeysAtMain().empty());
    EXPECT_FALSE(paused_);
    DestroyWindow(navigationList_);
}

TEST_F(HostWindows, InfoBarForwardsEnterAndTheNavigationKeysAndEveryCommand)
{
    // The set differs from the view area's: Enter passes here but not there, while digits and
    // letters pass there but not here.
    for (auto [key, forwarded] : {std::pair<WPARAM, bool>{VK_RETURN, true}, {VK_ESCAPE, true}, {VK_DOWN, true},
                                  {VK_NEXT, true}, {'1', false}, {'A', false}, {VK_TAB, false}}) {
        Received().clear();
        SendMessageW(info_, WM_KEYDOWN, key, 0);
        EXPECT_EQ(KeysAtMain().size(), forwarded ? 1u : 0u) << key;
    }
    Received().clear();
    SendMessageW(info_, WM_COMMAND, 40006, 0);
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(Received()[0].wParam, 40006u);
}

TEST_F(HostWindows, TheNmeaButtonGoesToTheViewAndExitGoesToTheMainWindow)
{
    SelectView(40008, false);
    // The host recognises the button by its control id, which a child window receives through the
    // menu parameter.
    HWND button = CreateWindowExW(0, L"BUTTON", L"Stop", WS_CHILD | WS_VISIBLE, 0, 0, 60, 20, area_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNmeaButtonId)),
                                  GetModuleHandleW(nullptr), nullptr);
    // The view toggles and relabels its button itself (its own tests); the host only passes it on.
    SendMessageW(area_, WM_COMMAND, kNmeaButtonId, reinterpret_cast<LPARAM>(button));
    SendMessageW(area_, WM_COMMAND, kNmeaButtonId, reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(nmeaButtonPresses_, 2);
    EXPECT_TRUE(Received().empty());
    DestroyWindow(button);

    Received().clear();
    SendMessageW(area_, WM_COMMAND, 40007, 0);
    EXPECT_TRUE(Received().empty()) << "other commands are ignored";
    // Of the commands tried here, this is the only one that the view area passes on to the main
    // window.
    SendMessageW(area_, WM_COMMAND, 40056, 0);
    ASSERT_EQ(Received().size(), 1u);
    EXPECT_EQ(Received()[0].wParam, 40056u);
}

TEST_F(HostWindows, ViewAreaPaintDrawsItsActiveViewUnlessStartingOrTheNmeaListIsPaused)
{
    SelectView(40007, false);
    log_.Clear();
    Received().clear();
    Paint(area_);
    EXPECT_EQ(log_.Count(L"sats.Draw"), 1);
    // One sum covers the other three views: it is 0 only if none of them drew.
    EXPECT_EQ(log_.Count(L"nmea.Draw") + log_.Count(L"geo.Draw") + log_.Count(L"navi.Draw"), 0);
    EXPECT_EQ(GpsFixesAtMain(), 1) << "without the GeoCaching view the paint asks for a refresh";

    starting_ = true;
    log_.Clear();
    Received().clear();
    // During start-up the paint neither draws nor asks for a refresh.
    Paint(area_);
    EXPECT_TRUE(log_.calls.empty());
    EXPECT_EQ(GpsFixesAtMain(), 0);
    starting_ = false;

    SelectView(40008, false);
    paused_ = true;
    log_.Clear();
    Paint(area_);
    EXPECT_EQ(log_.Count(L"nmea.Draw"), 0);
    paused_ = false;
    // The log isn't cleared after the paused paint, so the count of 1 also confirms that the
    // paused paint drew nothing.
    Paint(area_);
    EXPECT_EQ(log_.Count(L"nmea.Draw"), 1);
}

TEST_F(HostWindows, ViewAreaPaintAsksForARefreshOnlyWithoutGeoCachingAndSplit)
{
    struct Case {
        const char *name;
        uint32_t command;
        uint32_t split;
        int refreshes;
    };
    const Case cases[] = {
        {"Satellites", 40007, 0, 1},
        {"GeoCaching", 40006, 0, 0},
        {"Satellites, split on top", 40007, 0x2, 0},
        {"Satellites, split left", 40007, 0x4, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The split bits are added to the same base options in every case, so only the split and
        // the view differ.
        GetAppState().displayOptions = 0x30000 | c.split;
        SelectView(c.command, false);
        // Handles what selecting the view left in the queue before the list is cleared, so that
        // only refreshes asked for by the paint are counted.
        Pump();
        Received().clear();
        Paint(area_);
        EXPECT_EQ(GpsFixesAtMain(), c.refreshes);
    }
}

TEST_F(HostWindows, TheFirstViewAreaPaintLaysTheViewsOutOnce)
{
    // An earlier test may already have used up the first paint, so the state is set back before
    // counting.
    ResetFirstViewAreaPaint();
    log_.Clear();
    Paint(area_);
    EXPECT_EQ(log_.Count(L"navi.SetPlacement"), 1);
    EXPECT_GE(log_.Count(L"navi.Invalidate(1)"), 1);
    log_.Clear();
    Paint(area_);
    // The layout belongs to the first paint alone; repeating it would place the views anew on
    // every repaint.
    EXPECT_EQ(log_.Count(L"navi.SetPlacement"), 0);
}

TEST_F(HostWindows, InfoBarPaintDrawsItsViewOnlyAfterStartUp)
{
    log_.Clear();
    Paint(info_);
    // Compares the whole log, so a call to any other view would fail as well.
    EXPECT_EQ(log_.calls, std::vector<std::wstring>{L"info.Draw"});
    starting_ = true;
    log_.Clear();
    Paint(info_);
    EXPECT_TRUE(log_.calls.empty());
    starting_ = false;
}

TEST_F(HostWindows, ClicksOnTheGeoCachingViewGoToItsPinOrItsText)
{
    int toggles = 0;
    SetFullScreenToggle([&] { ++toggles; });
    struct Case {
        const char *name;
        uint32_t command;
        POINT at;
        const wchar_t *call;  // at the GeoCaching view, or none
    };
    // The point 20, 20 lies on the pin and 200, 200 outside it. The third case repeats the pin's
    // position with another view shown, where it must have no meaning.
    const Case cases[] = {
        {"on the pin", 40006, {20, 20}, L"geo.togglePin"},
        {"elsewhere", 40006, {200, 200}, L"geo.textClick"},
        {"another view", 40007, {20, 20}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SelectView(c.command, false);
        log_.Clear();
        LPARAM at = MAKELPARAM(c.at.x, c.at.y);
        SendMessageW(area_, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageW(area_, WM_LBUTTONUP, 0, at);
        // Of() gives the calls without the view's prefix, so the four characters "geo." are cut
        // off the expected name.
        EXPECT_EQ(log_.Of(L"geo"), c.call ? std::vector<std::wstring>{std::wstring(c.call).substr(4)}
                                          : std::vector<std::wstring>{});
    }

    // A double click toggles full screen except on the pin, and redraws every active view.
    SelectView(40006, false);
    log_.Clear();
    SendMessageW(area_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(toggles, 0);
    EXPECT_EQ(log_.Count(L"geo.Invalidate(1)"), 1);
    EXPECT_EQ(log_.Count(L"info.Invalidate(1)"), 1);
    SendMessageW(area_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(200, 200));
    EXPECT_EQ(toggles, 1);
    SelectView(40007, false);
    SendMessageW(area_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(toggles, 2) << "the pin counts only while the GeoCaching view is shown";
    // The info bar has no pin, so a double click there toggles as well.
    SendMessageW(info_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(toggles, 3);
}

// In full screen a click on the compass text waits for the double-click time, so that a
// double click there leaves full screen without opening the point's sheet first.
TEST_F(HostWindows, InFullScreenADoubleClickOnTheTextOpensNoSheet)
{
    int toggles = 0;
    SetFullScreenToggle([&] { ++toggles; });
    SelectView(40006, false);
    GetAppState().fullScreen = 1;
    // Runs the message loop until done() holds or the time is up. The timer also guarantees a
    // message to wake GetMessageW, which would otherwise wait forever in a quiet queue.
    auto pumpFor = [](UINT ms, const std::function<bool()> &done) {
        const UINT_PTR timer = SetTimer(nullptr, 0, ms, nullptr);
        MSG msg;
        while (!done() && GetMessageW(&msg, nullptr, 0, 0)) {
            // Only this function's own timer ends the wait. Other timer messages are dispatched,
            // as the delayed click may depend on one.
            if (msg.message == WM_TIMER && msg.hwnd == nullptr && msg.wParam == timer)
                break;
            DispatchMessageW(&msg);
        }
        KillTimer(nullptr, timer);
    };
    const LPARAM at = MAKELPARAM(200, 200);

    log_.Clear();
    SendMessageW(area_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(area_, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(log_.Count(L"geo.textClick"), 0) << "not yet: a second click may follow";
    // The 5000 ms are only an upper limit; the wait ends as soon as the click is reported.
    pumpFor(5000, [&] { return log_.Count(L"geo.textClick") > 0; });
    EXPECT_EQ(log_.Count(L"geo.textClick"), 1);

    log_.Clear();
    SendMessageW(area_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(area_, WM_LBUTTONUP, 0, at);
    // Windows replaces the second button-down of a double click with this message, so the sequence
    // is down, up, double click, up.
    SendMessageW(area_, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageW(area_, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(toggles, 1);
    // Never done early: twice the double-click time has to pass, so that a click still waiting
    // would have shown up in the log.
    pumpFor(2 * GetDoubleClickTime(), [] { return false; });
    EXPECT_EQ(log_.Count(L"geo.textClick"), 0) << "the double click took the first click's sheet";
    // The application state outlives the test, so full screen is switched off again for the tests
    // that follow.
    GetAppState().fullScreen = 0;
    SetFullScreenToggle({});
}

}  // namespace
