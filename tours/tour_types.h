// Basic value types of tour files, shared by recording, walkers, importers and guidance.
#pragma once

#include <cstdint>
#include <string>

// Seconds since 1980-01-01 00:00:00 of the clock the time was taken from.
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
