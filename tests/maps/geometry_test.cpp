// Clipping, the waypoint index and the simplified track.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "maps/clip.h"
#include "maps/map_geometry.h"
#include "maps/projection.h"

namespace {

// Area by the shoelace formula: sums the cross products of neighbouring corners and halves the
// result. The absolute value makes the winding direction irrelevant, and an empty ring gives 0.
double Area(const std::vector<mapclip::Point> &ring)
{
    double a = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const auto &p = ring[i];
        // The modulo joins the last corner to the first, so rings are passed without repeating
        // their first point.
        const auto &q = ring[(i + 1) % ring.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::abs(a) / 2.0;
}

TEST(MapClip, RingKeepsTheAreaInside)
{
    const mapclip::Rect view{0, 0, 100, 100};
    // A huge triangle whose corners lie far outside: the part inside is the whole view.
    const std::vector<mapclip::Point> around = {{-1e7, -1e7}, {1e7, -1e7}, {0, 1e7}};
    EXPECT_NEAR(10000.0, Area(mapclip::ClipRing(around, view)), 1e-6);
    // A square half inside.
    const std::vector<mapclip::Point> half = {{50, -50}, {150, -50}, {150, 50}, {50, 50}};
    const auto clipped = mapclip::ClipRing(half, view);
    // What remains is x from 50 to 100 and y from 0 to 50, so 50 * 50 = 2500.
    EXPECT_NEAR(2500.0, Area(clipped), 1e-9);
    for (const auto &p : clipped) {
        EXPECT_GE(p.x, 0.0);
        EXPECT_LE(p.y, 100.0);
    }
    // Wholly outside: nothing.
    EXPECT_TRUE(mapclip::ClipRing({{200, 200}, {300, 200}, {300, 300}}, view).empty());
}

TEST(MapClip, Segments)
{
    const mapclip::Rect view{0, 0, 100, 100};
    // Both ends lie outside but the middle crosses the view. ClipSegment moves the end points in
    // place, here to x = 0 and x = 100.
    mapclip::Point a{-100, 50}, b{200, 50};
    ASSERT_TRUE(mapclip::ClipSegment(a, b, view));
    EXPECT_DOUBLE_EQ(0.0, a.x);
    EXPECT_DOUBLE_EQ(100.0, b.x);
    EXPECT_DOUBLE_EQ(50.0, b.y);
    // Wholly inside, so the end points must come back unchanged.
    mapclip::Point c{10, 10}, d{20, 30};
    ASSERT_TRUE(mapclip::ClipSegment(c, d, view));
    EXPECT_DOUBLE_EQ(10.0, c.x);
    EXPECT_DOUBLE_EQ(30.0, d.y);
    // The y range spans the view, but x stays at -10, left of it.
    mapclip::Point e{-10, -10}, f{-10, 200};
    EXPECT_FALSE(mapclip::ClipSegment(e, f, view));
    mapclip::Point g{150, -50}, h{250, 50};  // passes beside the corner
    EXPECT_FALSE(mapclip::ClipSegment(g, h, view));
}

TEST(PointIndex, QueryFindsExactlyThePointsInside)
{
    // A fixed seed, so a failure can be repeated with the same points.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> near(500000000, 520000000);
    std::vector<mapgeo::MapPoint> points;
    mapgeo::PointIndex index;
    for (uint32_t i = 0; i < 3000; ++i) {
        // Each point's value equals its position in the vector; the two corner points below keep
        // to this with 3000 and 3001. The comparison relies on it.
        points.push_back({near(random), near(random)});
        index.Add(points.back(), i);
    }
    index.Add({0, 0}, 3000);
    index.Add({mercator::kWorldUnits, mercator::kWorldUnits}, 3001);
    points.push_back({0, 0});
    points.push_back({mercator::kWorldUnits, mercator::kWorldUnits});
    EXPECT_EQ(3002u, index.Size());
    const mapgeo::UnitRect rects[] = {
        {505000000, 505000000, 506000000, 507000000},     // a few cells
        {0, 0, mercator::kWorldUnits, mercator::kWorldUnits},  // the world
        {0, 0, 0, 0},                                       // the corner point alone
        {600000000, 600000000, 700000000, 700000000},       // none
    };
    for (const auto &r : rects) {
        std::set<uint32_t> found;
        // insert reports false for a value already present, so a point delivered twice by the
        // query fails here.
        index.Query(r, [&found](uint32_t value, const mapgeo::MapPoint &) { EXPECT_TRUE(found.insert(value).second); });
        // The expected result comes from testing each point in turn. The borders count as inside
        // on all four sides, which is why the rectangle of zero size still finds the point at 0,
        // 0.
        std::set<uint32_t> expected;
        for (uint32_t i = 0; i < points.size(); ++i)
            if (points[i].x >= r.left && points[i].x <= r.right && points[i].y >= r.top && points[i].y <= r.bottom)
                expected.insert(i);
        EXPECT_EQ(expected, found) << r.left << " " << r.right;
    }
}

TEST(TrackShape, SimplifiedPerZoomKeepsSegmentsAndEnds)
{
    mapgeo::TrackShape track;
    // 1000 points a world unit apart, then a second segment of two points.
    for (int i = 0; i < 1000; ++i)
        track.Add({1000000 + i * 64, 2000000});
    track.StartSegment();
    track.Add({5000000, 5000000});
    track.Add({5000010, 5000000});
    // Neighbours lie 64 units apart, which is 8 pixels at this zoom, so none is dropped: 1000 + 2
    // = 1002 points.
    const auto &deep = track.ForZoom(19, 1);  // 2^30 >> 27 = 8 units a pixel: every 8th point
    // Two segments give three entries: the start of each and a closing one after the last point.
    ASSERT_EQ(3u, deep.segmentStarts.size());
    EXPECT_EQ(1000u, deep.segmentStarts[1]);
    EXPECT_EQ(1002u, deep.points.size());
    // With 2^30 units over 256 * 2^5 pixels, a pixel is 131072 units wide. The first segment is
    // 999 * 64 = 63936 units long, less than half a pixel, so just its ends are left.
    const auto &coarse = track.ForZoom(5, 1);
    ASSERT_EQ(3u, coarse.segmentStarts.size());
    const uint32_t firstLength = coarse.segmentStarts[1];
    EXPECT_EQ(2u, firstLength);  // the start and the end of the first segment
    EXPECT_EQ(1000000, coarse.points[0].x);
    EXPECT_EQ(1000000 + 999 * 64, coarse.points[1].x);
    EXPECT_EQ(2u, coarse.points.size() - firstLength);
    // A new point is seen at once.
    track.Add({6000000, 6000000});
    // This zoom was already simplified before the point was added, so the earlier result must not
    // be handed out again.
    EXPECT_EQ(6000000, track.ForZoom(5, 1).points.back().x);
}

}  // namespace
