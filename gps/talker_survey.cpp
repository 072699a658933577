/*
 * Sorts one checked NMEA line by its two-letter talker and adds to the counters in the survey
 * passed in; NeedsCombinedGnss then judges from the totals whether positions came from the
 * combined talkers alone.
 */
#include "gps/talker_survey.h"

#include <cstring>

#include "gps/nmea.h"

namespace {

bool CombinedOnlyTalker(const char *t)
{
    return CombinedTalker(t) && !(t[0] == 'G' && t[1] == 'P');
}

bool PositionSentence(const char *type)
{
    return std::strncmp(type, "GGA,", 4) == 0 || std::strncmp(type, "RMC,", 4) == 0;
}

}  // namespace

void SurveyTalker(const char *line, TalkerSurvey &survey)
{
    // The length test guarantees four characters from line + 3 for PositionSentence: "$GPGGA," is
    // exactly 7 long.
    if (!line || line[0] != '$' || !line[1] || !line[2] || std::strlen(line) < 7 || !NmeaChecksumOk(line))
        return;
    const char *talker = line + 1;
    const bool position = PositionSentence(line + 3);
    if (talker[0] == 'G' && talker[1] == 'P') {
        if (position)
            ++survey.gpPositions;
    } else if (CombinedOnlyTalker(talker)) {
        ++survey.combinedSentences;
        if (position)
            ++survey.combinedPositions;
    }
}

bool NeedsCombinedGnss(const TalkerSurvey &survey)
{
    return survey.combinedPositions > 0 && survey.gpPositions == 0;
}
