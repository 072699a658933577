// Creating the views at start-up: the host windows, the data views, their registration and
// the start view; and destroying them at exit.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "views/view_registry.h"

// Constructs the data views on their hosts (the info bar on infoWindow, the others on
// childWindow) with the hooks the host windows need of them.
DataViews CreateDataViews(HWND childWindow, HWND infoWindow);

class NavigationView;
// The Roadbook-Navi view's part of the data views: its list, notifications, row reset and
// refresh.
void AddNavigationView(DataViews &views, NavigationView *navigation);
// The guidance's hooks into the registered views (the target list read on a worker, the pin,
// the roadbook's row and refresh); StartViews installs them.
void HookGuidanceToViews();

// Tests put views of their own in place of CreateDataViews; empty restores it.
void SetDataViewFactory(std::function<DataViews(HWND childWindow, HWND infoWindow)> factory);

// 1 on screens below 121 dots per inch, else 2.
uint32_t DrawScaleForDpi(int dpi);

// The view part of the main window's creation step: the screen scale, the host windows, the
// views registered in order (info bar, NMEA, Satellites, Roadbook-Navi, GeoCaching), the
// guidance's hooks into them and the start view. False when a host window cannot be made.
bool StartViews(HWND mainWindow, MainWindowLink link);

// At exit: the views are destroyed and the guidance no longer reaches them.
void EndViews();
