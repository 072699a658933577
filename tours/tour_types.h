// Basic value types of tour files, shared by recording, walkers, importers and guidance.
#pragma once

#include <cstdint>
#include <string>

// Seconds since 1980-01-01 00:00:00 of the clock the time was taken from.
//
// Which clock: every time the program takes itself is the local wall clock (records
// RecordingStart, TimeMark, RecordingEnd; recorded points; a Datemark's own word; the time
// importers give points whose source names none). A point time read from a GPX file is kept
// as the file wrote it: UTC. A file tells the two apart by its recordings (the records from
// one RecordingStart to the next): a recording from the receiver writes a FixInfo before a
// new tour's first point and a TimeMark at least every ten minutes, an import target writes
// neither; and since an import always writes its list anew, a recording after a recorded
// one is recorded too. Track points are always the local clock's (imports give them the
// import's clock, or the times of our own text files). Exports convert local times to UTC
// with the time-zone rule of their own date; the hour the clocks go back resolves so that
// UTC never runs backwards along a recording.
using TourTime = uint32_t;

constexpr int32_t kNoAltitude = -100000;

// The nine-word point record of tour files and of every in-memory point.
struct TourPointRecord {
    int32_t flags = 0;      // word 0: flags and point number
    int32_t longitude = 0;  // 1e-8 rad
    int32_t latitude = 0;   // 1e-8 rad
    int32_t altitude = kNoAltitude;  // cm
    uint32_t speedFixSats = 0;       // speed 0.1 km/h | fix mode << 16 | satellites << 24
    int32_t utmEasting = 0;
    int32_t utmNorthing = 0;
    int32_t utmZoneBand = 0;  // zone | band letter << 16, or PoiCopy offset in a referencing record
    TourTime time = 0;
};
static_assert(sizeof(TourPointRecord) == 36, "a point record is nine words");

// Recording state of the open tour, persisted in the settings store.
struct RecordingState {
    uint32_t active = 0;
    TourTime startTime = 0;     // "Duration"
    uint32_t distance = 0;      // "Distance"
    uint32_t pointCounter = 0;  // "TourPoint"
    std::wstring path;          // "CurTour"
};
