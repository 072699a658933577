/*
 * Shows a caption and a text from the string table in a modal dialog. Both public functions end in
 * ShowHelpTextJoined, which builds the strings in a local record and hands its address to the
 * dialog procedure through RunModalDialog. The procedure reads that record only in WM_INITDIALOG,
 * while the modal call still keeps it alive.
 */
#include "base/help_text.h"

#include <string>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/resource_instance.h"
#include "resources/resource_ids.h"

namespace {

struct HelpText {
    std::wstring caption;
    std::wstring text;
};

INT_PTR CALLBACK HelpTextProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto *help = reinterpret_cast<const HelpText *>(lParam);
        FitDialog(0, dialog, false);
        ApplyCentringRule(dialog, GetAppState().mainWindow);
        SetWindowTextW(dialog, help->caption.c_str());
        SetDlgItemTextW(dialog, IDC_HELP_TEXT, help->text.c_str());
        // Read from the top with nothing selected: the box would otherwise take the focus
        // with all of its text selected, and a long text scrolled to its end.
        HWND box = GetDlgItem(dialog, IDC_HELP_TEXT);
        SendMessageW(box, EM_SETSEL, 0, 0);
        SendMessageW(box, EM_SCROLLCARET, 0, 0);
        SendMessageW(box, WM_VSCROLL, SB_TOP, 0);
        SetFocus(GetDlgItem(dialog, IDOK));
        // FALSE keeps the focus set just above; TRUE would let the dialog manager choose the
        // control itself.
        return FALSE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    }
    return FALSE;
}

}  // namespace

void ShowHelpText(UINT captionId, UINT textId, HWND owner)
{
    ShowHelpTextJoined(captionId, textId, textId, owner);
}

void ShowHelpTextJoined(UINT captionId, UINT firstTextId, UINT lastTextId, HWND owner)
{
    HelpText help{LoadText(captionId), L""};
    // Both ends are included, so equal ids load one string; a first id above the last leaves the
    // text empty.
    for (UINT id = firstTextId; id <= lastTextId; ++id)
        help.text += LoadText(id);
    RunModalDialog(IDD_HELP_TEXT, owner, HelpTextProc, reinterpret_cast<LPARAM>(&help));
}
