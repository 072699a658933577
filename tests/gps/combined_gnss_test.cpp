// The combined-GNSS switch: GN and constellation talkers, merged GSA cycles, one satellite
// table from the GSV cycles of every constellation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nmea_test_support.h"

namespace {

NmeaSettings Combined()
{
    NmeaSettings s;
    s.combinedGnss = true;
    return s;
}

// The example GGA under another talker.
std::string ExampleGgaAs(const char *talker)
{
    std::string body = "$" + std::string(talker) + "GGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
    return WithChecksum(body);
}

void FeedAll(ParserFixture &p, const std::vector<std::string> &bodies)
{
    for (const std::string &b : bodies)
        p.Feed(WithChecksum(b));
}

struct System {
    uint16_t prn;
    GnssSystem system;
};

std::vector<System> Table(const GpsFix &fix)
{
    std::vector<System> out;
    for (int i = 0; i < fix.satellites.satellitesInView; ++i)
        out.push_back({fix.satellites.satellites[i].prn, fix.satellites.satellites[i].system});
    return out;
}

std::vector<System> Used(const GpsFix &fix)
{
    std::vector<System> out;
    for (const GpsChannel &c : fix.channels.slots) {
        if (c.state == 5)
            out.push_back({c.prn, c.system});
    }
    return out;
}

bool operator==(const System &a, const System &b)
{
    return a.prn == b.prn && a.system == b.system;
}

void PrintTo(const System &s, std::ostream *os)
{
    *os << GnssSystemLetter(s.system) << s.prn;
}

constexpr GnssSystem G = GnssSystem::Gps, R = GnssSystem::Glonass, E = GnssSystem::Galileo,
                     C = GnssSystem::BeiDou, J = GnssSystem::Qzss;

TEST(CombinedGnss, OffByDefaultOtherTalkersChangeNothing)
{
    ParserFixture p;
    for (const char *talker : {"GN", "GL", "GA", "GB", "BD"}) {
        const std::string line = ExampleGgaAs(talker);
        p.Feed(line);
        EXPECT_TRUE(NmeaLineRejected(line.c_str())) << talker;
        EXPECT_FALSE(NmeaLineRejected(line.c_str(), true)) << talker;
    }
    FeedAll(p, {"$GNGSA,A,3,01,02,,,,,,,,,,,1.5,0.9,1.2,1", "$GLGSV,1,1,01,65,40,100,30",
                "$GNRMC,123519,A,4807.038,N,01131.000,E,10.0,84.4,230394,003.1,W"});
    EXPECT_EQ(p.receiver.sentenceSeen, 0u);
    EXPECT_EQ(p.sink.accepted, 0);
    EXPECT_EQ(p.fix().position.latitude, 0);
    EXPECT_EQ(p.fix().position.speed, 0);
    EXPECT_EQ(p.fix().satellites.satellitesInView, 0);
    EXPECT_TRUE(Used(p.fix()).empty());
    // Foreign talkers stay rejected with the switch on.
    EXPECT_TRUE(NmeaLineRejected(WithChecksum("$IIGGA,1").c_str(), true));
    EXPECT_FALSE(NmeaLineRejected(WithChecksum("$PSRF150,1").c_str(), true));
}

TEST(CombinedGnss, PositionAndTimeOfEveryTalkerReadLikeGp)
{
    for (const char *talker : {"GP", "GN", "GL", "GA", "GB", "BD", "GQ"}) {
        ParserFixture p(Combined());
        p.Feed(ExampleGgaAs(talker));
        EXPECT_EQ(p.fix().position.latitude, 83980531) << talker;
        EXPECT_EQ(p.fix().position.longitude, 20100374) << talker;
        EXPECT_EQ(p.fix().position.altitude, 54540) << talker;
        EXPECT_EQ(p.sink.fixes, 1) << talker;
        p.Feed(WithChecksum("$" + std::string(talker) + "RMC,123519,A,4807.038,N,01131.000,E,10.0,84.4,230394,003.1,W"));
        EXPECT_EQ(p.fix().position.speed, 514) << talker;  // 10 knots
        EXPECT_EQ(p.fix().position.day, 23) << talker;
    }
    // A bad checksum of such a sentence is counted like one of GP.
    ParserFixture p(Combined());
    p.Feed("$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00");
    EXPECT_EQ(p.receiver.rejectedSentences, 1u);
    EXPECT_EQ(p.sink.fixes, 0);
}

TEST(CombinedGnss, GsaSentencesOfOneCycleMakeOneUsedList)
{
    ParserFixture p(Combined());
    // NMEA 4.10: the system id after VDOP; Galileo and BeiDou number from 1 like GPS.
    FeedAll(p, {"$GNGGA,123519,4807.038,N,01131.000,E,1,14,0.9,545.4,M,46.9,M,,",
                "$GNGSA,A,3,02,05,12,,,,,,,,,,1.8,0.9,1.5,1", "$GNGSA,A,3,65,71,,,,,,,,,,,1.8,0.9,1.5,2",
                "$GNGSA,A,3,05,11,,,,,,,,,,,1.8,0.9,1.5,3", "$GNGSA,A,3,07,,,,,,,,,,,,1.8,0.9,1.5,4"});
    EXPECT_EQ(Used(p.fix()), (std::vector<System>{{2, G}, {5, G}, {12, G}, {65, R}, {71, R}, {5, E}, {11, E}, {7, C}}));
    EXPECT_EQ(p.fix().satellites.pdop, 18);
    EXPECT_EQ(p.fix().satellites.hdop, 9);
    EXPECT_EQ(p.fix().satellites.vdop, 15);
    EXPECT_EQ(p.fix().position.fixMode, 3);
    EXPECT_EQ(p.receiver.gsaSeen, 1u);

    // The next cycle after other sentences starts the list afresh. While it comes, the list
    // stays whole: the constellations still to come keep the last cycle's satellites, so a
    // copy taken between two GSA sentences never sees half a list.
    FeedAll(p, {"$GNGGA,123520,4807.038,N,01131.000,E,1,03,0.9,545.4,M,46.9,M,,",
                "$GNGSA,A,2,03,,,,,,,,,,,,2.5,1.1,2.2,1"});
    EXPECT_EQ(Used(p.fix()), (std::vector<System>{{3, G}, {65, R}, {71, R}, {5, E}, {11, E}, {7, C}}));
    FeedAll(p, {"$GNGSA,A,2,,,,,,,,,,,,,2.5,1.1,2.2,2"});
    EXPECT_EQ(Used(p.fix()), (std::vector<System>{{3, G}, {5, E}, {11, E}, {7, C}}));
    // The cycle ends with the next other sentence: what it left out is gone.
    FeedAll(p, {"$GNGLL,4807.038,N,01131.000,E,123520,A,A"});
    EXPECT_EQ(Used(p.fix()), (std::vector<System>{{3, G}}));
    EXPECT_EQ(p.fix().satellites.hdop, 11);
    EXPECT_EQ(p.fix().position.fixMode, 2);
}

TEST(CombinedGnss, CycleBoundariesAndDopOfTheSolution)
{
    ParserFixture p(Combined());
    // A constellation that repeats starts a new cycle even without a sentence between.
    FeedAll(p, {"$GNGSA,A,3,01,,,,,,,,,,,,1.0,1.0,1.0,1", "$GNGSA,A,3,02,,,,,,,,,,,,1.0,1.0,1.0,1"});
    EXPECT_EQ(Used(p.fix()), (std::vector<System>{{2, G}}));

    // Older receivers: GN sentences without a system id, told apart by the number ranges;
    // a first sentence without satellites does not give the cycle's DOP; the best fix type wins.
    FeedAll(p, {"$GNRMC,123519,A,,,,,0.0,0.0,230394,,",
                "$GNGSA,A,1,,,,,,,,,,,,,99.9,99.9,99.9", "$GNGSA,A,3,04,80,,,,,,,,,,,2.0,1.2,1.6",
                "$GNGSA,A,3,196,205,305,,,,,,,,,,2.0,1.2,1.6"});
    EXPECT_EQ(Used(p.fix()), (std::vector<System>{{4, G}, {80, R}, {196, J}, {205, C}, {305, E}}));
    EXPECT_EQ(p.fix().satellites.pdop, 20);
    EXPECT_EQ(p.fix().position.fixMode, 3);

    // Constellation talkers with their own GSA: the talker names the system.
    FeedAll(p, {"$GNRMC,123520,A,,,,,0.0,0.0,230394,,", "$GPGSA,A,3,09,,,,,,,,,,,,1.4,0.8,1.1",
                "$GLGSA,A,3,70,,,,,,,,,,,,1.4,0.8,1.1", "$GAGSA,A,3,09,,,,,,,,,,,,1.4,0.8,1.1",
                "$GNGGA,123520,4807.038,N,01131.000,E,1,03,0.9,545.4,M,46.9,M,,"});
    EXPECT_EQ(Used(p.fix()), (std::vector<System>{{9, G}, {70, R}, {9, E}}));
}

// Four constellations, 6 + 4 + 3 + 2 satellites; the Galileo sentences carry the signal
// id of NMEA 4.10, one GLONASS satellite has no signal.
const std::vector<std::string> kFourSystems = {
    "$GPGSV,2,1,06,02,45,050,40,05,30,120,38,12,60,200,42,15,10,300,30,1",
    "$GPGSV,2,2,06,24,25,270,35,29,70,010,44,1",
    "$GLGSV,2,1,05,65,20,080,33,71,50,160,39,72,35,240,36,80,15,330,",
    "$GLGSV,2,2,05,81,40,020,31",
    "$GAGSV,1,1,03,05,55,100,41,11,20,190,34,30,35,280,37,7",
    "$GBGSV,1,1,02,07,65,140,43,19,25,250,32",
};

TEST(CombinedGnss, GsvCyclesOfAllConstellationsFillOneTable)
{
    ParserFixture p(Combined());
    FeedAll(p, kFourSystems);
    EXPECT_EQ(Table(p.fix()), (std::vector<System>{{2, G}, {5, G}, {12, G}, {15, G}, {24, G}, {29, G}, {65, R},
                                                   {71, R}, {72, R}, {81, R}, {5, E}, {11, E}, {30, E}, {7, C},
                                                   {19, C}}));
    const GpsSatellite &galileo30 = p.fix().satellites.satellites[12];
    EXPECT_EQ(galileo30.elevation, 6108);   // 35 degrees
    EXPECT_EQ(galileo30.azimuth, -13962);   // 280 degrees is -80
    EXPECT_EQ(p.fix().satellitesChanged, 1u);
    const int posted = p.sink.satellites;
    EXPECT_GE(posted, 1);

    // The same sky again changes nothing and posts nothing.
    FeedAll(p, kFourSystems);
    EXPECT_EQ(p.sink.satellites, posted);
    EXPECT_EQ(p.fix().satellites.satellitesInView, 15);

    // A second signal of the same satellites (L5, signal id 8) adds only what is new.
    FeedAll(p, {"$GPGSV,1,1,02,05,30,120,33,32,05,100,28,8"});
    EXPECT_EQ(p.fix().satellites.satellitesInView, 16);
    EXPECT_EQ(p.fix().satellites.satellites[6].prn, 32);
}

TEST(CombinedGnss, ConstellationThatStopsReportingLeavesAfterAnEpoch)
{
    ParserFixture p(Combined());
    FeedAll(p, kFourSystems);
    ASSERT_EQ(p.fix().satellites.satellitesInView, 15);
    // Two epochs without BeiDou: its satellites go, the others stay.
    for (int epoch = 0; epoch < 2; ++epoch)
        FeedAll(p, std::vector<std::string>(kFourSystems.begin(), kFourSystems.end() - 1));
    EXPECT_EQ(p.fix().satellites.satellitesInView, 13);
    for (const System &s : Table(p.fix()))
        EXPECT_NE(s.system, C);
}

TEST(CombinedGnss, TableHoldsManyMoreThanTwelveAndStaysInItsRoom)
{
    ParserFixture p(Combined());
    // GPS, GLONASS (65..), Galileo and BeiDou, 24 each with a signal: more than the room.
    const char *talkers[] = {"GP", "GL", "GA", "GB"};
    const int base[] = {1, 65, 1, 1};
    for (int t = 0; t < 4; ++t) {
        for (int n = 0; n < 6; ++n) {
            std::string s = "$" + std::string(talkers[t]) + "GSV,6," + std::to_string(n + 1) + ",24";
            for (int k = 0; k < 4; ++k)
                s += "," + std::to_string(base[t] + n * 4 + k) + ",30,100,35";
            p.Feed(WithChecksum(s));
        }
    }
    EXPECT_EQ(p.fix().satellites.satellitesInView, kSatelliteSlots);
    EXPECT_EQ(p.program.publishedCount, static_cast<uint32_t>(kSatelliteSlots));
    EXPECT_EQ(p.fix().satellites.satellites[kSatelliteSlots - 1].system, E);  // BeiDou finds no room
    EXPECT_EQ(SatellitesShown(p.fix().satellites), kSatelliteSlots);
}

TEST(CombinedGnss, UsedMarkKnowsTheConstellation)
{
    ParserFixture p(Combined());
    FeedAll(p, kFourSystems);
    FeedAll(p, {"$GNGSA,A,3,05,,,,,,,,,,,,1.8,0.9,1.5,3"});  // Galileo 5, not GPS 5
    const GpsSatelliteBlock &t = p.fix().satellites;
    EXPECT_FALSE(SatelliteUsed(p.fix().channels, t.satellites[1]));   // G5
    EXPECT_TRUE(SatelliteUsed(p.fix().channels, t.satellites[10]));   // E5
}

TEST(CombinedGnss, SwitchingBackKeepsTheGpRules)
{
    ParserFixture p(Combined());
    FeedAll(p, kFourSystems);
    FeedAll(p, {"$GNGGA,123519,4807.038,N,01131.000,E,1,14,0.9,545.4,M,46.9,M,,"});
    std::string gsa = "$GNGSA,A,3";
    for (int i = 1; i <= 12; ++i)
        gsa += "," + std::to_string(i);
    FeedAll(p, {gsa + ",1.8,0.9,1.5,1", "$GNGSA,A,3,65,66,,,,,,,,,,,1.8,0.9,1.5,2"});
    ASSERT_EQ(Used(p.fix()).size(), 14u);

    p.settings.combinedGnss = false;
    FeedAll(p, {"$GPGSA,A,3,04,,,,,,,,,,,,1.8,0.9,1.5", "$GPGSV,1,1,02,04,45,050,40,09,30,120,38"});
    EXPECT_EQ(Used(p.fix()), (std::vector<System>{{4, G}}));
    EXPECT_EQ(Table(p.fix()), (std::vector<System>{{4, G}, {9, G}}));
    // More than 12 with a signal in one GP cycle: still only the first 12.
    std::string over = "$GPGSV,4,";
    for (int n = 0; n < 4; ++n) {
        std::string s = over + std::to_string(n + 1) + ",14";
        for (int k = n * 4 + 1; k <= n * 4 + 4 && k <= 14; ++k)
            s += "," + std::to_string(k) + ",30,100,35";
        p.Feed(WithChecksum(s));
    }
    EXPECT_EQ(p.fix().satellites.satellitesInView, 12);
}

}  // namespace
