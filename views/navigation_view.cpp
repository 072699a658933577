/*
 * Shows a tour's roadbook in a virtual list-view control: the view holds the sorted entries and
 * the control asks for cell texts as it paints. Activate creates the control and fills the list;
 * Deactivate destroys the control, so methods that can run in between check listControl for null.
 * OnNotify receives the control's messages and leaves some work to flags that Draw or FollowTarget
 * act on later. When the shown tour is also the navigated one, the guidance's target list is
 * sorted with the same sortKey, so that row numbers mean the same in both.
 */
#include "views/navigation_view.h"

#include <algorithm>
#include <cwchar>

#include "base/app_state.h"
#include "base/settings.h"
#include "base/settings_values.h"
#include "manager/guidance_state.h"
#include "tours/tourmap.h"
#include "views/point_details.h"

namespace {

constexpr COLORREF kFocusText = RGB(255, 255, 255);
constexpr COLORREF kFocusBack = RGB(0, 128, 0);

// The function-local static is built on first use, so the action can be registered at any point of
// start-up; until then it is empty and LeaveFullScreen does nothing.
std::function<void()> &LeaveFullScreenAction()
{
    static std::function<void()> leave;
    return leave;
}

void LeaveFullScreen()
{
    if (GetAppState().fullScreen && LeaveFullScreenAction())
        LeaveFullScreenAction()();
}

const wchar_t *HeaderText(int kind)
{
    switch (kind) {
    case kColumnSymbol: return L"S";
    case kColumnName: return L"Name";
    case kColumnHeight: return L"H";
    default: return L"";
    }
}

int Scale()
{
    return static_cast<int>(GetAppState().drawScale);
}

}  // namespace

void SetLeaveFullScreen(std::function<void()> leave)
{
    LeaveFullScreenAction() = std::move(leave);
}

// Serves both painting and the width measurement in FitDefaultColumns, so a column is fitted to
// the very texts it shows. Missing symbols and names give a dash, unknown kinds an empty text.
std::wstring RoadbookCellText(const RoadbookEntry &entry, int kind)
{
    switch (kind) {
    case kColumnSymbol:
        if (!entry.symbolName)
            return L"-";
        return std::wstring(entry.symbolName->begin(), entry.symbolName->end());
    case kColumnName:
        return entry.name ? *entry.name : L"-";
    case kColumnHeight:
        // Imports without heights store 0, as the guidance reads it too: nothing to show.
        if (entry.position.altitude == kNoAltitude || entry.position.altitude == 0)
            return L"";
        // Altitudes are stored in hundredths of a metre and the division drops the rest: 12345
        // shows as 123m.
        return std::to_wstring(entry.position.altitude / 100) + L"m";
    default:
        return {};
    }
}

NavigationView::NavigationView(HWND host) : View(host) {}

// The control goes first because it still uses the font and the image list, neither of which it
// owns.
NavigationView::~NavigationView()
{
    if (listControl)
        DestroyWindow(listControl);
    if (font_)
        DeleteObject(font_);
    if (rowHeightImages_)
        ImageList_Destroy(rowHeightImages_);
}

// Translates a column index of the control into a column kind. An index outside the table gives
// kColumnNone, which callers treat as a column without text or sorting.
int NavigationView::KindOfColumn(int column) const
{
    if (column < 0 || column >= static_cast<int>(kindByColumn_.size()))
        return kColumnNone;
    return kindByColumn_[static_cast<size_t>(column)];
}

void NavigationView::SetPlacement(const RECT &rect)
{
    View::SetPlacement(rect);
    FitListControl();
}

// The list fills the host's whole client area, whatever rectangle the view itself was given, and
// keeps its z-order and activation state.
void NavigationView::FitListControl()
{
    if (!listControl || !hostWindow)
        return;
    RECT client;
    GetClientRect(hostWindow, &client);
    SetWindowPos(listControl, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Does nothing if the control exists or there is no host. The control is created hidden, and
// Activate shows it once it has been fitted.
void NavigationView::CreateListControl()
{
    if (listControl || !hostWindow)
        return;
    const int s = Scale();
    // With LVS_OWNERDATA the control stores no rows, just a count; each text comes from
    // OnGetDispInfo.
    listControl = CreateWindowExW(0, WC_LISTVIEWW, L"",
                                  WS_CHILD | WS_BORDER | WS_HSCROLL | WS_VSCROLL | LVS_OWNERDATA | LVS_AUTOARRANGE |
                                      LVS_REPORT | LVS_SHAREIMAGELISTS,
                                  0, 0, 480, GetSystemMetrics(SM_CYSCREEN), hostWindow,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRoadbookListId)),
                                  reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hostWindow, GWLP_HINSTANCE)), nullptr);
    if (!listControl)
        return;
    kindByColumn_.clear();
    firstTextColumn = -1;
    const AppState &app = GetAppState();
    // All six stored descriptors count: the defaults name the symbol, name and height
    // columns in the fourth to sixth places.
    for (int i = 0; i < 6; ++i) {
        // The low four bits of a descriptor are the kind and the next twelve the width: 0x0323 is
        // kind 3, 50 wide, which makes 100 pixels at draw scale 2.
        const int k = static_cast<int>(app.columns[i] & 0xF);
        if (k < 1 || k > 5)
            continue;
        columnKinds[i] = k;
        // Kinds 1 and 2 are noted in columnKinds but get no column in the control.
        if (k <= 2)
            continue;
        LVCOLUMNW col = {};
        col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        col.fmt = LVCFMT_LEFT;
        // Stored at draw scale 1; the list's font grows with the scale, so do its columns.
        col.cx = static_cast<int>((app.columns[i] >> 4) & 0xFFF) * Scale();
        col.pszText = const_cast<wchar_t *>(HeaderText(k));
        // The control returns the index it really used. If the first three descriptors are
        // skipped, inserting at 3 into the empty list yields 0, so the kind is filed under the
        // returned index and not under i.
        const int at = ListView_InsertColumn(listControl, i, &col);
        if (at < 0)
            continue;
        kindByColumn_.insert(kindByColumn_.begin() + std::min<size_t>(static_cast<size_t>(at), kindByColumn_.size()), k);
        if (firstTextColumn == -1)
            firstTextColumn = i;
    }
    ListView_SetExtendedListViewStyle(listControl,
                                      LVS_EX_GRIDLINES | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE);
    // The rows take the height of the small images. The view owns the list (the control
    // shares it), so it is destroyed once.
    rowHeightImages_ = ImageList_Create(10, 24 * s, ILC_COLOR, 1, 1);
    if (rowHeightImages_)
        ListView_SetImageList(listControl, rowHeightImages_, LVSIL_SMALL);
    // The font outlives Deactivate and is reused at the next activation, unlike the control and
    // the image list. The negative height asks for character height without internal leading.
    if (!font_)
        font_ = CreateFontW(-20 * s, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Arial");
    if (font_)
        SendMessageW(listControl, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
}

bool NavigationView::IsNavigatedList() const
{
    return shownTour && GetGuidanceState().navigatedList == shownTour;
}

// The order counts: the header name and the column widths are read from shownTour and list, so
// both must be built first, and the row count comes last, when the entries are ready to be asked
// for. If the control can't be created, the view stays inactive.
void NavigationView::Activate()
{
    CreateListControl();
    if (!listControl)
        return;
    FitListControl();
    ShowWindow(listControl, SW_SHOW);
    active_ = true;

    GuidanceState &guidance = GetGuidanceState();
    shownTour = dynamic_cast<TOURMAP *>(guidance.selectedList);
    BuildRoadbook(shownTour, list, &guidance.destination);
    SortRoadbook(list, sortKey);
    const bool navigated = IsNavigatedList() && guidance.targetList;
    if (navigated)
        SortRoadbook(*guidance.targetList, sortKey);
    resortPending_ = false;
    NameHeader();
    FitDefaultColumns();
    SetFocus(listControl);
    ResetReferencePosition(list);
    if (navigated)
        ResetReferencePosition(*guidance.targetList);
    // No row is current yet, so the next FollowTarget with a valid row counts as a change and sets
    // the focus.
    currentIndex = -1;
    ListView_SetItemCountEx(listControl, list.count, 0);
}

// The column kinds are cleared with the control, since they describe its columns. The focus goes
// to the host's parent, because the window that had it may be gone.
void NavigationView::Deactivate()
{
    active_ = false;
    if (listControl) {
        DestroyWindow(listControl);
        listControl = nullptr;
    }
    kindByColumn_.clear();
    if (rowHeightImages_) {
        ImageList_Destroy(rowHeightImages_);
        rowHeightImages_ = nullptr;
    }
    if (hostWindow)
        SetFocus(GetParent(hostWindow));
}

// Used as the place for postponed work: a pending sort and a changed column layout are dealt with
// at the next paint, outside the event that caused them.
void NavigationView::Draw(const RECT &paintRect, HWND window)
{
    (void)paintRect;
    (void)window;
    if (resortPending_)
        ApplySort();
    if (columnsChanged_)
        SaveColumnLayout();
}

// Writes to columnStore if one is set, otherwise to the settings registry. KindOfColumn is passed
// along so that the saved widths can be matched to kinds.
void NavigationView::SaveColumnLayout()
{
    columnsChanged_ = false;
    if (listControl)
        SaveColumns(listControl, [this](int column) { return KindOfColumn(column); },
                    columnStore ? *columnStore : SettingsRegistry());
}

void NavigationView::ApplySort()
{
    resortPending_ = false;
    SortRoadbook(list, sortKey);
    GuidanceState &guidance = GetGuidanceState();
    if (IsNavigatedList() && guidance.targetList) {
        SortRoadbook(*guidance.targetList, sortKey);
        ResetReferencePosition(*guidance.targetList);
    }
    // Sorting moves the entries, so the old row number may now name another one; -1 makes
    // FollowTarget look again.
    currentIndex = -1;
    if (listControl) {
        const int top = ListView_GetTopIndex(listControl);
        // The last index is one past the count of full rows, which also covers a row cut off at
        // the bottom edge.
        ListView_RedrawItems(listControl, top, top + ListView_GetCountPerPage(listControl));
    }
    if (active_)
        Invalidate(1);
}

// Only marks the sort as pending; Draw or FollowTarget carries it out, whichever runs first.
void NavigationView::OnNavigatedListChanged()
{
    currentIndex = -1;
    if (IsNavigatedList())
        resortPending_ = true;
}

// The name column's header shows the tour's name, or the standard header text without a tour.
void NavigationView::NameHeader()
{
    if (!listControl)
        return;
    for (int c = 0; c < static_cast<int>(kindByColumn_.size()); ++c) {
        if (kindByColumn_[static_cast<size_t>(c)] != kColumnName)
            continue;
        LVCOLUMNW col = {};
        col.mask = LVCF_TEXT;
        col.pszText = const_cast<wchar_t *>(shownTour ? shownTour->name.c_str() : HeaderText(kColumnName));
        ListView_SetColumn(listControl, c, &col);
    }
}

// Widens or narrows the symbol and height columns to their widest text. It measures with the
// list's own font, selected into the DC and taken out again before the DC is released.
void NavigationView::FitDefaultColumns()
{
    if (!listControl || !font_)
        return;
    const AppState &app = GetAppState();
    HDC dc = GetDC(listControl);
    if (!dc)
        return;
    HGDIOBJ old = SelectObject(dc, font_);
    auto textWidth = [dc](const std::wstring &t) {
        SIZE size = {0, 0};
        GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
        return static_cast<int>(size.cx);
    };
    for (int c = 0; c < static_cast<int>(kindByColumn_.size()); ++c) {
        const int kind = kindByColumn_[static_cast<size_t>(c)];
        if (kind != kColumnSymbol && kind != kColumnHeight)
            continue;
        // Only a column that still has its default width; one the user sized stays as it is.
        bool stored = false;
        // Comparing the low 16 bits covers kind and width together, so any width other than the
        // default marks the column as sized by the user.
        for (int i = 0; i < 6; ++i)
            if (static_cast<int>(app.columns[i] & 0xF) == kind)
                stored = (app.columns[i] & 0xFFFF) != DefaultColumnDescriptor(static_cast<size_t>(i));
        if (stored)
            continue;
        int widest = textWidth(HeaderText(kind));
        // With a longest text of 5 characters so far, texts of 4 or more are measured and those of
        // 3 are skipped, which saves most measuring in long lists.
        size_t longest = 0;
        for (const RoadbookEntry *e = list.head; e; e = e->next) {
            const std::wstring text = RoadbookCellText(*e, kind);
            // Only texts about as long as the longest so far can be the widest.
            if (text.size() + 1 < longest)
                continue;
            longest = std::max(longest, text.size());
            widest = std::max(widest, textWidth(text));
        }
        // Our own sizing is no layout of the user's: it is not saved.
        fittingColumns_ = true;
        // The control reports the new width while this call is still running, so the flag around
        // it is enough to keep OnNotify from saving.
        ListView_SetColumnWidth(listControl, c, widest + 14 * Scale());
        fittingColumns_ = false;
    }
    SelectObject(dc, old);
    ReleaseDC(listControl, dc);
}

// Replaces the shown tour without recreating the control. It also works while there is no control;
// the entries are then kept and only the row count and repaint are left out.
void NavigationView::Rebuild(TOURMAP *tour)
{
    shownTour = tour;
    BuildRoadbook(shownTour, list, &GetGuidanceState().destination);
    SortRoadbook(list, sortKey);
    // The guidance counts its rows in the target list: in the view's order, or it would
    // focus another row than the one it chose.
    GuidanceState &guidance = GetGuidanceState();
    if (IsNavigatedList() && guidance.targetList) {
        SortRoadbook(*guidance.targetList, sortKey);
        ResetReferencePosition(*guidance.targetList);
    }
    resortPending_ = false;
    NameHeader();
    currentIndex = -1;
    if (listControl) {
        ListView_SetItemCountEx(listControl, list.count, 0);
        InvalidateRect(listControl, nullptr, TRUE);
    }
}

void NavigationView::ForwardKey(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (listControl)
        SendMessageW(listControl, message, wParam, lParam);
}

// A click on the name header switches to key 2, or to 1 if it was 2 already; the distance header
// does the same with 6 and 5. Other headers don't sort and leave full screen instead.
void NavigationView::OnColumnClick(int column)
{
    const int kind = KindOfColumn(column);
    if (kind == kColumnName) {
        sortKey = sortKey == 2 ? 1 : 2;
    } else if (kind == kColumnDistanceAlong) {
        sortKey = sortKey == 6 ? 5 : 6;
    } else {
        LeaveFullScreen();
        return;
    }
    ApplySort();
}

void NavigationView::OnRowClick(int item)
{
    // Tells the next FollowTarget to set the destination again and scroll back to the current row,
    // even if the target is unchanged.
    userClicked = 1;
    if (const RoadbookEntry *entry = RoadbookEntryAt(list, item))
        OpenEntryDetails(hostWindow, *entry);
}

void NavigationView::OnGetDispInfo(NMLVDISPINFOW &info)
{
    LVITEMW &item = info.item;
    if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0)
        return;
    // The buffer is emptied first, so a row without an entry shows blank and not leftover text.
    item.pszText[0] = 0;
    const RoadbookEntry *entry = RoadbookEntryAt(list, item.iItem);
    if (!entry)
        return;
    const std::wstring text = RoadbookCellText(*entry, KindOfColumn(item.iSubItem));
    // One place is kept for the terminating zero: with cchTextMax 5, "Castle" is cut to "Cast".
    const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(item.cchTextMax - 1));
    text.copy(item.pszText, n);
    item.pszText[n] = 0;
}

LRESULT NavigationView::OnCustomDraw(NMLVCUSTOMDRAW &draw)
{
    switch (draw.nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // Without this answer the control sends no per-row draw notifications and the focused row
        // would keep its normal colours.
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        const int item = static_cast<int>(draw.nmcd.dwItemSpec);
        if (listControl && (ListView_GetItemState(listControl, item, LVIS_FOCUSED) & LVIS_FOCUSED)) {
            // The selection highlight would hide the colours of the focused row.
            draw.nmcd.uItemState &= ~(CDIS_SELECTED | CDIS_FOCUS);
            draw.clrText = kFocusText;
            draw.clrTextBk = kFocusBack;
            return CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
    }
    default:
        return CDRF_DODEFAULT;
    }
}

LRESULT NavigationView::OnNotify(const NMHDR &header)
{
    // Some notifications are answered by writing into the structure, as with cell texts and row
    // colours, so the const has to go.
    NMHDR &h = const_cast<NMHDR &>(header);
    switch (h.code) {
    case LVN_GETDISPINFOW:
        OnGetDispInfo(reinterpret_cast<NMLVDISPINFOW &>(h));
        return 0;
    case LVN_ODFINDITEMW:
        // Tells the control that no row matches a typed search.
        return -1;
    case LVN_COLUMNCLICK:
        OnColumnClick(reinterpret_cast<NMLISTVIEW &>(h).iSubItem);
        return 0;
    case NM_CLICK: {
        const int item = reinterpret_cast<NMITEMACTIVATE &>(h).iItem;
        // A click beside the rows reports -1 and must not count as a row click.
        if (item >= 0)
            OnRowClick(item);
        return 0;
    }
    case NM_DBLCLK:
        LeaveFullScreen();
        return 0;
    case NM_CUSTOMDRAW:
        // Other controls, such as a header, send this code with a shorter structure, so only the
        // list's own message may be read as NMLVCUSTOMDRAW.
        if (h.hwndFrom == listControl)
            return OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW &>(h));
        return CDRF_DODEFAULT;
    case HDN_ENDTRACKW:
    case HDN_ENDTRACKA:
    case HDN_ENDDRAG:
        // The new widths and order are in place only after the notification.
        columnsChanged_ = true;
        if (hostWindow)
            InvalidateRect(hostWindow, nullptr, FALSE);
        return 0;
    case HDN_ITEMCHANGEDW:
    case HDN_ITEMCHANGEDA:
        if (!fittingColumns_)
            SaveColumnLayout();
        return 0;
    default:
        return 0;
    }
}

// Takes the target's row t, or -1 for none, and moves destination, focus and scroll position to
// it. A pending sort runs first, because it changes what a row number refers to.
void NavigationView::FollowTarget(int t, TourPointRecord &destination)
{
    if (resortPending_)
        ApplySort();
    GuidanceState &guidance = GetGuidanceState();
    if (t != currentIndex || userClicked) {
        if (t != -1) {
            destination.flags = 1;
            SetDestination(destination, false);
        }
        // After a click the stored row stays as it was. If it is 4 and t is already 5, this call
        // scrolls back to 4 and the next one still sees a difference and moves on to 5.
        if (!userClicked)
            currentIndex = t;
    }
    if (IsNavigatedList()) {
        shownTour->destination = guidance.destination;
        if (active_ && listControl && list.count > 0 && currentIndex >= 0) {
            // Setting the focus on one row takes it from the previous one, and OnCustomDraw
            // colours whichever row has it.
            ListView_SetItemState(listControl, currentIndex, LVIS_FOCUSED, LVIS_FOCUSED);
            const int top = ListView_GetTopIndex(listControl);
            const int page = ListView_GetCountPerPage(listControl);
            if (currentIndex < top || currentIndex >= top + page || userClicked) {
                RECT row = {};
                // Rows are equally high, so row 0 gives the height for all. From top row 10 to row
                // 30 at 24 pixels the list scrolls 480 pixels down; a row above the top gives a
                // negative distance.
                ListView_GetItemRect(listControl, 0, &row, LVIR_BOUNDS);
                ListView_Scroll(listControl, 0, (currentIndex - top) * (row.bottom - row.top));
            }
            ListView_RedrawItems(listControl, currentIndex, currentIndex + page);
            Invalidate(1);
        }
    }
    // A click counts for one call only, even when the shown tour isn't the navigated one.
    userClicked = 0;
}
