// The four NMEA sentence parsers and the smoothing that follows each position.
// Pure code: the parsers work on one line, the parse state and the option words, and
// report what the receiver would post through a small sink.
#pragma once

#include <cstdint>
#include <vector>

#include "gps/gps_fix.h"

// Option words the parsers read (AppState infoBarOptions and guidanceOptions).
struct NmeaSettings {
    uint32_t infoBarOptions = 0;
    uint32_t guidanceOptions = 0;
    // Our own switch, off by default: also read the GN talker and the constellation
    // talkers (GL, GA, GB/BD, GQ, GI), merge their GSA lists and GSV tables.
    bool combinedGnss = false;

    bool positionAveraging() const { return (infoBarOptions & 0x80) != 0; }
    int bypassSpeed() const { return (infoBarOptions >> 8) & 0x7F; }
    bool courseAveraging() const { return (guidanceOptions & 0x80) != 0; }
    int courseSpeed() const { return (guidanceOptions >> 8) & 0x7F; }
    int courseResetSpeed() const { return (guidanceOptions >> 25) & 0x7F; }
    uint32_t positionWindow() const { return infoBarOptions & 0x7F; }
    uint32_t courseWindow() const { return guidanceOptions & 0x7F; }
};

// Parser state that outlives a receiver: one receiver exists at a time, and its
// successor continues the trust count, the course unwrapping and the satellite table.
struct NmeaProgramState {
    uint32_t trustCounter = 0;
    uint16_t lastCourse = 0;
    uint32_t gsvRunningCount = 0;
    GpsSatellite published[kSatelliteSlots] = {};
    uint32_t publishedCount = 0;
};
NmeaProgramState &ProgramParserState();

// One GSV cycle of one talker and signal, as the combined-GNSS parser collects it.
struct GsvCycle {
    char talker[2] = {};
    uint8_t signal = 0;          // NMEA 4.10 signal id, 0 when the sentences carry none
    uint32_t epoch = 0;          // the epoch in which it last completed
    bool completed = false;
    std::vector<GpsSatellite> collecting;
    std::vector<GpsSatellite> last;  // the last complete cycle
};

// Parser state of one receiver, with the worker copy of the fix.
struct NmeaReceiverState {
    explicit NmeaReceiverState(const NmeaSettings &settings);

    GpsFix fix;
    uint32_t sentenceSeen = 0;
    uint32_t gsaSeen = 0;
    uint32_t utcSeconds = 0;  // time count of the last trusted RMC, 0 when not trusted
    uint32_t resetRings = 1;
    AveragingRing<int64_t> longitudeRing;
    AveragingRing<int64_t> latitudeRing;
    AveragingRing<int32_t> altitudeRing;
    AveragingRing<int32_t> speedRing;
    AveragingRing<int32_t> courseRing;
    // Sentences of our four tags that failed the checksum test.
    uint32_t rejectedSentences = 0;

    // Combined GNSS: the GSA sentences of one fix cycle come one after another; any other
    // line, or a constellation that repeats, ends the cycle.
    bool gsaCycleOpen = false;
    bool gsaCycleHasUsed = false;
    uint32_t gsaSystemsSeen = 0;  // bit per GnssSystem
    uint32_t usedCount = 0;
    // This cycle's used satellites so far, and the last cycle's. The fix holds this cycle's
    // and, for the constellations still to come, the last cycle's, so that a copy taken
    // between two GSA sentences sees a whole list.
    GpsChannel gsaCollected[kSatelliteSlots] = {};
    GpsChannel gsaPrevious[kSatelliteSlots] = {};
    uint32_t previousCount = 0;
    // Combined GNSS: the GSV cycles of every talker and signal; an epoch ends when a
    // cycle that has completed in it starts again.
    std::vector<GsvCycle> gsvCycles;
    uint32_t gsvEpoch = 1;
};

// What the receiver thread would do besides filling the fix.
class NmeaSink {
public:
    virtual ~NmeaSink() = default;
    virtual void SentenceAccepted() = 0;   // validSentenceFlag = 1, silenceTicks = 0
    virtual void PostFix() = 0;            // UM_GPSFIX
    virtual void PostSatellites() = 0;     // UM_GPSSATELLITES
};

struct NmeaContext {
    NmeaReceiverState &receiver;
    NmeaProgramState &program;
    NmeaSettings settings;
    NmeaSink &sink;
};

// The course step of the smoothing: a course that is not 0 goes into the ring when the
// speed reaches the course speed or the ring is empty; the ring is shifted by a full turn
// when the course crosses north from `lastCourse`, which then takes the course.
void PushCourse(AveragingRing<int32_t> &ring, uint16_t course, int32_t speed, const NmeaSettings &settings,
                uint16_t &lastCourse);

// True when the line carries "*" and the hexadecimal number after it equals the
// exclusive-or of the characters between "$" and the first "*", CR or end.
bool NmeaChecksumOk(const char *line);

// False for a GGA or RMC sentence whose position cannot be: a latitude beyond 90°, a longitude
// beyond 180°, minutes of 60 or more, a field that is no number, a hemisphere other than the
// two. Such a sentence is rejected as a bad checksum is (counted, no fix).
bool NmeaPositionPossible(const char *line);

// A line that no parser will take as NMEA data: its checksum fails, its position cannot be
// (NmeaPositionPossible), or it carries a talker
// other than GP (proprietary "$P..." sentences have no talker and only need the checksum).
// With `combinedGnss` the GN and constellation talkers are taken too.
bool NmeaLineRejected(const char *line, bool combinedGnss = false);

// A talker the combined-GNSS switch lets through: GP, GN and the constellations' own.
bool CombinedTalker(const char *talker);
// The constellation of a talker ("GP", "GL", ...); Unknown for GN and foreign talkers.
GnssSystem TalkerSystem(const char *talker);
// The constellation of a satellite number in a GN sentence without a system id, by the
// numbering ranges receivers use there (GPS 1-64 with SBAS, GLONASS 65-96, ...).
GnssSystem SystemOfNumber(int prn);

// Each acts only on a line of its own tag with a good checksum; `line` is zero-terminated
// and has no line end.
void ParseGsv(const char *line, NmeaContext &ctx);
void ParseGsa(const char *line, NmeaContext &ctx);
void ParseGga(const char *line, NmeaContext &ctx);
void ParseRmc(const char *line, NmeaContext &ctx);

// All four in the reader's order; with combined GNSS also closes the GSA cycle on any line
// that is not a GSA sentence.
void ParseNmeaLine(const char *line, NmeaContext &ctx);

// kmh(x) = x * 36 / 1000 in integer arithmetic.
inline int32_t Kmh(int32_t centimetresPerSecond)
{
    return static_cast<int32_t>(static_cast<int64_t>(centimetresPerSecond) * 36 / 1000);
}

// Seconds since 1980-01-01 00:00:00 (Gregorian leap years).
uint32_t TimeCount(int year, int month, int day, int hour, int minute, int second);

struct TimeParts {
    int year = 1980, month = 1, dayOfWeek = 2, day = 1;  // day of week 0 = Sunday
    int hour = 0, minute = 0, second = 0;
};
TimeParts DecodeTimeCount(uint32_t count);
