// What the commands need of the Manager sheet: Space and device action 13 open it, or close
// it when it is open. The Manager registers its side here.
#pragma once

#include <windows.h>

#include <functional>

struct ManagerLink {
    std::function<bool()> isOpen;
    std::function<void(HWND owner)> open;
    // Lowers the sheet's open counter; true when it reached 0 and the sheet is closed now.
    std::function<bool()> release;
    // Whether the search paths changed while the sheet was open.
    std::function<bool()> searchPathChanged;
    std::function<void(HWND mainWindow)> rescanCatalogue;
    std::function<void()> requestRefresh;
};

// An empty link (the default): Space opens nothing.
void SetManagerLink(ManagerLink link);

// The Manager command: opens it unless it is open.
void OpenManagerSheet(HWND mainWindow);
// Space: closes the Manager when it is open, else opens it.
void OpenOrCloseManager(HWND mainWindow);
// Closing with Space: the counter down; at 0 the catalogue rescanned when the search paths
// changed, the settings saved, the language applied again, the toolbar built again, the
// views laid out and redrawn and the manager data refreshed.
void CloseManagerBySpace(HWND mainWindow);
