// The two host windows of the views: "ChildWindow" (the view area) and "InfoWindow" (the
// info bar). Their window procedures route painting, keys, mouse input, scrolling and list
// notifications to the views and keys of the main window on to it.
#pragma once

#include <windows.h>

#include <functional>

#include "resources/resource_ids.h"

constexpr int kInfoWindowId = 16;
constexpr int kChildWindowId = 21;
constexpr int kInfoWindowHeight = 40;
constexpr int kNmeaButtonId = IDC_NMEA_BUTTON;  // the NMEA view's Stop/Continue button

// Registers both classes and creates both hosts as visible children of main.
bool CreateHostWindows(HWND main, HWND &viewArea, HWND &infoBar);

LRESULT CALLBACK ChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK InfoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The full-screen switch belongs to the commands; they register it here.
void SetFullScreenToggle(std::function<void()> toggle);

// The view area's first paint of the run lays the views out once more (tests run it again).
void ResetFirstViewAreaPaint();

// Whether a key pressed in the view area goes on to the main window.
bool ViewAreaForwardsKey(WPARAM key);
// The same for the info bar.
bool InfoBarForwardsKey(WPARAM key);
