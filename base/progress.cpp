/*
 * Shows a modeless dialog whose state lives in a shared record. Opening it makes the record and
 * hands it to the dialog procedure through the creation parameter. The procedure stores a counted
 * reference in the window, and painting, cancelling and lookup reach the record through it. Bar
 * moves and closing are posted, so the window is destroyed on its own thread; its destruction
 * marks the record closed and drops the window's reference.
 */
#include "base/progress.h"

#include <commctrl.h>

#include <algorithm>

#include "base/resource_instance.h"

namespace {

constexpr size_t kMaxText = 259;

// The window's own reference to its record, kept in DWLP_USER from WM_INITDIALOG to
// WM_DESTROY.
using RecordRef = std::shared_ptr<ProgressWindow>;

RecordRef *OwnReference(HWND window)
{
    return reinterpret_cast<RecordRef *>(GetWindowLongPtrW(window, DWLP_USER));
}

bool IsProgressWindow(HWND window);

// Handed to WM_INITDIALOG: the dialog takes its own reference from it.
struct InitParam {
    // Lives on OpenProgress's stack, which is long enough because WM_INITDIALOG is handled before
    // CreateDialogParamW returns.
    std::shared_ptr<ProgressWindow> record;
};

void OnPaint(HWND window)
{
    // BeginPaint runs even without a record: it validates the update region, and without it
    // WM_PAINT would keep coming.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    auto record = FindProgress(window);
    if (record && record->templateId == IDD_PROGRESS) {
        RECT r;
        GetClientRect(window, &r);
        r.left = 10;
        r.top = 2;
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, record->text.c_str(), static_cast<int>(record->text.size()), &r, DT_WORDBREAK);
    }
    EndPaint(window, &ps);
}

INT_PTR CALLBACK ProgressProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto *init = reinterpret_cast<InitParam *>(lParam);
        init->record->window = window;
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(new RecordRef(init->record)));
        RECT r;
        GetWindowRect(window, &r);
        // The top goes to a fifth of the virtual screen's height: 1080 lines give 216. SWP_NOSIZE
        // makes the zero width and height ignored.
        SetWindowPos(window, nullptr, r.left, GetSystemMetrics(SM_CYVIRTUALSCREEN) / 5, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return TRUE;
    }
    case WM_PAINT:
        OnPaint(window);
        return TRUE;
    case UM_CLOSEPROGRESS:
        DestroyWindow(window);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL)
            return FALSE;
        [[fallthrough]];
    case WM_CLOSE:
        // Cancelling leaves the window open. The local reference keeps the record and its callback
        // alive even if the callback destroys the window.
        if (auto record = FindProgress(window); record && record->onCancel)
            record->onCancel();
        return TRUE;
    case WM_DESTROY:
        if (RecordRef *own = OwnReference(window)) {
            // The slot is cleared before the reference is deleted, so FindProgress gives null from
            // here on.
            SetWindowLongPtrW(window, DWLP_USER, 0);
            (*own)->closed = 1;
            delete own;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

// Only a dialog of ours keeps a record in its DWLP_USER.
bool IsProgressWindow(HWND window)
{
    // The class is tested first, since the DWLP_ offsets have their meaning only in dialog
    // windows.
    return window && GetClassLongPtrW(window, GCW_ATOM) == reinterpret_cast<ULONG_PTR>(WC_DIALOG) &&
           GetWindowLongPtrW(window, DWLP_DLGPROC) == reinterpret_cast<LONG_PTR>(ProgressProc);
}

}  // namespace

std::shared_ptr<ProgressWindow> OpenProgress(const std::wstring &text, HWND owner)
{
    static const bool classesReady = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)classesReady;

    auto record = std::make_shared<ProgressWindow>();
    record->reserved = 0;
    record->closed = 0;
    record->templateId = IDD_PROGRESS;
    record->text = text.substr(0, kMaxText);

    InitParam init{record};
    HWND window = CreateDialogParamW(ResourceInstance(), MAKEINTRESOURCEW(IDD_PROGRESS), owner, ProgressProc,
                                     reinterpret_cast<LPARAM>(&init));
    if (!window) {
        // Marked closed, so SetProgress and CloseProgress do nothing with this record.
        record->closed = 1;
        return record;
    }
    record->window = window;
    SendDlgItemMessageW(window, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SendDlgItemMessageW(window, IDC_PROGRESS_BAR, PBM_SETSTEP, 1, 0);
    ShowWindow(window, SW_SHOWNA);
    SetForegroundWindow(window);
    return record;
}

void SetProgress(uint32_t percent, ProgressWindow &record)
{
    if (!record.window || record.closed)
        return;
    HWND bar = GetDlgItem(record.window, IDC_PROGRESS_BAR);
    // The value is unsigned, so only the top needs a limit: 130 is posted as 100, the end of the
    // bar's range.
    if (bar)
        PostMessageW(bar, PBM_SETPOS, std::min<uint32_t>(percent, 100), 0);
}

void CloseProgress(ProgressWindow &record)
{
    if (record.window && !record.closed)
        PostMessageW(record.window, UM_CLOSEPROGRESS, 0, 0);
}

std::shared_ptr<ProgressWindow> FindProgress(HWND window)
{
    if (!IsProgressWindow(window))
        return nullptr;
    RecordRef *own = OwnReference(window);
    return own ? *own : nullptr;
}

bool HandleProgressKeys(MSG &msg)
{
    // Every message of the program passes here: only keys are looked at.
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
        return false;
    // A key message may name a child control, so the lookup starts from its top-level window.
    // IsDialogMessageW turns Escape into the IDCANCEL command.
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    return root && FindProgress(root) && IsDialogMessageW(root, &msg);
}
