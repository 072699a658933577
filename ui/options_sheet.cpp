/*
 * Runs a modeless two-page property sheet whose state lives in AppConfig. One page procedure
 * serves both pages and works through the PageInfo its window carries: activation fills the
 * controls from the stored settings, and leaving a page or pressing OK checks the fields and
 * writes them back. PSN_APPLY therefore only counts reports through CloseOptions, which saves and
 * sets a close request. The window itself is destroyed later by ServeOptionsSheet, so the message
 * loop has to call that and OptionsSheetMessage for as long as the program runs.
 */
#include "ui/options_sheet.h"

#include <commctrl.h>
#include <prsht.h>

#include <string>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/help_text.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "geo/coord_text.h"
#include "manager/guidance_state.h"
#include "maps/tile_fetch_rules.h"
#include "resources/resource_ids.h"
#include "views/layout.h"
#include "views/navigation_view.h"
#include "views/roadbook.h"
#include "views/tracking_view.h"
#include "views/view_registry.h"

namespace {

constexpr uint32_t kCacheCoordinates = 0x20;  // navigationOptions
constexpr uint32_t kNavigationSound = 0x10;   // navigationOptions
constexpr uint32_t kCourseOverGround = 0x10000;  // infoBarOptions
constexpr uint32_t kSplitBits = layout_bits::kSplitViewOnTop | layout_bits::kSplitViewLeft;

const int kCoordButtons[] = {IDC_COORD_DEG_MIN, IDC_COORD_DEG_MIN_SEC, IDC_COORD_DEG};
const int kUnitButtons[] = {IDC_UNITS_METRIC, IDC_UNITS_IMPERIAL, IDC_UNITS_NAUTICAL};
const int kPositionButtons[] = {IDC_POSITION_WGS84, IDC_POSITION_UTM};

// What tells the two pages apart; each page's lParam points at its own.
struct PageInfo {
    // Must equal the entry's position in kPages: OnSetActive stores it as the start page, and
    // OpenOptions uses that number as a position in the sheet.
    uint32_t index;
    UINT templateId;
    UINT captionId;
    UINT helpCaptionId;
    UINT helpTextId;
    void (*setControls)(HWND page);
    bool (*apply)(HWND page);  // false: a field holds a bad value, the page stays
};

bool Ticked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void Tick(HWND page, int id, bool on)
{
    CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
}

// Ticks the button at `marked` and clears the others of the group; an index of N or more would
// clear them all.
template <size_t N>
void Mark(HWND page, const int (&group)[N], size_t marked)
{
    for (size_t i = 0; i < N; ++i)
        Tick(page, group[i], i == marked);
}

// The first marked button of the group; the last one when none of the others is.
template <size_t N>
uint32_t MarkedIndex(HWND page, const int (&group)[N])
{
    for (size_t i = 0; i + 1 < N; ++i)
        if (Ticked(page, group[i]))
            return static_cast<uint32_t>(i);
    return static_cast<uint32_t>(N - 1);
}

// Tells whether the id belongs to the group, which lets OnCommand try one group after another and
// stop at the first match.
template <size_t N>
bool MarkIfInGroup(HWND page, const int (&group)[N], int id)
{
    for (size_t i = 0; i < N; ++i)
        if (group[i] == id) {
            Mark(page, group, i);
            return true;
        }
    return false;
}

// Leaves the bits outside the mask as they are: 0x30 with mask 0x20 gives 0x10 when off and stays
// 0x30 when on.
uint32_t WithBits(uint32_t word, uint32_t mask, bool on)
{
    return on ? (word | mask) : (word & ~mask);
}

// Null also when the view exists but is not active. ApplyPresentation rebuilds only a visible
// roadbook this way, while its reset of the reference position takes the view whether it is active
// or not.
NavigationView *ShownNavigationView()
{
    auto *navigation = dynamic_cast<NavigationView *>(Views().navigation);
    return navigation && IsViewActive(navigation) ? navigation : nullptr;
}

void SetPresentationControls(HWND page)
{
    SetDlgItemTextW(page, IDC_MAP_TILE_FOLDER, GetAppConfig().mapTileFolder.c_str());
    const AppState &app = GetAppState();
    // Values from 2 upwards mark the third button, so the group is never left without a mark;
    // applying the page then stores 2.
    const uint32_t format = (app.viewFlags & kCoordFormatMask) >> kCoordFormatShift;
    Mark(page, kCoordButtons, format < 2 ? format : 2);
    const uint32_t unit = (app.displayOptions & kDistanceUnitMask) >> kDistanceUnitShift;
    Mark(page, kUnitButtons, unit < 2 ? unit : 2);
    Tick(page, IDC_CACHE_COORDS, (app.navigationOptions & kCacheCoordinates) != 0);
    Tick(page, IDC_SKIP_FOUND, GetAppConfig().skipFoundCaches);
    SetDlgItemTextW(page, IDC_TILE_SERVER, GetAppConfig().tileServer.c_str());
}

// The tile server's address: empty, or one the fetcher can use; a bad one is said and keeps
// the page open with nothing applied.
bool TileServerField(HWND page, std::wstring &address)
{
    address = DialogItemText(page, IDC_TILE_SERVER);
    // For a text of blanks alone the search gives npos and everything is erased. The next line
    // then finds npos in the empty string, and npos + 1 wraps to 0, which is a valid position to
    // erase from.
    address.erase(0, address.find_first_not_of(L" \t"));
    address.erase(address.find_last_not_of(L" \t") + 1);
    if (address.empty() || TileTemplateUsable(address))
        return true;
    ui::ShowMessage(IDS_TILE_SERVER_INVALID, IDS_PRESENTATION, MB_OK | MB_ICONWARNING);
    HWND field = GetDlgItem(page, IDC_TILE_SERVER);
    SetFocus(field);
    // Selects the whole text, so that typing replaces the refused address.
    SendMessageW(field, EM_SETSEL, 0, -1);
    return false;
}

bool ApplyPresentation(HWND page)
{
    // The address is held in a local until the folder check has passed too; a refusal of either
    // field leaves all settings of the page untouched.
    std::wstring tileServer;
    if (!TileServerField(page, tileServer))
        return false;
    // The tile folder first: a newly typed folder that is not there is named and nothing is
    // applied (one stored before may be on a card that is out just now).
    std::wstring tiles = DialogItemText(page, IDC_MAP_TILE_FOLDER);
    while (!tiles.empty() && (tiles.back() == L' ' || tiles.back() == L'\t'))
        tiles.pop_back();
    while (!tiles.empty() && (tiles.front() == L' ' || tiles.front() == L'\t'))
        tiles.erase(0, 1);
    AppConfig &config = GetAppConfig();
    if (!tiles.empty() && tiles != config.mapTileFolder) {
        const DWORD attributes = GetFileAttributesW(tiles.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ui::ShowMessage(IDS_MAP_TILE_FOLDER_MISSING, IDS_PRESENTATION, MB_OK | MB_ICONWARNING, tiles.c_str());
            HWND field = GetDlgItem(page, IDC_MAP_TILE_FOLDER);
            SetFocus(field);
            SendMessageW(field, EM_SETSEL, 0, -1);
            return false;
        }
    }
    // An emptied field comes here without the directory check and clears the stored folder. This
    // setting is saved at once, while the tile server's address waits for CloseOptions.
    if (tiles != config.mapTileFolder) {
        config.mapTileFolder = tiles;
        SaveMapTileFolder(config);
    }

    GetAppConfig().tileServer = tileServer;
    AppState &app = GetAppState();
    app.viewFlags = (app.viewFlags & ~kCoordFormatMask) | (MarkedIndex(page, kCoordButtons) << kCoordFormatShift);

    const uint32_t unit = MarkedIndex(page, kUnitButtons);
    // Read before displayOptions is rewritten below; afterwards the old unit would be gone and the
    // comparison would find no change. Activate in turn has to come after the write, as it builds
    // with the new unit.
    const uint32_t shownUnit = (app.displayOptions & kDistanceUnitMask) >> kDistanceUnitShift;
    app.displayOptions = (app.displayOptions & ~kDistanceUnitMask) | (unit << kDistanceUnitShift);
    // The roadbook on screen is built again in the new unit, headers and all.
    if (NavigationView *navigation = ShownNavigationView(); navigation && shownUnit != unit)
        navigation->Activate();

    // Applying this page clears both split-view bits, whatever they were before.
    app.displayOptions &= ~kSplitBits;

    // Compared with the stored bit before that bit is overwritten, so the reference positions are
    // reset only when the box really changed.
    const bool coordinates = Ticked(page, IDC_CACHE_COORDS);
    if (coordinates != ((app.navigationOptions & kCacheCoordinates) != 0)) {
        // The destination text changes its kind: the next target choice starts afresh.
        if (auto *navigation = dynamic_cast<NavigationView *>(Views().navigation))
            ResetReferencePosition(navigation->list);
        if (RoadbookList *targets = GetGuidanceState().targetList)
            ResetReferencePosition(*targets);
    }
    app.navigationOptions = WithBits(app.navigationOptions, kCacheCoordinates, coordinates);
    GetAppConfig().skipFoundCaches = Ticked(page, IDC_SKIP_FOUND);
    return true;
}

void SetInfoBarControls(HWND page)
{
    const AppState &app = GetAppState();
    const AppConfig &config = GetAppConfig();
    Tick(page, IDC_UPPER_ROW, (app.displayOptions & layout_bits::kUpperInfoRow) != 0);
    Tick(page, IDC_LOWER_ROW, (app.displayOptions & layout_bits::kLowerInfoRow) != 0);
    // Index 1 is the UTM button in kPositionButtons. ApplyInfoBar reads that button alone, since
    // the two exclude each other.
    Mark(page, kPositionButtons, (app.displayOptions & kUtmDisplay) ? 1 : 0);
    Tick(page, IDC_COURSE_OVER_GROUND, (app.infoBarOptions & kCourseOverGround) != 0);
    Tick(page, IDC_NAV_SOUND, (app.navigationOptions & kNavigationSound) != 0);
    SetDlgItemInt(page, IDC_TRACK_DISTANCE, config.trackDistance, FALSE);
    SetDlgItemInt(page, IDC_TRACK_INTERVAL, config.trackInterval, FALSE);
}

// A bad number is named and its field gets the focus; nothing of the page is applied.
std::optional<uint32_t> TrackField(HWND page, int id, uint32_t lowest, uint32_t highest, UINT messageId)
{
    // An empty result has already been reported to the user, so the caller just returns false and
    // the page stays.
    std::optional<uint32_t> value = ParseBoundedNumber(DialogItemText(page, id), lowest, highest);
    if (!value) {
        ui::ShowMessage(messageId, IDS_INFO_BAR, MB_OK | MB_ICONWARNING);
        HWND field = GetDlgItem(page, id);
        SetFocus(field);
        SendMessageW(field, EM_SETSEL, 0, -1);
    }
    return value;
}

bool ApplyInfoBar(HWND page)
{
    // Both numbers are checked before either is stored; a good distance next to a bad interval is
    // not kept.
    const std::optional<uint32_t> distance =
        TrackField(page, IDC_TRACK_DISTANCE, 1, kMaxTrackDistance, IDS_TRACK_DISTANCE_RANGE);
    if (!distance)
        return false;
    const std::optional<uint32_t> interval =
        TrackField(page, IDC_TRACK_INTERVAL, 1, kMaxTrackInterval, IDS_TRACK_INTERVAL_RANGE);
    if (!interval)
        return false;
    AppConfig &config = GetAppConfig();
    config.trackDistance = *distance;
    config.trackInterval = *interval;

    AppState &app = GetAppState();
    // The bits are gathered in a local because the last step depends on the two row bits just set.
    uint32_t display = app.displayOptions;
    display = WithBits(display, layout_bits::kUpperInfoRow, Ticked(page, IDC_UPPER_ROW));
    display = WithBits(display, layout_bits::kLowerInfoRow, Ticked(page, IDC_LOWER_ROW));
    display = WithBits(display, kUtmDisplay, Ticked(page, IDC_POSITION_UTM));
    // The info bar stays in front exactly while it shows a row.
    display = WithBits(display, layout_bits::kInfoBarInFront,
                       (display & (layout_bits::kUpperInfoRow | layout_bits::kLowerInfoRow)) != 0);
    app.displayOptions = display;
    app.infoBarOptions = WithBits(app.infoBarOptions, kCourseOverGround, Ticked(page, IDC_COURSE_OVER_GROUND));
    app.navigationOptions = WithBits(app.navigationOptions, kNavigationSound, Ticked(page, IDC_NAV_SOUND));
    return true;
}

// The pages keep pointers into this table, and the sheet outlives OpenOptions, so the entries need
// static storage.
const PageInfo kPages[] = {
    {0, IDD_OPTIONS_PRESENTATION, IDS_PRESENTATION, IDS_HELP_PRESENTATION_CAPTION, IDS_HELP_PRESENTATION,
     SetPresentationControls, ApplyPresentation},
    {1, IDD_OPTIONS_INFO_BAR, IDS_INFO_BAR, IDS_HELP_INFO_BAR_CAPTION, IDS_HELP_INFO_BAR, SetInfoBarControls,
     ApplyInfoBar},
};

void OnInitPage(HWND page, const PageInfo &info)
{
    SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(&info));
    FitDialog(0, page, true);
    // Counts the pages created. The sheet creates a page when it is first shown, so one that was
    // never visited is not counted and sends no report for CloseOptions to wait for.
    ++GetAppConfig().optionsSheetPage;
    if (info.index == 0)
        EnableWindow(GetDlgItem(page, IDC_ROTATE_SCREEN), FALSE);
}

// Runs at each activation, so a page that is shown again takes its values from the settings, not
// from what its controls held before.
void OnSetActive(HWND page, const PageInfo &info)
{
    AppConfig &config = GetAppConfig();
    config.optionsSheetStartPage = info.index;
    config.optionsSheet = GetParent(page);
    SetWindowTextW(config.optionsSheet, LoadText(info.captionId).c_str());
    info.setControls(page);
}

// A dialog procedure hands a notification's result over in DWLP_MSGRESULT and returns TRUE to say
// that it is there; returning the value directly would not reach the sheet.
INT_PTR NotifyResult(HWND page, LONG_PTR result)
{
    SetWindowLongPtrW(page, DWLP_MSGRESULT, result);
    return TRUE;
}

INT_PTR OnNotify(HWND page, const NMHDR &header)
{
    const auto *info = reinterpret_cast<const PageInfo *>(GetWindowLongPtrW(page, DWLP_USER));
    // Notifications that arrive before WM_INITDIALOG has stored the pointer are left to the
    // default handling.
    if (!info)
        return FALSE;
    switch (header.code) {
    case PSN_SETACTIVE:
        OnSetActive(page, *info);
        return NotifyResult(page, 0);
    case PSN_KILLACTIVE:
        // TRUE keeps the page: a field holds a number out of its range.
        return NotifyResult(page, info->apply(page) ? FALSE : TRUE);
    // On OK the active page gets PSN_KILLACTIVE first, and a page left earlier was applied at that
    // time. The values are thus already stored here, and only the report is counted.
    case PSN_APPLY:
        CloseOptions(false);
        return NotifyResult(page, PSNRET_NOERROR);
    case PSN_QUERYCANCEL:
        CloseOptions(true);
        // FALSE lets the cancel go ahead.
        return NotifyResult(page, FALSE);
    case PSN_HELP:
        ShowHelpText(info->helpCaptionId, info->helpTextId, GetParent(page));
        return TRUE;
    default:
        return FALSE;
    }
}

void OnCommand(HWND page, int id, int code)
{
    // Only clicks and edits count as changes; focus messages and the like must not enable Apply.
    if (code != BN_CLICKED && code != EN_CHANGE)
        return;
    // Filling a field at activation is no change of the user's.
    if (code == EN_CHANGE && !SendDlgItemMessageW(page, id, EM_GETMODIFY, 0, 0))
        return;
    if (code == BN_CLICKED)
        MarkIfInGroup(page, kCoordButtons, id) || MarkIfInGroup(page, kUnitButtons, id) ||
            MarkIfInGroup(page, kPositionButtons, id);
    // Apply runs the same reports as OK; it is offered once something changed.
    if (HWND sheet = GetParent(page))
        PropSheet_Changed(sheet, page);
}

INT_PTR CALLBACK OptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto *sheetPage = reinterpret_cast<const PROPSHEETPAGEW *>(lParam);
        // For a property page, lParam of WM_INITDIALOG points to its PROPSHEETPAGE, whose own
        // lParam is the kPages entry set by OpenOptions.
        OnInitPage(page, *reinterpret_cast<const PageInfo *>(sheetPage->lParam));
        return TRUE;
    }
    case WM_NOTIFY:
        return OnNotify(page, *reinterpret_cast<const NMHDR *>(lParam));
    case WM_COMMAND:
        OnCommand(page, LOWORD(wParam), HIWORD(wParam));
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

std::optional<uint32_t> ParseBoundedNumber(std::wstring_view text, uint32_t lowest, uint32_t highest)
{
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t'))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    // Testing the limit after each digit keeps the 64-bit value from overflowing, however long the
    // text is. With a highest of 300, "500" passes 5 and 50 and is refused at 500. Leading zeros
    // do no harm ("007" gives 7), while a sign or a decimal point is refused.
    uint64_t value = 0;
    for (wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - L'0');
        if (value > highest)
            return std::nullopt;
    }
    if (value < lowest)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

void OpenOptions(HWND owner)
{
    AppConfig &config = GetAppConfig();
    if (config.optionsSheetOpen)
        return;
    // Counter and flag are set before PropertySheetW, because the start page is created inside
    // that call and already increments the counter.
    config.optionsSheetPage = 0;
    config.optionsSheetOpen = 1;

    PROPSHEETPAGEW pages[2] = {};
    for (size_t i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEW);
        pages[i].dwFlags = PSP_DEFAULT | PSP_HASHELP;
        pages[i].hInstance = ResourceInstance();
        pages[i].pszTemplate = MAKEINTRESOURCEW(kPages[i].templateId);
        pages[i].pfnDlgProc = OptionsPageProc;
        pages[i].lParam = reinterpret_cast<LPARAM>(&kPages[i]);
    }
    const std::wstring caption = LoadText(IDS_VIEW);
    PROPSHEETHEADERW header = {};
    header.dwSize = sizeof(header);
    // PSH_MODELESS makes PropertySheetW return the window's handle at once instead of waiting for
    // the sheet to close.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_HASHELP | PSH_NOCONTEXTHELP;
    header.hwndParent = owner;
    header.hInstance = ResourceInstance();
    header.pszCaption = caption.c_str();
    header.nPages = 2;
    // A stored number that is neither 0 nor 1 opens the first page.
    header.nStartPage = config.optionsSheetStartPage < 2 ? config.optionsSheetStartPage : 0;
    header.ppsp = pages;
    HWND sheet = reinterpret_cast<HWND>(PropertySheetW(&header));
    // Failure may come as null or as -1. The open flag has to be taken back, or OpenOptions would
    // refuse every later call.
    if (!sheet || sheet == reinterpret_cast<HWND>(-1)) {
        config.optionsSheetOpen = 0;
        config.optionsSheetPage = 0;
        config.optionsSheet = nullptr;
        return;
    }
    config.optionsSheet = sheet;
}

void CloseOptions(bool cancelled)
{
    AppConfig &config = GetAppConfig();
    // With both pages created, the first OK report takes the counter from 2 to 1 and returns, and
    // the second finds 1 and goes on to save. With one page created the first report closes, and a
    // Cancel closes whatever the counter says.
    const uint32_t pages = config.optionsSheetPage;
    if (pages > 0)
        config.optionsSheetPage = pages - 1;
    // Every created page reports OK; only the last report closes.
    if (pages > 1 && !cancelled)
        return;
    config.optionsSheetPage = 0;
    config.optionsSheetOpen = 0;
    SaveAll(config);
    SaveFolders(config);
    SaveTrackSettings(config);
    SaveTileServer(config);
    if (auto *map = dynamic_cast<TrackingView *>(Views().tracking))
        map->RefreshTileFolders();
    // The views get their new places first, so that the repaint asked for next draws them there.
    LayoutViews();
    InvalidateActiveViews();
    // Only a request: this runs inside a notification from the sheet, and destroying the window
    // here would take it away under its own handler.
    config.optionsSheetCloseRequest = 1;
}

bool OptionsSheetMessage(MSG &msg)
{
    // IsWindow guards against a handle whose window has been destroyed in the meantime.
    HWND sheet = RawAppConfig().optionsSheet;
    return sheet && IsWindow(sheet) && PropSheet_IsDialogMessage(sheet, &msg);
}

void ServeOptionsSheet()
{
    AppConfig &config = RawAppConfig();
    if (!config.optionsSheetCloseRequest)
        return;
    // Cleared before DestroyWindow, which sends messages while it runs; the request is thus served
    // once.
    config.optionsSheetCloseRequest = 0;
    if (config.optionsSheet) {
        DestroyWindow(config.optionsSheet);
        config.optionsSheet = nullptr;
    }
}
