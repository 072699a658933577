#include "tours/track_recording.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/app_state.h"
#include "geo/geo_distance.h"
#include "tours/open_tour.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

namespace {

// The last track point and the recording it belongs to. A recording is known by its
// OpenTour and its file: a new OpenTour may take the address of a discarded one.
struct TrackMemory {
    const OpenTour *tour = nullptr;
    std::wstring path;
    std::optional<TrackPosition> last;
    // The part of a metre that the whole-metre counter has not taken yet.
    double carry = 0.0;
    // The receiver's last fix that the track has not taken: the end of the recording writes
    // it even when the snapshot has lost it since (a silent or restarted port at exit).
    std::optional<GpsFix> lastFix;
};

TrackMemory &Memory()
{
    static TrackMemory memory;
    return memory;
}

// The memory for `tour`, emptied when it held another recording.
TrackMemory &MemoryOf(const OpenTour &tour)
{
    TrackMemory &m = Memory();
    const std::wstring &path = tour.item ? tour.item->path : std::wstring();
    if (m.tour != &tour || m.path != path) {
        m.tour = &tour;
        m.path = path;
        m.last.reset();
        m.carry = 0.0;
        m.lastFix.reset();
    }
    return m;
}

// The counter in whole metres; the tour distance shown keeps the fraction.
void AddMetres(OpenTour &tour, TrackMemory &memory, double metres)
{
    const double total = tour.state.distance + memory.carry + metres;
    const double whole = std::floor(total);
    tour.state.distance = static_cast<uint32_t>(whole);
    memory.carry = total - whole;
    SetTourDistance(total);
}

TrackRule ProgramRule()
{
    const AppConfig &config = GetAppConfig();
    return {config.trackDistance, config.trackInterval};
}

}  // namespace

bool TrackFixUsable(const GpsFix &fix)
{
    const GpsPositionBlock &p = fix.position;
    // 1: GSA reports no fix; 100: a GGA without its quality field.
    if (p.satellitesUsed <= 0 || p.fixMode == 1 || p.fixMode == 100)
        return false;
    return fix.smoothedLongitude != 0 || fix.smoothedLatitude != 0;
}

TrackStep NextTrackStep(const std::optional<TrackPosition> &last, const TrackPosition &here, const TrackRule &rule)
{
    TrackStep step;
    if (!last) {
        step.record = true;
        return step;
    }
    const double metres = GeoDistance(*last, here);
    const bool clockWentBack = here.time < last->time;
    const bool longEnough = !clockWentBack && here.time - last->time >= rule.intervalSeconds;
    if (metres >= rule.distanceMetres || longEnough) {
        step.record = true;
        step.metres = metres;
    }
    return step;
}

void RecordTrackPoint()
{
    const TourTime now = CurrentTourTime();
    OpenTour *tour = CurrentOpenTour();
    if (!tour || !tour->source || !tour->item || !tour->state.active || IsPaused())
        return;
    const GpsFix &fix = *tour->source;
    if (!TrackFixUsable(fix))
        return;
    TrackMemory &memory = MemoryOf(*tour);
    memory.lastFix = fix;
    const TrackPosition here{fix.smoothedLongitude, fix.smoothedLatitude, now};
    const TrackStep step = NextTrackStep(memory.last, here, ProgramRule());
    if (!step.record)
        return;

    TOURMAP *item = tour->item;
    auto guard = item->Lock();
    // Kept open while the tour records; a POI or a walk may have closed it.
    if (!item->file.valid() && !item->OpenFile(TourFileMode::OpenOrCreate))
        return;
    const uint32_t counterBefore = tour->state.distance;
    const double carryBefore = memory.carry;
    // Added before the point: every 25th point stores the counters with it.
    AddMetres(*tour, memory, step.metres);
    if (!AppendPoint(*tour, fix.smoothedLongitude, fix.smoothedLatitude, fix.smoothedAltitude,
                     fix.smoothedSpeed * 36 / 100, false, 0, nullptr, false)) {
        tour->state.distance = counterBefore;
        memory.carry = carryBefore;
        SetTourDistance(counterBefore + carryBefore);
        return;
    }
    memory.last = here;
    memory.lastFix.reset();
    // The point took its own time stamp, perhaps a second later: the interval counts from it.
    memory.last->time = std::max(now, CurrentTourTime());
}

bool LastTrackFix(const OpenTour &tour, GpsFix &fix)
{
    if (tour.source && TrackFixUsable(*tour.source)) {
        fix = *tour.source;
        return true;
    }
    const TrackMemory &memory = MemoryOf(tour);
    if (!memory.lastFix)
        return false;
    fix = *memory.lastFix;
    return true;
}

void FinishTrack(OpenTour &tour, int32_t longitude, int32_t latitude)
{
    TrackMemory &memory = MemoryOf(tour);
    if (memory.last)
        AddMetres(tour, memory, GeoDistance(*memory.last, GeoPosition{latitude, longitude}));
    memory.last.reset();
    memory.carry = 0.0;
    memory.lastFix.reset();
}
