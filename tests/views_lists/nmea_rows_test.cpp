// The NMEA view's rows: keys, the sentence-type table, the rows built from the captured text
// with its rejected-line marks, the row rectangles and the scroll steps.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gps/line_framer.h"
#include "gps/nmea.h"
#include "views/nmea_rows.h"

namespace {

// There is no length check: the text and its terminator have to fit into NmeaLine's buffer.
NmeaLine Line(const char *text)
{
    NmeaLine l;
    l.length = static_cast<uint32_t>(std::strlen(text));
    // Copies one byte more than the length, so the text is terminated while length does not count
    // the terminator.
    std::memcpy(l.text, text, l.length + 1);
    return l;
}

// One read round of the receiver as the reader thread appends it.
void Round(CaptureText &t, const std::vector<const char *> &lines)
{
    // Has to come before the lines, as it separates this round from the last one. Calling it with
    // no lines after it makes an empty round.
    t.BeginRound();
    for (const char *s : lines)
        t.Append(Line(s), NmeaLineRejected(s));
}

// Three parts of one satellite report. They differ in the part number after the total, which is
// what gives each part a row of its own. The checksums match the text, so changing a character
// means recomputing the two digits after the asterisk.
const char *const kGsv1 = "$GPGSV,3,1,12,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*7F";
const char *const kGsv2 = "$GPGSV,3,2,12,15,08,100,30,17,51,191,44,19,23,122,40,22,35,052,42*75";
const char *const kGsv3 = "$GPGSV,3,3,12,24,06,010,28,25,60,300,47,31,12,260,33,32,45,160,43*75";
const char *const kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

}  // namespace

struct KeyCase {
    const wchar_t *sentence;
    const wchar_t *key;
};

class Keys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(Keys, OfASentence)
{
    EXPECT_EQ(SentenceKey(GetParam().sentence), GetParam().key);
}

// A GSV key runs through the total and the part number; the other sentences stop at the first
// comma. Text without a comma is its own key, even when it is as short as "$GP".
INSTANTIATE_TEST_SUITE_P(NmeaRows, Keys,
                         ::testing::Values(KeyCase{L"$GPGSV,3,1,12,01*70", L"$GPGSV,3,1"},
                                           KeyCase{L"$GPGGA,123519,4807.038*47", L"$GPGGA"},
                                           KeyCase{L"$GNGSV,2,1,08*11", L"$GNGSV,2,1"},
                                           KeyCase{L"$GLGSV,3,2,09*11", L"$GLGSV,3,2"},
                                           KeyCase{L"$GNGSA,A,3,01*11", L"$GNGSA"},
                                           KeyCase{L"$GPGSV", L"$GPGSV"},
                                           KeyCase{L"$GP", L"$GP"}));

TEST(SentenceTypes, RowsInOrderOfFirstAppearanceWithoutRegardToCase)
{
    SentenceTypeTable t;
    EXPECT_EQ(t.RowFor(L"$GPGGA"), 0);
    EXPECT_EQ(t.RowFor(L"$GPRMC"), 1);
    // The lower-case spelling finds row 0 again instead of taking a new row.
    EXPECT_EQ(t.RowFor(L"$gpgga"), 0);
    // Find answers -1 for a type not seen yet, where RowFor on the next line gives it the next
    // free row, 2.
    EXPECT_EQ(t.Find(L"$GPGSA"), -1);
    EXPECT_EQ(t.RowFor(L"$GPGSA"), 2);
    EXPECT_EQ(t.size(), 3u);
    EXPECT_EQ(t.KeyAt(1), L"$GPRMC");
}

TEST(NmeaRowsFromCapture, ThreeGsvPartsOneGgaAndRejectedLines)
{
    // A flipped checksum digit and a talker the parsers do not read.
    const char *bad = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48";
    // The checksum is right here, so the rejection comes from the talker alone.
    const char *foreign = "$GNRMC,1*48";
    CaptureText text;
    text.Reset();
    // Six different keys: the GSV parts take rows 0 to 2, the GGA row 3, the proprietary sentence
    // row 4 and the foreign one row 5. A rejected line gets a row like the others.
    Round(text, {kGsv1, kGsv2, kGsv3, kGga, "$PSRF150,1*3E", foreign});
    // Belongs to the caller and must live across the rounds, because it is what keeps a sentence
    // type on the same row.
    SentenceTypeTable types;
    std::vector<NmeaRow> rows = BuildNmeaRows(text, types);
    ASSERT_EQ(rows.size(), 6u);
    const int expectedRows[] = {0, 1, 2, 3, 4, 5};
    const bool expectedRejected[] = {false, false, false, false, false, true};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].row, expectedRows[i]) << i;
        EXPECT_EQ(rows[i].rejected, expectedRejected[i]) << i;
    }
    // Widens the sentence character by character, which is enough because it is plain ASCII.
    EXPECT_EQ(std::wstring(rows[3].text), std::wstring(kGga, kGga + std::strlen(kGga)));

    // The next round: the bad GGA rewrites the GGA row and is marked; a good one after it
    // in a later round clears the mark at the same place.
    Round(text, {bad});
    rows = BuildNmeaRows(text, types);
    // The rows cover the newest round, one line here, while the row number 3 still comes from the
    // table filled in the first round.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].row, 3);
    EXPECT_TRUE(rows[0].rejected);
    Round(text, {kGga});
    rows = BuildNmeaRows(text, types);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].rejected);
    EXPECT_EQ(types.size(), 6u) << "types are never forgotten";
}

TEST(NmeaRowsFromCapture, ACombinedReceiverGetsOneRowPerTalkerAndPart)
{
    // The keys differ by talker or by part: two GN parts, two GL parts, one GA part and the GGA.
    // If the talker were ignored, the first GN and GL sentences would share a row.
    const std::vector<const char *> round = {
        "$GNGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*6B",
        "$GNGSV,2,2,08,15,08,100,30,17,51,191,44,19,23,122,40,22,35,052,42*61",
        "$GLGSV,2,1,05,65,40,083,46,66,17,308,41,72,07,344,39,81,22,228,45*6E",
        "$GLGSV,2,2,05,82,08,100,30*50",
        "$GAGSV,1,1,03,02,40,083,46,11,17,308,41,30,07,344,39*51",
        "$GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*59",
    };
    CaptureText text;
    text.Reset();
    Round(text, round);
    SentenceTypeTable types;
    std::vector<NmeaRow> rows = BuildNmeaRows(text, types);
    ASSERT_EQ(rows.size(), round.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].row, static_cast<int>(i)) << round[i];
        EXPECT_EQ(std::wstring(rows[i].text), std::wstring(round[i], round[i] + std::strlen(round[i])));
    }
    // The next cycle lands on the same rows, part by part.
    Round(text, round);
    rows = BuildNmeaRows(text, types);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].row, static_cast<int>(i)) << round[i];
    // The repeated cycle added no types, so the table still has six.
    EXPECT_EQ(types.size(), round.size());
}

TEST(NmeaRowsFromCapture, AnEmptyRoundKeepsTheLastText)
{
    CaptureText text;
    text.Reset();
    SentenceTypeTable types;
    // Before the first round there is nothing to show.
    EXPECT_TRUE(BuildNmeaRows(text, types).empty());
    Round(text, {kGga});
    Round(text, {});
    // The empty round did not replace the GGA of the round before it.
    EXPECT_EQ(BuildNmeaRows(text, types).size(), 1u);
}

// The legend becomes part of the test's name, so it must be unique and consist of letters, digits
// and underscores.
struct RejectCase {
    const char *legend;
    const char *line;
    bool rejected;
};

class Rejected : public ::testing::TestWithParam<RejectCase> {};

TEST_P(Rejected, Line)
{
    EXPECT_EQ(NmeaLineRejected(GetParam().line), GetParam().rejected);
}

// Three grounds for rejection appear: a checksum that does not match, a missing checksum and a
// foreign talker. A valid proprietary sentence or a GP sentence of another type is not rejected.
INSTANTIATE_TEST_SUITE_P(
    NmeaRows, Rejected,
    ::testing::Values(RejectCase{"GoodGga", kGga, false},
                      RejectCase{"GoodGsv", kGsv1, false},
                      RejectCase{"WrongChecksum", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*46", true},
                      RejectCase{"NoChecksum", "$GPGGA,123519", true},
                      RejectCase{"ForeignTalker", "$GNRMC,1*48", true},
                      RejectCase{"Proprietary", "$PSRF150,1*3E", false},
                      RejectCase{"UntaggedGpSentence", "$GPVTG,1*4F", false}),
    [](const ::testing::TestParamInfo<RejectCase> &info) { return std::string(info.param.legend); });

TEST(NmeaRowRects, ScrolledAndStacked)
{
    // Row 2 at a height of 16 starts at 2 * 16 = 32 and ends at 48.
    const RowRect r = NmeaRowRect(0, 0, 640, 0, 16, 2);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 640);
    EXPECT_EQ(r.top, 32);
    EXPECT_EQ(r.bottom, 48);
    // Scrolled to the far right the text starts 99 % of the width to the left.
    const RowRect s = NmeaRowRect(0, 0, 640, 99, 32, 0);
    // 99 % of 640 is 633.6, cut to 633. The width stays 640, so the right edge is -633 + 640 = 7.
    EXPECT_EQ(s.left, -633);
    EXPECT_EQ(s.right, 7);
    EXPECT_EQ(s.bottom, 32);
}

// The track value matters for the Track action; the other cases pass 0.
struct ScrollCase {
    int from;
    NmeaScroll action;
    int track;
    int to;
};

class ScrollSteps : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollSteps, ClampedToTheRange)
{
    EXPECT_EQ(NmeaScrollPosition(GetParam().from, GetParam().action, GetParam().track), GetParam().to);
}

// Positions run from 0 to 99. Steps at either end stay there, a page from 50 reaches the end on
// its side, and a track value of 150 is cut to 99.
INSTANTIATE_TEST_SUITE_P(NmeaRows, ScrollSteps,
                         ::testing::Values(ScrollCase{0, NmeaScroll::LineRight, 0, 1},
                                           ScrollCase{0, NmeaScroll::LineLeft, 0, 0},
                                           ScrollCase{50, NmeaScroll::PageRight, 0, 99},
                                           ScrollCase{50, NmeaScroll::PageLeft, 0, 0},
                                           ScrollCase{99, NmeaScroll::LineRight, 0, 99},
                                           ScrollCase{10, NmeaScroll::Track, 42, 42},
                                           ScrollCase{10, NmeaScroll::Track, 150, 99}));
