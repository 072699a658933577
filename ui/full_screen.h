// Full-screen mode of the main window: no caption, no menu, no toolbar.
#pragma once

#include <windows.h>

// On: the toolbar goes, the caption and the menu too. Off: toolbar and menu come back with
// the caption and the sizing frame. Both re-apply the frame and lay the views out.
void SetFullScreen(bool on);
void ToggleFullScreen();

// Hands the switch to the host windows (a double click in the info bar or the view area).
void RegisterFullScreenToggle();
