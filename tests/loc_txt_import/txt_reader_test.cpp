// The fields of one TXT line and the cutting of a byte stream into lines.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "tours/import_units.h"
#include "tours/txt_reader.h"

namespace {

using namespace std::string_literals;

struct LineCase {
    const char *legend;
    std::string line;
    // Numbers and separators count one each: "48.1;11.5" gives 3, and a full point 19, from four
    // measurements, six parts of date and time and nine separators. A symbol and a name add two
    // each with the separator before them. An empty or blank line gives -1, a line of words 0.
    int conversions;
    // Fields the line did not reach are expected to be 0, so a zero does not tell whether the line
    // held a value; conversions does.
    double latitude, longitude, altitude, speed;
    std::vector<int> dateTime;  // year, month, day, hour, minute, second (checked when given)
    std::string symbol;
    std::string name;
};

void PrintTo(const LineCase &c, std::ostream *os)
{
    *os << c.legend;
}

class TxtLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(TxtLine, FieldsAndConversions)
{
    const LineCase &c = GetParam();
    const TxtLineFields f = ReadTxtLine(c.line);
    EXPECT_EQ(f.conversions, c.conversions);
    EXPECT_DOUBLE_EQ(f.latitude, c.latitude);
    EXPECT_DOUBLE_EQ(f.longitude, c.longitude);
    EXPECT_DOUBLE_EQ(f.altitude, c.altitude);
    EXPECT_DOUBLE_EQ(f.speed, c.speed);
    if (!c.dateTime.empty()) {
        const std::vector<int> got = {f.year, f.month, f.day, f.hour, f.minute, f.second};
        EXPECT_EQ(got, c.dateTime);
    }
    EXPECT_EQ(std::string(f.symbol), c.symbol);
    EXPECT_EQ(std::string(f.name), c.name);
}

// kWhen repeats the date and time of this text, so the two must change together.
const std::string kPoint = "48.1, 11.5, 520.25, 3.5, 2024/05/01, 12:30:45";
const std::vector<int> kWhen = {2024, 5, 1, 12, 30, 45};

// Reading stops at the first mismatch and keeps what it has: a tab is no separator, so that line
// ends at 1, and "-/05" leaves 8 because the separator before the failed year still counts. A name
// ends at a comma or colon, a symbol may hold blanks. A year too large for an int is held at the
// limit and the line is read on. The zero byte case needs its s suffix, since a string made from
// the plain literal would already end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Lines, TxtLine,
    ::testing::Values(
        LineCase{"track_point", kPoint, 19, 48.1, 11.5, 520.25, 3.5, kWhen, "", ""},
        LineCase{"with_symbol", kPoint + ", Parking", 21, 48.1, 11.5, 520.25, 3.5, kWhen, "Parking", ""},
        LineCase{"with_name", kPoint + ", Parking, Car park north", 23, 48.1, 11.5, 520.25, 3.5, kWhen, "Parking",
                 "Car park north"},
        LineCase{"written_by_export", "48.1000000, 11.5000000, 520.25, 3.5, 2024/05/01, 12:30:45, Parking, North lot, "
                                      "Free on Sundays",
                 23, 48.1, 11.5, 520.25, 3.5, kWhen, "Parking", "North lot"},
        LineCase{"separator_after_seconds", kPoint + ", ", 20, 48.1, 11.5, 520.25, 3.5, kWhen, "", ""},
        LineCase{"blank_after_seconds", kPoint + " ", 20, 48.1, 11.5, 520.25, 3.5, kWhen, "", ""},
        LineCase{"separator_after_symbol", kPoint + ", Parking, ", 22, 48.1, 11.5, 520.25, 3.5, kWhen, "Parking", ""},
        LineCase{"symbol_with_blank", kPoint + ", Traditional Cache, Old mill", 23, 48.1, 11.5, 520.25, 3.5, kWhen,
                 "Traditional Cache", "Old mill"},
        LineCase{"name_ends_at_colon", kPoint + ", Flag, GC12: Old mill", 23, 48.1, 11.5, 520.25, 3.5, kWhen, "Flag",
                 "GC12"},
        LineCase{"any_separator_run", "48.1 ,;: / 11.5", 3, 48.1, 11.5, 0, 0, {}, "", ""},
        LineCase{"latitude_only", "48.1", 1, 48.1, 0, 0, 0, {}, "", ""},
        LineCase{"position_only", "48.1;11.5", 3, 48.1, 11.5, 0, 0, {}, "", ""},
        LineCase{"tab_is_no_separator", "48.1\t11.5", 1, 48.1, 0, 0, 0, {}, "", ""},
        LineCase{"date_without_time", "48.1, 11.5, 520.25, 3.5, 2024/05/01", 13, 48.1, 11.5, 520.25, 3.5, {}, "",
                 ""},
        LineCase{"signs_and_exponents", "+4.81e1, -1.15E+1, -12.50, 35e-1", 7, 48.1, -11.5, -12.5, 3.5, {}, "", ""},
        LineCase{"point_without_digits_after", "48., .5", 3, 48.0, 0.5, 0, 0, {}, "", ""},
        LineCase{"leading_blanks", "   48.1, 11.5", 3, 48.1, 11.5, 0, 0, {}, "", ""},
        LineCase{"empty_line", "", -1, 0, 0, 0, 0, {}, "", ""},
        LineCase{"blanks_only", "    ", -1, 0, 0, 0, 0, {}, "", ""},
        LineCase{"words", "Exported Tour", 0, 0, 0, 0, 0, {}, "", ""},
        LineCase{"lone_point", ".", 0, 0, 0, 0, 0, {}, "", ""},
        LineCase{"lone_sign_in_date", "48.1, 11.5, 520.25, 3.5, -/05", 8, 48.1, 11.5, 520.25, 3.5, {}, "", ""},
        LineCase{"zero_byte_ends_the_text", "48.1\0, 11.5"s, 1, 48.1, 0, 0, 0, {}, "", ""},
        LineCase{"huge_year_is_held", "1, 2, 3, 4, 99999999999999999999/1/1, 0:0:0", 19, 1, 2, 3, 4,
                 {INT_MAX, 1, 1, 0, 0, 0}, "", ""},
        LineCase{"negative_huge_year_is_held", "1, 2, 3, 4, -99999999999999999999/1/1, 0:0:0", 19, 1, 2, 3, 4,
                 {INT_MIN, 1, 1, 0, 0, 0}, "", ""},
        LineCase{"tiny_number_is_zero", "1e-999, 0.0000e-400", 3, 0, 0, 0, 0, {}, "", ""}),
    [](const ::testing::TestParamInfo<LineCase> &info) { return std::string(info.param.legend); });

TEST(TxtLineNumbers, ValuesBeyondADoubleAreInfiniteOrZero)
{
    // These go past both ends of a double: 1e999 and 400 nines exceed about 1.8e308, and the last
    // number, 1e-401, lies below the smallest value above zero.
    const TxtLineFields f = ReadTxtLine("1e999, -" + std::string(400, '9') + ", 0." + std::string(400, '0') + "1");
    // Three numbers and two separators: a value out of range still counts and does not stop the
    // line.
    EXPECT_EQ(f.conversions, 5);
    EXPECT_TRUE(std::isinf(f.latitude) && f.latitude > 0);
    EXPECT_TRUE(std::isinf(f.longitude) && f.longitude < 0);
    EXPECT_EQ(f.altitude, 0.0);
}

// Values of the files become tour units rounded to the nearest, held at the limits.
TEST(TxtLineNumbers, RoundingHoldsTheLimits)
{
    struct {
        const char *legend;
        double value;
        int32_t as32;
        int64_t as64;
    } cases[] = {
        {"positive_fraction", 52025.9, 52026, 52026},
        {"negative_fraction", -35.7, -36, -36},
        {"just_below_a_unit", -16366.999999999998, -16367, -16367},
        {"half_away_from_zero", -2.5, -3, -3},
        {"beyond_32_bits", 3e9, INT32_MAX, 3000000000LL},
        {"below_32_bits", -3e9, INT32_MIN, -3000000000LL},
        {"infinite", HUGE_VAL, INT32_MAX, INT64_MAX},
        {"minus_infinite", -HUGE_VAL, INT32_MIN, INT64_MIN},
        {"not_a_number", std::nan(""), 0, 0},
    };
    // Halves go away from zero, so -2.5 gives -3. 3e9 is above 2147483647 and is held in 32 bits
    // but fits in 64. Limits and NaN have to be handled before the conversion, because turning
    // such a double into an integer is undefined in C++.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_EQ(RoundToInt32(c.value), c.as32);
        EXPECT_EQ(RoundToInt64(c.value), c.as64);
    }
    // What the formats write comes back as it went.
    EXPECT_EQ(MetresToCentimetres(-163.67), -16367);
    // Ties the constant to exactly -1000 metres, so neither it nor the conversion can change
    // alone.
    EXPECT_EQ(MetresToCentimetres(-1000.0), kNoAltitude);
    // The product is about 84015182.98 units; cutting off the fraction would give one less.
    EXPECT_EQ(DegreesToUnits(48.137154), 84015183);
}

// ---- lines of a byte stream --------------------------------------------------------

struct SplitCase {
    const char *legend;
    // Each string is one call of Feed, so the places where the text is cut are part of the case.
    std::vector<std::string> chunks;
    // Given without their ends. An end closes a line and does not open another: "a\nbb\n" is two
    // lines, not three.
    std::vector<std::string> lines;
};

void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.legend;
}

class TxtSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TxtSplit, LinesAndBytesConsumed)
{
    const SplitCase &c = GetParam();
    std::vector<std::string> lines;
    uint64_t lastConsumed = 0;
    TxtLineSplitter splitter([&](std::string_view line, uint64_t consumed) {
        lines.emplace_back(line);
        // The count must grow with an empty line too, because its line end takes up bytes.
        EXPECT_GT(consumed, lastConsumed) << "line " << lines.size();
        lastConsumed = consumed;
        return true;
    });
    uint64_t total = 0;
    for (const std::string &chunk : c.chunks) {
        EXPECT_TRUE(splitter.Feed(chunk));
        total += chunk.size();
    }
    // A last line without an end can be handed out only now, so the lists must not be compared
    // earlier: "a\nlast" would still lack its second line.
    EXPECT_TRUE(splitter.Finish());
    EXPECT_EQ(lines, c.lines);
    // Progress reaches the whole file: every byte, line ends included, is counted.
    EXPECT_EQ(lastConsumed, total);
}

const std::string kLong300(300, 'x');
const std::string kLong100k = std::string(100000, '7');

// A carriage return at the end of a read is ambiguous until the next one: "a\r" then "\nb" is one
// line end with no empty line after it, while in "a\r" then "b\r" it ends the line by itself. The
// long line comes in reads of 40000, 40000 and 20000 bytes, with its line feed in a fourth. Empty
// reads change nothing.
INSTANTIATE_TEST_SUITE_P(
    Streams, TxtSplit,
    ::testing::Values(
        SplitCase{"line_feeds", {"a\nbb\n"}, {"a", "bb"}},
        SplitCase{"carriage_return_line_feed", {"a\r\nbb\r\n"}, {"a", "bb"}},
        SplitCase{"carriage_returns_only", {"a\rbb\r"}, {"a", "bb"}},
        SplitCase{"mixed_ends", {"a\rb\nc\r\nd"}, {"a", "b", "c", "d"}},
        SplitCase{"last_line_without_end", {"a\nlast"}, {"a", "last"}},
        SplitCase{"empty_lines_kept", {"a\n\nb\r\n\r\nc\r\rd"}, {"a", "", "b", "", "c", "", "d"}},
        SplitCase{"pair_split_between_reads", {"a\r", "\nb"}, {"a", "b"}},
        SplitCase{"carriage_return_then_line_in_next_read", {"a\r", "b\r"}, {"a", "b"}},
        SplitCase{"line_split_between_reads", {"ab", "c", "d\ne"}, {"abcd", "e"}},
        SplitCase{"line_of_300", {kLong300 + "\r\nz"}, {kLong300, "z"}},
        SplitCase{"long_line_over_many_reads",
                  {kLong100k.substr(0, 40000), kLong100k.substr(40000, 40000), kLong100k.substr(80000), "\n"},
                  {kLong100k}},
        SplitCase{"nothing", {}, {}},
        SplitCase{"empty_reads", {"", "a", "", "\n", ""}, {"a"}}),
    [](const ::testing::TestParamInfo<SplitCase> &info) { return std::string(info.param.legend); });

TEST(TxtSplitStop, NoLineAfterTheCallbackSaysStop)
{
    std::vector<std::string> lines;
    TxtLineSplitter splitter([&](std::string_view line, uint64_t) {
        lines.emplace_back(line);
        // The line is stored before the answer is given, so the second line is still kept although
        // it is the one that says stop.
        return lines.size() < 2;
    });
    EXPECT_FALSE(splitter.Feed("one\ntwo\nthree\n"));
    // The stop lasts: "three" was dropped although it came in the same read as "two", and later
    // calls of Feed and Finish return false without handing out a line.
    EXPECT_FALSE(splitter.Feed("four\n"));
    EXPECT_FALSE(splitter.Finish());
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two"}));
}

}  // namespace
