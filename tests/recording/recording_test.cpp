// Recording into tour files: new files, the marks before the first point, cells, the point
// buffer and the counters, closing, pausing, and continuing a tour after an exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <memory>
#include <regex>
#include <thread>
#include <vector>

#include "base/app_state.h"
#include "base/file_dialog.h"
#include "base/resource_instance.h"
#include "geo/catalogue.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "tests/recording/recording_support.h"
#include "tours/open_tour.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

using namespace rectest;

namespace {

// A second place several cells away.
constexpr int32_t kFarLon = kLon + 5 * kCellSpan;

// The fixture puts the process-wide recording state into a known form around each test and offers
// the two sorts of tour the tests compare. Recorded goes through StartNewTour and yields the
// current open tour, while ImportTarget returns a separate tour that the caller owns. Walked reads
// the file back from disk, so expectations built on it rest on what was really written and not on
// what a tour still holds in memory.
class RecordingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetRecording(store, 7);
        // ResetRecording has just replaced the whole snapshot with an empty one that has a 3-D
        // fix, so the position must be set after that call. The closing point of a recording is
        // taken from here, which is why the Close and Continue tests look for kLon at the end of
        // their files.
        GpsFix &fix = GpsSnapshot();
        fix.smoothedLongitude = kLon;
        fix.smoothedLatitude = kLat;
        fix.smoothedAltitude = 52000;
        fix.smoothedSpeed = 100;  // cm/s
    }
    void TearDown() override { EndRecording(); }

    // An import target: no GPS source, the file stays open.
    std::unique_ptr<OpenTour> ImportTarget(const std::wstring &file)
    {
        return OpenTourFile(nullptr, file, 0, kItemCacheList, nullptr);
    }

    // The "New Tour" command answered with `file`; the tour's file is opened for appending
    // ordinary points, as a track collector would.
    OpenTour *Recorded(const std::wstring &file, bool openFile = true)
    {
        // The path is captured by value because the hook outlives this call. It stays set until
        // another hook replaces it or EndRecording removes it.
        ui::SetFileDialogHook([file](const ui::FileDialogRequest &) { return std::vector<std::wstring>{file}; });
        EXPECT_TRUE(StartNewTour(nullptr));
        OpenTour *tour = CurrentOpenTour();
        // EXPECT_TRUE does not stop on failure, so the tour can still be null here. The null is
        // handed on, and callers assert on the result before they use it.
        if (tour && openFile)
            OpenForPoints(*tour);
        return tour;
    }

    // A walker built from the path sees just the bytes in the file. Points waiting in a tour's
    // buffer are missing from the result, which the buffer and counter tests use to tell when
    // points were handed over.
    static std::vector<Event> Walked(const std::wstring &file, WalkEnd *end = nullptr)
    {
        EventWalker w(file);
        EXPECT_EQ(1, Walk(&w));
        if (end)
            *end = w.walkEnd;
        return w.events;
    }

    // Holds for files written in one go, which start with exactly two records before any cell or
    // mark. With fewer than two events the loop does not run and the list is empty.
    static std::vector<Event::Kind> KindsAfterHeader(const std::vector<Event> &events)
    {
        std::vector<Event::Kind> out;
        for (size_t i = 2; i < events.size(); ++i)  // after RecordingStart and Version
            out.push_back(events[i].kind);
        return out;
    }

    // SetTourSettings gets the address of this member. EndRecording sets the settings back to null
    // in TearDown, which runs before the members are destroyed, so no pointer to the store is left
    // behind.
    MemoryStore store;
    TempFolder folder;
    // Its hook is in place from before SetUp until after TearDown, so a message raised while a
    // tour is discarded is recorded too and does not wait for a user.
    MessageRecorder messages;
};

// Checks the bytes a new tour starts with and what else StartNewTour must leave behind: the
// catalogue entry, the stored file name and a closed file. The file is deliberately not opened by
// Recorded, since that would hide whether StartNewTour had closed it.
TEST_F(RecordingTest, NewTourFileHoldsHeaderAndVersionOnly)
{
    OpenTour *tour = Recorded(folder.File(L"walk.TUR"), false);
    ASSERT_NE(nullptr, tour);
    TourBytes bytes = ReadBytes(folder.File(L"walk.TUR"));
    ASSERT_EQ(static_cast<size_t>(kNewTourBytes), bytes.size());
    EXPECT_EQ(kTagRecordingStart, WordAt(bytes, 0));
    EXPECT_EQ(kTagVersion, WordAt(bytes, 112));
    EXPECT_EQ(9, WordAt(bytes, 116));
    // The mask picks out one byte of the header word, so the other bits of that word may hold
    // anything.
    EXPECT_EQ(kHeaderCacheListFlag, WordAt(bytes, 24) & 0xFF00);

    // The recorded tour is listed, named after its file, and the settings name it.
    EXPECT_EQ(tour->item, GetCatalogue().heads[kItemCacheList]);
    EXPECT_EQ(tour->item, GetCatalogue().recordingItem);
    EXPECT_EQ(L"walk", tour->item->name);
    EXPECT_EQ(kDisplayKeyDefault, tour->item->displaySlots[0]);
    EXPECT_TRUE(std::regex_match(std::string(tour->item->dateText.begin(), tour->item->dateText.end()),
                                 std::regex(R"(\d{4}/\d\d/\d\d \d\d:\d\d:\d\d)")));
    EXPECT_EQ(folder.File(L"walk.TUR"), store.texts[L"CurTour"]);
    // Word answers 0xDEADBEEF for a missing value, so a zero here proves that the counter was
    // written and is not merely absent.
    EXPECT_EQ(0u, store.Word(L"TourPoint"));
    EXPECT_FALSE(tour->item->file.valid());
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(RecordingTest, ImportTargetIsCreatedAnewUnlessItIsAnExistingTour)
{
    // A target of another kind gets ".TUR" appended and replaces what was there.
    std::wstring replaced = folder.File(L"list.gpx.TUR");
    // The old content is larger than a new tour file and is not a tour. The size check below would
    // fail if the file were opened without being truncated.
    WriteBytes(replaced, TourBytes(300, 0x55), 300);
    std::unique_ptr<OpenTour> tour = OpenTourFile(nullptr, folder.File(L"list.gpx"), 0, kItemCacheList, nullptr);
    EXPECT_EQ(replaced, tour->item->path);
    EXPECT_TRUE(tour->item->file.valid());
    EXPECT_EQ(static_cast<size_t>(kNewTourBytes), ReadBytes(replaced).size());

    // An existing tour file is only registered: nothing is appended, nothing replaced.
    std::wstring existing = folder.File(L"old.TUR");
    {
        // The first target lives in a block of its own, so it is gone before the file is read and
        // opened a second time. Its colour 5 reaches the later tour by way of the header in the
        // file.
        std::unique_ptr<OpenTour> first = ImportTarget(existing);
        first->item->colourIndex = 5;
        ASSERT_TRUE(WriteTourHeader(first->item, true, false));
    }
    TourBytes before = ReadBytes(existing);
    // With kKeepColour the colour comes from the existing header. Compare the byte-for-byte check
    // that follows: registering must not even add the RecordingStart and Version that a continued
    // recording gets.
    tour = OpenTourFile(nullptr, existing, kKeepColour, kItemCacheList, nullptr);
    EXPECT_EQ(before, ReadBytes(existing));
    EXPECT_EQ(5, tour->item->colourIndex);
    EXPECT_FALSE(tour->item->file.valid());
}

// What precedes the first point of a tour.
struct FirstPointCase {
    const char *name;
    bool recorded;
    bool poi;
    // The kinds that follow RecordingStart and Version, in file order. The whole list is compared,
    // so an additional record fails the test as much as a missing one.
    std::vector<Event::Kind> expected;
    bool flush = true;  // the flush flag of the append
};

class FirstPoint : public RecordingTest, public ::testing::WithParamInterface<FirstPointCase> {};

// A cell comes first in every case. An ordinary point then brings a time mark, and in a recording
// also the fix information; a POI brings neither. The same sequence of calls serves all cases, so
// differences in the result come from the kind of tour, the kind of point and the flush flag.
TEST_P(FirstPoint, MarksPrecedeOrdinaryPointsOnly)
{
    const FirstPointCase &c = GetParam();
    std::wstring file = folder.File(L"first.TUR");
    std::unique_ptr<OpenTour> import;
    OpenTour *tour = nullptr;
    if (c.recorded) {
        tour = Recorded(file);
    } else {
        import = ImportTarget(file);
        tour = import.get();
    }
    ASSERT_NE(nullptr, tour);
    ASSERT_EQ(1, AppendPoint(*tour, kLon, kLat, 1000, 5, c.poi, 0, nullptr, c.flush));
    // A POI is two records: the point from AppendPoint and the part added here. The order of the
    // calls is the order in the file, and the unflushed case shows that the buffered point has to
    // go out before this part is written.
    if (c.poi) {
        ASSERT_TRUE(AppendPoiExtra(tour->item, "Flag", 0, 0, 0));
    }
    // An unflushed point of an import would otherwise still be in the buffer when the file is
    // walked.
    WriteOutPoints(*tour);
    std::vector<Event> events = Walked(file);
    EXPECT_EQ(c.expected, KindsAfterHeader(events));
}

INSTANTIATE_TEST_SUITE_P(
    Recording, FirstPoint,
    ::testing::Values(
        FirstPointCase{"RecordedPoint", true, false,
                       {Event::Cell, Event::TimeMark, Event::FixInfo, Event::Point}},
        FirstPointCase{"RecordedPoi", true, true, {Event::Cell, Event::Point, Event::Poi}},
        FirstPointCase{"ImportedPoint", false, false, {Event::Cell, Event::TimeMark, Event::Point}},
        FirstPointCase{"ImportedPoi", false, true, {Event::Cell, Event::Point, Event::Poi}},
        // The waypoint part follows its point in the file even when the point was not flushed.
        FirstPointCase{"ImportedPoiUnflushed", false, true, {Event::Cell, Event::Point, Event::Poi}, false}),
    [](const ::testing::TestParamInfo<FirstPointCase> &info) { return std::string(info.param.name); });

// Three points separate the sources of a point's words. The first takes speed 77 from the
// arguments although the snapshot says 100, the second follows a snapshot without satellites, and
// the third takes its values from a source record while the position arguments are zero.
TEST_F(RecordingTest, PointWordsComeFromArgumentsSnapshotAndSourceRecord)
{
    OpenTour *tour = Recorded(folder.File(L"words.TUR"));
    ASSERT_NE(nullptr, tour);
    ASSERT_EQ(1, AppendPoint(*tour, kLon, kLat, 1234, 77, false, kPointSegmentStart, nullptr, true));
    GpsSnapshot().position.satellitesUsed = 0;
    ASSERT_EQ(1, AppendPoint(*tour, kLon + 10, kLat, 1234, 78, false, 0, nullptr, true));
    TourPointRecord source;
    source.longitude = kLon + 20;
    source.latitude = kLat + 20;
    source.altitude = 4321;
    // The word packs satellites into the top byte, the fix mode into the next and the speed into
    // the low 16 bits. Here that is 9, 1 and 321. The fix mode is 1 on purpose: the stored point
    // must show 3, so copying the word unchanged would fail.
    source.speedFixSats = (9u << 24) | (1u << 16) | 321u;
    source.time = 1000;
    ASSERT_EQ(1, AppendPoint(*tour, 0, 0, 0, 0, false, 0, &source, true));

    std::vector<Event> points;
    for (const Event &e : Walked(folder.File(L"words.TUR")))
        if (e.kind == Event::Point)
            points.push_back(e);
    ASSERT_EQ(3u, points.size());
    EXPECT_EQ(static_cast<int32_t>(kPointSegmentStart | 0u), points[0].a);
    EXPECT_EQ(1234, points[0].point.altitude);
    EXPECT_EQ((7u << 24) | (3u << 16) | 77u, points[0].point.speedFixSats);
    EXPECT_NE(0, points[0].point.utmZoneBand & 0xFF);
    // No satellites in the snapshot: bit 31, and the point number counts on.
    EXPECT_EQ(static_cast<int32_t>(kPointNoSatellites | 1u), points[1].a);
    // A source record gives position, altitude, satellites, speed and time; fix mode 3.
    EXPECT_EQ(2, points[2].a);
    // The snapshot still has no satellites at this point, yet word 0 is a plain 2 without the flag
    // of the point before. With a source record, its own 9 satellites count and not the
    // receiver's.
    EXPECT_EQ(kLon + 20, points[2].b);
    EXPECT_EQ(4321, points[2].point.altitude);
    EXPECT_EQ((9u << 24) | (3u << 16) | 321u, points[2].point.speedFixSats);
    EXPECT_EQ(1000u, points[2].point.time);
}

// A refused append returns 0, leaves the file as it was and uses up no point number. Of the three
// calls just the POI succeeds, so the counter ends at 1.
TEST_F(RecordingTest, NothingIsAppendedWithoutPositionOrOpenFile)
{
    std::wstring file = folder.File(L"none.TUR");
    std::unique_ptr<OpenTour> tour = ImportTarget(file);
    EXPECT_EQ(0, AppendPoint(*tour, 0, 0, 0, 0, false, 0, nullptr, true));
    // A POI may lie at 0/0.
    EXPECT_EQ(1, AppendPoint(*tour, 0, 0, 0, 0, true, 0, nullptr, true));
    size_t size = ReadBytes(file).size();
    tour->item->file.Close();
    EXPECT_EQ(0, AppendPoint(*tour, kLon, kLat, 0, 0, false, 0, nullptr, true));
    EXPECT_EQ(size, ReadBytes(file).size());
    EXPECT_EQ(1u, tour->state.pointCounter);
}

// The two ages lie on either side of 600 seconds. The recent one keeps 10 seconds of room, because
// the clock may move on between reading it here and appending the point.
TEST_F(RecordingTest, TimeMarkAfterTenMinutesOnly)
{
    struct Row {
        const char *name;
        TourTime ago;
        bool mark;
    } rows[] = {{"recent", 590, false}, {"old", 700, true}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        std::wstring file = folder.File(std::wstring(r.name, r.name + strlen(r.name)) + L".TUR");
        std::unique_ptr<OpenTour> tour = ImportTarget(file);
        TourTime now = CurrentTourTime();
        // The time of the last mark is shared state outside the tour, so each row sets it anew.
        // Otherwise the mark written for one row would decide the next.
        SetLastTimeMark(now - r.ago);
        ASSERT_EQ(1, AppendPoint(*tour, kLon, kLat, 0, 0, false, 0, nullptr, true));
        std::vector<Event::Kind> kinds = KindsAfterHeader(Walked(file));
        bool marked = std::find(kinds.begin(), kinds.end(), Event::TimeMark) != kinds.end();
        EXPECT_EQ(r.mark, marked);
        // A new mark stores the time of the append, which can be later than the time read above,
        // hence the comparison with "at least". Without a mark the stored time must be untouched.
        if (r.mark)
            EXPECT_GE(LastTimeMark(), now);
        else
            EXPECT_EQ(now - r.ago, LastTimeMark());
    }
}

// Four points give three cells, since the second point lies in the cell of the first. A cell's
// length is not known when it is announced, so it starts as 0 and is filled in when the next cell
// begins.
TEST_F(RecordingTest, CellsAreAnnouncedPatchedAndWidenTheBox)
{
    std::wstring file = folder.File(L"cells.TUR");
    std::unique_ptr<OpenTour> tour = ImportTarget(file);
    tour->timeMarks = 0;
    const int32_t positions[][2] = {
        {kLon, kLat}, {kLon + 5, kLat + 5}, {kFarLon, kLat}, {-kCellSpan, -kCellSpan}};
    for (const auto &p : positions)
        ASSERT_EQ(1, AppendPoint(*tour, p[0], p[1], 0, 0, false, 0, nullptr, false));
    WriteOutPoints(*tour);

    std::vector<Event> cells, points;
    for (const Event &e : Walked(file)) {
        if (e.kind == Event::Cell)
            cells.push_back(e);
        if (e.kind == Event::Point)
            points.push_back(e);
    }
    ASSERT_EQ(3u, cells.size());
    ASSERT_EQ(4u, points.size());
    // Each finished cell holds the bytes up to the next cell; the last one is still open.
    EXPECT_EQ(cells[1].offset - cells[0].offset - kCellRecordBytes, cells[0].c);
    EXPECT_EQ(cells[2].offset - cells[1].offset - kCellRecordBytes, cells[1].c);
    EXPECT_EQ(0, cells[2].c);
    EXPECT_EQ(CellLow(kLon), cells[0].a);
    // An exact negative multiple of the span starts its own cell.
    EXPECT_EQ(-kCellSpan, cells[2].a);
    EXPECT_EQ(-kCellSpan, cells[2].b);

    // A fresh item takes the box from the header on disk. The last comparison then shows that the
    // file and the open tour's item agree.
    TOURMAP reread(L"", file);
    ASSERT_TRUE(ReadTourHeader(&reread, true));
    EXPECT_EQ(-kCellSpan, reread.boundingBox.left);
    EXPECT_EQ(-kCellSpan, reread.boundingBox.bottom);
    // The box covers whole cells, not just the points in them. Its right and top edges are
    // inclusive, so a cell that starts at x reaches to x + kCellSpan - 1.
    EXPECT_EQ(CellLow(kFarLon) + kCellSpan - 1, reread.boundingBox.right);
    EXPECT_EQ(CellLow(kLat) + kCellSpan - 1, reread.boundingBox.top);
    EXPECT_EQ(reread.boundingBox, tour->item->boundingBox);
}

size_t PointCount(const std::vector<Event> &events)
{
    return static_cast<size_t>(std::count_if(events.begin(), events.end(),
                                             [](const Event &e) { return e.kind == Event::Point; }));
}

TEST_F(RecordingTest, ImportBufferGoesOutWhenFull)
{
    std::wstring file = folder.File(L"buffer.TUR");
    std::unique_ptr<OpenTour> tour = ImportTarget(file);
    tour->timeMarks = 0;
    // 112 points fit into the 4096-byte buffer; the 113th fills it.
    for (int i = 0; i < 112; ++i)
        ASSERT_EQ(1, AppendPoint(*tour, kLon + i, kLat, 0, 0, false, 0, nullptr, false));
    EXPECT_EQ(0u, PointCount(Walked(file)));
    // A point takes 9 words, or 36 bytes, so 112 points are 4032 bytes. The next one makes 4068
    // and leaves 28 bytes, too few for another point, so the buffer is written out and the count
    // returns to 0. The cell record is not part of this count.
    EXPECT_EQ(112 * 9, tour->bufferedWords);
    ASSERT_EQ(1, AppendPoint(*tour, kLon, kLat, 0, 0, false, 0, nullptr, false));
    EXPECT_EQ(113u, PointCount(Walked(file)));
    EXPECT_EQ(0, tour->bufferedWords);
    // The flush flag hands over what is buffered.
    ASSERT_EQ(1, AppendPoint(*tour, kLon, kLat, 0, 0, false, 0, nullptr, false));
    ASSERT_EQ(1, AppendPoint(*tour, kLon, kLat, 0, 0, false, 0, nullptr, true));
    EXPECT_EQ(115u, PointCount(Walked(file)));
}

// Every 25th point of a recording syncs the file and stores the counters; an import target
// never writes the counters, which belong to the running recording.
TEST_F(RecordingTest, CountersAreStoredEveryTwentyFivePointsByTheRecordingOnly)
{
    std::wstring recordedFile = folder.File(L"rec.TUR");
    OpenTour *tour = Recorded(recordedFile);
    ASSERT_NE(nullptr, tour);
    // A value no append here would store. The 0 expected next therefore shows that the very first
    // point stores the counters.
    store.words[L"TourPoint"] = 999;

    ASSERT_EQ(1, AppendPoint(*tour, kLon, kLat, 0, 0, false, 0, nullptr, false));
    EXPECT_EQ(0u, store.Word(L"TourPoint"));
    EXPECT_EQ(tour->state.startTime, store.Word(L"Duration"));
    for (int i = 1; i < 25; ++i)
        ASSERT_EQ(1, AppendPoint(*tour, kLon + i, kLat, 0, 0, false, 0, nullptr, false));
    EXPECT_EQ(0u, store.Word(L"TourPoint"));
    // Every recorded point is handed to the file at once.
    EXPECT_EQ(25u, PointCount(Walked(recordedFile)));
    // This is the 26th point and has number 25. The counters are stored with numbers 0 and 25, and
    // the stored value is the number of the point itself, so the file already holds one point more
    // than the counter says.
    ASSERT_EQ(1, AppendPoint(*tour, kLon, kLat, 0, 0, false, 0, nullptr, false));
    EXPECT_EQ(25u, store.Word(L"TourPoint"));
    // The file holds every point the stored counter accounts for.
    EXPECT_EQ(26u, PointCount(Walked(recordedFile)));

    store.words[L"TourPoint"] = 7;
    store.words[L"Duration"] = 8;
    store.words[L"Distance"] = 9;
    // The assignments above go straight into the map and do not pass through WriteWord, so the
    // write count moves only if the code under test stores a word.
    int writes = store.wordWrites;
    std::unique_ptr<OpenTour> import = ImportTarget(folder.File(L"import.TUR"));
    // Sixty points pass the numbers 0, 25 and 50, at which a recording would have stored its
    // counters.
    for (int i = 0; i < 60; ++i)
        ASSERT_EQ(1, AppendPoint(*import, kLon + i, kLat, 0, 0, false, 0, nullptr, false));
    // Closing an import must also leave "CurTour" alone, as it still names the recording that is
    // open at the same time.
    CloseTour(*import);
    EXPECT_EQ(writes, store.wordWrites);
    EXPECT_EQ(7u, store.Word(L"TourPoint"));
    EXPECT_EQ(8u, store.Word(L"Duration"));
    EXPECT_EQ(9u, store.Word(L"Distance"));
    EXPECT_EQ(recordedFile, store.texts[L"CurTour"]);
}

struct CloseCase {
    const char *name;
    bool paused;
    std::vector<Event::Kind> tail;  // records after the time stamp POI
};

class Close : public RecordingTest, public ::testing::WithParamInterface<CloseCase> {};

// Closing a running recording adds the receiver's last position and a RecordingEnd, while a paused
// one gets neither. In both cases the stored tour name is emptied, the file is closed and the
// catalogue no longer has a recording item.
TEST_P(Close, LastPointAndEndOnlyWhenNotPaused)
{
    const CloseCase &c = GetParam();
    std::wstring file = folder.File(L"close.TUR");
    TourTime before = CurrentTourTime();
    OpenTour *tour = Recorded(file, false);
    ASSERT_NE(nullptr, tour);
    // The file was left closed, so AddTimeStamp has to open it by itself. Its POI brings no time
    // mark, which is why the running case still expects a TimeMark before the last point.
    ASSERT_TRUE(AddTimeStamp());
    SetPaused(c.paused);
    tour->state.distance = 4242;
    CloseTour(*tour);

    std::vector<Event> events = Walked(file);
    auto poi = std::find_if(events.begin(), events.end(), [](const Event &e) { return e.kind == Event::Poi; });
    ASSERT_NE(events.end(), poi);
    EXPECT_EQ(static_cast<int32_t>(0xC0000000u | kSymbolDatemark), poi->a);
    std::vector<Event::Kind> tail;
    for (auto it = poi + 1; it != events.end(); ++it)
        tail.push_back(it->kind);
    EXPECT_EQ(c.tail, tail);
    if (!c.paused) {
        EXPECT_EQ(kLon, events[events.size() - 2].b);
        EXPECT_EQ(4242, events.back().a);
        // The duration counts from the start of this recording.
        EXPECT_GE(tour->state.startTime, before);
        // The third word of RecordingEnd minus the duration in the second gives the start. With a
        // start of 1000 and a duration of 60, for example, the third word is 1060.
        EXPECT_EQ(tour->state.startTime, static_cast<TourTime>(events.back().c - events.back().b));
    }
    EXPECT_EQ(L"", store.texts[L"CurTour"]);
    EXPECT_FALSE(tour->item->file.valid());
    EXPECT_EQ(nullptr, GetCatalogue().recordingItem);
}

INSTANTIATE_TEST_SUITE_P(Recording, Close,
                         ::testing::Values(CloseCase{"Running", false, {Event::TimeMark, Event::Point, Event::RecordingEnd}},
                                           CloseCase{"Paused", true, {}}),
                         [](const ::testing::TestParamInfo<CloseCase> &info) { return std::string(info.param.name); });

// The answer tells the caller whether it may go on: true at once when no tour is open, false after
// No with the tour still open, and true after Yes with the tour closed. Yes also clears the paused
// state set below.
TEST_F(RecordingTest, AskCloseTourAsksOnlyWhenATourIsOpen)
{
    EXPECT_TRUE(AskCloseTour(nullptr));
    EXPECT_TRUE(messages.messages.empty());

    OpenTour *tour = Recorded(folder.File(L"ask.TUR"), false);
    ASSERT_NE(nullptr, tour);
    SetPaused(true);
    messages.Answer(IDNO);
    EXPECT_FALSE(AskCloseTour(nullptr));
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_NE(std::wstring::npos, messages.messages[0].text.find(L"ask"));
    EXPECT_EQ(LoadText(40139), messages.messages[0].caption);
    // The masks leave the button set and the default button and drop the icon bits. With
    // MB_DEFBUTTON2 the default answer is No.
    EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_DEFBUTTON2),
              messages.messages[0].flags & (MB_TYPEMASK | MB_DEFMASK));
    EXPECT_EQ(tour, CurrentOpenTour());

    messages.Answer(IDYES);
    EXPECT_TRUE(AskCloseTour(nullptr));
    EXPECT_EQ(nullptr, CurrentOpenTour());
    EXPECT_FALSE(IsPaused());
    EXPECT_EQ(L"", store.texts[L"CurTour"]);
}

// An empty list from the hook stands for a cancelled dialog. The request is kept to check what the
// user would have been offered, and afterwards neither an open tour nor a catalogue entry may
// exist.
TEST_F(RecordingTest, StartNewTourOffersDefaultNameAndStopsWhenCancelled)
{
    std::vector<ui::FileDialogRequest> requests;
    ui::SetFileDialogHook([&](const ui::FileDialogRequest &r) {
        requests.push_back(r);
        return std::vector<std::wstring>{};
    });
    EXPECT_FALSE(StartNewTour(nullptr));
    ASSERT_EQ(1u, requests.size());
    EXPECT_TRUE(requests[0].save);
    EXPECT_EQ(LoadText(61), requests[0].caption);
    EXPECT_EQ(LoadText(62), requests[0].filter);
    std::wstring n = requests[0].fileName;
    EXPECT_TRUE(std::regex_match(std::string(n.begin(), n.end()), std::regex(R"(CL\d{4}-\d\d-\d\d_\d\d-\d\d\.TUR)")))
        << std::string(n.begin(), n.end());
    EXPECT_EQ(nullptr, CurrentOpenTour());
    EXPECT_EQ(nullptr, GetCatalogue().heads[kItemCacheList]);
}

TEST_F(RecordingTest, StartNewTourReportsAFileThatCannotBeWritten)
{
    // A folder that is a file cannot hold the tour.
    std::wstring blocker = folder.File(L"blocker");
    WriteBytes(blocker, TourBytes(4, 0), 4);
    std::wstring file = blocker + L"\\new.TUR";
    ui::SetFileDialogHook([file](const ui::FileDialogRequest &) { return std::vector<std::wstring>{file}; });
    EXPECT_FALSE(StartNewTour(nullptr));
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_NE(std::wstring::npos, messages.messages[0].text.find(file));
    EXPECT_EQ(LoadText(40091), messages.messages[0].caption);
    EXPECT_EQ(nullptr, CurrentOpenTour());
    EXPECT_EQ(nullptr, GetCatalogue().heads[kItemCacheList]);
    // Looks the name up with find because operator[] would insert an empty text, which could not
    // be told from one that StartNewTour had stored.
    EXPECT_TRUE(store.texts.find(L"CurTour") == store.texts.end());
}

// A message box runs while the user thinks, so holding the item's lock during it would block the
// other threads that need the list. The test makes writing fail and probes the lock from inside
// the message hook.
TEST_F(RecordingTest, AFailedWriteIsSaidWhenTheListsLockIsFree)
{
    OpenTour *tour = Recorded(folder.File(L"readonly.TUR"));
    ASSERT_NE(nullptr, tour);
    TOURMAP *item = tour->item;
    // A handle that cannot write: the next append fails.
    ASSERT_TRUE(item->OpenFile(TourFileMode::ReadOnly));
    std::vector<bool> lockFree;
    // This replaces the hook of the MessageRecorder, so the record must be added to its list by
    // hand for the checks below.
    ui::SetMessageHook([&](const ui::MessageRecord &m) {
        messages.messages.push_back(m);
        // Another thread, as the views or an import would be, tries the list's lock.
        bool free = false;
        // The attempt must come from a second thread. The thread showing the message could be the
        // owner of the lock, and its own attempt would prove nothing. The join comes before the
        // result is read.
        std::thread other([&] {
            if (item->lock.try_lock()) {
                free = true;
                item->lock.unlock();
            }
        });
        other.join();
        lockFree.push_back(free);
        return IDOK;
    });
    AppendPoint(*tour, kLon, kLat, 52000, 0, false, 0, nullptr, true);
    // The first point brings its marks: each failed record is said.
    ASSERT_FALSE(messages.messages.empty());
    for (const ui::MessageRecord &m : messages.messages) {
        EXPECT_EQ(LoadText(IDS_TOUR_FILE), m.caption);
        EXPECT_NE(std::wstring::npos, m.text.find(item->path));
    }
    ASSERT_EQ(messages.messages.size(), lockFree.size());
    for (bool free : lockFree)
        EXPECT_TRUE(free) << "a message was shown while the list's lock was held";
}

TEST_F(RecordingTest, NewTourGoesToTheChosenFileEvenWithAStaleCurrentTour)
{
    // Start-up could not continue this one (its card was not inserted, say).
    std::wstring stale = folder.File(L"stale.TUR");
    store.texts[L"CurTour"] = stale;
    std::wstring chosen = folder.File(L"chosen.TUR");
    OpenTour *tour = Recorded(chosen, false);
    // StartNewTour must follow the dialog's answer and not the name already stored. The old file
    // must not come into being by the way, and the stored name has to change to the chosen one.
    ASSERT_NE(nullptr, tour);
    EXPECT_EQ(chosen, tour->item->path);
    EXPECT_TRUE(FileExists(chosen));
    EXPECT_FALSE(FileExists(stale));
    EXPECT_EQ(chosen, store.texts[L"CurTour"]);
}

// Registering a path already in the catalogue yields the same item, so both tours share one file
// handle. Closing or replacing it during the second registration would make the recorder's next
// append return 0.
TEST_F(RecordingTest, RegisteringTheRecordedFileAgainKeepsTheRecordersHandle)
{
    std::wstring file = folder.File(L"same.TUR");
    OpenTour *tour = Recorded(file);
    ASSERT_NE(nullptr, tour);
    std::unique_ptr<OpenTour> again = OpenTourFile(nullptr, file, kKeepColour, kItemCacheList, &GetCatalogue());
    EXPECT_EQ(tour->item, again->item);
    EXPECT_TRUE(tour->item->file.valid());
    EXPECT_EQ(1, AppendPoint(*tour, kLon, kLat, 0, 0, false, 0, nullptr, true));
    EXPECT_EQ(1, GetCatalogue().counts[kItemCacheList]);
}

// The stored name is what the next start continues, so it has to follow every change of the path.
// The time stamp at the end shows that writing follows as well and does not create the file again
// under its old name.
TEST_F(RecordingTest, RenamingOrMovingTheOpenTourUpdatesCurTour)
{
    OpenTour *tour = Recorded(folder.File(L"before.TUR"), false);
    ASSERT_NE(nullptr, tour);
    ASSERT_TRUE(tour->item->Rename(L"after"));
    EXPECT_EQ(folder.File(L"after.TUR"), store.texts[L"CurTour"]);
    ASSERT_TRUE(tour->item->MoveTo(folder.Path(), folder.File(L"moved")));
    EXPECT_EQ(folder.File(L"moved\\after.TUR"), store.texts[L"CurTour"]);
    EXPECT_TRUE(AddTimeStamp());
    EXPECT_TRUE(FileExists(folder.File(L"moved\\after.TUR")));
    EXPECT_FALSE(FileExists(folder.File(L"after.TUR")));
}

// Path and stored name may change only after the file has really moved. If they changed first, the
// next time stamp would be written into the unrelated file that blocks the move.
TEST_F(RecordingTest, AFailedMoveLeavesTheOpenTourWhereItIs)
{
    std::wstring file = folder.File(L"stay.TUR");
    OpenTour *tour = Recorded(file, false);
    ASSERT_NE(nullptr, tour);
    // Another file of that name in the target folder makes the move fail.
    std::wstring target = folder.File(L"dst");
    std::wstring blocker = target + L"\\stay.TUR";
    CreateFolders(target);
    WriteBytes(blocker, TourBytes(40, 0x33), 40);
    EXPECT_FALSE(tour->item->MoveTo(folder.Path(), target));
    EXPECT_EQ(file, tour->item->path);
    EXPECT_EQ(file, store.texts[L"CurTour"]);

    // The next time stamp goes into the tour, not into the other file.
    ASSERT_TRUE(AddTimeStamp());
    EXPECT_EQ(TourBytes(40, 0x33), ReadBytes(blocker));
    std::vector<Event> events = Walked(file);
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const Event &e) { return e.kind == Event::Poi; }));
}

// The manager removes the list being recorded (its Delete answered Yes or No): the recording
// ends with it, and nothing goes on writing through the destroyed item.
struct RemovedCase {
    const char *name;
    bool fileDeleted;  // Yes also deletes the file before the item goes
};

class RemovedRecording : public RecordingTest, public ::testing::WithParamInterface<RemovedCase> {};

// RemoveItem has to end the recording before the item goes. With the file kept, a RecordingEnd
// closes it; with the file deleted, ending the recording must not create it again. The pointer in
// tour must not be used after the removal.
TEST_P(RemovedRecording, EndsTheRecording)
{
    std::wstring file = folder.File(L"removed.TUR");
    OpenTour *tour = Recorded(file, false);
    ASSERT_NE(nullptr, tour);
    ASSERT_TRUE(AddTimeStamp());
    if (GetParam().fileDeleted) {
        ASSERT_TRUE(DeleteFileW(file.c_str()));
    }
    GetCatalogue().RemoveItem(tour->item);

    ASSERT_EQ(nullptr, CurrentOpenTour());
    EXPECT_EQ(nullptr, GetCatalogue().recordingItem);
    EXPECT_EQ(L"", store.texts[L"CurTour"]);
    EXPECT_FALSE(AddTimeStamp());
    if (GetParam().fileDeleted) {
        EXPECT_FALSE(FileExists(file));
    } else {
        std::vector<Event> events = Walked(file);
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(Event::RecordingEnd, events.back().kind);
    }
    EXPECT_TRUE(messages.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Recording, RemovedRecording,
                         ::testing::Values(RemovedCase{"FileKept", false}, RemovedCase{"FileDeleted", true}),
                         [](const ::testing::TestParamInfo<RemovedCase> &info) { return std::string(info.param.name); });

// The name with the prefix CL stops at the minutes, while the three others carry seconds as well.
// regex_match compares the whole name, so additional seconds or a missing extension would fail.
TEST_F(RecordingTest, DefaultNamesOfToursAndPoiFiles)
{
    struct Row {
        const wchar_t *prefix;
        const wchar_t *extension;
        const char *pattern;
    } rows[] = {
        {L"CL", L".TUR", R"(CL\d{4}-\d\d-\d\d_\d\d-\d\d\.TUR)"},
        {L"POI_", L"", R"(POI_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d)"},
        {L"poiX", L".TUR", R"(poiX\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.TUR)"},
        {L"PO", L"", R"(PO\d{4}-\d\d-\d\d_\d\d-\d\d)"},
    };
    for (const Row &r : rows) {
        std::wstring n = DefaultTourName(r.prefix, r.extension);
        EXPECT_TRUE(std::regex_match(std::string(n.begin(), n.end()), std::regex(r.pattern)))
            << std::string(n.begin(), n.end());
    }
}

// An exit with an open tour keeps "CurTour" and the counters; the next start continues the
// same file with a new RecordingStart and Version and counts the points on.
struct ContinueCase {
    const char *name;
    bool catalogued;  // the scan found the tour before start-up continues it
};

class Continue : public RecordingTest, public ::testing::WithParamInterface<ContinueCase> {};

// Follows one tour through an exit and the next start. The settings store and the file are what
// survive between the two, since the catalogue is destroyed in the middle. Start time and distance
// carry on from the stored values, so the duration runs from the first start.
TEST_P(Continue, ExitKeepsTheTourAndStartUpContinuesIt)
{
    std::wstring file = folder.File(L"cont.TUR");
    OpenTour *tour = Recorded(file);
    ASSERT_NE(nullptr, tour);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(1, AppendPoint(*tour, kLon + i * 20000, kLat, 0, 0, false, 0, nullptr, false));
    ASSERT_TRUE(AddTimeStamp());
    TourTime started = tour->state.startTime;
    tour->state.distance = 1234;
    StoreAndCloseTourAtShutdown();
    EXPECT_EQ(nullptr, CurrentOpenTour());
    EXPECT_EQ(0.0, TourDistance());
    EXPECT_EQ(file, store.texts[L"CurTour"]);
    EXPECT_EQ(5u, store.Word(L"TourPoint")) << "3 points, the time stamp and the last position";
    EXPECT_EQ(started, store.Word(L"Duration"));
    EXPECT_EQ(1234u, store.Word(L"Distance"));
    TourBytes before = ReadBytes(file);
    {
        // The exit ends the recording: the snapshot's position, then RecordingEnd.
        std::vector<Event> events = Walked(file);
        ASSERT_GE(events.size(), 2u);
        const Event &last = events[events.size() - 2];
        EXPECT_EQ(Event::Point, last.kind);
        EXPECT_EQ(kLon, last.b);
        EXPECT_EQ(kLat, last.c);
        EXPECT_EQ(Event::RecordingEnd, events.back().kind);
        EXPECT_EQ(1234, events.back().a);
    }

    // The next start.
    DestroyCatalogue();
    TOURMAP *scanned = nullptr;
    if (GetParam().catalogued) {
        // Plays the scan that lists the tour before it is continued. Start-up must then use this
        // very item; a second one for the same path would leave the listed item without the
        // recording.
        scanned = new TOURMAP(L"cont", file);
        scanned->type = kItemCacheList;
        GetCatalogue().InsertItem(scanned, false);
    }
    tour = ContinueTourAtStartup();
    ASSERT_NE(nullptr, tour);
    if (scanned) {
        EXPECT_EQ(scanned, tour->item);
    }
    EXPECT_EQ(tour->item, GetCatalogue().FindByPath(kItemCacheList, file));
    EXPECT_EQ(5u, tour->state.pointCounter);
    EXPECT_EQ(started, tour->state.startTime);
    EXPECT_EQ(1234.0, TourDistance());
    EXPECT_GT(tour->item->tourLength, 0);

    TourBytes after = ReadBytes(file);
    // Continuing adds two records of 8 bytes, a tag and a value each: RecordingStart at the old
    // end and Version 8 bytes further on. What was there before must stay byte for byte the same.
    ASSERT_EQ(before.size() + 16, after.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_EQ(kTagRecordingStart, WordAt(after, before.size()));
    EXPECT_EQ(kTagVersion, WordAt(after, before.size() + 8));
    EXPECT_EQ(9, WordAt(after, before.size() + 12));

    OpenForPoints(*tour);
    ASSERT_EQ(1, AppendPoint(*tour, kFarLon, kLat, 0, 0, false, 0, nullptr, true));
    std::vector<Event> points;
    for (const Event &e : Walked(file))
        if (e.kind == Event::Point)
            points.push_back(e);
    ASSERT_EQ(6u, points.size());
    // Numbers start at 0, so the sixth point has number 5. The mask is needed because word 0 also
    // carries flags such as the segment start.
    EXPECT_EQ(5, points.back().a & static_cast<int32_t>(kPointNumberMask));
}

INSTANTIATE_TEST_SUITE_P(Recording, Continue,
                         ::testing::Values(ContinueCase{"FromThePath", false}, ContinueCase{"Catalogued", true}),
                         [](const ::testing::TestParamInfo<ContinueCase> &info) { return std::string(info.param.name); });

// A missing file and one that is not a tour both end without an open tour, whether or not the
// catalogue lists them. Neither file may be created or changed. The stored name stays, in contrast
// to a tour whose torn end is too long to cut, where it is emptied.
TEST_F(RecordingTest, StartUpWithoutAUsableTourFileOpensNothing)
{
    std::wstring gone = folder.File(L"gone.TUR");
    std::wstring other = folder.File(L"other.TUR");
    WriteBytes(other, TourBytes(64, 0x20), 64);
    for (const std::wstring &file : {gone, other}) {
        for (bool catalogued : {false, true}) {
            DestroyCatalogue();
            if (catalogued)
                GetCatalogue().InsertItem(new TOURMAP(L"x", file), false);
            store.texts[L"CurTour"] = file;
            EXPECT_EQ(nullptr, ContinueTourAtStartup());
            EXPECT_EQ(file, store.texts[L"CurTour"]);
        }
    }
    EXPECT_FALSE(FileExists(gone));
    EXPECT_EQ(TourBytes(64, 0x20), ReadBytes(other));
}

TEST_F(RecordingTest, StartUpTellsThatRecordingIsPaused)
{
    std::wstring file = folder.File(L"paused.TUR");
    ASSERT_NE(nullptr, Recorded(file, false));
    StoreAndCloseTourAtShutdown();
    DestroyCatalogue();
    // Set after the shutdown, so the first recording was closed as a running one. The single
    // message expected next therefore belongs to the start-up, and its caption is the tour's name
    // taken from the file.
    SetPaused(true);
    ASSERT_NE(nullptr, ContinueTourAtStartup());
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_EQ(LoadText(40228), messages.messages[0].text);
    EXPECT_EQ(L"paused", messages.messages[0].caption);
}

}  // namespace
