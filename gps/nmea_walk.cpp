/*
 * Produces the sentences of a made-up receiver, one set per simulated second. Each Step reports
 * the current time and position first and only then moves, so the first set shows the starting
 * point. Movement follows a fixed course, or the route points in turn once a route is set. The
 * satellite figures are computed from index and time alone, so equal settings give equal output.
 */
#include "gps/nmea_walk.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "gps/nmea.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadius = 6371000.0;

// Formats degrees as whole degrees followed by minutes: 48.1173 with two digits gives 0.1173 * 60
// = 7.038 and so "4807.0380". The sign is dropped; the caller adds the hemisphere letter.
std::string Angle(double degrees, int degreeDigits)
{
    double a = std::fabs(degrees);
    int whole = static_cast<int>(a);
    double minutes = (a - whole) * 60;
    if (minutes >= 59.99995) {  // keep the rounded minutes below 60
        ++whole;
        minutes = 0;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%0*d%07.4f", degreeDigits, whole, minutes);
    return buf;
}

}  // namespace

// XORs everything after the first character, which must be the "$". For "$AB", 0x41 ^ 0x42 = 0x03
// gives "$AB*03" and CRLF.
std::string WithNmeaChecksum(const std::string &body)
{
    unsigned x = 0;
    for (size_t i = 1; i < body.size(); ++i)
        x ^= static_cast<unsigned char>(body[i]);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", x);
    return body + tail;
}

NmeaWalk::NmeaWalk(const WalkSettings &settings)
    : s_(settings),
      lat_(settings.latitude),
      lon_(settings.longitude),
      time_(TimeCount(settings.year, settings.month, settings.day, settings.hour, settings.minute, settings.second))
{
    // A GSA sentence has twelve satellite slots, and the GSV loops rely on a count that is not
    // negative.
    if (s_.satellites > 12)
        s_.satellites = 12;
    if (s_.satellites < 0)
        s_.satellites = 0;
}

// The walk goes on from where it stands, without a jump to the first point. An empty list returns
// to straight walking on the course last reported, because Step overwrites the course setting
// along a route.
void NmeaWalk::FollowRoute(std::vector<RoutePoint> points, bool loop)
{
    route_ = std::move(points);
    next_ = 0;
    loop_ = loop;
}

namespace {

// Course in degrees and distance in metres from a to b, on a sphere: plenty for a walk.
void Leg(double lat, double lon, const RoutePoint &to, double &course, double &metres)
{
    // A degree of longitude shrinks with the cosine of the latitude, a degree of latitude does
    // not.
    const double north = (to.latitude - lat) * kPi / 180 * kEarthRadius;
    const double east = (to.longitude - lon) * kPi / 180 * kEarthRadius * std::cos(lat * kPi / 180);
    metres = std::sqrt(north * north + east * east);
    // With east as the first argument, 0 is north and 90 is east. Due west comes out as -90 and is
    // turned into 270.
    course = std::atan2(east, north) * 180 / kPi;
    if (course < 0)
        course += 360;
}

}  // namespace

// Moves the position by one step's distance. It works out its own course along a route, so it does
// not depend on the one Step stored for the report.
void NmeaWalk::Walk(double metres)
{
    if (route_.empty()) {
        const double course = s_.courseDegrees * kPi / 180;
        lat_ += metres * std::cos(course) / kEarthRadius * 180 / kPi;
        lon_ += metres * std::sin(course) / (kEarthRadius * std::cos(lat_ * kPi / 180)) * 180 / kPi;
        return;
    }
    // A route without a loop has ended; the position stays on its last point.
    if (next_ >= route_.size())
        return;
    double course = 0, left = 0;
    Leg(lat_, lon_, route_[next_], course, left);
    // Landing exactly on the point keeps errors from adding up over the legs. What is left of the
    // step is dropped, not carried into the next leg.
    if (left <= metres) {
        lat_ = route_[next_].latitude;
        lon_ = route_[next_].longitude;
        ++next_;
        if (next_ >= route_.size() && loop_)
            next_ = 0;
        return;
    }
    const double c = course * kPi / 180;
    lat_ += metres * std::cos(c) / kEarthRadius * 180 / kPi;
    lon_ += metres * std::sin(c) / (kEarthRadius * std::cos(lat_ * kPi / 180)) * 180 / kPi;
}

std::vector<std::string> NmeaWalk::Step()
{
    // Along a route the reported course is the one toward the next point; standing at the
    // route's end, the speed is 0.
    double speedKnots = steps_ < s_.holdSteps ? 0.0 : s_.speedKnots;
    // With noFixFrom 10 and noFixSteps 5, steps 10 to 14 have no fix. The defaults, -1 and 0,
    // never match.
    const bool fix = !(steps_ >= s_.noFixFrom && steps_ < s_.noFixFrom + s_.noFixSteps);
    if (steps_ >= s_.holdSteps && !route_.empty()) {
        if (next_ < route_.size()) {
            // Leg writes straight into the course setting, which the RMC sentence below prints.
            double metres = 0;
            Leg(lat_, lon_, route_[next_], s_.courseDegrees, metres);
        } else {
            speedKnots = 0;
        }
    }
    TimeParts t = DecodeTimeCount(time_);
    char clock[16], date[16];
    std::snprintf(clock, sizeof clock, "%02d%02d%02d.00", t.hour, t.minute, t.second);
    std::snprintf(date, sizeof date, "%02d%02d%02d", t.day, t.month, t.year % 100);
    const std::string lat = Angle(lat_, 2) + (lat_ < 0 ? ",S" : ",N");
    const std::string lon = Angle(lon_, 3) + (lon_ < 0 ? ",W" : ",E");
    char buf[256];
    std::vector<std::string> out;

    const char *talker = s_.combined ? "GN" : "GP";
    std::snprintf(buf, sizeof buf, "$%sRMC,%s,%c,%s,%s,%.1f,%.1f,%s,,,%c", talker, clock, fix ? 'A' : 'V',
                  lat.c_str(), lon.c_str(), speedKnots, s_.courseDegrees, date, fix ? 'A' : 'N');
    out.push_back(WithNmeaChecksum(buf));
    // Matches the satellites listed in GSA: with 9 in view, a single system uses 8 and the
    // combined form 4 * 5 = 20.
    const int used = !fix ? 0 : s_.combined ? 4 * usedPerSystem() : (s_.satellites < 8 ? s_.satellites : 8);
    std::snprintf(buf, sizeof buf, "$%sGGA,%s,%s,%s,%d,%02d,0.9,%.1f,M,46.9,M,,", talker, clock, lat.c_str(),
                  lon.c_str(), fix ? 1 : 0, used, s_.altitude);
    out.push_back(WithNmeaChecksum(buf));
    // Without a fix one empty GSA goes out and no GSV at all, in combined mode too.
    if (!fix)
        out.push_back(WithNmeaChecksum("$GPGSA,A,1,,,,,,,,,,,,,,,"));
    else if (s_.combined)
        CombinedSatellites(out);
    else
        Satellites(out);

    // Knots to metres for one second: 3 knots are 3 * 1852 / 3600, about 1.54 m.
    if (steps_ >= s_.holdSteps)
        Walk(speedKnots * 1852.0 / 3600.0);
    ++time_;
    ++steps_;
    return out;
}

void NmeaWalk::Satellites(std::vector<std::string> &out) const
{
    char buf[256];
    std::string gsa = "$GPGSA,A,3";
    // All twelve slots are written, the unused ones empty, so that the DOP values after them keep
    // their field positions.
    for (int i = 0; i < 12; ++i) {
        gsa += ",";
        if (i < 8 && i < s_.satellites)
            gsa += (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
    }
    gsa += ",1.8,0.9,1.5";
    out.push_back(WithNmeaChecksum(gsa));

    // Rounds up to four satellites a sentence: 9 give (9 + 3) / 4 = 3. With none in view one
    // sentence still goes out to report the count 00.
    const int sentences = s_.satellites ? (s_.satellites + 3) / 4 : 1;
    for (int n = 0; n < sentences; ++n) {
        std::snprintf(buf, sizeof buf, "$GPGSV,%d,%d,%02d", sentences, n + 1, s_.satellites);
        std::string gsv = buf;
        for (int k = n * 4; k < s_.satellites && k < n * 4 + 4; ++k) {
            // The sky turns slowly so that the satellite table changes now and then.
            int azimuth = (k * 40 + static_cast<int>(time_ / 60)) % 360;
            // Number, elevation, azimuth and signal strength. Satellites are 40 degrees apart and
            // all move on one degree a minute.
            std::snprintf(buf, sizeof buf, ",%02d,%02d,%03d,%02d", k + 1, 10 + (k * 7) % 80, azimuth, 30 + k);
            gsv += buf;
        }
        out.push_back(WithNmeaChecksum(gsv));
    }
}

// Writes the GSA sentences of all four systems first, then each system's GSV cycle. The satellite
// count applies to each system, not to their sum.
void NmeaWalk::CombinedSatellites(std::vector<std::string> &out) const
{
    // Talker, NMEA 4.10 system id, first satellite number.
    static const struct {
        const char *talker;
        int systemId;
        int firstPrn;
    } kSystems[] = {{"GP", 1, 1}, {"GL", 2, 65}, {"GA", 3, 1}, {"GB", 4, 1}};
    char buf[256];
    // All four carry the talker GN, and three systems number their satellites from 1, so only the
    // system id at the end tells them apart.
    for (const auto &sys : kSystems) {
        std::string gsa = "$GNGSA,A,3";
        for (int i = 0; i < 12; ++i) {
            gsa += ",";
            if (i < usedPerSystem()) {
                std::snprintf(buf, sizeof buf, "%02d", sys.firstPrn + i);
                gsa += buf;
            }
        }
        std::snprintf(buf, sizeof buf, ",1.2,0.7,1.0,%d", sys.systemId);
        gsa += buf;
        out.push_back(WithNmeaChecksum(gsa));
    }
    for (const auto &sys : kSystems) {
        const int sentences = s_.satellites ? (s_.satellites + 3) / 4 : 1;
        for (int n = 0; n < sentences; ++n) {
            std::snprintf(buf, sizeof buf, "$%sGSV,%d,%d,%02d", sys.talker, sentences, n + 1, s_.satellites);
            std::string gsv = buf;
            for (int k = n * 4; k < s_.satellites && k < n * 4 + 4; ++k) {
                // The system id shifts azimuth and elevation, so that satellites with the same
                // index do not coincide across systems.
                int azimuth = (k * 40 + sys.systemId * 10 + static_cast<int>(time_ / 60)) % 360;
                std::snprintf(buf, sizeof buf, ",%02d,%02d,%03d,%02d", sys.firstPrn + k,
                              10 + (k * 7 + sys.systemId * 5) % 80, azimuth, 30 + k);
                gsv += buf;
            }
            gsv += ",1";  // signal id: the first signal of each constellation
            out.push_back(WithNmeaChecksum(gsv));
        }
    }
}
