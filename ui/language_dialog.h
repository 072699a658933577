// The language choice of the first start (template 188): English or German, Enter for OK
// and Escape for Cancel.
#pragma once

#include <windows.h>

// Runs the dialog modally. OK makes the marked language the current one at once (its
// resource library is loaded) and stores it as "LAN"; returns true then. Cancel changes
// nothing and returns false.
bool RunLanguageDialog(HWND owner);
