/*
 * Feeds NMEA sentences as text into a parser fixture and checks the numbers that come out of it.
 * Most tests build their own fixture, pass lines to Feed, then read three places: the fix blocks
 * for the values, the receiver for counters and trusted time, and the sink for how many events
 * were posted. Feed order matters wherever state carries over from sentence to sentence, as in the
 * averaging rings, the run of valid RMC sentences and the GSV cycle. The averaging ring and the
 * time count conversions are also tested directly, without a parser. Expected values are scaled
 * integers, so many of them show truncation.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "nmea_test_support.h"

namespace {

TEST(NmeaGga, ExampleSentenceGivesItsNumbers)
{
    ParserFixture p;
    p.Feed(kExampleGga);
    // Angles are radians times 10^8. Degrees and minutes are converted and truncated apart, then
    // added: 48 degrees give 83775804 and 7.038 minutes give 204727, together 83980531.
    EXPECT_EQ(p.fix().position.latitude, 83980531);
    EXPECT_EQ(p.fix().position.longitude, 20100374);
    EXPECT_EQ(p.fix().position.satellitesUsed, 8);
    // Altitude is in centimetres: 545.4 m becomes 54540.
    EXPECT_EQ(p.fix().position.altitude, 54540);
    EXPECT_EQ(p.fix().newPosition, 1u);
    EXPECT_EQ(p.sink.fixes, 1);
    EXPECT_EQ(p.receiver.sentenceSeen, 1u);
    // Averaging is off: the smoothed values are the raw ones.
    EXPECT_EQ(p.fix().smoothedLatitude, 83980531);
    EXPECT_EQ(p.fix().smoothedLongitude, 20100374);
    EXPECT_EQ(p.fix().smoothedAltitude, 54540);
}

TEST(NmeaGga, SouthWestEmptyQualityAndNegativeAltitude)
{
    ParserFixture p;
    p.Feed("$GPGGA,123521,3350.000,S,15112.000,W,,05,1.0,-12.5,M,,,,*35");
    // S and W make the whole sum negative, not just the degrees part.
    EXPECT_EQ(p.fix().position.latitude, -(57595865 + 1454441));  // 33 deg + 50 min
    EXPECT_EQ(p.fix().position.longitude, -(263544717 + 349065));   // 151 deg + 12 min
    // The quality field is empty here, and 100 is the mode expected for that. An empty fix type in
    // a GSA sentence gives 0 instead.
    EXPECT_EQ(p.fix().position.fixMode, 100);
    EXPECT_EQ(p.fix().position.satellitesUsed, 5);
    EXPECT_EQ(p.fix().position.altitude, -1250);
}

TEST(NmeaGga, WithoutPositionKeepsThePreviousOneAndStillPosts)
{
    ParserFixture p;
    p.Feed(kExampleGga);
    p.Feed("$GPGGA,123522,,,,,0,,,,,,,,*63");
    EXPECT_EQ(p.fix().position.latitude, 83980531);
    EXPECT_EQ(p.fix().position.longitude, 20100374);
    EXPECT_EQ(p.fix().position.altitude, 54540);
    // The satellite count follows the new sentence even though position and altitude keep their
    // old values, so an empty count reads as 0 and is not skipped.
    EXPECT_EQ(p.fix().position.satellitesUsed, 0);
    EXPECT_EQ(p.sink.fixes, 2);
}

// Positions that cannot be are rejected as a bad checksum is: counted, drawn red, no fix
// (so no track point), and the position before them stays. The limits themselves are taken.
TEST(NmeaGga, ImpossiblePositionsAreRejected)
{
    struct Case {
        const char *name;
        const char *fields;  // latitude, N/S, longitude, E/W
        bool possible;
    };
    // Both limits are inclusive: 90 degrees and 180 degrees pass, and a thousandth of a minute
    // more fails. Minutes must stay below 60. The last row has four empty fields: a missing
    // position is not an impossible one, so the sentence is still accepted and posts a fix.
    const Case cases[] = {
        {"latitude 1195 N", "11950.000,N,01131.000,E", false},
        {"latitude beyond the pole", "9000.001,N,01131.000,E", false},
        {"longitude beyond 180", "4807.038,N,18000.001,W", false},
        {"longitude 190", "4807.038,N,19000.000,E", false},
        {"minutes of 60", "4860.000,N,01131.000,E", false},
        {"longitude minutes of 75", "4807.038,N,01175.500,E", false},
        {"a sign in the minutes", "48-7.038,N,01131.000,E", false},
        {"too few degree digits", "807.038,N,01131.000,E", false},
        {"a hemisphere that is none", "4807.038,X,01131.000,E", false},
        {"east as latitude", "4807.038,E,01131.000,N", false},
        {"the pole", "9000.000,S,00000.000,E", true},
        {"the date line", "0000.000,N,18000.000,W", true},
        {"minutes just below 60", "4859.9999,N,01159.9999,E", true},
        {"no position", ",,,", true},
    };
    for (const Case &c : cases) {
        ParserFixture p;
        p.Feed(kExampleGga);
        // Taken after the example sentence, so the checks below compare against a real earlier
        // position and not against a zeroed block.
        const int32_t latitude = p.fix().position.latitude;
        const uint32_t rejected = p.receiver.rejectedSentences;
        // The checksum is computed for each row, so a rejection can only come from the position
        // fields and not from a bad checksum.
        const std::string line = WithChecksum(std::string("$GPGGA,123520,") + c.fields + ",1,08,0.9,545.4,M,46.9,M,,");
        p.Feed(line);
        EXPECT_EQ(c.possible, NmeaPositionPossible(line.c_str())) << c.name;
        EXPECT_EQ(!c.possible, NmeaLineRejected(line.c_str())) << c.name;
        // The example has already posted one fix, so an accepted line brings the count to 2 and a
        // rejected one leaves it at 1.
        EXPECT_EQ(p.sink.fixes, c.possible ? 2 : 1) << c.name;
        EXPECT_EQ(p.receiver.rejectedSentences, rejected + (c.possible ? 0 : 1)) << c.name;
        if (!c.possible) {
            EXPECT_EQ(p.fix().position.latitude, latitude) << c.name;
        }
        // RMC carries the same fields and is held to the same rule.
        const std::string rmc = WithChecksum(std::string("$GPRMC,123520,A,") + c.fields + ",022.4,084.4,230394,,");
        EXPECT_EQ(c.possible, NmeaPositionPossible(rmc.c_str())) << c.name;
    }
}

struct AcceptanceCase {
    const char *name;
    std::string line;
    bool accepted;
};

class NmeaAcceptance : public testing::TestWithParam<AcceptanceCase> {};

TEST_P(NmeaAcceptance, OnlyGoodSentencesOfOurTagsChangeAnything)
{
    ParserFixture p;
    // Marker values that none of the sentences would produce. If a refused line wrote to either
    // block, the 1 or the 7 would be gone.
    p.fix().position.latitude = 1;
    p.fix().satellites.satellitesInView = 7;
    p.Feed(GetParam().line);
    EXPECT_EQ(p.receiver.sentenceSeen, GetParam().accepted ? 1u : 0u);
    EXPECT_EQ(p.sink.accepted, GetParam().accepted ? 1 : 0);
    if (!GetParam().accepted) {
        EXPECT_EQ(p.fix().position.latitude, 1);
        EXPECT_EQ(p.fix().satellites.satellitesInView, 7);
        EXPECT_EQ(p.sink.fixes + p.sink.satellites, 0);
        EXPECT_EQ(p.receiver.gsaSeen, 0u);
    }
}

// The last argument turns each row's name into part of the test name, so names must be unique and
// made of letters, digits or underscores. The rows pin down what counts as good: hex digits in
// either case and a blank after the star pass, but a single digit or a missing star does not.
// OtherTalker and LowerCaseTag carry matching checksums, so it is the tag that refuses them.
INSTANTIATE_TEST_SUITE_P(
    Sentences, NmeaAcceptance,
    testing::Values(
        AcceptanceCase{"Example", kExampleGga, true},
        AcceptanceCase{"LowerCaseChecksumDigits", "$GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00*4d", true},
        AcceptanceCase{"BlankBeforeChecksum", "$GPRMC,120000,A,,,,,000.5,355.3,180326,,* 2E", true},
        AcceptanceCase{"WrongChecksum", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48", false},
        AcceptanceCase{"NoStar", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", false},
        AcceptanceCase{"NothingAfterStar", "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*", false},
        AcceptanceCase{"LastDigitMissing", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*4", false},
        AcceptanceCase{"OtherTalker", "$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*59", false},
        AcceptanceCase{"LowerCaseTag", WithChecksum("$gpgga,123519,4807.038,N,01131.000,E,1,08,,,,,,,"), false},
        AcceptanceCase{"TagOnly", WithChecksum("$GPGGA"), true},
        AcceptanceCase{"Empty", "", false}),
    [](const testing::TestParamInfo<AcceptanceCase> &i) { return std::string(i.param.name); });

TEST(NmeaAcceptance, RejectedSentencesAreCounted)
{
    ParserFixture p;
    p.Feed("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48");
    p.Feed("$GPGSV,1,1,00*00");
    p.Feed("$GNGGA,x*00");  // other talker: not ours to count
    EXPECT_EQ(p.receiver.rejectedSentences, 2u);
}

TEST(NmeaAcceptance, TruncatedSentencesReadTheirMissingFieldsAsEmpty)
{
    ParserFixture p;
    p.Feed(kExampleGga);
    // Cut short after its first field, but with a valid checksum, so it is accepted. The position
    // fields then read as empty, which keeps the example's latitude.
    p.Feed(WithChecksum("$GPGGA,1"));
    p.Feed(WithChecksum("$GPRMC"));
    p.Feed(WithChecksum("$GPGSA,A"));
    p.Feed(WithChecksum("$GPGSV,1"));
    EXPECT_EQ(p.fix().position.latitude, 83980531);
    EXPECT_EQ(p.fix().position.fixMode, 0);  // GSA with an empty fix type
    // The GSV sentence ends before its count of satellites in view, and the missing count reads as
    // 0.
    EXPECT_EQ(p.fix().satellites.satellitesInView, 0);
}

TEST(NmeaRmc, TimeIsTrustedFromTheEleventhConsecutiveA)
{
    const std::string a = "$GPRMC,120000,A,4807.038,N,01131.000,E,010.0,000.0,180326,,*13";
    const std::string v = "$GPRMC,120000,V,4807.038,N,01131.000,E,010.0,000.0,180326,,*04";
    const uint32_t expected = TimeCount(2026, 3, 18, 12, 0, 0);
    ParserFixture p;
    // Ten valid sentences in a row are not enough: the time stays 0 until the eleventh, fed after
    // the loop.
    for (int i = 1; i <= 10; ++i) {
        p.Feed(a);
        EXPECT_EQ(p.receiver.utcSeconds, 0u) << "sentence " << i;
    }
    p.Feed(a);
    EXPECT_EQ(p.receiver.utcSeconds, expected);
    // One V both withdraws the time at once and restarts the count, so ten more A sentences still
    // leave it at 0 and the eleventh brings it back.
    p.Feed(v);
    EXPECT_EQ(p.receiver.utcSeconds, 0u);
    for (int i = 1; i <= 10; ++i)
        p.Feed(a);
    EXPECT_EQ(p.receiver.utcSeconds, 0u);
    p.Feed(a);
    EXPECT_EQ(p.receiver.utcSeconds, expected);
}

TEST(NmeaRmc, FieldsOfTheExample)
{
    ParserFixture p;
    p.Feed("$GPRMC,120000,A,4807.038,N,01131.000,E,010.0,000.0,180326,,*13");
    // A reference into the live fix, so the checks after the second sentence see its values
    // without fetching the block again.
    const GpsPositionBlock &pos = p.fix().position;
    EXPECT_EQ(pos.hour, 12);
    EXPECT_EQ(pos.minute, 0);
    EXPECT_EQ(pos.day, 18);
    EXPECT_EQ(pos.month, 3);
    EXPECT_EQ(pos.year, 2026);
    // One knot is 51.444 cm/s: 10 knots are 514 cm/s, shown as 18 km/h.
    EXPECT_EQ(pos.speed, 514);
    EXPECT_EQ(Kmh(pos.speed), 18);
    EXPECT_EQ(pos.latitude, 0);  // the position comes from GGA only
    EXPECT_EQ(p.sink.fixes, 0);

    p.Feed(WithChecksum("$GPRMC,,A,,,,,,355.3,,,"));
    // Empty time, date and speed fields overwrite the earlier 12 h, 2026 and 514 with 0, unlike an
    // empty GGA position, which keeps the old one. The course is in milliradians: 355.3 degrees
    // are 6.2011 rad, so 6201.
    EXPECT_EQ(pos.hour, 0);
    EXPECT_EQ(pos.year, 0);
    EXPECT_EQ(pos.speed, 0);
    EXPECT_EQ(pos.course, 6201);
}

TEST(NmeaSmoothing, CourseJumpAcrossNorthShiftsTheRing)
{
    NmeaSettings s;
    s.guidanceOptions = 4;  // window 4, course averaging (and its reset) off, speed 0
    ParserFixture p(s);
    // Each RMC and GGA pair adds one course to the ring: the RMC brings the course, the GGA
    // follows it. Two pairs leave two entries of 6201.
    for (int i = 0; i < 2; ++i) {
        p.Feed("$GPRMC,120000,A,,,,,000.5,355.3,180326,,*2E");  // 6201 mrad
        p.Feed(kExampleGga);
    }
    EXPECT_EQ(p.receiver.courseRing.Average(), 6201);
    p.Feed("$GPRMC,120000,A,,,,,000.5,5.73,180326,,*1F");  // 100 mrad
    p.Feed(kExampleGga);
    // 6201 became -82: (-82 - 82 + 100) / 3.
    EXPECT_EQ(p.receiver.courseRing.Average(), -21);
    // The last course stays the raw value within one turn; the shift by a full turn (6283 mrad)
    // touches only the ring's entries.
    EXPECT_EQ(p.program.lastCourse, 100);
    // And back across north: 6201 is more than half a turn above 100.
    p.Feed("$GPRMC,120000,A,,,,,000.5,355.3,180326,,*2E");
    p.Feed(kExampleGga);
    // The ring moved up by 6283: -82, -82 and 100 became 6201, 6201 and 6383, and the new 6201
    // fills the window of 4. The sum 24986 divided by 4 gives 6246, the half being cut off.
    // Without the shift, courses on both sides of north would average to somewhere near south.
    EXPECT_EQ(p.receiver.courseRing.Average(), (6201 + 6201 + 6383 + 6201) / 4);
}

TEST(NmeaSmoothing, PositionAveragesOverItsWindowUntilTheBypassSpeed)
{
    NmeaSettings s;
    s.infoBarOptions = 0x80 | 3 | (20 << 8);  // averaging on, window 3, bypass at 20 km/h
    s.guidanceOptions = 1;
    ParserFixture p(s);
    // Sends a position at 48 degrees plus the given whole minutes. The minutes must stay within 0
    // to 59, or the sentence is rejected as an impossible position.
    auto gga = [&](int minutes) {
        char body[96];
        std::snprintf(body, sizeof body, "$GPGGA,1,48%02d.000,N,01100.000,E,1,08,,500.0,M,,,,", minutes);
        p.Feed(WithChecksum(body));
    };
    for (int m = 0; m < 4; ++m)
        gga(m);
    const int32_t base = 83775804;  // 48 degrees
    EXPECT_EQ(p.fix().position.latitude, base + 87266);
    // Four positions went into a window of 3, so minute 0 has dropped out. Minutes 1, 2 and 3
    // average to 58177, which is minute 2, while the raw latitude is already at minute 3.
    EXPECT_EQ(p.fix().smoothedLatitude, base + (29088 + 58177 + 87266) / 3);
    EXPECT_EQ(p.fix().smoothedAltitude, 50000);

    // 11 knots = 20 km/h: the raw values are used, and the next position clears the rings.
    p.Feed(WithChecksum("$GPRMC,1,A,,,,,11.0,,,,"));
    gga(10);
    EXPECT_EQ(p.fix().smoothedLatitude, p.fix().position.latitude);
    p.Feed(WithChecksum("$GPRMC,1,A,,,,,0.0,,,,"));
    gga(20);
    EXPECT_EQ(p.fix().smoothedLatitude, p.fix().position.latitude);  // only one value left
    gga(30);
    // Minutes 20 and 30 average to minute 25, an offset of 727220. Had minute 10 stayed in the
    // ring from the bypass, the average would be minute 20 instead.
    EXPECT_EQ(p.fix().smoothedLatitude, base + (581776 + 872664) / 2);
}

TEST(NmeaSmoothing, RingOperations)
{
    AveragingRing<int32_t> r(3);
    // An empty ring averages to 0 and does not divide by its count.
    EXPECT_EQ(r.Average(), 0);
    r.Push(10);
    r.Push(-20);
    EXPECT_EQ(r.Average(), -5);
    r.Push(40);
    r.Push(70);  // drops 10
    EXPECT_EQ(r.sum(), 90);
    EXPECT_EQ(r.Average(), 30);
    // Shift adds to each stored entry, so the sum moves by the count times the offset: 90 - 3 *
    // 100 = -210. The entries are now -120, -60 and -30.
    r.Shift(-100);
    EXPECT_EQ(r.sum(), -210);
    r.Push(0);  // drops -120 (-20 shifted)
    EXPECT_EQ(r.sum(), -90);
    r.Clear();
    EXPECT_EQ(r.count(), 0u);
    EXPECT_EQ(r.Average(), 0);
    AveragingRing<int64_t> zero(0);
    // A capacity of 0 is raised to 1, so there is room for a value to be pushed.
    EXPECT_EQ(zero.capacity(), 1u);
    AveragingRing<int64_t> wide(2);
    wide.Push(3000000000LL);
    wide.Push(3000000001LL);
    // The sum 6000000001 needs more than 32 bits, and half of it is cut to a whole number.
    EXPECT_EQ(wide.Average(), 3000000000LL);
}

// Heights and speeds beyond 32 bits are cut to the limits; a window of them must average
// to the limit instead of overflowing the ring's sum.
TEST(NmeaSmoothing, WindowOfValuesAtTheLimitsAveragesToTheLimit)
{
    struct Case {
        const char *name;
        const char *speedKnots;
        const char *altitude;
        int32_t smoothedSpeed;
        int32_t smoothedAltitude;
    };
    // 99999999.9 m are 9999999990 cm, well past INT32_MAX at 2147483647. The extreme speed has to
    // be negative: one above 20 km/h would switch averaging off and leave the ring untested.
    const Case cases[] = {
        {"height far above", "0.0", "99999999.9", 0, INT32_MAX},
        {"height far below", "0.0", "-99999999.9", 0, INT32_MIN},
        {"speed far below zero", "-113000000000", "545.4", INT32_MIN, 54540},
    };
    for (const Case &c : cases) {
        NmeaSettings s;
        s.infoBarOptions = 0x80 | 2 | (20 << 8);  // averaging on, window 2, bypass at 20 km/h
        ParserFixture p(s);
        // Three rounds for a window of 2, so a limit value is also dropped from the sum, not just
        // added to it.
        for (int i = 0; i < 3; ++i) {
            p.Feed(WithChecksum(std::string("$GPRMC,,,,,,,") + c.speedKnots));
            p.Feed(WithChecksum(std::string("$GPGGA,1,4807.038,N,01131.000,E,1,08,,") + c.altitude + ",M,,,,"));
        }
        EXPECT_EQ(p.fix().smoothedSpeed, c.smoothedSpeed) << c.name;
        EXPECT_EQ(p.fix().smoothedAltitude, c.smoothedAltitude) << c.name;
    }
}

// Eleven satellites in groups of 4, 4 and 3. After the sentence total, sentence number and
// satellites in view, each group holds number, elevation, azimuth and signal. Changing any field
// means changing the checksum too, or the line is refused.
const char *kGsvCycle[] = {
    "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74",
    "$GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00*74",
    "$GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00*4D",
};

TEST(NmeaGsv, ThreeSentenceCyclePostsAtItsEndAndOnlyOnChange)
{
    ParserFixture p;
    p.Feed(kGsvCycle[0]);
    p.Feed(kGsvCycle[1]);
    EXPECT_EQ(p.sink.satellites, 0);
    p.Feed(kGsvCycle[2]);
    EXPECT_GT(p.sink.satellites, 0);
    EXPECT_EQ(p.fix().satellitesChanged, 1u);
    const GpsSatelliteBlock &sats = p.fix().satellites;
    EXPECT_EQ(sats.satellitesInView, 11);
    EXPECT_EQ(p.program.publishedCount, 11u);
    EXPECT_EQ(sats.satellites[0].prn, 3);
    EXPECT_EQ(sats.satellites[1].prn, 4);
    // Elevation and azimuth are radians times 10^4, truncated: 15 degrees are 0.26179 rad, so
    // 2617. Azimuths above 180 degrees wrap to negative ones.
    EXPECT_EQ(sats.satellites[1].elevation, 2617);   // 15 degrees
    EXPECT_EQ(sats.satellites[1].azimuth, -15707);   // 270 degrees is -90
    EXPECT_EQ(sats.satellites[10].prn, 27);

    // Cleared so that the repeat of the same cycle is counted alone: identical satellites must
    // post nothing.
    p.sink.satellites = 0;
    for (const char *s : kGsvCycle)
        p.Feed(s);
    EXPECT_EQ(p.sink.satellites, 0);

    p.Feed(kGsvCycle[0]);
    p.Feed(kGsvCycle[1]);
    p.Feed("$GPGSV,3,3,11,22,42,068,42,24,14,311,43,27,05,244,00*42");  // one azimuth moved
    EXPECT_EQ(p.sink.satellites, 1);
    // Index 8 is satellite 22, the first of the third sentence after two full groups of 4.
    EXPECT_EQ(p.program.published[8].azimuth, 11868);  // 68 degrees
}

TEST(NmeaGsv, OnlyTheFirstTwelveSatellitesAreKept)
{
    const char *cycle[] = {
        "$GPGSV,4,1,16,01,10,100,30,02,11,101,30,03,12,102,30,04,13,103,30*7F",
        "$GPGSV,4,2,16,05,10,100,30,06,11,101,30,07,12,102,30,08,13,103,30*74",
        "$GPGSV,4,3,16,09,10,100,30,10,11,101,30,11,12,102,30,12,13,103,30*72",
        "$GPGSV,4,4,16,13,10,100,30,14,11,101,30,15,12,102,30,16,13,103,30*7A",
    };
    ParserFixture p;
    for (const char *s : cycle)
        p.Feed(s);
    // The sentences announce 16, but the count reported is the 12 that were stored. The fourth
    // sentence finds no place left.
    EXPECT_EQ(p.fix().satellites.satellitesInView, 12);
    EXPECT_EQ(p.program.gsvRunningCount, 12u);
    EXPECT_EQ(p.fix().satellites.satellites[11].prn, 12);
}

TEST(NmeaGsv, SatelliteWithoutSignalTakesNoPlace)
{
    ParserFixture p;
    p.Feed("$GPGSV,1,1,02,07,10,100,,08,20,200,30*77");
    const GpsSatelliteBlock &sats = p.fix().satellites;
    // Two satellites are announced and one is counted. Satellite 7 has an empty signal field, so
    // satellite 8 moves up into index 0. A signal of 00, as in the cycle above, is not empty and
    // does take a place.
    EXPECT_EQ(sats.satellitesInView, 1);
    EXPECT_EQ(sats.satellites[0].prn, 8);
    EXPECT_EQ(sats.satellites[0].azimuth, -27925);  // 200 degrees is -160
}

TEST(NmeaGsa, FixTypeUsedSatellitesAndDilution)
{
    ParserFixture p;
    // Put in a slot whose field is empty in the sentence, to show that such a field clears the
    // state but not the number.
    p.fix().channels.slots[2].prn = 99;
    p.Feed("$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39");
    const GpsFix &f = p.fix();
    EXPECT_EQ(p.receiver.gsaSeen, 1u);
    EXPECT_EQ(f.position.fixMode, 3);
    EXPECT_EQ(f.channels.slots[0].prn, 4);
    EXPECT_EQ(f.channels.slots[0].state, 5);
    EXPECT_EQ(f.channels.slots[2].state, 0);
    EXPECT_EQ(f.channels.slots[2].prn, 99);  // an empty field keeps the number
    EXPECT_EQ(f.channels.slots[5].state, 0);
    // Slots follow the field's position in the sentence and are not packed: 24 is the eighth
    // satellite field, so it lands in slot 7 although only four numbers come before it.
    EXPECT_EQ(f.channels.slots[7].prn, 24);
    EXPECT_EQ(f.channels.slots[7].state, 5);
    EXPECT_EQ(f.channels.slots[11].state, 0);
    // Dilutions are kept in tenths: 2.5 becomes 25.
    EXPECT_EQ(f.satellites.pdop, 25);
    EXPECT_EQ(f.satellites.hdop, 13);
    EXPECT_EQ(f.satellites.vdop, 21);
}

TEST(TimeCount, CountsFrom1980WithGregorianLeapYears)
{
    struct Case {
        int y, mo, d, h, mi, s;
        // Seconds since the start of 1980, unsigned: the 2100 row is about 3.79 thousand million,
        // which no longer fits a signed 32-bit value. Its day count is 120 * 365 + 30 leap days +
        // 59 = 43889, and 12:30:15 adds 45015 seconds.
        uint32_t count;
    } cases[] = {
        {1980, 1, 1, 0, 0, 0, 0},
        {1980, 3, 1, 0, 0, 1, 60u * 86400 + 1},        // 1980 is a leap year
        {1981, 1, 1, 0, 0, 0, 366u * 86400},
        {2000, 3, 1, 0, 0, 0, 7365u * 86400},          // 2000 is one too
        {2100, 3, 1, 12, 30, 15, 43889u * 86400 + 45015},  // 2100 is not
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TimeCount(c.y, c.mo, c.d, c.h, c.mi, c.s), c.count) << c.y << "-" << c.mo;
        // The expected count is decoded, not the result of TimeCount, so an error that both
        // directions share cannot cancel out.
        TimeParts t = DecodeTimeCount(c.count);
        EXPECT_EQ(t.year, c.y);
        EXPECT_EQ(t.month, c.mo);
        EXPECT_EQ(t.day, c.d);
        EXPECT_EQ(t.hour, c.h);
        EXPECT_EQ(t.minute, c.mi);
        EXPECT_EQ(t.second, c.s);
    }
    // Days of the week count from Sunday as 0, which makes Tuesday 2 and Friday 5.
    EXPECT_EQ(DecodeTimeCount(0).dayOfWeek, 2);  // 1980-01-01 was a Tuesday
    EXPECT_EQ(DecodeTimeCount(TimeCount(2026, 12, 18, 0, 0, 0)).dayOfWeek, 5);  // a Friday
}

}  // namespace
