/*
 * Keeps map geometry in step with the catalogue and the open tour. Refresh compares a signature of
 * item addresses with the last one and calls Rebuild only on a difference; otherwise it just
 * extends or re-walks the open tour's track. Waypoints point into the roadbook lists held in
 * lists_, so both are replaced together.
 */
#include "views/map_content.h"

#include "geo/catalogue.h"
#include "gps/gps_fix.h"
#include "manager/guidance_state.h"
#include "maps/projection.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_parser.h"
#include "tours/tourmap.h"
#include "tours/track_recording.h"

namespace {

mapgeo::MapPoint Units(int32_t latitude, int32_t longitude)
{
    const mercator::WorldPoint p = mercator::ProjectRad8(latitude, longitude);
    return {mercator::ToUnits(p.x), mercator::ToUnits(p.y)};
}

class TourParserMapTrack : public TourParser_base {
public:
    TourParserMapTrack(TOURMAP *walked, mapgeo::TrackShape &shape) : TourParser_base(walked), shape_(shape)
    {
        // Walking from this constructor's body matters: shape_ is already bound and virtual calls
        // reach the overrides below.
        Walk(this);
    }
    void OnPoint(const int32_t *record) override
    {
        TourParser_base::OnPoint(record);
        if (record[0] == kTagPoiCopy || (static_cast<uint32_t>(record[0]) & kPointIsolated))
            return;
        const TourPointRecord p = PointFromWords(record);
        // A position of exactly 0/0 counts as no position and would draw a line to the equator.
        if (p.latitude == 0 && p.longitude == 0)
            return;
        shape_.Add(Units(p.latitude, p.longitude));
    }
    void OnRecordingStart(const int32_t *words) override
    {
        TourParser_base::OnRecordingStart(words);
        shape_.StartSegment();
    }

private:
    mapgeo::TrackShape &shape_;
};

}  // namespace

void WalkTrack(TOURMAP *item, mapgeo::TrackShape &shape)
{
    shape.Clear();
    if (!item)
        return;
    auto guard = item->Lock();
    TourParserMapTrack walker(item, shape);
}

// The signature holds addresses only, so a change inside a list that stays shown goes unnoticed
// until Invalidate is called.
bool MapContent::Refresh(const GpsFix &fix)
{
    std::vector<MAP *> shown;
    std::vector<uintptr_t> signature;
    MAP *selected = GetGuidanceState().selectedList;
    OpenTour *tour = CurrentOpenTour();
    TOURMAP *openItem = tour ? tour->item : nullptr;
    if (CatalogueExists()) {
        const Catalogue &catalogue = GetCatalogue();
        for (int type : {kItemTour, kItemCacheList})
            for (MAP *item = catalogue.heads[CatalogueListOf(type)]; item; item = item->next)
                if (item->visible && dynamic_cast<TOURMAP *>(item)) {
                    shown.push_back(item);
                    signature.push_back(reinterpret_cast<uintptr_t>(item));
                }
    }
    // These two entries are pushed even when null, so a signature is never empty and the cleared
    // one left by Invalidate always differs. With A and B shown, A selected and no tour open it
    // reads A, B, A, 0.
    signature.push_back(reinterpret_cast<uintptr_t>(selected));
    signature.push_back(reinterpret_cast<uintptr_t>(openItem));
    bool changed = false;
    if (signature != signature_) {
        Rebuild(shown, selected, openItem);
        signature_ = std::move(signature);
        changed = true;
    }
    // The open tour's newest point is the snapshot's position when it was recorded.
    if (tour && openItem == openItem_ && tour->state.pointCounter != openPoints_) {
        // A counter going from 41 to 42 with a usable fix adds one point; a jump to 45, or an
        // unusable fix, walks the whole track again.
        if (tour->state.pointCounter == openPoints_ + 1 && TrackFixUsable(fix))
            openTrack.shape.Add(Units(fix.smoothedLatitude, fix.smoothedLongitude));
        else
            WalkTrack(openItem, openTrack.shape);
        openPoints_ = tour->state.pointCounter;
        changed = true;
    }
    return changed;
}

void MapContent::Rebuild(const std::vector<MAP *> &shown, MAP *selected, TOURMAP *openItem)
{
    waypoints.clear();
    index.Clear();
    tracks.clear();
    lists_.clear();
    for (MAP *item : shown) {
        // The plain cast holds because Refresh lists only items that passed the dynamic_cast to
        // TOURMAP.
        auto *tour = static_cast<TOURMAP *>(item);
        auto list = std::make_unique<RoadbookList>();
        BuildRoadbook(tour, *list);
        for (const RoadbookEntry *e = list->head; e; e = e->next) {
            MapWaypoint w;
            w.at = Units(e->position.latitude, e->position.longitude);
            // The entry belongs to the list, which moves into lists_ below; the unique_ptr keeps
            // its address stable as lists_ grows.
            w.entry = e;
            w.selectedList = item == selected;
            index.Add(w.at, static_cast<uint32_t>(waypoints.size()));
            waypoints.push_back(w);
        }
        lists_.push_back(std::move(list));
        if (tour == openItem)
            continue;  // drawn as the open tour's track
        auto track = std::make_unique<MapTrack>();
        WalkTrack(tour, track->shape);
        track->colour = item->Colour();
        if (!track->shape.Empty())
            tracks.push_back(std::move(track));
    }
    openItem_ = openItem;
    openTrack.openTour = true;
    openTrack.colour = openItem ? openItem->Colour() : 0x0000FF;
    WalkTrack(openItem, openTrack.shape);
    OpenTour *tour = CurrentOpenTour();
    // Matching the counter here keeps Refresh from adding the newest point a second time right
    // after a rebuild.
    openPoints_ = tour ? tour->state.pointCounter : 0;
}
