// Full-screen mode of the main window: no caption, no menu, no toolbar.
#pragma once

#include <windows.h>

// On: the toolbar goes, the caption and the menu too. Off: toolbar and menu come back with
// the caption and the sizing frame. Both re-apply the frame and lay the views out.
void SetFullScreen(bool on);
void ToggleFullScreen();

// Hands the switch to the host windows (a double click in the info bar or the view area).
void RegisterFullScreenToggle();

// The main menu becomes `menu` (a language change loads it anew): shown at once, or kept for
// the end of full screen while full screen takes the menu away. Returns the menu it replaces,
// which the caller destroys.
HMENU ReplaceMainMenu(HWND window, HMENU menu);
