// The exported files as another program reads them: GPSBabel (run natively through Wine)
// reads every GPX 1.0, GPX 1.1, KML and LOC file of the test lists, and TXT files through a
// style that describes our lines, and its names, symbols, positions, altitudes, times and
// track segments are compared with the source list. A fault that our writer and our reader
// share passes the round trips, but not this.
//
// The test runs with TZ=Europe/Berlin (see CMakeLists.txt): the lists' local times are
// Berlin times, the expected times the UTC times of the same moments, written out by hand.
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/export/export_support.h"

using namespace exporttest;

namespace {

constexpr double kUnitsPerDegree = 1745329.2519943295;

// A point of a test list and what a reader must get of it.
struct SourcePoint {
    const wchar_t *name;  // empty: none
    const char *utf8;     // the name as the reader gives it
    int32_t longitude, latitude, altitude;  // 1e-8 rad, cm
    TourTime local;   // as the list holds it
    const char *utc;  // the time a reader must see ("" for points without one)
    uint32_t code;    // POI symbol (0: a track point)
};

TourTime Local(int month, int day, int hour, int minute, int second)
{
    return TourTimeFromCalendar(2026, month, day, hour, minute, second);
}

// The cache list: a name with umlaut and a character beyond 16 bits, a point without
// altitude, a time mark in summer and a named one in winter; made while recording.
const std::vector<SourcePoint> &CachePoints()
{
    static const std::vector<SourcePoint> points = {
        {L"M\u00fcller \xD83D\xDE00 & Co", "M\xC3\xBCller \xF0\x9F\x98\x80 & Co", 20202186, 84015000, -1250,
         Local(12, 18, 8, 0, 0), "", kSymbolNamed},
        {L"Zimmer", "Zimmer", 20203186, 84016000, kNoAltitude, Local(12, 18, 8, 10, 0), "", 526},
        {L"", "", 20204186, 84017000, 300, Local(7, 1, 10, 0, 0), "2026-07-01T08:00:00Z", kSymbolDatemark},
        {L"Gipfel", "Gipfel", -20205186, -84018000, 123456, Local(12, 18, 9, 5, 7), "2026-12-18T08:05:07Z",
         kSymbolDatemark},
    };
    return points;
}

// A track of two recordings, one in summer and one in winter.
const std::vector<SourcePoint> &TrackPoints()
{
    static const std::vector<SourcePoint> points = {
        {L"", "", 20202186, 84015000, 50000, Local(7, 1, 10, 0, 0), "2026-07-01T08:00:00Z", 0},
        {L"", "", 20203186, 84016000, 50123, Local(7, 1, 10, 0, 5), "2026-07-01T08:00:05Z", 0},
        {L"", "", 20204186, 84017000, kNoAltitude, Local(12, 18, 10, 0, 0), "2026-12-18T09:00:00Z", 0},
        {L"", "", 20205186, 84018000, -75, Local(12, 18, 10, 0, 5), "2026-12-18T09:00:05Z", 0},
    };
    return points;
}

TourImage CacheList()
{
    TourImage image = tourtest::NewImage();
    image.AddWordRecord(kTagTimeMark, static_cast<int32_t>(Local(12, 18, 7, 59, 0)));
    int32_t number = 1;
    for (const SourcePoint &p : CachePoints()) {
        const TourPointRecord r = tourtest::MakePoint(number++, p.longitude, p.latitude, p.altitude, p.local);
        if (p.code == kSymbolNamed)
            tourtest::AddPoi(image, Isolated(r), "Geocache", p.name, L"");
        else
            AddCodedPoi(image, r, p.code, p.name, L"", static_cast<int32_t>(p.local));
    }
    image.StoreBox();
    return image;
}

// As the open tour records: FixInfo and TimeMark before the first point, a new recording
// with RecordingStart, Version and TimeMark.
TourImage TwoRecordings()
{
    TourImage image = tourtest::NewImage();
    const std::vector<SourcePoint> &points = TrackPoints();
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 2) {
            image.AddWordRecord(kTagRecordingStart, static_cast<int32_t>(points[i].local));
            image.AddWordRecord(kTagVersion, static_cast<int32_t>(kWriterVersion));
        }
        if (i == 0 || i == 2)
            image.AddWordRecord(kTagTimeMark, static_cast<int32_t>(points[i].local));
        if (i == 0)
            image.AddWordRecord(kTagFixInfo, 3);
        image.AddPoint(tourtest::MakePoint(static_cast<int32_t>(i + 1), points[i].longitude, points[i].latitude,
                                           points[i].altitude, points[i].local, 123));
    }
    image.StoreBox();
    return image;
}

// A recording across the night the clocks go back (Berlin, 2026-10-25: 03:00 summer time
// becomes 02:00 winter time), the repeated hour passed twice: its UTC times go forward.
const std::vector<SourcePoint> &AutumnNightPoints()
{
    auto night = [](int hour, int minute) { return TourTimeFromCalendar(2026, 10, 25, hour, minute, 0); };
    static const std::vector<SourcePoint> points = {
        {L"", "", 20202186, 84015000, 50000, night(1, 50), "2026-10-24T23:50:00Z", 0},
        {L"", "", 20203186, 84015000, 50000, night(2, 10), "2026-10-25T00:10:00Z", 0},
        {L"", "", 20204186, 84015000, 50000, night(2, 50), "2026-10-25T00:50:00Z", 0},
        {L"", "", 20205186, 84015000, 50000, night(2, 10), "2026-10-25T01:10:00Z", 0},
        {L"", "", 20206186, 84015000, 50000, night(2, 50), "2026-10-25T01:50:00Z", 0},
        {L"", "", 20207186, 84015000, 50000, night(3, 10), "2026-10-25T02:10:00Z", 0},
    };
    return points;
}

TourImage AutumnNight()
{
    TourImage image = tourtest::NewImage();
    const std::vector<SourcePoint> &points = AutumnNightPoints();
    image.AddWordRecord(kTagTimeMark, static_cast<int32_t>(points[0].local));
    image.AddWordRecord(kTagFixInfo, 3);
    for (size_t i = 0; i < points.size(); ++i)
        image.AddPoint(tourtest::MakePoint(static_cast<int32_t>(i + 1), points[i].longitude, points[i].latitude,
                                           points[i].altitude, points[i].local, 123));
    image.StoreBox();
    return image;
}

// Waypoints for TXT, where GPSBabel reads the local times in the zone it is given: one with
// a time, one without time and without altitude.
const std::vector<SourcePoint> &TxtPoints()
{
    static const std::vector<SourcePoint> points = {
        {L"Zimmer", "Zimmer", 20203186, 84016000, 123456, Local(12, 18, 8, 10, 0), "2026-12-18T07:10:00Z", 526},
        {L"Ohne Zeit", "Ohne Zeit", 20204186, 84017000, kNoAltitude, 0xFFFFFFFFu, "", kSymbolNamed},
    };
    return points;
}

TourImage TxtWaypoints()
{
    TourImage image = tourtest::NewImage();
    int32_t number = 1;
    for (const SourcePoint &p : TxtPoints()) {
        const TourPointRecord r = tourtest::MakePoint(number++, p.longitude, p.latitude, p.altitude, p.local);
        if (p.code == kSymbolNamed)
            tourtest::AddPoi(image, Isolated(r), "Geocache", p.name, L"");
        else
            AddCodedPoi(image, r, p.code, p.name, L"");
    }
    image.StoreBox();
    return image;
}

enum class Format { Gpx10, Gpx11, Kml, Loc, Txt };
enum class List { Cache, TwoRecordings, AutumnNight, TxtWaypoints };

struct InteropCase {
    const char *name;
    Format format;
    List list;
};

// What GPSBabel reads of one point (our xcsv style: tab-separated).
struct ReadPoint {
    std::string name, latitude, longitude, altitude, time, speed, symbol;
};

std::vector<ReadPoint> ParseRows(const std::string &text)
{
    std::vector<ReadPoint> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        std::vector<std::string> f;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        f.resize(7);
        rows.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
    }
    return rows;
}

std::string UnixPath(const std::wstring &path)
{
    using Convert = char *(CDECL *)(const wchar_t *);
    auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert)
        return {};
    char *unix = convert(path.c_str());
    if (!unix)
        return {};
    std::string out(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return out;
}

class ExportInterop : public ExportFixture, public ::testing::WithParamInterface<InteropCase> {
protected:
    // Runs the native gpsbabel on the file; returns what it wrote (empty when it failed).
    // Wine starts a Unix program without a handle to wait on, so a shell runs it and names a
    // marker file when it has ended; the test waits for that file to appear.
    std::string Gpsbabel(const char *format, const std::wstring &file, const std::string &output)
    {
        const std::wstring result = dir.File(L"gpsbabel.out");
        const std::wstring done = dir.File(L"gpsbabel.done");
        DeleteFileW(result.c_str());
        DeleteFileW(done.c_str());
        // TXT times are local: GPSBabel reads them in the zone of the test.
        const std::string command = "Z:\\bin\\sh -c \"TZ=Europe/Berlin gpsbabel -i " + std::string(format) + " -f '" + UnixPath(file) +
                                    "' -o " + output + " -F '" + UnixPath(result) + "'; touch '" + UnixPath(done) +
                                    "'\"";
        std::wstring wide(command.begin(), command.end());
        HANDLE change = FindFirstChangeNotificationW(dir.Path().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, wide.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            ADD_FAILURE() << "the shell did not start: " << GetLastError();
            FindCloseChangeNotification(change);
            return {};
        }
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        const DWORD started = GetTickCount();
        while (GetFileAttributesW(done.c_str()) == INVALID_FILE_ATTRIBUTES) {
            const DWORD spent = GetTickCount() - started;
            if (spent >= 60000 || change == INVALID_HANDLE_VALUE ||
                WaitForSingleObject(change, 60000 - spent) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "gpsbabel did not end (scripts/setup installs it)";
                break;
            }
            FindNextChangeNotification(change);
        }
        if (change != INVALID_HANDLE_VALUE)
            FindCloseChangeNotification(change);
        if (GetFileAttributesW(result.c_str()) == INVALID_FILE_ATTRIBUTES) {
            ADD_FAILURE() << "gpsbabel wrote nothing for " << command;
            return {};
        }
        return ReadText(result);
    }
};

void ExpectNear(const std::string &got, double expected, double tolerance, const std::string &what)
{
    ASSERT_FALSE(got.empty()) << what << " missing";
    EXPECT_NEAR(std::strtod(got.c_str(), nullptr), expected, tolerance) << what;
}

TEST_P(ExportInterop, GpsbabelReadsTheSourceList)
{
    const InteropCase &c = GetParam();
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    ASSERT_EQ(zone.Bias, -60) << "the test expects Berlin time (TZ=Europe/Berlin)";

    GetExportOptions().gpxVersion = c.format == Format::Gpx10 ? '0' : '1';
    GetExportOptions().speedTag = 1;
    const bool track = c.list == List::TwoRecordings || c.list == List::AutumnNight;
    const wchar_t *stem = L"Caches";
    TourImage image;
    const std::vector<SourcePoint> *sourcePoints = &CachePoints();
    switch (c.list) {
    case List::Cache:
        image = CacheList();
        break;
    case List::TwoRecordings:
        image = TwoRecordings();
        stem = L"Walk";
        sourcePoints = &TrackPoints();
        break;
    case List::AutumnNight:
        image = AutumnNight();
        stem = L"Night";
        sourcePoints = &AutumnNightPoints();
        break;
    case List::TxtWaypoints:
        image = TxtWaypoints();
        stem = L"Points";
        sourcePoints = &TxtPoints();
        break;
    }
    auto tour = Tour(image, stem, stem);
    std::string reader = "gpx";
    std::wstring extension = L".GPX";
    switch (c.format) {
    case Format::Gpx10:
    case Format::Gpx11: {
        TourParserGPXExport w(out, tour.get());
        break;
    }
    case Format::Kml: {
        TourParserKMLExport w(out, tour.get(), true);
        reader = "kml";
        extension = L".KML";
        break;
    }
    case Format::Loc: {
        TourParserLOCExport w(out, tour.get());
        reader = "geo";
        extension = L".LOC";
        break;
    }
    case Format::Txt: {
        TourParserExport w(out, tour.get(), true);
        extension = L".TXT";
        break;
    }
    }
    std::wstring file = out + stem + extension;
    if (c.format == Format::Txt) {
        // Our lines as an xcsv style; its records have no comments, so the head's "#" lines
        // are left out of the copy it reads.
        const std::wstring txtStyle = dir.File(L"txt.style");
        const std::string txtStyleText("DESCRIPTION txt\nFIELD_DELIMITER COMMASPACE\nRECORD_DELIMITER NEWLINE\n"
                                       "IFIELD LAT_DECIMAL, \"\", \"%f\"\nIFIELD LON_DECIMAL, \"\", \"%f\"\n"
                                       "IFIELD ALT_METERS, \"\", \"%f\"\nIFIELD PATH_SPEED_KPH, \"\", \"%f\"\n"
                                       "IFIELD LOCAL_TIME, \"\", \"%Y/%m/%d\"\nIFIELD HMSL_TIME, \"\", \"%d:%d:%d\"\n"
                                       "IFIELD ICON_DESCR, \"\", \"%s\"\nIFIELD SHORTNAME, \"\", \"%s\"\n");
        WriteBytes(txtStyle, TourBytes(txtStyleText.begin(), txtStyleText.end()));
        std::istringstream lines(ReadText(file));
        std::string line, points;
        while (std::getline(lines, line))
            if (!line.empty() && line[0] != '#')
                points += line + "\n";
        file = dir.File(L"points.txt");
        WriteBytes(file, TourBytes(points.begin(), points.end()));
        reader = "xcsv,style=" + UnixPath(txtStyle);
    }

    const std::wstring style = dir.File(L"check.style");
    const std::string styleText("DESCRIPTION check\nFIELD_DELIMITER TAB\nRECORD_DELIMITER NEWLINE\n"
                                      "BADCHARS TAB\nIFIELD SHORTNAME, \"\", \"%s\"\n"
                                      "IFIELD LAT_DECIMAL, \"\", \"%.8f\"\nIFIELD LON_DECIMAL, \"\", \"%.8f\"\n"
                                      "IFIELD ALT_METERS, \"\", \"%.3f\"\nIFIELD ISO_TIME, \"\", \"%s\"\n"
                                      "IFIELD PATH_SPEED, \"\", \"%.3f\"\nIFIELD ICON_DESCR, \"\", \"%s\"\n");
    WriteBytes(style, TourBytes(styleText.begin(), styleText.end()));
    const std::vector<ReadPoint> rows =
        ParseRows(Gpsbabel(reader.c_str(), file, "xcsv,style=" + UnixPath(style)));

    // LOC holds waypoints only; the track lists have none of those.
    const std::vector<SourcePoint> &source = *sourcePoints;
    const size_t expectedRows = track && c.format == Format::Loc ? 0 : source.size();
    ASSERT_EQ(rows.size(), expectedRows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const SourcePoint &p = source[i];
        const ReadPoint &r = rows[i];
        const std::string at = std::string(c.name) + " point " + std::to_string(i);
        if (*p.utf8) {
            EXPECT_EQ(r.name, p.utf8) << at;
        } else if (c.format == Format::Kml && p.code == kSymbolDatemark) {
            EXPECT_EQ(r.name, "TimeStamp: 10:00 1/7/2026") << at;  // the clock time names it
        }
        ExpectNear(r.latitude, p.latitude / kUnitsPerDegree, 1e-6, at + " latitude");
        ExpectNear(r.longitude, p.longitude / kUnitsPerDegree, 1e-6, at + " longitude");
        if (c.format == Format::Txt) {
            // TXT writes "no altitude" as the tour files' -1000 m, a number another program
            // takes for a height.
            ExpectNear(r.altitude, p.altitude / 100.0, 0.01, at + " altitude");
            // The symbol in its field also for the waypoint without a time.
            EXPECT_EQ(r.symbol, p.code == kSymbolNamed ? "Geocache" : "Hotel") << at;
        } else if (c.format != Format::Loc) {  // LOC has no altitude
            if (p.altitude == kNoAltitude)
                EXPECT_EQ(r.altitude, "") << at << " altitude";
            else
                ExpectNear(r.altitude, p.altitude / 100.0, 0.01, at + " altitude");
        }
        // GPX and TXT carry the times; KML and LOC have none.
        const bool timed = c.format == Format::Gpx10 || c.format == Format::Gpx11 || c.format == Format::Txt;
        const std::string time = timed && *p.utc ? p.utc : "1970-01-01T00:00:00Z";
        EXPECT_EQ(r.time, time) << at << " time";
        if (track && c.format == Format::Gpx10)
            ExpectNear(r.speed, 12.3 / 3.6, 0.001, at + " speed (m/s)");
        // Along a recording time never runs backwards, also through the repeated hour.
        if (timed && track && i > 0) {
            EXPECT_LT(rows[i - 1].time, r.time) << at;
        }
    }

    if (c.list == List::TwoRecordings && c.format != Format::Loc) {
        // Two recordings: two segments (GPX) or two lines (KML).
        const std::string tracks = Gpsbabel(reader.c_str(), file, "gpx");
        size_t segments = 0;
        for (size_t at = tracks.find("<trkseg>"); at != std::string::npos; at = tracks.find("<trkseg>", at + 1))
            ++segments;
        EXPECT_EQ(segments, 2u) << tracks;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, ExportInterop,
    ::testing::Values(InteropCase{"CacheListGpx10", Format::Gpx10, List::Cache},
                      InteropCase{"CacheListGpx11", Format::Gpx11, List::Cache},
                      InteropCase{"CacheListKml", Format::Kml, List::Cache},
                      InteropCase{"CacheListLoc", Format::Loc, List::Cache},
                      InteropCase{"TwoRecordingsGpx10", Format::Gpx10, List::TwoRecordings},
                      InteropCase{"TwoRecordingsGpx11", Format::Gpx11, List::TwoRecordings},
                      InteropCase{"TwoRecordingsKml", Format::Kml, List::TwoRecordings},
                      InteropCase{"TwoRecordingsLoc", Format::Loc, List::TwoRecordings},
                      InteropCase{"AutumnNightGpx10", Format::Gpx10, List::AutumnNight},
                      InteropCase{"AutumnNightGpx11", Format::Gpx11, List::AutumnNight},
                      InteropCase{"AutumnNightKml", Format::Kml, List::AutumnNight},
                      InteropCase{"TxtWaypointWithoutTime", Format::Txt, List::TxtWaypoints}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
