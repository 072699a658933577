// Roadbooks read on the worker: the newest request of a slot wins, one walk serves both slots,
// a list that goes stops its reading first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tours/tour_test_util.h"
#include "tours/tourmap.h"
#include "views/roadbook.h"
#include "views/roadbook_loader.h"

using namespace tourtest;

namespace {

class RoadbookLoader : public ::testing::Test {
protected:
    void SetUp() override
    {
        TourImage a = NewImage();
        // A plain track point. It takes part in the search for the nearest point but gives no
        // roadbook entry.
        a.AddPoint(MakePoint(0, 100000, 100000));
        AddPoi(a, MakePoint(1, 200000, 200000), "Geocache", L"Kirche", L"Am Turm");
        AddPoi(a, MakePoint(2, 300000, 300000), "Multi", L"Brunnen", L"");
        WriteBytes(dir.File(L"a.TUR"), a.bytes);
        TourImage b = NewImage();
        b.AddPoint(MakePoint(0, 100000, 100000));
        AddPoi(b, MakePoint(1, 600000, 600000), "Geocache", L"Markt", L"");
        // MakePoint takes the index, the longitude and the latitude. This track point is 20000
        // units from the target set below, nearer than the points of interest, so the nearest
        // point need not be a roadbook entry.
        b.AddPoint(MakePoint(2, 500000, 480000));
        // The lower-case first letter shows whether sorting ignores case: by character code this
        // name would come after "Zoo".
        AddPoi(b, MakePoint(3, 700000, 700000), "Geocache", L"alte Br\u00fccke", L"Unten");
        AddPoi(b, MakePoint(4, 800000, 800000), "Parking", L"Zoo", L"");
        WriteBytes(dir.File(L"b.TUR"), b.bytes);
        listA = std::make_unique<TOURMAP>(L"a", dir.File(L"a.TUR"));
        listB = std::make_unique<TOURMAP>(L"b", dir.File(L"b.TUR"));
        target.latitude = 500000;
        target.longitude = 500000;
    }
    void TearDown() override
    {
        // Has to come before the lists are released, because requests are made with plain pointers
        // to them.
        ForgetRoadbookTour(nullptr);
        listA.reset();
        listB.reset();
    }
    static std::vector<std::wstring> Names(const RoadbookList &list)
    {
        std::vector<std::wstring> out;
        for (const RoadbookEntry *e = list.head; e; e = e->next)
            out.push_back(e->name ? *e->name : L"<none>");
        return out;
    }
    // Handles what has been posted so far, without waiting.
    static void PumpPosted()
    {
        // The null window takes messages for the windows of the calling thread and also those
        // posted to the thread itself. The loop ends as soon as the queue is empty.
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    // Declared before the lists, so the folder is destroyed after them.
    TempFolder dir;
    std::unique_ptr<TOURMAP> listA, listB;
    TourPointRecord target;
};

}  // namespace

TEST_F(RoadbookLoader, ANewerRequestOfTheSlotWinsAndTheOlderResultIsDropped)
{
    RoadbookList targets;
    std::vector<std::wstring> arrived;
    // The callback captures locals by reference, so a test must wait for its request or cancel it
    // before it returns.
    RequestRoadbook(RoadbookSlot::Targets, listA.get(), target, 0, targets, [&](RoadbookList &list) {
        arrived.push_back(L"a");
        SwapRoadbooks(targets, list);
    });
    // Asks for the same slot before the first result has been handed over, so the first callback
    // must never run.
    RequestRoadbook(RoadbookSlot::Targets, listB.get(), target, 1, targets, [&](RoadbookList &list) {
        arrived.push_back(L"b");
        SwapRoadbooks(targets, list);
    });
    EXPECT_TRUE(RoadbookPending(RoadbookSlot::Targets));
    EXPECT_FALSE(RoadbookPending(RoadbookSlot::Shown));
    ASSERT_TRUE(WaitForRoadbooks(10000));
    // One arrival, from the second request.
    EXPECT_EQ(arrived, std::vector<std::wstring>{L"b"});
    EXPECT_EQ(Names(targets), (std::vector<std::wstring>{L"alte Br\u00fccke", L"Markt", L"Zoo"}))
        << "sorted by the key asked for";
    EXPECT_EQ(targets.sortedBy, 1);
    EXPECT_EQ(targets.referencePosition.longitude, 1) << "the next choice takes the nearest";
    EXPECT_EQ(listB->nearestPoint.latitude, 480000) << "the point nearest to the target";
    // A description is still read on demand, from the list's file.
    const RoadbookEntry *bridge = RoadbookEntryAt(targets, 0);
    ASSERT_NE(bridge, nullptr);
    // The walk leaves the description unset, although the file has one.
    EXPECT_FALSE(bridge->description.has_value());
    EXPECT_EQ(RoadbookDescription(*bridge), std::optional<std::wstring>(L"Unten"));
    // The entry points back to the list it was read from, which therefore has to outlive any later
    // reading of descriptions.
    EXPECT_EQ(bridge->source, listB.get());
}

TEST_F(RoadbookLoader, BothSlotsAskingForOneListGetTheirOwnCopies)
{
    RoadbookList targets, shown;
    int calls = 0;
    // Both requests ask for the same list, target and key, the case in which one walk can serve
    // two slots.
    RequestRoadbook(RoadbookSlot::Targets, listB.get(), target, 2, targets, [&](RoadbookList &list) {
        ++calls;
        SwapRoadbooks(targets, list);
    });
    RequestRoadbook(RoadbookSlot::Shown, listB.get(), target, 2, shown, [&](RoadbookList &list) {
        ++calls;
        SwapRoadbooks(shown, list);
    });
    ASSERT_TRUE(WaitForRoadbooks(10000));
    EXPECT_EQ(calls, 2);
    const std::vector<std::wstring> descending{L"Zoo", L"Markt", L"alte Br\u00fccke"};
    EXPECT_EQ(Names(targets), descending);
    EXPECT_EQ(Names(shown), descending);
    // Asserted, because the loop below looks up rows 0 to 2 in both lists.
    ASSERT_EQ(targets.count, 3);
    ASSERT_EQ(shown.count, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(RoadbookEntryAt(targets, i), RoadbookEntryAt(shown, i)) << "entries of its own, row " << i;
    EXPECT_EQ(RoadbookEntryAt(shown, 2)->distanceAlong, RoadbookEntryAt(targets, 2)->distanceAlong);
    // Sorting again by the key it came with changes nothing; another key still sorts.
    SortRoadbook(shown, 2);
    EXPECT_EQ(Names(shown), descending);
    // The key differs from the one the list was delivered with, so this call really has to
    // reorder.
    SortRoadbook(shown, 1);
    EXPECT_EQ(Names(shown), (std::vector<std::wstring>{L"alte Br\u00fccke", L"Markt", L"Zoo"}));
    EXPECT_EQ(Names(targets), descending) << "the copies are apart";
}

TEST_F(RoadbookLoader, AListThatGoesStopsItsReadingAndNothingArrives)
{
    RoadbookList targets, shown;
    bool arrived = false;
    RequestRoadbook(RoadbookSlot::Targets, listA.get(), target, 0, targets, [&](RoadbookList &) { arrived = true; });
    RequestRoadbook(RoadbookSlot::Shown, listB.get(), target, 0, shown, [&](RoadbookList &list) {
        SwapRoadbooks(shown, list);
    });
    // Comes before the reset: the worker may be reading this list, and destroying it first would
    // leave the worker with a dangling pointer.
    ForgetRoadbookTour(listA.get());
    listA.reset();
    // The slot is free at once, without waiting for messages.
    EXPECT_FALSE(RoadbookPending(RoadbookSlot::Targets));
    ASSERT_TRUE(WaitForRoadbooks(10000));
    // Gives a result that was already posted the chance to arrive, so that the check on the next
    // line means something.
    PumpPosted();
    EXPECT_FALSE(arrived);
    EXPECT_EQ(targets.count, 0);
    EXPECT_EQ(shown.count, 3) << "the other list's reading goes on";
}

TEST_F(RoadbookLoader, NoListEmptiesAtOnceAndAnOlderCancelLeavesTheNewerRequest)
{
    RoadbookList targets;
    // An old entry, so that the emptying can be seen.
    auto *entry = new RoadbookEntry;
    entry->name = L"old";
    AppendRoadbookEntry(targets, entry);
    // Without a list there is nothing to read, and the callback must not be called at all.
    RequestRoadbook(RoadbookSlot::Targets, nullptr, target, 0, targets, [](RoadbookList &) { FAIL(); });
    EXPECT_EQ(targets.count, 0) << "emptied at once, freed on the worker";
    EXPECT_EQ(targets.head, nullptr);
    EXPECT_FALSE(RoadbookPending(RoadbookSlot::Targets));

    bool arrivedA = false, arrivedB = false;
    const uint64_t first =
        RequestRoadbook(RoadbookSlot::Shown, listA.get(), target, 0, targets, [&](RoadbookList &) { arrivedA = true; });
    const uint64_t second =
        RequestRoadbook(RoadbookSlot::Shown, listB.get(), target, 0, targets, [&](RoadbookList &list) {
            arrivedB = true;
            SwapRoadbooks(targets, list);
        });
    EXPECT_NE(first, second);
    // The number names the first request, which the second has already replaced in the slot. The
    // cancel therefore finds nothing of its own and leaves the newer request pending.
    CancelRoadbook(RoadbookSlot::Shown, first);
    EXPECT_TRUE(RoadbookPending(RoadbookSlot::Shown)) << "a cancel of the older request";
    ASSERT_TRUE(WaitForRoadbooks(10000));
    EXPECT_FALSE(arrivedA);
    EXPECT_TRUE(arrivedB);
    // The three points of interest of list b; its two track points do not count.
    EXPECT_EQ(targets.count, 3);

    RequestRoadbook(RoadbookSlot::Shown, listA.get(), target, 0, targets, [&](RoadbookList &) { arrivedA = true; });
    // Without a number, the cancel hits whatever request the slot holds.
    CancelRoadbook(RoadbookSlot::Shown);
    EXPECT_FALSE(RoadbookPending(RoadbookSlot::Shown));
    ForgetRoadbookTour(nullptr);
    // Dispatches what may have been posted before the cancel; even then the callback must stay
    // silent.
    PumpPosted();
    EXPECT_FALSE(arrivedA);
}
