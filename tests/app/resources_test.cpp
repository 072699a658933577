/*
 * Checks that the running executable's string resource 1 holds the program title.
 */
#include <windows.h>
#include <gtest/gtest.h>

TEST(Resources, ProgramTitleIsStringOne)
{
    wchar_t text[64] = {};
    ASSERT_GT(LoadStringW(GetModuleHandleW(nullptr), 1, text, 64), 0);
    EXPECT_STREQ(text, L"Halvern");
}
