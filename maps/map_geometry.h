// What the map draws many of, kept so a repaint touches only what it shows: waypoints in a
// grid of cells (a spatial index) and a track simplified once per zoom level. Both hold world
// units (mercator::kWorldUnits per side). Pure code.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "maps/world_map.h"

namespace mapgeo {

using worldmap::MapPoint;

struct UnitRect {
    int64_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom included
};

// Points in cells of 2^(30 - kCellLevel) units (about 5 km at the equator).
class PointIndex {
public:
    static constexpr int kCellLevel = 13;

    void Clear();
    void Add(const MapPoint &point, uint32_t value);
    size_t Size() const { return size_; }
    // Calls visit(value, point) for each point inside the rectangle, in the order of cells.
    void Query(const UnitRect &rect, const std::function<void(uint32_t, const MapPoint &)> &visit) const;

private:
    struct Entry {
        MapPoint point;
        uint32_t value;
    };
    static uint32_t CellKey(int64_t cx, int64_t cy) { return static_cast<uint32_t>(cx << kCellLevel | cy); }
    std::unordered_map<uint32_t, std::vector<Entry>> cells_;
    size_t size_ = 0;
};

// A track of segments (a new one at each recording start), simplified per zoom level: a point
// is dropped when it lies within a pixel of the last one kept; each segment keeps its ends.
class TrackShape {
public:
    void Clear();
    void StartSegment();
    void Add(const MapPoint &point);
    size_t PointCount() const { return points_.size(); }
    bool Empty() const { return points_.empty(); }

    // The points for a zoom (and draw scale), with segment starts; cached until the track changes.
    struct Lines {
        std::vector<MapPoint> points;
        std::vector<uint32_t> segmentStarts;  // one more at the end
    };
    const Lines &ForZoom(int zoom, int drawScale) const;

private:
    std::vector<MapPoint> points_;
    std::vector<uint32_t> segmentStarts_;
    mutable Lines cached_;
    mutable int cachedKey_ = -1;
};

}  // namespace mapgeo
