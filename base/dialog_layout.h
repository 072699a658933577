// Placing and sizing of the program's dialogs, and the one way they are run modally.
#pragma once

#include <windows.h>
#include <functional>
#include <string>

// Moves the dialog to ((Pw - Dw) / 2, (Ph - Dh) / 2) in screen coordinates, with Pw, Ph the
// client size of the reference window (the dialog's parent when none is given); negative
// values become 0. Size and z-order stay.
void ApplyCentringRule(HWND dialog, HWND reference = nullptr);

// Sizes a dialog or property sheet to the screen. Percent 0 leaves every screen at least
// 320 * drawScale wide alone; a percent with isPage sizes the page's sheet and lays out
// its windows (the manager's pages use 50).
void FitDialog(int percent, HWND dialog, bool isPage);

// The sizes FitDialog gives at a percent of a virtual screen W x H.
struct FitSizes {
    SIZE sheet;   // the property sheet
    SIZE window;  // every window that is not a button
    int buttonY;  // the row of the buttons
};
FitSizes FitDialogSizes(int percent, int screenWidth, int screenHeight);

// Runs a dialog of the resource instance modally. Tests see every dialog run this way
// (and every one that calls NotifyDialogOpened) right after its WM_INITDIALOG.
INT_PTR RunModalDialog(UINT templateId, HWND owner, DLGPROC proc, LPARAM param);

using DialogOpenedHook = std::function<void(HWND dialog, UINT templateId)>;
void SetDialogOpenedHook(DialogOpenedHook hook);
void NotifyDialogOpened(HWND dialog, UINT templateId);

// The text of a dialog's control; at most `maxChars` characters when that is not 0. Empty
// when the control is missing.
std::wstring DialogItemText(HWND dialog, int id, size_t maxChars = 0);
