// Interrupted recordings: cut files, the cell repair, continuing a tour after it; and a
// walk beside an append on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "tests/tours/tour_test_util.h"
#include "tours/open_tour.h"
#include "tours/tour_parser_variants.h"
#include "views/roadbook.h"

using namespace tourtest;

namespace {

// Damages, cuts and continues tour files, then checks that walks, the cell repair and the roadbook
// still agree on what they hold. MakeRecording supplies a whole file with the points and record
// starts that a walk finds in it, which the cut copies are compared with. TourParserTFH repairs in
// its constructor and leaves its findings in its fields; the last cell's offset found there must
// reach the open tour before points are appended. Further tests run walks beside a writer that
// shares the item's lock, and check which waypoints BuildRoadbook lists and how it measures
// distances.
struct Recording {
    TourBytes bytes;
    std::vector<TourPointRecord> points;  // as a walk reports them
    std::vector<size_t> boundaries;       // every record start, and the end
};

// A recording of `n` points over several cells, every fifth one a POI with texts.
Recording MakeRecording(int n)
{
    TourImage image = NewImage();
    image.AddWordRecord(kTagTimeMark, 2000);
    image.AddWordRecord(kTagFixInfo, 0);
    for (int i = 0; i < n; ++i) {
        const TourPointRecord p = MakePoint(i, 1000000 + 30000 * i, 2000000 + 7000 * (i % 3),
                                            40000 + 100 * i, 3000 + i, static_cast<uint32_t>(i));
        // With 30 points the POIs are numbers 4, 9, 14, 19, 24 and 29. Their extra words and texts
        // add records of other lengths to cut through.
        if (i % 5 == 4)
            AddPoi(image, p, "Cache", L"Name " + std::to_wstring(i), L"Description");
        else
            image.AddPoint(p);
        if (i % 9 == 8)
            image.AddWordRecord(kTagTimeMark, 3000 + i);
    }
    // The temporary vector lives until the end of this statement, so its data stays valid for the
    // call.
    image.AddWords(std::vector<int32_t>{kTagRecordingEnd, 1, 2, 3}.data(), 4);
    image.StoreBox();

    Recording r;
    r.bytes = image.bytes;
    TempFolder dir;
    const std::wstring path = dir.File(L"full.TUR");
    WriteBytes(path, r.bytes);
    const WalkLog log = WalkFile(path);
    // Taken from a walk of the whole file and not from the values put in, so that cut copies are
    // compared with what a walk really reports.
    r.points = log.points;
    r.boundaries.assign(log.offsets.begin(), log.offsets.end());
    // The file's end closes the list, so the cuts made from it include one that removes nothing.
    r.boundaries.push_back(r.bytes.size());
    return r;
}

bool SamePoint(const TourPointRecord &a, const TourPointRecord &b)
{
    // Flags, speed and UTM words are not compared; two points that differ only there count as the
    // same.
    return a.longitude == b.longitude && a.latitude == b.latitude && a.time == b.time &&
           a.altitude == b.altitude;
}

void ExpectCellsReachEachOther(const WalkLog &log, const std::string &context)
{
    // The last cell is left out on purpose: its length has no next cell to be checked against and
    // may be stale.
    for (size_t i = 0; i + 1 < log.cells.size(); ++i) {
        EXPECT_EQ(log.cellLengths[i], log.cells[i + 1] - log.cells[i] - 24)
            << context << ", cell " << i;
    }
}

}  // namespace

TEST(CellRepair, RepairsCellsFollowedByAnotherAndFindsTheLast)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"tfh.TUR");
    TourImage image = NewImage();
    for (int i = 0; i < 6; ++i)
        image.AddPoint(MakePoint(i, 60000 * i, 0));  // a new cell every second point
    // The lambda writes the undamaged file and walks it at once, which gives the cell offsets
    // needed to damage the right words.
    const WalkLog before = [&] {
        WriteBytes(path, image.bytes);
        return WalkFile(path);
    }();
    ASSERT_EQ(before.cells.size(), 3u);
    // Interrupted writers leave 0 or a stale length behind.
    TourBytes damaged = image.bytes;
    // The length is the last word of the 24-byte cell record, at byte 20.
    PatchWord(damaged, before.cells[0] + 20, 0);
    PatchWord(damaged, before.cells[1] + 20, 999);
    PatchWord(damaged, before.cells[2] + 20, 0);
    WriteBytes(path, damaged);

    TOURMAP item(L"tfh", path);
    {
        TourParserTFH repair(&item);
        EXPECT_EQ(repair.walked, 1);
        // Only the first two cells have a successor from which a length can be worked out; the
        // third is reported through lastCellOffset instead.
        EXPECT_EQ(repair.repairedCells, 2);
        EXPECT_EQ(repair.lastCellOffset, before.cells[2]);
        EXPECT_EQ(repair.cutBytes, 0);
    }
    EXPECT_FALSE(item.file.valid()) << "the repair closes the file it opened";
    const WalkLog after = WalkFile(path);
    ExpectCellsReachEachOther(after, "repaired");
    EXPECT_EQ(after.cellLengths[2], 0) << "the last cell's length stays";
    // Byte for byte the undamaged image: the repair touched nothing but the two wrong length
    // words.
    EXPECT_EQ(ReadBytes(path), image.bytes);

    // With the recorder's handle open, the repair leaves it open at the end.
    PatchWord(damaged, before.cells[2] + 20, 4444);
    WriteBytes(path, damaged);
    ASSERT_TRUE(item.OpenFile(TourFileMode::OpenOrCreate));
    {
        TourParserTFH repair(&item);
        EXPECT_EQ(repair.repairedCells, 2);
    }
    ASSERT_TRUE(item.file.valid());
    // The handle must stand at the end of the file, where the recorder goes on writing.
    EXPECT_EQ(TourTell(item.file.get()), static_cast<int64_t>(image.size()));
    item.file.Close();
    EXPECT_EQ(WordAt(ReadBytes(path), before.cells[2] + 20), 4444) << "a stale last length stays";
}

TEST(CellRepair, CutsOnlyATornTail)
{
    TourImage image = NewImage();
    image.AddPoint(MakePoint(0, 10, 10));
    const size_t whole = image.size();
    struct Case {
        const char *name;
        TourBytes tail;
        int64_t cut;
        int64_t torn;  // found torn, cut or not
    };
    TourBytes halfPoint;
    AppendPointRecord(halfPoint, MakePoint(1, 11, 11));
    // Twenty bytes are less than a whole point record, so the point cannot be read.
    halfPoint.resize(20);
    TourBytes textHead;
    PutWord(textHead, kTagDataBlock);
    PutWord(textHead, 36);
    PutWord(textHead, 400);
    // The head promises a length of 400, but only 100 bytes follow: 112 bytes with the three head
    // words, all of which must go.
    textHead.resize(12 + 100, 0x41);
    // A damaged length word with a lot of data behind it is not an interrupted write.
    TourBytes damaged;
    PutWord(damaged, kTagNoteBlock);
    PutWord(damaged, 0);
    PutWord(damaged, 0x7FFFFFF0);
    // The head claims nearly 2 GB while 2 MB follow. The repair reports these bytes as torn but
    // leaves them in the file, which is why the cases hold `cut` and `torn` apart.
    damaged.resize(12 + (2 << 20), 0);
    // What a power cut leaves: zeros, read as points at 0°N 0°E and a torn rest.
    const TourBytes zeros(4096, 0);
    const Case cases[] = {{"nothing torn", {}, 0, 0},
                          {"half a point", halfPoint, 20, 20},
                          {"a text block cut short", textHead, 112, 112},
                          {"two bytes of a word", {0xF6, 0xFF}, 2, 2},
                          {"4096 zero bytes", zeros, 4096, 4096},
                          {"zeros after two bytes", {0xF6, 0xFF, 0, 0, 0, 0, 0, 0}, 8, 8},
                          {"a damaged length", damaged, 0, static_cast<int64_t>(damaged.size())}};
    TempFolder dir;
    const std::wstring path = dir.File(L"torn.TUR");
    for (const Case &c : cases) {
        TourBytes bytes = image.bytes;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        WriteBytes(path, bytes);
        TOURMAP item(L"torn", path);
        std::wstring cutFile;
        {
            TourParserTFH repair(&item);
            EXPECT_EQ(repair.cutBytes, c.cut) << c.name;
            EXPECT_EQ(repair.tornBytes, c.torn) << c.name;
            cutFile = repair.cutFile;
        }
        const TourBytes after = ReadBytes(path);
        // Holds for every case: with a cut of 0 the tail, even the damaged one, is still there in
        // full.
        EXPECT_EQ(after.size(), bytes.size() - static_cast<size_t>(c.cut)) << c.name;
        if (c.cut) {
            EXPECT_EQ(after.size(), whole) << c.name;
            // What was cut is kept, byte for byte.
            EXPECT_EQ(ReadBytes(cutFile), c.tail) << c.name;
            // Frees the name for the next case; a file left here would push the next cut to
            // another name.
            DeleteFileW(cutFile.c_str());
        } else {
            EXPECT_TRUE(cutFile.empty()) << c.name;
        }
    }
}

TEST(CellRepair, ACutNeverOverwritesBytesKeptBefore)
{
    TourImage image = NewImage();
    image.AddPoint(MakePoint(0, 10, 10));
    TempFolder dir;
    const std::wstring path = dir.File(L"twice.TUR");
    std::vector<std::wstring> kept;
    // Different fill bytes tell the two kept files apart. Three bytes are less than a word, so
    // each tail is torn.
    for (uint8_t torn : {uint8_t(0xA1), uint8_t(0xB2)}) {
        TourBytes bytes = image.bytes;
        bytes.insert(bytes.end(), {torn, torn, torn});
        WriteBytes(path, bytes);
        TOURMAP item(L"twice", path);
        TourParserTFH repair(&item);
        EXPECT_EQ(repair.cutBytes, 3);
        kept.push_back(repair.cutFile);
    }
    // The first file is still there in the second round, so the second cut has to take a new name.
    EXPECT_EQ(kept, (std::vector<std::wstring>{path + L".cut", path + L".cut2"}));
    EXPECT_EQ(ReadBytes(kept[0]), (TourBytes{0xA1, 0xA1, 0xA1}));
    EXPECT_EQ(ReadBytes(kept[1]), (TourBytes{0xB2, 0xB2, 0xB2}));
}

// Copies of a recording cut at every record boundary and at random offsets: each walks,
// reports a prefix of the points, and after the repair a continued recording appends to it.
TEST(CutRecording, EveryCutWalksAndContinues)
{
    const Recording full = MakeRecording(30);
    ASSERT_EQ(full.points.size(), 30u);
    // Skips the start of the first record, so at least one whole record is left in these copies.
    std::vector<size_t> cuts(full.boundaries.begin() + 1, full.boundaries.end());
    // A fixed seed gives the same cuts on every run, so a failure can be repeated from the offset
    // in its message.
    std::mt19937 rng(99);
    for (int i = 0; i < 60; ++i)
        cuts.push_back(4 + rng() % (full.bytes.size() - 4));

    TempFolder dir;
    const std::wstring path = dir.File(L"cut.TUR");
    // Far from the recording, whose longitudes end at 1000000 + 30000 * 29 = 1870000, and the
    // third is a long way from the other two.
    const TourPointRecord added[] = {MakePoint(0, 9000000, 9000000), MakePoint(0, 9000100, 9000000),
                                     MakePoint(0, 9300000, 9000000)};
    for (size_t cut : cuts) {
        const std::string context = "cut at " + std::to_string(cut);
        WriteBytes(path, full.bytes, cut);
        int result = 0;
        const WalkLog log = WalkFile(path, &result);
        ASSERT_EQ(result, 1) << context;
        // A cut may lose points but must not invent any: what is left has to be the beginning of
        // the full list.
        ASSERT_LE(log.points.size(), full.points.size()) << context;
        for (size_t k = 0; k < log.points.size(); ++k)
            ASSERT_TRUE(SamePoint(log.points[k], full.points[k])) << context << ", point " << k;

        TOURMAP item(L"cut", path);
        int32_t lastCell = 0;
        {
            TourParserTFH repair(&item);
            ASSERT_EQ(repair.walked, 1) << context;
            lastCell = repair.lastCellOffset;
        }
        OpenTour *tour = ContinueTour(&item);
        ASSERT_NE(tour, nullptr) << context;
        // The repair's result is handed over here by hand, before the first append, so that the
        // continued tour knows which cell is the last one in the file.
        tour->cellOffset = lastCell;
        for (const TourPointRecord &p : added)
            ASSERT_EQ(AppendPoint(*tour, p.longitude, p.latitude, 10000, 5, false, 0, nullptr, true), 1)
                << context;
        // The file is closed and the open tour dropped before the file is walked again and the
        // next round starts a tour of its own.
        item.file.Close();
        DiscardOpenTour();

        const WalkLog continued = WalkFile(path, &result);
        ASSERT_EQ(result, 1) << context;
        // Compared with the walk before the repair: the repair must not remove a point that this
        // walk still reported.
        EXPECT_EQ(continued.points.size(), log.points.size() + 3) << context;
        for (size_t k = 0; k < log.points.size() && k < continued.points.size(); ++k)
            EXPECT_TRUE(SamePoint(continued.points[k], full.points[k])) << context << ", point " << k;
        // The count above is only an EXPECT and does not stop the test, so the bounds are checked
        // here again.
        for (size_t k = 0; k < 3 && log.points.size() + k < continued.points.size(); ++k) {
            EXPECT_EQ(continued.points[log.points.size() + k].longitude, added[k].longitude)
                << context;
        }
        ExpectCellsReachEachOther(continued, context);
        TOURMAP walked(L"cut", path);
        LogWalker w(&walked);
        Walk(&w);
        // A torn rest left between the old records and the new ones would end the walk early with
        // another value.
        EXPECT_EQ(w.walkEnd, WalkEnd::EndOfData) << context;
    }
}

// A walk holds the item's lock for its whole duration, so it never sees a POI whose
// PoiExtra is still being written by a recorder on another thread.
TEST(Concurrency, WalkAndAppendSerialiseOnTheItemLock)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"both.TUR");
    std::unique_ptr<OpenTour> tour = OpenTourFile(nullptr, path, 0, kItemCacheList, nullptr);
    ASSERT_TRUE(tour && tour->item && tour->item->file.valid());
    TOURMAP *item = tour->item;
    constexpr int kPois = 300;

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < kPois; ++i) {
            // Held over both appends, so a walk sees the point together with its extra words or
            // neither. It is released after each round, which lets walks in between.
            auto guard = item->Lock();
            AppendPoint(*tour, 1000 + 50000 * (i % 7), 2000 + 10 * i, 100, 0, true, 0, nullptr, true);
            Sleep(0);  // a walk that ignored the lock would catch the POI half-written here
            AppendPoiExtra(item, "Cache", 0, 0, 0);
        }
        done = true;
    });
    int walks = 0;
    int lastCount = 0;
    bool torn = false;
    // Ends when a walk has seen all 300 POIs, or when the writer is done and at least two walks
    // were made.
    while (lastCount < kPois && !(done && walks > 1)) {
        LogWalker w(item);
        ASSERT_EQ(Walk(&w), 1);
        ++walks;
        torn = torn || w.walkEnd != WalkEnd::EndOfData;
        // The file only grows, so a later walk must not find fewer points than an earlier one.
        EXPECT_GE(w.pointCount, lastCount);
        EXPECT_EQ(w.log.pois.size(), static_cast<size_t>(w.pointCount)) << "every POI complete";
        lastCount = w.pointCount;
    }
    // The thread uses `tour`, `item` and `done` by reference, so it must have ended before the
    // tour is closed.
    writer.join();
    EXPECT_FALSE(torn);
    EXPECT_GT(walks, 1);
    CloseTour(*tour);
    // Read back from the closed file: all 300 POIs arrived whole, whatever the walks in between
    // saw.
    EXPECT_EQ(WalkFile(path).pois.size(), static_cast<size_t>(kPois));
}

TEST(Roadbook, NamedWaypointsInFileOrder)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"road.TUR");
    TourImage image = NewImage();
    image.AddPoint(MakePoint(0, 0, 0));
    // 1000 units of 10^-8 radian on a radius of 6378137 m.
    image.AddPoint(MakePoint(1, 0, 1000));  // 63.78 m along
    AddPoi(image, MakePoint(2, 0, 2000, kNoAltitude), "Multi", L"First", L"Stage one");
    // Isolated points are not on the track: no distance along it.
    TourPointRecord isolated = MakePoint(3, 5000, 5000);
    isolated.flags |= static_cast<int32_t>(kPointIsolated);
    AddPoi(image, isolated, "Virtual", L"", L"");
    image.AddPoint(MakePoint(4, 0, 3000));
    TourPointRecord last = MakePoint(5, 0, 4000);
    // The flag announces the PoiExtra words added after the point; without it a walk would take
    // them for the next record.
    last.flags |= static_cast<int32_t>(kPointPoiExtra);
    image.AddPoint(last);
    const std::vector<int32_t> datemark = BuildPoiExtra(" TimeStamp", 0, 0, 0, 99);
    image.AddWords(datemark.data(), datemark.size());  // not a named symbol: no entry
    last.longitude = 0;
    last.latitude = 5000;
    // Replaces the flags copied from the previous point: number 6 follows on, and the PoiExtra bit
    // is set again.
    last.flags = 6 | static_cast<int32_t>(kPointPoiExtra);
    // The offset is kept to check that the entry refers back to this very record.
    const size_t finalAt = image.AddPoint(last);
    const std::vector<int32_t> named = BuildPoiExtra("Final", 0, 0, 0, 0);
    image.AddWords(named.data(), named.size());
    WriteBytes(path, image.bytes);

    TOURMAP item(L"road", path);
    RoadbookList list;
    BuildRoadbook(&item, list);
    // "Multi", "Virtual" and "Final"; plain track points and the time stamp give no entries.
    ASSERT_EQ(list.count, 3);
    EXPECT_EQ(list.referencePosition.longitude, 1);
    EXPECT_EQ(list.referencePosition.latitude, 1);
    const RoadbookEntry *a = RoadbookEntryAt(list, 0);
    const RoadbookEntry *b = RoadbookEntryAt(list, 1);
    const RoadbookEntry *c = RoadbookEntryAt(list, 2);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(RoadbookEntryAt(list, 3), nullptr);
    EXPECT_EQ(list.tail, c);

    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(a->symbolName, std::optional<std::string>("Multi"));
    EXPECT_EQ(a->name, std::optional<std::wstring>(L"First"));
    EXPECT_EQ(RoadbookDescription(*a), std::optional<std::wstring>(L"Stage one"));
    EXPECT_EQ(a->position.altitude, kNoAltitude);
    EXPECT_EQ(a->source, &item);
    // In kilometres: from latitude 0 to 2000 are two steps of 63.78137 m, about 0.1276.
    EXPECT_NEAR(a->distanceAlong, 2 * 0.06378137, 1e-5);

    EXPECT_EQ(b->symbolName, std::optional<std::string>("Virtual"));
    EXPECT_FALSE(b->name.has_value()) << "no text block: no name";
    // -1 marks a waypoint without a distance along the track, as 0 would be a real distance at its
    // start.
    EXPECT_EQ(b->distanceAlong, -1.0f);
    EXPECT_EQ(b->position.longitude, 5000);

    EXPECT_EQ(c->symbolName, std::optional<std::string>("Final"));
    EXPECT_EQ(c->sourceOffset, static_cast<int32_t>(finalAt));
    EXPECT_GT(c->distanceAlong, a->distanceAlong);
    // The distance to the next entry skips the isolated waypoint.
    EXPECT_NEAR(a->distanceToNext, c->distanceAlong - a->distanceAlong, 1e-6);
    EXPECT_EQ(b->distanceToNext, 0.0f);

    // Without an item the list is emptied, and the three entries from before must not remain.
    BuildRoadbook(nullptr, list);
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.head, nullptr);
}

// Named symbols make roadbook entries from version 6 on; older lists have none.
TEST(Roadbook, EntriesFromVersionSix)
{
    struct Case {
        const char *name;
        int32_t version;  // 0: no Version record, read as version 5
        // A negative word, with the top bit set, means that two offset words follow it; a positive
        // one means that they are left out.
        int32_t symbolWord;
        int entries;
    };
    const Case cases[] = {
        {"no Version record", 0, 0x00000FFF, 0},
        {"version 5", 5, 0x00000FFF, 0},
        {"version 6 without offset words", 6, 0x00000FFF, 1},
        {"version 6 with offset words", 6, static_cast<int32_t>(0xC0000FFFu), 1},
    };
    TempFolder dir;
    const std::wstring path = dir.File(L"v.TUR");
    for (const Case &c : cases) {
        TourBytes b;
        AppendWordRecord(b, kTagRecordingStart, 1);
        if (c.version)
            AppendWordRecord(b, kTagVersion, c.version);
        // Eight words, the layout of versions 5 and 6, with the flag that announces extra words.
        const int32_t point[8] = {0x40000000, 100, 200, 5, 2, 0, 0, 0};
        PutWords(b, point, 8);
        const std::vector<int32_t> extra = BuildPoiExtra("Cache", 0, 0, 0, 0);
        // Takes the place of the first word of `extra`, whose remaining words are used as
        // BuildPoiExtra made them: words 1 and 2 only when offsets are wanted, then nine from word
        // 3 on.
        PutWord(b, c.symbolWord);
        if (c.symbolWord < 0)
            PutWords(b, extra.data() + 1, 2);  // the offset words, both 0
        PutWords(b, extra.data() + 3, 9);
        AppendWordRecord(b, kTagTimeMark, 8);
        WriteBytes(path, b);
        // The time mark is reached only if the walk took the right length for the extra words. So
        // an empty roadbook below comes from the version and not from a misread file.
        ASSERT_EQ(WalkFile(path).events.back(), "T 8") << c.name << ": the fixture walks whole";

        TOURMAP item(L"v", path);
        RoadbookList list;
        BuildRoadbook(&item, list);
        EXPECT_EQ(list.count, c.entries) << c.name;
        if (list.head) {
            EXPECT_EQ(list.head->symbolName, std::optional<std::string>("Cache")) << c.name;
        }
    }
}
