/*
 * Checks that texts built from printf-like patterns come out whole, and that a message takes its
 * text and caption from the string table. A hook stands in for the message box: it receives the
 * finished record, and its return value becomes the answer of ShowMessage. The hook and the main
 * window are shared state, so a test that sets one of them also clears it.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/app_state.h"

#include "base/message.h"

namespace {

// In the wide Windows functions %s takes a wide string, while standard C reads it as narrow; %hs
// and %ls fix the width explicitly.
TEST(FormatText, FollowsTheWindowsConventionForStrings)
{
    struct Case {
        const char *name;
        std::wstring got;
        std::wstring expected;
    };
    const Case cases[] = {
        {"%s is a wide string", ui::FormatText(L"Do you like to close %s ?", L"Stadtwald"),
         L"Do you like to close Stadtwald ?"},
        {"%hs is a narrow string", ui::FormatText(L"Error %hs", "no element found"),
         L"Error no element found"},
        {"%ls is a wide string", ui::FormatText(L"[%ls]", L"x"), L"[x]"},
        {"numbers", ui::FormatText(L"%ld track points and %ld waypoints", 12L, 3L),
         L"12 track points and 3 waypoints"},
        {"clock", ui::FormatText(L"%2.2d:%2.2d", 7, 5), L"07:05"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

TEST(FormatText, LongTextsAreNotCut)
{
    std::wstring description(100000, L'x');
    std::wstring s = ui::FormatText(L"<%s>", description.c_str());
    ASSERT_EQ(s.size(), description.size() + 2);
    EXPECT_EQ(s.substr(1, description.size()), description);
}

TEST(ShowMessage, GoesThroughTheHookWithTextAndCaptionFromTheStringTable)
{
    ui::MessageRecord seen;
    ui::SetMessageHook([&](const ui::MessageRecord &r) {
        seen = r;
        return IDYES;
    });
    // 40137 "Do you like to close %s ?", caption 40139 "Close".
    EXPECT_EQ(ui::ShowMessage(40137, 40139, MB_YESNO, L"Tour 1"), IDYES);
    ui::SetMessageHook(nullptr);
    EXPECT_EQ(seen.text, L"Do you like to close Tour 1 ?");
    EXPECT_EQ(seen.caption, L"Close");
    EXPECT_EQ(seen.flags, static_cast<UINT>(MB_YESNO));
}

TEST(ShowMessage, WorkerThreadsGetNoOwner)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    GetAppState().mainWindow = window;
    EXPECT_EQ(ui::MessageOwner(), window);
    // Starts as a non-null handle, so the null found later must have come from the worker.
    HWND fromWorker = window;
    std::thread([&] { fromWorker = ui::MessageOwner(); }).join();
    EXPECT_EQ(fromWorker, nullptr);
    // Cleared before the window is destroyed, so the state never holds a dead handle.
    GetAppState().mainWindow = nullptr;
    DestroyWindow(window);
}

}  // namespace
