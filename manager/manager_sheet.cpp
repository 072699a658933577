/*
 * Shows a modal property sheet with a tree page and a settings page, and puts the results into
 * effect when it closes. The pages share one ManagerState: the sheet window, its last position and
 * the search paths as last scanned. Each page builds its short-lived controls on PSN_SETACTIVE and
 * drops them on PSN_KILLACTIVE. Search path edits reach the configuration at once through
 * ApplySearchPathText, the language when the settings page is left. OpenManager blocks until the
 * sheet is gone; CloseManager then saves, rescans if the paths changed and applies the language.
 */
#include "manager/manager_sheet.h"

#include <commctrl.h>
#include <prsht.h>

#include <vector>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/help_text.h"
#include "base/language.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "manager/manager_dialogs.h"
#include "manager/manager_tree.h"
#include "manager/scan.h"
#include "resources/resource_ids.h"

namespace {

// The combo box holds this many entries, with empty text for unused ones, so that an entry's index
// is also its slot number.
constexpr int kSlots = 9;
std::function<void()> g_closedHook;
bool g_applying = false;  // our own edits of the combo box are not the user's typing

void RememberPosition(HWND sheet)
{
    RECT r{};
    // If the window is missing or its rectangle cannot be read, the earlier position stays valid.
    if (sheet && GetWindowRect(sheet, &r)) {
        ManagerState &m = GetManagerState();
        m.position = {r.left, r.top};
        m.positionKnown = true;
    }
}

void PlaceSheet(HWND page)
{
    ManagerState &m = GetManagerState();
    ++m.pageNesting;
    // A page is created when it is first shown, so this can run twice for one sheet. The page
    // being left has just stored the position, which is why the sheet does not jump back when the
    // second page appears.
    m.sheet = GetParent(page);
    if (m.positionKnown)
        SetWindowPos(m.sheet, nullptr, m.position.x, m.position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

std::wstring ComboEntry(HWND combo, int index)
{
    int length = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, index, 0));
    // Covers both an empty entry and CB_ERR, which is -1.
    if (length <= 0)
        return {};
    // CB_GETLBTEXT also writes the terminating null, so one extra character is reserved and cut
    // off afterwards.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

void SetComboEntry(HWND combo, int index, const std::wstring &text)
{
    // A combo box has no message to replace an entry's text, so the entry is deleted and inserted
    // at the same index. Its item data goes with the old entry and must be set again.
    SendMessageW(combo, CB_DELETESTRING, index, 0);
    SendMessageW(combo, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageW(combo, CB_SETITEMDATA, index, index);
}

std::wstring EditText(HWND combo)
{
    wchar_t text[521] = {};
    GetWindowTextW(combo, text, 521);
    return text;
}

// The sheet's windows on its fitted size: the tab control fills it above a row of buttons
// at the bottom right, the page fills the tab's display area. (Fitting from the page alone
// leaves them at the templates' size: the page is the last window of the sheet.)
void LayoutSheet(HWND page)
{
    HWND sheet = GetParent(page);
    HWND tab = PropSheet_GetTabControl(sheet);
    if (!sheet || !tab)
        return;
    RECT client{};
    GetClientRect(sheet, &client);
    constexpr int kMargin = 7;
    // The sheet's own buttons in their order (the hidden "Apply" stays out).
    std::vector<HWND> buttons;
    for (HWND child = GetWindow(sheet, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[32] = L"";
        GetClassNameW(child, className, 32);
        // The style bit is read instead of IsWindowVisible, which also answers false while the
        // sheet itself is still hidden.
        if (_wcsicmp(className, L"button") == 0 && (GetWindowLongW(child, GWL_STYLE) & WS_VISIBLE))
            buttons.push_back(child);
    }
    int buttonTop = client.bottom;
    int x = client.right - kMargin;
    // Placed from right to left, starting with the last button. With a client area of 400 by 300
    // and buttons of 75 by 23, the last lands at x 318 and the one before it at 236, both at y
    // 270.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        RECT r{};
        GetWindowRect(*it, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        buttonTop = client.bottom - kMargin - h;
        x -= w;
        SetWindowPos(*it, nullptr, x, buttonTop, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x -= kMargin;
    }
    // In the same example the tab control spans 7, 7 to 393, 263. Without visible buttons
    // buttonTop is still the bottom of the client area, so the tab fills the sheet down to the
    // margin.
    RECT area{kMargin, kMargin, client.right - kMargin, buttonTop - kMargin};
    SetWindowPos(tab, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Turns the tab control's outer rectangle into the display area below its tabs, which is where
    // the page goes.
    TabCtrl_AdjustRect(tab, FALSE, &area);
    SetWindowPos(page, nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- tree page ----------------------------------------------------------------------

void CreateTreeOnPage(HWND page)
{
    if (HWND tree = CreateManagerTree(page)) {
        RECT client{};
        GetClientRect(page, &client);
        SetWindowPos(tree, nullptr, 0, 0, client.right, client.bottom, SWP_NOZORDER);
    }
}

INT_PTR CALLBACK TreePageProc(HWND page, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        // The page is fitted before the sheet is placed, and LayoutSheet arranges the windows
        // later, when the page becomes active.
        FitDialog(50, page, true);
        PlaceSheet(page);
        NotifyDialogOpened(page, IDD_MANAGER_TREE_PAGE);
        return TRUE;
    case WM_NOTIFY: {
        const auto *header = reinterpret_cast<const NMHDR *>(lParam);
        // Tree notifications are handled first, before the codes of the sheet are looked at. The
        // answer goes into DWLP_MSGRESULT because a dialog procedure's return value only tells
        // whether the message was handled.
        if (header->hwndFrom == ManagerTreeWindow()) {
            SetWindowLongPtrW(page, DWLP_MSGRESULT, HandleTreeNotify(header));
            return TRUE;
        }
        switch (header->code) {
        case PSN_SETACTIVE:
            // The page gets its final size first, since the tree is created to fill the page's
            // client area.
            LayoutSheet(page);
            CreateTreeOnPage(page);
            return TRUE;
        case PSN_KILLACTIVE:
            DestroyManagerTree();
            RememberPosition(GetParent(page));
            // FALSE lets the page lose activation; TRUE would hold the user on it.
            SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
            return TRUE;
        case PSN_HELP:
            ShowHelpText(IDS_HELP_MANAGER_CAPTION, IDS_HELP_MANAGER, page);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_DESTROY:
        // Cancel closes the sheet without PSN_KILLACTIVE, so the tree may still exist here. The
        // parent test leaves alone a tree that belongs to another window.
        if (ManagerTreeWindow() && GetParent(ManagerTreeWindow()) == page)
            DestroyManagerTree();
        RememberPosition(GetParent(page));
        return FALSE;
    default:
        return FALSE;
    }
}

// ---- settings page ------------------------------------------------------------------

void FillSearchPaths(HWND page)
{
    HWND combo = GetDlgItem(page, IDC_SEARCH_PATHS);
    const AppConfig &config = GetAppConfig();
    g_applying = true;
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < kSlots; ++i) {
        // Slots beyond the configured folders are filled with empty text to keep all nine entries
        // present.
        const std::wstring text = i < config.folderCount ? config.folders[i] : std::wstring();
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        SendMessageW(combo, CB_SETITEMDATA, i, i);
    }
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    SetWindowTextW(combo, config.folderCount > 0 ? config.folders[0].c_str() : L"");
    g_applying = false;
}

void MarkLanguage(HWND page, const std::wstring &code)
{
    // The table ends at the first null code, and its order must match the button ids, which run on
    // from the English one.
    for (size_t i = 0; const wchar_t *entry = LanguageTableCode(i); ++i)
        CheckDlgButton(page, IDC_LANGUAGE_ENGLISH + static_cast<int>(i),
                       code == entry ? BST_CHECKED : BST_UNCHECKED);
}

void AddSwedishButton(HWND page)
{
    ManagerState &m = GetManagerState();
    const std::wstring file = RawAppConfig().moduleDirectory + L"SWE.DLL";
    // The button is offered only when the language file lies in the program directory, and is not
    // created twice. The file name is appended directly, so the directory has to end in a
    // separator.
    if (m.swedishButton || GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    HWND german = GetDlgItem(page, IDC_LANGUAGE_GERMAN);
    RECT r{};
    GetWindowRect(german, &r);
    // GetWindowRect gives screen coordinates, but a child window is placed in those of its parent.
    // The new button then sits directly below the German one with the same height.
    MapWindowPoints(nullptr, page, reinterpret_cast<POINT *>(&r), 2);
    m.swedishButton = CreateWindowExW(0, L"button", LoadText(IDS_SWEDISH).c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_RADIOBUTTON, r.left, r.bottom, 100,
                                      r.bottom - r.top, page, reinterpret_cast<HMENU>(IDC_LANGUAGE_ENGLISH + 2),
                                      GetModuleHandleW(nullptr), nullptr);
    // A control made with CreateWindowExW starts with the system font rather than the dialog's.
    SendMessageW(m.swedishButton, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
}

void OnSettingsActive(HWND page)
{
    FillSearchPaths(page);
    MarkLanguage(page, GetAppConfig().languageCode);
    AddSwedishButton(page);
    // MarkLanguage ran before this button existed and could not mark it, so its state is set here.
    if (GetManagerState().swedishButton)
        CheckDlgButton(page, IDC_LANGUAGE_ENGLISH + 2,
                       GetAppConfig().languageCode == LanguageTableCode(2) ? BST_CHECKED : BST_UNCHECKED);
}

void OnSettingsInactive(HWND page)
{
    AppConfig &config = GetAppConfig();
    // The choice is read before the Swedish button is destroyed below; in the other order a choice
    // of Swedish would be lost.
    for (size_t i = 0; const wchar_t *entry = LanguageTableCode(i); ++i) {
        if (IsDlgButtonChecked(page, IDC_LANGUAGE_ENGLISH + static_cast<int>(i)) != BST_CHECKED)
            continue;
        if (config.languageCode != entry) {
            config.languageCode = entry;
            SaveAll(config);
        }
        break;
    }
    ManagerState &m = GetManagerState();
    if (m.swedishButton) {
        DestroyWindow(m.swedishButton);
        m.swedishButton = nullptr;
    }
    RememberPosition(GetParent(page));
}

void RelabelEntries(HWND combo)
{
    const int selected = GetSettingsPageState().selectedSlot;
    const std::wstring edit = EditText(combo);
    g_applying = true;
    for (int i = 0; i < kSlots; ++i) {
        // Old labels are stripped first, so opening the list again does not stack them. With slot
        // 2 selected, "D:\Caches" becomes "*3|D:\Caches", while slot 0 is labelled "1|" and its
        // path.
        std::wstring text = WithoutDisplayPrefix(ComboEntry(combo, i));
        std::wstring label = (i == selected ? L"*" : L"") + std::to_wstring(i + 1) + L"|" + text;
        SetComboEntry(combo, i, label);
    }
    // The edit field is restored because rebuilding the entries can change what it shows.
    SetWindowTextW(combo, edit.c_str());
    g_applying = false;
}

void OnComboNotify(HWND page, WORD code)
{
    HWND combo = GetDlgItem(page, IDC_SEARCH_PATHS);
    SettingsPageState &state = GetSettingsPageState();
    // CB_GETCURSEL returns -1 when no entry is selected, as after typing. The slot chosen last is
    // kept then, so the edit still goes to the right entry.
    const int current = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    if (current >= 0 && current < kSlots)
        state.selectedSlot = current;
    switch (code) {
    case CBN_EDITCHANGE:
        if (g_applying)
            return;
        state.editPending = true;
        // Each keystroke is stored without the path checks, since a half-typed path would fail
        // them. The strict pass follows when the list opens or the focus leaves.
        ApplySearchPathText(combo, WithoutDisplayPrefix(EditText(combo)), false);
        return;
    case CBN_DROPDOWN:
    case CBN_KILLFOCUS: {
        // Leaving the field without typing changes nothing. Opening the list goes on regardless,
        // because its entries need their labels.
        if (code == CBN_KILLFOCUS && !state.editPending)
            return;
        state.editPending = false;
        const std::wstring text = WithoutDisplayPrefix(EditText(combo));
        // Empty text needs no strict pass: the keystroke that emptied the field has already
        // cleared the slot.
        if (!text.empty())
            ApplySearchPathText(combo, text, true);
        if (code == CBN_DROPDOWN)
            RelabelEntries(combo);
        return;
    }
    default:
        return;
    }
}

void OnAddFolder(HWND page)
{
    std::wstring folder;
    if (!ChooseFolder(folder, page))
        return;
    HWND combo = GetDlgItem(page, IDC_SEARCH_PATHS);
    const int current = static_cast<int>(SendMessageW(combo, CB_GETCURSEL, 0, 0));
    // The chosen folder replaces the selected entry, or the first one when none is selected. The
    // slot is set before ApplySearchPathText, which reads it from the page state.
    GetSettingsPageState().selectedSlot = current >= 0 && current < kSlots ? current : 0;
    g_applying = true;
    SetWindowTextW(combo, folder.c_str());
    g_applying = false;
    ApplySearchPathText(combo, folder, true);
}

INT_PTR CALLBACK SettingsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        FitDialog(50, page, true);
        PlaceSheet(page);
        NotifyDialogOpened(page, IDD_MANAGER_SETTINGS);
        return TRUE;
    case WM_NOTIFY:
        switch (reinterpret_cast<const NMHDR *>(lParam)->code) {
        case PSN_SETACTIVE:
            LayoutSheet(page);
            OnSettingsActive(page);
            return TRUE;
        case PSN_KILLACTIVE:
            OnSettingsInactive(page);
            SetWindowLongPtrW(page, DWLP_MSGRESULT, FALSE);
            return TRUE;
        case PSN_HELP:
            ShowHelpText(IDS_HELP_SETTINGS_CAPTION, IDS_HELP_SETTINGS, page);
            return TRUE;
        default:
            return FALSE;
        }
    case WM_COMMAND: {
        const WORD id = LOWORD(wParam);
        if (id == IDC_SEARCH_PATHS) {
            OnComboNotify(page, HIWORD(wParam));
            return TRUE;
        }
        if (id >= IDC_LANGUAGE_ENGLISH && id <= IDC_LANGUAGE_ENGLISH + 2 && HIWORD(wParam) == BN_CLICKED) {
            // The Swedish button is not an automatic radio button, so the click handler sets all
            // three states itself.
            for (int i = 0; i < 3; ++i)
                CheckDlgButton(page, IDC_LANGUAGE_ENGLISH + i,
                               IDC_LANGUAGE_ENGLISH + i == id ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        }
        switch (id) {
        case IDC_SEARCH_NEW:
            // Records the paths as scanned, so that CloseManager does not scan them a second time
            // when nothing changes afterwards.
            GetManagerState().searchPathCopy = JoinedSearchPaths();
            ScanCatalogue(GetCatalogue(), page);
            return TRUE;
        case IDC_SET_LOCAL_TIME:
            RunLocalTimeDialog(page);
            return TRUE;
        case IDC_ADD_PATH:
            OnAddFolder(page);
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_DESTROY:
        // On Cancel the button is still there. Its handle must be cleared, or AddSwedishButton
        // would take the old one for present the next time the sheet opens.
        if (GetManagerState().swedishButton) {
            DestroyWindow(GetManagerState().swedishButton);
            GetManagerState().swedishButton = nullptr;
        }
        RememberPosition(GetParent(page));
        return FALSE;
    default:
        return FALSE;
    }
}

// After the sheet: rescan when the paths changed, save, apply the language, refresh above.
void CloseManager(HWND owner)
{
    ManagerState &m = GetManagerState();
    // Runs whichever button closed the sheet. With the sheet handle cleared, CloseManagerAsOk does
    // nothing until the next opening.
    m.open = false;
    m.sheet = nullptr;
    m.pageNesting = 0;
    AppConfig &config = GetAppConfig();
    // Done before both comparisons below, so that they see the paths in their final form.
    CanonicalSearchPaths(config);
    // Stored whenever they differ from what is stored: "Search New" has scanned them already
    // and refreshed the copy below, but not stored them.
    std::wstring stored;
    if (!SettingsRegistry().ReadText(L"Folders", 4096, stored) || stored != JoinedSearchPaths())
        SaveFolders(config);
    // The copy dates from the opening or the last search; equal text means that the catalogue
    // already matches these paths.
    if (JoinedSearchPaths() != m.searchPathCopy)
        ScanCatalogue(GetCatalogue(), owner);
    SaveAll(config);
    LanguageInfo &language = LanguageRecord();
    // The settings page changes only the configured code; the language takes effect here, after
    // the page windows are gone.
    language.code = config.languageCode;
    ApplyLanguage(language);
    // Called last, so the hook finds the catalogue, settings and language already up to date.
    if (g_closedHook)
        g_closedHook();
}

}  // namespace

ManagerState &GetManagerState()
{
    static ManagerState state;
    return state;
}

SettingsPageState &GetSettingsPageState()
{
    static SettingsPageState state;
    return state;
}

void SetManagerClosedHook(std::function<void()> hook)
{
    g_closedHook = std::move(hook);
}

std::wstring JoinedSearchPaths()
{
    const AppConfig &config = GetAppConfig();
    std::wstring text;
    for (int i = 0; i < config.folderCount && i < kMaxFolders; ++i) {
        if (i)
            text += L';';
        text += config.folders[i];
    }
    return text;
}

std::wstring JoinSearchPathEntries(const std::array<std::wstring, 9> &entries)
{
    std::wstring joined = entries[0];
    // Empty slots add nothing, not even a separator: "C:\A", an empty slot and "D:\B" give
    // "C:\A;D:\B".
    for (size_t i = 1; i < entries.size(); ++i)
        if (!entries[i].empty())
            joined += L";" + entries[i];
    return joined;
}

std::wstring WithoutDisplayPrefix(const std::wstring &text)
{
    // The marked form has three characters in front, as in "*3|", because slot numbers have one
    // digit. A bare "*3|" stands for an empty slot.
    if (!text.empty() && text[0] == L'*')
        return text.size() > 3 ? text.substr(3) : std::wstring();
    // A path such as "C:\A" has a colon in second place and passes unchanged; Windows does not
    // allow "|" in file names.
    if (text.size() >= 2 && text[1] == L'|')
        return text.substr(2);
    return text;
}

void ApplySearchPathText(HWND combo, const std::wstring &input, bool strict)
{
    AppConfig &config = GetAppConfig();
    const int slot = GetSettingsPageState().selectedSlot;
    std::wstring text = input;
    // The strict pass compares canonical forms, so different spellings of one folder are
    // recognised. The slot being edited is left out, as it would match itself.
    if (strict && !text.empty()) {
        text = path::CanonicalFolder(text);
        // Slots are compared with slots: the search paths themselves are kept without gaps.
        for (int i = 0; i < kSlots; ++i) {
            const std::wstring other = WithoutDisplayPrefix(ComboEntry(combo, i));
            if (i == slot || other.empty())
                continue;
            const std::wstring p = path::CanonicalFolder(other);
            // With "D:\Caches" in another slot, "D:\Caches\Old" is turned down. The entry and the
            // configuration then stay as they were.
            if (path::SameText(text, p) || path::IsInsideFolder(text, p))
                return;  // already covered by another search path
        }
    }
    // A drive root keeps its separator ("C:" alone would name the drive's current folder).
    if (!text.empty() && text.back() == L'\\' && !(text.size() == 3 && text[1] == L':'))
        text.pop_back();

    // Setting the window text moves the caret to the start. The selection is saved and restored,
    // or typing would continue at the front after each keystroke.
    DWORD selStart = 0, selEnd = 0;
    SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&selStart), reinterpret_cast<LPARAM>(&selEnd));
    g_applying = true;
    SetComboEntry(combo, slot, text);
    SetWindowTextW(combo, text.c_str());
    SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(selStart, selEnd));
    g_applying = false;

    // The folder list is rebuilt from all nine entries and not patched at one index, since empty
    // slots make slot numbers differ from positions in the list.
    std::array<std::wstring, 9> entries;
    for (int i = 0; i < kSlots; ++i)
        entries[static_cast<size_t>(i)] = WithoutDisplayPrefix(ComboEntry(combo, i));
    SetFolderList(config, JoinSearchPathEntries(entries));
}

void CloseManagerAsOk()
{
    // Posted and not sent, so a caller inside one of the sheet's own message handlers returns
    // before the windows are destroyed.
    if (HWND sheet = GetManagerState().sheet)
        PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
}

void OpenManager(HWND owner, int startPage)
{
    ManagerState &m = GetManagerState();
    // The sheet is modal but still dispatches messages, so a second request can arrive while it is
    // open; it is ignored.
    if (m.open)
        return;
    m.open = true;
    m.pageNesting = 0;
    // Taken before any page can edit the paths; CloseManager compares against it.
    m.searchPathCopy = JoinedSearchPaths();

    const std::wstring settingsTitle = LoadText(IDS_SETTINGS);
    // The sheet is titled like the toolbar button that opens it.
    const std::wstring caption = LoadText(IDS_TIP_MANAGER);
    PROPSHEETPAGEW pages[2]{};
    pages[0].dwSize = sizeof(PROPSHEETPAGEW);
    pages[0].dwFlags = PSP_HASHELP;
    pages[0].hInstance = ResourceInstance();
    pages[0].pszTemplate = MAKEINTRESOURCEW(IDD_MANAGER_TREE_PAGE);
    pages[0].pfnDlgProc = TreePageProc;
    // The second page starts as a copy and replaces what differs. Its title comes from the text
    // loaded above, while the first page uses the title in its template.
    pages[1] = pages[0];
    pages[1].dwFlags = PSP_HASHELP | PSP_USETITLE;
    pages[1].pszTemplate = MAKEINTRESOURCEW(IDD_MANAGER_SETTINGS);
    pages[1].pfnDlgProc = SettingsPageProc;
    pages[1].pszTitle = settingsTitle.c_str();

    PROPSHEETHEADERW header{};
    header.dwSize = sizeof(header);
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_HASHELP;
    header.hwndParent = owner;
    header.hInstance = ResourceInstance();
    header.pszCaption = caption.c_str();
    header.nPages = 2;
    // Any start page other than 1 opens the tree.
    header.nStartPage = startPage == 1 ? 1 : 0;
    header.ppsp = pages;
    // Returns only when the sheet is closed, so the local titles and page records live long
    // enough. The result is not needed, as closing does the same work after OK and Cancel.
    PropertySheetW(&header);
    CloseManager(owner);
}
