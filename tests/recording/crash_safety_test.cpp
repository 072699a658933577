// A recording interrupted at any point stays readable and can be continued: copies of a
// recorded file cut at every word and at random byte offsets walk without error, report a
// prefix of the points, and take new points correctly after the start-up repair.
#include <gtest/gtest.h>

#include <random>

#include "base/file_dialog.h"
#include "geo/catalogue.h"
#include "gps/receiver_slot.h"
#include "tests/recording/recording_support.h"
#include "base/app_state.h"
#include "tours/open_tour.h"
#include "tours/tour_format_ops.h"
#include "tours/track_recording.h"

using namespace rectest;

namespace {

struct Walked {
    std::vector<Event> events;
    std::vector<Event> points;
    WalkEnd end = WalkEnd::None;
    int64_t stopOffset = -1;
    int result = 0;
};

Walked WalkFile(const std::wstring &file)
{
    EventWalker w(file);
    Walked out;
    out.result = Walk(&w);
    out.events = w.events;
    out.points = w.Points();
    out.end = w.walkEnd;
    out.stopOffset = w.stopOffset;
    return out;
}

// Compares word 0 (point number and flag bits), longitude and latitude. The offset, altitude and
// time are left out.
bool SamePoint(const Event &a, const Event &b)
{
    return a.a == b.a && a.b == b.b && a.c == b.c;
}

// Finished cells hold the bytes up to the next cell, and every point lies in the cell
// announced last before it.
void ExpectConsistentCells(const std::vector<Event> &events)
{
    // Points into the events vector, which stays valid because the vector is not changed during
    // the loop.
    const Event *cell = nullptr;
    for (const Event &e : events) {
        if (e.kind == Event::Cell) {
            if (cell) {
                // The length of a cell can be checked once the next one is met, so the last cell
                // gets no length check. Whatever lies between two cells counts, including the
                // RecordingStart and Version of a continued tour.
                EXPECT_EQ(e.offset - cell->offset - kCellRecordBytes, cell->c) << "cell at " << cell->offset;
            }
            cell = &e;
        } else if (e.kind == Event::Point) {
            ASSERT_NE(nullptr, cell) << "point at " << e.offset << " before any cell";
            EXPECT_TRUE(e.b >= cell->a && e.b < cell->a + kCellSpan && e.c >= cell->b && e.c < cell->b + kCellSpan)
                << "point at " << e.offset << " outside its cell";
        }
    }
}

class CrashSafety : public ::testing::Test {
protected:
    void SetUp() override { ResetRecording(store, 6); }
    void TearDown() override { EndRecording(); }

    // A recording of track points over several cells with POIs, texts and a time stamp.
    void Record(const std::wstring &file)
    {
        // The lambda holds its own copy of the path because the hook stays set after Record
        // returns, until EndRecording clears it.
        ui::SetFileDialogHook([file](const ui::FileDialogRequest &) { return std::vector<std::wstring>{file}; });
        ASSERT_TRUE(StartNewTour(nullptr));
        OpenTour *tour = CurrentOpenTour();
        OpenForPoints(*tour);
        for (int i = 0; i < 40; ++i) {
            int32_t lon = kLon + i * 30000, lat = kLat - i * 7000;
            ASSERT_EQ(1, AppendPoint(*tour, lon, lat, 50000 + i, i, false, 0, nullptr, false));
            // True for i = 9, 19, 29 and 39. Each of these rounds adds one more point: a POI with
            // texts in three of them, a time stamp at 19.
            if (i % 10 == 9) {
                GpsSnapshot().smoothedLongitude = lon + 100;
                GpsSnapshot().smoothedLatitude = lat;
                int64_t poi = i == 19 ? -1 : AppendPoiAtCurrentPosition("Flag");
                if (i == 19)
                    ASSERT_TRUE(AddTimeStamp());
                else
                    ASSERT_TRUE(ChangePoiTexts(tour->item, static_cast<int32_t>(poi), L"Cache " + std::to_wstring(i),
                                               L"Under the stone"));
                // AppendPoint needs an open file, so the file is opened and set to its end again
                // before the next round.
                OpenForPoints(*tour);
            }
        }
        StoreAndCloseTourAtShutdown();
    }

    MemoryStore store;
    TempFolder folder;
    MessageRecorder messages;
};

TEST_F(CrashSafety, CutCopiesWalkAsPrefixAndContinue)
{
    std::wstring original = folder.File(L"track.TUR");
    Record(original);
    Walked full = WalkFile(original);
    ASSERT_EQ(1, full.result);
    ASSERT_EQ(WalkEnd::EndOfData, full.end);
    ASSERT_EQ(45u, full.points.size()) << "40 track points, 4 POIs and the last position at exit";
    ExpectConsistentCells(full.events);
    TourBytes bytes = ReadBytes(original);

    std::vector<size_t> cuts;
    for (size_t c = 8; c < bytes.size(); c += 4)
        cuts.push_back(c);
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> anywhere(8, bytes.size() - 1);
    for (int i = 0; i < 40; ++i)
        cuts.push_back(anywhere(random));

    // The receiver has no fix at the exits below: they add no last position, only RecordingEnd.
    GpsSnapshot().position.satellitesUsed = 0;
    std::wstring copy = folder.File(L"cut.TUR");
    const int32_t newLon = kLon - 3 * kCellSpan, newLat = kLat + 2 * kCellSpan;
    for (size_t cut : cuts) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        WriteBytes(copy, bytes, cut);
        Walked part = WalkFile(copy);
        ASSERT_EQ(1, part.result);
        ASSERT_LE(part.points.size(), full.points.size());
        for (size_t i = 0; i < part.points.size(); ++i)
            ASSERT_TRUE(SamePoint(full.points[i], part.points[i])) << "point " << i;
        if (cut < static_cast<size_t>(kNewTourBytes))
            continue;  // the header itself is incomplete

        // The next start continues the cut file.
        store.texts[L"CurTour"] = copy;
        store.words[L"TourPoint"] = static_cast<uint32_t>(part.points.size());
        DiscardOpenTour();
        DestroyCatalogue();
        messages.messages.clear();
        OpenTour *tour = ContinueTourAtStartup();
        ASSERT_NE(nullptr, tour);
        // A torn end is cut, kept next to the tour and named once.
        const bool torn = part.end == WalkEnd::TornRecord;
        const std::wstring kept = copy + L".cut";
        EXPECT_EQ(torn, FileExists(kept));
        if (torn) {
            EXPECT_EQ(ReadBytes(kept), TourBytes(bytes.begin() + static_cast<std::ptrdiff_t>(part.stopOffset),
                                                  bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
            ASSERT_EQ(1u, messages.messages.size());
            EXPECT_NE(std::wstring::npos, messages.messages[0].text.find(kept));
        } else {
            EXPECT_TRUE(messages.messages.empty());
        }
        DeleteFileW(kept.c_str());
        OpenForPoints(*tour);
        ASSERT_EQ(1, AppendPoint(*tour, newLon, newLat, 0, 0, false, 0, nullptr, true));
        StoreAndCloseTourAtShutdown();

        Walked continued = WalkFile(copy);
        ASSERT_EQ(1, continued.result);
        EXPECT_EQ(WalkEnd::EndOfData, continued.end);
        ASSERT_EQ(part.points.size() + 1, continued.points.size());
        for (size_t i = 0; i < part.points.size(); ++i)
            ASSERT_TRUE(SamePoint(part.points[i], continued.points[i])) << "point " << i;
        EXPECT_EQ(newLon, continued.points.back().b);
        EXPECT_EQ(static_cast<int32_t>(part.points.size()),
                  continued.points.back().a & static_cast<int32_t>(kPointNumberMask));
        ExpectConsistentCells(continued.events);
        if (HasFailure())
            break;
    }
}

// A program killed between two stores of the counters: what WriteFile took is in the file, and
// the next start continues the point numbers and the distance from it, not from the counters
// stored some points ago.
TEST_F(CrashSafety, AKilledRecordingContinuesNumbersAndWayFromTheFile)
{
    const std::wstring file = folder.File(L"walk.TUR");
    const std::wstring killed = folder.File(L"killed.TUR");
    GetAppConfig().trackDistance = 1;
    ui::SetFileDialogHook([file](const ui::FileDialogRequest &) { return std::vector<std::wstring>{file}; });
    ASSERT_TRUE(StartNewTour(nullptr));
    GpsFix &fix = GpsSnapshot();
    fix.smoothedLatitude = kLat;
    // 37 points 20 m apart: the counters were last stored with point 25.
    for (int i = 0; i < 37; ++i) {
        fix.smoothedLongitude = kLon + i * 3000;
        RecordTrackPoint();
    }
    OpenTour *tour = CurrentOpenTour();
    ASSERT_EQ(37u, tour->state.pointCounter);
    ASSERT_EQ(25u, store.Word(L"TourPoint"));
    const uint32_t distance = tour->state.distance;
    ASSERT_GT(distance, 700u);
    ASSERT_LT(store.Word(L"Distance"), distance);
    // The kill: the file as the operating system holds it, the counters as last stored.
    WriteBytes(killed, ReadBytes(file));
    const auto words = store.words;
    DiscardOpenTour();
    DestroyCatalogue();
    store.words = words;
    store.texts[L"CurTour"] = killed;

    tour = ContinueTourAtStartup();
    ASSERT_NE(nullptr, tour);
    EXPECT_EQ(37u, tour->state.pointCounter);
    EXPECT_NEAR(static_cast<double>(distance), static_cast<double>(tour->state.distance), 12.0);
    OpenForPoints(*tour);
    ASSERT_EQ(1, AppendPoint(*tour, kLon, kLat + 5000, 0, 0, false, 0, nullptr, true));
    StoreAndCloseTourAtShutdown();
    std::vector<int32_t> numbers;
    for (const Event &e : WalkFile(killed).points)
        numbers.push_back(e.a & static_cast<int32_t>(kPointNumberMask));
    ASSERT_EQ(39u, numbers.size()) << "37 recorded, one more, the last position at exit";
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(static_cast<int32_t>(i), numbers[i]) << "no number given twice";
}

// A torn end longer than the repair may cut is said as not cut, and the file is left as it is.
TEST_F(CrashSafety, ATornEndTooLongToCutIsSaidAndNotContinued)
{
    const std::wstring file = folder.File(L"long.TUR");
    Record(file);
    TourBytes bytes = ReadBytes(file);
    PutWord(bytes, kTagNoteBlock);
    PutWord(bytes, 0);
    PutWord(bytes, 0x7FFFFFF0);
    bytes.resize(bytes.size() + (2 << 20), 0x33);
    WriteBytes(file, bytes);
    DiscardOpenTour();
    DestroyCatalogue();
    store.texts[L"CurTour"] = file;
    messages.messages.clear();

    EXPECT_EQ(nullptr, ContinueTourAtStartup());
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_NE(std::wstring::npos, messages.messages[0].text.find(L"nothing was cut")) << messages.messages[0].text;
    EXPECT_EQ(bytes, ReadBytes(file));
    EXPECT_FALSE(FileExists(file + L".cut"));
    EXPECT_EQ(L"", store.texts[L"CurTour"]);
}

}  // namespace
