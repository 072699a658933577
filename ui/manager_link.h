// What the commands need of the Manager sheet: command 40018 opens it, Space and device
// action 13 open it or close it when it is open. The Manager's side is filled in by the
// main window, which knows both rooms.
#pragma once

#include <windows.h>

#include <functional>

struct ManagerLink {
    std::function<bool()> isOpen;
    std::function<void(HWND owner)> open;
    // Closes it as its OK button does; its own closing step saves and refreshes.
    std::function<void()> close;
};

// An empty link (the default): nothing opens.
void SetManagerLink(ManagerLink link);

// The Manager command: opens it unless it is open.
void OpenManagerSheet(HWND mainWindow);
// Space: closes the Manager when it is open, else opens it.
void OpenOrCloseManager(HWND mainWindow);
