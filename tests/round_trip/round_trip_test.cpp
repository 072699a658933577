// Lists written out by the exporters and read back by the importers: what a user gets when
// a cache list goes to another program and comes back.
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "geo/catalogue_path.h"
#include "tests/round_trip/round_trip_support.h"
#include "tests/support/import_support.h"
#include "tours/export_run.h"
#include "tours/kml_reader.h"
#include "tours/tour_export.h"

using importtest::ImportedList;
using importtest::ImportTest;
using importtest::ReadImported;
using importtest::Waypoint;
using roundtrip::Kind;

namespace {

struct Trip {
    const char *name;
    const char *fixture;  // below tests/data/
    Kind kind;
};

class RoundTrip : public ImportTest, public ::testing::WithParamInterface<Trip> {
protected:
    void TearDown() override
    {
        GetExportOptions() = ExportOptions{};
        ImportTest::TearDown();
    }

    // Imports the fixture; returns the path of its list.
    std::wstring ImportFixture(const std::string &relative)
    {
        const std::string name = relative.substr(relative.find('/') + 1);
        const std::wstring file = Write(std::wstring(name.begin(), name.end()), importtest::DataFile(relative));
        EXPECT_TRUE(RunImport(file));
        return TargetOf(file);
    }
};

// What each format keeps of a waypoint, as the importer of that format reads it back.
Waypoint Expected(const Waypoint &w, Kind kind)
{
    Waypoint e = w;
    const bool datemark = (w.symbolWord & kSymbolNumberMask) == kSymbolDatemark;
    switch (kind) {
    case Kind::Gpx10:
    case Kind::Gpx11:
        // A time mark goes out with the symbol TimeStamp and the time the imported file gave
        // it, unchanged (UTC as read, not shifted as a local time), and comes back as one.
        break;
    case Kind::Kml: {
        e.description = KmlCleanDescription(w.description);
        const std::wstring symbol(w.symbol.begin(), w.symbol.end());
        const std::wstring reduced = KmlStyleSymbol(symbol);
        // A time mark's placemark is named after its time and has no style.
        e.symbol = datemark ? "!" : std::string(reduced.begin(), reduced.end());
        break;
    }
    case Kind::Loc:
        // The name's id only repeats the name and stays out; the link's label comes before
        // the description. LOC has no heights.
        e.description = w.description.empty() ? L"" : L"Cache Details" + w.description;
        e.point.altitude = kNoAltitude;
        if (datemark)
            e.symbol = "!";
        break;
    case Kind::Txt:
        break;  // not a case here: TXT files are no fixtures' format (every_format_test.cpp)
    }
    return e;
}

TEST_P(RoundTrip, ExportedListImportsBackIntoTheSameWaypoints)
{
    const Trip &trip = GetParam();
    const std::wstring list = ImportFixture(trip.fixture);
    const ImportedList before = ReadImported(list);
    ASSERT_FALSE(before.waypoints.empty());

    const std::wstring out = folder.Path() + L"\\out\\";
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    auto *item = static_cast<TOURMAP *>(GetCatalogue().FindByPath(kItemCacheList, list));
    ASSERT_NE(item, nullptr);
    const std::wstring extension = roundtrip::Export(trip.kind, out, item);
    const std::wstring stem = path::FileStem(list);
    ASSERT_TRUE(RunImport(out + stem + extension));
    const ImportedList after = ReadImported(out + stem + L".TUR");

    ASSERT_EQ(after.waypoints.size(), before.waypoints.size());
    for (size_t i = 0; i < before.waypoints.size(); ++i) {
        SCOPED_TRACE("waypoint " + std::to_string(i));
        const Waypoint expected = Expected(before.waypoints[i], trip.kind);
        const Waypoint &got = after.waypoints[i];
        EXPECT_EQ(got.name, expected.name);
        EXPECT_EQ(got.description, expected.description);
        EXPECT_EQ(got.symbol, expected.symbol);
        // 14 decimals of a degree hold the position to far below one unit, and reading back
        // rounds: exactly as it went.
        EXPECT_EQ(got.point.latitude, expected.point.latitude);
        EXPECT_EQ(got.point.longitude, expected.point.longitude);
        EXPECT_EQ(got.point.altitude, expected.point.altitude);
        const bool gpx = trip.kind == Kind::Gpx10 || trip.kind == Kind::Gpx11;
        if (gpx && (before.waypoints[i].symbolWord & kSymbolNumberMask) == kSymbolDatemark) {
            EXPECT_EQ(got.symbolWord & kSymbolNumberMask, kSymbolDatemark);
            EXPECT_EQ(got.point.time, expected.point.time);
        }
    }
    if (trip.kind != Kind::Loc) {
        EXPECT_EQ(after.note, trip.kind == Kind::Kml ? KmlCleanDescription(before.note) : before.note);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RoundTrip,
    ::testing::Values(Trip{"PocketQuery10AsGpx10", "gpx/pocket_query_10.gpx", Kind::Gpx10},
                      Trip{"PocketQuery11AsGpx11", "gpx/pocket_query_11.gpx", Kind::Gpx11},
                      Trip{"HandheldMarksAsGpx11", "gpx/handheld_marks.gpx", Kind::Gpx11},
                      Trip{"PocketQuery10AsKml", "gpx/pocket_query_10.gpx", Kind::Kml},
                      Trip{"HandheldMarksAsKml", "gpx/handheld_marks.gpx", Kind::Kml},
                      Trip{"PocketQuery11AsLoc", "gpx/pocket_query_11.gpx", Kind::Loc},
                      Trip{"HandheldMarksAsLoc", "gpx/handheld_marks.gpx", Kind::Loc}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
