// The manager's small modal dialogs: folder choice, local time, rename, description and the
// tour export choices (with the imports' short pause on the empty template).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "tours/tour_types.h"

class MAP;
class TOURMAP;

// The shell's folder browser ("Select folder") owned by `owner`'s window. 1 and the folder
// ending in "\" in `folder`, or 0 and an empty text when cancelled.
int ChooseFolder(std::wstring &folder, HWND owner);
// Tests answer the folder browser: the hook returns the chosen folder, or empty for Cancel.
void SetFolderChooserHook(std::function<std::wstring()> hook);

// Sets the computer's clock and the GPS time offset; the TourTime of the moment set, or 0.
TourTime RunLocalTimeDialog(HWND owner);

// 1 when `name` now holds a new name the user typed, else 0. A name that cannot be a file
// name (separators, "..", characters Windows forbids) is refused with a message and the
// dialog stays open.
int RunRenameDialog(HWND owner, std::wstring &name);

// Shows the item's name and description; 1 for OK, 0 for Cancel. Stores nothing.
int RunDescriptionDialog(HWND owner, MAP *item);

// The export choices dialog for a tour (or a folder export with none); 1 on OK.
int RunTourExportDialog(HWND owner, TOURMAP *tour);
// The dialog, then a folder choice into the export folder; with `run` the files are written.
// 1 when the user chose options and a folder, else 0.
int ExportTour(HWND owner, TOURMAP *tour, bool run);
// The imports' 20 ms modal pause: the export dialog on the empty template, which ends itself.
void RunImportPause(HWND owner);
