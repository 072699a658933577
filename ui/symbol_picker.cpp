/*
 * Runs a modal dialog that paints a grid of symbols itself and lets the user pick one by mouse or
 * keyboard. PickSymbol keeps a PickerState on its stack and passes its address to PickerProc,
 * which stores it in the dialog window and hands it to the handlers. WM_INITDIALOG has to measure
 * the client area and run Layout first, because painting, hit testing and scrolling read the
 * layout. Highlight and scroll position live in the shared SymbolSet(), not in the state, so they
 * outlast the dialog. A choice ends the dialog with 1, the other ways out with 0.
 */
#include "ui/symbol_picker.h"

#include <algorithm>

#include "base/app_state.h"
#include "base/code_page.h"
#include "base/dialog_layout.h"
#include "geo/poi_symbol_set.h"
#include "resources/resource_ids.h"
#include "tours/poi_editor.h"
#include "ui/symbol_draw.h"
#include "views/view_registry.h"

namespace {

struct PickerState {
    PickMode mode = PickMode::Name;
    // Borrowed from the caller and may be null, so each use tests it first.
    std::string *name = nullptr;
    int scale = 1;
    int clientWidth = 0;  // without the scroll bar
    int clientHeight = 0;
    PickerLayout layout;
};

// Null until WM_INITDIALOG has stored the pointer; messages that arrive earlier find no state.
PickerState *StateOf(HWND dialog)
{
    return reinterpret_cast<PickerState *>(GetWindowLongPtrW(dialog, DWLP_USER));
}

void UpdateScrollBar(HWND dialog, const PickerState &state)
{
    if (!state.layout.scrollBar)
        return;
    // Windows stops the thumb at the maximum minus the page plus 1: with a range of 500 and the
    // page of 100 it ends at 401.
    SCROLLINFO info{sizeof info, SIF_RANGE | SIF_PAGE | SIF_POS, 0, state.layout.range, 100,
                    SymbolSet().scrollPosition, 0};
    SetScrollInfo(dialog, SB_VERT, &info, TRUE);
}

void Layout(HWND dialog, PickerState &state)
{
    PoiSymbolSet &set = SymbolSet();
    state.layout = ComputePickerLayout(state.clientWidth, state.clientHeight, set.count, state.scale);
    ShowScrollBar(dialog, SB_VERT, state.layout.scrollBar);
    // The new layout must be in place before the old position is clamped against it; without a
    // scroll bar the grid starts at the top.
    set.scrollPosition = state.layout.scrollBar ? ClampScroll(state.layout, set.scrollPosition) : 0;
    // A highlight left over from a longer set moves to the last symbol: 15 with 12 symbols becomes
    // 11. An empty set gives 0, not -1, and Shown then decides whether there is a symbol.
    set.highlight = std::max(0, std::min(set.highlight, set.count - 1));
    UpdateScrollBar(dialog, state);
}

void Paint(HWND dialog, const PickerState &state)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(dialog, &ps);
    RECT client;
    GetClientRect(dialog, &client);
    // WM_ERASEBKGND is answered without erasing, so the whole background has to be filled here.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    const PoiSymbolSet &set = SymbolSet();
    const PickerLayout &l = state.layout;
    const int first = FirstVisibleRow(l, set.scrollPosition);
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    // One row more than visibleRows, so that a row cut off by the lower edge is drawn too.
    for (int row = 0; row <= l.visibleRows; ++row) {
        for (int column = 0; column < l.columns; ++column) {
            // With 5 columns and first row 2, the cell at row 1, column 3 shows index (2 + 1) * 5
            // + 3 = 18.
            const int index = (first + row) * l.columns + column;
            const PoiSymbol *symbol = set.Shown(index);
            if (!symbol)
                break;
            const PickerRect s = PickerSymbolRect(l, state.scale, column, row);
            // PickerRect includes its right and bottom pixels while a RECT excludes them, hence
            // the + 1 here and in the frame below.
            RECT square{s.left, s.top, s.right + 1, s.bottom + 1};
            DrawSymbolBitmap(dc, static_cast<HBITMAP>(symbol->bitmap), square);
            if (index == set.highlight) {
                const PickerRect c = PickerCellRect(l, state.scale, column, row);
                const int t = 3 * state.scale;
                // The frame is four strips inside the cell, drawn over the symbol. At scale 2 each
                // is 6 pixels thick, and the bottom one covers the rows c.bottom - 5 to c.bottom.
                const RECT sides[4] = {{c.left, c.top, c.right + 1, c.top + t},
                                       {c.left, c.bottom + 1 - t, c.right + 1, c.bottom + 1},
                                       {c.left, c.top, c.left + t, c.bottom + 1},
                                       {c.right + 1 - t, c.top, c.right + 1, c.bottom + 1}};
                for (const RECT &side : sides)
                    FillRect(dc, &side, black);
            }
        }
    }
    EndPaint(dialog, &ps);
}

// The choice of the shown symbol at index; the picker closes with 1.
void Choose(HWND dialog, PickerState &state, int index)
{
    PoiSymbolSet &set = SymbolSet();
    const PoiSymbol *symbol = set.Shown(index);
    // An index without a symbol leaves the picker open and the highlight unchanged.
    if (!symbol)
        return;
    set.highlight = index;
    // A copy, so that the name stays valid even if SetPoi changes the set.
    const std::string chosen = symbol->name;
    if (state.mode == PickMode::Name) {
        if (state.name)
            *state.name = chosen;
    } else {
        SetPoi(chosen);
    }
    EndDialog(dialog, 1);
}

void OnKey(HWND dialog, PickerState &state, WPARAM key)
{
    PoiSymbolSet &set = SymbolSet();
    PickerKey move;
    switch (key) {
    case VK_LEFT:
    // In WM_KEYDOWN the digit characters are the key codes of the main digit row.
    case '4':
        move = PickerKey::Left;
        break;
    case VK_RIGHT:
    case '6':
        move = PickerKey::Right;
        break;
    case VK_UP:
    case '8':
        move = PickerKey::Up;
        break;
    case VK_DOWN:
    case '2':
        move = PickerKey::Down;
        break;
    case VK_RETURN:
        EndDialog(dialog, 0);
        return;
    case VK_ESCAPE:
        // The picker takes every key, so Escape is its Cancel here.
        if (state.name)
            state.name->clear();
        EndDialog(dialog, 0);
        return;
    default:
        return;
    }
    // The move can shift both the highlight and the scroll position, so the scroll bar is brought
    // up to date before the repaint.
    MovePickerHighlight(state.layout, set.count, move, set.highlight, set.scrollPosition);
    UpdateScrollBar(dialog, state);
    InvalidateRect(dialog, nullptr, TRUE);
}

void OnScroll(HWND dialog, PickerState &state, WPARAM wParam)
{
    PoiSymbolSet &set = SymbolSet();
    int position = set.scrollPosition;
    switch (LOWORD(wParam)) {
    // Line and page commands both move by one row step; ClampScroll below stops them at the ends.
    case SB_LINEUP:
    case SB_PAGEUP:
        position -= state.layout.rowStep;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        position += state.layout.rowStep;
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
        // The message carries only 16 bits of the position, so 70000 would arrive as 4464. The
        // full value comes from GetScrollInfo, with the message's value as the fallback.
        position = GetScrollInfo(dialog, SB_VERT, &info) ? info.nTrackPos : HIWORD(wParam);
        break;
    }
    default:
        return;
    }
    set.scrollPosition = ClampScroll(state.layout, position);
    UpdateScrollBar(dialog, state);
    InvalidateRect(dialog, nullptr, TRUE);
}

// A right click shows the symbol's name as a one-entry menu; choosing it does nothing.
void ShowNameMenu(HWND dialog, const PoiSymbol &symbol, POINT at)
{
    HMENU menu = CreatePopupMenu();
    if (!menu)
        return;
    AppendMenuW(menu, MF_STRING, 1, WideText(symbol.name, CP_ACP).c_str());
    // The click is in client coordinates, but TrackPopupMenu expects screen coordinates.
    ClientToScreen(dialog, &at);
    // TPM_RETURNCMD keeps the choice out of WM_COMMAND. Without it the entry's id 1, which equals
    // IDOK, would choose the highlighted symbol.
    TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, at.x, at.y, 0, dialog, nullptr);
    DestroyMenu(menu);
}

INT_PTR CALLBACK PickerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    PickerState *state = StateOf(dialog);
    switch (message) {
    case WM_INITDIALOG: {
        state = reinterpret_cast<PickerState *>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
        RECT client;
        GetClientRect(dialog, &client);
        // Measured before Layout can show the scroll bar, which would narrow the client area.
        state->clientWidth = client.right;
        state->clientHeight = client.bottom;
        ApplyCentringRule(dialog, GetParent(dialog));
        Layout(dialog, *state);
        return TRUE;
    }
    case WM_GETDLGCODE:
        // The picker takes every key itself: arrows and Enter do not go to the dialog manager.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, DLGC_WANTALLKEYS);
        return TRUE;
    case WM_PAINT:
        if (!state)
            return FALSE;
        Paint(dialog, *state);
        return TRUE;
    case WM_ERASEBKGND:
        // A dialog procedure returns only whether it handled the message; the message's own result
        // goes through DWLP_MSGRESULT. The 1 says the background is done, which avoids flicker
        // before Paint fills it.
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
        return TRUE;
    case WM_KEYDOWN:
        if (state)
            OnKey(dialog, *state, wParam);
        return TRUE;
    case WM_VSCROLL:
        if (state)
            OnScroll(dialog, *state, wParam);
        return TRUE;
    case WM_LBUTTONDOWN: {
        if (!state)
            return FALSE;
        const PoiSymbolSet &set = SymbolSet();
        // The casts to short keep the sign of the coordinates: 0xFFFF means -1, not 65535.
        const int index = PickerHitTest(state->layout, state->scale, set.count, set.scrollPosition,
                                        static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        if (index >= 0)
            Choose(dialog, *state, index);
        return TRUE;
    }
    case WM_RBUTTONUP: {
        if (!state)
            return FALSE;
        const PoiSymbolSet &set = SymbolSet();
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        const int index = PickerHitTest(state->layout, state->scale, set.count, set.scrollPosition, at.x, at.y);
        // A click outside the cells is not filtered out first, so Shown has to return null for the
        // index of a miss.
        if (const PoiSymbol *symbol = set.Shown(index))
            ShowNameMenu(dialog, *symbol, at);
        return TRUE;
    }
    case WM_COMMAND:
        if (!state)
            return FALSE;
        if (LOWORD(wParam) == IDOK) {
            // As a click at the centre of the highlighted cell.
            Choose(dialog, *state, SymbolSet().highlight);
            return TRUE;
        }
        // Closing the window from its title bar arrives here as well, because the dialog manager
        // turns WM_CLOSE into IDCANCEL.
        if (LOWORD(wParam) == IDCANCEL) {
            if (state->name)
                state->name->clear();
            EndDialog(dialog, 0);
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

int PickSymbol(HWND owner, PickMode mode, std::string *name)
{
    // The dialog holds a pointer to this local, which works only because RunModalDialog returns
    // after the dialog has ended.
    PickerState state;
    state.mode = mode;
    state.name = name;
    // A drawScale of 0 counts as 1, so sizes multiplied by it do not vanish.
    state.scale = static_cast<int>(std::max<uint32_t>(1, GetAppState().drawScale));
    const INT_PTR result = RunModalDialog(IDD_SELECT_POI, owner, PickerProc, reinterpret_cast<LPARAM>(&state));
    InvalidateActiveViews();
    // Results other than 1, such as -1 for a dialog that failed to open, count as no choice.
    return result == 1 ? 1 : 0;
}
