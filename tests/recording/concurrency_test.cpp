// A walk and an append on two threads serialise on the item's lock, and the file stays
// consistent for every walk made while points are being appended.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "geo/catalogue.h"
#include "tests/recording/recording_support.h"
#include "tours/open_tour.h"
#include "tours/tour_format_ops.h"

using namespace rectest;

namespace {

// Holds the walk inside its first callback until the test lets it go on.
class SlowWalker : public EventWalker {
public:
    using EventWalker::EventWalker;
    void OnRecordingStart(const int32_t *words) override
    {
        EventWalker::OnRecordingStart(words);
        if (entered.exchange(true))
            return;
        Sleep(200);
        appendSeenDuringWalk = appendDone.load();
    }
    std::atomic<bool> entered{false};
    std::atomic<bool> appendDone{false};
    bool appendSeenDuringWalk = false;
};

class Concurrency : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTourSettings(&store);
        SetLastTimeMark(0);
    }
    void TearDown() override { SetTourSettings(nullptr); }

    MemoryStore store;
    TempFolder folder;
    MessageRecorder messages;
};

TEST_F(Concurrency, AppendWaitsForAWalkOfTheSameItem)
{
    std::unique_ptr<OpenTour> tour = OpenTourFile(nullptr, folder.File(L"shared.TUR"), 0, kItemCacheList, nullptr);
    ASSERT_EQ(1, AppendPoint(*tour, kLon, kLat, 0, 0, false, 0, nullptr, true));

    SlowWalker walker(tour->item);
    std::thread walking([&] { Walk(&walker); });
    while (!walker.entered.load())
        Sleep(1);
    EXPECT_EQ(1, AppendPoint(*tour, kLon + 1, kLat, 0, 0, false, 0, nullptr, true));
    walker.appendDone = true;
    walking.join();

    EXPECT_FALSE(walker.appendSeenDuringWalk);
    EXPECT_EQ(1u, walker.Points().size());
    EventWalker after(tour->item);
    ASSERT_EQ(1, Walk(&after));
    EXPECT_EQ(2u, after.Points().size());
}

TEST_F(Concurrency, WalksDuringARecordingSeeWholeRecords)
{
    std::unique_ptr<OpenTour> tour = OpenTourFile(nullptr, folder.File(L"busy.TUR"), 0, kItemCacheList, nullptr);
    constexpr int kPoints = 400;
    std::atomic<bool> done{false};
    std::thread appending([&] {
        for (int i = 0; i < kPoints; ++i) {
            // Every few points a new cell, so that cell lengths are patched while walks run.
            int32_t lon = kLon + (i / 7) * kCellSpan + i;
            bool poi = i % 13 == 0;
            // A POI and its PoiExtra form one record: the lock is held across both.
            auto guard = tour->item->Lock();
            AppendPoint(*tour, lon, kLat, 0, 0, poi, 0, nullptr, true);
            if (poi)
                AppendPoiExtra(tour->item, "Flag", 0, 0, 0);
        }
        done = true;
    });

    int walks = 0;
    bool consistent = true;
    while (!done.load() || walks == 0) {
        EventWalker w(tour->item);
        int walked = Walk(&w);
        ++walks;
        consistent = walked == 1 && w.walkEnd == WalkEnd::EndOfData;
        std::vector<Event> points = w.Points();
        for (size_t i = 0; i < points.size(); ++i)
            consistent = consistent && (points[i].a & static_cast<int32_t>(kPointNumberMask)) == static_cast<int32_t>(i);
        if (!consistent) {
            ADD_FAILURE() << "walk " << walks << " gave " << walked << " and saw " << points.size()
                          << " points, end " << static_cast<int>(w.walkEnd);
            break;
        }
    }
    appending.join();

    EventWalker last(tour->item);
    ASSERT_EQ(1, Walk(&last));
    EXPECT_EQ(static_cast<size_t>(kPoints), last.Points().size());
}

}  // namespace
