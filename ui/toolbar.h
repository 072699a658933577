// The main window's toolbar: new, open, close and save a cache list, the Manager, and the
// clock item that the main window draws the local time into.
#pragma once

#include <windows.h>

#include <functional>

// Control id of the toolbar window and command id of the clock item (it sends nothing:
// the item is never enabled).
constexpr int kToolbarId = 1;
constexpr UINT kClockItemId = 40299;
constexpr UINT kClockSpacerId = 40298;  // the room between the buttons and the clock
// The clock item's left edge: the main window draws the time into the item that starts
// strictly between 370 and 450 pixels.
constexpr int kClockItemLeft = 400;
constexpr int kClockItemWidth = 48;
// Images of bitmap 135 come first in the image list; the standard images follow.
constexpr int kOwnToolbarImages = 19;

// Builds the toolbar of `mainWindow` and returns it (null on failure). The image lists
// are kept in AppState.
HWND CreateToolbar(HWND mainWindow);

// The clock item and the room before it show only while the main window is wide enough to
// hold them in one row; run on every size change, before TB_AUTOSIZE.
void FitToolbar(HWND mainWindow);

// The main window keeps its toolbar handle itself; it lends the place here so that full
// screen and the Manager's end can take the toolbar down and build it again.
using ToolbarSlot = std::function<HWND *(HWND mainWindow)>;
void SetToolbarSlot(ToolbarSlot slot);

// The toolbar of `mainWindow` (null when it has none).
HWND MainToolbar(HWND mainWindow);
// Destroys the toolbar of `mainWindow` and its image lists.
void RemoveToolbar(HWND mainWindow);
// Destroys the toolbar (when there is one) and creates it again.
void RebuildToolbar(HWND mainWindow);
