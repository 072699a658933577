// The projection against the slippy-map reference values, its clamps and the way back.
#include <gtest/gtest.h>

#include <cmath>

#include "maps/projection.h"

namespace {

// One row of the table: a position in degrees and a zoom, with the tile and the world pixel
// expected for them. The pixel is the unrounded tile coordinate times 256, so it also shows where
// in the tile the position falls.
struct TileCase {
    const char *name;
    double latitude;
    double longitude;
    int zoom;
    int tileX;
    int tileY;
    double pixelX;  // within the world at that zoom
    double pixelY;
};

class TileTable : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileTable, TileAndPixel)
{
    const TileCase &c = GetParam();
    const mercator::TileId tile = mercator::TileAt(c.latitude, c.longitude, c.zoom);
    EXPECT_EQ(c.zoom, tile.zoom);
    EXPECT_EQ(c.tileX, tile.x);
    EXPECT_EQ(c.tileY, tile.y);
    // Project gives coordinates as fractions of the world, from 0 to 1, so multiplying by the
    // world's width in pixels gives the pixel at that zoom.
    const mercator::WorldPoint p = mercator::Project(c.latitude, c.longitude);
    const double world = mercator::WorldPixels(c.zoom);
    EXPECT_NEAR(c.pixelX, p.x * world, 0.01);
    EXPECT_NEAR(c.pixelY, p.y * world, 0.01);
}

// The edge rows show that tile and pixel part company at the far border. Longitude 180 at zoom 4
// is pixel 4096, which would be tile 16, but the last tile is 15. The south pole at zoom 3
// likewise gives pixel 2048 and tile 7. Longitude 190 wraps to -170, 10 degrees from the west
// edge, hence 1024 * 10 / 360. The last argument names each test after its row, so names must be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Mercator, TileTable,
    ::testing::Values(
        TileCase{"NullIsland_z0", 0.0, 0.0, 0, 0, 0, 128.0, 128.0},
        TileCase{"NullIsland_z1", 0.0, 0.0, 1, 1, 1, 256.0, 256.0},
        TileCase{"QuarterLatitude", 66.5132604, 90.0, 2, 3, 1, 768.0, 256.0},
        TileCase{"London_z10", 51.5074, -0.1278, 10, 511, 340, 511.63648 * 256, 340.506135 * 256},
        TileCase{"BrandenburgGate_z18", 52.516290, 13.377771, 18, 140813, 85975, 140813.39556 * 256,
                 85975.917271 * 256},
        TileCase{"Sydney_z12", -33.8688, 151.2093, 12, 3768, 2457, 3768.42581 * 256, 2457.97786 * 256},
        TileCase{"NorthPoleClamped", 90.0, 0.0, 3, 4, 0, 1024.0, 0.0},
        TileCase{"SouthPoleClamped", -90.0, 0.0, 3, 4, 7, 1024.0, 2048.0},
        TileCase{"EdgeLatitude", mercator::kMaxLatitude, -180.0, 19, 0, 0, 0.0, 0.0},
        TileCase{"AntimeridianEast", 0.0, 180.0, 4, 15, 8, 4096.0, 2048.0},
        TileCase{"AntimeridianWest", 0.0, -180.0, 4, 0, 8, 0.0, 2048.0},
        TileCase{"WrappedLongitude", 0.0, 190.0, 2, 0, 2, 1024.0 * 10.0 / 360.0, 512.0}),
    [](const ::testing::TestParamInfo<TileCase> &info) { return std::string(info.param.name); });

TEST(Mercator, BackFromPixels)
{
    // The latitudes stay inside the projection's limit, since a clamped one such as 90 couldn't
    // come back as itself.
    struct Case {
        double lat, lon;
    } cases[] = {{0.0, 0.0}, {51.5074, -0.1278}, {-33.8688, 151.2093}, {85.0, 179.999}, {-85.0, -179.999}};
    for (const Case &c : cases) {
        double lat = 0.0, lon = 0.0;
        mercator::Unproject(mercator::Project(c.lat, c.lon), lat, lon);
        EXPECT_NEAR(c.lat, lat, 1e-9) << c.lat << "," << c.lon;
        EXPECT_NEAR(c.lon, lon, 1e-9) << c.lat << "," << c.lon;
    }
    // A tile's corner is its north-west one.
    double lat = 0.0, lon = 0.0;
    // At zoom 1 the world is two tiles by two, so the corner of tile 1, 1 is the middle of the
    // map. The single tile of zoom 0 begins at the north-west limit.
    mercator::Unproject(mercator::TileCorner({1, 1, 1}), lat, lon);
    EXPECT_NEAR(0.0, lat, 1e-12);
    EXPECT_NEAR(0.0, lon, 1e-12);
    mercator::Unproject(mercator::TileCorner({0, 0, 0}), lat, lon);
    EXPECT_NEAR(mercator::kMaxLatitude, lat, 1e-9);
    EXPECT_NEAR(-180.0, lon, 1e-12);
}

TEST(Mercator, ProgramPositionsAndUnits)
{
    // 1e-8 rad: 0.5 rad N, 0.25 rad E there and back to the unit.
    const int32_t lat = 50000000, lon = 25000000;
    const mercator::WorldPoint p = mercator::ProjectRad8(lat, lon);
    // Compares with the projection in degrees; 57.29577951308232 is the number of degrees in a
    // radian.
    EXPECT_NEAR(mercator::Project(0.5 * 57.29577951308232, 0.25 * 57.29577951308232).x, p.x, 1e-12);
    int32_t backLat = 0, backLon = 0;
    mercator::UnprojectRad8(p, backLat, backLon);
    // One unit of slack, because the way back ends in whole numbers.
    EXPECT_NEAR(lat, backLat, 1);
    EXPECT_NEAR(lon, backLon, 1);
    // Fractions outside 0 to 1 are held at the ends: -0.5 gives 0 and 1.5 gives kWorldUnits.
    EXPECT_EQ(0, mercator::ToUnits(-0.5));
    EXPECT_EQ(mercator::kWorldUnits, mercator::ToUnits(1.5));
    EXPECT_EQ(mercator::kWorldUnits / 2, mercator::ToUnits(0.5));
    EXPECT_DOUBLE_EQ(0.25, mercator::FromUnits(mercator::kWorldUnits / 4));
}

TEST(Mercator, ZoomAndGroundScale)
{
    // Zooms are limited to 0 to 19, whichever side they come from.
    EXPECT_EQ(0, mercator::ClampZoom(-3));
    EXPECT_EQ(19, mercator::ClampZoom(25));
    EXPECT_DOUBLE_EQ(256.0 * (1 << 19), mercator::WorldPixels(19));
    // The equator at zoom 0: the circumference over 256 pixels.
    EXPECT_NEAR(156543.03, mercator::MetresPerPixel(0.0, 0), 0.01);
    // The scale shrinks with the cosine of the latitude, 0.5 at 60 degrees, and halves with each
    // zoom step: 156543.03 / 2 / 1024 is about 76.44 metres.
    EXPECT_NEAR(156543.03 / 2 / (1 << 10), mercator::MetresPerPixel(60.0, 10), 0.001);
}

}  // namespace
