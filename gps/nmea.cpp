/*
 * Turns one checksummed NMEA line at a time into the receiver's fix record and tells the sink what
 * changed. ParseNmeaLine offers each line to the four sentence parsers; Accept lets a line through
 * by tag, checksum and plausible position, and FieldWalker then reads its fields in order. RMC
 * leaves time, speed and course in the record, and the next GGA adds the position, smooths all of
 * it and posts the fix. With combined GNSS on, GSA and GSV sentences are gathered in cycles per
 * constellation or talker. Receiver state belongs to one receiver, while the program state from
 * ProgramParserState is shared by all.
 */
#include "gps/nmea.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Degrees times pi/180, scaled to the unit of the target field: 1e-8 rad for positions, 1e-4 rad
// for satellites and mrad for courses. 180 degrees of longitude become 314159265, which leaves
// ample room in 32 bits.
constexpr double kUnitsPerDegree = 1745329.2519943295;
constexpr double kUnitsPerMinute = 29088.820866572158;
constexpr double kSatUnitsPerDegree = 174.532925199;
constexpr double kCourseUnitsPerDegree = 17.4532925199;
// One knot in centimetres per second.
constexpr double kCmPerSecondPerKnot = 51.444;

// Truncation toward zero into 32 bits without undefined behaviour on wild input.
int32_t Trunc32(double v)
{
    // NaN fails both range comparisons below and would reach the cast, which is undefined for it;
    // hence the test comes first.
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// atoi: leading blanks, a sign, digits; saturates instead of overflowing.
int32_t ToInt(const char *p, const char *end = nullptr)
{
    // Without an end pointer only the terminating zero stops the scan; with one, digits that
    // belong to the next piece of a packed field stay unread.
    auto more = [&] { return *p && (!end || p < end); };
    while (more() && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
        ++p;
    bool negative = false;
    if (more() && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    int64_t v = 0;
    while (more() && *p >= '0' && *p <= '9') {
        v = v * 10 + (*p++ - '0');
        // The cap is one above INT32_MAX so that a minus sign can still give INT32_MIN; the
        // positive case is cut to INT32_MAX after the sign. As v never exceeds the cap, the
        // multiplication by ten stays far inside 64 bits.
        if (v > 2147483648LL)
            v = 2147483648LL;
    }
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        v = INT32_MAX;
    return static_cast<int32_t>(v);
}

double ToDouble(const char *p)
{
    // Needs no end pointer: strtod stops at the first character that cannot continue a number,
    // such as the "," or "*" that ends a field, and gives 0 when there is no number.
    return std::strtod(p, nullptr);
}

// Walks a sentence field by field. A field ends at ",", "*" or the end of the text;
// fields after the one that ended at "*" or the end are absent, which reads as empty.
class FieldWalker {
public:
    // Positioned before the first field after the tag.
    explicit FieldWalker(const char *line) : next_(line + 6)
    {
        // The line must hold at least six characters, which the tag comparison or a length test
        // has established before a walker is made. Anything but a comma after the tag means a
        // sentence without fields.
        if (*next_ == ',')
            ++next_;
        else
            next_ = nullptr;
    }

    // Moves to the next field; returns false when there is none.
    bool Next()
    {
        if (!next_) {
            cur_ = nullptr;
            return false;
        }
        cur_ = next_;
        const char *e = cur_;
        while (*e && *e != ',' && *e != '*')
            ++e;
        // A comma just before the end still opens one more, empty field: "A,,B," yields "A", "",
        // "B" and "". After "*" or the end there is no next field, so the checksum digits are
        // never taken for data.
        end_ = e;
        next_ = *e == ',' ? e + 1 : nullptr;
        return true;
    }

    bool Empty() const { return !cur_ || cur_ == end_; }
    const char *Text() const { return cur_ ? cur_ : ""; }
    const char *End() const { return cur_ ? end_ : Text(); }
    size_t Length() const { return static_cast<size_t>(End() - Text()); }
    bool AtEnd() const { return !cur_; }

    int32_t Int() const { return Empty() ? 0 : ToInt(Text(), End()); }
    double Double() const { return Empty() ? 0.0 : ToDouble(Text()); }
    // atoi of `count` characters from `offset`, never beyond the field.
    int32_t IntPiece(size_t offset, size_t count) const
    {
        if (offset >= Length())
            return 0;
        // Splits packed fields: in "123519", offset 2 and count 2 give 35. A field that ends early
        // gives the digits it has, or 0 when the offset lies beyond it.
        const char *b = Text() + offset;
        const char *e = b + count < End() ? b + count : End();
        return ToInt(b, e);
    }
    char First() const { return Empty() ? 0 : *cur_; }

private:
    const char *next_;
    const char *cur_ = nullptr;
    const char *end_ = nullptr;
};

// "$GPGGA" for the tag "$GPGGA"; with combined GNSS also "$GNGGA", "$GLGGA" and so on.
bool TagMatches(const char *line, const char *tag, bool combined)
{
    if (!combined)
        return std::strncmp(line, tag, 6) == 0;
    // The first two tests keep the comparison from starting behind the end of a very short line.
    // The talker is checked against the known list, and then the three letters of the sentence
    // type alone have to agree with the tag.
    return line[0] == '$' && line[1] && line[2] && CombinedTalker(line + 1) && std::strncmp(line + 3, tag + 3, 3) == 0;
}

bool Accept(const char *line, const char *tag, NmeaContext &ctx)
{
    // The tag is tested before the checksum so that a damaged line counts as rejected once, in the
    // one parser whose tag it bears, and foreign sentences do not count at all.
    if (!TagMatches(line, tag, ctx.settings.combinedGnss))
        return false;
    if (!NmeaChecksumOk(line) || !NmeaPositionPossible(line)) {
        ++ctx.receiver.rejectedSentences;
        return false;
    }
    // Reached before any field is used: even a sentence with empty fields proves that the receiver
    // is talking, and the sink restarts its silence count on it.
    ctx.receiver.sentenceSeen = 1;
    ctx.sink.SentenceAccepted();
    return true;
}

// South and west turn the sign; the lowest value, which wild minutes can reach, has no
// opposite in 32 bits and becomes the highest.
int32_t Negated(int32_t v)
{
    return v == INT32_MIN ? INT32_MAX : -v;
}

// ddmm.mmmm or dddmm.mmmm into 1e-8 rad.
int32_t ReadAngle(const FieldWalker &f, size_t degreeChars)
{
    // "4807.038" with two degree digits splits into 48 and 7.038, giving 83775804 + 204727 =
    // 83980531. Each part is cut to 32 bits by itself and the sum is formed in 64, so the addition
    // cannot overflow.
    int32_t degrees = f.IntPiece(0, degreeChars);
    size_t minutesAt = degreeChars < f.Length() ? degreeChars : f.Length();
    double minutes = minutesAt < f.Length() ? ToDouble(f.Text() + minutesAt) : 0.0;
    int64_t v = static_cast<int64_t>(Trunc32(degrees * kUnitsPerDegree)) + Trunc32(minutes * kUnitsPerMinute);
    return static_cast<int32_t>(v);
}

// Runs once per accepted GGA, after its fields are stored. It takes position and altitude from
// that sentence and speed and course from the last RMC.
void Smooth(NmeaContext &ctx)
{
    NmeaReceiverState &rx = ctx.receiver;
    GpsFix &fix = rx.fix;
    const NmeaSettings &s = ctx.settings;

    // This looks at the smoothed speed left by the previous fix, while the test at the end uses
    // the new raw speed. After a fast stretch the first slow fix therefore still clears the rings
    // and starts the average afresh, instead of mixing in positions passed at speed.
    if (s.positionAveraging() && Kmh(fix.smoothedSpeed) >= s.bypassSpeed()) {
        rx.longitudeRing.Clear();
        rx.latitudeRing.Clear();
        rx.altitudeRing.Clear();
        rx.speedRing.Clear();
    }
    if (s.courseAveraging() && Kmh(fix.smoothedSpeed) >= s.courseResetSpeed())
        rx.courseRing.Clear();
    // A one-time request: all five rings are emptied before this fix is pushed, so the averages
    // start with it, and the flag is taken back.
    if (rx.resetRings) {
        rx.longitudeRing.Clear();
        rx.latitudeRing.Clear();
        rx.altitudeRing.Clear();
        rx.speedRing.Clear();
        rx.courseRing.Clear();
        rx.resetRings = 0;
    }

    const GpsPositionBlock &pos = fix.position;
    // A coordinate of exactly 0 is what an unfilled record holds, so it is kept out of the
    // average. The altitude shares the longitude's test; the speed is pushed even when it is 0,
    // since standing still is a real reading.
    if (pos.longitude != 0) {
        rx.longitudeRing.Push(pos.longitude);
        rx.altitudeRing.Push(pos.altitude);
    }
    if (pos.latitude != 0)
        rx.latitudeRing.Push(pos.latitude);
    rx.speedRing.Push(pos.speed);

    PushCourse(rx.courseRing, pos.course, pos.speed, s, ctx.program.lastCourse);

    fix.smoothedLongitude = static_cast<int32_t>(rx.longitudeRing.Average());
    fix.smoothedLatitude = static_cast<int32_t>(rx.latitudeRing.Average());
    fix.smoothedAltitude = rx.altitudeRing.Average();
    fix.smoothedSpeed = rx.speedRing.Average();

    // Overrides the averages with the raw values when averaging is off or the speed reaches the
    // bypass limit. The pushes above have been made all the same.
    if (!s.positionAveraging() || Kmh(pos.speed) >= s.bypassSpeed()) {
        fix.smoothedLongitude = pos.longitude;
        fix.smoothedLatitude = pos.latitude;
        fix.smoothedAltitude = pos.altitude;
        fix.smoothedSpeed = pos.speed;
    }
}

// The result must fit 16 bits: 90 degrees give 15707 and 180 degrees 31415, but a full circle
// would not fit, which is why azimuths are folded before they come here.
int16_t SatAngle(double degrees)
{
    return static_cast<int16_t>(Trunc32(degrees * kSatUnitsPerDegree));
}

// The satellite angles of one GSV group; an empty field keeps the previous group's value.
struct GsvGroup {
    int32_t prn = 0;
    int16_t elevation = 0, azimuth = 0;
    bool hasSignal = false;

    // Expects the walker on the number field and leaves it on the signal field, so the caller's
    // next step reaches the following group. Keeping one GsvGroup over the whole loop is what lets
    // an empty field inherit; hasSignal alone is set anew for each group.
    void Read(FieldWalker &f)
    {
        if (!f.Empty())
            prn = f.Int();
        f.Next();
        if (!f.Empty())
            elevation = SatAngle(f.Double());
        f.Next();
        if (!f.Empty()) {
            double a = f.Double();
            // Azimuths above 180 degrees are stored as negative angles to stay within 16 bits: 270
            // becomes -(360 - 270) degrees, or -15707.
            azimuth = f.Int() <= 180 ? SatAngle(a) : static_cast<int16_t>(Trunc32((360 - a) * -kSatUnitsPerDegree));
        }
        f.Next();
        hasSignal = !f.Empty();
    }
};

// Unknown yields no bit, so a sentence without a recognised constellation neither starts a new GSA
// cycle nor displaces another constellation's satellites. Gps is 0x2, Glonass 0x4, up to 0x40 for
// NavIC.
uint32_t SystemBit(GnssSystem system)
{
    return system == GnssSystem::Unknown ? 0 : 1u << static_cast<unsigned>(system);
}

bool Listed(const GpsSatellite *table, size_t count, uint16_t prn, GnssSystem system)
{
    for (size_t i = 0; i < count; ++i) {
        if (table[i].prn == prn && table[i].system == system)
            return true;
    }
    return false;
}

// Any other character, and the zero that First gives for an empty field, reads as 0, the value
// also used for sentences without a signal id.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// The GSA sentences of one fix cycle (one per constellation) make one used list; the DOP
// is the combined solution's, taken from the cycle's first sentence that lists a satellite.
void ParseGsaCombined(const char *line, NmeaContext &ctx)
{
    NmeaReceiverState &rx = ctx.receiver;
    GpsFix &fix = rx.fix;
    FieldWalker f(line);
    f.Next();  // mode
    f.Next();
    const uint16_t fixType = static_cast<uint16_t>(f.Int());
    int32_t prns[kMaxSatellites];
    int listed = 0;
    for (int i = 0; i < kMaxSatellites; ++i) {
        f.Next();
        // Empty places are skipped, so the list is dense and listed tells how many satellites this
        // sentence names.
        if (!f.Empty())
            prns[listed++] = f.Int();
    }
    int16_t dops[3];
    for (int16_t &dop : dops) {
        f.Next();
        dop = static_cast<int16_t>(Trunc32(f.Double() * 10));
    }
    // A "GN" talker names no constellation; the system id after the three DOP values then decides.
    // Ids 1 to 6 match the enum's numbering, and other values leave the talker's answer in place.
    GnssSystem system = TalkerSystem(line + 1);
    if (f.Next() && !f.Empty()) {
        int32_t id = f.Int();
        if (id >= 1 && id <= 6)
            system = static_cast<GnssSystem>(id);
    }

    const uint32_t bit = SystemBit(system);
    // A new cycle starts after a closed one, or when a constellation reports again: in the run
    // GPS, GLONASS, GPS the third sentence opens the next cycle even if nothing came between them.
    const bool first = !rx.gsaCycleOpen || (bit & rx.gsaSystemsSeen) != 0;
    if (first) {
        // The old list has to be saved before its count is reset, as it fills the gaps for
        // constellations that have not reported yet in the new cycle.
        std::copy(rx.gsaCollected, rx.gsaCollected + rx.usedCount, rx.gsaPrevious);
        rx.previousCount = rx.usedCount;
        rx.usedCount = 0;
        rx.gsaSystemsSeen = 0;
        rx.gsaCycleHasUsed = false;
    }
    rx.gsaCycleOpen = true;
    rx.gsaSystemsSeen |= bit;

    GpsChannel *collected = rx.gsaCollected;
    for (int i = 0; i < listed; ++i) {
        const uint16_t prn = static_cast<uint16_t>(prns[i]);
        // Without a talker or id the number itself tells the constellation, so one such sentence
        // may list satellites of several.
        const GnssSystem s = system != GnssSystem::Unknown ? system : SystemOfNumber(prns[i]);
        bool again = false;
        for (uint32_t k = 0; k < rx.usedCount && !again; ++k)
            again = collected[k].prn == prn && collected[k].system == s;
        // A satellite already collected in this cycle, or one for which no slot is left, is
        // dropped. State 5 contains the bits 0x1 and 0x4 that mark a slot as used in the fix.
        if (again || rx.usedCount >= static_cast<uint32_t>(kSatelliteSlots))
            continue;
        collected[rx.usedCount++] = GpsChannel{5, prn, 0, s};
    }
    // The constellations this cycle has reported: by the sentences' ids, and by the numbers
    // of sentences without one.
    uint32_t reported = rx.gsaSystemsSeen;
    for (uint32_t k = 0; k < rx.usedCount; ++k)
        reported |= SystemBit(collected[k].system);
    // While the cycle is still open the visible list is the new satellites plus the previous
    // cycle's satellites of constellations not yet heard. After the GPS sentence of a GPS and
    // GLONASS pair, the old GLONASS entries stay, so their marks do not flicker until their own
    // sentence arrives.
    GpsChannel *slots = fix.channels.slots;
    uint32_t n = rx.usedCount;
    std::copy(collected, collected + n, slots);
    for (uint32_t k = 0; k < rx.previousCount && n < static_cast<uint32_t>(kSatelliteSlots); ++k)
        if (!(SystemBit(rx.gsaPrevious[k].system) & reported))
            slots[n++] = rx.gsaPrevious[k];
    for (uint32_t k = n; k < static_cast<uint32_t>(kSatelliteSlots); ++k)
        slots[k].state = 0;

    // Later sentences of a cycle can raise the fix type but not lower it: 3 from GPS followed by 1
    // from GLONASS stays 3.
    if (first || fixType > fix.position.fixMode)
        fix.position.fixMode = fixType;
    // The first sentence's values serve until one that lists satellites replaces them; after that
    // the cycle's values stand. gsaCycleHasUsed may be set only after this test, or the replacing
    // sentence would shut itself out.
    if (first || (!rx.gsaCycleHasUsed && listed > 0)) {
        fix.satellites.pdop = dops[0];
        fix.satellites.hdop = dops[1];
        fix.satellites.vdop = dops[2];
    }
    if (listed > 0)
        rx.gsaCycleHasUsed = true;
}

// The cycle is over: the used list is what it reported, without the last cycle's
// constellations that it left out.
void CloseGsaCycle(NmeaReceiverState &rx)
{
    // Called for each non-GSA line with combined GNSS on, so it must do nothing once the cycle is
    // closed; otherwise it would rewrite the slots again and again.
    if (!rx.gsaCycleOpen)
        return;
    rx.gsaCycleOpen = false;
    GpsChannel *slots = rx.fix.channels.slots;
    std::copy(rx.gsaCollected, rx.gsaCollected + rx.usedCount, slots);
    for (uint32_t k = rx.usedCount; k < static_cast<uint32_t>(kSatelliteSlots); ++k)
        slots[k].state = 0;
}

// The combined table: every constellation's last complete cycles, in a fixed order of
// constellations, each satellite once however many signals report it.
void PublishCombinedTable(NmeaContext &ctx)
{
    // With a fixed order the table does not depend on which talker reports first, so the
    // comparison below finds real changes and not reshuffles. When the table is full, it is the
    // constellations at the end of this list that lose entries.
    static const GnssSystem kOrder[] = {GnssSystem::Gps,  GnssSystem::Glonass, GnssSystem::Galileo,
                                        GnssSystem::BeiDou, GnssSystem::Qzss, GnssSystem::NavIC,
                                        GnssSystem::Unknown};
    NmeaReceiverState &rx = ctx.receiver;
    NmeaProgramState &prog = ctx.program;
    GpsSatellite table[kSatelliteSlots];
    size_t count = 0;
    for (GnssSystem system : kOrder) {
        for (const GsvCycle &c : rx.gsvCycles) {
            if (!c.completed)
                continue;
            for (const GpsSatellite &sat : c.last) {
                if (sat.system == system && count < static_cast<size_t>(kSatelliteSlots) &&
                    !Listed(table, count, sat.prn, sat.system))
                    table[count++] = sat;
            }
        }
    }

    GpsSatelliteBlock &sats = rx.fix.satellites;
    // Compared with both the receiver's own table and the program-wide published one, because
    // another receiver may have filled the latter. A moved azimuth or elevation counts as a change
    // too.
    bool changed = count != sats.satellitesInView || count != prog.publishedCount;
    for (size_t i = 0; i < count && !changed; ++i)
        changed = !(table[i] == prog.published[i]) || !(table[i] == sats.satellites[i]);
    if (!changed)
        return;
    for (size_t i = 0; i < count; ++i)
        sats.satellites[i] = prog.published[i] = table[i];
    sats.satellitesInView = static_cast<uint16_t>(count);
    prog.publishedCount = static_cast<uint32_t>(count);
    // The GP rule's running count follows, so that switching back starts from a sound value.
    prog.gsvRunningCount = 0;
    rx.fix.satellitesChanged = 1;
    ctx.sink.PostSatellites();
}

// GSV of any talker: one cycle per talker and NMEA 4.10 signal id (a lone field after the
// last group); a cycle that completes replaces that talker's and signal's satellites.
void ParseGsvCombined(const char *line, NmeaContext &ctx)
{
    NmeaReceiverState &rx = ctx.receiver;
    // Count the fields to tell the signal id from a satellite group.
    int fields = 0;
    {
        FieldWalker count(line);
        while (count.Next() && fields < 64)
            ++fields;
    }
    // Three header fields precede the groups of four. With 20 fields, 17 remain, and 17 % 4 == 1
    // shows that the last one is a signal id, leaving 16 for four satellites; with 19 fields there
    // is none.
    int groupFields = fields > 3 ? fields - 3 : 0;
    uint8_t signal = 0;
    FieldWalker f(line);
    f.Next();
    const int32_t total = f.Int();
    f.Next();
    const int32_t number = f.Empty() ? 1 : f.Int();
    f.Next();  // satellites in view: the table counts them itself
    if (groupFields % 4 == 1) {
        FieldWalker last(line);
        for (int i = 0; i < fields; ++i)
            last.Next();
        signal = static_cast<uint8_t>(HexDigitValue(last.First()));
        --groupFields;
    }
    // Rounded up, so that a group cut short at the end is still looked at, and limited to the four
    // groups a sentence carries.
    const int groups = (groupFields + 3) / 4 < 4 ? (groupFields + 3) / 4 : 4;

    GsvCycle *cycle = nullptr;
    for (GsvCycle &c : rx.gsvCycles) {
        if (c.talker[0] == line[1] && c.talker[1] == line[2] && c.signal == signal)
            cycle = &c;
    }
    if (!cycle) {
        if (rx.gsvCycles.size() >= 32)
            return;  // far more talkers and signals than any receiver has
        rx.gsvCycles.emplace_back();
        cycle = &rx.gsvCycles.back();
        cycle->talker[0] = line[1];
        cycle->talker[1] = line[2];
        cycle->signal = signal;
    }

    if (number == 1) {
        // The epoch advances when a talker that has completed in the current one starts over.
        // Suppose GP completed in epoch 5 and GL last in 4: GP's next first sentence makes it 6,
        // GL is dropped because 4 + 1 < 6, and GP keeps its satellites until the new cycle
        // replaces them.
        if (cycle->completed && cycle->epoch == rx.gsvEpoch) {
            // A new epoch: what did not complete in the last one has gone out of view.
            ++rx.gsvEpoch;
            for (GsvCycle &c : rx.gsvCycles) {
                if (c.completed && c.epoch + 1 < rx.gsvEpoch) {
                    c.completed = false;
                    c.last.clear();
                }
            }
        }
        // The first sentence discards what an unfinished cycle had gathered, so its satellites do
        // not mix with the new ones.
        cycle->collecting.clear();
    }

    const GnssSystem talkerSystem = TalkerSystem(line + 1);
    GsvGroup g;
    for (int group = 0; group < groups; ++group) {
        if (!f.Next())
            break;
        g.Read(f);
        // Satellites without a signal value are left out of the table, but the group has been read
        // into g and can still supply values to empty fields after it.
        if (!g.hasSignal)
            continue;
        const uint16_t prn = static_cast<uint16_t>(g.prn);
        const GnssSystem system = talkerSystem != GnssSystem::Unknown ? talkerSystem : SystemOfNumber(g.prn);
        if (cycle->collecting.size() < static_cast<size_t>(kSatelliteSlots) &&
            !Listed(cycle->collecting.data(), cycle->collecting.size(), prn, system))
            cycle->collecting.push_back(GpsSatellite{prn, g.azimuth, g.elevation, system});
    }

    // The satellites stay in collecting until the last sentence has come; the published table is
    // built from the finished lists and so does not shrink while a cycle is under way.
    if (number != total)
        return;
    cycle->last = cycle->collecting;
    cycle->completed = true;
    cycle->epoch = rx.gsvEpoch;
    PublishCombinedTable(ctx);
}

// Days since 1970-01-01 in the Gregorian calendar. Years are counted from March, which puts the
// leap day at the end and lets one formula give the month starts. For 1980-01-01: y becomes 1979,
// era 4, yoe 379, doy 306, doe 138732, and the result is 3652.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (m + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

// Reads the second character only after the first has matched, so a text that ends early is not
// read past its end. "GN" is accepted here although TalkerSystem gives it no constellation.
bool CombinedTalker(const char *talker)
{
    static const char *const kTalkers[] = {"GP", "GN", "GL", "GA", "GB", "BD", "GQ", "GI"};
    for (const char *t : kTalkers) {
        if (talker[0] == t[0] && talker[1] == t[1])
            return true;
    }
    return false;
}

// One state for the whole program, created at the first call. The trust counter, the last course
// and the published satellites therefore carry over when one receiver is replaced by another.
NmeaProgramState &ProgramParserState()
{
    static NmeaProgramState state;
    return state;
}

void PushCourse(AveragingRing<int32_t> &ring, uint16_t course, int32_t speed, const NmeaSettings &settings,
                uint16_t &lastCourse)
{
    // Course 0 is also what an empty field gives, so it is not pushed. Below the minimum speed a
    // course is taken only to give an empty ring its first value.
    if (course != 0 && (Kmh(speed) >= settings.courseSpeed() || ring.count() == 0)) {
        // Keep the ring continuous across north so that its average stays meaningful.
        int last = lastCourse;
        // A jump of more than half a turn (3142 mrad) is read as crossing north. From 6200 to 50
        // the stored values drop by a full turn, 6200 becoming -83, and the average of the two is
        // -16 instead of 3125. The average can thus lie outside 0..6283.
        if (course < last - 3142)
            ring.Shift(-6283);
        if (course > last + 3142)
            ring.Shift(6283);
        ring.Push(course);
        lastCourse = course;
    }
}

// The window lengths are read once here; settings that arrive later through the context change the
// speed limits used in Smooth but not the size of the rings. A window of 0 becomes 1 in
// AveragingRing.
NmeaReceiverState::NmeaReceiverState(const NmeaSettings &settings)
    : longitudeRing(settings.positionWindow()),
      latitudeRing(settings.positionWindow()),
      altitudeRing(settings.positionWindow()),
      speedRing(settings.positionWindow()),
      courseRing(settings.courseWindow())
{
}

// The sum is the exclusive-or of the characters between "$" and "*", both left out: for "$A*41" it
// is 0x41, and the digits give 4 * 16 + 1 = 65, the same value. A line without "*" fails.
bool NmeaChecksumOk(const char *line)
{
    if (!line || !*line)
        return false;
    unsigned sum = 0;
    const char *p = line + 1;
    for (; *p && *p != '*' && *p != '\r'; ++p)
        sum ^= static_cast<unsigned char>(*p);
    const char *star = std::strchr(line, '*');
    if (!star)
        return false;
    const char *h = star + 1;
    while (*h == ' ' || (*h >= '\t' && *h <= '\r'))
        ++h;
    uint64_t given = 0;
    for (;; ++h) {
        int digit;
        if (*h >= '0' && *h <= '9')
            digit = *h - '0';
        else if (*h >= 'a' && *h <= 'f')
            digit = *h - 'a' + 10;
        else if (*h >= 'A' && *h <= 'F')
            digit = *h - 'A' + 10;
        else
            break;
        // Digits are taken until the first character that is not hexadecimal, so leading zeros do
        // no harm and surplus digits make the value too large. Once saturated it stays so, as
        // sixteen times the cap is cut back to the cap.
        given = given * 16 + digit;
        if (given > 0xFFFFFFFFu)
            given = 0x100000000u;  // saturated: can no longer match
    }
    return given == sum;
}

namespace {

// ddmm.mmmm (dddmm.mmmm): digits with at most one point, whole minutes below 60, and no more
// than `maxDegrees` in all. An empty field is no position, not a wrong one.
bool AngleFieldPossible(const FieldWalker &f, size_t degreeChars, int maxDegrees)
{
    if (f.Empty())
        return true;
    const char *p = f.Text();
    const char *e = f.End();
    size_t digitsBeforePoint = 0;
    bool point = false;
    for (const char *c = p; c < e; ++c) {
        if (*c == '.' && !point) {
            point = true;
        } else if (*c >= '0' && *c <= '9') {
            if (!point)
                ++digitsBeforePoint;
        } else {
            // Signs, blanks, exponents and a second point all end here, so the conversions below
            // see plain digits.
            return false;
        }
    }
    // A latitude needs four digits before the point and a longitude five: "4807.038" passes as a
    // latitude, "807.038" does not. This also guarantees that the minutes begin inside the field.
    if (digitsBeforePoint != degreeChars + 2)
        return false;
    const int degrees = f.IntPiece(0, degreeChars);
    const double minutes = ToDouble(p + degreeChars);
    if (!(minutes >= 0.0 && minutes < 60.0))
        return false;
    // The limit itself is allowed: a latitude of "9000.0" passes and "9000.1" does not.
    return degrees + minutes / 60.0 <= maxDegrees;
}

bool HemispherePossible(const FieldWalker &f, char positive, char negative)
{
    return f.Empty() || (f.Length() == 1 && (f.First() == positive || f.First() == negative));
}

}  // namespace

// Judges GGA and RMC sentences and passes everything else. The RMC position is not used later, but
// one that cannot be right costs the sentence its time, speed and course as well.
bool NmeaPositionPossible(const char *line)
{
    if (!line || std::strlen(line) < 6)
        return true;
    // Where the latitude stands: after the time (GGA), or after time and status (RMC).
    int skip;
    if (std::strncmp(line + 3, "GGA", 3) == 0)
        skip = 1;
    else if (std::strncmp(line + 3, "RMC", 3) == 0)
        skip = 2;
    else
        return true;
    FieldWalker f(line);
    for (int i = 0; i < skip; ++i)
        f.Next();
    f.Next();
    if (!AngleFieldPossible(f, 2, 90))
        return false;
    f.Next();
    if (!HemispherePossible(f, 'N', 'S'))
        return false;
    f.Next();
    if (!AngleFieldPossible(f, 3, 180))
        return false;
    f.Next();
    return HemispherePossible(f, 'E', 'W');
}

// Tells the NMEA view which lines to mark and changes no counter. The checksum test has to come
// first, since it also turns away null and empty lines before single characters are read.
// Proprietary sentences, whose talker starts with "P", count as good though no parser here takes
// them.
bool NmeaLineRejected(const char *line, bool combinedGnss)
{
    if (!NmeaChecksumOk(line) || !NmeaPositionPossible(line))
        return true;
    if (line[1] == 'P')
        return false;
    if (combinedGnss)
        return !line[1] || !CombinedTalker(line + 1);
    return line[1] != 'G' || line[2] != 'P';
}

// "GB" and "BD" both stand for BeiDou. Unknown, the answer for "GN" as for unlisted talkers, sends
// the callers on to the system id or to SystemOfNumber.
GnssSystem TalkerSystem(const char *talker)
{
    static const struct {
        char name[3];
        GnssSystem system;
    } kTalkers[] = {{"GP", GnssSystem::Gps},    {"GL", GnssSystem::Glonass}, {"GA", GnssSystem::Galileo},
                    {"GB", GnssSystem::BeiDou}, {"BD", GnssSystem::BeiDou},  {"GQ", GnssSystem::Qzss},
                    {"GI", GnssSystem::NavIC}};
    if (!talker || !talker[0])
        return GnssSystem::Unknown;
    for (const auto &t : kTalkers) {
        if (talker[0] == t.name[0] && talker[1] == t.name[1])
            return t.system;
    }
    return GnssSystem::Unknown;
}

// The fallback for sentences whose talker and id name no constellation. The ranges do not overlap,
// so the order of the tests is free; a number between them, such as 97, stays Unknown.
GnssSystem SystemOfNumber(int prn)
{
    if ((prn >= 1 && prn <= 64) || (prn >= 120 && prn <= 158))
        return GnssSystem::Gps;  // with the augmentation satellites GPS receivers list
    if (prn >= 65 && prn <= 96)
        return GnssSystem::Glonass;
    if (prn >= 193 && prn <= 200)
        return GnssSystem::Qzss;
    if ((prn >= 201 && prn <= 263) || (prn >= 401 && prn <= 463))
        return GnssSystem::BeiDou;
    if (prn >= 301 && prn <= 336)
        return GnssSystem::Galileo;
    return GnssSystem::Unknown;
}

void ParseGga(const char *line, NmeaContext &ctx)
{
    if (!Accept(line, "$GPGGA", ctx))
        return;
    GpsFix &fix = ctx.receiver.fix;
    GpsPositionBlock &pos = fix.position;
    FieldWalker f(line);

    f.Next();  // time
    f.Next();
    // An empty field keeps the last latitude, whose sign is already applied. Without this flag a
    // following "S" would turn that old value to the north.
    bool latitudeRead = !f.Empty();
    if (latitudeRead)
        pos.latitude = ReadAngle(f, 2);
    f.Next();
    if (latitudeRead && f.First() == 'S')
        pos.latitude = Negated(pos.latitude);
    f.Next();
    bool longitudeRead = !f.Empty();
    if (longitudeRead)
        pos.longitude = ReadAngle(f, 3);
    f.Next();
    if (longitudeRead && f.First() == 'W')
        pos.longitude = Negated(pos.longitude);
    f.Next();
    // Set when the quality field is empty or missing; a quality that is present, even 0, leaves
    // the mode from the last GSA.
    if (f.Empty())
        pos.fixMode = 100;
    f.Next();
    pos.satellitesUsed = static_cast<int16_t>(f.Int());
    f.Next();  // HDOP
    f.Next();
    // Metres to centimetres: "545.5" gives 54550. An empty field keeps the previous altitude.
    if (!f.Empty())
        pos.altitude = Trunc32(f.Double() * 100);

    // Smoothing needs the complete position block, and the flag and the message come after it so
    // that they announce finished values.
    Smooth(ctx);
    fix.newPosition = 1;
    ctx.sink.PostFix();
}

void ParseGsv(const char *line, NmeaContext &ctx)
{
    if (!Accept(line, "$GPGSV", ctx))
        return;
    if (ctx.settings.combinedGnss) {
        ParseGsvCombined(line, ctx);
        return;
    }
    // The cycles of combined mode are dropped here, so that turning it on again does not bring
    // back satellites from before.
    ctx.receiver.gsvCycles.clear();
    GpsSatelliteBlock &sats = ctx.receiver.fix.satellites;
    NmeaProgramState &prog = ctx.program;
    FieldWalker f(line);

    f.Next();
    int32_t total = f.Int();
    f.Next();
    int32_t number = 1;
    if (!f.Empty()) {
        number = f.Int();
        // The running count goes on over the sentences of one cycle and restarts with the first;
        // an empty number field counts as 1 but leaves the running count alone.
        if (number == 1 || number > 8)
            prog.gsvRunningCount = 0;
    }
    f.Next();
    if (f.Empty())
        sats.satellitesInView = 0;

    // An empty field keeps the value of the group before it.
    GsvGroup g;
    for (int group = 0; group < 4; ++group) {
        if (!f.Next())
            break;
        g.Read(f);
        if (prog.gsvRunningCount < kMaxSatellites) {
            GpsSatellite &slot = sats.satellites[prog.gsvRunningCount];
            if (!g.hasSignal) {
                // The count does not advance, so the next satellite with a signal takes this slot
                // and the table stays dense. A lone signal id after the last group ends here too:
                // it reads as a number without a signal.
                slot.prn = 0;
            } else {
                slot = {static_cast<uint16_t>(g.prn), g.azimuth, g.elevation, GnssSystem::Gps};
                ++prog.gsvRunningCount;
            }
        }
    }

    if (number != total)
        return;
    uint32_t running = prog.gsvRunningCount;
    // A changed number of satellites is announced even when it falls to 0, a case that the
    // comparison of contents below leaves out.
    if (running != sats.satellitesInView) {
        sats.satellitesInView = static_cast<uint16_t>(running);
        ctx.receiver.fix.satellitesChanged = 1;
        ctx.sink.PostSatellites();
    }
    bool differs = running != prog.publishedCount;
    for (uint32_t i = 0; i < running && !differs; ++i)
        differs = !(sats.satellites[i] == prog.published[i]);
    if (running > 0 && differs) {
        for (uint32_t i = 0; i < running; ++i)
            prog.published[i] = sats.satellites[i];
        sats.satellitesInView = static_cast<uint16_t>(running);
        prog.publishedCount = running;
        ctx.receiver.fix.satellitesChanged = 1;
        ctx.sink.PostSatellites();
    }
}

void ParseGsa(const char *line, NmeaContext &ctx)
{
    if (!Accept(line, "$GPGSA", ctx))
        return;
    GpsFix &fix = ctx.receiver.fix;
    ctx.receiver.gsaSeen = 1;
    if (ctx.settings.combinedGnss) {
        ParseGsaCombined(line, ctx);
        return;
    }
    // Ends an open combined cycle without publishing it; the first GSA after a switch back to
    // combined mode then begins a new one.
    ctx.receiver.gsaCycleOpen = false;
    FieldWalker f(line);

    f.Next();  // mode
    f.Next();
    fix.position.fixMode = static_cast<uint16_t>(f.Int());
    for (int i = 0; i < kMaxSatellites; ++i) {
        f.Next();
        GpsChannel &slot = fix.channels.slots[i];
        if (f.Empty()) {
            // Slot i mirrors field i, so gaps stay where the sentence has them. Only the state
            // marks a slot as empty; its old number remains.
            slot.state = 0;
        } else {
            slot.prn = static_cast<uint16_t>(f.Int());
            slot.state = 5;
            slot.system = GnssSystem::Gps;
        }
    }
    // Left from a time with combined GNSS on.
    for (int i = kMaxSatellites; i < kSatelliteSlots; ++i)
        fix.channels.slots[i].state = 0;
    int16_t *dops[3] = {&fix.satellites.pdop, &fix.satellites.hdop, &fix.satellites.vdop};
    for (int16_t *dop : dops) {
        f.Next();
        *dop = static_cast<int16_t>(Trunc32(f.Double() * 10));
    }
}

void ParseRmc(const char *line, NmeaContext &ctx)
{
    if (!Accept(line, "$GPRMC", ctx))
        return;
    GpsPositionBlock &pos = ctx.receiver.fix.position;
    NmeaProgramState &prog = ctx.program;
    FieldWalker f(line);

    f.Next();
    pos.hour = static_cast<int16_t>(f.IntPiece(0, 2));
    pos.minute = static_cast<int16_t>(f.IntPiece(2, 2));
    pos.second = static_cast<int16_t>(f.IntPiece(4, 2));

    f.Next();
    bool trusted = false;
    if (!f.Empty()) {
        if (f.First() == 'A') {
            // Ten sentences with status "A" fill the counter and the eleventh is the first to be
            // trusted. Another status starts the count again, while an empty one leaves it as it
            // was. Until then utcSeconds is 0.
            if (prog.trustCounter < 10)
                ++prog.trustCounter;
            else
                trusted = true;
        } else {
            prog.trustCounter = 0;
        }
    }
    for (int i = 0; i < 4; ++i)
        f.Next();  // position, taken from GGA only

    f.Next();
    // 10 knots give 514 cm/s, and below a course of 90 degrees gives 1570 mrad. Empty fields give
    // 0 here instead of keeping the last value.
    pos.speed = Trunc32(f.Double() * kCmPerSecondPerKnot);
    f.Next();
    pos.course = static_cast<uint16_t>(Trunc32(f.Double() * kCourseUnitsPerDegree));
    f.Next();
    if (f.Empty()) {
        pos.day = pos.month = pos.year = 0;
    } else {
        // The date is packed as day, month and two-digit year, placed in the 2000s: "150624" gives
        // 15, 6 and 2024.
        pos.day = static_cast<int16_t>(f.IntPiece(0, 2));
        pos.month = static_cast<int16_t>(f.IntPiece(2, 2));
        pos.year = static_cast<int16_t>(2000 + f.IntPiece(4, 2));
    }
    ctx.receiver.utcSeconds =
        trusted ? TimeCount(pos.year, pos.month, pos.day, pos.hour, pos.minute, pos.second) : 0;
}

void ParseNmeaLine(const char *line, NmeaContext &ctx)
{
    // Any line that is not a GSA ends the cycle, even one whose checksum is wrong. The character
    // tests keep line + 3 from pointing behind the end of a short line.
    if (ctx.settings.combinedGnss && (!line[0] || !line[1] || !line[2] || std::strncmp(line + 3, "GSA", 3) != 0))
        CloseGsaCycle(ctx.receiver);
    // The tags exclude one another, so at most one of these four calls does any work and their
    // order does not matter.
    ParseGsv(line, ctx);
    ParseGsa(line, ctx);
    ParseGga(line, ctx);
    ParseRmc(line, ctx);
}

// Seconds since 1980-01-01 00:00:00 without leap seconds: one second past midnight on 1980-01-02
// is 86401. The sum is formed in 64 bits and then cut to 32, which lasts into the year 2116;
// earlier dates than 1980 wrap round.
uint32_t TimeCount(int year, int month, int day, int hour, int minute, int second)
{
    int64_t days = DaysFromCivil(year, month, day) - DaysFromCivil(1980, 1, 1);
    int64_t s = days * 86400 + int64_t(hour) * 3600 + int64_t(minute) * 60 + second;
    return static_cast<uint32_t>(s);
}

// The inverse of TimeCount. Count 0 gives day 3652, from which doe 138732, yoe 379, doy 306 and mp
// 10 lead back to 1980-01-01.
TimeParts DecodeTimeCount(uint32_t count)
{
    TimeParts t;
    int64_t days = count / 86400 + DaysFromCivil(1980, 1, 1);
    uint32_t rest = count % 86400;
    t.hour = static_cast<int>(rest / 3600);
    t.minute = static_cast<int>(rest / 60 % 60);
    t.second = static_cast<int>(rest % 60);
    // Sunday is 0, so day 0 gives 11 % 7 = 4, and 1980-01-01 with 3652 % 7 = 5 gives 16 % 7 = 2, a
    // Tuesday.
    t.dayOfWeek = static_cast<int>((days % 7 + 11) % 7);  // 1970-01-01 was a Thursday
    // civil_from_days
    int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts from March, so 10 and 11 are January and February; these belong to the next civil
    // year, which the year's last term adds.
    t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
    return t;
}
