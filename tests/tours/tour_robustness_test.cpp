// Damaged and random files: every walker ends, reads nothing outside the file and reports
// only whole records.
#include <gtest/gtest.h>

#include <random>

#include "tests/tours/tour_test_util.h"
#include "tours/tour_parser_variants.h"
#include "views/roadbook.h"

using namespace tourtest;

namespace {

struct DamageCase {
    const char *name;
    // Words after RecordingStart and Version 9.
    std::vector<int32_t> words;
    size_t points;  // reported points
    WalkEnd end;
};

// Head word of a PoiExtra whose low twelve bits are 0xFFF. In these version 9 streams such a
// record has 12 words, and words 1 and 2 hold the offsets of its texts.
constexpr int32_t kNamed = static_cast<int32_t>(0xC0000FFFu);
// Bit in a point's word 0 that turns word 7 into a byte distance, counted from the start of the
// point itself, to the record reported in its place. In ReferenceCycle the first point holds 36,
// the size of one 9-word point, and so leads to the second, which holds -36 and leads back.
constexpr int32_t kRef = 0x10000000;

// Puts the four words -3, 1, -5, 9 in front, so a case's own words start at byte 16 and its points
// are 9 words long.
TourBytes Stream(const std::vector<int32_t> &words)
{
    TourBytes b;
    AppendWordRecord(b, kTagRecordingStart, 1);
    AppendWordRecord(b, kTagVersion, 9);
    PutWords(b, words.data(), words.size());
    return b;
}

}  // namespace

class DamagedFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, WalksToAnEnd)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"d.TUR");
    const TourBytes bytes = Stream(GetParam().words);
    WriteBytes(path, bytes);
    TOURMAP item(L"d", path);
    // With answer 0 the cell lengths count: 0x7FFFFFF0 leads past the end and hides the point
    // behind the cell, while -24 is not followed and the point is read.
    LogWalker w(&item, [](int32_t, int) { return 0; });  // skip cells by their length
    ASSERT_EQ(Walk(&w), 1);
    EXPECT_EQ(w.log.points.size(), GetParam().points);
    EXPECT_EQ(w.walkEnd, GetParam().end);
    // The roadbook builder reads texts too; it must cope with the same file.
    RoadbookList list;
    BuildRoadbook(&item, list);
    EXPECT_LE(list.count, static_cast<int32_t>(GetParam().points));
    EXPECT_EQ(ReadBytes(path), bytes) << "walking changes nothing";
}

// A block that claims more bytes than remain ends the walk as torn, a negative block length as
// corrupt. Bad references and text offsets do not stop it: the walk goes on with the next record
// and reaches the normal end.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedFile,
    ::testing::Values(
        DamageCase{"HugeBlockLength", {0, 1, 2, 0, 0, 0, 0, 0, 0, -7, 0, 0x7FFFFFF0, 1, 2},
                   1, WalkEnd::TornRecord},
        DamageCase{"NegativeBlockLength", {0, 1, 2, 0, 0, 0, 0, 0, 0, -8, 0, -400, 0, 1, 2, 0, 0, 0, 0, 0, 0},
                   1, WalkEnd::Corrupt},
        DamageCase{"HugeCellLengthSkipsBeyondTheEnd", {-6, 0, 0, 0, 0, 0x7FFFFFF0, 0, 1, 2, 0, 0, 0, 0, 0, 0},
                   0, WalkEnd::EndOfData},
        DamageCase{"NegativeCellLengthIsReadThrough", {-6, 0, 0, 0, 0, -24, 0, 1, 2, 0, 0, 0, 0, 0, 0},
                   1, WalkEnd::EndOfData},
        DamageCase{"ReferenceBeforeTheFile", {kRef, 1, 2, 0, 0, 0, 0, -100000, 0, -2, 1}, 0,
                   WalkEnd::EndOfData},
        DamageCase{"ReferenceBeyondTheFile", {kRef, 1, 2, 0, 0, 0, 0, 4000, 0, -2, 1}, 0,
                   WalkEnd::EndOfData},
        DamageCase{"ReferenceToItself", {kRef, 1, 2, 0, 0, 0, 0, 0, 0, -2, 1, -2, 1}, 1,
                   WalkEnd::EndOfData},
        // Two references pointing at each other: each is reported once, nothing loops.
        DamageCase{"ReferenceCycle",
                   {kRef, 1, 2, 0, 0, 0, 0, 36, 0, kRef, 3, 4, 0, 0, 0, 0, -36, 0, -2, 1, -2, 1}, 2,
                   WalkEnd::EndOfData},
        DamageCase{"TextOffsetsOutsideTheFile",
                   {0x40000000, 1, 2, 0, 0, 0, 0, 0, 0, kNamed, 0x7FFFFFF0, -0x7FFFFFF0, 0, 0x41414141,
                    0, 0, 0, 0, 0, 0, 0},
                   1, WalkEnd::EndOfData},
        DamageCase{"TextOffsetsPointingAtOtherRecords",
                   {0x40000000, 1, 2, 0, 0, 0, 0, 0, 0, kNamed, -8, -16, 0, 0x41414141, 0, 0, 0, 0, 0, 0, 0},
                   1, WalkEnd::EndOfData}),
    [](const auto &info) { return std::string(info.param.name); });

// The 16 header bytes and the 36-byte point end at byte 52, and two more bytes make 54. The stop
// offset is the start of the incomplete word, 52, not the file size.
TEST(DamagedFile, BytesAfterTheLastWordAreATornRecord)
{
    TempFolder dir;
    const std::wstring path = dir.File(L"t.TUR");
    TourBytes b = Stream({0, 1, 2, 0, 0, 0, 0, 0, 0});
    b.push_back(0xAA);
    b.push_back(0xBB);
    WriteBytes(path, b);
    TOURMAP item(L"t", path);
    LogWalker w(&item);
    ASSERT_EQ(Walk(&w), 1);
    EXPECT_EQ(w.log.points.size(), 1u);
    EXPECT_EQ(w.walkEnd, WalkEnd::TornRecord);
    EXPECT_EQ(w.stopOffset, static_cast<int64_t>(b.size() - 2));
}

// Random words with tags mixed in: the walk, the roadbook and the cell repair all end.
TEST(RandomFile, EveryWalkerFinishes)
{
    TempFolder dir;
    std::mt19937 rng(20261218);
    const int32_t tags[] = {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, 0x10000000, 0x40000000,
                            0x60000000, static_cast<int32_t>(0xC0000FFFu), 4, 8, 36, -36};
    for (int round = 0; round < 120; ++round) {
        const size_t words = 1 + rng() % 6000;
        std::vector<int32_t> w(words);
        for (auto &x : w) {
            // One word in four comes from the tag table and one is 0 to 63; full 32-bit values
            // alone would hardly ever hit a tag.
            const uint32_t pick = rng() % 4;
            x = pick == 0 ? tags[rng() % std::size(tags)]
                          : (pick == 1 ? static_cast<int32_t>(rng() % 64) : static_cast<int32_t>(rng()));
        }
        // Without -3 in front Walk would return 0 and the round would test nothing.
        w[0] = kTagRecordingStart;
        TourBytes b;
        PutWords(b, w.data(), w.size());
        const std::wstring path = dir.File(L"r.TUR");
        WriteBytes(path, b);

        TOURMAP item(L"r", path);
        LogWalker walker(&item);
        ASSERT_EQ(Walk(&walker), 1) << "round " << round;
        // Every reported point took at least five words of the file.
        EXPECT_LE(walker.log.points.size() * 5, words) << "round " << round;
        RoadbookList list;
        BuildRoadbook(&item, list);
        EXPECT_LE(list.count, walker.pointCount) << "round " << round;
        // The constructor does the walk itself, so walked is already set. It comes last, so the
        // two readers above see the bytes as they were generated.
        TourParserTFH repair(&item);
        EXPECT_EQ(repair.walked, 1) << "round " << round;
    }
}

// About 102 blocks of 40960 bytes, while each file of the test above fits into one.
TEST(RandomFile, SeveralMegabytesWalkToTheEnd)
{
    TempFolder dir;
    std::mt19937 rng(7);
    std::vector<int32_t> w(1 << 20);  // 4 MB
    // The shift keeps the sign: after 27 places only -16 to 15 remain, a range that holds the tags
    // -1 to -10.
    for (auto &x : w)
        x = static_cast<int32_t>(rng()) >> (rng() % 28);  // many small and negative values
    w[0] = kTagRecordingStart;
    TourBytes b;
    PutWords(b, w.data(), w.size());
    const std::wstring path = dir.File(L"big.TUR");
    WriteBytes(path, b);
    TOURMAP item(L"big", path);
    LogWalker walker(&item);
    ASSERT_EQ(Walk(&walker), 1);
    EXPECT_NE(walker.walkEnd, WalkEnd::None);
    EXPECT_LE(walker.log.points.size() * 5, w.size());
}
