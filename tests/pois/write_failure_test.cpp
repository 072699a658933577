// Writes of tour files that fail on purpose: every writer of a tour file, with the n-th write
// of its operation failing, coming up short, or finding the disk full until space is freed.
// Afterwards every earlier record reads back unchanged, the file ends on a record boundary,
// the failure was said once, and the same write goes through once the disk has room again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/resource_instance.h"
#include "geo/catalogue.h"
#include "resources/resource_ids.h"
#include "tests/pois/poi_test_support.h"
#include "tours/open_tour.h"
#include "tours/poi_editor.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

using namespace poitest;
using rectest::Event;

namespace {

// Drives a table of tour-file writers, each a set of functions working on the fixture, through
// three kinds of disk fault. A first run without a fault counts the writes an operation makes;
// then a fresh tour is built for each of them and that one write is made to fail. FaultyDisk sits
// in the write hook only from the operation to its repetition, so building the tour is never
// disturbed. The file is walked from disk after the fault and again after the repetition.
enum class Fault { Fails, ComesUpShort, DiskFull };

// The write seam driven as a failing disk. Counts the writes of tour data from its start.
class FaultyDisk {
public:
    // Without a fault: counts only.
    FaultyDisk() { Install(); }
    // nth counts from 1, starting when the object is made, so it must be created after the tour is
    // built and prepared.
    FaultyDisk(Fault fault, int nth) : fault_(fault), nth_(nth), armed_(true) { Install(); }
    ~FaultyDisk() { SetTourWriteHook({}); }
    // Space returns: every later write goes through.
    void Free() { full_ = false; armed_ = false; }

    int writes = 0;
    // Tells that the chosen write was reached; without it a test could pass with no fault at all.
    bool hit = false;

private:
    void Install()
    {
        // The hook holds a pointer to this object, so the destructor has to take it out again.
        SetTourWriteHook([this](uint32_t bytes) { return Next(bytes); });
    }
    // Returns how many of the bytes count as written: the full number is success, fewer is a short
    // write and -1 an error.
    int64_t Next(uint32_t bytes)
    {
        ++writes;
        // Asked first, so a full disk refuses everything after the n-th write until Free() is
        // called. The other two faults strike once and the next write goes through.
        if (full_)
            return 0;
        if (!armed_ || writes != nth_)
            return bytes;
        hit = true;
        switch (fault_) {
        case Fault::Fails:
            return -1;
        case Fault::ComesUpShort:
            return bytes / 2;
        case Fault::DiskFull:
            full_ = true;
            // A part still fits: of 12 bytes 4 go in, and later writes get 0.
            return bytes / 3;
        }
        return bytes;
    }

    Fault fault_ = Fault::Fails;
    int nth_ = 0;
    bool armed_ = false;
    bool full_ = false;
};

class WriteFailures;

// One writer: what it writes, and how to see that it was written.
struct WritePath {
    // Used in the test's name, and compared with "TrackPoint" for the check of the point counter.
    const char *name;
    // Brings the tour to where the write is made (after the common records).
    std::function<void(WriteFailures &)> prepare;
    // May run a second time after space returns, so it takes its counts anew and must not build on
    // what a failed first run left in memory.
    std::function<void(WriteFailures &)> write;
    // Whether the write went into the file (read back through the walker or the readers).
    std::function<bool(WriteFailures &)> written;
};

struct Case {
    // Points into the static table below, which outlives the tests.
    const WritePath *path;
    Fault fault;
};

// The members are public because the functions of the table work on the fixture from outside the
// class.
class WriteFailures : public OpenTourFixture, public ::testing::WithParamInterface<Case> {
public:
    // A recorded tour with track points and a POI with texts, its file open for points.
    void Build(const std::wstring &name)
    {
        target.reset();
        sheets = 0;
        next = 0;
        // Repeats the fixture's set-up because one test calls Build several times, each time with
        // a new file.
        rectest::ResetRecording(store, 7);
        GpsFix &fix = GpsSnapshot();
        fix.smoothedLongitude = rectest::kLon;
        fix.smoothedLatitude = rectest::kLat;
        fix.smoothedAltitude = 52000;
        PoiSheetHooks hooks;
        // Stands in for the POI sheet: AddPoi opens no window here and the calls are counted.
        hooks.openSheet = [this](PoiEditor &, HWND) { ++sheets; };
        SetPoiSheetHooks(hooks);
        tour = StartTour(name);
        ASSERT_NE(nullptr, tour);
        item = tour->item;
        file = item->path;
        Points(3);
        AddPoi("Bank", nullptr);
        ASSERT_EQ(1, sheets);
        const std::vector<Event> pois = OfKind(Walked(file), Event::Point);
        // Three track points and the POI's own point, which is the last at this moment. The
        // offsets below rely on that order.
        ASSERT_EQ(4u, pois.size());
        poiOffset = pois.back().offset;
        trackOffset = pois.front().offset;
        ASSERT_TRUE(ChangePoiTexts(item, poiOffset, L"Sparkasse", L"am Markt"));
        // Puts records behind the POI, so that a change made at its place has later records it
        // could damage.
        Points(2);
        ASSERT_TRUE(ReadPointRecordAt(item, poiOffset, poiRecord));
        ASSERT_TRUE(PrepareEditorForPoint(editor, item, poiOffset, poiRecord));
    }

    // Track points a little apart, through the file the recorder keeps open.
    void Points(int n)
    {
        if (!item->file.valid())
            rectest::OpenForPoints(*tour);
        for (int i = 0; i < n; ++i) {
            // Each point lies 1000 units east of the one before, which gives it a longitude of its
            // own.
            next += 1000;
            ASSERT_EQ(1, AppendPoint(*tour, rectest::kLon + next, rectest::kLat, 52000, 10, false, 0, nullptr, false));
        }
    }

    std::vector<Event> Events() { return Walked(file); }
    std::vector<Event> Of(Event::Kind kind) { return OfKind(Events(), kind); }
    size_t Count(Event::Kind kind) { return Of(kind).size(); }

    OpenTour *tour = nullptr;
    TOURMAP *item = nullptr;
    std::wstring file;
    int32_t poiOffset = 0;
    int32_t trackOffset = 0;
    TourPointRecord poiRecord;
    PoiEditor editor;
    int sheets = 0;
    int32_t next = 0;
    // What a row keeps between its write and its check.
    size_t countBefore = 0;
    std::unique_ptr<OpenTour> target;
};

bool LastPointAt(WriteFailures &f, int32_t longitude)
{
    const std::vector<Event> points = f.Of(Event::Point);
    // For a point, b holds the longitude.
    return !points.empty() && points.back().b == longitude;
}

int32_t SymbolWord(WriteFailures &f)
{
    // Deleting leaves the POI in the file and marks it with a bit of this word, which the
    // PoiDelete row tests.
    return static_cast<int32_t>(ReadPoiSymbolWord(f.item, f.poiOffset));
}

const WritePath kPaths[] = {
    {"TrackPoint", {},
     [](WriteFailures &f) {
         f.countBefore = f.tour->state.pointCounter;
         // The offsets 77, 88 and 99 are no multiples of 1000, so the new point cannot be mistaken
         // for one made by Points().
         AppendPoint(*f.tour, rectest::kLon + 77, rectest::kLat, 52000, 10, false, 0, nullptr, false);
     },
     [](WriteFailures &f) { return LastPointAt(f, rectest::kLon + 77); }},
    {"PointInANewCell", {},
     [](WriteFailures &f) {
         AppendPoint(*f.tour, rectest::kLon + 5 * kCellSpan, rectest::kLat, 52000, 10, false, 0, nullptr, false);
     },
     [](WriteFailures &f) {
         const std::vector<Event> cells = f.Of(Event::Cell);
         // The first cell must also have been completed: its c is the number of bytes between the
         // end of its own record and the start of the second cell.
         return LastPointAt(f, rectest::kLon + 5 * kCellSpan) && cells.size() == 2 &&
                cells[0].c == cells[1].offset - cells[0].offset - kCellRecordBytes;
     }},
    {"TimeMark", [](WriteFailures &) { SetLastTimeMark(CurrentTourTime() - 2 * kTimeMarkInterval); },
     [](WriteFailures &f) {
         // The last mark was set back by two intervals, so the next point brings a time mark with
         // it. Both have to reach the file.
         f.countBefore = f.Count(Event::TimeMark);
         AppendPoint(*f.tour, rectest::kLon + 88, rectest::kLat, 52000, 10, false, 0, nullptr, false);
     },
     [](WriteFailures &f) { return f.Count(Event::TimeMark) == f.countBefore + 1 && LastPointAt(f, rectest::kLon + 88); }},
    {"FixInfoOfAFirstPoint", [](WriteFailures &f) { f.tour->state.pointCounter = 0; },
     [](WriteFailures &f) {
         // With the counter at 0 the next point is treated as a first one and comes with a fix
         // record.
         f.countBefore = f.Count(Event::FixInfo);
         AppendPoint(*f.tour, rectest::kLon + 99, rectest::kLat, 52000, 10, false, 0, nullptr, false);
     },
     [](WriteFailures &f) { return f.Count(Event::FixInfo) == f.countBefore + 1 && LastPointAt(f, rectest::kLon + 99); }},
    {"PoiWithItsExtra", {},
     [](WriteFailures &f) {
         f.countBefore = f.Count(Event::Poi);
         AddPoi("Hotel", nullptr);
     },
     [](WriteFailures &f) { return f.Count(Event::Poi) == f.countBefore + 1; }},
    {"RecordingEnd", {},
     [](WriteFailures &f) {
         f.countBefore = f.Count(Event::RecordingEnd);
         CloseTour(*f.tour);
     },
     [](WriteFailures &f) { return f.Count(Event::RecordingEnd) == f.countBefore + 1; }},
    {"RecordingStart",
     [](WriteFailures &f) {
         CloseTour(*f.tour);
         DiscardOpenTour();
         // The test reads the counter through this pointer, so it must not keep pointing at the
         // discarded tour.
         f.tour = nullptr;
     },
     [](WriteFailures &f) {
         f.countBefore = f.Count(Event::RecordingStart);
         // Drops what a failed first attempt may have left open before the tour is continued
         // again.
         DiscardOpenTour();
         f.tour = ContinueTour(f.item);
     },
     [](WriteFailures &f) { return f.Count(Event::RecordingStart) == f.countBefore + 1; }},
    {"Description", {},
     [](WriteFailures &f) {
         PoiEditor editor = f.editor;
         editor.description = L"neben der Kirche";
         ApplyPoiEditor(editor);
     },
     [](WriteFailures &f) {
         std::wstring name, description;
         // The name is compared too, because changing the description must not touch it.
         return ReadPoiTexts(f.item, f.poiOffset, name, description) && name == L"Sparkasse" &&
                description == L"neben der Kirche";
     }},
    {"RenameOnOk", {},
     [](WriteFailures &f) {
         PoiEditor editor = f.editor;
         editor.name = L"Volksbank";
         ApplyPoiEditor(editor);
     },
     [](WriteFailures &f) {
         std::wstring name, description;
         return ReadPoiTexts(f.item, f.poiOffset, name, description) && name == L"Volksbank" &&
                description == L"am Markt";
     }},
    {"PoiMove", {},
     [](WriteFailures &f) {
         PoiEditor editor = f.editor;
         // Added to a copy of the prepared editor, so the repetition again moves the POI by 5000
         // and not by 10000.
         editor.point.latitude += 5000;
         ApplyPoiEditor(editor);
     },
     [](WriteFailures &f) {
         TourPointRecord read;
         return ReadPointRecordAt(f.item, f.poiOffset, read) && read.latitude == f.poiRecord.latitude + 5000;
     }},
    {"PoiDelete", {}, [](WriteFailures &f) { DeletePoi(f.item, f.poiOffset, nullptr); },
     [](WriteFailures &f) { return (static_cast<uint32_t>(SymbolWord(f)) & kSymbolDeleted) != 0; }},
    {"ConversionCopy",
     [](WriteFailures &f) {
         f.item->file.Close();
         // SetPoi works on the selected point. The check then looks for the referencing flag on
         // that original track point.
         f.item->selectedPointOffset = f.trackOffset;
     },
     [](WriteFailures &) { SetPoi("Hotel"); },
     [](WriteFailures &f) {
         TourPointRecord read;
         return ReadPointRecordAt(f.item, f.trackOffset, read) &&
                (static_cast<uint32_t>(read.flags) & kPointReferencing) != 0;
     }},
    {"ImportWaypoint",
     [](WriteFailures &f) {
         CloseTour(*f.tour);
         // The import opens the target it appends to.
         f.target = OpenTourFile(nullptr, f.file, 0, kItemCacheList, nullptr);
         ASSERT_TRUE(f.target->item->OpenFile(TourFileMode::OpenOrCreate));
         // The import appends at the current place, so the file has to stand at its end.
         TourSeekEnd(f.target->item->file.get());
     },
     [](WriteFailures &f) {
         f.countBefore = f.Count(Event::Poi);
         const TourBytes trailer = PoiTrailer("Bank", kWriterVersion, L"GC1", L"Eine Dose");
         TourPointRecord record = MakePointRecord(rectest::kLon, rectest::kLat);
         // The last argument supplies the POI's trailer. It refers to a local, which lives until
         // AppendPoint returns.
         AppendPoint(*f.target, record.longitude, record.latitude, record.altitude, 0, true, 0, &record, false,
                     [&trailer](int64_t) { return trailer; });
     },
     [](WriteFailures &f) {
         if (f.Count(Event::Poi) != f.countBefore + 1)
             return false;
         const std::vector<Event> points = f.Of(Event::Point);
         std::wstring name, description;
         return ReadPoiTexts(f.target->item, points.back().offset, name, description) && name == L"GC1" &&
                description == L"Eine Dose";
     }},
};

// Found by GoogleTest when it prints a parameter; without it a failure would show the raw bytes of
// the struct.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.path->name << " fault " << static_cast<int>(c.fault);
}

bool SameRecord(const Event &a, const Event &b)
{
    return a.kind == b.kind && a.offset == b.offset && a.a == b.a && a.b == b.b && a.c == b.c;
}

TEST_P(WriteFailures, AFailedWriteLeavesTheFileWholeAndIsSaidOnce)
{
    const WritePath &path = *GetParam().path;
    // How many writes the operation makes.
    int writes = 0;
    {
        // An ASSERT inside Build only leaves Build, so its failure has to be passed on here.
        ASSERT_NO_FATAL_FAILURE(Build(L"count.TUR"));
        if (path.prepare)
            path.prepare(*this);
        // Made after prepare, so only the operation's own writes are counted. The closing brace
        // removes the hook before the loop builds its tours.
        FaultyDisk counting;
        path.write(*this);
        writes = counting.writes;
        ASSERT_TRUE(path.written(*this)) << "the write itself works";
    }
    // With no writes the loop below would not run and the test would pass without checking
    // anything.
    ASSERT_GE(writes, 1);

    for (int nth = 1; nth <= writes; ++nth) {
        SCOPED_TRACE("write " + std::to_string(nth) + " of " + std::to_string(writes));
        ASSERT_NO_FATAL_FAILURE(Build(L"walk" + std::to_wstring(nth) + L".TUR"));
        if (path.prepare)
            path.prepare(*this);
        const TourBytes before = ReadBytes(file);
        const std::vector<Event> earlier = Events();
        // The RecordingStart row has no open tour at this point.
        const uint32_t counter = tour ? tour->state.pointCounter : 0;
        // Building and preparing may have left messages, and the count below must cover the failed
        // write alone.
        messages.messages.clear();
        FaultyDisk disk(GetParam().fault, nth);
        path.write(*this);
        ASSERT_TRUE(disk.hit);

        rectest::EventWalker walker(file);
        ASSERT_EQ(1, Walk(&walker));
        EXPECT_EQ(WalkEnd::EndOfData, walker.walkEnd);
        const TourBytes after = ReadBytes(file);
        // A torn record at the end would leave the walker's stop short of the file's size.
        EXPECT_EQ(static_cast<int64_t>(after.size()), walker.stopOffset) << "the file ends on a record boundary";
        ASSERT_GE(walker.events.size(), earlier.size());
        for (size_t i = 0; i < earlier.size(); ++i)
            EXPECT_TRUE(SameRecord(earlier[i], walker.events[i])) << "record " << i << " changed";
        // The last write completes the change, so without it the change must not be seen. After an
        // earlier fault the operation may still get through, which is why only this case is
        // checked.
        if (nth == writes) {
            EXPECT_FALSE(path.written(*this));
            // Equal sizes mean nothing was appended, so the contents must match byte for byte,
            // texts included.
            if (before.size() == after.size()) {
                EXPECT_EQ(before, after) << "nothing of a failed change stays";
            }
        }
        // The tour is compared with the open one before it is used, since an operation may have
        // closed it.
        if (tour && CurrentOpenTour() == tour && std::string(path.name) == "TrackPoint") {
            EXPECT_EQ(counter, tour->state.pointCounter) << "the point's number is given again";
        }

        // One message, even when a full disk refuses several writes of the same operation.
        ASSERT_EQ(1u, messages.messages.size());
        EXPECT_EQ(ui::FormatString(IDS_WRITE_ERROR, file.c_str()), messages.messages[0].text);

        // Space returns: the same write goes through and reads back.
        disk.Free();
        // Repeated only if needed: doing a finished append again would add a second record, and
        // the checks for exactly one more would fail.
        if (!path.written(*this))
            path.write(*this);
        EXPECT_TRUE(path.written(*this));
        rectest::EventWalker again(file);
        ASSERT_EQ(1, Walk(&again));
        EXPECT_EQ(WalkEnd::EndOfData, again.walkEnd);
        EXPECT_EQ(1u, messages.messages.size()) << "the write after space returns is not an error";
        // Lets go of the import's tour before the next pass builds a new one.
        target.reset();
    }
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    // Thirteen writers with three faults each give 39 cases.
    for (const WritePath &path : kPaths)
        for (Fault fault : {Fault::Fails, Fault::ComesUpShort, Fault::DiskFull})
            cases.push_back({&path, fault});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case> &info)
{
    // Indexed by the value of Fault, so the order must stay that of the enum.
    static const char *faults[] = {"WriteFails", "ComesUpShort", "DiskFullThenFree"};
    return std::string(info.param.path->name) + "_" + faults[static_cast<int>(info.param.fault)];
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, WriteFailures, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
