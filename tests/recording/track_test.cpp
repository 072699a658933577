// The track of an open tour: which fixes become points, the distance counter, and the end
// of a recording at exit.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "base/app_state.h"
#include "geo/geo_distance.h"
#include "gps/receiver_slot.h"
#include "tests/recording/recording_support.h"
#include "tours/open_tour.h"
#include "tours/tour_format_ops.h"
#include "tours/track_recording.h"

using namespace rectest;

namespace {

// Longitude units for `metres` east of the test place.
int32_t East(double metres)
{
    return kLon + static_cast<int32_t>(std::lround(metres / (6378137.0 * std::cos(kLat * 1e-8)) * 1e8));
}

struct StepCase {
    const char *name;
    bool hasLast;
    double metres;  // east of the last point
    TourTime elapsed;
    bool record;
};

class TrackStepRule : public ::testing::TestWithParam<StepCase> {};

TEST_P(TrackStepRule, NeedsTheDistanceOrTheInterval)
{
    const StepCase &c = GetParam();
    const TrackRule rule{10, 60};
    std::optional<TrackPosition> last;
    if (c.hasLast)
        last = TrackPosition{kLon, kLat, 1000};
    const TrackPosition here{East(c.metres), kLat, static_cast<TourTime>(1000 + c.elapsed)};
    const TrackStep step = NextTrackStep(last, here, rule);
    EXPECT_EQ(c.record, step.record);
    if (step.record && c.hasLast) {
        EXPECT_NEAR(c.metres, step.metres, 0.05);
    } else {
        EXPECT_EQ(0.0, step.metres);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Track, TrackStepRule,
    ::testing::Values(StepCase{"FirstFixOfARecording", false, 0, 0, true},
                      StepCase{"FarEnoughAtOnce", true, 12, 1, true},
                      StepCase{"NearAndSoon", true, 9.5, 59, false},
                      StepCase{"NearButTheIntervalPassed", true, 9.5, 60, true},
                      StepCase{"StandingStillForTheInterval", true, 0, 3600, true},
                      StepCase{"ClockSetBackFarEnough", true, 12, static_cast<TourTime>(-30), true},
                      StepCase{"ClockSetBackTooNear", true, 5, static_cast<TourTime>(-300), false}),
    [](const ::testing::TestParamInfo<StepCase> &info) { return std::string(info.param.name); });

struct FixCase {
    const char *name;
    int16_t satellites;
    uint16_t fixMode;
    bool position;
    bool usable;
};

class TrackFix : public ::testing::TestWithParam<FixCase> {};

TEST_P(TrackFix, OnlyAPositionWithSatellitesInUseCounts)
{
    const FixCase &c = GetParam();
    GpsFix fix;
    fix.position.satellitesUsed = c.satellites;
    fix.position.fixMode = c.fixMode;
    if (c.position) {
        fix.smoothedLongitude = kLon;
        fix.smoothedLatitude = kLat;
    }
    EXPECT_EQ(c.usable, TrackFixUsable(fix));
}

INSTANTIATE_TEST_SUITE_P(Track, TrackFix,
                         ::testing::Values(FixCase{"ThreeD", 7, 3, true, true}, FixCase{"TwoD", 4, 2, true, true},
                                           FixCase{"NoGsaSeen", 5, 0, true, true},
                                           FixCase{"NoSatellitesInUse", 0, 3, true, false},
                                           FixCase{"GsaSaysNoFix", 6, 1, true, false},
                                           FixCase{"GgaWithoutQuality", 6, 100, true, false},
                                           FixCase{"NoPositionYet", 7, 3, false, false}),
                         [](const ::testing::TestParamInfo<FixCase> &info) { return std::string(info.param.name); });

class TrackRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRecording(store, 7);
        GetAppConfig().trackDistance = 10;
        GetAppConfig().trackInterval = 60;
        file = folder.File(L"track.TUR");
        ui::SetFileDialogHook([this](const ui::FileDialogRequest &) { return std::vector<std::wstring>{file}; });
        ASSERT_TRUE(StartNewTour(nullptr));
    }
    void TearDown() override
    {
        EndRecording();
        SetTourClock(nullptr);
    }

    static TourTime &Clock()
    {
        static TourTime now = 0;
        return now;
    }

    // The receiver's fix at `metres` east, then the GPS event at time `t`.
    void Fix(double metres, TourTime t, int16_t satellites = 7, uint16_t fixMode = 3)
    {
        Clock() = t;
        SetTourClock([] { return Clock(); });
        GpsFix &fix = GpsSnapshot();
        fix.smoothedLongitude = East(metres);
        fix.smoothedLatitude = kLat;
        fix.position.satellitesUsed = satellites;
        fix.position.fixMode = fixMode;
        RecordTrackPoint();
    }
    std::vector<Event> Events() const
    {
        EventWalker w(file);
        EXPECT_EQ(1, Walk(&w));
        return w.events;
    }
    std::vector<int32_t> PointLongitudes() const
    {
        std::vector<int32_t> out;
        for (const Event &e : Events())
            if (e.kind == Event::Point)
                out.push_back(e.b);
        return out;
    }

    MemoryStore store;
    TempFolder folder;
    std::wstring file;
};

TEST_F(TrackRecording, FixesBecomePointsByTheRuleAndTheCounterAddsTheirDistance)
{
    const TourTime t0 = 500000000;
    Fix(0, t0);                // the first fix: a point
    Fix(6, t0 + 6);            // too near, too soon
    Fix(12, t0 + 8);           // a point: 12 m
    Fix(18, t0 + 10);          // 6 m
    Fix(40, t0 + 13, 0);       // far, but no satellites in use
    Fix(45, t0 + 14, 6, 1);    // GSA says no fix
    Fix(50, t0 + 15);          // a point: 38 m from the last one
    Fix(50, t0 + 74);          // standing: 59 s
    Fix(50, t0 + 75);          // a point: the interval has passed
    ASSERT_NE(nullptr, CurrentOpenTour());
    WriteOutPoints(*CurrentOpenTour());
    EXPECT_EQ(PointLongitudes(), (std::vector<int32_t>{East(0), East(12), East(50), East(50)}));
    EXPECT_NEAR(50.0, TourDistance(), 0.1);
    EXPECT_EQ(50u, CurrentOpenTour()->state.distance);

    // At exit the last position follows with its way, then RecordingEnd; "CurTour" stays.
    Fix(57.6, t0 + 80);  // too near and too soon for the track
    StoreAndCloseTourAtShutdown();
    std::vector<Event> events = Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(Event::Point, events[events.size() - 2].kind);
    EXPECT_EQ(East(57.6), events[events.size() - 2].b);
    EXPECT_EQ(Event::RecordingEnd, events.back().kind);
    EXPECT_EQ(57, events.back().a) << "57.6 m in whole metres";
    EXPECT_EQ(file, store.texts[L"CurTour"]);
    EXPECT_EQ(57u, store.Word(L"Distance"));
    EXPECT_EQ(5u, store.Word(L"TourPoint"));
}

// Closing the list ends the track as the exit does: the last position only with a fix, and
// its way in RecordingEnd's distance.
struct CloseCase {
    const char *name;
    int16_t satellitesAtClose;
    bool lastPoint;
    int32_t distance;
};

class TrackClose : public TrackRecording, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(TrackClose, EndsTheTrackAsTheExitDoes)
{
    const CloseCase &c = GetParam();
    const TourTime t0 = 500000000;
    Fix(0, t0);
    Fix(20, t0 + 10);
    Fix(27.5, t0 + 12, c.satellitesAtClose);  // too near for the track
    OpenTour *tour = CurrentOpenTour();
    ASSERT_NE(nullptr, tour);
    CloseTour(*tour);
    const std::vector<Event> events = Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(Event::RecordingEnd, events.back().kind);
    EXPECT_EQ(c.distance, events.back().a);
    const Event &before = events[events.size() - 2];
    EXPECT_EQ(Event::Point, before.kind);
    EXPECT_EQ(c.lastPoint ? East(27.5) : East(20), before.b);
}

INSTANTIATE_TEST_SUITE_P(Track, TrackClose,
                         ::testing::Values(CloseCase{"WithAFix", 7, true, 27}, CloseCase{"WithoutAFix", 0, false, 20}),
                         [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// The receiver's last fixes came too fast for the track, then the port fell silent (or was
// opened anew) and the snapshot lost its satellites before the exit: the exit still ends the
// tour at the last fix.
TEST_F(TrackRecording, TheExitWritesTheLastFixAfterTheSnapshotLostIt)
{
    const TourTime t0 = 500000000;
    Fix(0, t0);
    Fix(20, t0 + 10);
    Fix(24, t0 + 11);  // too near for the track
    Fix(27.5, t0 + 12);
    GpsSnapshot().position.satellitesUsed = 0;
    GpsSnapshot().smoothedSpeed = 0;
    StoreAndCloseTourAtShutdown();
    const std::vector<Event> events = Events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(Event::RecordingEnd, events.back().kind);
    EXPECT_EQ(27, events.back().a) << "its way counted";
    EXPECT_EQ(PointLongitudes(), (std::vector<int32_t>{East(0), East(20), East(27.5)}));
    const Event &last = events[events.size() - 2];
    EXPECT_EQ(7u, last.point.speedFixSats >> 24) << "the satellites of that fix";
    EXPECT_FALSE(static_cast<uint32_t>(last.a) & kPointNoSatellites);
}

TEST_F(TrackRecording, NothingIsRecordedWhilePausedOrWithoutAFixAndNoLastPointWithoutOne)
{
    const TourTime t0 = 500000000;
    SetPaused(true);
    Fix(0, t0);
    Fix(100, t0 + 100);
    SetPaused(false);
    Fix(200, t0 + 200, 0);
    WriteOutPoints(*CurrentOpenTour());
    EXPECT_TRUE(PointLongitudes().empty());
    StoreAndCloseTourAtShutdown();
    std::vector<Event> events = Events();
    EXPECT_TRUE(PointLongitudes().empty()) << "no fix at exit: no last position";
    EXPECT_EQ(Event::RecordingEnd, events.back().kind);
}

TEST_F(TrackRecording, AContinuedRecordingStartsItsTrackAfreshAndKeepsCounting)
{
    const TourTime t0 = 500000000;
    Fix(0, t0);
    Fix(20, t0 + 10);
    StoreAndCloseTourAtShutdown();
    EXPECT_EQ(20u, store.Word(L"Distance"));
    DestroyCatalogue();
    ASSERT_NE(nullptr, ContinueTourAtStartup());
    // The user walked on while the program was not running: that way is not counted.
    Fix(300, t0 + 1000);
    Fix(315, t0 + 1010);
    WriteOutPoints(*CurrentOpenTour());
    EXPECT_EQ(PointLongitudes(), (std::vector<int32_t>{East(0), East(20), East(20), East(300), East(315)}));
    EXPECT_NEAR(35.0, TourDistance(), 0.1);
}

}  // namespace
