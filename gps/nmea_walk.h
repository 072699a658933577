// A simulated receiver: a straight walk, or a walk along a route, written as NMEA
// sentences, one set per second. Used by the NMEA simulator, the end-to-end serial test and
// the benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct WalkSettings {
    double latitude = 48.1173;   // degrees, north positive
    double longitude = 11.5167;  // degrees, east positive
    double altitude = 545.4;     // metres
    double speedKnots = 3.0;
    double courseDegrees = 45.0;
    int satellites = 9;          // in view, at most 12 (per constellation when combined)
    // A combined-GNSS receiver: $GNRMC, $GNGGA, one $GNGSA per constellation (with the
    // NMEA 4.10 system id) and GSV cycles of GPS, GLONASS, Galileo and BeiDou (with the
    // signal id).
    bool combined = false;
    // Steps standing at the start before the walk begins.
    int holdSteps = 0;
    // Steps noFixFrom .. noFixFrom + noFixSteps - 1 (counted from 0) report no fix: RMC
    // status V, GGA quality 0 with no satellites in use, GSA mode 1. The walk goes on, and
    // the sentences still carry its position, as a receiver that lost the sky reports the
    // last one it worked out.
    int noFixFrom = -1;
    int noFixSteps = 0;
    // UTC start: 2026-03-18 12:00:00.
    int year = 2026, month = 3, day = 18, hour = 12, minute = 0, second = 0;
};

// "$body*HH\r\n".
std::string WithNmeaChecksum(const std::string &body);

struct RoutePoint {
    double latitude = 0;   // degrees
    double longitude = 0;  // degrees
};

class NmeaWalk {
public:
    explicit NmeaWalk(const WalkSettings &settings);
    // From here on the walk heads for each point in turn at the set speed; a step that would
    // pass a point ends on it, and the next step turns to the next one. With `loop` the walk
    // goes on with the first point after the last, otherwise it stands still at the last.
    void FollowRoute(std::vector<RoutePoint> points, bool loop);
    // The route point the walk heads for (route size when it has ended).
    size_t nextRoutePoint() const { return next_; }
    // $GPRMC, $GPGGA, $GPGSA and the $GPGSV cycle of the current second (or their
    // combined forms), then one second of walking.
    std::vector<std::string> Step();
    double latitude() const { return lat_; }
    double longitude() const { return lon_; }

    // Combined: satellites used per constellation.
    int usedPerSystem() const { return s_.satellites < 5 ? s_.satellites : 5; }

private:
    void Satellites(std::vector<std::string> &out) const;
    void CombinedSatellites(std::vector<std::string> &out) const;
    void Walk(double metres);

    WalkSettings s_;
    double lat_, lon_;
    uint32_t time_;
    std::vector<RoutePoint> route_;
    size_t next_ = 0;
    bool loop_ = false;
    int steps_ = 0;
};
