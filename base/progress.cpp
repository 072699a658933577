#include "base/progress.h"

#include <commctrl.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "base/resource_instance.h"

namespace {

constexpr size_t kMaxText = 259;

// Sorted by window handle; a handle is listed at most once.
struct Association {
    HWND window;
    std::shared_ptr<ProgressWindow> record;
};

std::mutex &ListLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<Association> &List()
{
    static std::vector<Association> list;
    return list;
}

// The entry of the window or the place it belongs; the list lock is held.
std::vector<Association>::iterator Place(HWND window)
{
    auto &list = List();
    return std::lower_bound(list.begin(), list.end(), window,
                            [](const Association &a, HWND w) { return a.window < w; });
}

bool Listed(std::vector<Association>::iterator at, HWND window)
{
    return at != List().end() && at->window == window;
}

void Associate(HWND window, std::shared_ptr<ProgressWindow> record)
{
    std::lock_guard<std::mutex> guard(ListLock());
    auto &list = List();
    auto at = Place(window);
    if (Listed(at, window))
        return;
    list.insert(at, Association{window, std::move(record)});
}

std::shared_ptr<ProgressWindow> Dissociate(HWND window)
{
    std::lock_guard<std::mutex> guard(ListLock());
    auto at = Place(window);
    if (!Listed(at, window))
        return nullptr;
    auto record = std::move(at->record);
    List().erase(at);
    return record;
}

// Handed to WM_INITDIALOG: the dialog takes its own reference from it.
struct InitParam {
    std::shared_ptr<ProgressWindow> record;
};

void OnPaint(HWND window)
{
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
        Associate(window, init->record);
        RECT r;
        GetWindowRect(window, &r);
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
        if (auto record = FindProgress(window); record && record->onCancel)
            record->onCancel();
        return TRUE;
    case WM_DESTROY:
        if (auto record = Dissociate(window))
            record->closed = 1;
        return TRUE;
    default:
        return FALSE;
    }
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
    std::lock_guard<std::mutex> guard(ListLock());
    auto at = Place(window);
    return Listed(at, window) ? at->record : nullptr;
}

bool HandleProgressKeys(MSG &msg)
{
    // Every message of the program passes here: only keys are looked at.
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
        return false;
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    return root && FindProgress(root) && IsDialogMessageW(root, &msg);
}
