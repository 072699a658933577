// WORLD.MAP: the program's own compact world map (land and country borders at a few levels
// of detail, as delta-coded Web Mercator integers). The layout is described in
// ARCHITECTURE.md. Pure code: reading and writing work on byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace worldmap {

constexpr uint32_t kVersion = 1;
constexpr size_t kHeaderSize = 16;
constexpr size_t kLevelEntrySize = 16;
constexpr size_t kMaxLevels = 8;
constexpr uint32_t kMaxPoints = 1u << 24;  // per level: more is a damaged file

enum ShapeKind : uint8_t {
    kLand = 1,    // a polygon; its outline is the coastline, further rings are holes
    kBorder = 2,  // a line between two countries
};

// World units: 0..mercator::kWorldUnits on both axes.
struct MapPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct WorldShape {
    uint8_t kind = kLand;
    uint32_t firstRing = 0;
    uint32_t ringCount = 0;
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;  // the bounding box, made on reading
};

struct WorldLevel {
    uint8_t minZoom = 0;   // the first zoom level that uses this level
    uint8_t scale = 0;     // Natural Earth scale in millions (110, 50, 10); for the record only
    std::vector<WorldShape> shapes;
    std::vector<uint32_t> ringStarts;  // index of each ring's first point; one more at the end
    std::vector<MapPoint> points;

    // Appends a shape from its rings; rings of fewer than two points are left out.
    void AddShape(uint8_t kind, const std::vector<std::vector<MapPoint>> &rings);
    size_t RingSize(uint32_t ring) const { return ringStarts[ring + 1] - ringStarts[ring]; }
};

struct WorldMapData {
    std::vector<WorldLevel> levels;  // minZoom ascending
};

enum class ReadError {
    kNone,
    kTooShort,
    kBadMagic,
    kBadVersion,
    kBadDirectory,  // level count, offsets or order out of range
    kBadShape,      // a shape runs past its level, or its counts or kind are wrong
    kBadPoint,      // a coordinate leaves the world
};

// Parses the whole file; on failure `out` is left empty.
ReadError ReadWorldMap(const uint8_t *data, size_t size, WorldMapData &out);
std::vector<uint8_t> WriteWorldMap(const WorldMapData &map);
// English wording of a read error (for the log and the tools; the program says its own text).
const char *ReadErrorText(ReadError error);

// The level for a zoom: the last whose minZoom is not above it; null for an empty map.
const WorldLevel *LevelForZoom(const WorldMapData &map, int zoom);

}  // namespace worldmap
