/*
 * Checks how stored settings are read, repaired and written back. Folder lists and window
 * rectangles go through parameterized suites, where a case pairs an input text with the value that
 * parsing must give. The plain tests cover the way back, so that a written text can be read again,
 * and the packed 32-bit words for backlight levels and column descriptors, in which oversized
 * fields are clamped while neighbouring bits stay. The tests share no changing state and can run
 * in any order.
 */
#include "base/settings_values.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

struct FolderCase {
    const char *name;
    std::wstring text;
    std::vector<std::wstring> folders;
};

// GoogleTest finds this overload through the argument's type and prints the case name on failure,
// instead of a dump of the object's bytes.
void PrintTo(const FolderCase &c, std::ostream *os)
{
    *os << c.name;
}

class FolderListTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderListTest, Parses)
{
    EXPECT_EQ(ParseFolderList(GetParam().text), GetParam().folders);
}

// Counts from 1, so Numbered(9) ends with "\F9" and matches the first nine entries of a longer
// list.
std::vector<std::wstring> Numbered(int n)
{
    std::vector<std::wstring> v;
    for (int i = 1; i <= n; ++i)
        v.push_back(L"\\F" + std::to_wstring(i));
    return v;
}

// A list holds at most nine folders of at most 127 characters. An entry that is too long loses its
// tail up to the next separator: of 200 characters the last 73 vanish and do not become an entry
// of their own. The lambda's names must be unique and free of blanks, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderListTest,
    ::testing::Values(
        FolderCase{"NoKeyDefault", L"\\Storage Card;\\My Flash Disk\\Trekwise",
                   {L"\\Storage Card", L"\\My Flash Disk\\Trekwise"}},
        FolderCase{"LeadingBlanksAndSeparatorsSkipped", L" ;, \\A,;;\\B", {L"\\A", L"\\B"}},
        FolderCase{"BlanksInsideAnEntryKept", L"C:\\My Docs\\Trek wise", {L"C:\\My Docs\\Trek wise"}},
        FolderCase{"Empty", L"", {}},
        FolderCase{"OnlySeparators", L" ;;, ,", {}},
        FolderCase{"TenEntriesKeepNine",
                   L"\\F1;\\F2;\\F3;\\F4;\\F5;\\F6;\\F7;\\F8;\\F9;\\F10", Numbered(9)},
        FolderCase{"LongEntryCutAt127", std::wstring(200, L'x') + L";\\B", {std::wstring(127, L'x'), L"\\B"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FolderListJoin, JoinsWithSemicolonsAndParsesBack)
{
    std::vector<std::wstring> folders = {L"\\Storage Card", L"C:\\Users\\Public\\Documents\\Trekwise"};
    std::wstring text = JoinFolderList(folders.data(), folders.size());
    EXPECT_EQ(text, L"\\Storage Card;C:\\Users\\Public\\Documents\\Trekwise");
    EXPECT_EQ(ParseFolderList(text), folders);

    // Twelve folders go in and nine come back, so a round trip is lossless up to nine entries.
    std::vector<std::wstring> many = Numbered(12);
    EXPECT_EQ(ParseFolderList(JoinFolderList(many.data(), many.size())), Numbered(9));
    EXPECT_EQ(JoinFolderList(many.data(), 0), L"");
}

struct RectCase {
    const char *name;
    std::wstring text;
    std::optional<WindowRect> rect;
};

void PrintTo(const RectCase &c, std::ostream *os)
{
    *os << c.name;
}

class WindowRectTest : public ::testing::TestWithParam<RectCase> {};

TEST_P(WindowRectTest, ParsesAndClamps)
{
    std::optional<WindowRect> r = ParseWindowRect(GetParam().text);
    // Stops here when one side is empty and the other is not, so the field comparisons below never
    // dereference an empty optional.
    ASSERT_EQ(r.has_value(), GetParam().rect.has_value());
    if (!r)
        return;
    EXPECT_EQ(r->left, GetParam().rect->left);
    EXPECT_EQ(r->top, GetParam().rect->top);
    EXPECT_EQ(r->right, GetParam().rect->right);
    EXPECT_EQ(r->bottom, GetParam().rect->bottom);
}

// Negative left and top become 0. A negative right becomes 800 and a negative bottom 480, so a
// minimised window's stored position still gives a usable size. A right edge left of the left
// edge, as in 500 to 100, is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowRectTest,
    ::testing::Values(
        RectCase{"Plain", L"(10,20,810,620)", WindowRect{10, 20, 810, 620}},
        RectCase{"NegativesClamped", L"(-10,-5,-1,300)", WindowRect{0, 0, 800, 300}},
        RectCase{"Minimised", L"(-32000,-32000,-31840,-31972)", WindowRect{0, 0, 800, 480}},
        RectCase{"Empty", L"", std::nullopt},
        RectCase{"NotARectangle", L"garbage", std::nullopt},
        RectCase{"ThreeNumbers", L"(1,2,3)", std::nullopt},
        RectCase{"LetterForNumber", L"(1,2,x,4)", std::nullopt},
        RectCase{"NoParenthesis", L"1,2,3,4", std::nullopt},
        RectCase{"NumberBeyond32Bits", L"(99999999999,0,100,100)", std::nullopt},
        RectCase{"NoArea", L"(500,500,100,100)", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WindowRectFormat, WritesWhatIsReadBack)
{
    // Writing keeps negative values as they are; the clamping belongs to reading.
    EXPECT_EQ(FormatWindowRect({-10, -5, -1, 300}), L"(-10,-5,-1,300)");
    // The full span from INT_MIN to INT_MAX does not fit in an int, so a width taken by plain
    // subtraction before clamping would overflow.
    std::wstring extreme = FormatWindowRect({INT_MIN, INT_MIN, INT_MAX, INT_MAX});
    EXPECT_EQ(extreme, L"(-2147483648,-2147483648,2147483647,2147483647)");
    std::optional<WindowRect> r = ParseWindowRect(extreme);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->left, 0);
    EXPECT_EQ(r->right, INT_MAX);
}

TEST(ClockOffset, FormatsAndParses)
{
    EXPECT_EQ(FormatClockOffset(255.0f), L"255.000000");
    EXPECT_EQ(FormatClockOffset(-1.5f), L"-1.500000");
    EXPECT_EQ(ParseClockOffset(L"2.500000"), 2.5f);
    EXPECT_EQ(ParseClockOffset(L"-3"), -3.0f);
    EXPECT_EQ(ParseClockOffset(FormatClockOffset(1e30f)), 1e30f);
    // The usual C conversion functions accept "nan" and "inf", so a parser built on them has to
    // reject these separately.
    for (const wchar_t *bad : {L"", L"abc", L"nan", L"inf"})
        EXPECT_FALSE(ParseClockOffset(bad)) << "text " << testing::PrintToString(std::wstring(bad));
}

TEST(Backlight, LevelsAboveTheirLimitAreClamped)
{
    // The top hex digit is limited to 5 and the next one to 6, each on its own: 0x96001e00 becomes
    // 0x56001e00. The low 24 bits pass through unchanged.
    struct Case {
        const char *name;
        uint32_t stored;
        uint32_t read;
    } cases[] = {
        {"brightness 9", 0x59001e80, 0x56001e80},
        {"dimmed 9", 0x96001e00, 0x56001e00},
        {"both 15", 0xff00ffff, 0x5600ffff},
        {"at the limits", 0x56001e00, 0x56001e00},
        {"low levels", 0x12003c80, 0x12003c80},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ClampBacklightLevels(c.stored), c.read) << c.name;
}

TEST(ColumnDescriptors, DefaultsReplaceOnlyTheLowHalf)
{
    // Bits 0 to 3 hold the kind and the width starts at bit 4: 1 | 45 << 4 is 0x2d1, so applying
    // it to 0xabcd1234 gives 0xabcd02d1.
    const uint32_t expected[kColumnDescriptors] = {1 | 45 << 4, 2 | 45 << 4, 3 | 30 << 4,
                                                   4 | 140 << 4, 5 | 30 << 4, 0};
    for (size_t i = 0; i < kColumnDescriptors; ++i) {
        EXPECT_EQ(DefaultColumnDescriptor(i), expected[i]) << i;
        EXPECT_EQ(ApplyColumnDefault(0xabcd1234u, i), 0xabcd0000u | expected[i]) << i;
    }
}

TEST(ColumnDescriptors, ShownColumnsInDisplayOrder)
{
    uint32_t d[kColumnDescriptors] = {0x10000 | 1 | 45 << 4, 2 | 45 << 4, 3 | 30 << 4, 4 | 140 << 4, 5 | 30 << 4, 0};
    EXPECT_EQ(ComposeColumnDescriptors({{4, 140}, {3, 30}}, d), 2u);
    EXPECT_EQ(d[0], 0x10000u | 4 | 140 << 4);  // bits above 15 stay
    EXPECT_EQ(d[1], 3u | 30 << 4);
    EXPECT_EQ(d[2], 0u | 30 << 4);  // kind 0 after the last column
    EXPECT_EQ(d[3], 0u | 140 << 4);
    EXPECT_EQ(d[4], 0u | 30 << 4);
    EXPECT_EQ(d[5], 0u);

    uint32_t e[kColumnDescriptors] = {};
    // Both fields saturate instead of wrapping: width 5000 becomes 4095, -3 becomes 0, and kind 20
    // becomes 15, where masking would have left 4.
    EXPECT_EQ(ComposeColumnDescriptors({{5, 5000}, {20, -3}}, e), 2u);
    EXPECT_EQ(e[0], 5u | 0xfffu << 4);
    EXPECT_EQ(e[1], 15u);

    // With more columns than descriptors, the return value is the number stored, not the number
    // passed in.
    std::vector<ShownColumn> seven(7, ShownColumn{4, 10});
    uint32_t f[kColumnDescriptors] = {};
    EXPECT_EQ(ComposeColumnDescriptors(seven, f), kColumnDescriptors);
    EXPECT_EQ(f[5], 4u | 10 << 4);
}

TEST(Edition, HandheldNamesOnly)
{
    // The name must start with the full prefix in either letter case; text may follow it, but one
    // missing letter is enough to fail.
    struct Case {
        const wchar_t *device;
        bool handheld;
    } cases[] = {
        {L"N_HH_OSTREL", true},   {L"n_hh_Ostrel 2", true}, {L"N_HH_OSTRE", false},
        {L"Windows PC", false},   {L"", false},             {L"X_HH_OSTREL", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsHandheldEdition(c.device), c.handheld) << testing::PrintToString(std::wstring(c.device));
}

}  // namespace
