// The view registry in AppState, the program-wide view pointers and the paint, invalidate and
// layout paths of the views. User-interface thread only; every function ignores a null view.
#pragma once

#include <windows.h>

#include <functional>

class View;

// The data views and what the host windows need of them beyond the View slots. Views that
// do not exist stay null; a hook that is empty is skipped.
struct DataViews {
    View *infoBar = nullptr;     // SmallInfoView, on "InfoWindow"
    View *nmea = nullptr;        // NMEAView
    View *satellites = nullptr;  // VisSatView
    View *navigation = nullptr;  // NavigationView (Roadbook-Navi)
    View *geoCaching = nullptr;  // GeoCachingView
    View *tracking = nullptr;    // TrackingView (the map)
    View *profile = nullptr;     // ProfileView (the height along the way)

    // NMEA view: the paused flag (Tab held, or its Stop button) and its horizontal scrolling.
    std::function<bool()> nmeaPaused;
    std::function<void(bool)> setNmeaPaused;
    std::function<void()> nmeaButton;  // Stop/Continue: toggles and relabels
    std::function<void(WPARAM, LPARAM)> nmeaScroll;
    // Roadbook-Navi view: its list control (null while inactive) and its notifications.
    std::function<HWND()> navigationList;
    std::function<LRESULT(const NMHDR *)> navigationNotify;
    std::function<void()> resetNavigationRow;    // current row none, re-sort if navigated
    std::function<void()> refreshNavigationView;  // the selected list changed
    // GeoCaching view: the push-pin and the destination text.
    std::function<bool(POINT)> pinHit;
    std::function<void()> togglePin;  // SetPinned(!pinned, 1) and the pin redrawn
    std::function<void()> clearPin;
    std::function<void(POINT)> textClick;  // opens the current entry's details when hit
    // Tracking view: the view area's mouse and tile messages, the main window's keys, a new
    // fix, and following the position.
    std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT &)> mapMessage;
    std::function<bool(WPARAM)> mapKey;
    std::function<void()> mapFix;
    std::function<bool()> mapFollowing;
    std::function<void()> toggleMapFollow;
    // Profile view: the part of its area the map takes in the profile layout (null: none).
    std::function<void(const RECT *)> profileMapPart;
};

// What the views read of the main window, whose record lives in a room above: whether the
// start-up is still pending (the hosts do not draw then) and the toolbar above the views.
struct MainWindowLink {
    std::function<bool()> startupPending;
    std::function<HWND()> toolbar;
};
void SetMainWindowLink(MainWindowLink link);
bool StartupPending();

// The program-wide view pointers; set once at start-up.
const DataViews &Views();
void SetViews(DataViews views);

// Host windows of the views ("ChildWindow", "InfoWindow"); null before start-up.
HWND ViewAreaWindow();
HWND InfoBarWindow();
void SetHostWindows(HWND viewArea, HWND infoBar);

// Calls UpdateSize, makes every entry already there inactive and appends view as active.
// At most 9 views are held.
void RegisterView(View *view);
bool IsViewActive(const View *view);
// Makes view the visible one in its host window.
void ActivateView(View *view);
// Draws every active view whose host is window or whose host's parent is window.
void PaintViews(HWND window, HDC dc, const RECT &paintRect);
void InvalidateActiveViews();
void InvalidateViewIfActive(View *view);
void PlaceViewsOfWindow(HWND window, const RECT &rect);

// Places the host windows and views for the current displayOptions; with profileSelection
// the Profile command's layout applies when its option bit is set.
void LayoutViews(bool profileSelection = false);

// Destroys every registered view and empties the registry and the pointers (exit).
void DestroyViews();
