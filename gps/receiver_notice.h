// What threads other than the user-interface thread want shown or done there: they post it
// to the main window, whose procedure hands the message to ServeReceiverNotice. So no worker
// ever shows a window, and none waits while a message box is up.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "gps/gps_messages.h"

// Runs `task` on the thread of `window` (posted; in order with the window's other
// messages). Dropped when the window is gone; false then.
bool PostToWindow(HWND window, std::function<void()> task);

// A message box for `window`'s user: shown at once on that window's own thread (or when
// there is no window at all), else posted to it.
void ReceiverMessageBox(HWND window, const std::wstring &text, const std::wstring &caption, UINT flags);

// For the window procedure: runs a posted task; false for other messages.
bool ServeReceiverNotice(UINT message, WPARAM wParam, LPARAM lParam);
