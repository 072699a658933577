// Open and save file dialogs. Every file dialog of the program goes through here, so that
// tests can answer them instead of blocking.
#pragma once

#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <string>
#include <vector>

namespace ui {

struct FileDialogRequest {
    bool save = false;          // save dialog (else open)
    bool multiSelect = false;   // open dialog: several files may be chosen
    HWND owner = nullptr;
    std::wstring caption;
    // Filter as in the string table: description and pattern pairs separated by '\n'
    // ("TOUR Files\n*.tur\n\n"); a '|' separator is accepted as well.
    std::wstring filter;
    std::wstring initialFolder;
    std::wstring fileName;      // proposed name (save) or initial selection
    std::wstring defaultExtension;
    DWORD extraFlags = 0;
    DWORD filterIndex = 1;               // filter shown first (1-based)
    DWORD *chosenFilterIndex = nullptr;  // receives the filter the user left the dialog with
    // Extra controls below the dialog's own: a template of the resource instance and the
    // hook procedure that handles them (both or neither).
    UINT templateId = 0;
    LPOFNHOOKPROC hook = nullptr;
};

// The chosen files as full paths; empty when the dialog was cancelled.
using FileDialogHook = std::function<std::vector<std::wstring>(const FileDialogRequest &)>;

// Installs a hook for tests; an empty hook restores the real dialogs.
void SetFileDialogHook(FileDialogHook hook);

// Shows the dialog; returns the chosen full paths (empty when cancelled).
std::vector<std::wstring> ShowFileDialog(const FileDialogRequest &request);

// A save dialog; the chosen path or empty.
std::wstring ChooseSaveFile(HWND owner, const std::wstring &caption, const std::wstring &filter,
                            const std::wstring &proposedName, const std::wstring &initialFolder = {});

// The double-zero separated filter the common dialogs expect.
std::wstring DialogFilter(const std::wstring &filter);

}  // namespace ui
