/*
 * Checks the size calculation for dialogs, the rule that centres a dialog on a reference window,
 * and the help text dialog. The sizes are plain arithmetic, while the other two tests create real
 * windows and read the result back from the system. The help dialog is observed through a hook
 * that runs once it is open and then asks it to close.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/help_text.h"
#include "base/resource_instance.h"
#include "resources/resource_ids.h"

namespace {

TEST(FitDialogSizes, TakesPercentagesWithTheProductFirst)
{
    struct Case {
        const char *name;
        int percent, width, height;
        FitSizes expected;
    };
    // Multiplying first keeps the remainder until the end: 1023 * 50 / 100 is 511, while 1023 /
    // 100 * 50 would give 500. The button row lies 40 above the sheet's bottom in each case.
    const Case cases[] = {
        {"manager pages at 1280x1024", 50, 1280, 1024, {{640, 512}, {565, 437}, 472}},
        {"odd sizes round down", 50, 1023, 767, {{511, 383}, {436, 308}, 343}},
        {"one third", 33, 800, 600, {{264, 198}, {214, 148}, 158}},
    };
    for (const Case &c : cases) {
        FitSizes got = FitDialogSizes(c.percent, c.width, c.height);
        EXPECT_EQ(got.sheet.cx, c.expected.sheet.cx) << c.name;
        EXPECT_EQ(got.sheet.cy, c.expected.sheet.cy) << c.name;
        EXPECT_EQ(got.window.cx, c.expected.window.cx) << c.name;
        EXPECT_EQ(got.window.cy, c.expected.window.cy) << c.name;
        EXPECT_EQ(got.buttonY, c.expected.buttonY) << c.name;
    }
}

// A popup without a border, so its client area is as large as the window. The caller destroys it.
HWND Popup(int x, int y, int width, int height, HWND owner = nullptr)
{
    return CreateWindowExW(0, L"STATIC", L"", WS_POPUP, x, y, width, height, owner, nullptr, nullptr, nullptr);
}

TEST(CentringRule, UsesTheReferenceClientSizeNotItsScreenPosition)
{
    HWND reference = Popup(300, 200, 400, 300);
    ASSERT_NE(reference, nullptr);
    RECT client{};
    GetClientRect(reference, &client);
    struct Case {
        const char *name;
        int width, height, x, y;
    };
    // With a client area of 400 by 300 the first dialog goes to 150, 125. A width of 900 would
    // give -250, which becomes 0.
    const Case cases[] = {
        {"smaller dialog", 100, 50, (client.right - 100) / 2, (client.bottom - 50) / 2},
        {"wider dialog goes to 0", 900, 50, 0, (client.bottom - 50) / 2},
        {"taller dialog goes to 0", 100, 900, (client.right - 100) / 2, 0},
    };
    for (const Case &c : cases) {
        // Starts at a position that no case expects, so a dialog that was not moved fails.
        HWND dialog = Popup(17, 19, c.width, c.height, reference);
        ApplyCentringRule(dialog, reference);
        RECT r{};
        GetWindowRect(dialog, &r);
        EXPECT_EQ(r.left, c.x) << c.name;
        EXPECT_EQ(r.top, c.y) << c.name;
        EXPECT_EQ(r.right - r.left, c.width) << c.name;
        DestroyWindow(dialog);
    }
    DestroyWindow(reference);
}

TEST(HelpText, ShowsCaptionAndTextAndClosesWithOk)
{
    std::wstring caption, text;
    UINT opened = 0;
    SetDialogOpenedHook([&](HWND dialog, UINT templateId) {
        opened = templateId;
        wchar_t buffer[4096] = L"";
        GetWindowTextW(dialog, buffer, 4096);
        caption = buffer;
        GetDlgItemTextW(dialog, IDC_HELP_TEXT, buffer, 4096);
        text = buffer;
        // Posted, not sent, so the dialog handles OK only after the hook has returned.
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    ShowHelpText(IDS_HELP_SETTINGS_CAPTION, IDS_HELP_SETTINGS, nullptr);
    SetDialogOpenedHook(nullptr);
    EXPECT_EQ(opened, static_cast<UINT>(IDD_HELP_TEXT));
    EXPECT_EQ(caption, LoadText(IDS_HELP_SETTINGS_CAPTION));
    EXPECT_EQ(text, LoadText(IDS_HELP_SETTINGS));
    // Two texts that both failed to load would compare equal above.
    EXPECT_FALSE(text.empty());
}

}  // namespace
