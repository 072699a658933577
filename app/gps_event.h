// The GPS event of the main window (UM_GPSFIX): copy the fix, set the clock once from GPS
// time, and recompute the guidance values.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "tours/tour_types.h"

void HandleGpsEvent();
// UM_GPSSATELLITES: the fix copied, the Satellites view redrawn when active.
void OnSatellitesMessage();
// UM_NMEATEXT: the NMEA view redraws its lines.
void OnNmeaTextMessage();

// The guidance maths, on values only.
struct GuidanceInput {
    int32_t smoothedLongitude = 0;
    int32_t smoothedLatitude = 0;
    int32_t smoothedAltitude = 0;
    int32_t smoothedSpeed = 0;
    int32_t fixSpeed = 0;
    bool receiverExists = false;
    int32_t courseAverage = 0;  // milliradians, any number of turns
    uint32_t guidanceOptions = 0;
    TourPointRecord destination;
};
struct GuidanceResult {
    int32_t heightDifference = 0;
    uint32_t distance = 0;
    bool arrowUpdated = false;
    int16_t arrowAngle = 0;
};
GuidanceResult ComputeGuidance(const GuidanceInput &in);

// Local time of a GPS time count: UTC plus the offset in hours (whole seconds). False when
// there is nothing to set (no trusted time, offset 255 or more).
bool LocalClockTime(uint32_t utcSeconds, float clockOffset, SYSTEMTIME &local);

// Tests record the clock setting instead of calling SetLocalTime; empty restores it.
void SetClockSetter(std::function<bool(const SYSTEMTIME &)> setter);
// Forgets that the clock was set in this run (tests).
void ResetClockSetFlag();
