/*
 * Runs the field-note commands: logging a visit, exporting the notes file and clearing it.
 * LogFieldNoteCommand settles the cache name and the file path, asks for a text if the kind is a
 * note, writes the entry and then redraws the roadbook list. The chosen cache comes in through the
 * shared FieldNoteSubject, which TakeSubject empties. A missing cache, folder or file and a failed
 * write each end the command with a message.
 */
#include "ui/field_notes_commands.h"

#include <cstdio>

#include "base/dialog_layout.h"
#include "base/file_dialog.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "resources/resource_ids.h"
#include "tours/field_notes_file.h"
#include "views/field_note_menu.h"
#include "views/roadbook.h"
#include "views/view_registry.h"

namespace {

struct NoteDialogState {
    std::wstring text;
};

INT_PTR CALLBACK NoteDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        // lParam carries the state in this message alone, so the pointer is kept for the OK
        // button.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto *state = reinterpret_cast<NoteDialogState *>(lParam);
        SetDlgItemTextW(dialog, IDC_FIELD_NOTE_TEXT, state->text.c_str());
        ApplyCentringRule(dialog);
        HWND edit = GetDlgItem(dialog, IDC_FIELD_NOTE_TEXT);
        SetFocus(edit);
        // An empty selection at the end puts the caret after the time, so typing does not replace
        // it. FALSE then keeps the focus set above; TRUE would let the dialog manager choose.
        SendMessageW(edit, EM_SETSEL, state->text.size(), state->text.size());
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto *state = reinterpret_cast<NoteDialogState *>(GetWindowLongPtrW(dialog, DWLP_USER));
            state->text = DialogItemText(dialog, IDC_FIELD_NOTE_TEXT);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// The local time the note starts with.
std::wstring LocalTimeText()
{
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    wchar_t text[32];
    swprintf(text, sizeof text / sizeof text[0], L"%04d-%02d-%02d %02d:%02d ", now.wYear, now.wMonth, now.wDay,
             now.wHour, now.wMinute);
    return text;
}

std::wstring TakeSubject()
{
    // Copied before clearing, so a choice serves one command, even one that is cancelled later,
    // and does not reach the next.
    std::wstring name = FieldNoteSubject();
    FieldNoteSubject().clear();
    if (name.empty())
        if (const RoadbookEntry *entry = DestinationEntry())
            name = *entry->name;
    return name;
}

void RedrawRoadbook()
{
    // The null test matters: InvalidateRect with a null window would redraw every window on the
    // desktop.
    if (HWND list = Views().navigationList ? Views().navigationList() : nullptr)
        InvalidateRect(list, nullptr, FALSE);
}

}  // namespace

void LogFieldNoteCommand(HWND window, FieldNoteKind kind)
{
    const std::wstring name = TakeSubject();
    if (name.empty()) {
        ui::ShowMessage(IDS_FIELD_NOTE_NO_CACHE, IDS_FIELD_NOTES, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::wstring path = FieldNotesPath();
    if (path.empty()) {
        ui::ShowMessage(IDS_FIELD_NOTE_NO_FOLDER, IDS_FIELD_NOTES, MB_OK | MB_ICONWARNING);
        return;
    }
    NoteDialogState note;
    if (kind == FieldNoteKind::Note) {
        note.text = LocalTimeText();
        if (RunModalDialog(IDD_FIELD_NOTE, window, NoteDialogProc, reinterpret_cast<LPARAM>(&note)) != IDOK)
            return;
    }
    // The entry's time is taken after the dialog closes, so it can be later than the time the text
    // starts with.
    if (!LogFieldNote(name, kind, note.text, FieldNoteTimeNow())) {
        ui::ShowMessage(IDS_FIELD_NOTE_FAILED, IDS_FIELD_NOTES, MB_OK | MB_ICONWARNING, path.c_str());
        return;
    }
    RedrawRoadbook();
}

void ExportFieldNotesCommand(HWND window)
{
    const std::wstring path = FieldNotesPath();
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        ui::ShowMessage(IDS_FIELD_NOTES_NONE, IDS_FIELD_NOTES, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const std::wstring target =
        ui::ChooseSaveFile(window, LoadText(IDS_FIELD_NOTES), LoadText(IDS_FIELD_NOTES_FILTER), kFieldNotesFileName);
    if (target.empty())
        return;
    if (!ExportFieldNotes(target)) {
        ui::ShowMessage(IDS_WRITE_ERROR, IDS_FIELD_NOTES, MB_OK | MB_ICONWARNING, target.c_str());
        return;
    }
    ui::ShowMessage(IDS_FIELD_NOTES_EXPORTED, IDS_FIELD_NOTES, MB_OK | MB_ICONINFORMATION, target.c_str());
}

void ClearFieldNotesCommand(HWND)
{
    const std::wstring path = FieldNotesPath();
    // Tested before the question, so nobody is asked to confirm clearing a file that is not there.
    if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        ui::ShowMessage(IDS_FIELD_NOTES_NONE, IDS_FIELD_NOTES, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (ui::ShowMessage(IDS_FIELD_NOTES_ASK_CLEAR, IDS_FIELD_NOTES, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!ClearFieldNotes()) {
        ui::ShowMessage(IDS_FIELD_NOTE_FAILED, IDS_FIELD_NOTES, MB_OK | MB_ICONWARNING, path.c_str());
        return;
    }
    RedrawRoadbook();
}

bool FieldNoteKey(HWND window, WPARAM key)
{
    const UINT command = FieldNoteKeyCommand(key);
    if (!command || !IsViewActive(Views().geoCaching))
        return false;
    // Drops a subject left over from before, so that TakeSubject falls back to the guidance
    // destination. It must come before SendMessageW, which returns after the command is handled.
    FieldNoteSubject().clear();
    SendMessageW(window, WM_COMMAND, command, 0);
    return true;
}
