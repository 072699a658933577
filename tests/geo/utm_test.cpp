/*
 * Checks the ellipsoid values, the band letter, the zone choice and the conversion between
 * latitude/longitude and UTM in both directions. The first tests use boundary values worked out by
 * hand. The last one takes the points of a reference table through SetLatLon, back through SetUtm,
 * and through SetUtm again from the table's own coordinates, keeping the worst deviations for a
 * printed summary. Positions go in as whole angle units while SetUtm leaves degrees in the object,
 * so the helpers convert between the two. The table is found through an environment variable that
 * holds the source root.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "geo/ellipsoid.h"
#include "geo/utm.h"

namespace {

// One unit is 1e-8 radian, so a degree has 1e8 * pi / 180 = 1745329.25 of them and a unit is about
// 0.064 m on the equator. An int32_t reaches to about 1230 degrees, which leaves room for the
// cases beyond 180.
constexpr double kDeg = 1745329.2519943295;  // units per degree

int32_t Units(double degrees)
{
    // The cast cuts toward zero, so a round degree can fall just short of itself: Units(6.0) is
    // 10471975, while 6 degrees is 10471975.51. The zone cases near a limit therefore lie 0.000001
    // degree off it, 1.7 units, which survives the cut.
    return static_cast<int32_t>(degrees * kDeg);
}

// An ellipsoid that answers only a and f, with values easy to check by hand.
class HalfFlatEllipsoid : public Ellipsoid {
public:
    double SemiMajorAxis() const override { return 2.0; }
    double Flattening() const override { return 0.5; }
};

TEST(Ellipsoid, DerivedValuesComeFromAxisAndFlattening)
{
    // With a = 2 and f = 0.5: b = 2 * (1 - 0.5) = 1, e2 = 0.5 * (2 - 0.5) = 0.75 and the second e2
    // = 0.75 / (1 - 0.75) = 3. A base class that used fixed WGS84 numbers instead of the two
    // overrides would fail here.
    HalfFlatEllipsoid e;
    EXPECT_DOUBLE_EQ(e.SemiMinorAxis(), 1.0);
    EXPECT_DOUBLE_EQ(e.EccentricitySquared(), 0.75);
    EXPECT_DOUBLE_EQ(e.SecondEccentricitySquared(), 3.0);
    EXPECT_EQ(e.Spare(), 0.0);

    WGS84 w;
    EXPECT_EQ(w.SemiMajorAxis(), 6378137.0);
    EXPECT_DOUBLE_EQ(w.Flattening(), 0.0033528106647474805);
    EXPECT_NEAR(w.SemiMinorAxis(), 6356752.3142, 1e-4);
    EXPECT_NEAR(w.EccentricitySquared(), 0.00669437999014, 1e-13);
    EXPECT_NEAR(w.SecondEccentricitySquared(), 0.00673949674228, 1e-13);
    EXPECT_EQ(w.Spare(), 0.0);
}

TEST(UtmBand, LetterAtBandLimits)
{
    struct Case {
        const char *name;
        double latitude;
        char band;
    } cases[] = {
        {"84 is beyond X", 84.0, '*'},
        {"just below 84", 83.999999, 'X'},
        {"72 starts X", 72.0, 'X'},
        {"just below 72", 71.999999, 'W'},
        {"equator is N", 0.0, 'N'},
        {"just south of equator", -0.000001, 'M'},
        {"-80 is C", -80.0, 'C'},
        {"just below -80", -80.000001, '*'},
        {"-72 starts D", -72.0, 'D'},
        {"-8.5 is L", -8.5, 'L'},
        {"skips I", -30.0, 'J'},
        {"skips O", 8.5, 'P'},
        {"pole", 90.0, '*'},
        {"not a number", std::nan(""), '*'},
    };
    // A band includes its southern limit and excludes its northern one, so 72 is X while 84 is
    // already outside. Comparisons with a NaN are false, so it has to end at '*' and not in some
    // band.
    for (const Case &c : cases)
        EXPECT_EQ(UtmBandLetter(c.latitude), c.band) << c.name;
}

TEST(Utm, ZoneFollowsSixDegreeRuleWithoutExceptions)
{
    struct Case {
        const char *name;
        double longitude;
        double latitude;
        int zone;
    } cases[] = {
        {"prime meridian is zone 30", 0.0, 45.0, 30},
        {"just east of 0", 0.000001, 45.0, 31},
        {"6 east", 6.000001, 45.0, 32},
        {"just below 6 east", 5.999999, 45.0, 31},
        {"6 west", -6.000001, 45.0, 29},
        {"just inside 6 west", -5.999999, 45.0, 30},
        {"181 east wraps to zone 1", 181.0, 45.0, 1},
        {"-181 wraps to zone 60", -181.0, 45.0, 60},
        {"Norway keeps zone 31", 5.0, 60.0, 31},
        {"Svalbard keeps zone 32", 9.5, 78.0, 32},
        {"just short of 180 east is 60", 179.9999, 10.0, 60},
    };
    // One object serves all the cases, so SetLatLon has to replace the zone of the previous
    // position completely. A longitude exactly on a limit belongs to the zone west of it: 0 gives
    // 30, and one unit further east gives 31.
    cUTM utm;
    for (const Case &c : cases) {
        utm.SetLatLon(Units(c.latitude), Units(c.longitude));
        EXPECT_EQ(utm.zone, c.zone) << c.name;
    }
}

TEST(Utm, CentralMeridianAndFalseNorthing)
{
    // Whole units put a position up to 0.07 m off the round degree value.
    cUTM utm;
    // On a central meridian the easting is the false easting plus the rounding half metre
    // and the northing the scaled meridian arc (45 N: 4984944.378 m).
    utm.SetLatLon(Units(45.0), Units(9.0));
    // The central meridian of a zone is 6 * zone - 183, here 6 * 32 - 183 = 9. The half metre
    // expected below is part of the stored doubles, so cutting them to whole metres rounds to the
    // nearest one.
    EXPECT_EQ(utm.zone, 32);
    EXPECT_NEAR(utm.easting, 500000.5, 0.02);
    EXPECT_NEAR(utm.northing, 0.9996 * 4984944.378 + 0.5, 0.05);

    struct Case {
        const char *name;
        int32_t latitude;
        double northing;
        char band;
    } cases[] = {
        {"equator: no false northing", 0, 0.5, 'N'},
        {"south of the equator gets 10000 km", Units(-10.0), 10000000.0 - 0.9996 * 1105854.833 + 0.5, 'L'},
        {"one unit south is capped", -1, 9999999.0, 'M'},
    };
    for (const Case &c : cases) {
        // One unit south of the equator would give 10000000 - 0.064 + 0.5 = 10000000.44, which is
        // why 9999999 is expected there. Adding 1 to the cut longitude brings it within a quarter
        // of a unit of 3 E, the central meridian of zone 31.
        utm.SetLatLon(c.latitude, Units(3.0) + 1);
        EXPECT_NEAR(utm.northing, c.northing, 0.05) << c.name;
        EXPECT_EQ(utm.band, c.band) << c.name;
        EXPECT_LE(utm.Utm().northing, 9999999) << c.name;
    }
}

TEST(Utm, BandOfSetUtmOnlyTellsHemisphereAndIsRecomputed)
{
    struct Case {
        const char *name;
        char bandIn;
        double latitude;  // expected
        char bandOut;
    } cases[] = {
        {"M is south", 'M', -10.0, 'L'},
        {"m is south", 'm', -10.0, 'L'},
        {"C is south", 'C', -10.0, 'L'},
        {"c is south", 'c', -10.0, 'L'},
        {"N is north", 'N', 80.0, 'X'},
        {"n is north", 'n', 80.0, 'X'},
        {"X is north", 'X', 80.0, 'X'},
        {"star is north", '*', 80.0, 'X'},
    };
    // 8893 km from the equator: 80 N, or 10 S below the false northing.
    cUTM north(Units(80.0), Units(9.0));
    cUTM south(Units(-10.0), Units(9.0));
    for (const Case &c : cases) {
        // The same number means different places in the two hemispheres, so each case takes the
        // northing of its own. A southern band read as north would turn 10 S into a latitude near
        // 80 N.
        const int32_t northing = c.latitude > 0 ? north.Utm().northing : south.Utm().northing;
        cUTM utm;
        utm.SetUtm(32, c.bandIn, 500000, northing);
        EXPECT_NEAR(utm.latitude, c.latitude, 1e-5) << c.name;
        EXPECT_NEAR(utm.longitude, 9.0, 1e-9) << c.name;
        EXPECT_EQ(utm.band, c.bandOut) << c.name;
    }
}

TEST(Utm, FarOffPositionsStayBounded)
{
    // Not positions a receiver sends, but they must not misbehave when stored.
    const int32_t extremes[][2] = {
        {INT32_MAX, INT32_MAX}, {INT32_MIN, INT32_MIN}, {157079633, 0}, {-157079633, 314159265}};
    // INT32_MAX is about 1230 degrees, and 157079633 is the first whole unit past the pole at
    // 157079632.68. All four latitudes are thus outside the bands, and the northing cap must still
    // hold.
    for (const auto &e : extremes) {
        cUTM utm(e[0], e[1]);
        const UtmPosition u = utm.Utm();
        EXPECT_LE(u.northing, 9999999);
        EXPECT_EQ(u.band, '*');
    }
    // Casting a NaN or an out-of-range double to an integer is undefined in C++, so CutToInt32
    // must settle these before it casts. Values in range are cut toward zero: -2.9 gives -2, not
    // -3.
    EXPECT_EQ(CutToInt32(std::nan("")), 0);
    EXPECT_EQ(CutToInt32(1e300), INT32_MAX);
    EXPECT_EQ(CutToInt32(-1e300), INT32_MIN);
    EXPECT_EQ(CutToInt32(-2.9), -2);
}

// --- against GeographicLib --------------------------------------------------------

struct ReferencePoint {
    int32_t latitude, longitude;
    int zone;
    char hemisphere;
    double easting, northing;
};

std::string SourcePath(const std::string &relative)
{
    const char *root = std::getenv("HALVERN_SOURCE");
    std::string path = root ? root : "";
    // Under Wine a Unix path is reached through drive Z:.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    return path + "/" + relative;
}

std::vector<ReferencePoint> LoadReference()
{
    std::vector<ReferencePoint> points;
    // A file that cannot be opened makes the first getline fail, so the result is an empty list
    // and no error. The caller has to check the count.
    std::ifstream in(SourcePath("tests/data/utm/utm_reference.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        ReferencePoint p{};
        // A line on which one of the six fields does not parse is left out without a message.
        if (s >> p.latitude >> p.longitude >> p.zone >> p.hemisphere >> p.easting >> p.northing)
            points.push_back(p);
    }
    return points;
}

// Metres between two positions given in degrees, for small differences.
double GroundError(double lat1, double lon1, double lat2, double lon2)
{
    // This is 6378137 * pi / 180. The longitude difference is not wrapped, so both positions must
    // be given on the same side of 180 degrees.
    const double m = 111319.49;  // metres per degree on the equator
    const double dy = (lat1 - lat2) * m;
    const double dx = (lon1 - lon2) * m * std::cos(lat1 * 0.017453292519943295);
    return std::sqrt(dx * dx + dy * dy);
}

TEST(UtmReference, MatchesGeoConvertWithinOneMetre)
{
    const std::vector<ReferencePoint> points = LoadReference();
    ASSERT_GE(points.size(), 1000u) << "reference table missing or short: " << SourcePath("tests/data/utm/utm_reference.txt");

    double worstEasting = 0, worstNorthing = 0, worstRoundTrip = 0, worstInverse = 0;
    for (const ReferencePoint &p : points) {
        cUTM utm(p.latitude, p.longitude);
        const double lat = p.latitude / kDeg, lon = p.longitude / kDeg;
        const std::string where = "at " + std::to_string(lat) + ", " + std::to_string(lon);
        // A different zone ends the test at once, because eastings counted from different central
        // meridians cannot be compared.
        ASSERT_EQ(utm.zone, p.zone) << where;
        // '*' sorts below 'N', so it is named separately; it counts as north here, just as SetUtm
        // reads it.
        EXPECT_EQ(utm.band >= 'N' || utm.band == '*', p.hemisphere == 'n') << where;
        const UtmPosition u = utm.Utm();
        const double cm = 6.0 * p.zone - 183.0;
        if (std::fabs(lon - cm) <= 3.0) {
            // The table's northing is uncapped; ours stops at 9999999.
            const double refNorthing = std::fmin(p.northing, 9999999.0);
            EXPECT_NEAR(u.easting, p.easting, 1.0) << where;
            EXPECT_NEAR(u.northing, refNorthing, 1.0) << where;
            worstEasting = std::fmax(worstEasting, std::fabs(u.easting - p.easting));
            worstNorthing = std::fmax(worstNorthing, std::fabs(u.northing - refNorthing));
        }

        // Back from our whole metres, and from GeoConvert's rounded to whole metres.
        cUTM back;
        // SetUtm would take '*' as north, so for such a point the hemisphere comes from the table.
        back.SetUtm(u.zone, utm.band == '*' ? (p.hemisphere == 'n' ? 'N' : 'M') : utm.band, u.easting, u.northing);
        const double rt = GroundError(lat, lon, back.latitude, back.longitude);
        EXPECT_LT(rt, 1.0) << "round trip " << where;
        worstRoundTrip = std::fmax(worstRoundTrip, rt);

        cUTM inverse;
        inverse.SetUtm(static_cast<uint8_t>(p.zone), p.hemisphere == 'n' ? 'n' : 'm',
                       static_cast<int32_t>(std::lround(p.easting)), static_cast<int32_t>(std::lround(p.northing)));
        const double inv = GroundError(lat, lon, inverse.latitude, inverse.longitude);
        // Both roundings to a whole metre are in here: 0.71 m at most, plus the series.
        EXPECT_LT(inv, 1.0) << "inverse of GeoConvert " << where;
        worstInverse = std::fmax(worstInverse, inv);
    }
    // The worst values serve only this summary; the limits inside the loop decide whether the test
    // passes.
    std::printf("UTM vs GeoConvert on %zu points: easting %.3f m, northing %.3f m, "
                "round trip %.3f m, inverse %.3f m at worst\n",
                points.size(), worstEasting, worstNorthing, worstRoundTrip, worstInverse);
}

}  // namespace
