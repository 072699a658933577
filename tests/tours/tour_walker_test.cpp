// The walk over a tour file: record kinds, old versions, cells, references, block
// boundaries and the base statistics.
#include <gtest/gtest.h>

#include "base/message.h"
#include "tests/tours/tour_test_util.h"
#include "views/roadbook.h"

using namespace tourtest;

namespace {

// Turns a list of literals into the type of WalkLog::events, so that a mismatch is printed by
// gtest as two lists of strings.
std::vector<std::string> Expect(std::initializer_list<const char *> e)
{
    return std::vector<std::string>(e.begin(), e.end());
}

// Hand-built word streams, walked from a file.
struct StreamCase {
    // Becomes the gtest name suffix through the lambda at the end of the suite, so it may hold
    // only letters, digits and underscores and must be unique.
    const char *name;
    // The whole file as 32-bit words. It has to begin with -3, or Walk answers 0 and reports
    // nothing.
    std::vector<int32_t> words;
    // The expected callbacks in order, in LogWalker's form: a kind, a space and the logged value.
    std::vector<std::string> events;
};

TourBytes BytesOf(const std::vector<int32_t> &words)
{
    TourBytes b;
    PutWords(b, words.data(), words.size());
    return b;
}

// A PoiExtra's first word for a symbol given by name. The low bits 0xFFF take the place of a
// symbol number, so LogWalker logs it as "POI 4095". The cast is needed because the unsigned
// literal doesn't fit int32_t and would be a narrowing error inside the braced lists.
constexpr int32_t kPoiNamed = static_cast<int32_t>(0xC0000FFFu);

}  // namespace

// Needs no state of its own: each case writes its file into a fresh temporary folder.
class WalkStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(WalkStream, ReportsTheRecords)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"s.TUR");
    WriteBytes(path, BytesOf(GetParam().words));
    int result = -1;
    const WalkLog log = WalkFile(path, &result);
    // Holds for the cut-off streams too: a record that runs past the end of the file ends the walk
    // without making it a failure.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(log.events, GetParam().events);
}

// Each list is one file. In ExtraWordThenPoiExtra, version 9 makes the point nine words long, from
// 0x60000001 to the 5. Bit 0x20000000 of the first word then announces the extra word 4242, and
// bit 0x40000000 the PoiExtra of three words beginning 0xC0000005, logged as symbol 5. The walk
// must consume exactly these words, or the final "T 8" would not be found. That closing time mark
// is how most skipping cases prove that the skipped length was right. The recording end takes
// three words, of which the third is logged.
INSTANTIATE_TEST_SUITE_P(
    Records, WalkStream,
    ::testing::Values(
        StreamCase{"RecordingStartOnly", {-3, 1234}, Expect({"RS 1234"})},
        StreamCase{"WordRecordsAndEnd",
                   {-3, 1, -5, 9, -4, 7, -2, 99, -1, 5, 6, 77},
                   Expect({"RS 1", "V 9", "F 7", "T 99", "E 77"})},
        // Before any Version record points have 8 words (version 5).
        StreamCase{"DefaultVersionIsFive",
                   {-3, 1, 0, 10, 20, 300, 40, 0, 0, 0, -2, 5},
                   Expect({"RS 1", "P 10,20", "T 5"})},
        StreamCase{"VersionFourPointsHaveFiveWords",
                   {-3, 1, -5, 4, 0, 10, 20, 300, 40, 1, 11, 21, 301, 41},
                   Expect({"RS 1", "V 4", "P 10,20", "P 11,21"})},
        StreamCase{"ExtraWordThenPoiExtra",
                   {-3, 1, -5, 9, 0x60000001, 10, 20, 0, 0, 0, 0, 0, 5, 4242,
                    static_cast<int32_t>(0xC0000005u), 0, 0, -2, 8},
                   Expect({"RS 1", "V 9", "P 10,20", "X 4242", "POI 5", "T 8"})},
        StreamCase{"DeletedPoiReportsOnlyItsPoint",
                   {-3, 1, -5, 9, 0x40000001, 10, 20, 0, 0, 0, 0, 0, 5,
                    static_cast<int32_t>(0xE0000FFFu), 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, -2, 8},
                   Expect({"RS 1", "V 9", "P 10,20", "T 8"})},
        StreamCase{"DeletedPointIsSkippedWithItsExtras",
                   {-3, 1, -5, 9, -10, 10, 20, 0, 0, 0, 0, 0, 5, 777,
                    static_cast<int32_t>(0xC0000005u), 0, 0, -2, 8},
                   Expect({"RS 1", "V 9", "T 8"})},
        StreamCase{"PoiCopyInTheStreamIsSkipped",
                   {-3, 1, -5, 9, -9, 10, 20, 0, 0, 0, 0, 0, 5, kPoiNamed, 0, 0, 0, 1, 2, 3, 4,
                    5, 6, 7, 8, -2, 8},
                   Expect({"RS 1", "V 9", "T 8"})},
        // Below version 7 a copy's point has 8 words, also where ordinary points have 5.
        StreamCase{"PoiCopyBelowVersionFiveHasEightWords",
                   {-3, 1, -5, 4, -9, 10, 20, 300, 40, 0, 0, 0, 5, -2, 8},
                   Expect({"RS 1", "V 4", "T 8"})},
        StreamCase{"VersionFivePoiExtraHasNoOffsetWords",
                   {-3, 1, 0x40000000, 10, 20, 0, 0, 0, 0, 0, static_cast<int32_t>(0xC0000217u),
                    1234, -2, 8},
                   Expect({"RS 1", "P 10,20", "POI 535", "T 8"})},
        StreamCase{"BlocksAreSkippedByLength",
                   {-3, 1, -7, 0, 8, 65, 66, -8, 0, 4, 0, -2, 8},
                   Expect({"RS 1", "D 8", "N 4", "T 8"})},
        StreamCase{"PointBeyondTheEndIsNotReported",
                   {-3, 1, -5, 9, 0, 10, 20, 0, 0, 0, 0, 0, 5, 0, 11, 21},
                   Expect({"RS 1", "V 9", "P 10,20"})},
        StreamCase{"PoiExtraCutOffDropsItsPoint",
                   {-3, 1, -5, 9, 0x40000000, 10, 20, 0, 0, 0, 0, 0, 5, kPoiNamed, 0, 0},
                   Expect({"RS 1", "V 9"})}),
    [](const auto &info) { return std::string(info.param.name); });

// A refused file gives the answer 0 and no callback at all, not even for valid records further on,
// such as the -3 in the second case.
TEST(Walk, RefusesFilesThatAreNotTours)
{
    TempFolder dir;
    struct Case {
        const char *name;
        TourBytes bytes;
    };
    // The three bytes of the last case are the start of a little-endian -3, so only the missing
    // fourth byte makes the file unacceptable.
    const Case cases[] = {{"empty", {}},
                          {"first word not -3", BytesOf({-2, 1, -3, 1})},
                          {"short of one word", {0xFD, 0xFF, 0xFF}}};
    for (const Case &c : cases) {
        const std::wstring path = dir.File(L"n.TUR");
        WriteBytes(path, c.bytes);
        int result = -1;
        const WalkLog log = WalkFile(path, &result);
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_TRUE(log.events.empty()) << c.name;
    }
    // No file was written under this name, which must end like a refused file.
    int result = -1;
    const WalkLog log = WalkFile(dir.File(L"missing.TUR"), &result);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(log.events.empty());
}

TEST(Walk, WithoutItemShowsTheMessage)
{
    std::vector<std::wstring> shown;
    // The hook records the text and answers IDOK, so the test can count the messages.
    ui::SetMessageHook([&](const ui::MessageRecord &m) {
        shown.push_back(m.text);
        return IDOK;
    });
    LogWalker w(nullptr);
    EXPECT_EQ(Walk(&w), 0);
    // The hook refers to the local vector, so it is removed before the assertions, one of which
    // can leave the test early.
    ui::SetMessageHook({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], L"tourmap==NULL");
}

// Converting a point to a POI leaves the old record in place, marks it as referencing and appends
// a copy with the PoiExtra. The walk must then report the copy at the old record's place in the
// track, and not a second time when it reaches the copy itself.
TEST(Walk, ReferencingRecordReportsItsCopyOnce)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"ref.TUR");
    TourImage image = NewImage();
    image.AddPoint(MakePoint(0, 1000, 2000, 100, 500));
    // AddPoint returns the record's byte offset, by which the conversion and the checks below find
    // it.
    const size_t target = image.AddPoint(MakePoint(1, 1100, 2100, 200, 600));
    image.AddPoint(MakePoint(2, 1200, 2200, 300, 700));
    WriteBytes(path, image.bytes);
    {
        TOURMAP item(L"ref", path);
        ASSERT_TRUE(item.OpenFile(TourFileMode::OpenOrCreate));
        ASSERT_TRUE(ConvertToPoi(&item, static_cast<int32_t>(target), "Geocache"));
        // Closed before the bytes are read back, so that the checks see the finished file.
        item.file.Close();
    }
    const TourBytes b = ReadBytes(path);
    // The copy is appended, so it begins where the image ended before the conversion.
    const size_t copyAt = image.size();
    EXPECT_EQ(WordAt(b, target) & 0x10000000, 0x10000000);
    // Byte 28 is word 7 of the old point. It now holds the distance forward to the copy, not an
    // absolute offset.
    EXPECT_EQ(WordAt(b, target + 28), static_cast<int32_t>(copyAt - target));
    EXPECT_EQ(WordAt(b, copyAt), -9);
    EXPECT_EQ(WordAt(b, copyAt + 32), 600) << "the copy keeps the time";
    // The copy's point has nine words, so its PoiExtra begins at byte 36. Its first word and two
    // text offsets take 12 bytes, which puts the first own word at byte 48.
    EXPECT_EQ(WordAt(b, copyAt + 36), kPoiNamed);
    EXPECT_EQ(WordAt(b, copyAt + 48), static_cast<int32_t>(copyAt - target))
        << "first own word: distance to the copy";

    // Give the copy texts, then walk: three points, the middle one from the copy.
    {
        TOURMAP item(L"ref", path);
        ASSERT_TRUE(ChangePoiTexts(&item, static_cast<int32_t>(copyAt), L"GC123", L"Under a stone"));
        std::wstring name, description;
        ASSERT_TRUE(ReadPoiTexts(&item, static_cast<int32_t>(copyAt), name, description));
        EXPECT_EQ(name, L"GC123");
        EXPECT_EQ(description, L"Under a stone");
    }
    const WalkLog log = WalkFile(path);
    // The file now holds four point records, the three old ones and the copy, yet only three are
    // reported.
    ASSERT_EQ(log.points.size(), 3u);
    // The walker receives the copy's own words, so word 0 is the tag -9 and not the point number
    // 1.
    EXPECT_EQ(log.points[1].flags, -9);
    EXPECT_EQ(log.points[1].longitude, 1100);
    EXPECT_EQ(log.points[1].time, 600u);
    EXPECT_EQ(log.pointOffsets[1], static_cast<int32_t>(copyAt)) << "texts resolve against the copy";
    ASSERT_EQ(log.pois.size(), 1u);
    EXPECT_EQ(PoiSymbolName(log.pois[0].data(), 9), "Geocache");

    // The roadbook shows the copy's texts and position, once.
    TOURMAP item(L"ref", path);
    RoadbookList list;
    BuildRoadbook(&item, list);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.head->name, std::optional<std::wstring>(L"GC123"));
    EXPECT_EQ(RoadbookDescription(*list.head), std::optional<std::wstring>(L"Under a stone"));
    EXPECT_EQ(list.head->position.longitude, 1100);
    EXPECT_EQ(list.head->position.time, 600u);
    EXPECT_EQ(list.head->sourceOffset, static_cast<int32_t>(copyAt));
}

// OnCell's answer steers the walk: 0 skips the cell, 1 reads it and 2 goes back to the cell
// before. A skip needs the cell's length, which the last cell doesn't have.
TEST(Walk, CellAnswersSkipReadOrGoBack)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"cells.TUR");
    TourImage image = NewImage();
    // The first two points share a cell. The next two each lie a further 116356 units east and so
    // open a cell of their own.
    image.AddPoint(MakePoint(0, 10, 10));
    image.AddPoint(MakePoint(1, 20, 10));
    image.AddPoint(MakePoint(2, 116356 + 10, 10));
    image.AddPoint(MakePoint(3, 2 * 116356 + 10, 10));  // last cell, length 0
    image.AddWordRecord(kTagTimeMark, 5);
    WriteBytes(path, image.bytes);

    struct Case {
        const char *name;
        LogWalker::CellAnswer answer;
        std::vector<std::string> points;
    };
    // The index i counts callbacks, not cells. In the last case callback 0 reads the first cell,
    // callback 1 at the second cell answers 2, and callback 2 is at the first cell again. The 2
    // given there has no earlier cell to go to, so the first cell is read once more and the walk
    // goes on.
    const Case cases[] = {
        {"read all", {}, {"P 10,10", "P 20,10", "P 116366,10", "P 232722,10"}},
        {"skip the first cell", [](int32_t, int i) { return i == 0 ? 0 : 1; },
         {"P 116366,10", "P 232722,10"}},
        {"skip every cell: the last has length 0 and is read to the end",
         [](int32_t, int) { return 0; }, {"P 232722,10"}},
        {"go back from the second cell once",
         [](int32_t, int i) { return i == 1 || i == 2 ? 2 : 1; },
         {"P 10,10", "P 20,10", "P 10,10", "P 20,10", "P 116366,10", "P 232722,10"}},
    };
    for (const Case &c : cases) {
        int result = 0;
        const WalkLog log = WalkFile(path, &result, c.answer);
        EXPECT_EQ(result, 1) << c.name;
        std::vector<std::string> points;
        // A POI event would begin with P as well, but this image has only plain points.
        for (const auto &e : log.events)
            if (e[0] == 'P')
                points.push_back(e);
        EXPECT_EQ(points, c.points) << c.name;
        // The time mark is the last record, so seeing it last shows that the walk got to the end
        // of the file whatever the answers were.
        EXPECT_EQ(log.events.back(), "T 5") << c.name;
    }
}

// The same records walked with the 40960-byte block boundary falling at every word of them.
TEST(Walk, RecordsStraddlingTheBlockBoundary)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"straddle.TUR");
    std::vector<std::string> reference;
    // Shift 0 puts the start of the cell on the boundary. Each further shift moves all records
    // four bytes towards the start of the file, so the boundary cuts them one word later.
    for (int shift = 0; shift < 64; ++shift) {
        TourImage image = NewImage();
        // A filler block that moves the records so that the boundary falls `shift` words
        // after the cell.
        const uint32_t filler = 40960 - 120 - 12 - 4 * shift;
        // The image has 120 bytes before the filler and the block's own header takes 12. For shift
        // 3 the payload is 40816 bytes, so the cell begins at 40948, three words before the
        // boundary. The size stays a multiple of 4, which keeps the records on word limits.
        std::vector<uint8_t> payload(filler, 0x41);
        AppendBlock(image.bytes, kTagDataBlock, 0, payload.data(), filler);
        TourPointRecord p = MakePoint(0, 500, 600);
        image.AddPoint(p);
        p.flags = 0x60000001;  // extra word and PoiExtra: the longest point
        p.longitude = 501;
        image.AddPoint(p);
        const int32_t extraWord = 4242;
        // The extra word has to come before the PoiExtra, since that is the order in which the
        // walk reads them.
        image.AddWords(&extraWord, 1);
        const std::vector<int32_t> extra = BuildPoiExtra("Multi", 0, 0, 0, 0);
        image.AddWords(extra.data(), extra.size());
        // Also appends a name and a description block after the PoiExtra, so the boundary gets to
        // fall near text blocks too.
        AddPoi(image, MakePoint(2, 502, 600), "Cache", L"Name", L"Text");
        image.AddWordRecord(kTagTimeMark, 77);
        image.AddPoint(MakePoint(3, 503, 600));
        image.AddWordRecord(kTagRecordingEnd, 1);
        // Completes the recording end, whose three words are 1, 2 and 3; the log shows the last.
        // The temporary vector lives until the call is over, so the pointer stays valid.
        image.AddWords(std::vector<int32_t>{2, 3}.data(), 2);
        WriteBytes(path, image.bytes);

        int result = 0;
        const WalkLog log = WalkFile(path, &result);
        ASSERT_EQ(result, 1) << "shift " << shift;
        // The filler's event holds its length, which differs with each shift, so block events
        // can't take part in the comparison.
        const auto events = WithoutBlocks(log.events);
        if (shift == 0) {
            reference = events;
            ASSERT_EQ(reference,
                      Expect({"RS 1000", "V 9", "C 40960", "P 500,600", "P 501,600", "X 4242",
                              "POI 4095", "P 502,600", "POI 4095", "T 77", "P 503,600", "E 3"}))
                << "with the cell at the boundary";
        } else {
            // Same records; only the cell's offset moves.
            std::vector<std::string> expected = reference;
            // Index 2 is the cell, after the recording start and the version.
            expected[2] = "C " + std::to_string(40960 - 4 * shift);
            EXPECT_EQ(events, expected) << "shift " << shift;
        }
    }
}

TEST(Walk, StatisticsOfAWalk)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"stats.TUR");
    TourImage image = NewImage();
    // 1000 units of latitude is 63.78 m; altitudes in centimetres, hysteresis 25 m.
    struct P {
        int32_t lat, alt;
        uint32_t speed, flags;
    };
    // Ascent is measured from the last counted altitude: 12000 is only 2000 above 10000 and is
    // passed over, 13000 is 3000 above and counts. From there 9000 counts as a descent of 4000,
    // and the final 500 up is too little. Of the four steps between the points, the one into the
    // segment start adds no distance, which leaves three.
    const P points[] = {
        {0, 10000, 50, 0},
        {1000, 12000, 70, 0},       // +20 m: below the hysteresis
        {2000, 13000, 20, 0},       // +30 m from 100 m: counted
        {3000, 9000, 90, 0x08000000},  // segment start: no distance; -40 m counted
        {4000, 9500, 10, 0},
    };
    int n = 0;
    for (const P &p : points) {
        TourPointRecord r = MakePoint(n++, 0, p.lat, p.alt, 0, p.speed);
        // The flag is added to word 0, which already carries the point number.
        r.flags |= static_cast<int32_t>(p.flags);
        image.AddPoint(r);
    }
    WriteBytes(path, image.bytes);
    TOURMAP item(L"stats", path);
    // The walker is kept here, unlike in WalkFile, because the test reads its statistics and walks
    // with it again.
    LogWalker w(&item);
    ASSERT_EQ(Walk(&w), 1);
    EXPECT_EQ(w.pointCount, 5);
    EXPECT_NEAR(w.distance, 3 * 63.78137, 0.01);
    EXPECT_EQ(w.ascent, 3000);
    EXPECT_EQ(w.descent, 4000);
    EXPECT_EQ(w.minAltitude, 9000);
    EXPECT_EQ(w.maxAltitude, 13000);
    EXPECT_EQ(w.minSpeed, 10);
    // The segment start's speed counts although its distance does not.
    EXPECT_EQ(w.maxSpeed, 90);
    EXPECT_EQ(item.formatVersion, 9u) << "the Version record reaches the item";
    // A second walk starts its statistics afresh.
    ASSERT_EQ(Walk(&w), 1);
    // Would be 10 if the walk added to the earlier totals.
    EXPECT_EQ(w.pointCount, 5);
    EXPECT_NEAR(w.distance, 3 * 63.78137, 0.01);
}

// A walker uses the item's handle if it is open when the walker is constructed; otherwise it opens
// the file itself and owns the handle until it is destroyed.
TEST(Walk, KeepsTheRecordersHandleUsable)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"open.TUR");
    TourImage image = NewImage();
    image.AddPoint(MakePoint(0, 1, 1));
    WriteBytes(path, image.bytes);
    TOURMAP item(L"open", path);
    ASSERT_TRUE(item.OpenFile(TourFileMode::OpenOrCreate));
    {
        LogWalker w(&item);
        EXPECT_EQ(w.ownsHandle, 0u);
        ASSERT_EQ(Walk(&w), 1);
    }
    // The walk leaves the item's handle open at the end of the file.
    ASSERT_TRUE(item.file.valid());
    EXPECT_EQ(TourTell(item.file.get()), static_cast<int64_t>(image.size()));
    {
        // Constructed while the handle is still open, so it doesn't own it, even though the handle
        // is closed and opened again during its life.
        LogWalker w(&item);
        item.file.Close();
        // Finds the handle closed and opens the file. Locals are destroyed in reverse order, so
        // this walker goes first and closes what it opened.
        LogWalker opener(&item);
        EXPECT_EQ(opener.ownsHandle, 1u);
    }
    EXPECT_FALSE(item.file.valid()) << "a walker that opened the file closes it";
}
