// Process start-up and the message loop.
#pragma once

#include <windows.h>
#include <string>

// The whole program: returns its exit code.
int Entry(HINSTANCE instance, const std::wstring &commandLine, int showCommand);

// `name` as a full path (relative names are taken from the working folder); empty stays empty.
std::wstring AbsoluteFileName(const std::wstring &name);

// Hands the command line to a running instance; false when there is none.
bool HandOverToRunningInstance(const std::wstring &commandLine);

// The directory of `programPath` with its trailing backslash; empty without a backslash.
std::wstring ModuleDirectoryOf(const std::wstring &programPath);

// Runs until WM_QUIT and returns its wParam. Accelerators are translated for the window of
// each message, with `accelerators` or, when null, the table of `mainWindow` (that of its
// language); the dialog that takes dialog keys is the one `mainWindow` names.
int RunMessageLoop(HWND mainWindow, HACCEL accelerators);
