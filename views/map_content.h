// What the Tracking view shows of the lists: the waypoints of every shown list (in a spatial
// index), the tracks of the shown lists and the open tour's recorded track. Built from the
// files when the shown lists change; the open tour's track grows with each recorded point.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "maps/map_geometry.h"
#include "views/roadbook.h"

class MAP;
class TOURMAP;
struct GpsFix;

struct MapTrack {
    mapgeo::TrackShape shape;
    uint32_t colour = 0;  // COLORREF layout
    bool openTour = false;
};

struct MapWaypoint {
    mapgeo::MapPoint at;
    const RoadbookEntry *entry = nullptr;
    bool selectedList = false;
};

class MapContent {
public:
    // Rebuilds what changed: the shown lists and the selected one (or everything after
    // Invalidate), and the open tour's track. True when anything did.
    bool Refresh(const GpsFix &fix);
    void Invalidate() { signature_.clear(); }

    std::vector<MapWaypoint> waypoints;
    mapgeo::PointIndex index;  // values: indexes into waypoints
    std::vector<std::unique_ptr<MapTrack>> tracks;
    MapTrack openTrack;

private:
    void Rebuild(const std::vector<MAP *> &shown, MAP *selected, TOURMAP *openItem);
    std::vector<uintptr_t> signature_;
    std::vector<std::unique_ptr<RoadbookList>> lists_;
    TOURMAP *openItem_ = nullptr;
    uint32_t openPoints_ = 0;
};

// The walker that collects a list's track: its points on the way (not the isolated waypoints),
// a new segment at each recording start.
void WalkTrack(TOURMAP *item, mapgeo::TrackShape &shape);
