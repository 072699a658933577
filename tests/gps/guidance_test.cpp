/*
 * Checks the distance, height and arrow calculation and the local clock time, then the GPS event
 * handler that feeds the guidance state. The two tables call ComputeGuidance and LocalClockTime
 * with all inputs passed in, so their rows do not depend on each other. The last two tests work on
 * state shared by the whole process, so they put it into a known condition before checking it.
 */
#include <gtest/gtest.h>

#include "app/gps_event.h"
#include "base/app_state.h"
#include "gps/nmea.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"

namespace {

// Angles are in units of 1e-8 radian: 0.83980531 rad is about 48.117 degrees. An offset of 1745 is
// therefore about 0.001 degree, or 111 m along a meridian.
constexpr int32_t kLat = 83980531;  // 48 deg 7 min N
constexpr int32_t kLon = 20100374;

struct GuidanceCase {
    const char *name;
    int32_t destLatOffset, destLonOffset, destAltitude;
    int32_t speed;  // smoothed and fix speed, cm/s
    int32_t course;
    bool receiver;
    uint32_t distance;
    // Destination altitude minus the smoothed 20000, so 50000 gives 30000. The rows expect
    // 2147483647, meaning no height, for a destination altitude of kNoAltitude and also for 0.
    int32_t heightDifference;
    bool arrowUpdated;
    // The expected degrees fit the direction counted anticlockwise from east, plus the course
    // within one turn, plus 360. North while moving east is 90 + 90 + 360 = 540. A course of 8000
    // mrad leaves 1717 after a full turn, about 98 degrees, so 90 + 98 + 360 = 548.
    int16_t arrowAngle;
};

class Guidance : public testing::TestWithParam<GuidanceCase> {};

TEST_P(Guidance, Maths)
{
    const GuidanceCase &c = GetParam();
    GuidanceInput in;
    // An offset of 1745 also selects the start point 0/0, so a new row with that value starts on
    // the equator too. Other rows start at kLat/kLon, where east-west distances shrink by the
    // cosine of the latitude: 10000 units are about 637 m at the equator but 425 m here.
    in.smoothedLatitude = c.destLatOffset == 1745 ? 0 : kLat;
    in.smoothedLongitude = c.destLatOffset == 1745 ? 0 : kLon;
    in.smoothedAltitude = 20000;
    // Both speeds get the same value, so no row shows which of them is held against the threshold.
    in.smoothedSpeed = in.fixSpeed = c.speed;
    in.courseAverage = c.course;
    in.receiverExists = c.receiver;
    in.guidanceOptions = 5 << 8;  // slow-speed threshold 5 km/h
    in.destination.latitude = in.smoothedLatitude + c.destLatOffset;
    in.destination.longitude = in.smoothedLongitude + c.destLonOffset;
    in.destination.altitude = c.destAltitude;
    GuidanceResult r = ComputeGuidance(in);
    EXPECT_EQ(r.distance, c.distance);
    EXPECT_EQ(r.heightDifference, c.heightDifference);
    EXPECT_EQ(r.arrowUpdated, c.arrowUpdated);
    // In rows that leave the arrow alone, the angle of 0 is only a filler and is not compared.
    if (c.arrowUpdated) {
        EXPECT_EQ(r.arrowAngle, c.arrowAngle);
    }
}

// 2 m/s is 7 km/h, above the threshold; course 1571 mrad is east, 8000 lies past a full turn.
INSTANTIATE_TEST_SUITE_P(
    Cases, Guidance,
    testing::Values(
        GuidanceCase{"NorthMovingNorth", 1745, 0, kNoAltitude, 200, 0, true, 111, 2147483647, true, 450},
        GuidanceCase{"NorthMovingEast", 1745, 0, 50000, 200, 1571, true, 111, 30000, true, 540},
        GuidanceCase{"SouthMovingNorth", -1745, 0, 0, 200, 0, true, 111, 2147483647, true, 630},
        GuidanceCase{"RemainderKeepsTheDividendSign", 1745, 0, 20000, 200, 8000, true, 111, 0, true, 548},
        GuidanceCase{"EastShrinksWithLatitude", 0, 10000, -5000, 200, 0, true, 425, -25000, true, 360},
        GuidanceCase{"TooSlowKeepsTheArrow", 1745, 0, kNoAltitude, 100, 0, true, 111, 2147483647, false, 0},
        GuidanceCase{"NoReceiverKeepsTheArrow", 1745, 0, kNoAltitude, 200, 0, false, 111, 2147483647, false, 0}),
    [](const testing::TestParamInfo<GuidanceCase> &i) { return std::string(i.param.name); });

struct ClockCase {
    const char *name;
    float offset;
    bool trusted;  // a trusted time of 2026-03-18 12:00:00 UTC, else 0
    bool set;
    int day, hour, minute;
};

class ClockTime : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockTime, UtcPlusTheOffset)
{
    const ClockCase &c = GetParam();
    SYSTEMTIME t{};
    // A time count of 0 stands for having no trusted time.
    const uint32_t utc = c.trusted ? TimeCount(2026, 3, 18, 12, 0, 0) : 0;
    ASSERT_EQ(LocalClockTime(utc, c.offset, t), c.set);
    if (c.set) {
        EXPECT_EQ(t.wDay, c.day);
        EXPECT_EQ(t.wHour, c.hour);
        EXPECT_EQ(t.wMinute, c.minute);
        EXPECT_EQ(t.wMilliseconds, 0);
    }
}

// 12:00 plus 12.75 hours is 00:45 on the 19th, which covers the date change. An offset of 255
// means the clock setting is off. Converting a float as large as -1e30 to an integer is undefined
// in C++, so the range has to be checked before any conversion.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockTime,
    testing::Values(ClockCase{"HalfHourAhead", 1.5f, true, true, 18, 13, 30},
                    ClockCase{"Behind", -2.0f, true, true, 18, 10, 0},
                    ClockCase{"IntoTheNextDay", 12.75f, true, true, 19, 0, 45},
                    ClockCase{"OffsetOff", 255.0f, true, false, 0, 0, 0},
                    // A stored offset beyond any date the time count can hold sets nothing.
                    ClockCase{"OffsetBeyondAnyDate", -1e30f, true, false, 0, 0, 0},
                    ClockCase{"NoTrustedTime", 1.0f, false, false, 0, 0, 0}),
    [](const testing::TestParamInfo<ClockCase> &i) { return std::string(i.param.name); });

TEST(GpsEvent, WithTheGuideOffGuidanceIsNotTouched)
{
    ShutdownReceiver();
    GetAppConfig();
    GetAppState().viewFlags = 0;
    GuidanceState &g = GetGuidanceState();
    // Marker values that the calculation would not produce here, so any write to them shows up.
    g.distance = 12345;
    g.arrowAngle = 77;
    g.heightDifference = 99;
    GpsSnapshot().newPosition = 1;
    GpsSnapshot().satellitesChanged = 1;
    HandleGpsEvent();
    EXPECT_EQ(g.distance, 12345u);
    EXPECT_EQ(g.arrowAngle, 77);
    EXPECT_EQ(g.heightDifference, 99);
    // The event uses up both flags even with the guide off. They are not set again before the
    // second call below.
    EXPECT_EQ(GpsSnapshot().newPosition, 0u);
    EXPECT_EQ(GpsSnapshot().satellitesChanged, 0u);

    // With the guide on and no receiver the event still works on the last snapshot;
    // the arrow stays as it was.
    GetAppState().viewFlags = opt::kViewDestinationGuide;
    GpsSnapshot().smoothedLatitude = 0;
    GpsSnapshot().smoothedLongitude = 0;
    TourPointRecord d;
    d.latitude = 1745;
    SetDestination(d, false);
    HandleGpsEvent();
    EXPECT_EQ(g.distance, 111u);
    EXPECT_EQ(g.heightDifference, 2147483647);
    EXPECT_EQ(g.arrowAngle, 77);
    // The flags outlive this test, so the guide is switched off again for whatever runs next.
    GetAppState().viewFlags = 0;
}

TEST(GuidanceState, StartsWithTheEmptyDestination)
{
    // Drops what earlier tests left behind, so the next GetGuidanceState call shows the starting
    // values.
    DestroyGuidanceState();
    const GuidanceState &g = GetGuidanceState();
    EXPECT_EQ(g.destination.altitude, kNoAltitude);
    EXPECT_NE(g.destination.time, 0u);
    EXPECT_EQ(g.heightDifference, 2147483647);
    EXPECT_EQ(g.distance, 0u);
    EXPECT_EQ(g.navigatedList, nullptr);
    EXPECT_EQ(g.destinationText.rfind(L"Dest: ", 0), 0u) << std::wstring(g.destinationText);
    EXPECT_EQ(g.destinationText, g.destinationTextCopy);
    EXPECT_NE(g.defaultSoundPath.find(L"\\Sound\\GeoCache.wav"), std::wstring::npos);

    // A record whose first word is -1 keeps the destination.
    TourPointRecord keep;
    keep.flags = -1;
    keep.latitude = 5;
    SetDestination(keep, false);
    // Had the record been taken, its latitude of 5 would appear here.
    EXPECT_EQ(GetGuidanceState().destination.latitude, 0);
}

}  // namespace
