#include "gps/gps_fix.h"

void CopyFixBody(const GpsFix &from, GpsFix &to)
{
    to.position = from.position;
    to.satellites = from.satellites;
    to.channels = from.channels;
    to.smoothedLongitude = from.smoothedLongitude;
    to.smoothedLatitude = from.smoothedLatitude;
    to.smoothedAltitude = from.smoothedAltitude;
    to.smoothedSpeed = from.smoothedSpeed;
}
