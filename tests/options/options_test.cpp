// The Options sheet on the real main window with the real views, and the language choice of
// the first start.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/language.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "manager/guidance_state.h"
#include "resources/resource_ids.h"
#include "tests/support/files.h"
#include "tests/support/screenshot_png.h"
#include "tours/tourmap.h"
#include "ui/options_sheet.h"
#include "views/navigation_view.h"
#include "views/roadbook.h"
#include "views/view_registry.h"
#include "views/view_select.h"
#include "views/view_set.h"

namespace {

constexpr int kApplyButton = 0x3021;  // the property sheet's own Apply button

// Serves the queue until it is empty and never waits for new messages. The tests call it after
// each action, so that posted work has run before they check anything.
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // The sheet gets each message first. One it took must not be dispatched a second time.
        // Keys reach the sheet this way, which the Escape case of OpenedTwiceShowsOneSheet depends
        // on.
        if (OptionsSheetMessage(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    ServeOptionsSheet();
}

// Reads the registry directly instead of AppConfig, so a test can tell "applied" from "saved". A
// missing key, a missing value and a value of another type all give nullopt.
std::optional<DWORD> StoredWord(const wchar_t *name)
{
    DWORD value = 0, size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKeyPath, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

// nullopt and an empty text mean different things here: for LAN, empty is a stored choice of
// English, while nullopt means that nothing was stored. The size goes in as bytes, 64 characters
// with the terminator; a longer text fails with ERROR_MORE_DATA and also reads as nullopt.
std::optional<std::wstring> StoredText(const wchar_t *name)
{
    wchar_t buffer[64] = {};
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKeyPath, name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(buffer);
}

// The code is held in two places, the configuration and the language record. Both are set before
// ApplyLanguage, so they cannot disagree. An empty code is English, "DEU" German.
void UseLanguage(const std::wstring &code)
{
    RawAppConfig().languageCode = code;
    LanguageRecord().code = code;
    ApplyLanguage(LanguageRecord());
}

// Visible top-level dialogs of this thread (the sheet is one).
int VisibleDialogs()
{
    int count = 0;
    // The callback must convert to a plain function pointer, so the lambda captures nothing and
    // gets the counter's address through the LPARAM. "#32770" is the window class of Windows
    // dialogs. Returning TRUE keeps the enumeration going to the last window.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM lp) -> BOOL {
            wchar_t cls[16] = {};
            GetClassNameW(w, cls, 16);
            if (IsWindowVisible(w) && wcscmp(cls, L"#32770") == 0)
                ++*reinterpret_cast<int *>(lp);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

// The window with its frame as the screen shows it, into build/screenshots/<name>.png.
std::wstring SaveWindowPicture(HWND window, const wchar_t *name)
{
    // A dialog is seen right after its WM_INITDIALOG, before it shows itself.
    ShowWindow(window, SW_SHOW);
    // RDW_UPDATENOW paints the frame, the window and its children before the call returns, instead
    // of leaving WM_PAINT messages for later.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // What was drawn reaches the screen while messages are served.
    Pump();
    return screenshots::SaveWindow(window, name, screenshots::Source::Screen, false);
}

// The limits 1 and 1000 are themselves allowed, so the cases sit on both sides of each: 0 and 1,
// 1000 and 1001. Blanks around the number are skipped, but the rest must be digits to the end, so
// "12m" gives nullopt and not 12. "0010" is decimal 10, not octal. The 23-digit case would
// overflow even 64 bits and has to be refused, not wrapped.
TEST(BoundedNumber, TakesWholeNumbersInTheRangeOnly)
{
    struct Case {
        const char *name;
        const wchar_t *text;
        std::optional<uint32_t> expected;
    };
    const Case cases[] = {
        {"lowest", L"1", 1u},
        {"highest", L"1000", 1000u},
        {"blanks around", L"  25\t", 25u},
        {"leading zeros", L"0010", 10u},
        {"zero", L"0", std::nullopt},
        {"one past the end", L"1001", std::nullopt},
        {"empty", L"", std::nullopt},
        {"only blanks", L"   ", std::nullopt},
        {"a sign", L"-5", std::nullopt},
        {"a fraction", L"2.5", std::nullopt},
        {"letters after digits", L"12m", std::nullopt},
        {"more digits than any word holds", L"99999999999999999999999", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseBoundedNumber(c.text, 1, 1000), c.expected) << c.name;
}

// The real main window, its views and a sheet opened by the Options command.
class OptionsSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetAppConfig();
        // The whole settings tree is deleted here and again in TearDown, so a run leaves nothing
        // of what the key held before.
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        // LAN only has to exist, even empty. Without it, creating the main window asks for the
        // language, as the FirstStart tests show, and no one would answer that dialog here.
        SettingsRegistry().WriteText(L"LAN", L"");  // settings of an earlier start
        UseLanguage(L"");
        AppConfig &config = RawAppConfig();
        config.optionsSheetStartPage = 0;
        config.trackDistance = kDefaultTrackDistance;
        config.trackInterval = kDefaultTrackInterval;
        // The old state goes first, so that GetAppState builds a new one and no bits of an earlier
        // test remain under the values set below.
        DestroyAppState();
        AppState &app = GetAppState();
        // The sum is 0x70000: the in-front bit 0x20000 and the upper row 0x40000 are set, the
        // lower row 0x80000 is clear. The unit in bits 14 and 15 is 0, so choosing imperial or
        // nautical is a real change.
        app.displayOptions = 0x30000 | 0x40000;
        // Bits 20 and 21, the coordinate format, stay 0; tests that need another format set it
        // themselves.
        app.viewFlags = 3u << 27;  // GeoCaching
        // Bit 0x20, the cache coordinates choice, is clear in this value. In the same way 0x10000,
        // course over ground, is clear in infoBarOptions below. The tests count on both starting
        // unmarked.
        app.navigationOptions = 0xc800;
        app.infoBarOptions = 0x8285;
        // The stored defaults: distance, distance, symbol, name, height.
        const uint32_t columns[6] = {1 | 45 << 4, 2 | 45 << 4, 3 | 30 << 4, 4 | 140 << 4, 5 | 30 << 4, 0};
        // Each word holds the column kind in its low four bits and a second number above them: 4 |
        // 140 << 4 is 0x8C4, since << binds tighter than |. Kind 4 is the name column, the one
        // NameHeader looks for. The sixth slot stays 0.
        std::copy(columns, columns + 6, app.columns);
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs.
        ASSERT_TRUE(RegisterMainWindowClass(GetModuleHandleW(nullptr)));
        window_ = CreateWindowExW(0, L"Halvern", L"Halvern", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 480,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // Without the timer no periodic tick gets between a test's action and its checks while
        // Pump serves messages.
        KillTimer(window_, kTickTimer);
        ShowWindow(window_, SW_SHOW);
        Pump();
    }
    void TearDown() override
    {
        // The hooks go first. They hold references to local variables of the test body, which no
        // longer exist at this point, so a message or dialog during the cleanup must not reach
        // them.
        ui::SetMessageHook(nullptr);
        SetDialogOpenedHook(nullptr);
        AppConfig &config = RawAppConfig();
        // Some tests end with the sheet open, and a failed ASSERT can leave it open too. The
        // handle may also be stale, hence the IsWindow check.
        if (config.optionsSheet && IsWindow(config.optionsSheet))
            DestroyWindow(config.optionsSheet);
        // These fields are what SheetClosed and Open look at. The configuration outlives the test,
        // so they are reset by hand for the next one.
        config.optionsSheet = nullptr;
        config.optionsSheetOpen = 0;
        config.optionsSheetPage = 0;
        config.optionsSheetCloseRequest = 0;
        // A test may have pointed this at a TOURMAP on its own stack. That list is gone by now, so
        // the pointer is cleared before the views are ended.
        GetGuidanceState().selectedList = nullptr;
        if (MainWindowContext *context = MainContext(window_))
            context->creationComplete = 0;
        // The views end while the main window still exists. The guidance and application states go
        // last, after Pump has served what the window's destruction left in the queue.
        EndViews();
        DestroyWindow(window_);
        Pump();
        DestroyGuidanceState();
        DestroyAppState();
        UseLanguage(L"");
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
    }

    // Goes through the menu command, as a user would. The sheet is modeless, so SendMessageW
    // returns while it is open. With a sheet already open the result is that same sheet's handle.
    HWND Open()
    {
        SendMessageW(window_, WM_COMMAND, IDM_OPTIONS, 0);
        Pump();
        return RawAppConfig().optionsSheet;
    }
    // Asked anew on each use, because the handle changes when another page is shown. Click, Type
    // and Marked therefore reach controls of the shown page only.
    HWND Page() const { return PropSheet_GetCurrentPageHwnd(RawAppConfig().optionsSheet); }
    // BM_CLICK acts like a mouse click: the button changes its own mark and notifies the page.
    // Setting the mark directly would skip the page's handling of the click.
    void Click(int id)
    {
        SendMessageW(GetDlgItem(Page(), id), BM_CLICK, 0, 0);
        Pump();
    }
    // Selects the whole text and replaces it, so the field holds exactly the given text
    // afterwards; an empty text clears it. The edit control reports the change to its page as it
    // does for typing.
    void Type(int id, const wchar_t *text)
    {
        HWND field = GetDlgItem(Page(), id);
        SendMessageW(field, EM_SETSEL, 0, -1);
        SendMessageW(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
        Pump();
    }
    bool Marked(int id) const { return IsDlgButtonChecked(Page(), id) == BST_CHECKED; }
    // Page 0 is the presentation page, page 1 the info bar page. Leaving a page applies its
    // changes, so this call can alter settings as well as the view.
    void ShowPage(int index)
    {
        PropSheet_SetCurSel(RawAppConfig().optionsSheet, nullptr, index);
        Pump();
    }
    // Messages are pumped before the return, so SheetClosed can be asked right after a button that
    // closes the sheet.
    void Press(int button)
    {
        PropSheet_PressButton(RawAppConfig().optionsSheet, button);
        Pump();
    }
    // Closed means that the flag, the handle and the count of created pages are all back at zero.
    // The count is 1 after opening and 2 once the other page has been shown.
    bool SheetClosed() const
    {
        const AppConfig &config = RawAppConfig();
        return !config.optionsSheetOpen && !config.optionsSheet && config.optionsSheetPage == 0;
    }
    // The unit sits in bits 14 and 15: 1 is imperial, 2 nautical. The start value 0x70000 with
    // imperial is 0x74000; shifted by 14 that is 0x1D, and the low two bits give 1.
    static uint32_t Unit() { return (GetAppState().displayOptions >> 14) & 3; }

    HWND window_ = nullptr;
};

// Reads the header from the list control itself, since the tests want to know whether the control
// was rebuilt. If no column shows the name, the text returned makes the comparison fail with a
// readable reason.
std::wstring NameHeader(NavigationView &view)
{
    for (int c = 0; c < 6; ++c) {
        if (view.KindOfColumn(c) != kColumnName)
            continue;
        wchar_t text[64] = {};
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT;
        column.pszText = text;
        column.cchTextMax = 64;
        ListView_GetColumn(view.ListControl(), c, &column);
        return text;
    }
    return L"(no name column)";
}

// Puts a marker text into the header. If the marker is gone later, the headers were built again;
// if it is still there, they were left alone. The const_cast is fine because setting a column only
// reads the text.
void SetNameHeader(NavigationView &view, const wchar_t *text)
{
    for (int c = 0; c < 6; ++c)
        if (view.KindOfColumn(c) == kColumnName) {
            LVCOLUMNW column{};
            column.mask = LVCF_TEXT;
            column.pszText = const_cast<wchar_t *>(text);
            ListView_SetColumn(view.ListControl(), c, &column);
        }
}

TEST_F(OptionsSheet, ImperialRebuildsTheShownRoadbookAndOnlySetsTheUnitOtherwise)
{
    auto *navigation = dynamic_cast<NavigationView *>(Views().navigation);
    ASSERT_NE(navigation, nullptr);
    TOURMAP list(L"Harz", L"C:\\nowhere\\Harz.TUR");
    GetGuidanceState().selectedList = &list;

    SelectView(IDM_VIEW_ROADBOOK, true);
    Pump();
    ASSERT_TRUE(IsViewActive(navigation));
    ASSERT_EQ(NameHeader(*navigation), L"Harz");
    SetNameHeader(*navigation, L"stale");
    // A second marker beside the "stale" header: a rebuild drops the current entry, so the index
    // goes from 4 to -1.
    navigation->currentIndex = 4;
    ASSERT_NE(Open(), nullptr);
    Click(IDC_UNITS_IMPERIAL);
    EXPECT_TRUE(Marked(IDC_UNITS_IMPERIAL));
    EXPECT_FALSE(Marked(IDC_UNITS_METRIC)) << "the program clears the group's other marks";
    Press(PSBTN_OK);
    EXPECT_TRUE(SheetClosed());
    EXPECT_EQ(Unit(), 1u);
    EXPECT_EQ(NameHeader(*navigation), L"Harz") << "the headers are built again";
    EXPECT_EQ(navigation->currentIndex, -1);

    // The same unit again: nothing to rebuild.
    SetNameHeader(*navigation, L"stale");
    Open();
    Press(PSBTN_OK);
    EXPECT_EQ(NameHeader(*navigation), L"stale");

    // With another view shown only the unit bits change.
    SelectView(IDM_VIEW_GEOCACHING, true);
    Pump();
    ASSERT_FALSE(IsViewActive(navigation));
    Open();
    Click(IDC_UNITS_NAUTICAL);
    Press(PSBTN_OK);
    EXPECT_EQ(Unit(), 2u);
    // The roadbook had a list control while it was shown and has none now. A unit change that
    // rebuilt it regardless of the shown view would bring the control back.
    EXPECT_EQ(navigation->ListControl(), nullptr) << "the hidden roadbook was activated";
    EXPECT_FALSE(navigation->Active());
    // cfg1 is the stored displayOptions, cfg4 further down the stored viewFlags. The shift binds
    // tighter than &, so this is (value >> 14) & 3. A missing value counts as 0 and fails the
    // check.
    EXPECT_EQ(StoredWord(L"cfg1").value_or(0) >> 14 & 3, 2u) << "closing the sheet saves the settings";
}

TEST_F(OptionsSheet, InfoBarRowsDecideWhetherTheInfoBarIsShownAndInFront)
{
    struct Case {
        const char *name;
        bool upper, lower;
        bool shown;
        int height;  // at draw scale 1
    };
    const Case cases[] = {
        {"neither row", false, false, false, 0},
        {"upper row only", true, false, true, 18},
        {"both rows", true, true, true, 36},
        {"lower row only", false, true, true, 18},
    };
    // The setting holds for each Open in the loop, because the sheet starts on the page shown
    // last.
    RawAppConfig().optionsSheetStartPage = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(Open(), nullptr);
        ASSERT_EQ(GetDlgCtrlID(Page()), 0) << "not a child control";
        ASSERT_NE(GetDlgItem(Page(), IDC_UPPER_ROW), nullptr) << "starts on the info bar page";
        // A click flips the box, so it is clicked only when the mark differs from the wanted one.
        // The rows carry over from case to case: starting with the upper row on and the lower off,
        // each case needs exactly one click.
        if (Marked(IDC_UPPER_ROW) != c.upper)
            Click(IDC_UPPER_ROW);
        if (Marked(IDC_LOWER_ROW) != c.lower)
            Click(IDC_LOWER_ROW);
        Press(PSBTN_OK);
        ASSERT_TRUE(SheetClosed());
        const uint32_t display = GetAppState().displayOptions;
        EXPECT_EQ((display & 0x20000) != 0, c.shown) << "the in-front bit follows the rows";
        EXPECT_EQ((display & 0x40000) != 0, c.upper);
        EXPECT_EQ((display & 0x80000) != 0, c.lower);
        EXPECT_EQ(IsWindowVisible(InfoBarWindow()) != FALSE, c.shown);
        if (c.shown) {
            RECT r{};
            GetWindowRect(InfoBarWindow(), &r);
            EXPECT_EQ(r.bottom - r.top, c.height * static_cast<int>(GetAppState().drawScale));
        }
    }
}

TEST_F(OptionsSheet, OpenedTwiceShowsOneSheet)
{
    HWND first = Open();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Open(), first);
    EXPECT_EQ(VisibleDialogs(), 1);
    // Pages are created when first shown, so a second page would point to a second sheet or to a
    // page built too early.
    EXPECT_EQ(RawAppConfig().optionsSheetPage, 1u) << "one page created";
    Press(PSBTN_CANCEL);
    EXPECT_TRUE(SheetClosed());
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(VisibleDialogs(), 0);
    // Closed, it opens again; the message loop hands it its keys, so Escape cancels it.
    EXPECT_NE(Open(), nullptr);
    EXPECT_EQ(VisibleDialogs(), 1);
    // Posted, not sent, and to a control inside the page: the key has to pass through the queue
    // and OptionsSheetMessage to become a Cancel of the sheet.
    PostMessageW(GetDlgItem(Page(), IDC_CACHE_COORDS), WM_KEYDOWN, VK_ESCAPE, 0);
    Pump();
    EXPECT_TRUE(SheetClosed());
}

TEST_F(OptionsSheet, CancelAfterSwitchingPagesKeepsTheFirstPagesChanges)
{
    ASSERT_NE(Open(), nullptr);
    Click(IDC_UNITS_IMPERIAL);
    Click(IDC_COORD_DEG_MIN_SEC);
    ShowPage(1);
    EXPECT_EQ(Unit(), 1u) << "leaving a page applies it";
    // Makes sure that the next click sets the mark. Were it set already, the click would clear it,
    // and the check for the dropped change would prove nothing.
    ASSERT_FALSE(Marked(IDC_COURSE_OVER_GROUND));
    Click(IDC_COURSE_OVER_GROUND);
    Click(IDC_POSITION_UTM);
    Type(IDC_TRACK_DISTANCE, L"80");
    Press(PSBTN_CANCEL);

    ASSERT_TRUE(SheetClosed());
    const AppState &app = GetAppState();
    EXPECT_EQ(Unit(), 1u);
    EXPECT_EQ((app.viewFlags >> 20) & 3, 1u);
    EXPECT_EQ(app.infoBarOptions & 0x10000, 0u) << "the shown page's changes are dropped";
    EXPECT_EQ(app.displayOptions & 0x4000000, 0u);
    EXPECT_EQ(RawAppConfig().trackDistance, kDefaultTrackDistance);
    EXPECT_EQ(StoredWord(L"cfg1").value_or(0) >> 14 & 3, 1u) << "and what was applied is saved";
    EXPECT_EQ(StoredWord(L"cfg4").value_or(0) >> 20 & 3, 1u);

    // The sheet comes back on the page shown last.
    ASSERT_NE(Open(), nullptr);
    // The upper row box exists on the info bar page only, so finding it tells which page is shown.
    EXPECT_NE(GetDlgItem(Page(), IDC_UPPER_ROW), nullptr);
    EXPECT_FALSE(Marked(IDC_COURSE_OVER_GROUND));
}

TEST_F(OptionsSheet, StoredFormat3MarksDecimalDegreesAndOkStores2)
{
    // Both bits set give format 3, which the sheet shows as decimal degrees. OK writes back what
    // is marked, and that is format 2, so 3 disappears from the settings.
    GetAppState().viewFlags |= 3u << 20;
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(Marked(IDC_COORD_DEG));
    EXPECT_FALSE(Marked(IDC_COORD_DEG_MIN));
    EXPECT_FALSE(Marked(IDC_COORD_DEG_MIN_SEC));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Page(), IDC_ROTATE_SCREEN)));
    // Both pages created: each reports OK and the last one closes.
    ShowPage(1);
    EXPECT_EQ(RawAppConfig().optionsSheetPage, 2u);
    Press(PSBTN_OK);
    EXPECT_TRUE(SheetClosed());
    EXPECT_EQ((GetAppState().viewFlags >> 20) & 3, 2u);
    EXPECT_EQ(StoredWord(L"cfg4").value_or(0) >> 20 & 3, 2u);
}

TEST_F(OptionsSheet, SkipFoundCachesIsShownAndApplied)
{
    for (bool on : {true, false}) {
        RawAppConfig().skipFoundCaches = on;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(Marked(IDC_SKIP_FOUND), on);
        Click(IDC_SKIP_FOUND);
        Press(PSBTN_OK);
        EXPECT_EQ(RawAppConfig().skipFoundCaches, !on);
    }
    // SetUp does not reset this field and the configuration outlives the test, so the value is put
    // back here.
    RawAppConfig().skipFoundCaches = true;
}

TEST_F(OptionsSheet, CacheCoordinatesStartTheTargetChoiceAfreshWhenChanged)
{
    auto *navigation = dynamic_cast<NavigationView *>(Views().navigation);
    ASSERT_NE(navigation, nullptr);
    RoadbookList targets;
    // The real list is kept aside and put back at the end, because targets lives only as long as
    // this test.
    RoadbookList *const owned = GetGuidanceState().targetList;
    GetGuidanceState().targetList = &targets;
    for (bool change : {false, true}) {
        SCOPED_TRACE(change ? "changed" : "unchanged");
        const bool before = (GetAppState().navigationOptions & 0x20) != 0;
        // 12345 is a marker in both lists, the guidance's targets and the view's own. A changed
        // option sets both to 1 and so discards the old reference position; an unchanged one must
        // leave both alone.
        targets.referencePosition.longitude = navigation->list.referencePosition.longitude = 12345;
        ASSERT_NE(Open(), nullptr);
        EXPECT_EQ(Marked(IDC_CACHE_COORDS), before);
        if (change)
            Click(IDC_CACHE_COORDS);
        Press(PSBTN_OK);
        // The box flips only if it was clicked: before != change is false for the first pass (off,
        // not clicked) and true for the second (off, clicked).
        EXPECT_EQ((GetAppState().navigationOptions & 0x20) != 0, before != change);
        EXPECT_EQ(targets.referencePosition.longitude, change ? 1 : 12345);
        EXPECT_EQ(navigation->list.referencePosition.longitude, change ? 1 : 12345);
    }
    GetGuidanceState().targetList = owned;
}

TEST_F(OptionsSheet, TrackSettingsAreShownCheckedAndStored)
{
    RawAppConfig().trackDistance = 25;
    RawAppConfig().trackInterval = 7;
    RawAppConfig().optionsSheetStartPage = 1;
    std::vector<std::wstring> messages;
    // The hook answers each message with OK and records its text, so no message box waits for a
    // user.
    ui::SetMessageHook([&](const ui::MessageRecord &m) {
        messages.push_back(m.text);
        return IDOK;
    });
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(GetDlgItemInt(Page(), IDC_TRACK_DISTANCE, nullptr, FALSE), 25u);
    EXPECT_EQ(GetDlgItemInt(Page(), IDC_TRACK_INTERVAL, nullptr, FALSE), 7u);

    struct Bad {
        const char *name;
        const wchar_t *distance, *interval;
        UINT message;
    };
    const Bad bad[] = {
        {"no distance", L"0", L"30", IDS_TRACK_DISTANCE_RANGE},
        {"too long a time", L"40", L"3601", IDS_TRACK_INTERVAL_RANGE},
        {"an empty time", L"40", L"", IDS_TRACK_INTERVAL_RANGE},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.name);
        messages.clear();
        Type(IDC_TRACK_DISTANCE, b.distance);
        Type(IDC_TRACK_INTERVAL, b.interval);
        Press(PSBTN_OK);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], LoadText(b.message));
        EXPECT_TRUE(RawAppConfig().optionsSheetOpen) << "the sheet stays for a correction";
        // Holds also where the distance 40 was fine and only the time was refused: nothing of a
        // page is applied unless all of it is accepted.
        EXPECT_EQ(RawAppConfig().trackDistance, 25u);
        EXPECT_FALSE(StoredWord(L"TrackDistance"));
    }
    Type(IDC_TRACK_DISTANCE, L"40");
    Type(IDC_TRACK_INTERVAL, L"12");
    // Apply runs the same reports as OK: it applies, saves and closes.
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(RawAppConfig().optionsSheet, kApplyButton))) << "Apply is offered after a change";
    Press(PSBTN_APPLYNOW);
    EXPECT_TRUE(SheetClosed());
    EXPECT_EQ(RawAppConfig().trackDistance, 40u);
    EXPECT_EQ(RawAppConfig().trackInterval, 12u);
    EXPECT_EQ(StoredWord(L"TrackDistance"), 40u);
    EXPECT_EQ(StoredWord(L"TrackInterval"), 12u);
}

TEST_F(OptionsSheet, TheMapTileFolderIsCheckedAndStored)
{
    TempFolder tiles;
    RawAppConfig().mapTileFolder = L"";
    RawAppConfig().optionsSheetStartPage = 0;
    std::vector<std::wstring> messages;
    ui::SetMessageHook([&](const ui::MessageRecord &m) {
        messages.push_back(m.text);
        return IDOK;
    });
    ASSERT_NE(Open(), nullptr);
    const std::wstring missing = tiles.File(L"none");
    Type(IDC_MAP_TILE_FOLDER, missing.c_str());
    Press(PSBTN_OK);
    ASSERT_EQ(1u, messages.size());
    // The message names the folder that was not found, so its text is searched for the path
    // instead of compared as a whole.
    EXPECT_NE(std::wstring::npos, messages[0].find(missing));
    EXPECT_TRUE(RawAppConfig().optionsSheetOpen) << "the sheet stays for a correction";
    EXPECT_EQ(L"", RawAppConfig().mapTileFolder);
    EXPECT_FALSE(StoredText(L"MapTileFolder"));
    Type(IDC_MAP_TILE_FOLDER, (L"  " + tiles.Path() + L" ").c_str());
    Press(PSBTN_OK);
    EXPECT_TRUE(SheetClosed());
    EXPECT_EQ(tiles.Path(), RawAppConfig().mapTileFolder);
    EXPECT_EQ(tiles.Path(), StoredText(L"MapTileFolder"));
    // A fresh configuration loaded from the registry shows that the stored folder can be read
    // back, with the blanks around it removed.
    AppConfig loaded;
    LoadMapTileFolder(loaded);
    EXPECT_EQ(tiles.Path(), loaded.mapTileFolder);
    ui::SetMessageHook({});
    RawAppConfig().mapTileFolder.clear();
}

TEST_F(OptionsSheet, EachPageHasItsHelpText)
{
    std::vector<std::pair<std::wstring, std::wstring>> shown;
    // The help text is a modal dialog, so Press would not return until it is closed. The hook
    // notes its texts and posts OK; posted, the command waits until the dialog has finished
    // opening.
    SetDialogOpenedHook([&](HWND dialog, UINT templateId) {
        if (templateId != IDD_HELP_TEXT)
            return;
        wchar_t caption[128] = {}, text[4096] = {};
        GetWindowTextW(dialog, caption, 128);
        GetDlgItemTextW(dialog, IDC_HELP_TEXT, text, 4096);
        shown.emplace_back(caption, text);
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    ASSERT_NE(Open(), nullptr);
    Press(PSBTN_HELP);
    ShowPage(1);
    Press(PSBTN_HELP);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, LoadText(IDS_HELP_PRESENTATION_CAPTION));
    EXPECT_EQ(shown[0].second, LoadText(IDS_HELP_PRESENTATION));
    EXPECT_EQ(shown[1].first, LoadText(IDS_HELP_INFO_BAR_CAPTION));
    EXPECT_NE(shown[1].second.find(L"1 to 1000 m"), std::wstring::npos) << "names the track settings";
}

// Both pages in both languages, as pictures for a person to look at.
TEST_F(OptionsSheet, Screenshots)
{
    struct Shot {
        const wchar_t *language;
        int page;
        const wchar_t *name;
        UINT caption;
    };
    const Shot shots[] = {
        {L"", 0, L"options_presentation_en", IDS_PRESENTATION},
        {L"", 1, L"options_info_bar_en", IDS_INFO_BAR},
        {L"DEU", 0, L"options_presentation_de", IDS_PRESENTATION},
        {L"DEU", 1, L"options_info_bar_de", IDS_INFO_BAR},
    };
    for (const Shot &s : shots) {
        // The language is set before Open, because the sheet takes its texts when it is created.
        UseLanguage(s.language);
        RawAppConfig().optionsSheetStartPage = static_cast<uint32_t>(s.page);
        HWND sheet = Open();
        ASSERT_NE(sheet, nullptr);
        wchar_t caption[64] = {};
        GetWindowTextW(sheet, caption, 64);
        EXPECT_EQ(caption, LoadText(s.caption));
        // The caption check compares two texts from the same source and would pass even if the
        // language had never changed. The fixed German word shows that it did.
        if (s.language[0]) {
            EXPECT_EQ(LoadText(IDS_PRESENTATION), L"Darstellung");
        }
        Pump();
        EXPECT_FALSE(SaveWindowPicture(sheet, s.name).empty());
        Press(PSBTN_CANCEL);
        ASSERT_TRUE(SheetClosed());
    }
}

// A main window created the way the program creates it, for the first-start choice.
class FirstStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetAppConfig();
        // Unlike in OptionsSheet, LAN is not written back afterwards. The missing value is what
        // makes the next window ask for the language.
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        UseLanguage(L"DEU");  // the default of a fresh program
        DestroyAppState();
        ASSERT_TRUE(RegisterMainWindowClass(GetModuleHandleW(nullptr)));
        // Fixes the language reported for the user's Windows, so that the results do not depend on
        // the machine running the tests.
        SetUserLanguageHook([] { return static_cast<unsigned short>(MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)); });
    }
    void TearDown() override
    {
        SetUserLanguageHook({});
        SetDialogOpenedHook(nullptr);
        UseLanguage(L"");
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        DestroyGuidanceState();
        DestroyAppState();
    }
    // Creates the window (answering its dialogs with `answer`) and closes it again; returns
    // the menu's first title while it was there.
    std::wstring StartOnce()
    {
        // The question is asked during the window's creation, so this call returns only after the
        // hook has answered it. The menu read below is therefore already in the chosen language.
        HWND window = CreateWindowExW(0, L"Halvern", L"Halvern", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
        // EXPECT with a return, since ASSERT works only in functions that return void.
        EXPECT_NE(window, nullptr);
        if (!window)
            return {};
        wchar_t title[64] = {};
        GetMenuStringW(GetMenu(window), 0, title, 64, MF_BYPOSITION);
        KillTimer(window, kTickTimer);
        if (MainWindowContext *context = MainContext(window))
            context->creationComplete = 0;
        EndViews();
        DestroyWindow(window);
        Pump();
        return title;
    }
};

TEST_F(FirstStart, WithoutSettingsTheLanguageIsAskedForOnceAndAppliedAtOnce)
{
    struct Case {
        const char *name;
        int button;  // clicked first; 0 for none
        WPARAM key;  // then pressed
        // An empty text is the stored choice of English; nullopt means that nothing was written.
        // Only the Escape case expects nullopt, and for the same reason it is asked twice: its
        // second start finds no LAN either.
        std::optional<std::wstring> stored;
        const wchar_t *viewText;
        const wchar_t *menuTitle;  // null: the window keeps the menu it was made with
        int asked;                 // over two starts
    };
    const Case cases[] = {
        {"English", IDC_LANGUAGE_ENGLISH, VK_RETURN, L"", L"View", L"&View", 1},
        {"German", IDC_LANGUAGE_GERMAN, VK_RETURN, L"DEU", L"Ansicht", L"&Ansicht", 1},
        {"Enter keeps the marked one", 0, VK_RETURN, L"DEU", L"Ansicht", L"&Ansicht", 1},
        {"Escape chooses nothing: asked again", IDC_LANGUAGE_ENGLISH, VK_ESCAPE, std::nullopt, L"Ansicht", nullptr, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        UseLanguage(L"DEU");
        int asked = 0;
        bool germanMarked = false;
        SetDialogOpenedHook([&](HWND dialog, UINT templateId) {
            if (templateId != IDD_LANGUAGE_CHOICE)
                return;
            ++asked;
            germanMarked = IsDlgButtonChecked(dialog, IDC_LANGUAGE_GERMAN) == BST_CHECKED &&
                           IsDlgButtonChecked(dialog, IDC_LANGUAGE_ENGLISH) != BST_CHECKED;
            if (c.button == IDC_LANGUAGE_GERMAN)
                SaveWindowPicture(dialog, L"language_choice_de");
            // Sent, so the mark is in place before the posted key is handled. The key always goes
            // to the German button; what Enter stores depends on the mark, not on the button
            // receiving the key.
            if (c.button)
                SendDlgItemMessageW(dialog, c.button, BM_CLICK, 0, 0);
            // The dialog has no buttons of its own: Enter and Escape are its OK and Cancel.
            PostMessageW(GetDlgItem(dialog, IDC_LANGUAGE_GERMAN), WM_KEYDOWN, c.key, 0);
        });
        const std::wstring menu = StartOnce();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(germanMarked) << "the current language is marked";
        EXPECT_EQ(StoredText(L"LAN"), c.stored);
        EXPECT_EQ(LoadText(IDS_VIEW), c.viewText);
        EXPECT_EQ(GetAppConfig().languageCode, c.stored.value_or(L"DEU"));
        if (c.menuTitle) {
            EXPECT_EQ(menu, c.menuTitle) << "the window's menu is in the chosen language";
        }
        // The second start uses the settings the first one left, with no reset between them. The
        // counter runs on, so 1 means that it was not asked again.
        StartOnce();
        EXPECT_EQ(asked, c.asked);
    }
}

// The question comes in the language of the user's Windows, with that language marked; OK
// stores the marked one. The stored default ("DEU") plays no part.
TEST_F(FirstStart, TheQuestionComesInTheLanguageOfTheUsersWindows)
{
    struct Case {
        const char *name;
        LANGID interfaceLanguage;
        int marked;
        const wchar_t *stored;
        const wchar_t *menuTitle;
    };
    // A language id holds the main language in its low ten bits and the variant above them. German
    // is 0x0407, Austrian German 0x0C07; both share 0x07, so the choice must go by the main
    // language and not by the whole id.
    const Case cases[] = {
        {"German Windows", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN), IDC_LANGUAGE_GERMAN, L"DEU", L"&Ansicht"},
        {"Austrian German", MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_AUSTRIAN), IDC_LANGUAGE_GERMAN, L"DEU",
         L"&Ansicht"},
        {"English Windows", MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), IDC_LANGUAGE_ENGLISH, L"", L"&View"},
        {"French Windows asks in English", MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), IDC_LANGUAGE_ENGLISH, L"",
         L"&View"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        UseLanguage(L"DEU");
        GetAppConfig().languageCode = L"DEU";
        const LANGID id = c.interfaceLanguage;
        SetUserLanguageHook([id] { return static_cast<unsigned short>(id); });
        std::wstring englishButton;
        int marked = 0;
        SetDialogOpenedHook([&](HWND dialog, UINT templateId) {
            if (templateId != IDD_LANGUAGE_CHOICE)
                return;
            // Stays 0 if neither button is marked, which matches no case and fails the check.
            for (int button : {IDC_LANGUAGE_ENGLISH, IDC_LANGUAGE_GERMAN})
                if (IsDlgButtonChecked(dialog, button) == BST_CHECKED)
                    marked = button;
            // The German dialog's English button reads "Englisch", the English one "English".
            wchar_t text[128] = L"";
            GetDlgItemTextW(dialog, IDC_LANGUAGE_ENGLISH, text, 128);
            englishButton = text;
            if (c.marked == IDC_LANGUAGE_ENGLISH)
                SaveWindowPicture(dialog, L"first_start_english_windows");
            else if (c.interfaceLanguage == MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN))
                SaveWindowPicture(dialog, L"first_start_german_windows");
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        });
        const std::wstring menu = StartOnce();
        EXPECT_EQ(marked, c.marked);
        EXPECT_EQ(englishButton, c.marked == IDC_LANGUAGE_GERMAN ? L"Englisch" : L"English") << "the dialog's language";
        EXPECT_EQ(StoredText(L"LAN"), std::wstring(c.stored));
        EXPECT_EQ(menu, c.menuTitle);
    }
}

TEST_F(FirstStart, TheInstallersMarkerAsksToo)
{
    SettingsRegistry().WriteText(L"LAN", L"");
    // LAN is present, so the question would normally be skipped. The Install value brings it back,
    // and it does so although it is 0: that it exists is what counts.
    SettingsRegistry().WriteWord(L"Install", 0);
    UseLanguage(L"");
    int asked = 0;
    SetDialogOpenedHook([&](HWND dialog, UINT templateId) {
        if (templateId == IDD_LANGUAGE_CHOICE) {
            ++asked;
            // English is marked although SetUp's hook reports a German Windows: here the mark
            // follows the language already set.
            EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_LANGUAGE_ENGLISH), static_cast<UINT>(BST_CHECKED));
            SaveWindowPicture(dialog, L"language_choice_en");
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
    });
    StartOnce();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(StoredText(L"LAN"), L"");
}

}  // namespace

TEST_F(OptionsSheet, TheTileServerAddressIsCheckedAndStored)
{
    std::vector<std::wstring> messages;
    ui::SetMessageHook([&](const ui::MessageRecord &m) {
        messages.push_back(m.text);
        return IDOK;
    });
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(DialogItemText(Page(), IDC_TILE_SERVER), L"") << "no server at first";
    // Each address breaks one rule: the first has no scheme, the second lacks {y}, the third has
    // the unknown placeholder {s}.
    for (const wchar_t *bad : {L"tiles.example.org/{z}/{x}/{y}.png", L"https://tiles.example.org/{z}/{x}.png",
                               L"https://tiles.example.org/{z}/{x}/{y}/{s}.png"}) {
        SCOPED_TRACE(bad);
        messages.clear();
        Type(IDC_TILE_SERVER, bad);
        Press(PSBTN_OK);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], LoadText(IDS_TILE_SERVER_INVALID));
        EXPECT_TRUE(RawAppConfig().optionsSheetOpen) << "the sheet stays for a correction";
        EXPECT_TRUE(RawAppConfig().tileServer.empty());
        EXPECT_FALSE(StoredText(L"TileServer"));
    }
    Type(IDC_TILE_SERVER, L"  https://tiles.example.org/{z}/{x}/{y}.png ");
    Press(PSBTN_OK);
    EXPECT_TRUE(SheetClosed());
    EXPECT_EQ(RawAppConfig().tileServer, L"https://tiles.example.org/{z}/{x}/{y}.png");
    EXPECT_EQ(StoredText(L"TileServer"), L"https://tiles.example.org/{z}/{x}/{y}.png");

    // Emptied again: no server.
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(DialogItemText(Page(), IDC_TILE_SERVER), L"https://tiles.example.org/{z}/{x}/{y}.png");
    // An empty address is valid and turns the server off. It is stored as an empty text; the value
    // is not removed.
    Type(IDC_TILE_SERVER, L"");
    Press(PSBTN_OK);
    EXPECT_TRUE(SheetClosed());
    EXPECT_TRUE(RawAppConfig().tileServer.empty());
    EXPECT_EQ(StoredText(L"TileServer"), L"");
    // SetUp leaves this field alone, and the check for no server at the start of this test relies
    // on it being empty.
    RawAppConfig().tileServer.clear();
}

