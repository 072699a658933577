// The track of the open tour: while a recorded tour is open and not paused, a fix of the
// receiver becomes a track point when the user has moved at least the set distance or the
// set time has passed since the last track point ("TrackDistance" metres, "TrackInterval"
// seconds), so a rest shows in the track as well as the way. The first fix of a recording, and the first after the program
// started again, is always a point; a position without a fix never is. The distance counter
// adds the metres between consecutive track points of one program run, so the way between
// the end of one run and the start of the next (the program was not watching) never counts.
#pragma once

#include <cstdint>
#include <optional>

#include "base/app_state.h"
#include "gps/gps_fix.h"
#include "tours/tour_types.h"

class OpenTour;

struct TrackRule {
    uint32_t distanceMetres = kDefaultTrackDistance;
    uint32_t intervalSeconds = kDefaultTrackInterval;
};

struct TrackPosition {
    int32_t longitude = 0;  // 1e-8 rad
    int32_t latitude = 0;
    TourTime time = 0;
};

struct TrackStep {
    bool record = false;
    double metres = 0.0;  // from the last track point; 0 for the first
};

// Whether the fix is one: satellites in use, no "no fix" from GSA, a position.
bool TrackFixUsable(const GpsFix &fix);

// The rule on values. A clock that went back since the last point (the local time was
// set) leaves the decision to the distance.
TrackStep NextTrackStep(const std::optional<TrackPosition> &last, const TrackPosition &here,
                        const TrackRule &rule);

// The GPS event: a track point from the snapshot into the program's open tour when the rule
// says so, on the local clock that stamps the points.
void RecordTrackPoint();

// The fix the end of a recording writes: the snapshot's when it is one, else the receiver's
// last fix in this recording that the track did not take. False when there is none.
bool LastTrackFix(const OpenTour &tour, GpsFix &fix);

// The last point of a recording at the position: the way from the last track point (none
// without one) is added to the distance counter, and the track starts afresh.
void FinishTrack(OpenTour &tour, int32_t longitude, int32_t latitude);
