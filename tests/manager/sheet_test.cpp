// The manager sheet itself: both pages on the screen, the Settings page's search paths,
// language buttons and "Search New".
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <gtest/gtest.h>

#include <array>

#include "base/dialog_layout.h"
#include "base/language.h"
#include "manager/manager_dialogs.h"
#include "manager/manager_sheet.h"
#include "manager/manager_tree.h"
#include "manager/scan.h"
#include "tests/manager/manager_support.h"
#include "tests/support/screenshot_png.h"

using namespace mgrtest;

namespace {


// Runs the manager; `script` runs once its first page is up, from the sheet's own loop, and
// ends by pressing a button of the sheet.
class Sheet : public ManagerTest {
protected:
    // The opened hook captures this fixture. It has to be emptied before the fixture goes, or a
    // dialog opened by a later test would call into a destroyed object.
    void TearDown() override
    {
        SetDialogOpenedHook({});
        SetFolderChooserHook({});
        ManagerTest::TearDown();
    }
    // OpenManager returns once the sheet has closed, so the script has to be started from inside.
    // The hook notes the first page and starts a timer, whose callback runs the script from the
    // sheet's message loop. A script that presses no button keeps this call from returning.
    // Scripts may capture locals by reference, since they run before Run ends.
    void Run(int startPage, std::function<void(HWND sheet, HWND page)> script)
    {
        script_ = std::move(script);
        ran_ = false;
        SetDialogOpenedHook([this](HWND page, UINT id) {
            // The hook is called again when the second page or another dialog opens; the script
            // must run only for the first page of the manager.
            if (ran_ || (id != IDD_MANAGER_TREE_PAGE && id != IDD_MANAGER_SETTINGS))
                return;
            ran_ = true;
            page_ = page;
            // A timer callback takes no pointer of its own and its lambda may not capture, so the
            // fixture reaches it through this static member.
            current_ = this;
            // The delay matters: while the hook runs, the page is only just being opened, and the
            // script needs the finished sheet with its loop running.
            SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR timer, DWORD) {
                // The timer repeats until it is killed. That has to happen before the script,
                // which can handle messages itself and would otherwise be started a second time.
                KillTimer(nullptr, timer);
                current_->script_(GetParent(current_->page_), current_->page_);
            });
        });
        OpenManager(nullptr, startPage);
        // Guards against a hook that was not called, which would leave all the checks inside the
        // script unexecuted and the test green.
        EXPECT_TRUE(ran_);
        EXPECT_FALSE(GetManagerState().open);
    }
    // Selecting a page creates it if it has not been shown yet, so the window is asked for only
    // afterwards.
    static HWND SettingsPage(HWND sheet)
    {
        PropSheet_SetCurSel(sheet, nullptr, 1);
        return PropSheet_GetCurrentPageHwnd(sheet);
    }
    // Posted, not sent: the button takes effect after the script has returned to the loop, so the
    // sheet does not close beneath the running script.
    static void Press(HWND sheet, int button) { PostMessageW(sheet, PSM_PRESSBUTTON, button, 0); }

    std::function<void(HWND, HWND)> script_;
    // Static because the timer callback that sets it cannot capture the fixture. A test has to
    // reset it before starting that timer.
    static bool endedByTest_;
    bool ran_ = false;
    HWND page_ = nullptr;
    static Sheet *current_;
};
Sheet *Sheet::current_ = nullptr;
bool Sheet::endedByTest_ = false;

// Reads the texts of the drop-down list, not the edit field. Entries have to stay below 300
// characters, since CB_GETLBTEXT is not told the buffer's size.
std::vector<std::wstring> Entries(HWND combo)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < SendMessageW(combo, CB_GETCOUNT, 0, 0); ++i) {
        wchar_t text[300] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        out.push_back(text);
    }
    return out;
}

TEST_F(Sheet, BothPagesOnTheScreenWithTheImportedListSelected)
{
    MakeList(dir.File(L"GeoCaches\\Harz.TUR"));
    MakeList(dir.File(L"GeoCaches\\Rund um Ulm.TUR"));
    MakeList(dir.File(L"GeoCaches\\Archive\\2025 Sommer.TUR"), true, false);
    MakeList(dir.File(L"Walks\\Sonntag.TUR"));
    SetSearchPaths({dir.Path(), L"D:\\Maps"});
    ScanCatalogue(GetCatalogue(), nullptr);
    SelectListInManager(CacheList(L"Harz"));
    // Clears the folder state of earlier runs, so that the tree starts without stored digits and
    // the value checked at the end comes from this run.
    WriteTreeState(L"PMan", L"");
    Run(0, [&](HWND sheet, HWND) {
        HWND tree = ManagerTreeWindow();
        ASSERT_NE(tree, nullptr);
        // Each node is expanded before the next visible one is asked for, so its children are
        // visited too. One pass therefore opens the whole tree.
        for (HTREEITEM n = TreeView_GetRoot(tree); n; n = TreeView_GetNextVisible(tree, n))
            TreeView_Expand(tree, n, TVE_EXPAND);
        HTREEITEM harz = FindItemNode(tree, CacheList(L"Harz"));
        ASSERT_NE(harz, nullptr);
        TreeView_SelectItem(tree, harz);
        EXPECT_EQ(NodeLabel(tree, harz), L"*#Harz");
        RECT r;
        GetWindowRect(sheet, &r);
        EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXVIRTUALSCREEN) / 2) << "half the screen";
        screenshots::SaveWindow(sheet, L"manager_geocache");
        // Switching pages here is what makes the tree page store its state; OK is pressed only
        // from the settings page.
        HWND settings = SettingsPage(sheet);
        ASSERT_NE(settings, nullptr);
        EXPECT_EQ(ManagerTreeWindow(), nullptr) << "the tree lives while its page is shown";
        // The list holds one entry for each of the nine slots, used or empty, although only two
        // paths are set.
        EXPECT_EQ(Entries(GetDlgItem(settings, IDC_SEARCH_PATHS)).size(), 9u);
        screenshots::SaveWindow(sheet, L"manager_settings");
        Press(sheet, PSBTN_OK);
    });
    // The two digits are visible and expanded. The second is 1 because the loop in the script
    // opened the folder.
    EXPECT_NE(ReadTreeState(L"PMan").find(L"GeoCaches;11"), std::wstring::npos) << "stored when the page was left";

    // The German library gives the same sheet in the default language.
    LanguageInfo &language = LanguageRecord();
    language.code = L"DEU";
    ApplyLanguage(language);
    GetAppConfig().languageCode = L"DEU";
    Run(1, [&](HWND sheet, HWND) {
        screenshots::SaveWindow(sheet, L"manager_settings_de");
        PropSheet_SetCurSel(sheet, nullptr, 0);
        screenshots::SaveWindow(sheet, L"manager_geocache_de");
        Press(sheet, PSBTN_CANCEL);
    });
    // The language record and the configuration are shared by the whole process, so both are put
    // back for the tests that follow.
    language.code = L"";
    GetAppConfig().languageCode = L"";
    ApplyLanguage(language);
}

TEST_F(Sheet, SpaceInTheTreeClosesTheManager)
{
    MakeList(dir.File(L"GeoCaches\\Harz.TUR"));
    SetSearchPaths({dir.Path()});
    ScanCatalogue(GetCatalogue(), nullptr);
    WriteTreeState(L"PMan", L"");
    Run(0, [&](HWND sheet, HWND) {
        HWND tree = ManagerTreeWindow();
        ASSERT_NE(tree, nullptr);
        TreeView_Expand(tree, TreeView_GetRoot(tree), TVE_EXPAND);
        SetFocus(tree);
        // Sent straight to the tree window, so the key reaches it even if the focus could not be
        // set.
        SendMessageW(tree, WM_KEYDOWN, VK_SPACE, 0);
        // Should Space not close it, the test ends the sheet itself after a while.
        endedByTest_ = false;
        // The timer belongs to the sheet's window and goes with it. A sheet closed by Space within
        // five seconds leaves the flag false, and in the other case the posted Cancel still lets
        // Run return.
        SetTimer(sheet, 1, 5000, [](HWND s, UINT, UINT_PTR t, DWORD) {
            KillTimer(s, t);
            endedByTest_ = true;
            PostMessageW(s, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        });
    });
    EXPECT_FALSE(endedByTest_) << "Space closed the manager";
}

TEST_F(Sheet, SearchPathsOfTheSettingsPage)
{
    SetSearchPaths({L"c:\\tours"});
    Run(1, [&](HWND sheet, HWND page) {
        HWND combo = GetDlgItem(page, IDC_SEARCH_PATHS);
        AppConfig &config = GetAppConfig();
        SettingsPageState &state = GetSettingsPageState();
        EXPECT_EQ(Entries(combo)[0], L"c:\\tours");

        // Strict: a folder covered by another slot changes nothing; one that only begins
        // with the same letters is accepted.
        state.selectedSlot = 2;
        ApplySearchPathText(combo, L"C:\\Tours", true);
        // Slot 0 holds c:\tours, which covers this folder and also the same path in other case, so
        // the count stays 1. C:\Tours2 passes because the match has to end at a separator.
        ApplySearchPathText(combo, L"C:\\Tours\\Sub\\", true);
        EXPECT_EQ(config.folderCount, 1);
        ApplySearchPathText(combo, L"C:\\Tours2", true);
        ASSERT_EQ(config.folderCount, 2);
        // The configuration keeps its folders without gaps: slot 2 of the list is entry 1 here, as
        // slot 1 is empty.
        EXPECT_EQ(config.folders[1], L"C:\\Tours2");
        EXPECT_EQ(Entries(combo)[2], L"C:\\Tours2");

        // Typing D:\Maps\ into slot 3 stores D:\Maps; deleting the text empties it at once.
        SendMessageW(combo, CB_SETCURSEL, 3, 0);
        SetWindowTextW(combo, L"D:\\Maps\\");
        // The notification is sent by hand, as the control does when the user types. The page
        // takes the slot from the list's current selection, which moves selectedSlot from 2 to 3.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SEARCH_PATHS, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(combo));
        EXPECT_EQ(state.selectedSlot, 3);
        EXPECT_TRUE(state.editPending);
        EXPECT_EQ(Entries(combo)[3], L"D:\\Maps");
        EXPECT_EQ(JoinedSearchPaths(), L"c:\\tours;C:\\Tours2;D:\\Maps");
        SetWindowTextW(combo, L"");
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SEARCH_PATHS, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(combo));
        EXPECT_EQ(Entries(combo)[3], L"");
        // Emptying slot 3 removes its path and leaves no trailing semicolon behind.
        EXPECT_EQ(JoinedSearchPaths(), L"c:\\tours;C:\\Tours2");

        // Opening the list numbers the entries and marks the selected slot.
        SendMessageW(combo, CB_SETCURSEL, 2, 0);
        // The numbers start at 1, so slot 2 shows as *3 and empty slots keep their number with no
        // text. They are meant for display and must not get into the stored paths.
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SEARCH_PATHS, CBN_DROPDOWN), reinterpret_cast<LPARAM>(combo));
        const std::vector<std::wstring> labels = Entries(combo);
        ASSERT_EQ(labels.size(), 9u);
        EXPECT_EQ(labels[0], L"1|c:\\tours");
        EXPECT_EQ(labels[1], L"2|");
        EXPECT_EQ(labels[2], L"*3|C:\\Tours2");
        EXPECT_EQ(labels[8], L"9|");
        SetWindowTextW(combo, L"*3|E:\\Typed");
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_SEARCH_PATHS, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(combo));
        // The text still carries the label's prefix, as it does when the user edits an opened
        // entry. Slot 2 again lands in entry 1.
        EXPECT_EQ(config.folders[1], L"E:\\Typed") << "stored without the prefix";

        // "Add" puts the chosen folder into the selected slot, strictly.
        SetFolderChooserHook([] { return std::wstring(L"c:\\TOURS\\deeper"); });
        SendMessageW(combo, CB_SETCURSEL, 2, 0);
        SendMessageW(page, WM_COMMAND, IDC_ADD_PATH, 0);
        // The refused folder leaves the slot's old content in place instead of emptying it.
        EXPECT_EQ(JoinedSearchPaths(), L"c:\\tours;E:\\Typed") << "inside slot 1's path";
        SetFolderChooserHook([] { return std::wstring(L"F:\\New"); });
        SendMessageW(combo, CB_SETCURSEL, 2, 0);
        SendMessageW(page, WM_COMMAND, IDC_ADD_PATH, 0);
        EXPECT_EQ(JoinedSearchPaths(), L"c:\\tours;F:\\New");
        // Cancel does not take the path changes back: the check after Run expects them in the
        // registry all the same.
        Press(sheet, PSBTN_CANCEL);
    });
    std::wstring stored;
    ASSERT_TRUE(SettingsRegistry().ReadText(L"Folders", 1200, stored)) << "changed paths are stored at the close";
    EXPECT_EQ(stored, L"c:\\tours;F:\\New");
}

// Paths edited and scanned with "Search New" are stored when the manager closes with OK,
// canonical; the "covered" rule compares slots with slots.
TEST_F(Sheet, EditedPathsScannedWithSearchNewAreStoredOnOk)
{
    SetSearchPaths({L"C:\\Z"});
    // Puts C:\Z into the registry first, so the value read at the end can only match if closing
    // the manager wrote it again.
    SaveFolders(GetAppConfig());
    Run(1, [&](HWND sheet, HWND page) {
        HWND combo = GetDlgItem(page, IDC_SEARCH_PATHS);
        SettingsPageState &state = GetSettingsPageState();
        state.selectedSlot = 2;
        ApplySearchPathText(combo, L"C:\\A", true);
        ASSERT_EQ(JoinedSearchPaths(), L"C:\\Z;C:\\A") << "slot 1 stays empty";
        state.selectedSlot = 1;
        ApplySearchPathText(combo, L"C:\\A\\sub", true);
        // The slots are C:\Z, empty, C:\A, but the packed folder list is C:\Z, C:\A. Comparing by
        // packed index would take C:\A for slot 1's own path and let the sub-folder in.
        EXPECT_EQ(JoinedSearchPaths(), L"C:\\Z;C:\\A") << "covered by slot 3";
        state.selectedSlot = 2;
        ApplySearchPathText(combo, L"C:\\A\\own", true);
        // A slot is not compared with itself, so its path can be narrowed from C:\A to a folder
        // inside it.
        EXPECT_EQ(JoinedSearchPaths(), L"C:\\Z;C:\\A\\own") << "the slot's own sub-folder";
        state.selectedSlot = 0;
        // The parts "Old\.." and the final "." have to be resolved before storing, which leaves
        // only \New. The test creates neither folder.
        ApplySearchPathText(combo, dir.Path() + L"\\Old\\..\\New\\.", true);
        EXPECT_EQ(JoinedSearchPaths(), dir.Path() + L"\\New;C:\\A\\own");
        // The scan uses the edited paths before they are saved. It must not make them count as
        // stored, or OK would skip the write.
        SendMessageW(page, WM_COMMAND, IDC_SEARCH_NEW, 0);
        Press(sheet, PSBTN_OK);
    });
    std::wstring stored;
    ASSERT_TRUE(SettingsRegistry().ReadText(L"Folders", 1200, stored));
    EXPECT_EQ(stored, dir.Path() + L"\\New;C:\\A\\own") << "stored although Search New had scanned them";
}

TEST(SearchPathText, JoinAndPrefixes)
{
    std::array<std::wstring, 9> entries{L"", L"C:\\A", L"", L"D:\\B"};
    // An empty first slot still yields its leading semicolon, while later empty slots add nothing:
    // neither the gap in slot 2 nor the unused end shows up.
    EXPECT_EQ(JoinSearchPathEntries(entries), L";C:\\A;D:\\B");
    EXPECT_EQ(WithoutDisplayPrefix(L"*3|C:\\Tours"), L"C:\\Tours");
    EXPECT_EQ(WithoutDisplayPrefix(L"3|C:\\Tours"), L"C:\\Tours");
    EXPECT_EQ(WithoutDisplayPrefix(L"C:\\Tours"), L"C:\\Tours");
    // A lone star is what remains when the user deletes the rest of a label, and it must count as
    // an empty path.
    EXPECT_EQ(WithoutDisplayPrefix(L"*"), L"");
}

TEST_F(Sheet, SearchNewRescansAtOnceAndLanguageChangesWhenTheManagerCloses)
{
    SetSearchPaths({dir.Path()});
    ScanCatalogue(GetCatalogue(), nullptr);
    EXPECT_EQ(GetCatalogue().counts[kItemCacheList], 0);
    TempFolder program;
    // One byte is enough here, as the button depends on the file being there.
    WriteBytes(program.File(L"SWE.DLL"), TourBytes{0});
    const std::wstring oldModule = RawAppConfig().moduleDirectory;
    RawAppConfig().moduleDirectory = program.Path() + L"\\";
    GetAppConfig().languageCode = L"";
    Run(1, [&](HWND sheet, HWND page) {
        // Written only after the manager has opened, so no earlier scan can have listed it.
        MakeList(dir.File(L"fresh.TUR"));
        SendMessageW(page, WM_COMMAND, IDC_SEARCH_NEW, 0);
        EXPECT_NE(CacheList(L"fresh"), nullptr) << "scanned at once";

        HWND swedish = GetDlgItem(page, IDC_LANGUAGE_ENGLISH + 2);
        ASSERT_NE(swedish, nullptr) << "shown when SWE.DLL is there";
        RECT german, swe;
        GetWindowRect(GetDlgItem(page, IDC_LANGUAGE_GERMAN), &german);
        GetWindowRect(swedish, &swe);
        // The third button is placed directly below the German one: same left edge, and its top
        // where the other ends.
        EXPECT_EQ(swe.left, german.left);
        EXPECT_EQ(swe.top, german.bottom);
        EXPECT_EQ(IsDlgButtonChecked(page, IDC_LANGUAGE_ENGLISH), BST_CHECKED);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_ENGLISH + 2, BN_CLICKED), reinterpret_cast<LPARAM>(swedish));
        // The click arrives as a message to the page, so the page itself has to take the mark off
        // the English button.
        EXPECT_EQ(IsDlgButtonChecked(page, IDC_LANGUAGE_ENGLISH), BST_UNCHECKED);
        EXPECT_EQ(LanguageRecord().code, L"") << "not before the page is left";
        // The choice moves in two steps. Leaving the page copies it to the configuration, and
        // closing the manager applies it to the language record. Changing the record earlier would
        // switch the language under an open sheet.
        PropSheet_SetCurSel(sheet, nullptr, 0);
        EXPECT_EQ(GetAppConfig().languageCode, L"SWE");
        // The button's window goes with its page, so the handle kept in the manager state must be
        // cleared too.
        EXPECT_EQ(GetManagerState().swedishButton, nullptr);
        EXPECT_EQ(LanguageRecord().code, L"") << "nor before the manager closes";
        Press(sheet, PSBTN_OK);
    });
    EXPECT_EQ(LanguageRecord().code, L"SWE");
    std::wstring stored;
    SettingsRegistry().ReadText(L"LAN", 64, stored);
    EXPECT_EQ(stored, L"SWE");

    // Without SWE.DLL there is no third button.
    DeleteFileW(program.File(L"SWE.DLL").c_str());
    Run(1, [&](HWND sheet, HWND page) {
        EXPECT_EQ(GetDlgItem(page, IDC_LANGUAGE_ENGLISH + 2), nullptr);
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_ENGLISH, BN_CLICKED), 0);
        Press(sheet, PSBTN_OK);
    });
    // English is stored as the empty code, so choosing it replaces the SWE set by the first run.
    EXPECT_EQ(GetAppConfig().languageCode, L"");
    // The module directory and the language are shared state. They are restored because the
    // temporary program folder goes away with this test.
    RawAppConfig().moduleDirectory = oldModule;
    LanguageRecord().code = L"";
    ApplyLanguage(LanguageRecord());
}

}  // namespace
