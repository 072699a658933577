/*
 * Runs dialogs modally through one shared trampoline, and centres, resizes and reads dialog
 * windows. RunModalDialog packs the caller's procedure and parameter into a ModalCall; the
 * trampoline receives it with WM_INITDIALOG, keeps it as a window property and forwards later
 * messages through it. That detour gives the test hook its one fixed moment, after the dialog has
 * initialised itself.
 */
#include "base/dialog_layout.h"

#include <algorithm>
#include <cwchar>

#include "base/resource_instance.h"

namespace {

DialogOpenedHook &OpenedHook()
{
    static DialogOpenedHook hook;
    return hook;
}

struct ModalCall {
    DLGPROC proc;
    LPARAM param;
    UINT templateId;
};

constexpr const wchar_t *kModalCallProperty = L"HalvernModalCall";

// Passes every message to the dialog's own procedure, and tells the test hook once the
// dialog has initialised itself.
INT_PTR CALLBACK ModalTrampoline(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto *call = reinterpret_cast<ModalCall *>(lParam);
        // Set before the procedure runs: messages it causes while initialising come back through
        // here and need the property.
        SetPropW(dialog, kModalCallProperty, call);
        INT_PTR result = call->proc(dialog, message, wParam, call->param);
        NotifyDialogOpened(dialog, call->templateId);
        return result;
    }
    auto *call = static_cast<ModalCall *>(GetPropW(dialog, kModalCallProperty));
    // Some messages, such as WM_SETFONT, arrive before WM_INITDIALOG; FALSE leaves them to the
    // default handling.
    if (!call)
        return FALSE;
    // The pointer was read above, so the procedure still gets this last message after the property
    // is gone.
    if (message == WM_NCDESTROY)
        RemovePropW(dialog, kModalCallProperty);
    return call->proc(dialog, message, wParam, lParam);
}

int Percent(int percent, int value)
{
    return percent * value / 100;
}

}  // namespace

void ApplyCentringRule(HWND dialog, HWND reference)
{
    if (!reference)
        reference = GetParent(dialog);
    // Stays all zero without a reference and a parent; the position then falls to 0, 0.
    RECT client{};
    if (reference)
        GetClientRect(reference, &client);
    RECT own{};
    GetWindowRect(dialog, &own);
    int x = (client.right - (own.right - own.left)) / 2;
    int y = (client.bottom - (own.bottom - own.top)) / 2;
    SetWindowPos(dialog, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

FitSizes FitDialogSizes(int percent, int screenWidth, int screenHeight)
{
    // At 50 percent of 1920 x 1080 the sheet is 960 x 540, the other windows 885 x 465 and the
    // button row is at 500.
    FitSizes sizes{};
    sizes.sheet = {Percent(percent, screenWidth), Percent(percent, screenHeight)};
    sizes.window = {Percent(percent, screenWidth - 150), Percent(percent, screenHeight - 150)};
    sizes.buttonY = Percent(percent, screenHeight) - 40;
    return sizes;
}

void FitDialog(int percent, HWND dialog, bool isPage)
{
    int width = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    // Narrow screens keep the templates' sizes too: every screen this program runs on
    // today is wider than that.
    if (percent <= 0 || !isPage)
        return;
    HWND sheet = GetParent(dialog);
    if (!sheet)
        return;
    FitSizes sizes = FitDialogSizes(percent, width, height);
    SetWindowPos(sheet, nullptr, 0, 0, sizes.sheet.cx, sizes.sheet.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    int buttons = 0;
    // Starts at the page itself and goes on through the siblings after it in z-order, so the page
    // is sized too.
    for (HWND window = dialog; window; window = GetWindow(window, GW_HWNDNEXT)) {
        wchar_t className[32] = L"";
        GetClassNameW(window, className, 32);
        if (_wcsicmp(className, L"button") != 0) {
            SetWindowPos(window, nullptr, 0, 0, sizes.window.cx, sizes.window.cy,
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            continue;
        }
        RECT r{};
        GetWindowRect(window, &r);
        int w = r.right - r.left;
        // Buttons 75 wide start at 10, 105 and 200; the step uses each button's own width.
        SetWindowPos(window, nullptr, 10 + buttons * (w + 20), sizes.buttonY, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ++buttons;
    }
    HWND first = GetWindow(dialog, GW_CHILD);
    wchar_t className[32] = L"";
    // A tree view that is the page's first child is stretched to the page's new size, less a
    // margin.
    if (first && GetClassNameW(first, className, 32) && _wcsicmp(className, L"SysTreeView32") == 0) {
        RECT client{};
        GetClientRect(dialog, &client);
        SetWindowPos(first, nullptr, 0, 0, client.right - 8, client.bottom - 26, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

INT_PTR RunModalDialog(UINT templateId, HWND owner, DLGPROC proc, LPARAM param)
{
    // May live on the stack, because DialogBoxParamW returns only once the dialog has ended.
    ModalCall call{proc, param, templateId};
    return DialogBoxParamW(ResourceInstance(), MAKEINTRESOURCEW(templateId), owner, ModalTrampoline,
                           reinterpret_cast<LPARAM>(&call));
}

void SetDialogOpenedHook(DialogOpenedHook hook)
{
    OpenedHook() = std::move(hook);
}

void NotifyDialogOpened(HWND dialog, UINT templateId)
{
    if (OpenedHook())
        OpenedHook()(dialog, templateId);
}

std::wstring DialogItemText(HWND dialog, int id, size_t maxChars)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control)
        return {};
    size_t length = static_cast<size_t>(std::max(0, GetWindowTextLengthW(control)));
    if (maxChars && length > maxChars)
        length = maxChars;
    // One extra character for the terminating zero: with maxChars 5 the buffer holds 6 and
    // GetWindowTextW copies at most 5. The reported length can exceed the real one, so the text is
    // cut to the count actually copied.
    std::wstring text(length + 1, L'\0');
    text.resize(static_cast<size_t>(std::max(0, GetWindowTextW(control, text.data(), static_cast<int>(length + 1)))));
    return text;
}
