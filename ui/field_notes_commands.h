// The field-note commands: a visit of the chosen cache logged as found, not found or a note,
// and the Cache menu's export and clearing of the file.
#pragma once

#include <windows.h>

#include "tours/field_notes.h"

// Logs a visit of the subject the view's menu or key chose (else the guidance destination's
// cache). A note asks for its text first.
void LogFieldNoteCommand(HWND window, FieldNoteKind kind);
void ExportFieldNotesCommand(HWND window);
void ClearFieldNotesCommand(HWND window);
// F, D, N while the GeoCaching view is shown; false for other keys and views.
bool FieldNoteKey(HWND window, WPARAM key);
