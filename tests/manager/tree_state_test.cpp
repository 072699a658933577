// The stored folder state of the manager trees and the disk-space labels.
#include <gtest/gtest.h>

#include "manager/tree_state.h"
#include "tests/manager/manager_support.h"
#include "tours/tourmap.h"

namespace {

// The name becomes part of the test's name; roots and tail are the expected numbers of top-level
// entries and of position parts after the bar.
struct RoundTrip {
    const char *name;
    const wchar_t *text;
    size_t roots;
    size_t tail;
};

class TreeStateRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The counts alone would miss a lost digit or label. Writing the state back and comparing the text
// covers every level.
TEST_P(TreeStateRoundTrip, ParsesAndWritesTheSameText)
{
    const RoundTrip &c = GetParam();
    const TreeState state = ParseTreeState(c.text);
    EXPECT_EQ(state.entries.size(), c.roots);
    EXPECT_EQ(state.positionTail.size(), c.tail);
    EXPECT_EQ(FormatTreeState(state), c.text);
}

// Each entry is a label, a semicolon and two digits, with its children in brackets directly behind
// them. Siblings follow without a separator, so "nested" has two roots, and Maps stands beside
// Tours. In "My (old) lists" the brackets belong to the label, as no digits stand before them.
INSTANTIATE_TEST_SUITE_P(
    Texts, TreeStateRoundTrip,
    ::testing::Values(RoundTrip{"empty", L"", 0, 0},
                      RoundTrip{"example", L"C:;11(Tours;00)|C:", 1, 1},
                      RoundTrip{"nested", L"C:;11(Tours;10(Caches;01(Old;00))Maps;11)\\Storage Card;01", 2, 0},
                      RoundTrip{"position tail of three", L"C:;11(Tours;11(Caches;00))|C:|Tours|Caches", 1, 3},
                      RoundTrip{"labels with blanks and brackets", L"D:;11(My (old) lists;00)", 1, 0}),
    [](const auto &info) {
        // Test names may hold only letters, digits and underscores, so "position tail of three"
        // becomes position_tail_of_three. The cast keeps isalnum away from negative values, for
        // which it is undefined.
        std::string n = info.param.name;
        for (char &ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(TreeState, NestedEntriesKeepTheirDigits)
{
    const TreeState s = ParseTreeState(L"C:;11(Tours;00(Deep;11))|C:|Tours");
    ASSERT_EQ(s.entries.size(), 1u);
    EXPECT_TRUE(s.entries[0].visible);
    EXPECT_TRUE(s.entries[0].expanded);
    ASSERT_EQ(s.entries[0].children.size(), 1u);
    // Children keep their own digits: Tours is 00 while Deep inside it is 11. What a hidden parent
    // means for them is settled when the state is applied, not here.
    const TreeStateEntry &tours = s.entries[0].children[0];
    EXPECT_EQ(tours.label, L"Tours");
    EXPECT_FALSE(tours.visible);
    EXPECT_FALSE(tours.expanded);
    ASSERT_EQ(tours.children.size(), 1u);
    EXPECT_TRUE(tours.children[0].visible);
    EXPECT_EQ(s.positionTail, (std::vector<std::wstring>{L"C:", L"Tours"}));
}

TEST(TreeState, MalformedTextKeepsWhatWasReadAndNeverReadsPastTheEnd)
{
    // The texts break off in the digits, inside brackets or before any label, or hold closing
    // brackets without a partner.
    const wchar_t *texts[] = {L"C:;1", L"C:;1x", L"C:;11(Tours;00", L"C:;11(", L"no separator",
                              L"C:;11)))", L";", L"((((((", L"|", L"C:;11(A;11(B;11(C;11"};
    for (const wchar_t *t : texts) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(t)));
        const TreeState s = ParseTreeState(t);
        // An entry with an empty label would be written back with the semicolon first. The check
        // fails only if a label starts with one.
        for (const TreeStateEntry &e : s.entries)
            EXPECT_NE(e.label.find(L';'), 0u);
    }
    EXPECT_EQ(ParseTreeState(L"C:;11(Tours;00").entries.size(), 1u) << "the root read before the break stays";
    // Deep nesting is bounded instead of recursing without end.
    std::wstring deep;
    // Builds 5000 levels of five characters each, none of them closed. The result may keep the
    // root or drop it, but the call has to return.
    for (int i = 0; i < 5000; ++i)
        deep += L"A;11(";
    EXPECT_LE(ParseTreeState(deep).entries.size(), 1u);
}

// With known set to false the sizes are unavailable, and the label shows dashes instead of the two
// numbers.
struct SpaceCase {
    const char *name;
    const wchar_t *label;
    bool known;
    uint64_t total, free;
    const wchar_t *expected;
};

class DiskSpace : public ::testing::TestWithParam<SpaceCase> {};

constexpr uint64_t kMb = 1ull << 20;

TEST_P(DiskSpace, Label)
{
    const SpaceCase &c = GetParam();
    const std::wstring label = DiskSpaceLabel(c.label, c.known, c.total, c.free);
    EXPECT_EQ(label, c.expected);
    // The tree shows the extended label, but the stored state needs the bare one, so stripping has
    // to undo each form of the suffix exactly.
    EXPECT_EQ(StripDiskSpace(label), c.label) << "the disk-space part never enters the stored state";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskSpace,
    ::testing::Values(
        SpaceCase{"used_1023_MB", L"C:", true, 2000 * kMb, 977 * kMb, L"C:  (1023MB/1.95GB)"},
        SpaceCase{"used_1024_MB", L"C:", true, 1024 * kMb, 0, L"C:  (1.00GB/1.00GB)"},
        SpaceCase{"used_2047_9_MB", L"C:", true, 4096 * kMb, 4096 * kMb - (2047 * kMb + 9 * kMb / 10),
                  L"C:  (1.99GB/4.00GB)"},
        SpaceCase{"small_disk", L"\\Storage Card", true, 512 * kMb, 100 * kMb, L"\\Storage Card: (412MB/512MB)"},
        SpaceCase{"drive_without_space", L"C:", false, 0, 0, L"C:  (-/-MB)"},
        SpaceCase{"folder_without_space", L"\\Storage Card", false, 0, 0, L"\\Storage Card: (-/-MB)"}),
    [](const auto &info) { return std::string(info.param.name); });

// The root is the drive, or the first folder when the path starts with a backslash. A bare file
// name has none and gives an empty label.
TEST(TreeState, RootLabels)
{
    EXPECT_EQ(RootLabelOf(L"C:\\Tours\\a.tur"), L"C:");
    EXPECT_EQ(RootLabelOf(L"\\Storage Card\\a.tur"), L"\\Storage Card");
    EXPECT_EQ(RootLabelOf(L"a.tur"), L"");
}

class ApplyState : public mgrtest::ManagerTest {};

TEST_F(ApplyState, UntickedFoldersHideTheirListsWithoutTouchingTheDefault)
{
    Catalogue &c = GetCatalogue();
    auto add = [&](const wchar_t *name, const wchar_t *path) {
        auto *t = new TOURMAP(name, path);
        t->type = kItemCacheList;
        // Sets the current and the default visibility, so every list starts shown and a later 0
        // can only come from the applied state.
        t->SetVisible(true, true);
        c.InsertItem(t, false);
        return t;
    };
    TOURMAP *a = add(L"a", L"C:\\Tours\\a.TUR");
    TOURMAP *b = add(L"b", L"C:\\Tours\\Old\\b.TUR");
    TOURMAP *d = add(L"d", L"C:\\Tours2\\d.TUR");
    TOURMAP *e = add(L"e", L"C:\\tours\\e.TUR");

    // Tours has 0 as its first digit, which hides a and everything deeper, even though Old says 1.
    // Folder names are compared whole and without regard to case, so Tours2 is left alone while
    // C:\tours is matched.
    ApplyTreeState(c, L"C:;11(Tours;01(Old;11)Tours2;11)|C:", kItemCacheList);
    EXPECT_EQ(a->visible, 0);
    EXPECT_EQ(b->visible, 0) << "below the unticked folder, whatever its own digit";
    EXPECT_EQ(d->visible, 1) << "a sibling starting with the same letters";
    EXPECT_EQ(e->visible, 0) << "paths compare as Windows compares file names";
    EXPECT_EQ(a->defaultVisible, 1);
    EXPECT_EQ(b->defaultVisible, 1);

    ApplyTreeState(c, L"", kItemCacheList);
    ApplyTreeState(c, L"C:;00", kItemTour);
    // "C:;00" would hide d if it reached the cache lists; it is applied to tours only, so d keeps
    // its 1.
    EXPECT_EQ(d->visible, 1) << "an empty value and another item type change nothing";
}

}  // namespace
