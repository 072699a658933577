// The GPX fixture files of tests/data/gpx and what their waypoints hold once read, shared
// by the reader tests and the import tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tours/tour_format.h"
#include "tours/tour_types.h"

namespace gpxtest {

// 1e8 * pi / 180: positions are stored in units of 1e-8 radian. 180 degrees give 314159265, which
// fits in an int32_t.
constexpr double kUnits = 1745329.2519943295;

struct ExpectedWaypoint {
    double latitude = 0, longitude = 0;  // degrees
    int32_t altitude = 0;                // cm (kNoAltitude: the file has no ele)
    TourTime time = 0;                   // 0: the time the import started
    std::string symbol;
    std::wstring name;
    std::wstring description;
    uint32_t speed = 0;  // 0.1 km/h
    uint32_t satellites = 0;
};

struct Fixture {
    const char *legend;
    const char *file;  // under tests/data/gpx
    std::wstring note;
    std::vector<ExpectedWaypoint> waypoints;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Fixture. Failures then show the legend.
inline void PrintTo(const Fixture &f, std::ostream *os)
{
    *os << f.legend;
}

inline TourTime At(int y, int mo, int d, int h, int mi, int s)
{
    return TourTimeFromCalendar(y, mo, d, h, mi, s);
}

inline const std::vector<Fixture> &Fixtures()
{
    static const std::vector<Fixture> fixtures = {
        {"PocketQuery10",
         "pocket_query_10.gpx",
         L"Geocache file generated for the Isar walk",
         {
             {48.137154, 11.575382, kNoAltitude, At(2019, 7, 12, 7, 0, 0), "Geocache", L"Am Wehr",
              L"<p>Vom Parkplatz &uuml;ber die Br&uuml;cke.</p>\r\n<p>Bitte <b>leise</b> sein.</p>"
              L"\r\n\r\nHINT: Unter dem Stein\r\nlinks vom Baum"},
             {48.137611, 11.574906, kNoAltitude, At(2019, 7, 12, 7, 0, 0), "Parking Area", L"PK7XY12",
              L"GC7XY12 Parking Area"},
             // An empty long description leaves the short one; empty hints add nothing.
             {-33.856784, -151.215297, 1275, At(2021, 2, 28, 23, 59, 30), "Geocache Found", L"Hafenblick",
              L"Two stages along the harbour."},
         }},
        {"PocketQuery11",
         "pocket_query_11.gpx",
         L"Caches rund um den See\r\nzweite Zeile",
         {
             {47.4215, 10.9853, 296200, At(2015, 8, 1, 12, 30, 45), "Geocache", L"Gipfelkreuz & Aussicht",
              L"<h2>Der Weg</h2>\r\n<p>Nur bei gutem Wetter!</p>\r\n\r\nHINT: Im Sockel"},
             {47.42, 10.99, kNoAltitude, At(2015, 8, 1, 12, 31, 0), "Virtual Stage", L"S15GIPF",
              L"Stage 1 \u2013 H\u00fctte"},
         }},
        {"TrackOnly", "track_only.gpx", L"", {}},
        {"HandheldMarks",
         "handheld_marks.gpx",
         L"",
         {
             {48.2, 11.6, 50040, 0, " TimeStamp", L"Mark 1", L""},
             {48.2005, 11.6005, kNoAltitude, At(2026, 12, 17, 15, 45, 10), "!", L"Bench", L"A bench by the lake"},
             // No time of its own: the one before; nothing of the route before it.
             {48.201, 11.601, kNoAltitude, At(2026, 12, 17, 15, 45, 10), "A symbol name much longer than thirty-two characters", L"", L""},
             {48.2015, 11.6015, kNoAltitude, At(2026, 12, 17, 16, 0, 0), " TimeStamp", L"Mark 2", L"", 42, 7},
         }},
    };
    return fixtures;
}

inline std::string FixturePath(const char *file)
{
    // Without the variable the path is relative, and the tests must run from the source root.
    const char *root = std::getenv("HALVERN_SOURCE");
    return std::string(root ? root : ".") + "/tests/data/gpx/" + file;
}

inline std::string ReadFixture(const char *file)
{
    // Binary mode keeps CR LF and the column positions of the file as they are. A file that cannot
    // be opened gives an empty string, which the caller has to check.
    std::ifstream in(FixturePath(file), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline int32_t Units(double degrees)
{
    return static_cast<int32_t>(std::lround(degrees * kUnits));
}

}  // namespace gpxtest
