// Converting files of old versions to version 9.
#include <gtest/gtest.h>

#include "tests/tours/tour_test_util.h"
#include "tours/tour_parser_variants.h"
#include "views/roadbook.h"

using namespace tourtest;

namespace {

// Builds tour files of old versions, runs TourParserConvert on them and checks the version 9 file
// that takes their place. The converter does its whole work in the constructor and leaves the
// outcome in `converted`, so a test writes a file, constructs the converter and then reads the
// result back with WalkFile or BuildRoadbook. After a success the source stands beside the result
// under its name plus "_old"; that name has to be free before a conversion starts. A conversion
// that fails has to leave the file's bytes and name as they were.
struct OldPoint {
    int32_t lon, lat, altMetres;
    uint32_t speedKmh;
};

// RecordingStart, the attribute block, Version v (unless left out: the oldest files have
// none and are read as version 5), 8-word points (5 words below version 5).
TourBytes OldFile(uint32_t version, const std::vector<OldPoint> &points, bool withPoi,
                  bool withVersion = true)
{
    TourBytes b;
    AppendWordRecord(b, kTagRecordingStart, 1);
    TourAttributes a;
    a.dateText = L"old";
    AppendAttributeBlock(b, a);
    if (withVersion)
        AppendWordRecord(b, kTagVersion, static_cast<int32_t>(version));
    // Taken from `version` even when the Version record is left out, so such a file must be asked
    // for as version 5 to match how it is read.
    const int words = PointWords(version);
    int n = 0;
    for (const OldPoint &p : points) {
        // Nine words are filled, but PutWords writes just the first `words` of them: a version 4
        // point ends after the packed speed word and loses the UTM words. That packed word holds
        // the speed in the low 16 bits, then fix 3 and 6 satellites in a byte each.
        int32_t w[9] = {n++, p.lon, p.lat, p.altMetres,
                        static_cast<int32_t>(p.speedKmh | (3u << 16) | (6u << 24)),
                        111, 222, 32 | ('U' << 16), 0};
        PutWords(b, w, static_cast<size_t>(words));
    }
    if (withPoi) {
        // Needs at least one point, whose position it repeats, and a version whose points have at
        // most eight words, since this array holds no more. The flag 0x40000000 announces the
        // PoiExtra words written right after the point.
        int32_t w[8] = {static_cast<int32_t>(0x40000000u | n), points[0].lon, points[0].lat, 5, 2,
                        0, 0, 0};
        PutWords(b, w, static_cast<size_t>(words));
        const std::vector<int32_t> extra = BuildPoiExtra("OldCache", 0, 3000, 0, 0);
        PutWords(b, extra.data(), extra.size());
    }
    // A last record with a known value: a walk that reports it has read everything before it with
    // the right lengths.
    AppendWordRecord(b, kTagTimeMark, 4242);
    return b;
}

// The cells of a file are consistent: each length reaches the next cell.
void ExpectConsistentCells(const WalkLog &log, const std::string &context)
{
    // A length counts from the end of the 24-byte cell record to the next cell: cells at 100 and
    // 200 give 76. Writing the bound as i + 1 keeps an empty list from wrapping around.
    for (size_t i = 0; i + 1 < log.cells.size(); ++i) {
        EXPECT_EQ(log.cellLengths[i], log.cells[i + 1] - log.cells[i] - 24) << context << " cell " << i;
    }
    if (!log.cells.empty()) {
        // No cell follows the last one, so a converted file leaves its length at 0.
        EXPECT_EQ(log.cellLengths.back(), 0) << context;
    }
}

}  // namespace

TEST(Convert, OldVersionsScaleOnceAndGetTimesThreeSecondsApart)
{
    // The second point lies far enough east to open a new cell and the third stays in that one,
    // which makes two cells. The altitude of -1000 checks that scaling keeps the sign.
    const std::vector<OldPoint> points = {
        {1000, 2000, 523, 12}, {1000 + 116356, 2000, 530, 0}, {1000 + 116356, 2100, -1000, 65}};
    struct Case {
        const char *name;
        uint32_t version;
        bool withVersion;
    };
    const Case cases[] = {{"version 5", 5, true},
                          {"version 6", 6, true},
                          {"no Version record", 5, false}};
    for (const Case &c : cases) {
        const uint32_t version = c.version;
        const std::string context = c.name;
        TempFolder dir;
        const std::wstring path = dir.File(L"old.TUR");
        const TourBytes original = OldFile(version, points, version == 6, c.withVersion);
        WriteBytes(path, original);

        testing::internal::CaptureStdout();
        TourParserConvert convert(path);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(convert.converted) << context;
        EXPECT_EQ(out.rfind("Converting", 0), 0u) << context;
        // Only the version 6 file carries a POI; it counts as a point, so the report says 4 there
        // and 3 in the other cases.
        const size_t poi = version == 6 ? 1 : 0;
        EXPECT_NE(out.find(std::to_string(points.size() + poi) + " points converted."),
                  std::string::npos)
            << context;
        EXPECT_EQ(ReadBytes(path + L"_old"), original) << context;

        const WalkLog log = WalkFile(path);
        ASSERT_EQ(log.points.size(), points.size() + poi) << context;
        EXPECT_EQ(log.events[1], "D 48") << context << ": header copied";
        ASSERT_GE(log.events.size(), 3u) << context;
        // The third event in every case: the file without a Version record must gain one here, or
        // its points would be read in the old layout.
        EXPECT_EQ(log.events[2], "V 9") << context << ": before the first point";
        for (size_t i = 0; i < points.size(); ++i) {
            const TourPointRecord &p = log.points[i];
            EXPECT_EQ(p.longitude, points[i].lon) << context;
            EXPECT_EQ(p.latitude, points[i].lat) << context;
            // Metres become hundredths of a metre: 523 is stored as 52300.
            EXPECT_EQ(p.altitude, points[i].altMetres * 100) << context;
            // The speed is scaled by ten inside its 16 bits, 65 becoming 650, without spilling
            // into the fix and satellite bytes above.
            EXPECT_EQ(p.speedFixSats & 0xFFFF, points[i].speedKmh * 10) << context;
            EXPECT_EQ(p.speedFixSats >> 16, (3u | (6u << 8))) << context << ": fix and satellites kept";
            EXPECT_EQ(p.utmEasting, 111) << context << ": UTM words kept from version 5 on";
            if (i > 0) {
                // The old points bring no times, so the converter gives each one a time three
                // seconds after the point before it.
                EXPECT_EQ(p.time, log.points[i - 1].time + 3) << context;
            }
        }
        ExpectConsistentCells(log, context);
        // The POI lies back in the first cell: a third cell.
        EXPECT_EQ(log.cells.size(), version == 6 ? 3u : 2u) << context << ": cells rebuilt";
        EXPECT_EQ(log.events.back(), "T 4242") << context;
        if (poi) {
            ASSERT_EQ(log.pois.size(), 1u);
            EXPECT_EQ(PoiSymbolName(log.pois[0].data(), 9), "OldCache");
            // 3000 - 16 + 2056 gives 5040: the offset is adjusted, not copied as it stands.
            EXPECT_EQ(log.pois[0][1], 3000 - 4 * 4 + 2056) << "name offset moved by the rule";
            // The POI is the fourth point and takes part in the three-second steps like the
            // others.
            EXPECT_EQ(log.points[3].time, log.points[2].time + 3);
        }

        // A converted file converts again without scaling twice.
        DeleteFileW((path + L"_old").c_str());
        testing::internal::CaptureStdout();
        TourParserConvert again(path);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(again.converted);
        const WalkLog twice = WalkFile(path);
        ASSERT_EQ(twice.points.size(), log.points.size());
        // Still 52300 for the first point; scaling a second time would give 5230000.
        EXPECT_EQ(twice.points[0].altitude, points[0].altMetres * 100);
        EXPECT_EQ(twice.points[0].time, log.points[0].time) << "times of version 9 points stay";
    }
}

TEST(Convert, VersionFourGetsUtmWords)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"v4.TUR");
    // 48.5 N, 11 E: zone 32, band U.
    const int32_t lat = static_cast<int32_t>(48.5 * 1745329.2519943295);
    const int32_t lon = static_cast<int32_t>(11.0 * 1745329.2519943295);
    // Version 4 points end before the UTM words, so the values checked below must be computed from
    // longitude and latitude.
    WriteBytes(path, OldFile(4, {{lon, lat, 500, 10}}, false));
    testing::internal::CaptureStdout();
    TourParserConvert convert(path);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(convert.converted);
    const WalkLog log = WalkFile(path);
    ASSERT_EQ(log.points.size(), 1u);
    const TourPointRecord &p = log.points[0];
    EXPECT_EQ(p.utmZoneBand, 32 | ('U' << 16));
    // The tolerance of 3 leaves room for rounding in the projection and in the stored coordinates.
    EXPECT_NEAR(p.utmEasting, 647740, 3);
    EXPECT_NEAR(p.utmNorthing, 5373807, 3);
    EXPECT_EQ(p.altitude, 50000);
}

TEST(Convert, FilesThatCannotBeConvertedStayWhereTheyAre)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"bad.TUR");
    const TourBytes notATour = {1, 2, 3, 4, 5, 6, 7, 8};
    WriteBytes(path, notATour);
    testing::internal::CaptureStdout();
    {
        TourParserConvert convert(path);
        EXPECT_FALSE(convert.converted);
    }
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ReadBytes(path), notATour);
    // No "_old" file may remain: the name has to be free for a later try.
    EXPECT_EQ(GetFileAttributesW((path + L"_old").c_str()), INVALID_FILE_ATTRIBUTES);

    // An earlier "_old" file is never replaced.
    const std::wstring other = dir.File(L"other.TUR");
    // A file that converts by itself, so that the occupied "_old" name is the only thing that can
    // stop it.
    const TourBytes tour = OldFile(5, {{1, 2, 3, 4}}, false);
    WriteBytes(other, tour);
    WriteBytes(other + L"_old", notATour);
    {
        TourParserConvert convert(other);
        EXPECT_FALSE(convert.converted);
    }
    EXPECT_EQ(ReadBytes(other), tour);
    EXPECT_EQ(ReadBytes(other + L"_old"), notATour);

    // A file that moves aside but cannot then be opened for the walk goes back to its name:
    // another program holds it without sharing reading or writing.
    const std::wstring locked = dir.File(L"locked.TUR");
    WriteBytes(locked, tour);
    // FILE_SHARE_DELETE lets the rename succeed while this handle is open. Without it the file
    // could not be moved at all, and the way back to its name would not be tested.
    HANDLE holder = CreateFileW(locked.c_str(), GENERIC_READ, FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    bool converted = true;
    testing::internal::CaptureStdout();
    {
        TourParserConvert convert(locked);
        converted = convert.converted;
    }
    testing::internal::GetCapturedStdout();
    // Must come before the file is read again, because the handle shares no reading.
    CloseHandle(holder);
    EXPECT_FALSE(converted);
    EXPECT_EQ(ReadBytes(locked), tour);
    EXPECT_EQ(GetFileAttributesW((locked + L"_old").c_str()), INVALID_FILE_ATTRIBUTES);
}

// A current file converted again: a track point made into a waypoint now stands in its
// place, ahead of the texts that were appended for it; every text still belongs to its point.
TEST(Convert, TextsStayWithTheirPointsWhenRecordsMove)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"v9.TUR");
    TourImage image = NewImage();
    image.AddPoint(MakePoint(0, 1000, 2000));
    // The record's offset in the file, by which ConvertToPoi finds the point.
    const size_t track = image.AddPoint(MakePoint(1, 1100, 2000));
    AddPoi(image, MakePoint(2, 1200, 2000), "Cache", L"Second", L"Text two");
    image.AddPoint(MakePoint(3, 1000 + 116356, 2000));
    image.StoreBox();
    WriteBytes(path, image.bytes);
    // The end of the file before the change. The waypoint made from the track point is appended
    // here, so this is the offset under which its texts are set.
    const size_t copyAt = image.size();
    {
        TOURMAP item(L"v9", path);
        ASSERT_TRUE(item.OpenFile(TourFileMode::OpenOrCreate));
        ASSERT_TRUE(ConvertToPoi(&item, static_cast<int32_t>(track), "Stage"));
        item.file.Close();
        ASSERT_TRUE(ChangePoiTexts(&item, static_cast<int32_t>(copyAt), L"First", L"Text one"));
        ASSERT_TRUE(SetTourNote(&item, L"The tour note"));
    }

    testing::internal::CaptureStdout();
    bool converted = false;
    {
        TourParserConvert convert(path);
        converted = convert.converted;
    }
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(converted);

    TOURMAP item(L"v9", path);
    RoadbookList list;
    BuildRoadbook(&item, list);
    ASSERT_EQ(list.count, 2);
    const RoadbookEntry *first = RoadbookEntryAt(list, 0);
    const RoadbookEntry *second = RoadbookEntryAt(list, 1);
    // "Stage" was written behind "Cache" but comes first now: the conversion has put it where its
    // track point stood, at longitude 1100.
    EXPECT_EQ(first->symbolName, std::optional<std::string>("Stage"));
    EXPECT_EQ(first->position.longitude, 1100);
    EXPECT_EQ(first->name, std::optional<std::wstring>(L"First"));
    EXPECT_EQ(RoadbookDescription(*first), std::optional<std::wstring>(L"Text one"));
    EXPECT_EQ(second->name, std::optional<std::wstring>(L"Second"));
    EXPECT_EQ(RoadbookDescription(*second), std::optional<std::wstring>(L"Text two"));
    EXPECT_EQ(GetTourNote(&item), L"The tour note");
    // Four points went in and four come out: the track point and the waypoint made from it count
    // as one.
    EXPECT_EQ(WalkFile(path).points.size(), 4u);
}
