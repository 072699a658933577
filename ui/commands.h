// Command dispatch: menu commands, accelerators, toolbar buttons, key presses of the main
// window and the device-button actions.
#pragma once

#include <windows.h>

#include <functional>

// Runs the command `id`; commands without an entry go to the default window procedure.
void DispatchCommand(UINT id, HWND window, WPARAM wParam, LPARAM lParam);

// A key press in the main window: the device-button table first, then the key table.
void HandleKeyDown(WPARAM virtualKey, HWND window);

// Device-button action 7..17; false for an action that does nothing (8 and unknown codes).
bool PerformDeviceAction(int action, HWND window);

// Key strokes the device actions synthesise (14: Alt+T for the Tools menu, 15: Tab). Tests
// record them; an empty sink restores keybd_event.
using KeyStrokeSink = std::function<void(BYTE virtualKey, bool up)>;
void SetKeyStrokeSink(KeyStrokeSink sink);

// Esc, "3", "P" and 0xC4 add a POI while a cache list is open: the symbol picker, then the
// POI sheet. Tests put a handler in the picker's place.
void SetAddPoiKeyHandler(std::function<void(HWND window)> handler);
