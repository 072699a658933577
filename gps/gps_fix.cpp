/*
 * Copies the payload of a fix record from one to another and answers questions about its satellite
 * table: the constellation's letter, whether an entry is used, and how many entries to show.
 */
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

char GnssSystemLetter(GnssSystem system)
{
    switch (system) {
    case GnssSystem::Gps: return 'G';
    case GnssSystem::Glonass: return 'R';
    case GnssSystem::Galileo: return 'E';
    case GnssSystem::BeiDou: return 'C';
    case GnssSystem::Qzss: return 'J';
    case GnssSystem::NavIC: return 'I';
    case GnssSystem::Unknown: break;
    }
    return '?';
}

bool SatelliteUsed(const GpsChannelBlock &channels, const GpsSatellite &satellite)
{
    // State 5 has both bits; 1 or 4 alone does not count. An empty slot has state 0 and so never
    // matches, even for number 0.
    for (const GpsChannel &c : channels.slots) {
        if ((c.state & 0x1) && (c.state & 0x4) && c.prn == satellite.prn && c.system == satellite.system)
            return true;
    }
    return false;
}

int SatellitesShown(const GpsSatelliteBlock &satellites)
{
    return satellites.satellitesInView < kSatelliteSlots ? satellites.satellitesInView : kSatelliteSlots;
}
