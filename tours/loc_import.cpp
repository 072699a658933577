// The LOC importer: every waypoint element of the file becomes a POI of the target list.
#include <windows.h>

#include "base/message.h"
#include "base/resource_instance.h"
#include "resources/resource_ids.h"
#include "tours/import_job.h"
#include "tours/loc_reader.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"

namespace {

class LocImport final : public ImportRun, private LocWaypointSink {
public:
    LocImport(std::unique_ptr<OpenTour> target, const std::wstring &source)
        : ImportRun(std::move(target), source), startTime_(CurrentTourTime())
    {
    }

private:
    void Read() override
    {
        LocReader reader(*this);
        reader_ = &reader;
        // The points written before an error stay; the import then ends as usual.
        if (FeedSource(reader.Parser(), kGpxChunkBytes) == FeedEnd::Failed)
            ui::ShowMessageText(L"Error LOC file", LoadText(IDS_TOUR_IMPORT), MB_OK);
        reader_ = nullptr;
    }

    void Waypoint(const LocWaypoint &waypoint) override
    {
        // One time for all waypoints of the file: LOC files carry none.
        const TourPointRecord record = LocPointRecord(waypoint, startTime_);
        if (WriteWaypoint(record, kPointPoiExtra | kPointIsolated, waypoint.type, waypoint.name,
                          waypoint.description) >= 0)
            waypoints += 1;
        if (reader_)
            Progress(reader_->ByteIndex());
    }

    const TourTime startTime_;
    LocReader *reader_ = nullptr;
};

}  // namespace

std::unique_ptr<ImportRun> NewLocImport(std::unique_ptr<OpenTour> target, const std::wstring &source)
{
    if (!target)
        return nullptr;
    // LOC files hold caches only, whatever a list left under the name said before.
    if (target->item)
        target->item->type = kItemCacheList;
    return std::make_unique<LocImport>(std::move(target), source);
}
