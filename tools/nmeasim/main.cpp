// NMEA simulator: writes a walk as $GPRMC/$GPGGA/$GPGSA/$GPGSV sentences, one set per
// interval, to standard output or to a file or port.
//
//   nmeasim [--out PATH] [--interval-ms N] [--count N] [--lat DEG] [--lon DEG]
//           [--speed KNOTS] [--course DEG] [--satellites N] [--combined]
//           [--route FILE] [--loop 0|1] [--hold N] [--nofix FROM:COUNT]
//
// Without --route the walk is a straight line along --course; with it the walk goes from
// --lat/--lon to each point of the file in turn: the waypoints of a GPX file
// (<wpt lat=".." lon="..">), or lines of "latitude longitude" in degrees. --loop 1 starts
// again with the first point after the last.
// --count 0 (the default) runs until the output goes away. --combined sends what a
// multi-constellation receiver sends: GN position sentences, one GSA per constellation and
// the GSV cycles of GPS, GLONASS, Galileo and BeiDou (--satellites each). --hold N stands
// at the start for N steps before walking; --nofix FROM:COUNT sends COUNT steps without a
// fix from step FROM on (counted from 0) while the walk goes on.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gps/nmea_walk.h"

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: nmeasim [--out PATH] [--interval-ms N] [--count N] [--lat DEG] [--lon DEG]\n"
                 "               [--speed KNOTS] [--course DEG] [--satellites N] [--combined]\n"
                 "               [--route FILE] [--loop 0|1] [--hold N] [--nofix FROM:COUNT]\n");
}

// The number in attribute `name` ("lat", "lon") of the tag that starts at `tag`.
bool Attribute(const std::string &text, size_t tag, const char *name, double &value)
{
    const size_t end = text.find('>', tag);
    const std::string key = std::string(" ") + name + "=\"";
    const size_t at = text.find(key, tag);
    if (at == std::string::npos || at > end)
        return false;
    value = std::strtod(text.c_str() + at + key.size(), nullptr);
    return true;
}

// The waypoints of a GPX file in file order, or the "latitude longitude" lines of a text file.
std::vector<RoutePoint> ReadRoute(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    std::vector<RoutePoint> points;
    if (text.find("<wpt") != std::string::npos) {
        for (size_t at = text.find("<wpt"); at != std::string::npos; at = text.find("<wpt", at + 4)) {
            RoutePoint p;
            if (Attribute(text, at, "lat", p.latitude) && Attribute(text, at, "lon", p.longitude))
                points.push_back(p);
        }
        return points;
    }
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        RoutePoint p;
        char *end = nullptr;
        p.latitude = std::strtod(line.c_str(), &end);
        if (end == line.c_str())
            continue;
        const char *rest = end;
        while (*rest == ' ' || *rest == ',' || *rest == '\t')
            ++rest;
        p.longitude = std::strtod(rest, &end);
        if (end != rest)
            points.push_back(p);
    }
    return points;
}

}  // namespace

int main(int argc, char **argv)
{
    WalkSettings s;
    std::string out;
    long intervalMs = 1000;
    long count = 0;
    std::string route;
    bool loop = false;
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (!std::strcmp(a, "--combined")) {
            s.combined = true;
            continue;
        }
        const char *v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) {
            Usage();
            return 2;
        }
        if (!std::strcmp(a, "--out"))
            out = v;
        else if (!std::strcmp(a, "--interval-ms"))
            intervalMs = std::strtol(v, nullptr, 10);
        else if (!std::strcmp(a, "--count"))
            count = std::strtol(v, nullptr, 10);
        else if (!std::strcmp(a, "--lat"))
            s.latitude = std::strtod(v, nullptr);
        else if (!std::strcmp(a, "--lon"))
            s.longitude = std::strtod(v, nullptr);
        else if (!std::strcmp(a, "--speed"))
            s.speedKnots = std::strtod(v, nullptr);
        else if (!std::strcmp(a, "--course"))
            s.courseDegrees = std::strtod(v, nullptr);
        else if (!std::strcmp(a, "--satellites"))
            s.satellites = static_cast<int>(std::strtol(v, nullptr, 10));
        else if (!std::strcmp(a, "--route"))
            route = v;
        else if (!std::strcmp(a, "--hold"))
            s.holdSteps = static_cast<int>(std::strtol(v, nullptr, 10));
        else if (!std::strcmp(a, "--nofix")) {
            char *end = nullptr;
            s.noFixFrom = static_cast<int>(std::strtol(v, &end, 10));
            s.noFixSteps = *end == ':' ? static_cast<int>(std::strtol(end + 1, nullptr, 10)) : 0;
        } else if (!std::strcmp(a, "--loop"))
            loop = std::strtol(v, nullptr, 10) != 0;
        else {
            Usage();
            return 2;
        }
        ++i;
    }
    if (intervalMs < 0)
        intervalMs = 0;

    HANDLE h;
    if (out.empty()) {
        h = GetStdHandle(STD_OUTPUT_HANDLE);
    } else {
        std::wstring path(out.begin(), out.end());
        // A port ("COM7:", "\\.\COM12") must exist; a file is written afresh.
        bool port = path.back() == L':' || path.rfind(L"\\\\.\\", 0) == 0;
        h = CreateFileW(path.c_str(), GENERIC_WRITE, port ? 0 : FILE_SHARE_READ, nullptr,
                        port ? OPEN_EXISTING : CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            std::fprintf(stderr, "nmeasim: cannot open %s (error %lu)\n", out.c_str(), GetLastError());
            return 1;
        }
    }

    NmeaWalk walk(s);
    if (!route.empty()) {
        std::vector<RoutePoint> points = ReadRoute(route);
        if (points.empty()) {
            std::fprintf(stderr, "nmeasim: no route points in %s\n", route.c_str());
            return 1;
        }
        walk.FollowRoute(std::move(points), loop);
    }
    for (long n = 0; count == 0 || n < count; ++n) {
        std::string block;
        for (const std::string &sentence : walk.Step())
            block += sentence;
        DWORD written = 0;
        if (!WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &written, nullptr) ||
            written != block.size())
            return 0;  // the reader went away
        if (intervalMs)
            Sleep(static_cast<DWORD>(intervalMs));
    }
    if (!out.empty())
        CloseHandle(h);
    return 0;
}
