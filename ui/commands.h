// Command dispatch: menu commands, accelerators and key presses of the main window.
#pragma once

#include <windows.h>

// Runs the command `id`; commands without an entry go to the default window procedure.
void DispatchCommand(UINT id, HWND window, WPARAM wParam, LPARAM lParam);

// A key press in the main window.
void HandleKeyDown(WPARAM virtualKey, HWND window);
