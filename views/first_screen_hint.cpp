/*
 * Keeps a static child window in step with the rectangle and language wanted now. The caller owns
 * the handle and passes it by reference: placing creates, moves or relabels the window, and an
 * empty rectangle destroys it. Calling again with nothing changed leaves the window untouched, so
 * it can be done on each layout.
 */
#include "views/first_screen_hint.h"

#include <string>

#include "base/resource_instance.h"
#include "resources/resource_ids.h"

namespace {

std::wstring TextOf(HWND window)
{
    // One extra character holds the terminating null that GetWindowTextW writes; for "abc" the
    // buffer has 4 and the returned 3 trims it.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

}  // namespace

void RemoveFirstScreenHint(HWND &hint)
{
    if (hint)
        DestroyWindow(hint);
    hint = nullptr;
}

bool PlaceFirstScreenHint(HWND host, HWND &hint, const RECT &wanted)
{
    if (!host || IsRectEmpty(&wanted)) {
        RemoveFirstScreenHint(hint);
        return false;
    }
    if (!hint) {
        hint = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | SS_LEFT, wanted.left, wanted.top,
                               wanted.right - wanted.left, wanted.bottom - wanted.top, host, nullptr,
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(host, GWLP_HINSTANCE)), nullptr);
        if (!hint)
            return false;
    }
    RECT placed;
    GetWindowRect(hint, &placed);
    // GetWindowRect gives screen coordinates, while `wanted` is in client coordinates of the host.
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT *>(&placed), 2);
    if (!EqualRect(&placed, &wanted))
        MoveWindow(hint, wanted.left, wanted.top, wanted.right - wanted.left, wanted.bottom - wanted.top, TRUE);
    // Read again each time: the language may have changed meanwhile.
    const std::wstring text = LoadText(IDS_FIRST_SCREEN_HINT);
    if (TextOf(hint) != text)
        SetWindowTextW(hint, text.c_str());
    // The child is created without WS_VISIBLE and appears only once placed and labelled; SW_SHOWNA
    // leaves the activation alone.
    if (!IsWindowVisible(hint))
        ShowWindow(hint, SW_SHOWNA);
    return true;
}

int FirstScreenHintHeight(HWND host, int width)
{
    HDC dc = GetDC(host);
    if (!dc)
        return 0;
    // A static child draws in the system font unless its parent gives it another.
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const std::wstring text = LoadText(IDS_FIRST_SCREEN_HINT);
    RECT r = {0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(host, dc);
    return r.bottom - r.top;
}
