// The field notes file "geocache_visits.txt" in the first search folder: appending a visit
// whole or not at all, the found caches it lists, export and clearing.
#pragma once

#include <windows.h>

#include <set>
#include <string>

#include "tours/field_notes.h"

constexpr const wchar_t *kFieldNotesFileName = L"geocache_visits.txt";

// The file in the first search folder; empty when no folder is set.
std::wstring FieldNotesPath();

// A local time in `zone` (null: the machine's zone) as UTC to the minute.
FieldNoteTime FieldNoteTimeFromLocal(const SYSTEMTIME &local, const TIME_ZONE_INFORMATION *zone = nullptr);
// Now, in UTC.
FieldNoteTime FieldNoteTimeNow();

// Appends the line (a new file starts with the byte-order mark). On a failed or short write
// the file is cut back to its old length, so it never holds part of a visit.
bool AppendFieldNoteLine(const std::wstring &path, const std::wstring &line);
// Formats and appends one visit of the waypoint `name` at `utc` to FieldNotesPath().
bool LogFieldNote(const std::wstring &name, FieldNoteKind kind, const std::wstring &text, const FieldNoteTime &utc);

// The codes of the caches found in FieldNotesPath(); read again only when the file changed.
const std::set<std::wstring> &FoundCaches();
// Forgets what FoundCaches read (another search folder, a test's fresh file).
void ResetFoundCaches();

// Copies the file to `target` (replacing it). False when there is no file or the copy fails.
bool ExportFieldNotes(const std::wstring &target);
// Deletes the file; true also when there was none.
bool ClearFieldNotes();
