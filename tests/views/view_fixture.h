// A main window of the test's own with the real host windows and five recording views in
// the places of the data views.
#pragma once

#include <windows.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/app_state.h"
#include "gps/gps_messages.h"
#include "manager/guidance_state.h"
#include "tests/views/test_views.h"
#include "views/host_windows.h"
#include "views/view_registry.h"
#include "views/view_set.h"

// One message as the main window got it; lParam is not kept, so tests can compare only the message
// and its wParam.
struct MainMessage {
    UINT message;
    WPARAM wParam;
};

class ViewFixture : public ::testing::Test {
protected:
    // Static because MainProc is a plain callback without a fixture pointer; the list therefore
    // outlives each test and SetUp has to empty it.
    static std::vector<MainMessage> &Received()
    {
        static std::vector<MainMessage> received;
        return received;
    }

    static LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        switch (message) {
        // These are recorded and end here: nothing is passed on to DefWindowProcW.
        case WM_KEYDOWN:
        case WM_COMMAND:
        case UM_GPSFIX:
            Received().push_back({message, wParam});
            return 0;
        case WM_SIZE:
            LayoutViews();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            PaintViews(window, dc, ps.rcPaint);
            EndPaint(window, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(window, message, wParam, lParam);
        }
    }

    // The views are made before the main window exists; a start-up option set here applies.
    // Stored view index 2: the start view is Roadbook-Navi (the fixture has no map).
    virtual void Configure(AppState &app)
    {
        app.displayOptions = 0x30000 | 0x40000;
        // The index lies in bits 27 to 29, so this value reads back through StoredIndex as 2.
        app.viewFlags = 2u << 27;
    }

    void SetUp() override
    {
        // The old state goes first; the reference taken on the next line would otherwise be to the
        // state destroyed here.
        DestroyAppState();
        AppState &app = GetAppState();
        Configure(app);
        starting_ = false;
        Received().clear();
        WNDCLASSW wc{};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = L"ViewTestMain";
        // The class is not unregistered in TearDown, so from the second test in a process on this
        // call fails and the window uses the class already there. The result is therefore not
        // checked.
        RegisterClassW(&wc);
        main_ = CreateWindowExW(0, L"ViewTestMain", L"Halvern", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                                width_, height_, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(main_, nullptr);
        app.mainWindow = main_;
        // Must come before StartViews, so that the recording views are the ones made.
        SetDataViewFactory([this](HWND area, HWND info) { return MakeViews(area, info); });
        MainWindowLink link;
        link.startupPending = [this] { return starting_; };
        ASSERT_TRUE(StartViews(main_, std::move(link)));
        area_ = ViewAreaWindow();
        info_ = InfoBarWindow();
        ShowWindow(main_, SW_SHOW);
        ResetFirstViewAreaPaint();
        // Start-up messages are delivered first and the records cleared after that, so a test sees
        // only what it causes itself.
        Pump();
        log_.Clear();
        Received().clear();
    }

    // The recording views in the places of the data views.
    virtual DataViews MakeViews(HWND area, HWND info)
    {
        // Each view is also kept as a plain pointer for probing; the fixture never deletes these
        // views itself.
        DataViews v;
        v.infoBar = infoBar_ = new RecordingView(info, L"info", log_, RGB(255, 255, 224));
        v.nmea = nmea_ = new RecordingView(area, L"nmea", log_, RGB(0, 0, 128));
        v.satellites = satellites_ = new RecordingView(area, L"sats", log_, RGB(0, 128, 128));
        v.navigation = navigation_ = new RecordingView(area, L"navi", log_, RGB(128, 0, 128));
        v.geoCaching = geo_ = new RecordingView(area, L"geo", log_, RGB(0, 160, 0));
        v.nmeaPaused = [this] { return paused_; };
        v.setNmeaPaused = [this](bool p) { paused_ = p; };
        v.nmeaButton = [this] { ++nmeaButtonPresses_; };
        v.navigationList = [this] { return navigationList_; };
        // PtInRect leaves out the right and bottom edges: with pin_ as set below, x = 39 hits and
        // x = 40 does not.
        v.pinHit = [this](POINT p) { return PtInRect(&pin_, p) != FALSE; };
        v.togglePin = [this] { log_.Add(L"geo", L"togglePin"); };
        v.textClick = [this](POINT) { log_.Add(L"geo", L"textClick"); };
        return v;
    }

    void TearDown() override
    {
        // The factory holds this fixture's pointer, so it is removed before the fixture goes.
        SetDataViewFactory(nullptr);
        SetFullScreenToggle(nullptr);
        EndViews();
        DestroyWindow(main_);
        Pump();
        DestroyGuidanceState();
        DestroyAppState();
    }

    static void Pump()
    {
        MSG msg;
        // Takes messages for all windows of the thread and returns once none is left. WM_PAINT
        // keeps coming while a window has an update region, so a window that does not validate
        // itself would keep this loop running.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    std::wstring Caption() const
    {
        wchar_t text[256] = {};
        GetWindowTextW(main_, text, 256);
        return text;
    }

    // Masks three bits, so the result is 0 to 7; the other view flags do not disturb it.
    static uint32_t StoredIndex() { return (GetAppState().viewFlags >> 27) & 7; }

    int width_ = 640;
    int height_ = 480;
    HWND main_ = nullptr;
    HWND area_ = nullptr;
    HWND info_ = nullptr;
    CallLog log_;
    RecordingView *infoBar_ = nullptr;
    RecordingView *nmea_ = nullptr;
    RecordingView *satellites_ = nullptr;
    RecordingView *navigation_ = nullptr;
    RecordingView *geo_ = nullptr;
    bool paused_ = false;
    int nmeaButtonPresses_ = 0;
    bool starting_ = false;  // the main window's startupPending
    HWND navigationList_ = nullptr;
    RECT pin_ = {10, 10, 40, 40};
};
