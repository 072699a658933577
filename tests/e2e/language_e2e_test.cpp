// A language chosen in the manager reaches every window of the running program once the
// manager closes: the menu bar and its popups, the caption, the toolbar and the dialogs
// opened afterwards (read back from the windows themselves).
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/dialog_layout.h"
#include "base/language.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "manager/manager_sheet.h"
#include "resources/resource_ids.h"
#include "tests/e2e/program.h"
#include "tests/support/earlier_start.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot_png.h"
#include "ui/toolbar.h"
#include "manager/guidance_state.h"
#include "views/view_registry.h"
#include "views/view_set.h"

namespace {

// The flags decide how item is read: MF_BYPOSITION takes an index, MF_BYCOMMAND a command id. An
// item that isn't found leaves the text empty, and a text longer than 127 characters is cut.
std::wstring MenuText(HMENU menu, UINT item, UINT flags)
{
    wchar_t text[128] = L"";
    GetMenuStringW(menu, item, text, 128, flags);
    return text;
}

std::vector<std::wstring> BarTitles(HWND window)
{
    std::vector<std::wstring> titles;
    HMENU bar = GetMenu(window);
    // A window without a menu bar gives an empty list, which then fails the comparison with the
    // expected titles.
    for (int i = 0; bar && i < GetMenuItemCount(bar); ++i)
        titles.push_back(MenuText(bar, i, MF_BYPOSITION));
    return titles;
}

std::wstring WindowText(HWND window)
{
    // The length leaves out the terminating zero, so one more character is reserved for it and
    // resize cuts it off again: for "Halvern" 8 characters are reserved and 7 kept.
    std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The words in the view area that say how to begin while no list is selected.
std::wstring HintText()
{
    HWND area = ViewAreaWindow();
    // Walks the direct children only and takes the first visible Static; without a view area or
    // such a child the result is empty.
    for (HWND child = area ? GetWindow(area, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = L"";
        GetClassNameW(child, name, 32);
        if (_wcsicmp(name, L"Static") == 0 && IsWindowVisible(child))
            return WindowText(child);
    }
    return {};
}

// The manager from the menu command; on its Settings page the language button is clicked,
// and OK closes it.
void ChooseInManager(HWND window, int languageButton)
{
    // Static because the timer callback below is a plain function pointer and can't capture; both
    // are set anew on each call.
    static int button;
    static HWND page;
    button = languageButton;
    page = nullptr;
    SetDialogOpenedHook([](HWND dialog, UINT id) {
        if (id != IDD_MANAGER_TREE_PAGE && id != IDD_MANAGER_SETTINGS)
            return;
        // Turning to the Settings page below can open a second page and run this hook again; only
        // the first page may start the timer.
        if (page)
            return;
        page = dialog;
        // A timer without a window runs its callback from the manager's own message loop, so the
        // clicks come after the page has finished opening.
        SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR timer, DWORD) {
            KillTimer(nullptr, timer);
            HWND sheet = GetParent(page);
            PropSheet_SetCurSel(sheet, nullptr, 1);
            HWND settings = PropSheet_GetCurrentPageHwnd(sheet);
            // The sent command runs the page's handler but doesn't move the radio mark as a real
            // click would, so CheckRadioButton sets it afterwards.
            SendMessageW(settings, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(settings, button)));
            CheckRadioButton(settings, IDC_LANGUAGE_ENGLISH, IDC_LANGUAGE_GERMAN, button);
            // Posted, so that this callback returns before the sheet begins to close.
            PostMessageW(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
        });
    });
    // Returns only after the manager has closed, so the hook must be set before it and can be
    // cleared right after.
    SendMessageW(window, WM_COMMAND, IDM_MANAGER, 0);
    SetDialogOpenedHook({});
}

struct Expected {
    const char *name;
    int button;
    const wchar_t *code;
    std::vector<std::wstring> bar;
    const wchar_t *newList;     // item 40015 as the adjustment writes it
    const wchar_t *viewName;    // in the caption
    const wchar_t *firstTip;    // the toolbar's first button
    const wchar_t *firstTopic;  // the context help opened afterwards
    const wchar_t *importItem;  // named by the first screen's hint
};

// One window lives through both changes, English to German and back, so each text read must have
// been replaced in place and not by a new window.
TEST(LanguageEndToEnd, TheManagersLanguageReachesMenuCaptionToolbarAndDialogs)
{
    e2e::DeleteSettings();
    SettingsOfAnEarlierStart();
    SettingsRegistry().WriteText(L"LAN", L"");
    GetAppConfig().languageCode = L"";
    LanguageRecord().code = L"";
    ApplyLanguage(LanguageRecord());
    GetAppConfig().folderCount = 0;
    ui::SetMessageHook([](const ui::MessageRecord &) { return IDOK; });

    // Other tests may have left a class of this name, and registering it again would fail; the
    // result doesn't matter if there was none.
    UnregisterClassW(L"Halvern", GetModuleHandleW(nullptr));
    ASSERT_TRUE(RegisterMainWindowClass(GetModuleHandleW(nullptr)));
    HMENU menu = LoadMenuW(ResourceInstance(), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    HWND window = CreateWindowExW(0, L"Halvern", L"Halvern", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                  nullptr, menu, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    DrainMessages();
    ASSERT_EQ(BarTitles(window), (std::vector<std::wstring>{L"&View", L"&Tools", L"&Cache", L"&Help"}));
    SendMessageW(window, WM_COMMAND, IDM_VIEW_ROADBOOK, 0);
    ASSERT_EQ(GetGuidanceState().selectedList, nullptr);
    EXPECT_EQ(HintText(), LoadText(IDS_FIRST_SCREEN_HINT)) << "the first screen says how to begin";
    EXPECT_NE(HintText().find(L"Cache > Import Cache list"), std::wstring::npos);
    DrainMessages();
    screenshots::SaveWindow(window, L"first_screen_en");

    const Expected steps[] = {
        {"to German", IDC_LANGUAGE_GERMAN, L"DEU", {L"&Ansicht", L"Ex&tras", L"&Cache", L"&Hilfe"},
         L"&Neue Cache-Liste", L"Roadbook-Navi-Ansicht", L"Cache-Liste anlegen", L"Wie installiere ich Halvern?",
         L"Cache > Cache-Liste importieren"},
        {"back to English", IDC_LANGUAGE_ENGLISH, L"", {L"&View", L"&Tools", L"&Cache", L"&Help"},
         L"&New Cache list", L"Roadbook-Navi View", L"Create cache list", L"How do I install Halvern?",
         L"Cache > Import Cache list"},
    };
    for (const Expected &step : steps) {
        SCOPED_TRACE(step.name);
        ChooseInManager(window, step.button);
        EXPECT_FALSE(GetManagerState().open);
        EXPECT_EQ(GetAppConfig().languageCode, step.code);
        // Repaints everything at once, and GdiFlush below completes the batched drawing, so the
        // screenshot shows the new texts.
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        DrainMessages();
        GdiFlush();
        screenshots::SaveWindow(window, std::wstring(L"after_language_change_") + (*step.code ? L"de" : L"en"));

        EXPECT_EQ(BarTitles(window), step.bar);
        HMENU bar = GetMenu(window);
        EXPECT_EQ(MenuText(bar, IDM_NEW_OR_CLOSE_CACHE_LIST, MF_BYCOMMAND), step.newList);
        EXPECT_TRUE(GetMenuState(bar, GetAppState().currentViewCommand, MF_BYCOMMAND) & MF_CHECKED)
            << "the adjustment ran over the new menu";
        const std::wstring caption = WindowText(window);
        EXPECT_NE(caption.find(L"(" + std::wstring(step.viewName) + L")"), std::wstring::npos)
            << "caption: " << testing::PrintToString(caption);

        // Asked for again in each step, so a toolbar window from before the change isn't used.
        HWND toolbar = MainToolbar(window);
        ASSERT_NE(toolbar, nullptr);
        wchar_t tip[128] = L"";
        TBBUTTON first{};
        // TB_GETBUTTON takes the position 0, but TB_GETBUTTONTEXTW wants the command id, hence the
        // detour over idCommand.
        SendMessageW(toolbar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&first));
        SendMessageW(toolbar, TB_GETBUTTONTEXTW, first.idCommand, reinterpret_cast<LPARAM>(tip));
        EXPECT_STREQ(tip, step.firstTip);
        ASSERT_NE(MainContext(window), nullptr);
        EXPECT_NE(MainContext(window)->accelerators, nullptr);

        std::wstring topic;
        // The hook reads the first topic while the dialog opens and posts the cancel that ends it.
        // If the dialog never opens, topic stays empty and the comparison fails.
        SetDialogOpenedHook([&](HWND dialog, UINT id) {
            if (id != IDD_CONTEXT_HELP)
                return;
            wchar_t text[256] = L"";
            SendDlgItemMessageW(dialog, IDC_HELP_TOPICS, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
            topic = text;
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
        SendMessageW(window, WM_COMMAND, IDM_CONTEXT_HELP, 0);
        SetDialogOpenedHook({});
        EXPECT_EQ(topic, step.firstTopic);
        DrainMessages();
        // LoadText follows the current language, so this alone would also pass if both sides had
        // kept the old one; the literal menu path in the next check ties the hint to the language
        // chosen.
        EXPECT_EQ(HintText(), LoadText(IDS_FIRST_SCREEN_HINT)) << "the view's words too";
        EXPECT_NE(HintText().find(step.importItem), std::wstring::npos);
    }

    // Cleared so that destroying the window skips the shutdown step, which would store the test's
    // state.
    if (MainWindowContext *context = MainContext(window))
        context->creationComplete = 0;
    KillTimer(window, kTickTimer);
    // The views belong to this window and must end before it is destroyed; the class can be
    // unregistered only once no window uses it.
    EndViews();
    DestroyWindow(window);
    UnregisterClassW(L"Halvern", GetModuleHandleW(nullptr));
    ui::SetMessageHook({});
    DestroyCatalogue();
    e2e::DeleteSettings();
}

}  // namespace
