// The simulator's walk along a route: it heads for each point, lands on it, turns to the next.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "gps/nmea_walk.h"

namespace {

// Field `n` of the walk's $GPRMC sentence as a number (7 speed, 8 course).
double RmcField(const std::vector<std::string> &sentences, int n)
{
    const std::string &rmc = sentences.at(0);
    size_t at = 0;
    for (int field = 0; field < n; ++field)
        at = rmc.find(',', at) + 1;
    return std::strtod(rmc.c_str() + at, nullptr);
}

double RmcCourse(const std::vector<std::string> &sentences)
{
    return RmcField(sentences, 8);
}

double RmcSpeed(const std::vector<std::string> &sentences)
{
    return RmcField(sentences, 7);
}

}  // namespace

TEST(RouteWalk, HeadsForEachPointLandsOnItAndTurns)
{
    WalkSettings s;
    s.latitude = 48.0;
    s.longitude = 11.0;
    s.speedKnots = 19.4384;  // 10 m/s
    NmeaWalk walk(s);
    // 55 m north, then 55 m east (0.0005° latitude; 0.000743° longitude at 48°).
    walk.FollowRoute({{48.0005, 11.0}, {48.0005, 11.000743}}, false);
    struct Step {
        double course;
        size_t next;
    } expected[] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}, {90, 1}, {90, 1}};
    for (const Step &e : expected) {
        const auto sentences = walk.Step();
        EXPECT_NEAR(RmcCourse(sentences), e.course, 0.5);
        EXPECT_EQ(walk.nextRoutePoint(), e.next);
    }
    // The sixth step ended exactly on the first point.
    for (int i = 0; i < 10; ++i)
        walk.Step();
    EXPECT_EQ(walk.nextRoutePoint(), 2u) << "the walk ended at the last point";
    EXPECT_NEAR(walk.latitude(), 48.0005, 1e-9);
    EXPECT_NEAR(walk.longitude(), 11.000743, 1e-9);
    EXPECT_EQ(RmcSpeed(walk.Step()), 0.0) << "standing at the end";
}

TEST(RouteWalk, ALoopStartsAgainWithTheFirstPoint)
{
    WalkSettings s;
    s.latitude = 48.0;
    s.longitude = 11.0;
    s.speedKnots = 194.384;  // 100 m/s: one step per leg
    NmeaWalk walk(s);
    walk.FollowRoute({{48.0005, 11.0}, {48.0, 11.0}}, true);
    walk.Step();
    EXPECT_EQ(walk.nextRoutePoint(), 1u);
    walk.Step();
    EXPECT_EQ(walk.nextRoutePoint(), 0u);
    EXPECT_NEAR(walk.latitude(), 48.0, 1e-9);
    EXPECT_NEAR(RmcCourse(walk.Step()), 0, 0.5) << "heading north again";
}
