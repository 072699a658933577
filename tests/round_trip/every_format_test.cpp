// A list made by the program itself (recorded from the receiver, POIs and time marks added
// as the user adds them) written out in every export format and read back by the program's
// own importers: what comes back, per format, as far as the format carries it.
//
// The list: a first recording across the night the clocks go back (2026-10-25, Berlin), with
// a time mark in each pass of the repeated hour; a second recording on a winter day, with
// POIs named with umlauts and a character beyond 16 bits, a description holding "]]>" and a
// line break, a POI without altitude and one without time, a time mark, 120 POIs and
// 10,000 track points at positions and heights that binary floats do not hold exactly.
//
// What the formats cannot carry (and the importers therefore cannot give back):
//  GPX  the track (the importer reads waypoints only) and a waypoint's own time (only time
//       marks are written with one; they come back as time marks at that UTC time);
//  KML  the track, and every time; a time mark is a placemark named after its clock time;
//       the placemarks come back in the order the track line passes them;
//  LOC  the track, heights and times; a description comes back after the link's label;
//  TXT  descriptions, texts beyond the system's code page or past a "," ";" ":" "/", the
//       time marks (a line without symbol: a track point), recordings and segments.
// None of the importers gives segments back; the GPSBabel comparison (tests/export) reads
// them.
//
// Runs with TZ=Europe/Berlin (see CMakeLists.txt).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "base/code_page.h"
#include "geo/catalogue_path.h"
#include "tests/round_trip/round_trip_support.h"
#include "tests/support/import_support.h"
#include "tours/export_run.h"
#include "tours/poi_editor.h"
#include "tours/tour_export.h"
#include "tours/track_recording.h"

using importtest::ImportTest;
using roundtrip::Kind;

namespace {

constexpr TourTime kNoTime = 0xFFFFFFFFu;
constexpr int kTrackPoints = 10000;
constexpr int kRandomPois = 120;

TourTime At(int month, int day, int hour, int minute, int second = 0)
{
    return TourTimeFromCalendar(2026, month, day, hour, minute, second);
}

// A point of a list as a walk meets it, with what belongs to it when it is a waypoint.
struct ListPoint {
    TourPointRecord record;
    int32_t offset = 0;
    bool waypoint = false;
    bool datemark = false;
    std::string symbol;  // named symbols
    std::wstring name, description;
};

class AllPoints : public TourParser_base {
public:
    explicit AllPoints(const std::wstring &path) : TourParser_base(path) {}
    void OnPoint(const int32_t *record) override
    {
        TourParser_base::OnPoint(record);
        ListPoint p;
        p.record = current;
        p.offset = recordOffset;
        points.push_back(p);
    }
    int OnPoi(const int32_t *words) override
    {
        if (!points.empty()) {
            ListPoint &p = points.back();
            p.waypoint = true;
            const uint32_t number = static_cast<uint32_t>(words[0]) & kSymbolNumberMask;
            p.datemark = number == kSymbolDatemark;
            if (number == kSymbolNamed)
                p.symbol = PoiSymbolName(words, version);
        }
        return TourParser_base::OnPoi(words);
    }
    void OnRecordingStart(const int32_t *) override { ++recordings; }
    std::vector<ListPoint> points;
    int recordings = 0;
};

std::vector<ListPoint> ReadList(const std::wstring &path, int *recordings = nullptr)
{
    AllPoints walker(path);
    EXPECT_EQ(Walk(&walker), 1) << "walking " << std::string(path.begin(), path.end());
    for (ListPoint &p : walker.points)
        if (p.waypoint)
            ReadPoiTexts(walker.item, p.offset, p.name, p.description);
    if (recordings)
        *recordings = walker.recordings;
    return walker.points;
}

std::vector<ListPoint> Waypoints(const std::vector<ListPoint> &points)
{
    std::vector<ListPoint> out;
    for (const ListPoint &p : points)
        if (p.waypoint)
            out.push_back(p);
    return out;
}

// Deterministic numbers for the positions and heights.
class Random {
public:
    uint32_t Next()
    {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state_ >> 33);
    }
    int32_t Between(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % static_cast<uint32_t>(hi - lo)); }

private:
    uint64_t state_ = 0x1234567;
};

struct FormatCase {
    const char *name;
    Kind kind;
};

class EveryFormat : public ImportTest, public ::testing::WithParamInterface<FormatCase> {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        rectest::ResetRecording(store, 7);
        GetAppConfig().trackDistance = 10;
        GetAppConfig().trackInterval = 1;
        SetPoiSheetHooks({});
        SetTourClock([] { return Clock(); });
    }
    void TearDown() override
    {
        SetTourClock(nullptr);
        GetExportOptions() = ExportOptions{};
        ImportTest::TearDown();
    }

    static TourTime &Clock()
    {
        static TourTime now = 0;
        return now;
    }

    // The receiver at a place at a time.
    static void Receiver(int32_t longitude, int32_t latitude, int32_t altitude, int32_t speed, TourTime time)
    {
        Clock() = time;
        GpsFix &fix = GpsSnapshot();
        fix.smoothedLongitude = longitude;
        fix.smoothedLatitude = latitude;
        fix.smoothedAltitude = altitude;
        fix.smoothedSpeed = speed;
        fix.position.satellitesUsed = 7;
        fix.position.fixMode = 3;
    }

    // A POI as the user adds one and names it on its sheet.
    void Poi(const char *symbol, const std::wstring &name, const std::wstring &description)
    {
        const PoiPlace place = SetPoi(symbol);
        ASSERT_NE(place.item, nullptr);
        ASSERT_GE(place.offset, 0);
        if (name.empty() && description.empty())
            return;
        TourPointRecord record;
        ASSERT_TRUE(ReadPointRecordAt(place.item, static_cast<int32_t>(place.offset), record));
        PoiEditor editor;
        ASSERT_TRUE(PrepareEditorForPoint(editor, place.item, static_cast<int32_t>(place.offset), record));
        editor.name = name;
        editor.description = description;
        ASSERT_TRUE(ApplyPoiEditor(editor));
    }

    // Records the list; returns its path. markTimes gets the UTC time of each time mark,
    // markNames its name in KML.
    std::wstring RecordList()
    {
        const std::wstring path = folder.File(L"Walk.TUR");
        ui::SetFileDialogHook([path](const ui::FileDialogRequest &) { return std::vector<std::wstring>{path}; });
        EXPECT_TRUE(StartNewTour(nullptr));
        const int32_t lon = 20202186, lat = 84015000;

        // The autumn night: every fix 50 m on, ten minutes apart; the clock goes back an
        // hour after 02:50 summer time.
        const TourTime night[] = {At(10, 25, 1, 50), At(10, 25, 2, 10), At(10, 25, 2, 30), At(10, 25, 2, 50),
                                  At(10, 25, 2, 10), At(10, 25, 2, 30), At(10, 25, 2, 50), At(10, 25, 3, 10)};
        for (size_t i = 0; i < std::size(night); ++i) {
            Receiver(lon + 2600 * static_cast<int32_t>(i), lat, 51925 + static_cast<int32_t>(i), 139, night[i]);
            RecordTrackPoint();
            if (i == 3) {
                EXPECT_TRUE(AddTimeStamp());  // 02:50 summer time
                markTimes.push_back(At(10, 25, 0, 50));
                markNames.push_back(L"TimeStamp: 2:50 25/10/2026");
            } else if (i == 4) {
                EXPECT_TRUE(AddTimeStamp());  // 02:10 winter time
                markTimes.push_back(At(10, 25, 1, 10));
                markNames.push_back(L"TimeStamp: 2:10 25/10/2026");
            }
        }
        StoreAndCloseTourAtShutdown();

        // The next start continues the file with a recording of its own.
        Receiver(lon, lat, -16367, 0, At(12, 18, 9, 0));
        EXPECT_NE(ContinueTourAtStartup(), nullptr);
        Poi("Geocache", L"M\u00fcller \xD83D\xDE00 & Co", L"Treppe ]]> oben\r\nzweite Zeile, \u00e4\u00f6\u00fc\u00df");
        Receiver(lon + 1000, lat + 1000, kNoAltitude, 0, At(12, 18, 9, 1));
        Poi("Parking Area", L"Ohne H\u00f6he", L"");
        Receiver(lon + 2000, lat + 2000, 123456, 0, kNoTime);
        Poi("Hotel", L"Ohne Zeit", L"keine Uhr");
        Receiver(lon + 3000, lat + 3000, 0, 0, At(12, 18, 9, 5, 7));
        EXPECT_TRUE(AddTimeStamp());
        markTimes.push_back(At(12, 18, 8, 5, 7));
        markNames.push_back(L"TimeStamp: 9:05 18/12/2026");

        Random r;
        for (int i = 0; i < kRandomPois; ++i) {
            Receiver(lon + r.Between(-3000000, 3000000), lat + r.Between(-3000000, 3000000), r.Between(-50000, 900000),
                     0, At(12, 18, 9, 10) + static_cast<TourTime>(i));
            Poi("Flag", L"", L"");
        }
        int32_t east = lon, north = lat;
        for (int i = 0; i < kTrackPoints; ++i) {
            east += r.Between(600, 1200);  // 10 m and more: every fix a point
            north += r.Between(-900, 900);
            Receiver(east, north, r.Between(-20000, 300000), r.Between(0, 3000), At(12, 18, 10, 0) + static_cast<TourTime>(i));
            RecordTrackPoint();
        }
        StoreAndCloseTourAtShutdown();
        DiscardOpenTour();
        return path;
    }

    std::vector<TourTime> markTimes;      // UTC, in the order of the marks
    std::vector<std::wstring> markNames;  // their KML names
};

// A text of the TXT file as the importer reads it back: through the system's code page,
// up to the first field separator.
std::wstring TxtText(const std::wstring &text)
{
    std::wstring back = WideText(NarrowText(text, CP_ACP), CP_ACP);
    return back.substr(0, back.find_first_of(L",;:/"));
}

void ExpectSamePoint(const TourPointRecord &got, const TourPointRecord &want, int32_t altitude, const std::string &at)
{
    EXPECT_EQ(got.latitude, want.latitude) << at;
    EXPECT_EQ(got.longitude, want.longitude) << at;
    EXPECT_EQ(got.altitude, altitude) << at;
}

TEST_P(EveryFormat, ListComesBackAsFarAsTheFormatCarriesIt)
{
    const FormatCase &c = GetParam();
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    ASSERT_EQ(zone.Bias, -60) << "the test expects Berlin time (TZ=Europe/Berlin)";

    const std::wstring list = RecordList();
    int recordings = 0;
    const std::vector<ListPoint> source = ReadList(list, &recordings);
    ASSERT_EQ(recordings, 2);
    const std::vector<ListPoint> sourceWaypoints = Waypoints(source);
    ASSERT_EQ(sourceWaypoints.size(), static_cast<size_t>(kRandomPois) + 6);
    ASSERT_GE(source.size(), sourceWaypoints.size() + kTrackPoints + 8);

    // Export and import as the user would: the list is in the catalogue.
    TOURMAP *item = static_cast<TOURMAP *>(GetCatalogue().FindByPath(kItemTour, list));
    if (!item)
        item = static_cast<TOURMAP *>(GetCatalogue().FindByPath(kItemCacheList, list));
    ASSERT_NE(item, nullptr);
    const std::wstring out = folder.Path() + L"\\out\\";
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    const std::wstring extension = roundtrip::Export(c.kind, out, item);
    ASSERT_TRUE(RunImport(out + L"Walk" + extension));
    const std::vector<ListPoint> back = ReadList(out + L"Walk.TUR");
    const std::vector<ListPoint> backWaypoints = Waypoints(back);

    if (c.kind == Kind::Txt) {
        // Every point comes back, in order, with its values; time marks as track points.
        ASSERT_EQ(back.size(), source.size());
        size_t waypoints = 0;
        for (size_t i = 0; i < source.size(); ++i) {
            const ListPoint &want = source[i];
            const ListPoint &got = back[i];
            const std::string at = "point " + std::to_string(i);
            ExpectSamePoint(got.record, want.record, want.record.altitude, at);
            EXPECT_EQ(got.record.speedFixSats & 0xFFFF, want.record.speedFixSats & 0xFFFF) << at;
            EXPECT_EQ(got.record.time, want.record.time) << at;
            const bool waypoint = want.waypoint && !want.datemark;
            ASSERT_EQ(got.waypoint, waypoint) << at;
            if (waypoint) {
                ++waypoints;
                EXPECT_EQ(got.symbol, want.symbol) << at;
                EXPECT_EQ(got.name, TxtText(want.name)) << at;
                EXPECT_EQ(got.description, L"") << at;
            }
        }
        EXPECT_EQ(waypoints, sourceWaypoints.size() - markTimes.size());
        return;
    }

    // The XML formats bring back the waypoints only.
    ASSERT_EQ(back.size(), backWaypoints.size()) << "no track points";
    ASSERT_EQ(backWaypoints.size(), sourceWaypoints.size());
    std::vector<ListPoint> want = sourceWaypoints, got = backWaypoints;
    if (c.kind == Kind::Kml) {
        // Placed along the track line: compare in the order of their positions.
        auto byPlace = [](const ListPoint &a, const ListPoint &b) {
            return std::tie(a.record.latitude, a.record.longitude) < std::tie(b.record.latitude, b.record.longitude);
        };
        std::sort(want.begin(), want.end(), byPlace);
        std::sort(got.begin(), got.end(), byPlace);
    }
    size_t mark = 0;
    for (size_t i = 0; i < want.size(); ++i) {
        const ListPoint &w = want[i];
        const ListPoint &g = got[i];
        const std::string at = std::string(c.name) + " waypoint " + std::to_string(i);
        switch (c.kind) {
        case Kind::Gpx10:
        case Kind::Gpx11:
            ExpectSamePoint(g.record, w.record, w.record.altitude, at);
            EXPECT_EQ(g.name, w.name) << at;
            EXPECT_EQ(g.description, w.description) << at;
            EXPECT_EQ(g.datemark, w.datemark) << at;
            EXPECT_EQ(g.symbol, w.symbol) << at;
            if (w.datemark) {
                ASSERT_LT(mark, markTimes.size());
                EXPECT_EQ(g.record.time, markTimes[mark++]) << at << " (UTC)";
            }
            break;
        case Kind::Kml:
            ExpectSamePoint(g.record, w.record, w.record.altitude, at);
            EXPECT_EQ(g.description, w.description) << at;
            EXPECT_FALSE(g.datemark) << at;
            if (w.datemark) {
                EXPECT_NE(std::find(markNames.begin(), markNames.end(), g.name), markNames.end()) << at;
                EXPECT_EQ(g.symbol, "!") << at;
            } else {
                EXPECT_EQ(g.name, w.name) << at;
                EXPECT_EQ(g.symbol, w.symbol) << at;
            }
            break;
        case Kind::Loc:
            ExpectSamePoint(g.record, w.record, kNoAltitude, at);
            EXPECT_EQ(g.name, w.name) << at;
            EXPECT_EQ(g.description, w.description.empty() ? L"" : L"Cache Details" + w.description) << at;
            EXPECT_FALSE(g.datemark) << at;
            EXPECT_EQ(g.symbol, w.datemark ? "!" : w.symbol) << at;
            break;
        case Kind::Txt:
            break;
        }
    }
    if (c.kind == Kind::Gpx10 || c.kind == Kind::Gpx11) {
        EXPECT_EQ(mark, markTimes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, EveryFormat,
                         ::testing::Values(FormatCase{"Gpx10", Kind::Gpx10}, FormatCase{"Gpx11", Kind::Gpx11},
                                           FormatCase{"Kml", Kind::Kml}, FormatCase{"Loc", Kind::Loc},
                                           FormatCase{"Txt", Kind::Txt}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
