// The field notes as the views offer them: the waypoint the commands apply to, the context
// menu of the GeoCaching view's text and of a Roadbook-Navi row, and the compass's keys.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

struct RoadbookEntry;

// The name of the waypoint the next field-note command logs (set by the menus and keys).
std::wstring &FieldNoteSubject();

// The navigated list's entry at the guidance destination, or null without one.
const RoadbookEntry *DestinationEntry();

// F "Found it", D "Didn't find it", N "Write note"; 0 for other keys.
UINT FieldNoteKeyCommand(WPARAM key);

// Makes `name` the subject and shows the three commands at `screen`; the chosen one goes to
// the main window as WM_COMMAND. Tests put a chooser in the menu's place (empty: the menu).
void OfferFieldNoteMenu(HWND owner, POINT screen, const std::wstring &name);
using FieldNoteMenuChooser = std::function<UINT(HMENU menu)>;
void SetFieldNoteMenuChooser(FieldNoteMenuChooser chooser);

// The shown name of a roadbook entry: a found cache gets the mark in front.
std::wstring WithFoundMark(const RoadbookEntry &entry, std::wstring text);
bool EntryIsFound(const RoadbookEntry &entry);
