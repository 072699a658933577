/*
 * Ties a waypoint name to the field-note commands. A context menu or a key supplies the command
 * id, while one shared string holds the name it applies to. OfferFieldNoteMenu stores that name
 * before it shows the menu and then sends the choice to the main window, so the WM_COMMAND handler
 * can read the name through FieldNoteSubject.
 */
#include "views/field_note_menu.h"

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "manager/guidance_state.h"
#include "tours/field_notes_file.h"
#include "views/roadbook.h"

namespace {

FieldNoteMenuChooser &Chooser()
{
    static FieldNoteMenuChooser chooser;
    return chooser;
}

}  // namespace

std::wstring &FieldNoteSubject()
{
    static std::wstring subject;
    return subject;
}

const RoadbookEntry *DestinationEntry()
{
    const GuidanceState &guidance = GetGuidanceState();
    if (!guidance.hasDestination || !guidance.targetList)
        return nullptr;
    // Coordinates must match exactly, and the first match wins. Nameless entries are skipped, so a
    // caller may dereference the name of a non-null result.
    for (const RoadbookEntry *e = guidance.targetList->head; e; e = e->next)
        if (e->position.latitude == guidance.destination.latitude &&
            e->position.longitude == guidance.destination.longitude && e->name && !e->name->empty())
            return e;
    return nullptr;
}

// Compares virtual-key codes, so the Shift state does not matter; the 0 also serves as "no" in
// ViewAreaForwardsKey.
UINT FieldNoteKeyCommand(WPARAM key)
{
    switch (key) {
    case 'F':
        return IDM_FIELD_NOTE_FOUND;
    case 'D':
        return IDM_FIELD_NOTE_NOT_FOUND;
    case 'N':
        return IDM_FIELD_NOTE_WRITE_NOTE;
    default:
        return 0;
    }
}

void SetFieldNoteMenuChooser(FieldNoteMenuChooser chooser)
{
    Chooser() = std::move(chooser);
}

void OfferFieldNoteMenu(HWND owner, POINT screen, const std::wstring &name)
{
    FieldNoteSubject() = name;
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    AppendMenuW(menu, MF_STRING, IDM_FIELD_NOTE_FOUND, LoadText(IDS_FIELD_NOTE_FOUND).c_str());
    AppendMenuW(menu, MF_STRING, IDM_FIELD_NOTE_NOT_FOUND, LoadText(IDS_FIELD_NOTE_NOT_FOUND).c_str());
    AppendMenuW(menu, MF_STRING, IDM_FIELD_NOTE_WRITE_NOTE, LoadText(IDS_FIELD_NOTE_WRITE_NOTE).c_str());
    UINT chosen = 0;
    // With TPM_RETURNCMD the menu returns the chosen id, or 0 when dismissed, and sends no
    // WM_COMMAND itself.
    if (Chooser())
        chosen = Chooser()(menu);
    else
        chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD | TPM_RIGHTBUTTON,
                                                  screen.x, screen.y, 0, owner, nullptr));
    DestroyMenu(menu);
    HWND main = GetAppState().mainWindow;
    if (chosen && main)
        SendMessageW(main, WM_COMMAND, chosen, 0);
}

bool EntryIsFound(const RoadbookEntry &entry)
{
    return entry.name && IsFoundCache(FoundCaches(), *entry.name);
}

// The check root is in the list fonts here and on Windows; a check mark is not.
std::wstring WithFoundMark(const RoadbookEntry &entry, std::wstring text)
{
    return EntryIsFound(entry) ? L"\u221a " + text : text;
}
