/*
 * Runs the manager's modal dialogs: a Run function passes its argument through RunModalDialog, the
 * dialog procedure fills its controls in WM_INITDIALOG, and the value given to EndDialog comes
 * back as the result. On OK the clock offset goes into the configuration, the export choices into
 * the shared export options and a new name into the caller's string. ExportTour chains the export
 * dialog and the folder choice. The import pause borrows the export procedure, with a flag and a
 * timer to close it.
 */
#include "manager/manager_dialogs.h"

#include <commctrl.h>
#include <shlobj.h>

#include <cwchar>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "resources/resource_ids.h"
#include "tours/export_run.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

namespace {

std::function<std::wstring()> &FolderHook()
{
    static std::function<std::wstring()> hook;
    return hook;
}

// Set while the imports ask for their pause; the dialog clears it.
bool g_importPause = false;
constexpr UINT_PTR kPauseTimer = 1;

// ---- local time ---------------------------------------------------------------------

INT_PTR CALLBACK LocalTimeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        ApplyCentringRule(dialog);
        SetWindowTextW(dialog, LoadText(IDS_SET_LOCAL_TIME).c_str());
        const float offset = GetAppConfig().clockOffset;
        // An offset of 255 means that the clock is not synchronised with GPS; OK stores that value
        // when the box is unchecked. Any smaller offset is shown and checks the box.
        if (offset < 255.0f) {
            SetDlgItemTextW(dialog, IDC_UTC_OFFSET, ui::FormatText(L"%.2f", offset).c_str());
            CheckDlgButton(dialog, IDC_SYNC_GPS, BST_CHECKED);
        } else {
            SetDlgItemTextW(dialog, IDC_UTC_OFFSET, L"0");
            CheckDlgButton(dialog, IDC_SYNC_GPS, BST_UNCHECKED);
        }
        SYSTEMTIME now;
        GetLocalTime(&now);
        SendDlgItemMessageW(dialog, IDC_CALENDAR, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&now));
        SendDlgItemMessageW(dialog, IDC_TIME, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&now));
        return TRUE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(dialog);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            SYSTEMTIME day{}, time{};
            SendDlgItemMessageW(dialog, IDC_CALENDAR, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&day));
            SendDlgItemMessageW(dialog, IDC_TIME, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
            // The date is taken from the calendar and the time of day from the time control. Both
            // were given the full current moment, so the unused half of each may be stale.
            // SetLocalTime ignores the day of the week.
            SYSTEMTIME moment = day;
            moment.wHour = time.wHour;
            moment.wMinute = time.wMinute;
            moment.wSecond = time.wSecond;
            moment.wMilliseconds = time.wMilliseconds;
            // A refused clock change (no privilege) still saves the offset.
            SetLocalTime(&moment);
            AppConfig &config = GetAppConfig();
            if (IsDlgButtonChecked(dialog, IDC_SYNC_GPS) == BST_CHECKED) {
                float value = 0;
                // Text that does not begin with a number leaves the earlier offset as it was;
                // "1.50" stores 1.5.
                if (swscanf(DialogItemText(dialog, IDC_UTC_OFFSET, 260).c_str(), L"%f", &value) == 1)
                    config.clockOffset = value;
            } else {
                config.clockOffset = 255.0f;
            }
            SaveAll(config);
            TourTime code = TourTimeFromCalendar(moment.wYear, moment.wMonth, moment.wDay, moment.wHour,
                                                 moment.wMinute, moment.wSecond);
            // The moment set is itself the dialog result, which leaves 0 to mean Cancel.
            EndDialog(dialog, static_cast<INT_PTR>(code));
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- rename -------------------------------------------------------------------------

struct RenameCall {
    // Belongs to the caller of RunRenameDialog and outlives the modal dialog; it is written only
    // when a different, valid name is confirmed.
    std::wstring *name;
};

INT_PTR CALLBACK RenameProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        ApplyCentringRule(dialog);
        // Kept in the dialog because WM_COMMAND does not carry it. It is stored before the fields
        // are filled, since setting an edit control's text already sends WM_COMMAND.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto *call = reinterpret_cast<RenameCall *>(lParam);
        SetDlgItemTextW(dialog, IDC_OLD_NAME, call->name->c_str());
        SetDlgItemTextW(dialog, IDC_NEW_NAME, call->name->c_str());
        return TRUE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(GetDlgItem(dialog, IDC_NEW_NAME));
        return FALSE;
    case WM_COMMAND: {
        auto *call = reinterpret_cast<RenameCall *>(GetWindowLongPtrW(dialog, DWLP_USER));
        if (LOWORD(wParam) == IDOK && call) {
            std::wstring typed = DialogItemText(dialog, IDC_NEW_NAME, 260);
            // An unchanged name counts as no rename and returns 0. This comes before the validity
            // check, so an old name that would fail it can still be confirmed without a message.
            if (typed == *call->name) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            // The name becomes a file or folder name: nothing may lead it elsewhere.
            if (!path::IsValidFileName(typed)) {
                ui::ShowMessage(IDS_BAD_NAME, IDS_ERROR_CAPTION, MB_OK | MB_ICONEXCLAMATION, typed.c_str());
                // Without EndDialog the dialog stays open with the typed text, ready for
                // correction.
                return TRUE;
            }
            *call->name = typed;
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    }
    default:
        return FALSE;
    }
}

// ---- description --------------------------------------------------------------------

INT_PTR CALLBACK DescriptionProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
        // Nearly fills the virtual screen: at 1920 by 1080 the dialog becomes 1910 by 1070 at 5,
        // 5. The client area is read afterwards, because the controls are laid out from the new
        // size.
        SetWindowPos(dialog, nullptr, 5, 5, w - 10, h - 10, SWP_NOZORDER);
        RECT client;
        GetClientRect(dialog, &client);
        HWND edit = GetDlgItem(dialog, IDC_DESCRIPTION);
        // The edit control keeps its place and is only resized; the buttons below are only moved.
        // Their top edge lies 30 above the bottom of the client area.
        SetWindowPos(edit, nullptr, 0, 0, client.right - 10, client.bottom - 36, SWP_NOMOVE | SWP_NOZORDER);
        SetWindowPos(GetDlgItem(dialog, IDOK), nullptr, 10, client.bottom - 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        SetWindowPos(GetDlgItem(dialog, IDCANCEL), nullptr, client.right - 110, client.bottom - 30, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        if (auto *item = reinterpret_cast<MAP *>(lParam)) {
            SetDlgItemTextW(dialog, IDC_NAME, item->name.c_str());
            // A map gets a read-only field without text and a tour gets its note. For other items
            // only the name is filled in.
            if (item->type == kItemMap) {
                SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
            } else if (auto *tour = dynamic_cast<TOURMAP *>(item)) {
                SetWindowTextW(edit, GetTourNote(tour).c_str());
            }
        }
        return TRUE;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(dialog);
        return FALSE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam) == IDOK ? 1 : 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- tour export --------------------------------------------------------------------

void SetRadio(HWND dialog, bool version10)
{
    // Both buttons are set together, so exactly one is checked after each call.
    CheckDlgButton(dialog, IDC_GPX_1_0, version10 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_GPX_1_1, version10 ? BST_UNCHECKED : BST_CHECKED);
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

INT_PTR CALLBACK ExportProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    ExportOptions &options = GetExportOptions();
    switch (message) {
    case WM_INITDIALOG:
        ApplyCentringRule(dialog);
        // A folder export also comes without a tour, so the null lParam alone does not mark a
        // pause; the flag does. It is cleared at once so that it serves a single dialog.
        if (!lParam && g_importPause) {
            g_importPause = false;
            SetTimer(dialog, kPauseTimer, 20, nullptr);
        }
        // The option holds the minor version as a character: '0' for GPX 1.0 and '1' for 1.1.
        SetRadio(dialog, options.gpxVersion == '0');
        CheckDlgButton(dialog, IDC_GPX_SPEED, options.speedTag ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_EXPORT_GPX, options.gpx ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_EXPORT_KML, options.kml ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_EXPORT_LOC, options.loc ? BST_CHECKED : BST_UNCHECKED);
        CheckDlgButton(dialog, IDC_EXPORT_TXT, options.txt ? BST_CHECKED : BST_UNCHECKED);
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            SetFocus(dialog);
        return FALSE;
    case WM_TIMER:
        if (wParam == kPauseTimer) {
            // A window timer repeats until it is killed, so it is stopped before the dialog ends.
            // The result 0 reads like Cancel.
            KillTimer(dialog, kPauseTimer);
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_GPX_1_0:
            SetRadio(dialog, true);
            return TRUE;
        case IDC_GPX_1_1:
            SetRadio(dialog, false);
            return TRUE;
        case IDOK:
            // The shared options are rewritten only here, so Cancel keeps the choices of the last
            // confirmed dialog.
            options.gpx = options.kml = options.loc = options.txt = options.speedTag = 0;
            options.gpxVersion = '1';
            options.speedTag = Checked(dialog, IDC_GPX_SPEED);
            if (Checked(dialog, IDC_GPX_1_0))
                options.gpxVersion = '0';
            options.txt = Checked(dialog, IDC_EXPORT_TXT);
            options.kml = Checked(dialog, IDC_EXPORT_KML);
            options.gpx = Checked(dialog, IDC_EXPORT_GPX);
            options.loc = Checked(dialog, IDC_EXPORT_LOC);
            EndDialog(dialog, 1);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        default:
            return FALSE;
        }
    default:
        return FALSE;
    }
}

int CALLBACK BrowseCallback(HWND, UINT, LPARAM, LPARAM)
{
    return 0;
}

}  // namespace

void SetFolderChooserHook(std::function<std::wstring()> hook)
{
    FolderHook() = std::move(hook);
}

int ChooseFolder(std::wstring &folder, HWND owner)
{
    std::wstring chosen;
    // A hook replaces the whole shell dialog, COM included, but its answer goes through the same
    // checks for empty text and trailing separator as a real choice.
    if (FolderHook()) {
        chosen = FolderHook()();
    } else {
        // The browser is a shell object: it needs COM on this thread, and the window that
        // asks as its owner, so that this window waits behind it.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        std::wstring title = LoadText(IDS_SELECT_FOLDER);
        BROWSEINFOW info{};
        // The owner may be a page inside another window; GA_ROOT finds the top-level window that
        // has to be disabled.
        info.hwndOwner = owner ? GetAncestor(owner, GA_ROOT) : nullptr;
        info.lpszTitle = title.c_str();
        info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
        info.lpfn = BrowseCallback;
        if (PIDLIST_ABSOLUTE list = SHBrowseForFolderW(&info)) {
            wchar_t buffer[MAX_PATH] = {};
            // A folder without a file system path leaves the text empty and so counts as
            // cancelled.
            if (SHGetPathFromIDListW(list, buffer))
                chosen = buffer;
            // The shell allocates the item list and leaves it to the caller to free, whether or
            // not a path came out of it.
            CoTaskMemFree(list);
        }
        // Each successful CoInitializeEx needs its own CoUninitialize, also when it returned
        // S_FALSE because COM was already running. After a failure, such as a different threading
        // model, there is nothing to undo.
        if (SUCCEEDED(com))
            CoUninitialize();
    }
    if (chosen.empty()) {
        // Cancel empties the caller's string too, so for ExportTour the remembered export folder
        // is lost.
        folder.clear();
        return 0;
    }
    // "D:\Out" becomes "D:\Out\", while "C:\" already ends in the separator and stays as it is.
    if (chosen.back() != L'\\')
        chosen += L'\\';
    folder = chosen;
    return 1;
}

TourTime RunLocalTimeDialog(HWND owner)
{
    // The calendar and time classes must be registered before the template is loaded; otherwise
    // their controls cannot be created and the dialog fails to open.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_DATE_CLASSES};
    InitCommonControlsEx(&icc);
    return static_cast<TourTime>(RunModalDialog(IDD_LOCAL_TIME, owner, LocalTimeProc, 0));
}

int RunRenameDialog(HWND owner, std::wstring &name)
{
    RenameCall call{&name};
    // Anything but 1 becomes 0, so a dialog that could not be shown counts as cancelled. The
    // address of the local call record is good because the dialog is modal.
    return RunModalDialog(IDD_RENAME, owner, RenameProc, reinterpret_cast<LPARAM>(&call)) == 1 ? 1 : 0;
}

int RunDescriptionDialog(HWND owner, MAP *item)
{
    return RunModalDialog(IDD_DESCRIPTION, owner, DescriptionProc, reinterpret_cast<LPARAM>(item)) == 1 ? 1 : 0;
}

int RunTourExportDialog(HWND owner, TOURMAP *tour)
{
    return RunModalDialog(IDD_TOUR_EXPORT, owner, ExportProc, reinterpret_cast<LPARAM>(tour)) == 1 ? 1 : 0;
}

int ExportTour(HWND owner, TOURMAP *tour, bool run)
{
    if (!RunTourExportDialog(owner, tour))
        return 0;
    ExportOptions &options = GetExportOptions();
    // The folder is written straight into the shared options, where it stays for later use. The
    // dialog's choices have been stored by then and remain even if the folder choice is cancelled.
    if (!ChooseFolder(options.folder, owner))
        return 0;
    // A folder export has no tour here: its caller gets 1 and finds the choices and the folder in
    // the export options.
    if (run && tour)
        RunExports(tour, options.folder);
    return 1;
}

void RunImportPause(HWND owner)
{
    // Set before the dialog is created, because WM_INITDIALOG reads it to start the timer.
    g_importPause = true;
    RunModalDialog(IDD_EMPTY_PAUSE, owner, ExportProc, 0);
    // Cleared again in case the dialog never reached WM_INITDIALOG; a flag left standing would
    // make the next export without a tour close itself.
    g_importPause = false;
}
