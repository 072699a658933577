// The manager's small dialogs, driven in-process as a user would fill them in.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "base/dialog_layout.h"
#include "base/progress.h"
#include "manager/manager_dialogs.h"
#include "tests/manager/manager_support.h"
#include "tests/settings/registry_fixture.h"
#include "tours/export_run.h"
#include "tours/tourmap.h"

using namespace mgrtest;

namespace {

// The dialogs run without a user: a test sets a hook that is called with the opened dialog's
// window, fills in the controls there and usually queues the command that closes it. Hooks and
// export options outlive a test, so TearDown resets them.
class Dialogs : public ManagerTest {
protected:
    void TearDown() override
    {
        // Hooks set by the tests capture their locals by reference, so they must be gone once the
        // test body has ended.
        SetDialogOpenedHook({});
        SetFolderChooserHook({});
        GetExportOptions() = ExportOptions{};
        ManagerTest::TearDown();
    }
    // Each opened dialog of the template gets the action.
    void OnDialog(UINT templateId, std::function<void(HWND)> action)
    {
        // Both values are copied into the hook, which runs after this call has returned. The id
        // test keeps the action away from dialogs of other templates.
        SetDialogOpenedHook([templateId, action](HWND d, UINT id) {
            if (id == templateId)
                action(d);
        });
    }
};

// A result of 0 has two causes, told apart by `refused`: an unchanged name ends quietly, while a
// name that cannot be used brings one message.
struct RenameCase {
    const char *name;
    const wchar_t *typed;
    int result;
    bool refused;
};

class RenameDialog : public Dialogs, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameDialog, TypedNames)
{
    const RenameCase &c = GetParam();
    OnDialog(IDD_RENAME, [&c](HWND d) {
        SetDlgItemTextW(d, IDC_NEW_NAME, c.typed);
        // Sent rather than posted, so the OK and its message box are over before the cancel is
        // queued. After an accepted name the cancel no longer changes the result.
        SendMessageW(d, WM_COMMAND, IDOK, 0);
        // A refused name leaves the dialog open for another try.
        PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    });
    std::wstring name = L"Harz";
    EXPECT_EQ(RunRenameDialog(nullptr, name), c.result);
    EXPECT_EQ(name, c.result ? std::wstring(c.typed) : L"Harz");
    EXPECT_EQ(messages.size(), c.refused ? 1u : 0u);
    // EXPECT does not stop the test, so the vector is checked again before its first element is
    // read.
    if (c.refused && !messages.empty()) {
        EXPECT_NE(messages[0].text.find(c.typed), std::wstring::npos) << "the message names what was typed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, RenameDialog,
    ::testing::Values(RenameCase{"equal_name_is_no_change", L"Harz", 0, false},
                      RenameCase{"new_name", L"Harz 2026", 1, false},
                      RenameCase{"only_case_changes", L"harz", 1, false},
                      RenameCase{"backslash", L"..\\Harz", 0, true},
                      RenameCase{"slash", L"a/b", 0, true},
                      RenameCase{"dot_dot", L"..", 0, true},
                      RenameCase{"drive", L"C:x", 0, true},
                      RenameCase{"forbidden_character", L"what?", 0, true},
                      RenameCase{"empty", L"", 0, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Dialogs, LocalTimeStoresTheOffsetEvenWhenTheClockIsRefused)
{
    struct Case {
        const char *name;
        bool ticked;
        const wchar_t *typed;
        float before, after;
    };
    // In the first row 1.0 is configured, 3 is typed, and the missing tick makes 255 the stored
    // value. In the last row the text gives no number, so 2.0 stays, yet the dialog still returns
    // a time.
    const Case cases[] = {{"unticked stores 255 whatever the edit shows", false, L"3", 1.0f, 255.0f},
                          {"ticked with 1.5", true, L"1.5", 255.0f, 1.5f},
                          {"unreadable text keeps the offset", true, L"abc", 2.0f, 2.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GetAppConfig().clockOffset = c.before;
        std::wstring shown;
        // The edit is read before anything is typed, so `shown` holds what the dialog made of the
        // configured offset.
        OnDialog(IDD_LOCAL_TIME, [&](HWND d) {
            wchar_t text[32] = {};
            GetDlgItemTextW(d, IDC_UTC_OFFSET, text, 32);
            shown = text;
            CheckDlgButton(d, IDC_SYNC_GPS, c.ticked ? BST_CHECKED : BST_UNCHECKED);
            SetDlgItemTextW(d, IDC_UTC_OFFSET, c.typed);
            PostMessageW(d, WM_COMMAND, IDOK, 0);
        });
        const TourTime set = RunLocalTimeDialog(nullptr);
        EXPECT_NE(set, 0u) << "ends with the time code of the moment set";
        // An offset of 1.0 shows as "1.00", while 255 shows as a plain "0".
        EXPECT_EQ(shown, c.before < 255.0f ? ui::FormatText(L"%.2f", c.before) : L"0");
        EXPECT_FLOAT_EQ(GetAppConfig().clockOffset, c.after);
        std::wstring stored;
        // This has to end the test on failure, because std::stof below throws when the text holds
        // no number.
        ASSERT_TRUE(SettingsRegistry().ReadText(L"GPSSyncTime", 64, stored)) << "the settings were saved";
        EXPECT_FLOAT_EQ(std::stof(stored), c.after);
    }
    OnDialog(IDD_LOCAL_TIME, [](HWND d) { PostMessageW(d, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(RunLocalTimeDialog(nullptr), 0u);
}

TEST_F(Dialogs, ExportChoicesAndAnExportThatWritesNothing)
{
    ExportOptions &options = GetExportOptions();
    options.kml = 1;
    // A character, not a number: '0' stands for GPX 1.0 and '1' for GPX 1.1.
    options.gpxVersion = '0';
    bool shownAsStored = false;
    OnDialog(IDD_TOUR_EXPORT, [&](HWND d) {
        // Evaluated before the hook changes a control. GPX is expected ticked although the test
        // does not set it, since it is on in the default options.
        shownAsStored = IsDlgButtonChecked(d, IDC_GPX_1_0) == BST_CHECKED &&
                        IsDlgButtonChecked(d, IDC_GPX_1_1) == BST_UNCHECKED &&
                        IsDlgButtonChecked(d, IDC_EXPORT_KML) == BST_CHECKED &&
                        IsDlgButtonChecked(d, IDC_EXPORT_GPX) == BST_CHECKED;
        for (int id : {IDC_EXPORT_GPX, IDC_EXPORT_KML, IDC_EXPORT_LOC, IDC_EXPORT_TXT, IDC_GPX_SPEED})
            CheckDlgButton(d, id, BST_UNCHECKED);
        // Sending the command runs the dialog's own handling of the version button; ticking it
        // with CheckDlgButton would send no command.
        SendMessageW(d, WM_COMMAND, IDC_GPX_1_1, 0);
        PostMessageW(d, WM_COMMAND, IDOK, 0);
    });
    int folderAsked = 0;
    SetFolderChooserHook([&] {
        ++folderAsked;
        return dir.Path();
    });
    MakeList(dir.File(L"list.TUR"));
    TOURMAP tour(L"list", dir.File(L"list.TUR"));
    tour.type = kItemCacheList;
    EXPECT_EQ(ExportTour(nullptr, &tour, true), 1);
    EXPECT_TRUE(shownAsStored);
    EXPECT_EQ(folderAsked, 1) << "the folder is still asked for";
    EXPECT_EQ(options.gpx + options.kml + options.loc + options.txt + options.speedTag, 0u);
    EXPECT_EQ(options.gpxVersion, '1');
    // The chooser returns the folder without a trailing separator, and the export stores it with
    // one.
    EXPECT_EQ(options.folder, dir.Path() + L"\\");
    for (const wchar_t *ext : {L"gpx", L"kml", L"loc", L"txt"})
        EXPECT_FALSE(FileExists(dir.File(std::wstring(L"list.") + ext))) << "nothing written";

    // GPX 1.0 marked: the version follows; a cancelled folder choice ends with 0.
    OnDialog(IDD_TOUR_EXPORT, [](HWND d) {
        SendMessageW(d, WM_COMMAND, IDC_GPX_1_0, 0);
        CheckDlgButton(d, IDC_EXPORT_GPX, BST_CHECKED);
        PostMessageW(d, WM_COMMAND, IDOK, 0);
    });
    // An empty path stands for a cancelled choice.
    SetFolderChooserHook([] { return std::wstring(); });
    EXPECT_EQ(ExportTour(nullptr, &tour, true), 0);
    // The choices made in the dialog are kept although the export then ended with 0; the folder of
    // the first export is not.
    EXPECT_EQ(options.gpxVersion, '0');
    EXPECT_EQ(options.gpx, 1u);
    EXPECT_TRUE(options.folder.empty());
    EXPECT_FALSE(FileExists(dir.File(L"list.gpx")));

    OnDialog(IDD_TOUR_EXPORT, [](HWND d) { PostMessageW(d, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(ExportTour(nullptr, &tour, true), 0);
}

TEST_F(Dialogs, ImportPauseEndsByItself)
{
    int opened = 0;
    // The action only counts and queues no closing command, so the call below returns only if the
    // dialog ends by itself.
    OnDialog(IDD_EMPTY_PAUSE, [&](HWND) { ++opened; });
    RunImportPause(nullptr);
    EXPECT_EQ(opened, 1);
}

TEST_F(Dialogs, DescriptionShowsTheStoredNote)
{
    MakeList(dir.File(L"noted.TUR"));
    TOURMAP tour(L"noted", dir.File(L"noted.TUR"));
    ASSERT_TRUE(SetTourNote(&tour, L"Bring a torch."));
    std::wstring name, note;
    OnDialog(IDD_DESCRIPTION, [&](HWND d) {
        wchar_t text[200] = {};
        GetDlgItemTextW(d, IDC_NAME, text, 200);
        name = text;
        // The buffer is used again here, so the name had to be copied out first.
        GetDlgItemTextW(d, IDC_DESCRIPTION, text, 200);
        note = text;
        PostMessageW(d, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(RunDescriptionDialog(nullptr, &tour), 1);
    EXPECT_EQ(name, L"noted");
    EXPECT_EQ(note, L"Bring a torch.");
}

TEST(Progress, ValuesAbove100ShowAFullBar)
{
    auto record = OpenProgress(L"Scanning tours...", nullptr);
    ASSERT_TRUE(record && record->window);
    HWND bar = GetDlgItem(record->window, IDC_PROGRESS_BAR);
    SetProgress(40, *record);
    // Messages are pumped until the bar shows the value or the wait runs out; the check that
    // follows then reports the position really reached.
    PumpUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 40; }, 2000);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 40);
    SetProgress(150, *record);
    PumpUntil([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 100; }, 2000);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 100);
    // Sent, so the close has been handled when the next line looks at the record, which the test
    // still holds.
    SendMessageW(record->window, UM_CLOSEPROGRESS, 0, 0);
    EXPECT_EQ(record->closed, 1u);
}

}  // namespace
