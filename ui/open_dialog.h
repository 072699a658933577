// Command 40274: the file-open dialog for tours and maps, with its "Save GMM" box.
#pragma once

#include <windows.h>

#include <string>

// Shows the dialog; on OK remembers the filter and the folder for the next time and opens
// every chosen file: a tour becomes the selected list, a file of another importable kind is
// imported, and a file this program cannot read (the map kinds) is named in a message.
void OpenToursOrMaps(HWND owner);

// The hook procedure of the dialog's extra controls (template 2152).
UINT_PTR CALLBACK OpenDialogHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The "Save GMM" box's flag; nothing else reads it.
bool SaveGmmChecked();

// What the dialog remembers between uses (tests start afresh).
struct OpenDialogMemory {
    std::wstring folder;
    DWORD filterIndex = 1;
};
OpenDialogMemory &RememberedOpenDialog();

// Opens one chosen file as the dialog does.
void OpenTourOrMapFile(const std::wstring &path);
