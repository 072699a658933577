// WORLD.MAP: written and read back, damaged files refused, the level chosen by zoom, and the
// file the build made from Natural Earth.
#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

#include "maps/projection.h"
#include "maps/world_map.h"

using namespace worldmap;

namespace {

// Builds the map that the tests below share. The offsets in the damage table count bytes of its
// written form, so a change to the first shape or to the number of levels shifts them.
WorldMapData SmallMap()
{
    WorldMapData map;
    WorldLevel coarse;
    coarse.minZoom = 0;
    coarse.scale = 110;
    // A square island with a lake, and a border line.
    coarse.AddShape(kLand, {{{100, 100}, {900, 100}, {900, 900}, {100, 900}}, {{400, 400}, {600, 400}, {500, 600}}});
    coarse.AddShape(kBorder, {{{500, 100}, {500, 900}}});
    WorldLevel fine;
    fine.minZoom = 5;
    fine.scale = 50;
    // Coordinates at both ends of the world, and deltas of every size.
    fine.AddShape(kLand, {{{0, 0}, {mercator::kWorldUnits, 0}, {mercator::kWorldUnits, mercator::kWorldUnits}, {7, 3}}});
    map.levels.push_back(std::move(coarse));
    map.levels.push_back(std::move(fine));
    return map;
}

// The sizes are asserted before the loops, so neither index can run past the shorter side. A
// failed assertion returns from this function only; the calling test goes on.
void ExpectSameLevel(const WorldLevel &a, const WorldLevel &b)
{
    EXPECT_EQ(a.minZoom, b.minZoom);
    EXPECT_EQ(a.scale, b.scale);
    ASSERT_EQ(a.shapes.size(), b.shapes.size());
    EXPECT_EQ(a.ringStarts, b.ringStarts);
    ASSERT_EQ(a.points.size(), b.points.size());
    for (size_t i = 0; i < a.points.size(); ++i) {
        EXPECT_EQ(a.points[i].x, b.points[i].x) << i;
        EXPECT_EQ(a.points[i].y, b.points[i].y) << i;
    }
    for (size_t s = 0; s < a.shapes.size(); ++s) {
        EXPECT_EQ(a.shapes[s].kind, b.shapes[s].kind);
        EXPECT_EQ(a.shapes[s].ringCount, b.shapes[s].ringCount);
        EXPECT_EQ(a.shapes[s].minX, b.shapes[s].minX);
        EXPECT_EQ(a.shapes[s].maxY, b.shapes[s].maxY);
    }
}

TEST(WorldMapFile, RoundTrip)
{
    const WorldMapData map = SmallMap();
    const std::vector<uint8_t> bytes = WriteWorldMap(map);
    WorldMapData back;
    ASSERT_EQ(ReadError::kNone, ReadWorldMap(bytes.data(), bytes.size(), back));
    ASSERT_EQ(2u, back.levels.size());
    ExpectSameLevel(map.levels[0], back.levels[0]);
    ExpectSameLevel(map.levels[1], back.levels[1]);
    EXPECT_EQ(100, back.levels[0].shapes[0].minX);
    EXPECT_EQ(900, back.levels[0].shapes[0].maxX);
    EXPECT_EQ(2u, back.levels[0].shapes[0].ringCount);
    EXPECT_EQ(kBorder, back.levels[0].shapes[1].kind);
    // Delta coding keeps the file small: the coarse square is a few bytes a point.
    EXPECT_LT(bytes.size(), 16u + 32u + 80u);
}

TEST(WorldMapFile, LevelChosenByZoom)
{
    const WorldMapData map = SmallMap();
    // The addresses are compared, so the level must be the map's own and not a copy. The last
    // level whose minZoom is not above the zoom wins: 4 still takes the coarse one, 5 the fine
    // one.
    for (int zoom = 0; zoom <= 4; ++zoom)
        EXPECT_EQ(&map.levels[0], LevelForZoom(map, zoom)) << zoom;
    for (int zoom = 5; zoom <= 19; ++zoom)
        EXPECT_EQ(&map.levels[1], LevelForZoom(map, zoom)) << zoom;
    EXPECT_EQ(nullptr, LevelForZoom(WorldMapData{}, 3));
}

// One way to spoil a good file and the error it must give. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores.
struct Damage {
    const char *name;
    ReadError expected;
    void (*apply)(std::vector<uint8_t> &bytes);
};

// Writes the lowest byte first, as the format stores it: the value 3 becomes 3, 0, 0, 0. The four
// bytes must already exist.
void Put32(std::vector<uint8_t> &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, Refused)
{
    std::vector<uint8_t> bytes = WriteWorldMap(SmallMap());
    GetParam().apply(bytes);
    WorldMapData out;
    // A refused file must also empty the result, so a caller cannot go on with a map from an
    // earlier read.
    out.levels.resize(1);  // whatever was there goes
    EXPECT_EQ(GetParam().expected, ReadWorldMap(bytes.data(), bytes.size(), out));
    EXPECT_TRUE(out.levels.empty());
    EXPECT_STRNE("", ReadErrorText(GetParam().expected));
}

// The offsets follow the written SmallMap: a 16-byte header with the version at 4 and the level
// count at 6, then two 16-byte entries at 16 and 32, each with minZoom first, the offset at +4,
// the size at +8 and the shape count at +12. The first shape starts at 48 with its kind, ring
// count and first ring's point count; its points start at 51. A 1 there decodes to -1, left of the
// world.
INSTANTIATE_TEST_SUITE_P(
    WorldMapFile, DamagedFile,
    ::testing::Values(
        Damage{"Empty", ReadError::kTooShort, [](std::vector<uint8_t> &b) { b.clear(); }},
        Damage{"HeaderOnly", ReadError::kTooShort, [](std::vector<uint8_t> &b) { b.resize(10); }},
        Damage{"OtherMagic", ReadError::kBadMagic, [](std::vector<uint8_t> &b) { b[0] = 'X'; }},
        Damage{"OtherVersion", ReadError::kBadVersion, [](std::vector<uint8_t> &b) { b[4] = 2; }},
        Damage{"Truncated", ReadError::kBadDirectory, [](std::vector<uint8_t> &b) { b.resize(b.size() - 1); }},
        Damage{"NoLevels", ReadError::kBadDirectory, [](std::vector<uint8_t> &b) { b[6] = 0; }},
        Damage{"TooManyLevels", ReadError::kBadDirectory, [](std::vector<uint8_t> &b) { b[6] = 200; }},
        Damage{"LevelPastEnd", ReadError::kBadDirectory, [](std::vector<uint8_t> &b) { Put32(b, 16 + 8, 0x7FFFFFF0); }},
        Damage{"LevelInHeader", ReadError::kBadDirectory, [](std::vector<uint8_t> &b) { Put32(b, 16 + 4, 4); }},
        Damage{"LevelsOutOfOrder", ReadError::kBadDirectory, [](std::vector<uint8_t> &b) { b[32] = 0; }},
        Damage{"ZoomBeyondRange", ReadError::kBadDirectory, [](std::vector<uint8_t> &b) { b[32] = 40; }},
        Damage{"MoreShapesThanBytes", ReadError::kBadShape, [](std::vector<uint8_t> &b) { Put32(b, 16 + 12, 3); }},
        Damage{"UnknownKind", ReadError::kBadShape, [](std::vector<uint8_t> &b) { b[48] = 9; }},
        Damage{"NoRings", ReadError::kBadShape, [](std::vector<uint8_t> &b) { b[49] = 0; }},
        Damage{"RingLongerThanLevel", ReadError::kBadShape, [](std::vector<uint8_t> &b) { b[50] = 0x7F; }},
        Damage{"EndlessVarint", ReadError::kBadShape,
               [](std::vector<uint8_t> &b) {
                   // Every 0xFF says that another byte follows. Seven in a row are more than the
                   // five a 32-bit number can need, so the reader has to give up.
                   for (size_t i = 51; i < 58; ++i)
                       b[i] = 0xFF;
               }},
        Damage{"PointWestOfWorld", ReadError::kBadPoint, [](std::vector<uint8_t> &b) { b[51] = 0x01; }}),
    [](const ::testing::TestParamInfo<Damage> &info) { return std::string(info.param.name); });

// Only a leading slash is handled, by putting drive Z: before it; the slashes inside stay, since
// Windows accepts them in file paths.
std::wstring BinFolder()
{
    wchar_t bin[MAX_PATH] = {};
    GetEnvironmentVariableW(L"HALVERN_BIN", bin, MAX_PATH);
    std::wstring folder = bin;
    if (!folder.empty() && folder[0] == L'/')
        folder = L"Z:" + folder;
    return folder;
}

TEST(WorldMapFile, BuiltFromNaturalEarth)
{
    const std::wstring path = BinFolder() + L"\\WORLD.MAP";
    std::ifstream in(path.c_str(), std::ios::binary);
    ASSERT_TRUE(in) << "the build makes WORLD.MAP next to the program";
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Four mebibytes is the upper limit for the file.
    EXPECT_LT(bytes.size(), 4u << 20);
    WorldMapData map;
    ASSERT_EQ(ReadError::kNone, ReadWorldMap(bytes.data(), bytes.size(), map));
    ASSERT_EQ(3u, map.levels.size());
    const int scales[] = {110, 50, 10};
    for (size_t l = 0; l < 3; ++l) {
        const WorldLevel &level = map.levels[l];
        EXPECT_EQ(scales[l], level.scale);
        int land = 0, borders = 0;
        // Whatever is not land counts as a border here.
        for (const WorldShape &s : level.shapes)
            (s.kind == kLand ? land : borders)++;
        EXPECT_GT(land, 100) << l;
        EXPECT_GT(borders, 100) << l;
        // Each level must hold more points than the one before it, so a level written twice or in
        // the wrong order shows up.
        if (l > 0) {
            EXPECT_GT(level.points.size(), map.levels[l - 1].points.size());
        }
        // Land at the middle of Africa and of Australia, none in the Pacific nor in the Caspian Sea.
        auto covered = [&level](double lat, double lon) {
            const mercator::WorldPoint p = mercator::Project(lat, lon);
            const int32_t x = mercator::ToUnits(p.x), y = mercator::ToUnits(p.y);
            // Even-odd over every land ring (holes count against).
            bool inside = false;
            for (const WorldShape &s : level.shapes) {
                // A shape whose box misses the point cannot change the count: its rings are
                // crossed an even number of times or not at all.
                if (s.kind != kLand || x < s.minX || x > s.maxX || y < s.minY || y > s.maxY)
                    continue;
                for (uint32_t r = s.firstRing; r < s.firstRing + s.ringCount; ++r) {
                    // A ring ends where the next begins, so ringStarts needs one entry more than
                    // there are rings.
                    const uint32_t begin = level.ringStarts[r], end = level.ringStarts[r + 1];
                    // Starting j at the last point adds the edge that closes the ring.
                    for (uint32_t i = begin, j = end - 1; i < end; j = i++) {
                        const MapPoint &a = level.points[i], &b = level.points[j];
                        // Comparing with > on both ends counts a corner lying exactly at y once,
                        // not twice. It also skips level edges, so the division that follows never
                        // has a zero divisor.
                        if ((a.y > y) != (b.y > y) &&
                            x < a.x + double(b.x - a.x) * (y - a.y) / double(b.y - a.y))
                            inside = !inside;
                    }
                }
            }
            return inside;
        };
        EXPECT_TRUE(covered(5.0, 20.0)) << l;
        EXPECT_TRUE(covered(-25.0, 134.0)) << l;
        EXPECT_FALSE(covered(-30.0, -140.0)) << l;
        EXPECT_FALSE(covered(42.0, 50.5)) << l;
    }
}

}  // namespace
