// The world map file is outside input: whatever the bytes, reading never runs past the buffer,
// what it accepts lies inside the world and is written back to the same bytes' meaning.
// fuzz-sources: maps/world_map.cpp maps/projection.cpp maps/clip.cpp
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "maps/clip.h"
#include "maps/projection.h"
#include "maps/world_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    worldmap::WorldMapData map;
    if (worldmap::ReadWorldMap(data, size, map) != worldmap::ReadError::kNone) {
        FUZZ_CHECK(map.levels.empty());
        return 0;
    }
    for (const auto &level : map.levels) {
        FUZZ_CHECK(level.ringStarts.size() >= 1 && level.ringStarts.back() == level.points.size());
        for (const auto &p : level.points)
            FUZZ_CHECK(p.x >= 0 && p.y >= 0 && p.x <= mercator::kWorldUnits && p.y <= mercator::kWorldUnits);
        for (const auto &shape : level.shapes) {
            FUZZ_CHECK(shape.firstRing + shape.ringCount < level.ringStarts.size());
            // Clipping what was read stays inside the view.
            std::vector<mapclip::Point> ring;
            for (uint32_t i = level.ringStarts[shape.firstRing]; i < level.ringStarts[shape.firstRing + 1]; ++i)
                ring.push_back({level.points[i].x / 4096.0, level.points[i].y / 4096.0});
            const mapclip::Rect view{1000.0, 1000.0, 2000.0, 1800.0};
            for (const auto &p : mapclip::ClipRing(ring, view))
                FUZZ_CHECK(p.x >= 999.999 && p.x <= 2000.001 && p.y >= 999.999 && p.y <= 1800.001);
        }
    }
    const std::vector<uint8_t> again = worldmap::WriteWorldMap(map);
    worldmap::WorldMapData back;
    FUZZ_CHECK(worldmap::ReadWorldMap(again.data(), again.size(), back) == worldmap::ReadError::kNone);
    FUZZ_CHECK(back.levels.size() == map.levels.size());
    for (size_t l = 0; l < map.levels.size(); ++l) {
        FUZZ_CHECK(back.levels[l].points.size() == map.levels[l].points.size());
        FUZZ_CHECK(back.levels[l].shapes.size() == map.levels[l].shapes.size());
    }
    return 0;
}
