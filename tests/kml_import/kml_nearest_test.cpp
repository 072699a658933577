// The nearest line coordinate of each placemark, found through the line index, against the
// full comparison of every coordinate with every placemark that the reader used to make
// (kept here as the reference): the same coordinate, the same distance, the same choice of
// formula left behind, and the same POIs written in the same order with the same flags.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geo/geo_distance.h"
#include "tests/support/import_support.h"
#include "tours/kml_reader.h"
#include "tours/line_index.h"
#include "tours/tour_format.h"

using importtest::ImportedList;
using importtest::ImportTest;
using importtest::ReadImported;

namespace {

// Equal to pi / 180 times 10^8, so one unit is 10^-8 radian, about 6 cm on the ground. 180 degrees
// are 314159265 units, which fits an int32_t.
constexpr double kUnits = 1745329.2519943295;  // per degree

// ---- the reference ------------------------------------------------------------------------

// Every coordinate in line order against every placemark in file order; a nearer one only
// when strictly nearer.
void FullComparison(std::vector<KmlPlacemark> &placemarks, const std::vector<GeoPosition> &line)
{
    // The nesting matters beyond ties: GeoDistance can change the process-wide choice of the
    // formula tried first, so a distance may depend on the calls made before it. Swapping the
    // loops could give other results.
    for (const GeoPosition &here : line)
        for (KmlPlacemark &p : placemarks) {
            const double d = GeoDistance(GeoPosition{p.point.latitude, p.point.longitude}, here);
            // Of several coordinates at the same distance the first in line order stays.
            if (d < p.bestDistance) {
                p.bestDistance = d;
                p.nearestLongitude = here.longitude;
                p.nearestLatitude = here.latitude;
            }
        }
}

// ---- generated inputs ---------------------------------------------------------------------

class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        // The steps of SplitMix64. They use only 64-bit unsigned arithmetic, which wraps by
        // definition, so a seed gives the same numbers with any standard library.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. n must be positive, since 0 would divide by zero; callers that pick from a
    // vector need it filled first.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // The top 53 bits divided by 2^53, so the result is at least 0 and below 1 and each value is
    // an exact double.
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
    double Between(double lo, double hi) { return lo + (hi - lo) * Unit(); }

private:
    uint64_t state_;
};

// Limits before converting, because turning a double outside the range of int32_t into one is
// undefined. The conversion drops the fraction: 180 degrees become 314159265.
int32_t Clamp(double units, double limit)
{
    return static_cast<int32_t>(std::fmax(-limit, std::fmin(limit, units)));
}

// Latitude comes first here, as in GeoPosition, whereas a KML tuple puts longitude first; Tuple
// below swaps them.
GeoPosition At(double latitudeDegrees, double longitudeDegrees)
{
    return {Clamp(latitudeDegrees * kUnits, 90 * kUnits), Clamp(longitudeDegrees * kUnits, 180 * kUnits)};
}

// Positions in degrees, folded back into range.
GeoPosition Folded(double latitude, double longitude)
{
    // Mirrors a latitude that ran over the pole, so 91 becomes 89, and leaves the longitude alone.
    // Longitudes turn by whole circles: 181 becomes -179. This is what carries a walk across the
    // date line.
    if (latitude > 90)
        latitude = 180 - latitude;
    if (latitude < -90)
        latitude = -180 - latitude;
    while (longitude > 180)
        longitude -= 360;
    while (longitude < -180)
        longitude += 360;
    return At(latitude, longitude);
}

struct Scene {
    std::vector<GeoPosition> line;
    std::vector<GeoPosition> placemarks;
};

// The values index kKindNames, so both must keep the same order. Count has to stay last, since the
// reader test uses it as the number of kinds to cycle through.
enum class Kind { Route, Spread, Ties, Pole, DateLine, Switch, Far, NoLine, Count };

const char *const kKindNames[] = {"route", "spread", "ties", "pole", "date line", "100 km switch", "far", "no line"};

// A wandering line from `start`, steps of about `step` degrees.
void Walk(Random &r, Scene &s, double latitude, double longitude, double step, int points)
{
    // In radians, with 0 pointing east: the sine moves the latitude and the cosine the longitude.
    double heading = r.Between(0, 6.283);
    for (int i = 0; i < points; ++i) {
        // Only the stored position is folded. The walk itself goes on with unfolded degrees, so it
        // keeps its direction after crossing 180.
        s.line.push_back(Folded(latitude, longitude));
        heading += r.Between(-0.6, 0.6);
        latitude += std::sin(heading) * step;
        // Dividing by the cosine of the latitude keeps steps about equally long on the ground: at
        // 60 degrees the cosine is 0.5 and the longitude step doubles. The floor of 0.05 limits
        // the stretch to 20 times near a pole, where the cosine goes to 0.
        longitude += std::cos(heading) * step / std::fmax(0.05, std::cos(latitude * 0.0174533));
    }
}

// Placemarks beside random line coordinates, up to `spread` degrees off.
void Beside(Random &r, Scene &s, int count, double spread)
{
    // Needs a line that already has coordinates, so it is called after Walk. The offset is drawn
    // in degrees for each axis, without the stretch that Walk applies to longitudes.
    for (int i = 0; i < count; ++i) {
        const GeoPosition c = s.line[static_cast<size_t>(r.Below(static_cast<int>(s.line.size())))];
        s.placemarks.push_back(Folded(c.latitude / kUnits + r.Between(-spread, spread),
                                      c.longitude / kUnits + r.Between(-spread, spread)));
    }
}

Scene Make(Kind kind, Random &r)
{
    Scene s;
    // Gives 2 to 301 coordinates and 1 to 50 placemarks. There has to be at least one placemark,
    // because the comparison test sets a distance on the first without looking at the size.
    const int points = 2 + r.Below(300);
    const int placemarks = 1 + r.Below(50);
    switch (kind) {
    case Kind::Route:
        Walk(r, s, r.Between(-60, 60), r.Between(-170, 170), r.Between(0.0001, 0.01), points);
        Beside(r, s, placemarks, r.Between(0.0005, 0.05));
        // The line comes back over itself: the same coordinate at several indexes.
        for (int i = 0, n = r.Below(20); i < n; ++i)
            s.line.push_back(s.line[static_cast<size_t>(r.Below(static_cast<int>(s.line.size())))]);
        break;
    case Kind::Spread:
        for (int i = 0; i < points; ++i)
            s.line.push_back(At(r.Between(-90, 90), r.Between(-180, 180)));
        for (int i = 0; i < placemarks; ++i)
            s.placemarks.push_back(At(r.Between(-90, 90), r.Between(-180, 180)));
        break;
    case Kind::Ties: {
        // Coordinates in mirrored pairs about each placemark: equal distances to the unit.
        for (int i = 0; i < placemarks; ++i) {
            // Stays 20 degrees from the poles and 10 from the date line, so that adding or taking
            // off d below never leaves the valid range.
            const GeoPosition p = At(r.Between(-70, 70), r.Between(-170, 170));
            s.placemarks.push_back(p);
            if (r.Below(3) == 0)
                s.placemarks.push_back(p);  // two placemarks at one place
            // 1 to 20000 units, at most about 0.0115 degrees. The offset is made in whole units,
            // not in degrees, so that no rounding can make the two sides differ.
            const int32_t d = 1 + r.Below(20000);
            const bool north = r.Below(2) == 0;
            const GeoPosition a = north ? GeoPosition{p.latitude + d, p.longitude} : GeoPosition{p.latitude, p.longitude + d};
            const GeoPosition b = north ? GeoPosition{p.latitude - d, p.longitude} : GeoPosition{p.latitude, p.longitude - d};
            // One of the pair goes in at a random earlier place and more copies follow at the end.
            // Which side comes first in the line thus varies, and a search that does not keep the
            // lowest index among equals is found out.
            const size_t at = s.line.empty() ? 0 : static_cast<size_t>(r.Below(static_cast<int>(s.line.size())));
            s.line.insert(s.line.begin() + static_cast<ptrdiff_t>(at), r.Below(2) ? a : b);
            s.line.push_back(r.Below(2) ? a : b);
            s.line.push_back(a);
            s.line.push_back(b);
        }
        break;
    }
    case Kind::Pole: {
        const double side = r.Below(2) ? 1 : -1;
        for (int i = 0; i < points; ++i)
            s.line.push_back(At(side * r.Between(88, 90), r.Between(-180, 180)));
        // Placemarks reach one degree further from the pole than the line does, so some lie
        // outside the ring of coordinates and some among them.
        for (int i = 0; i < placemarks; ++i)
            s.placemarks.push_back(At(side * r.Between(87, 90), r.Between(-180, 180)));
        // At the pole itself the longitude has no meaning for the place, yet it is still part of
        // the coordinate that must be reported.
        if (r.Below(2))
            s.line.push_back(At(side * 90, r.Between(-180, 180)));
        break;
    }
    case Kind::DateLine:
        // Starts a tenth of a degree from the date line on either side, so walks can cross it and
        // leave neighbouring coordinates with longitudes of opposite sign.
        Walk(r, s, r.Between(-70, 70), r.Below(2) ? 179.9 : -179.9, r.Between(0.001, 0.05), points);
        Beside(r, s, placemarks, r.Between(0.01, 0.5));
        break;
    case Kind::Switch: {
        // Placemarks about 100 km from every coordinate, at any latitude.
        Walk(r, s, r.Between(-89, 89), r.Between(-180, 180), r.Between(0.001, 0.02), points);
        for (int i = 0; i < placemarks; ++i) {
            const GeoPosition c = s.line[static_cast<size_t>(r.Below(static_cast<int>(s.line.size())))];
            // Already in degrees of latitude after the division: 95 to 105 km become about 0.85 to
            // 0.94.
            const double a = r.Between(0, 6.283), km = r.Between(95, 105) / 111.32;
            s.placemarks.push_back(Folded(c.latitude / kUnits + std::sin(a) * km,
                                          c.longitude / kUnits + std::cos(a) * km /
                                                                     std::fmax(0.02, std::cos(c.latitude / kUnits * 0.0174533))));
        }
        break;
    }
    case Kind::Far:
        Walk(r, s, r.Between(-60, 60), r.Between(-180, 180), r.Between(0.0001, 0.01), points);
        for (int i = 0; i < placemarks; ++i)
            s.placemarks.push_back(At(r.Between(-90, 90), r.Between(-180, 180)));
        break;
    // Leaves the line empty, so no placemark gets a nearest coordinate. Count is handled here only
    // to complete the switch.
    case Kind::NoLine:
    case Kind::Count:
        for (int i = 0; i < placemarks; ++i)
            s.placemarks.push_back(At(r.Between(-90, 90), r.Between(-180, 180)));
        break;
    }
    return s;
}

// Fills in the position alone. The other fields, among them the best distance and the written
// mark, keep the defaults of KmlPlacemark, as if no line had been seen yet.
std::vector<KmlPlacemark> Placemarks(const std::vector<GeoPosition> &positions)
{
    std::vector<KmlPlacemark> out(positions.size());
    for (size_t i = 0; i < positions.size(); ++i) {
        out[i].point.latitude = positions[i].latitude;
        out[i].point.longitude = positions[i].longitude;
    }
    return out;
}

// Restores the process-wide formula choice that the cases set.
class FormulaChoice : public ::testing::Test {
protected:
    // The choice belongs to the process, not to a test. Without saving and restoring it, a later
    // test would start with whatever formula the last distance left behind.
    void SetUp() override { saved_ = GeoDistanceTriesGreatCircle(); }
    void TearDown() override { SetGeoDistanceTriesGreatCircle(saved_); }

private:
    bool saved_ = false;
};

// ---- nearest coordinates ------------------------------------------------------------------

class KmlNearest : public FormulaChoice, public ::testing::WithParamInterface<Kind> {};

TEST_P(KmlNearest, SameAsFullComparison)
{
    const Kind kind = GetParam();
    // A seed for each kind, so that a failing kind repeats by itself, whichever other kinds run
    // before it.
    Random r(0x4B4D4C00u + static_cast<uint64_t>(kind));
    int formulaDependent = 0, ties = 0;
    for (int round = 0; round < 150; ++round) {
        const Scene s = Make(kind, r);
        // Odd rounds start with the great circle and even ones with the flat formula, so the
        // search must give the same result from both starting states.
        const bool startsGreatCircle = round % 2 == 1;
        std::vector<KmlPlacemark> expected = Placemarks(s.placemarks), got = expected;
        // Now and then a placemark already has a nearer coordinate than any of this line.
        if (round % 7 == 3)
            expected[0].bestDistance = got[0].bestDistance = 0.5;

        // Both runs need the same start. The full comparison may leave another choice behind, so
        // it is set again before the indexed search.
        SetGeoDistanceTriesGreatCircle(startsGreatCircle);
        FullComparison(expected, s.line);
        const bool expectedChoice = GeoDistanceTriesGreatCircle();
        SetGeoDistanceTriesGreatCircle(startsGreatCircle);
        KmlFindNearest(got, s.line);
        // The choice left behind is part of the result, as the distances measured next in the
        // process start from it. An index that skips most coordinates has to end with the same one
        // as the full comparison.
        ASSERT_EQ(GeoDistanceTriesGreatCircle(), expectedChoice) << "round " << round;

        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + ", placemark " + std::to_string(i));
            // Exact equality, even for the distance, is intended: both sides should have called
            // the same function for the same pair with the same formula choice.
            ASSERT_EQ(got[i].nearestLongitude, expected[i].nearestLongitude);
            ASSERT_EQ(got[i].nearestLatitude, expected[i].nearestLatitude);
            ASSERT_EQ(got[i].bestDistance, expected[i].bestDistance);
        }

        // What the round covered: pairs whose distance depends on the formula tried
        // first, and placemarks with more than one coordinate at the nearest distance.
        for (size_t i = 0; i < expected.size(); ++i) {
            const GeoPosition p{expected[i].point.latitude, expected[i].point.longitude};
            int atBest = 0;
            for (const GeoPosition &c : s.line) {
                // Set before each call, since the call itself may change it. These measurements
                // come after the comparisons, and the next round sets its own start, so they do
                // not influence any result.
                SetGeoDistanceTriesGreatCircle(false);
                const double flatFirst = GeoDistance(p, c);
                SetGeoDistanceTriesGreatCircle(true);
                formulaDependent += GeoDistance(p, c) != flatFirst;
                atBest += flatFirst == expected[i].bestDistance;
            }
            // Counts placemarks, not coordinates: three coordinates at the best distance still add
            // 1.
            ties += atBest > 1;
        }
    }
    // The generated cases reach what they are meant for.
    if (kind == Kind::Ties || kind == Kind::Route) {
        // Guards the generator. If a change to Make no longer produced equal distances, the
        // comparisons above would still pass while testing nothing about ties.
        EXPECT_GT(ties, 50);
    }
    if (kind == Kind::Switch || kind == Kind::Pole) {
        EXPECT_GT(formulaDependent, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KmlNearest,
                         ::testing::Values(Kind::Route, Kind::Spread, Kind::Ties, Kind::Pole, Kind::DateLine,
                                           Kind::Switch, Kind::Far, Kind::NoLine),
                         [](const ::testing::TestParamInfo<Kind> &info) {
                             // GoogleTest allows only letters, digits and underscores in such
                             // names, hence "100 km switch" turns into "100_km_switch".
                             std::string n = kKindNames[static_cast<int>(info.param)];
                             for (char &c : n)
                                 if (c == ' ')
                                     c = '_';
                             return n;
                         });

TEST_F(FormulaChoice, KmlNearestOfALongRouteIsTheFullComparisons)
{
    // Larger than the generated scenes: deeper trees, placemarks on both sides of a split.
    Random r(77);
    Scene s;
    Walk(r, s, 47.5, 11.2, 0.0002, 20000);
    Beside(r, s, 400, 0.003);
    std::vector<KmlPlacemark> expected = Placemarks(s.placemarks), got = expected;
    // Both runs start from the flat formula; the reference below makes 20000 times 400, or 8
    // million, measurements and may change it on the way.
    SetGeoDistanceTriesGreatCircle(false);
    FullComparison(expected, s.line);
    SetGeoDistanceTriesGreatCircle(false);
    KmlFindNearest(got, s.line);
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(got[i].nearestLongitude, expected[i].nearestLongitude);
        ASSERT_EQ(got[i].nearestLatitude, expected[i].nearestLatitude);
        ASSERT_EQ(got[i].bestDistance, expected[i].bestDistance);
    }
}

// Near the date line and at the pole the index may look at only a few coordinates, yet it
// finds the one a full look finds. GeoDistance does not wrap its flat formula: the
// coordinate 55 m across the date line measures as far as the other side of the earth.
TEST(LineIndex, FollowsGeoDistanceAcrossTheDateLineAndAtThePole)
{
    // For the query at longitude 179.9995 the expected answer is index 1, at 179.0, although index
    // 0 is only 0.0015 degrees away over the date line. Indexes 3, 4 and 6 lie equally far from
    // the pole, and 3 and 6 are even the same coordinate, so the lowest index must win.
    const std::vector<GeoPosition> line = {At(10, -179.999), At(10, 179.0), At(10, 170), At(89.9999, 0),
                                           At(89.9999, 180), At(-30, 0), At(89.9999, 0)};
    struct Case {
        GeoPosition at;
        size_t nearest;
    } const cases[] = {
        {At(10, 179.9995), 1},
        {At(10, -179.9995), 0},
        {At(90, 45), 3},  // three coordinates at the same distance: the first
        {At(-31, 1), 5},
    };
    const LineIndex index(line);
    for (const Case &c : cases) {
        // Sets the choice anew for each call, so a distance depends only on the coordinate and not
        // on the order in which the index asks for it.
        auto distance = [&](size_t i) {
            SetGeoDistanceTriesGreatCircle(false);
            return GeoDistance(c.at, line[i]);
        };
        size_t full = LineIndex::kNone;
        // The same upper limit that Nearest is given below, so both searches reject the same
        // coordinates.
        double best = 1e9;
        for (size_t i = 0; i < line.size(); ++i)
            if (distance(i) < best) {
                best = distance(i);
                full = i;
            }
        // Checks the table of cases against the plain loop first. If this fails, the expectation
        // is wrong or GeoDistance has changed, and not the index.
        EXPECT_EQ(full, c.nearest);
        EXPECT_EQ(index.Nearest(c.at, 1e9, distance).index, c.nearest);
    }
    // This test does not use the FormulaChoice fixture, so nothing puts the choice back; it leaves
    // the flat formula for whatever runs next.
    SetGeoDistanceTriesGreatCircle(false);
}

// ---- the reader: pass 3 and the written POIs ----------------------------------------------

std::string Degrees(int32_t units)
{
    // Nine decimals are fine enough to get the units back: the last digit is worth about 0.0017
    // unit, far below the half unit at which rounding would change.
    char b[32];
    std::snprintf(b, sizeof b, "%.9f", units / kUnits);
    return b;
}

// What the reader makes of a written number.
int32_t ReadBack(const std::string &text)
{
    // Rounds to the nearest unit, while At cuts the fraction off. The expected POIs are found by
    // exact equality of positions, so this has to follow the reader's own conversion.
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return static_cast<int32_t>(std::lround(v * kUnits));
}

std::string Tuple(GeoPosition p)
{
    return Degrees(p.longitude) + "," + Degrees(p.latitude);
}

GeoPosition Read(GeoPosition p)
{
    return {ReadBack(Degrees(p.latitude)), ReadBack(Degrees(p.longitude))};
}

struct FileItem {
    enum { Point, LineString, Polygon } kind = Point;
    size_t placemark = 0;           // for a point
    std::vector<GeoPosition> line;  // for a line, as read back
};

struct KmlFile {
    std::string text;
    std::vector<FileItem> items;
    std::vector<GeoPosition> placemarks;  // as read back
};

// The scene as a KML file: its line cut into line strings and rings, placemarks between them.
KmlFile WriteKml(const Scene &s, Random &r)
{
    KmlFile f;
    f.text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Document><Folder>\n";
    size_t nextPoint = 0, nextCoordinate = 0;
    while (nextPoint < s.placemarks.size() || nextCoordinate < s.line.size()) {
        // While both are left, a placemark comes next in two of three draws. Once the line is used
        // up only placemarks follow, and once the placemarks are used up only line pieces, so the
        // loop always gets on.
        if (nextPoint < s.placemarks.size() && (nextCoordinate == s.line.size() || r.Below(3) > 0)) {
            FileItem item;
            item.kind = FileItem::Point;
            item.placemark = nextPoint;
            // Placemarks are added in the order of their numbers, so the number in a name such as
            // P7 is also the index here. The tests use this to trace a written POI back to its
            // placemark.
            f.placemarks.push_back(Read(s.placemarks[nextPoint]));
            f.text += "<Placemark><name>P" + std::to_string(nextPoint) + "</name><Point><coordinates>" +
                      Tuple(s.placemarks[nextPoint]) + "</coordinates></Point></Placemark>\n";
            ++nextPoint;
            f.items.push_back(item);
            continue;
        }
        FileItem item;
        // About one piece in four is a polygon. The difference matters in ReferenceOrder, where
        // only a line string begins a new segment.
        item.kind = r.Below(4) == 0 ? FileItem::Polygon : FileItem::LineString;
        const char *tag = item.kind == FileItem::Polygon ? "Polygon" : "LineString";
        f.text += std::string("<Placemark><name>line</name><") + tag + "><coordinates>\n";
        // A piece takes 1 to 80 coordinates, or fewer when the line ends first.
        for (size_t n = 1 + static_cast<size_t>(r.Below(80)); n > 0 && nextCoordinate < s.line.size(); --n) {
            // Tuples come with and without an altitude, parted by a line break or a space, so the
            // reader meets both forms within one line. The index moves on only in the next
            // statement, which records the same coordinate as read back.
            f.text += Tuple(s.line[nextCoordinate]) + (r.Below(2) ? ",0\n" : " ");
            item.line.push_back(Read(s.line[nextCoordinate++]));
        }
        f.text += std::string("</coordinates></") + tag + "></Placemark>\n";
        f.items.push_back(item);
    }
    f.text += "</Folder></Document></kml>\n";
    return f;
}

struct Poi {
    size_t placemark;
    uint32_t flags;
    bool operator==(const Poi &o) const { return placemark == o.placemark && flags == o.flags; }
};

// The reference's passes 2 and 3 and the placemarks left over: which POIs in which order.
std::vector<Poi> ReferenceOrder(const KmlFile &f)
{
    std::vector<KmlPlacemark> placemarks = Placemarks(f.placemarks);
    std::vector<GeoPosition> line;
    // Coordinates of polygons are joined in as well: they compete for the nearest place just like
    // those of line strings.
    for (const FileItem &item : f.items)
        line.insert(line.end(), item.line.begin(), item.line.end());
    FullComparison(placemarks, line);

    std::vector<Poi> out;
    uint32_t flags = 0;
    // Clears the flags after each POI, so a segment start goes to the first POI after it and to no
    // other.
    auto write = [&](size_t i) {
        out.push_back({i, kPointPoiExtra | flags});
        placemarks[i].written = true;
        flags = 0;
    };
    for (const FileItem &item : f.items) {
        // A point between two lines drops a segment start that no POI has used yet. A line string
        // without POIs followed by a polygon that writes P3 gives "3+"; with a point between them
        // it gives "3".
        if (item.kind == FileItem::Point) {
            flags = 0;
            continue;
        }
        if (item.kind == FileItem::LineString)
            flags = kPointSegmentStart;
        // Walks the coordinates in line order and, at each, the placemarks in file order. The
        // match is by position and not by index, so a place the line passes twice writes its POIs
        // on the first passing, and the written mark stops the second.
        for (const GeoPosition &c : item.line)
            for (size_t i = 0; i < placemarks.size(); ++i)
                if (!placemarks[i].written && placemarks[i].bestDistance < 1e9 &&
                    placemarks[i].nearestLongitude == c.longitude && placemarks[i].nearestLatitude == c.latitude)
                    write(i);
    }
    // What is left has found no nearest coordinate, as in a scene without a line, and follows in
    // file order.
    for (size_t i = 0; i < placemarks.size(); ++i)
        if (!placemarks[i].written)
            write(i);
    return out;
}

class OrderSink : public KmlSink {
public:
    // Hands out the number of names stored so far as the name's offset, so the first gets 1 and 0
    // is never a real one. The text is copied, since a view need not outlive the call.
    KmlTextOffsets StoreTexts(std::wstring_view name, std::wstring_view) override
    {
        names.emplace_back(name);
        return {static_cast<int64_t>(names.size()), 0};
    }
    void StoreTourNote(std::wstring_view) override {}
    bool WritePoi(const KmlPlacemark &p, uint32_t flags) override
    {
        // Goes back from the offset to the name and from the name to the index: offset 3 is the
        // third name stored, and "P12" gives 12. An offset that was never handed out makes at()
        // throw, which fails the test instead of recording a wrong POI.
        written.push_back({std::stoul(names.at(static_cast<size_t>(p.nameOffset - 1)).substr(1)), flags});
        return true;
    }
    void Progress(uint64_t) override {}
    TourTime Now() override { return 0; }

    std::vector<std::wstring> names;
    std::vector<Poi> written;
};

// Turns a list into one line such as "3+ 5 ", where the plus marks a segment start. Comparing
// these strings makes a failure readable, but other flag bits are not part of the comparison.
std::string Show(const std::vector<Poi> &pois)
{
    std::string s;
    for (const Poi &p : pois)
        s += std::to_string(p.placemark) + ((p.flags & kPointSegmentStart) ? "+ " : " ");
    return s;
}

TEST_F(FormulaChoice, KmlReaderWritesInTheOrderOfTheFullComparison)
{
    Random r(0x5EED);
    for (int round = 0; round < 120; ++round) {
        // 120 rounds over eight kinds give each kind 15 files.
        const Kind kind = static_cast<Kind>(round % static_cast<int>(Kind::Count));
        const KmlFile f = WriteKml(Make(kind, r), r);
        SetGeoDistanceTriesGreatCircle(false);
        const std::vector<Poi> expected = ReferenceOrder(f);

        OrderSink sink;
        KmlReader reader(sink);
        SetGeoDistanceTriesGreatCircle(false);
        // Each pass is fed the whole file again from its beginning. Finding the nearest
        // coordinates needs the whole line, so POIs can be placed along it only when the file is
        // read once more.
        for (int pass = 1; pass <= 3; ++pass) {
            ASSERT_TRUE(reader.BeginPass(pass));
            // Pieces of uneven size: a chunk may end inside a tuple.
            const size_t piece = 1 + static_cast<size_t>(r.Below(5000));
            for (size_t at = 0; at < f.text.size(); at += piece)
                ASSERT_TRUE(reader.Feed(f.text.data() + at, std::min(piece, f.text.size() - at), false));
            // Ends the pass: no bytes, but the last argument tells the reader that the text is
            // complete.
            ASSERT_TRUE(reader.Feed(nullptr, 0, true));
        }
        // Called once after the third pass, for the placemarks that no line coordinate has
        // claimed. The reference does the same in its last loop.
        reader.WriteRemaining();
        ASSERT_EQ(Show(sink.written), Show(expected)) << "round " << round << " (" << kKindNames[static_cast<int>(kind)] << ")";
    }
}

// ---- whole imports ------------------------------------------------------------------------

class KmlImportAlongLines : public ImportTest {};

TEST_F(KmlImportAlongLines, WrittenListFollowsTheFullComparison)
{
    Random r(0xCAFE);
    const Kind kinds[] = {Kind::Route, Kind::Ties, Kind::DateLine, Kind::Switch, Kind::Pole};
    for (const Kind kind : kinds) {
        SCOPED_TRACE(kKindNames[static_cast<int>(kind)]);
        const KmlFile f = WriteKml(Make(kind, r), r);
        SetGeoDistanceTriesGreatCircle(false);
        const std::vector<Poi> expected = ReferenceOrder(f);
        // The import starts from the process-wide choice, and computing the expected order may
        // have changed it.
        SetGeoDistanceTriesGreatCircle(false);
        const std::wstring source = Write(L"generated" + std::to_wstring(static_cast<int>(kind)) + L".kml", f.text);
        ASSERT_TRUE(RunImport(source));
        const ImportedList list = ReadImported(TargetOf(source));
        ASSERT_TRUE(list.walked);
        std::vector<Poi> got;
        for (const importtest::Waypoint &w : list.waypoints) {
            const uint32_t flags = static_cast<uint32_t>(w.point.flags);
            const size_t index = std::stoul(w.name.substr(1));
            // The flags in the file carry more than the reference does, such as the running
            // number, so only the segment start is taken over before comparing.
            got.push_back({index, kPointPoiExtra | (flags & kPointSegmentStart)});
            // Fatal, because the index comes from a name in the written list and is used on the
            // next lines to look up the position.
            ASSERT_LT(index, f.placemarks.size());
            EXPECT_EQ(w.point.longitude, f.placemarks[index].longitude);
            EXPECT_EQ(w.point.latitude, f.placemarks[index].latitude);
        }
        EXPECT_EQ(Show(got), Show(expected));
    }
    // This fixture does not derive from FormulaChoice, so the test sets the flat formula itself
    // when it ends.
    SetGeoDistanceTriesGreatCircle(false);
}

}  // namespace
