/*
 * Edits one point of interest in a modal two-page sheet. Both pages work on the same PoiEditor:
 * OpenPoiSheet resets its state, the pages count themselves in when created, write their fields on
 * OK and set `applied`, and after the sheet has closed ApplyPoiEditor carries the result out. The
 * opening functions here that use GetPoiEditor share one editor, so they test `open` before
 * preparing it. InstallPoiSheet hands these functions to the tour, details and map code as hooks
 * and has to run before those can open the sheet.
 */
#include "ui/poi_sheet.h"

#include <commctrl.h>
#include <prsht.h>

#include <memory>
#include <string>

#include "base/code_page.h"
#include "base/dialog_layout.h"
#include "base/help_text.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "geo/poi_symbol_set.h"
#include "manager/guidance_state.h"
#include "resources/resource_ids.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tourmap.h"
#include "ui/position_entry.h"
#include "ui/symbol_draw.h"
#include "ui/symbol_picker.h"
#include "views/navigation_view.h"
#include "views/point_details.h"
#include "views/tracking_view.h"
#include "views/view_registry.h"

namespace {

constexpr int kActionsComboId = 3001;  // made when the Description page is first shown

// Null until WM_INITDIALOG has stored the pointer; DescriptionProc tests for that, as messages
// arrive earlier.
PoiEditor *EditorOf(HWND page)
{
    return reinterpret_cast<PoiEditor *>(GetWindowLongPtrW(page, DWLP_USER));
}

void PageResult(HWND page, LONG_PTR result)
{
    SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
}

// The test for zero keeps the counter from falling below zero when a page reports more than once.
void PageClosed(PoiEditor &editor)
{
    if (editor.openPages > 0)
        --editor.openPages;
}

// Rebuilds the roadbook only when the view shows this very tour; a null tour or another one leaves
// the view as it is.
void RoadbookChanged(TOURMAP *tour)
{
    auto *navigation = dynamic_cast<NavigationView *>(Views().navigation);
    if (!navigation || !tour || navigation->shownTour != tour)
        return;
    navigation->Rebuild(tour);
    InvalidateViewIfActive(navigation);
}

// ---- Description page -------------------------------------------------------------------

void ShowSymbol(HWND page, const PoiEditor &editor)
{
    // %hs reads the symbol's narrow string within a wide format.
    SetDlgItemTextW(page, IDC_SYMBOL_TEXT, ui::FormatText(L"%hs", editor.symbol.c_str()).c_str());
    InvalidateRect(GetDlgItem(page, IDC_SYMBOL), nullptr, TRUE);
}

void DrawSymbolButton(const DRAWITEMSTRUCT &draw, const PoiEditor &editor)
{
    RECT r = draw.rcItem;
    FillRect(draw.hDC, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(draw.hDC, &r, (draw.itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    // Shrinks the rectangle by 3 pixels on each side, so that neither the bitmap nor the focus
    // frame covers the edge just drawn. A symbol that is not found leaves the button's face blank.
    InflateRect(&r, -3, -3);
    if (const PoiSymbol *symbol = FindSymbol(editor.symbol))
        DrawSymbolBitmap(draw.hDC, static_cast<HBITMAP>(symbol->bitmap), r);
    if (draw.itemState & ODS_FOCUS)
        DrawFocusRect(draw.hDC, &r);
}

void ChangeSymbol(HWND page, PoiEditor &editor)
{
    std::string chosen;
    if (!PickSymbol(page, PickMode::Name, &chosen))
        return;
    // A Datemark keeps its symbol, and no point becomes one here.
    if (editor.symbol == kTimeStampSymbol || chosen == kTimeStampSymbol)
        return;
    // Changes the editor alone. OpenPoiSheet calls ApplyPoiEditor only after an OK, so a cancelled
    // sheet does not carry the new symbol into the tour.
    editor.symbol = chosen;
    ShowSymbol(page, editor);
}

void AddActionsCombo(HWND page)
{
    // PSN_SETACTIVE comes each time the page is shown, and a second combo box must not be put over
    // the first.
    if (GetDlgItem(page, kActionsComboId))
        return;
    // MapDialogRect turns dialog units into pixels for the page's font. The box is 148 units wide;
    // its height of 62 units includes the list that drops down.
    RECT r{45, 18, 193, 80};  // under the symbol text, in dialog units
    MapDialogRect(page, &r);
    HWND combo = CreateWindowExW(0, WC_COMBOBOXW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST,
                                 r.left, r.top, r.right - r.left, r.bottom - r.top, page,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(kActionsComboId)), nullptr, nullptr);
    SendMessageW(combo, WM_SETFONT, SendMessageW(page, WM_GETFONT, 0, 0), FALSE);
    // Entry 0 is only a heading and stays selected at first. Entry 1 is the action, the index
    // DescriptionProc looks for, so the order of these two calls matters.
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(IDS_ACTIONS).c_str()));
    SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(IDS_SET_DESTINATION).c_str()));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
}

// "Set Destination": the POI becomes the guidance's destination, and the sheet closes as with
// OK, so that what was typed is kept.
void SetPoiAsDestination(HWND page, PoiEditor &editor)
{
    // Taken from the control, because editor.name gets the typed text only when ReadTexts runs as
    // the page is left or applied.
    const std::wstring name = DialogItemText(page, IDC_NAME);
    // A point with a tour makes that tour the navigated list; a point without one is set as a
    // destination by itself.
    if (editor.source)
        SetNavigatedList(editor.source, editor.point);
    else
        SetDestination(editor.point, false);
    GuidanceState &guidance = GetGuidanceState();
    guidance.destinationText = LoadText(IDS_DESTINATION_LABEL) + name;
    guidance.destinationTextCopy = guidance.destinationText;
    InvalidateActiveViews();
    // Pressing OK in code sends the same notifications as a click, so the name check applies here
    // too.
    PropSheet_PressButton(GetParent(page), PSBTN_OK);
}

void ReadTexts(HWND page, PoiEditor &editor)
{
    editor.name = DialogItemText(page, IDC_NAME);
    editor.description = DialogItemText(page, IDC_DESCRIPTION);
}

void InitDescription(HWND page, PoiEditor &editor)
{
    ++editor.openPages;
    // EM_LIMITTEXT does not count the terminating null, hence one less than each constant.
    SendDlgItemMessageW(page, IDC_NAME, EM_LIMITTEXT, kPoiNameChars - 1, 0);
    SendDlgItemMessageW(page, IDC_DESCRIPTION, EM_LIMITTEXT, kPoiDescriptionChars - 1, 0);
    // A new file shows defaultName, which OpenPoiSheet replaces with the typed name when the file
    // could not be made and the sheet comes back.
    SetDlgItemTextW(page, IDC_NAME, (editor.newPoiFile ? editor.defaultName : editor.name).c_str());
    SetDlgItemTextW(page, IDC_DESCRIPTION, editor.description.c_str());
    ShowSymbol(page, editor);
    SetFocus(GetDlgItem(page, IDC_SYMBOL));
    if (editor.source) {
        HWND sheet = GetParent(page);
        std::wstring caption = LoadText(IDS_POI_SHEET) + L" (" + editor.source->name + L")";
        SetWindowTextW(sheet, caption.c_str());
    }
}

INT_PTR CALLBACK DescriptionProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    PoiEditor *editor = EditorOf(page);
    switch (message) {
    case WM_INITDIALOG:
        editor = reinterpret_cast<PoiEditor *>(reinterpret_cast<const PROPSHEETPAGEW *>(lParam)->lParam);
        SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(editor));
        InitDescription(page, *editor);
        return FALSE;  // the focus is set
    case WM_DRAWITEM:
        if (editor && wParam == IDC_SYMBOL) {
            DrawSymbolButton(*reinterpret_cast<const DRAWITEMSTRUCT *>(lParam), *editor);
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        if (!editor)
            return FALSE;
        if (LOWORD(wParam) == IDC_SYMBOL && HIWORD(wParam) == BN_CLICKED) {
            ChangeSymbol(page, *editor);
            return TRUE;
        }
        if (LOWORD(wParam) == kActionsComboId && HIWORD(wParam) == CBN_SELCHANGE) {
            // Choosing the heading, entry 0, does nothing.
            if (SendDlgItemMessageW(page, kActionsComboId, CB_GETCURSEL, 0, 0) == 1)
                SetPoiAsDestination(page, *editor);
            return TRUE;
        }
        return FALSE;
    case WM_NOTIFY: {
        if (!editor)
            return FALSE;
        const auto *header = reinterpret_cast<const NMHDR *>(lParam);
        switch (header->code) {
        case PSN_SETACTIVE:
            AddActionsCombo(page);
            PageResult(page, 0);
            return TRUE;
        case PSN_KILLACTIVE: {
            // The texts are read before the check, which needs the name as typed. Only a new
            // file's name is checked; the result is the message's id, or 0 when the name will do.
            // TRUE keeps the page.
            ReadTexts(page, *editor);
            UINT refusal = editor->newPoiFile ? CheckNewPoiName(editor->name) : 0;
            if (refusal)
                ui::ShowMessage(refusal, IDS_POINT_OF_INTEREST, MB_OK | MB_ICONEXCLAMATION, editor->name.c_str());
            PageResult(page, refusal ? TRUE : FALSE);
            return TRUE;
        }
        case PSN_APPLY:
            ReadTexts(page, *editor);
            // OK on the other page skips this page's leave check: the sheet stays open on a
            // name that cannot become a file.
            if (UINT refusal = editor->newPoiFile ? CheckNewPoiName(editor->name) : 0) {
                ui::ShowMessage(refusal, IDS_POINT_OF_INTEREST, MB_OK | MB_ICONEXCLAMATION, editor->name.c_str());
                // Brings the page with the name to the front, as OK may have been pressed on the
                // other one.
                PropSheet_SetCurSel(GetParent(page), nullptr, 0);
                PageResult(page, PSNRET_INVALID_NOCHANGEPAGE);
                return TRUE;
            }
            // Set only after the name has passed.
            editor->applied = true;
            PageClosed(*editor);
            PageResult(page, PSNRET_NOERROR);
            return TRUE;
        // Sent on Cancel; the page is counted out and `applied` is not set.
        case PSN_RESET:
            PageClosed(*editor);
            return TRUE;
        default:
            return FALSE;
        }
    }
    default:
        return FALSE;
    }
}

// ---- Position page ----------------------------------------------------------------------

struct PositionPage {
    // Not owned: the editor belongs to the caller of OpenPoiSheet and outlives the page.
    PoiEditor *editor = nullptr;
    // Made in InitPosition, since it needs the page's window, and freed with this struct in
    // WM_DESTROY.
    std::unique_ptr<PositionFields> fields;
};

PositionPage *PositionOf(HWND page)
{
    return reinterpret_cast<PositionPage *>(GetWindowLongPtrW(page, DWLP_USER));
}

void InitPosition(HWND page, PositionPage &state)
{
    PoiEditor &editor = *state.editor;
    ++editor.openPages;
    state.fields = std::make_unique<PositionFields>(page, editor.point, true);
    state.fields->Fill();
    // The whole flags word is compared with the tag, not a single bit. For a copy the word is not
    // searched for kPointIsolated; the box is cleared and disabled, so OK then stores 0.
    const bool copy = editor.point.flags == kTagPoiCopy;
    CheckDlgButton(page, IDC_POS_ISOLATED,
                   !copy && (static_cast<uint32_t>(editor.point.flags) & kPointIsolated) ? BST_CHECKED : BST_UNCHECKED);
    EnableWindow(GetDlgItem(page, IDC_POS_ISOLATED), !copy);
    // A point without a tour cannot be deleted, which DeletePoint checks once more.
    EnableWindow(GetDlgItem(page, IDC_POS_DELETE_POI), editor.source != nullptr);
}

void DeletePoint(HWND page, PoiEditor &editor)
{
    if (!editor.source)
        return;
    // MB_DEFBUTTON2 makes No the default, so Enter alone deletes nothing.
    const int answer = ui::ShowMessageCaption(IDS_ASK_DELETE_POINTS, editor.source->name,
                                              MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION);
    if (answer != IDYES)
        return;
    // DeletePoi rebuilds the roadbook itself.
    editor.deleted = DeletePoi(editor.source, editor.offset, nullptr);
    // Nothing is left to edit.
    if (editor.deleted)
        PropSheet_PressButton(GetParent(page), PSBTN_CANCEL);
}

INT_PTR CALLBACK PositionProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    PositionPage *state = PositionOf(page);
    switch (message) {
    case WM_INITDIALOG:
        // Allocated when the page is created. If it is never visited, nothing is allocated and
        // editor.isolated keeps its -1.
        state = new PositionPage;
        state->editor = reinterpret_cast<PoiEditor *>(reinterpret_cast<const PROPSHEETPAGEW *>(lParam)->lParam);
        SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
        InitPosition(page, *state);
        return TRUE;
    case WM_COMMAND:
        if (!state)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_POS_CURRENT_GPS:
            state->fields->TakeGpsPosition();
            return TRUE;
        case IDC_POS_DELETE_POI:
            DeletePoint(page, *state->editor);
            return TRUE;
        case IDCANCEL:
            PropSheet_PressButton(GetParent(page), PSBTN_CANCEL);
            return TRUE;
        default:
            return state->fields->OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
        }
    case WM_NOTIFY: {
        if (!state)
            return FALSE;
        const auto *header = reinterpret_cast<const NMHDR *>(lParam);
        switch (header->code) {
        case PSN_APPLY:
            // Turns the -1 set by OpenPoiSheet into 0 or 1, by which a box that was cleared
            // differs from a page that was never opened.
            state->editor->isolated = IsDlgButtonChecked(page, IDC_POS_ISOLATED) == BST_CHECKED ? 1 : 0;
            state->editor->applied = true;
            PageClosed(*state->editor);
            PageResult(page, PSNRET_NOERROR);
            return TRUE;
        case PSN_RESET:
            PageClosed(*state->editor);
            return TRUE;
        case PSN_HELP:
            ShowHelpText(IDS_HELP_CALIBRATION_CAPTION, IDS_HELP_CALIBRATION, page);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_DESTROY:
        // Deleting null is harmless if the state was never made. The pointer is cleared because a
        // window still gets messages after WM_DESTROY.
        delete state;
        SetWindowLongPtrW(page, DWLP_USER, 0);
        return FALSE;
    default:
        return FALSE;
    }
}

int CALLBACK SheetCallback(HWND sheet, UINT message, LPARAM)
{
    // Sent once the sheet's window exists, the earliest moment at which it can be moved. GetParent
    // gives a popup window's owner.
    if (message == PSCB_INITIALIZED) {
        ApplyCentringRule(sheet, GetParent(sheet));
        NotifyDialogOpened(sheet, IDD_POI_DESCRIPTION);
    }
    return 0;
}

void OpenFromPointDetails(HWND owner, TOURMAP *source, int32_t offset, const TourPointRecord &record)
{
    PoiEditor &editor = GetPoiEditor();
    // Tested before PrepareEditorForPoint, which would otherwise overwrite the editor that an open
    // sheet is working on.
    if (editor.open)
        return;
    if (PrepareEditorForPoint(editor, source, offset, record))
        OpenPoiSheet(editor, owner);
}

}  // namespace

void OpenPoiSheet(PoiEditor &editor, HWND owner)
{
    if (editor.open)
        return;
    editor.open = 1;
    editor.openPages = 0;
    editor.applied = false;
    editor.isolated = -1;
    editor.deleted = false;

    const std::wstring descriptionTitle = LoadText(IDS_DESCRIPTION);
    PROPSHEETPAGEW pages[2] = {};
    pages[0].dwSize = sizeof pages[0];
    // This page's tab takes its title from pszTitle; the second page, without the flag, takes the
    // caption of its template.
    pages[0].dwFlags = PSP_USETITLE;
    pages[0].hInstance = ResourceInstance();
    pages[0].pszTemplate = MAKEINTRESOURCEW(IDD_POI_DESCRIPTION);
    pages[0].pfnDlgProc = DescriptionProc;
    pages[0].pszTitle = descriptionTitle.c_str();
    pages[0].lParam = reinterpret_cast<LPARAM>(&editor);
    pages[1].dwSize = sizeof pages[1];
    pages[1].dwFlags = PSP_HASHELP;
    pages[1].hInstance = ResourceInstance();
    pages[1].pszTemplate = MAKEINTRESOURCEW(IDD_POI_POSITION);
    pages[1].pfnDlgProc = PositionProc;
    pages[1].lParam = reinterpret_cast<LPARAM>(&editor);

    const std::wstring caption = LoadText(IDS_POI_SHEET);
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof header;
    // No PSH_MODELESS here: PropertySheetW returns only when the sheet has closed, so the local
    // strings and pages stay valid meanwhile.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
    header.hwndParent = owner;
    header.hInstance = ResourceInstance();
    header.pszCaption = caption.c_str();
    header.nPages = 2;
    header.nStartPage = static_cast<UINT>(editor.startPage == 1 ? 1 : 0);
    header.ppsp = pages;
    header.pfnCallback = SheetCallback;
    // Runs once in the usual case. A Cancel leaves `applied` false and a deletion sets `deleted`;
    // both end the loop without ApplyPoiEditor. An existing point ends it whether applying
    // succeeded or not. Only a new file that could not be made goes round again.
    for (;;) {
        PropertySheetW(&header);
        editor.open = 0;
        editor.openPages = 0;
        if (!editor.applied || editor.deleted)
            break;
        // ApplyPoiEditor says what failed. A new POI file that could not be made gets its sheet
        // back with what was typed, rather than losing it.
        if (ApplyPoiEditor(editor) || !editor.newPoiFile)
            break;
        editor.defaultName = editor.name;
        // Set again because the flag was cleared when the sheet closed; without it a second sheet
        // could take the shared editor during the new round.
        editor.open = 1;
        editor.applied = false;
        editor.isolated = -1;
        // The first page holds the name, the field to be changed after a failure.
        header.nStartPage = 0;
    }
    InvalidateActiveViews();
}

void OpenNewPoiFileSheet(HWND owner, const TourPointRecord &point, const char *symbol)
{
    PoiEditor &editor = GetPoiEditor();
    if (editor.open)
        return;
    // A null symbol stands for the built-in one.
    PrepareEditorForNewFile(editor, point, symbol ? symbol : kBuiltInSymbolName);
    OpenPoiSheet(editor, owner);
}

void AddGeoCache(HWND window)
{
    // StartNewTour is called only when no tour is open; if it returns false, no point is added.
    if (!CurrentOpenTour() && !StartNewTour(window))
        return;
    AddPoi(kBuiltInSymbolName, window);
}

void InstallPoiSheet()
{
    PoiSheetHooks hooks;
    hooks.openSheet = OpenPoiSheet;
    // Only a result of 1 from the picker counts as added.
    hooks.pickAndAdd = [](HWND owner) { return PickSymbol(owner, PickMode::Add) == 1; };
    hooks.roadbookChanged = RoadbookChanged;
    SetPoiSheetHooks(std::move(hooks));
    SetPointDetailsOpener(OpenFromPointDetails);
    // The map passes the owner first, while AddPoiAt takes it last.
    SetMapPoiAdder([](HWND owner, int32_t latitude, int32_t longitude) { AddPoiAt(latitude, longitude, owner); });
}
