// The roadbook's sort keys, cell texts and the nearest point that a walk finds.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/tours/tour_test_util.h"
#include "views/navigation_view.h"
#include "views/roadbook.h"

using namespace tourtest;

namespace {

struct Item {
    const wchar_t *name;  // null: no name
    float along;
};

void Fill(RoadbookList &list, const std::vector<Item> &items)
{
    for (const Item &i : items) {
        auto *e = new RoadbookEntry;
        // The name stays unset for a null pointer, which sorts differently from a real name.
        if (i.name)
            e->name = std::wstring(i.name);
        e->distanceAlong = i.along;
        // Taken before the append, so the entries are numbered 0, 1, 2 in the order given.
        e->index = list.count;
        AppendRoadbookEntry(list, e);
    }
}

std::vector<std::wstring> Order(const RoadbookList &list)
{
    std::vector<std::wstring> out;
    for (const RoadbookEntry *e = list.head; e; e = e->next)
        out.push_back(e->name ? *e->name : L"<none>");
    return out;
}

// The legend is used as the test's name, so it must be unique and hold no spaces or punctuation.
struct SortCase {
    const char *legend;
    int key;
    std::vector<Item> items;
    std::vector<std::wstring> expected;
};

}  // namespace

class SortKeys : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortKeys, OrderTheEntries)
{
    RoadbookList list;
    Fill(list, GetParam().items);
    // Sorting works on the list in place; the expected order is compared with the relinked list.
    SortRoadbook(list, GetParam().key);
    EXPECT_EQ(Order(list), GetParam().expected);
    // The links stay whole: count, tail and RoadbookEntryAt agree with the order.
    ASSERT_EQ(list.count, static_cast<int>(GetParam().items.size()));
    // A sort that moved entries without updating the tail would pass the order check but fail
    // here, and a later append would then go wrong.
    EXPECT_EQ(RoadbookEntryAt(list, list.count - 1), list.tail);
    // Follows the tail without a null check, so a case needs at least one item.
    EXPECT_EQ(list.tail->next, nullptr);
}

// Keys 1 and 2 sort by name without regard to case, up and down; 3 and 4 sort by name down and up,
// but stop at unnamed entries; 5 and 6 sort by distance up and down. Keys 0 and 7 leave the order
// as it is. By character code "B1" would come before "a2"; here it comes last, after "b".
INSTANTIATE_TEST_SUITE_P(
    Roadbook, SortKeys,
    ::testing::Values(
        SortCase{"NamesAscendingUnnamedFirst", 1, {{L"beta", 0}, {nullptr, 0}, {L"Alpha", 0}, {L"gamma", 0}},
                 {L"<none>", L"Alpha", L"beta", L"gamma"}},
        SortCase{"NamesDescendingUnnamedLast", 2, {{nullptr, 0}, {L"beta", 0}, {L"Alpha", 0}, {L"Gamma", 0}},
                 {L"Gamma", L"beta", L"Alpha", L"<none>"}},
        SortCase{"CaseDoesNotCount", 1, {{L"b", 0}, {L"A", 0}, {L"a2", 0}, {L"B1", 0}}, {L"A", L"a2", L"b", L"B1"}},
        SortCase{"BothNamedDescending", 3, {{L"a", 0}, {L"c", 0}, {L"b", 0}}, {L"c", L"b", L"a"}},
        SortCase{"BothNamedAscending", 4, {{L"c", 0}, {L"a", 0}, {L"b", 0}}, {L"a", L"b", L"c"}},
        // Keys 3 and 4 never move an entry past one without a name.
        SortCase{"UnnamedBlocksKeyFour", 4, {{L"c", 0}, {nullptr, 0}, {L"a", 0}}, {L"c", L"<none>", L"a"}},
        SortCase{"DistanceAscending", 5, {{L"distant", 3.5f}, {L"off", -1.0f}, {L"near", 0.2f}},
                 {L"off", L"near", L"distant"}},
        SortCase{"DistanceDescending", 6, {{L"near", 0.2f}, {L"distant", 3.5f}, {L"off", -1.0f}},
                 {L"distant", L"near", L"off"}},
        SortCase{"FileOrderKeepsOrder", 0, {{L"b", 2}, {L"a", 1}}, {L"b", L"a"}},
        SortCase{"UnknownKeyKeepsOrder", 7, {{L"b", 2}, {L"a", 1}}, {L"b", L"a"}},
        SortCase{"ReverseOfFiveNeedsAllPasses", 5, {{L"e", 5}, {L"d", 4}, {L"c", 3}, {L"b", 2}, {L"a", 1}},
                 {L"a", L"b", L"c", L"d", L"e"}}),
    [](const ::testing::TestParamInfo<SortCase> &info) { return std::string(info.param.legend); });

TEST(SortRoadbook, EmptyAndSingleListsStayValid)
{
    RoadbookList empty;
    // Neither end of an empty list may be followed, and both have to stay null afterwards.
    SortRoadbook(empty, 1);
    EXPECT_EQ(empty.head, nullptr);
    EXPECT_EQ(empty.tail, nullptr);
    RoadbookList one;
    Fill(one, {{L"x", 0}});
    SortRoadbook(one, 2);
    // A single entry is head and tail at once, before and after the sort.
    EXPECT_EQ(one.head, one.tail);
}

TEST(RoadbookCells, TextsOfEachKind)
{
    RoadbookEntry e;
    // Altitudes are in hundredths of a metre, and the cell shows whole metres.
    e.position.altitude = 52349;  // 523.49 m
    EXPECT_EQ(RoadbookCellText(e, kColumnHeight), L"523m");
    e.position.altitude = kNoAltitude;
    EXPECT_EQ(RoadbookCellText(e, kColumnHeight), L"");
    // Zero counts as unknown, so a point exactly at sea level shows an empty cell too.
    e.position.altitude = 0;  // what imports without heights store
    EXPECT_EQ(RoadbookCellText(e, kColumnHeight), L"");
    // -2.5 m becomes -2, where rounding down would give -3.
    e.position.altitude = -250;  // below sea level, cut toward zero
    EXPECT_EQ(RoadbookCellText(e, kColumnHeight), L"-2m");
    // A missing symbol or name shows a dash, whereas a missing height leaves the cell empty.
    EXPECT_EQ(RoadbookCellText(e, kColumnSymbol), L"-");
    EXPECT_EQ(RoadbookCellText(e, kColumnName), L"-");
    e.symbolName = "Geocache";
    e.name = L"GC1 Kirche";
    EXPECT_EQ(RoadbookCellText(e, kColumnSymbol), L"Geocache");
    EXPECT_EQ(RoadbookCellText(e, kColumnName), L"GC1 Kirche");
    EXPECT_EQ(RoadbookCellText(e, kColumnDistanceAlong), L"");
}

TEST(NearestPoint, SearchKeepsTheFirstOfTheNearest)
{
    // The search starts with nothing found, so the first point offered is taken however far away
    // it is.
    NearestPointSearch s(1000, 1000);
    EXPECT_FALSE(s.found);
    TourPointRecord distant, closeA, closeB;
    distant.latitude = 900000;
    distant.longitude = 1000;
    closeA.latitude = 1100;
    closeA.longitude = 1000;
    // The flags serve here as a label that tells the two equally near points apart.
    closeA.flags = 1;
    closeB.latitude = 900;
    closeB.longitude = 1000;
    closeB.flags = 2;
    // Offered first, 899000 units away; A then replaces it at 100 units. B is also 100 units away
    // and must not replace A, so a tie keeps the earlier point.
    s.Offer(distant);
    s.Offer(closeA);
    s.Offer(closeB);  // just as near as A
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.point.flags, 1);
}

TEST(NearestPoint, BuildRoadbookStoresTheTourPointNearestToTheTarget)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"list.TUR");
    TourImage image = NewImage();
    image.AddPoint(MakePoint(0, 100000, 100000));
    AddPoi(image, MakePoint(1, 200000, 200000), "Geocache", L"GC1", L"");
    image.AddPoint(MakePoint(2, 500000, 480000));  // the track point nearest to the target
    AddPoi(image, MakePoint(3, 900000, 900000), "Geocache", L"GC2", L"");
    WriteBytes(path, image.bytes);

    TOURMAP item(L"list", path);
    TourPointRecord target;
    target.longitude = 500000;
    target.latitude = 500000;
    RoadbookList list;
    // One walk does two jobs: the points of interest become the entries, and the points of both
    // kinds compete for the nearest.
    BuildRoadbook(&item, list, &target);
    // Four points were written, but the two plain track points give no entries.
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(item.nearestPoint.longitude, 500000);
    EXPECT_EQ(item.nearestPoint.latitude, 480000);
    // The low 16 bits of the flags hold the index given to MakePoint, which confirms that the
    // third point was stored.
    EXPECT_EQ(item.nearestPoint.flags & 0xFFFF, 2);

    // Without a target the walk leaves the nearest point alone.
    TOURMAP other(L"list", path);
    const TourPointRecord before = other.nearestPoint;
    // Reuses the filled list. The count stays at 2 instead of growing to 4, because a rebuild
    // replaces the old entries.
    BuildRoadbook(&other, list);
    EXPECT_EQ(other.nearestPoint.longitude, before.longitude);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.referencePosition.longitude, 1) << "a rebuild resets the reference position";
}
