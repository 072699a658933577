// Which talkers a port speaks: counted for every well-formed, checksummed line whatever the
// combined-GNSS switch says, so that the auto-configuration can tell a receiver that only
// reports its position under the combined talkers. Pure code.
#pragma once

#include <cstdint>

struct TalkerSurvey {
    uint32_t gpPositions = 0;        // $GPGGA, $GPRMC
    uint32_t combinedPositions = 0;  // GGA, RMC of GN, GL, GA, GB, BD, GQ
    uint32_t combinedSentences = 0;  // any sentence of those talkers
};

// Counts `line` (one NMEA line, CR/LF already cut) when its checksum holds.
void SurveyTalker(const char *line, TalkerSurvey &survey);

// The receiver reports its position only under the combined talkers: without the switch
// it would never give a fix. (Its GPS satellites may still come as $GPGSV; every
// multi-constellation receiver sends them so.)
bool NeedsCombinedGnss(const TalkerSurvey &survey);
