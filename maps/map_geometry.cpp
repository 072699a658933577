/*
 * Finds points by rectangle and thins tracks for drawing. PointIndex files each point under a grid
 * cell, and a query visits the cells the rectangle touches, then tests each point exactly.
 * TrackShape collects points in segments and builds a reduced copy for the zoom asked for, kept
 * until the track changes or another zoom or scale is wanted.
 */
#include "maps/map_geometry.h"

#include <algorithm>
#include <cstdlib>

#include "maps/projection.h"

namespace mapgeo {

namespace {

constexpr int kCellShift = 30 - PointIndex::kCellLevel;
constexpr int64_t kLastCell = (int64_t(1) << PointIndex::kCellLevel) - 1;

int64_t CellOf(int64_t units)
{
    // Points beyond the world go into the border cells. Add and Query clamp alike, so such points
    // are still found by a rectangle that reaches them.
    return std::clamp<int64_t>(units >> kCellShift, 0, kLastCell);
}

}  // namespace

void PointIndex::Clear()
{
    cells_.clear();
    size_ = 0;
}

void PointIndex::Add(const MapPoint &point, uint32_t value)
{
    cells_[CellKey(CellOf(point.x), CellOf(point.y))].push_back({point, value});
    ++size_;
}

// Edges are inclusive, and an inverted rectangle visits nothing. `visit` must not change the
// index, whose cells are being walked.
void PointIndex::Query(const UnitRect &rect, const std::function<void(uint32_t, const MapPoint &)> &visit) const
{
    if (size_ == 0 || rect.right < rect.left || rect.bottom < rect.top)
        return;
    const int64_t x0 = CellOf(rect.left), x1 = CellOf(rect.right);
    const int64_t y0 = CellOf(rect.top), y1 = CellOf(rect.bottom);
    auto inside = [&rect](const MapPoint &p) {
        return p.x >= rect.left && p.x <= rect.right && p.y >= rect.top && p.y <= rect.bottom;
    };
    // Zoomed out the rectangle spans more cells than there are filled ones: walk those instead.
    if (static_cast<uint64_t>((x1 - x0 + 1) * (y1 - y0 + 1)) > cells_.size()) {
        for (const auto &[key, entries] : cells_) {
            // Undoes CellKey: x in the high bits, y in the low kCellLevel bits.
            const int64_t cx = key >> kCellLevel, cy = key & kLastCell;
            if (cx < x0 || cx > x1 || cy < y0 || cy > y1)
                continue;
            for (const Entry &e : entries)
                if (inside(e.point))
                    visit(e.value, e.point);
        }
        return;
    }
    for (int64_t cx = x0; cx <= x1; ++cx)
        for (int64_t cy = y0; cy <= y1; ++cy) {
            auto found = cells_.find(CellKey(cx, cy));
            if (found == cells_.end())
                continue;
            for (const Entry &e : found->second)
                if (inside(e.point))
                    visit(e.value, e.point);
        }
}

void TrackShape::Clear()
{
    points_.clear();
    segmentStarts_.clear();
    cachedKey_ = -1;
}

void TrackShape::StartSegment()
{
    // Repeated calls without a point between them leave one start.
    if (segmentStarts_.empty() || segmentStarts_.back() != points_.size())
        segmentStarts_.push_back(static_cast<uint32_t>(points_.size()));
    cachedKey_ = -1;
}

void TrackShape::Add(const MapPoint &point)
{
    if (segmentStarts_.empty())
        segmentStarts_.push_back(0);
    points_.push_back(point);
    cachedKey_ = -1;
}

// The result refers to the one cached copy, which a call with another zoom or scale overwrites.
const TrackShape::Lines &TrackShape::ForZoom(int zoom, int drawScale) const
{
    zoom = mercator::ClampZoom(zoom);
    drawScale = std::clamp(drawScale, 1, 4);
    // The scale is at most 4, so steps of 8 keep keys distinct: zoom 10 at scale 2 gives 82.
    const int key = zoom * 8 + drawScale;
    if (key == cachedKey_)
        return cached_;
    cached_.points.clear();
    cached_.segmentStarts.clear();
    // World units per screen pixel.
    const int64_t tolerance = std::max<int64_t>(
        1, (int64_t(mercator::kWorldUnits) >> (8 + zoom)) / drawScale);
    for (size_t s = 0; s < segmentStarts_.size(); ++s) {
        const size_t begin = segmentStarts_[s];
        const size_t end = s + 1 < segmentStarts_.size() ? segmentStarts_[s + 1] : points_.size();
        if (begin >= end)
            continue;
        cached_.segmentStarts.push_back(static_cast<uint32_t>(cached_.points.size()));
        cached_.points.push_back(points_[begin]);
        // Distance is measured from the last kept point, so small steps add up. With a tolerance
        // of 512, x values 0, 300, 600, 700 become 0, 600, 700; the final point stays so that the
        // segment keeps its end.
        for (size_t i = begin + 1; i < end; ++i) {
            const MapPoint &last = cached_.points.back();
            const bool far = std::llabs(int64_t(points_[i].x) - last.x) >= tolerance ||
                             std::llabs(int64_t(points_[i].y) - last.y) >= tolerance;
            if (far || i + 1 == end)
                cached_.points.push_back(points_[i]);
        }
    }
    // A closing entry lets segment s run from start s to start s + 1, the last one included.
    cached_.segmentStarts.push_back(static_cast<uint32_t>(cached_.points.size()));
    cachedKey_ = key;
    return cached_;
}

}  // namespace mapgeo
