#include <gtest/gtest.h>

#include "geo/geo_distance.h"
#include "tours/tour_types.h"

namespace {

struct DistanceCase {
    const char *name;
    GeoPosition a, b;
    bool greatBefore;  // formula the previous call used
    double metres;
    bool greatAfter;
};

// Expected values computed separately: the flat value as sqrt(dx^2 + dy^2) on the
// equatorial scale, the long ones with the haversine form on the same sphere. At 60 N
// the two differ by metres, which tells which formula answered.
const DistanceCase kCases[] = {
    {"short east-west, flat before", {104719755, 0}, {104719755, 1745329}, false, 55659.737, false},
    {"short east-west, great before", {104719755, 0}, {104719755, 1745329}, true, 55659.737, false},
    {"long east-west, flat before", {104719755, 0}, {104719755, 5235987}, false, 166964.906, true},
    {"long east-west, great before", {104719755, 0}, {104719755, 5235987}, true, 166964.906, true},
    {"flat just over 100 km, great just under", {104719755, 0}, {104719755, 3135732}, false, 100000.642, false},
    {"same, great before", {104719755, 0}, {104719755, 3135732}, true, 100000.642, false},
    // flat 99486 m, great circle 100009 m: here the previous call decides.
    {"flat under, great over, flat before", {104719755, 0}, {105592419, 2625460}, false, 99486.130, false},
    {"flat under, great over, great before", {104719755, 0}, {105592419, 2625460}, true, 100009.478, true},
    {"same point, great before", {1000, 2000}, {1000, 2000}, true, 0.0, false},
    {"across the globe", {0, 0}, {0, 314159265}, false, 20037508.34, true},
};

TEST(GeoDistance, FormulaByThresholdAndPreviousCall)
{
    for (const DistanceCase &c : kCases) {
        SetGeoDistanceTriesGreatCircle(c.greatBefore);
        EXPECT_NEAR(GeoDistance(c.a, c.b), c.metres, 0.01) << c.name;
        EXPECT_EQ(GeoDistanceTriesGreatCircle(), c.greatAfter) << c.name;
    }
    SetGeoDistanceTriesGreatCircle(false);
}

TEST(GeoDistance, TakesAnyRecordWithAPosition)
{
    // Tour points keep longitude before latitude; the names decide, not the order.
    TourPointRecord a, b;
    a.latitude = 104719755;
    b.latitude = 104719755;
    b.longitude = 1745329;
    SetGeoDistanceTriesGreatCircle(false);
    EXPECT_NEAR(GeoDistance(a, b), 55659.737, 0.01);
}

}  // namespace
