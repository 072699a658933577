#include "ui/language_dialog.h"

#include <string>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/language.h"
#include "base/settings.h"
#include "resources/resource_ids.h"

namespace {

// The buttons stand for the rows of the language table from English on; a row without a
// button on this dialog is never offered.
HWND LanguageButton(HWND dialog, size_t row)
{
    return GetDlgItem(dialog, IDC_LANGUAGE_ENGLISH + static_cast<int>(row));
}

void MarkCurrentLanguage(HWND dialog)
{
    const std::wstring &current = GetAppConfig().languageCode;
    for (size_t row = 0; const wchar_t *code = LanguageTableCode(row); ++row)
        if (HWND button = LanguageButton(dialog, row))
            SendMessageW(button, BM_SETCHECK, current == code ? BST_CHECKED : BST_UNCHECKED, 0);
}

void MarkOnly(HWND dialog, int id)
{
    for (size_t row = 0; LanguageTableCode(row); ++row)
        if (HWND button = LanguageButton(dialog, row))
            SendMessageW(button, BM_SETCHECK, GetDlgCtrlID(button) == id ? BST_CHECKED : BST_UNCHECKED, 0);
}

// The row of the marked button; -1 when none is marked.
INT_PTR MarkedRow(HWND dialog)
{
    for (size_t row = 0; LanguageTableCode(row); ++row)
        if (HWND button = LanguageButton(dialog, row))
            if (SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED)
                return static_cast<INT_PTR>(row);
    return -1;
}

INT_PTR CALLBACK LanguageDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        FitDialog(0, dialog, false);
        ApplyCentringRule(dialog);
        MarkCurrentLanguage(dialog);
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(dialog);
        return FALSE;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            // The row leaves the dialog with it; a language is applied once the dialog,
            // built from the current library's template, is gone.
            EndDialog(dialog, MarkedRow(dialog) + 1);
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        if (HIWORD(wParam) == BN_CLICKED && id >= IDC_LANGUAGE_ENGLISH && id <= IDC_LANGUAGE_GERMAN) {
            MarkOnly(dialog, id);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

}  // namespace

bool RunLanguageDialog(HWND owner)
{
    const INT_PTR result = RunModalDialog(IDD_LANGUAGE_CHOICE, owner, LanguageDialogProc, 0);
    if (result <= 0)
        return false;
    const wchar_t *code = LanguageTableCode(static_cast<size_t>(result - 1));
    if (!code)
        return false;
    AppConfig &config = GetAppConfig();
    config.languageCode = code;
    LanguageInfo &language = LanguageRecord();
    language.code = code;
    ApplyLanguage(language);
    SaveLanguage(config);
    return true;
}
