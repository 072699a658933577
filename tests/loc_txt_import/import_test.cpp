// LOC and TXT files imported into cache lists, checked by walking the written list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/import_support.h"
#include "tests/support/xml_bomb.h"
#include "tests/tours/tour_test_util.h"
#include "tours/tour_export.h"
#include "tours/tour_format.h"

namespace {

using importtest::ImportedList;
using importtest::ImportTest;
using importtest::Units;
using importtest::Waypoint;

// All 32 bits set stands for "no time" in a point record.
constexpr TourTime kNoPointTime = 0xFFFFFFFFu;

// Reads a whole file from tests/data below the directory in the environment variable, or below the
// current one if it is not set. A missing file fails the test but still returns an empty string,
// so the caller runs on with no bytes.
std::string Fixture(const std::string &relative)
{
    const char *root = std::getenv("HALVERN_SOURCE");
    std::string path = root ? root : ".";
    // Under Wine a Unix path is reached through drive Z:.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    // Binary mode keeps CR LF as it stands in the file; text mode on Windows would turn it into LF
    // before the import sees it.
    std::ifstream in(path + "/tests/data/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Speed(const TourPointRecord &p)
{
    return p.speedFixSats & 0xFFFFu;
}
// The fix mode takes the eight bits above the speed; the mask removes the satellites above it.
uint32_t FixMode(const TourPointRecord &p)
{
    return (p.speedFixSats >> 16) & 0xFFu;
}
// The top eight bits. The word is unsigned, so the shift fills with zeros and no mask is needed.
uint32_t Satellites(const TourPointRecord &p)
{
    return p.speedFixSats >> 24;
}
// The point number shares the word with the flags and differs from point to point, so it is
// removed before a comparison.
uint32_t Flags(const TourPointRecord &p)
{
    return static_cast<uint32_t>(p.flags) & ~kPointNumberMask;
}

// The closing message of an import, compared word for word. A change of its wording in the program
// has to be made here as well.
std::wstring CountsText(int trackPoints, int waypoints)
{
    return std::to_wstring(trackPoints) + L" track points and " + std::to_wstring(waypoints) +
           L" waypoints/POI's imported!";
}

// ---- LOC ---------------------------------------------------------------------------

class LocImportTest : public ImportTest {};

TEST_F(LocImportTest, WaypointsWithTheirTextsSymbolsAndOneTime)
{
    const std::wstring source = Write(L"caches.loc", Fixture("loc/geocaches.loc"));
    // The waypoints get the clock time of the import, which can't be known beforehand, so it is
    // bracketed by a reading before and one after.
    const TourTime before = CurrentTourTime();
    ASSERT_TRUE(RunImport(source));
    const TourTime after = CurrentTourTime();

    const ImportedList list = importtest::ReadImported(TargetOf(source));
    ASSERT_TRUE(list.walked);
    EXPECT_TRUE(list.trackPoints.empty());
    ASSERT_EQ(list.waypoints.size(), 3u);

    struct Expected {
        double latitude, longitude;
        const char *symbol;
        const wchar_t *name, *description;
    } expected[] = {
        {48.1234, 11.5678, "Geocache", L"Old Mill by Ann", L"GC1ABC\r\nCache Detailshttp://example.org/GC1ABC"},
        {-33.5, -70.25, "!", L"Bridge", L"GC2DEF\r\nCache Detailshttp://example.org/GC2DEF"},
        {48.125, 11.5, "Parking Area", L"Car park", L""},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Waypoint &w = list.waypoints[i];
        EXPECT_EQ(w.point.latitude, Units(expected[i].latitude));
        EXPECT_EQ(w.point.longitude, Units(expected[i].longitude));
        EXPECT_EQ(w.point.altitude, kNoAltitude);  // LOC has no heights
        EXPECT_EQ(Speed(w.point), 0u);
        EXPECT_EQ(FixMode(w.point), 3u);
        EXPECT_EQ(Satellites(w.point), 0u);
        // Waypoints from LOC are marked as isolated, which those from TXT are not.
        EXPECT_EQ(Flags(w.point), kPointPoiExtra | kPointIsolated);
        // The number bits of the symbol word say that the symbol is given by its name, which is
        // compared next.
        EXPECT_EQ(w.symbolWord & kSymbolNumberMask, kSymbolNamed);
        EXPECT_EQ(w.symbol, expected[i].symbol);
        EXPECT_EQ(w.name, expected[i].name);
        EXPECT_EQ(w.description, expected[i].description);
        // LOC files carry no times: every waypoint has the start of the import.
        EXPECT_EQ(w.point.time, list.waypoints[0].point.time);
    }
    // The loop has shown that the times are all the same, so checking the first against the
    // bracket is enough.
    EXPECT_GE(list.waypoints[0].point.time, before);
    EXPECT_LE(list.waypoints[0].point.time, after);
    // LOC waypoints do not add to the track points in the message, unlike the POIs of a TXT file.
    EXPECT_EQ(MessageTexts(), (std::vector<std::wstring>{CountsText(0, 3)}));
}

TEST_F(LocImportTest, ErrorInTheMiddleKeepsTheWaypointsBefore)
{
    const std::wstring source = Write(L"broken.loc", Fixture("loc/broken_middle.loc"));
    // A parse error does not make the import fail: it is reported, and the import still finishes
    // its list.
    ASSERT_TRUE(RunImport(source));

    // The error comes first, then the usual counts with the one waypoint that was complete.
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text, L"Error LOC file");
    EXPECT_EQ(messages.messages[0].caption, L"Tour Import");
    EXPECT_EQ(messages.messages[1].text, CountsText(0, 1));

    const ImportedList list = importtest::ReadImported(TargetOf(source));
    ASSERT_TRUE(list.walked);
    ASSERT_EQ(list.waypoints.size(), 1u);
    EXPECT_EQ(list.waypoints[0].name, L"Kept");
    EXPECT_EQ(list.waypoints[0].symbol, "Geocache");
}

TEST_F(LocImportTest, LongTextsAreKeptWholeAndTheSymbolIsCut)
{
    // Longer than a 16-bit length could hold, so a length cut to a word would show.
    const std::string link(100000, 'd');
    const std::string type = "A symbol name much longer than thirty-two characters";
    const std::wstring source =
        Write(L"long.loc", "<loc><waypoint><name>" + std::string(5000, 'n') + "</name><type>" + type +
                               "</type><link>" + link + "</link></waypoint></loc>");
    ASSERT_TRUE(RunImport(source));
    const ImportedList list = importtest::ReadImported(TargetOf(source));
    ASSERT_EQ(list.waypoints.size(), 1u);
    EXPECT_EQ(list.waypoints[0].name, std::wstring(5000, L'n'));
    // The description is the link alone, with no text or line end in front of it.
    EXPECT_EQ(list.waypoints[0].description, std::wstring(link.begin(), link.end()));
    // The 31 characters kept are "A symbol name much longer than " including the blank at the end,
    // so the cut does not trim.
    EXPECT_EQ(list.waypoints[0].symbol, type.substr(0, 31));
}

// One damaged or unusual LOC file, whether it brings up the error message, and how many waypoints
// survive.
struct LocBadCase {
    const char *legend;
    std::string bytes;
    bool errorMessage;
    size_t waypoints;
};

void PrintTo(const LocBadCase &c, std::ostream *os)
{
    *os << c.legend;
}

class LocBadFile : public ImportTest, public ::testing::WithParamInterface<LocBadCase> {};

// Whatever the bytes are, the import has to finish, report its counts and leave a list that can be
// walked to its end.
TEST_P(LocBadFile, MessageAndAValidList)
{
    const LocBadCase &c = GetParam();
    const std::wstring source = Write(L"bad.loc", c.bytes);
    ASSERT_TRUE(RunImport(source));
    std::vector<std::wstring> expected;
    // The error message, if there is one, stands ahead of the counts.
    if (c.errorMessage)
        expected.push_back(L"Error LOC file");
    expected.push_back(CountsText(0, static_cast<int>(c.waypoints)));
    EXPECT_EQ(MessageTexts(), expected);
    const ImportedList list = importtest::ReadImported(TargetOf(source));
    EXPECT_TRUE(list.walked);
    EXPECT_EQ(list.waypoints.size(), c.waypoints);
}

// The name refers to the entity a12 of the helper's document. The expected result is an error and
// no waypoint, not a name filled with the expanded text.
std::string Bomb()
{
    return EntityBomb("loc", "<loc><waypoint><name>&a12;</name></waypoint></loc>\n");
}

// Little-endian UTF-16 with its byte order mark, low byte first: U+00FC is written as FC 00. Each
// wchar_t gives two bytes, which fits Windows, where it has 16 bits.
std::string Utf16(const std::wstring &text)
{
    std::string bytes = "\xFF\xFE";
    for (wchar_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>(ch >> 8));
    }
    return bytes;
}

// In the truncated file the first waypoint is closed and kept, while the second is still open and
// lost. Coordinates that are missing or no numbers are not an error: both waypoints are still
// written and only the counts are reported. The UTF-16 file is read through its byte order mark
// without a message.
INSTANTIATE_TEST_SUITE_P(
    Files, LocBadFile,
    ::testing::Values(
        LocBadCase{"empty_file", "", true, 0},
        LocBadCase{"truncated", "<loc><waypoint><name>A</name></waypoint><waypoint><name>B", true, 1},
        LocBadCase{"entity_expansion_bomb", Bomb(), true, 0},
        LocBadCase{"unknown_encoding", "<?xml version=\"1.0\" encoding=\"x-none\"?><loc><waypoint/></loc>", true, 0},
        LocBadCase{"utf16_file", Utf16(L"<loc><waypoint><name>Br\u00fccke</name></waypoint></loc>"), false, 1},
        LocBadCase{"non_numeric_and_missing_coordinates",
                   "<loc><waypoint><coord lat=\"abc\"/></waypoint><waypoint><coord lon=\"1e999\" lat=\"-1e999\"/>"
                   "</waypoint></loc>",
                   false, 2}),
    [](const ::testing::TestParamInfo<LocBadCase> &info) { return std::string(info.param.legend); });

// 5000 degrees would be about 8.7e9 units, beyond an int32_t, and -1e999 is beyond a double as
// well. Both are held at the nearest end of the range instead of wrapping to a position elsewhere.
TEST_F(LocImportTest, CoordinatesBeyondTheRangeAreHeldAtItsLimits)
{
    const std::wstring source =
        Write(L"far.loc", "<loc><waypoint><coord lat=\"-1e999\" lon=\"5000\"/></waypoint></loc>");
    ASSERT_TRUE(RunImport(source));
    const ImportedList list = importtest::ReadImported(TargetOf(source));
    ASSERT_EQ(list.waypoints.size(), 1u);
    EXPECT_EQ(list.waypoints[0].point.latitude, INT32_MIN);
    EXPECT_EQ(list.waypoints[0].point.longitude, INT32_MAX);
}

TEST_F(LocImportTest, AFolderAsSourceIsReportedAndNothingRead)
{
    const std::wstring source = folder.File(L"folder.loc");
    // The folder carries the extension of a LOC file, so the name alone does not give it away.
    ASSERT_TRUE(CreateDirectoryW(source.c_str(), nullptr));
    EXPECT_FALSE(StartImport(source));
    ASSERT_EQ(messages.messages.size(), 1u);
    // Only the name of the source is looked for in the message, not its wording.
    EXPECT_NE(messages.messages[0].text.find(L"folder.loc"), std::wstring::npos);
    const ImportedList list = importtest::ReadImported(TargetOf(source));
    // The target can still be walked and is simply empty.
    EXPECT_TRUE(list.walked);
    EXPECT_TRUE(list.waypoints.empty());
}

// ---- TXT ---------------------------------------------------------------------------

class TxtImportTest : public ImportTest {};

// Latitude, longitude, altitude in metres, speed in km/h, date and time. Latitude comes first, the
// reverse of KML. Tests append ", symbol" or ", symbol, name" to turn the line into a POI.
const std::string kPoint = "48.1, 11.5, 520.25, 3.5, 2024/05/01, 12:30:45";

TEST_F(TxtImportTest, TrackPointPoiAndNamedPoi)
{
    // The same point three times: bare, with a symbol, and with a symbol and a name. Only the
    // appended fields decide whether a line becomes a track point or a waypoint.
    const std::wstring source = Write(L"walk.txt", "# Exported Tour\r\n# Name: Walk\r\n\r\n" + kPoint + "\r\n" +
                                                       kPoint + ", Parking\r\n" + kPoint +
                                                       ", Parking, Car park north\r\n");
    ASSERT_TRUE(RunImport(source));
    // A POI counts as a track point too.
    EXPECT_EQ(MessageTexts(), (std::vector<std::wstring>{CountsText(3, 2)}));

    const ImportedList list = importtest::ReadImported(TargetOf(source));
    ASSERT_TRUE(list.walked);
    // One recording from creating the list, one from the import.
    EXPECT_EQ(list.recordingStarts, 2);
    EXPECT_EQ(list.versions, 2);

    ASSERT_EQ(list.trackPoints.size(), 1u);
    const TourPointRecord &p = list.trackPoints[0];
    EXPECT_EQ(p.latitude, Units(48.1));
    EXPECT_EQ(p.longitude, Units(11.5));
    // 520.25 m in centimetres.
    EXPECT_EQ(p.altitude, 52025);
    EXPECT_EQ(Speed(p), 35u);
    EXPECT_EQ(p.time, TourTimeFromCalendar(2024, 5, 1, 12, 30, 45));
    // A plain track point carries no flag once its number is masked out.
    EXPECT_EQ(Flags(p), 0u);

    ASSERT_EQ(list.waypoints.size(), 2u);
    for (const Waypoint &w : list.waypoints) {
        EXPECT_EQ(w.point.latitude, Units(48.1));
        EXPECT_EQ(w.point.altitude, 52025);
        EXPECT_EQ(Speed(w.point), 35u);
        EXPECT_EQ(FixMode(w.point), 3u);
        EXPECT_EQ(Satellites(w.point), 0u);
        EXPECT_EQ(w.point.time, TourTimeFromCalendar(2024, 5, 1, 12, 30, 45));
        // Extra data but no isolated flag: a TXT POI remains part of the track, which is why it
        // also counts as a track point.
        EXPECT_EQ(Flags(w.point), kPointPoiExtra);
        EXPECT_EQ(w.symbol, "Parking");
        EXPECT_EQ(w.description, L"");
    }
    EXPECT_EQ(list.waypoints[0].name, L"");
    EXPECT_EQ(list.waypoints[1].name, L"Car park north");
    // Points are numbered in file order.
    EXPECT_LT(p.flags & kPointNumberMask, list.waypoints[0].point.flags & kPointNumberMask);
}

struct TxtFileCase {
    const char *legend;
    std::string bytes;
    std::vector<std::wstring> names;  // of the waypoints, in order
    // Plain track points only. The waypoints are left out here and added again for the message.
    size_t trackPoints;
};

void PrintTo(const TxtFileCase &c, std::ostream *os)
{
    *os << c.legend;
}

class TxtFile : public ImportTest, public ::testing::WithParamInterface<TxtFileCase> {};

// Compares the names in file order and the number of plain points, so a line that is lost, doubled
// or joined to its neighbour shows up in one of them.
TEST_P(TxtFile, PointsOfEveryLine)
{
    const TxtFileCase &c = GetParam();
    const std::wstring source = Write(L"lines.txt", c.bytes);
    ASSERT_TRUE(RunImport(source));
    const ImportedList list = importtest::ReadImported(TargetOf(source));
    ASSERT_TRUE(list.walked);
    std::vector<std::wstring> names;
    for (const Waypoint &w : list.waypoints)
        names.push_back(w.name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(list.trackPoints.size(), c.trackPoints);
    // The message counts a POI on both sides: one plain point and two POIs read "3 track points
    // and 2 waypoints".
    EXPECT_EQ(MessageTexts(), (std::vector<std::wstring>{CountsText(static_cast<int>(c.trackPoints + c.names.size()),
                                                                    static_cast<int>(c.names.size()))}));
}

// A POI line of exactly 300 characters: its name fills it up.
std::string Line300()
{
    std::string line = kPoint + ", Flag, ";
    // kPoint has 45 characters and ", Flag, " has 8, so 247 letters fill the line to 300. The
    // expected name in the table is computed from the same lengths.
    line += std::string(300 - line.size(), 'L');
    return line;
}

// Line ends may be LF, CR or CR LF, and the last line needs none. A single blank after the seconds
// is enough to make a waypoint, as the second line of separator_after_the_seconds shows. The
// comment line holds a complete POI, so "Hidden" would appear if the "#" were not respected. The
// point at 0, 0 is neither written nor counted.
INSTANTIATE_TEST_SUITE_P(
    Files, TxtFile,
    ::testing::Values(
        TxtFileCase{"line_feeds", kPoint + ", S, A\n" + kPoint + "\n" + kPoint + ", S, B\n", {L"A", L"B"}, 1},
        TxtFileCase{"carriage_returns_only", kPoint + ", S, A\r" + kPoint + "\r" + kPoint + ", S, B\r", {L"A", L"B"},
                    1},
        TxtFileCase{"last_line_without_end", kPoint + "\r\n" + kPoint + ", S, Last", {L"Last"}, 1},
        TxtFileCase{"only_line_without_end", kPoint, {}, 1},
        // A separator after the seconds already makes a waypoint, with an empty symbol.
        TxtFileCase{"separator_after_the_seconds", kPoint + ", \n" + kPoint + " \n", {L"", L""}, 0},
        TxtFileCase{"line_of_300_characters", Line300() + "\r\n" + kPoint + ", S, After\r\n",
                    {std::wstring(300 - (kPoint.size() + 8), L'L'), L"After"}, 0},
        TxtFileCase{"line_longer_than_a_read", kPoint + ", S, " + std::string(200000, 'n') + "\n" + kPoint + "\n",
                    {std::wstring(200000, L'n')}, 1},
        TxtFileCase{"comments_and_garbage_skipped",
                    "# 48.1, 11.5, 1, 1, 2024/1/1, 0:0:0, Hidden, Comment\r\n\r\n   \r\nnot a point\r\n;;;\r\n"
                    "\x01\x02\xff\r\n" +
                        kPoint + ", S, Real\r\n",
                    {L"Real"}, 0},
        TxtFileCase{"track_point_at_zero_is_not_written", "0, 0, 5, 5\n" + kPoint + "\n", {}, 1},
        TxtFileCase{"empty_file", "", {}, 0}),
    [](const ::testing::TestParamInfo<TxtFileCase> &info) { return std::string(info.param.legend); });

TEST_F(TxtImportTest, ValuesAtTheirLimits)
{
    const std::wstring source =
        Write(L"limits.txt",
              // Speed 7000 km/h: its 0.1 km/h keep their low 16 bits.
              "-48.1, -11.5, -12.50, 7000, 2024/02/29, 23:59:59\n"
              // No time of day: the point has no time.
              "48.1, 11.5, 1.5, 2, 2024/05/01\n"
              // A date no tour time can hold: no time either.
              "48.1, 11.5, 1.5, 2, 1970/05/01, 12:00:00\n"
              // Position only: no altitude.
              "48.1, 11.5\n"
              // Far beyond the range of the words.
              "1e300, -1e300, 1e300, 1e300, 2024/05/01, 12:00:00\n");
    ASSERT_TRUE(RunImport(source));
    const ImportedList list = importtest::ReadImported(TargetOf(source));
    // Each of the lines gives a track point: a missing time, a missing altitude or a value out of
    // range does not drop the line.
    ASSERT_EQ(list.trackPoints.size(), 5u);
    const auto &t = list.trackPoints;
    EXPECT_EQ(t[0].latitude, Units(-48.1));
    EXPECT_EQ(t[0].longitude, Units(-11.5));
    EXPECT_EQ(t[0].altitude, -1250);
    // 7000 km/h are 70000 steps, of which the low 16 bits leave 4464.
    EXPECT_EQ(Speed(t[0]), 70000u & 0xFFFFu);
    EXPECT_EQ(t[0].time, TourTimeFromCalendar(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(t[1].time, kNoPointTime);
    // 1970 can't be held as a tour time, so the point is kept without one and not given a wrong
    // date.
    EXPECT_EQ(t[2].time, kNoPointTime);
    EXPECT_EQ(t[3].altitude, kNoAltitude);
    // A missing speed is stored as 0; unlike altitude and time it gets no value of its own for
    // "none".
    EXPECT_EQ(Speed(t[3]), 0u);
    // Positions and altitude beyond the range end at the limits of an int32_t, each on the side of
    // its sign.
    EXPECT_EQ(t[4].latitude, INT32_MAX);
    EXPECT_EQ(t[4].longitude, INT32_MIN);
    EXPECT_EQ(t[4].altitude, INT32_MAX);
    // The 16 bits come out all set here, while the 7000 km/h above lose their upper bits.
    EXPECT_EQ(Speed(t[4]), 0xFFFFu);
}

// What the export writes for "none" reads back as none, and decimals that binary floats
// hold just below their value are rounded, not cut.
TEST_F(TxtImportTest, NoneAsTheExportWritesItAndRoundedValues)
{
    const std::wstring source =
        Write(L"none.txt",
              // A waypoint without altitude and without time: symbol and name in their fields.
              "48.1387680, 11.5767188, -1000.00, 1.0, 0000/00/00, 00:00:00, Waypoint, Ohne Zeit\r\n"
              // A track point so: no altitude, no time.
              "48.1387680, 11.5767188, -1000.00, 1.0, 0000/00/00, 00:00:00\r\n"
              // -163.67 m is -16366.99... cm in binary; 48.137154 degrees 84015182.98 units.
              "48.137154, -0.000001, -163.67, 8.2, 2024/05/01, 12:00:00\r\n");
    ASSERT_TRUE(RunImport(source));
    const ImportedList list = importtest::ReadImported(TargetOf(source));
    ASSERT_EQ(list.waypoints.size(), 1u);
    const Waypoint &w = list.waypoints[0];
    EXPECT_EQ(w.symbol, "Waypoint");
    EXPECT_EQ(w.name, L"Ohne Zeit");
    // The exported -1000.00 is read as "no altitude" and not as 1000 m below zero; likewise the
    // date of zeros means no time.
    EXPECT_EQ(w.point.altitude, kNoAltitude);
    EXPECT_EQ(w.point.time, kNoPointTime);
    ASSERT_EQ(list.trackPoints.size(), 2u);
    EXPECT_EQ(list.trackPoints[0].altitude, kNoAltitude);
    EXPECT_EQ(list.trackPoints[0].time, kNoPointTime);
    // Rounding gives 84015183; cutting the 84015182.98 would give one unit less.
    EXPECT_EQ(list.trackPoints[1].latitude, 84015183);
    // -0.000001 degrees are -1.75 units. The nearest is -2, while cutting towards zero would give
    // -1.
    EXPECT_EQ(list.trackPoints[1].longitude, -2);
    EXPECT_EQ(list.trackPoints[1].altitude, -16367);
    EXPECT_EQ(Speed(list.trackPoints[1]), 82u);
}

// With nothing in front of the extension the import is refused before it starts, and without a
// message.
TEST_F(TxtImportTest, AFileNamedOnlyByItsExtensionIsNotImported)
{
    const std::wstring source = Write(L".txt", kPoint + "\n");
    EXPECT_FALSE(StartImport(source));
    EXPECT_TRUE(MessageTexts().empty());
    const ImportedList list = importtest::ReadImported(TargetOf(source));
    EXPECT_TRUE(list.trackPoints.empty());
}

// The text the TXT export writes for a small tour, byte for byte: its head of comments, a
// point per line (each line starting with the end of the one before), POI parts appended.
TEST_F(TxtImportTest, ExportedFileImportsBack)
{
    // Reading fixed bytes pins the import to the export's format, independent of what the exporter
    // in this build writes.
    const std::wstring source = Write(L"export.txt", Fixture("txt/export.txt"));
    ASSERT_TRUE(RunImport(source));
    const ImportedList list = importtest::ReadImported(TargetOf(source));
    ASSERT_TRUE(list.walked);

    ASSERT_EQ(list.trackPoints.size(), 2u);
    EXPECT_EQ(list.trackPoints[0].altitude, 52025);
    EXPECT_EQ(list.trackPoints[0].time, TourTimeFromCalendar(2024, 5, 1, 12, 30, 45));
    EXPECT_EQ(list.trackPoints[1].latitude, Units(48.102));
    // 1234.56 m in centimetres; an altitude above 1000 m has to come through whole.
    EXPECT_EQ(list.trackPoints[1].altitude, 123456);
    // This point was exported without a time and must not come back with a date.
    EXPECT_EQ(list.trackPoints[1].time, kNoPointTime);

    ASSERT_EQ(list.waypoints.size(), 2u);
    EXPECT_EQ(list.waypoints[0].symbol, "Parking");
    EXPECT_EQ(list.waypoints[0].name, L"North lot");
    // Descriptions are not read back.
    EXPECT_EQ(list.waypoints[0].description, L"");
    EXPECT_EQ(list.waypoints[0].point.altitude, -1250);
    EXPECT_EQ(Speed(list.waypoints[0].point), 120u);
    EXPECT_EQ(list.waypoints[1].symbol, "Flag");
    EXPECT_EQ(list.waypoints[1].name, L"");
    EXPECT_EQ(list.waypoints[1].point.time, TourTimeFromCalendar(2024, 5, 1, 12, 32, 10));
}

// A list written by the TXT export comes back with its points, symbols and names.
TEST_F(TxtImportTest, ListWrittenByTheExportImportsBack)
{
    const TourTime start = TourTimeFromCalendar(2026, 12, 18, 10, 0, 0);
    TourImage image = tourtest::NewImage();
    // MakePoint takes the number, longitude, latitude, altitude, time and speed, with longitude
    // ahead of latitude. The table of expected values below has latitude first.
    image.AddPoint(tourtest::MakePoint(1, 20202186, 84015000, 50000, start, 123));
    // Covers a southern latitude, an altitude below zero and a missing time in one point.
    image.AddPoint(tourtest::MakePoint(2, 20203186, -84016000, -1250, kNoPointTime, 0));
    // The western longitude and the umlaut in the name have to survive both writing and reading.
    tourtest::AddPoi(image, tourtest::MakePoint(3, -20204186, 84017000, 123456, start + 65, 7),
                     "Geocache", L"M\u00fchle am Bach", L"not read back");
    tourtest::AddPoi(image, tourtest::MakePoint(4, 20205186, 84018000, 0, start + 70, 0), "Parking Area", L"",
                     L"");
    image.StoreBox();
    const std::wstring tourPath = folder.File(L"walk.tur");
    // Takes the bytes as they stand now, so the points, the POIs and StoreBox have to come before
    // it.
    WriteBytes(tourPath, image.bytes);
    TOURMAP tour(L"Walk", tourPath);
    tour.dateText = L"2026/12/18";
    // The folder ends in a backslash because file names are appended to it directly.
    const std::wstring out = folder.File(L"out") + L"\\";
    ASSERT_TRUE(CreateDirectoryW(out.c_str(), nullptr));
    {
        // The inner block destroys the writer before the import opens the file it has written.
        TourParserExport writer(out, &tour, true);
        ASSERT_FALSE(writer.Failed());
    }

    ASSERT_TRUE(RunImport(out + L"walk.TXT"));
    // The import puts its list beside the source, under the same name with the extension TUR.
    const ImportedList list = importtest::ReadImported(out + L"walk.TUR");
    ASSERT_TRUE(list.walked);
    ASSERT_EQ(list.trackPoints.size(), 2u);
    ASSERT_EQ(list.waypoints.size(), 2u);

    // Seven decimals of a degree are a little finer than the file's unit.
    struct Expected {
        // Refers into `list`, which therefore has to outlive the table.
        const TourPointRecord &got;
        int32_t latitude, longitude, altitude;
        uint32_t speed;
        TourTime time;
    } points[] = {
        {list.trackPoints[0], 84015000, 20202186, 50000, 123, start},
        {list.trackPoints[1], -84016000, 20203186, -1250, 0, kNoPointTime},
        {list.waypoints[0].point, 84017000, -20204186, 123456, 7, start + 65},
        {list.waypoints[1].point, 84018000, 20205186, 0, 0, start + 70},
    };
    for (const Expected &e : points) {
        // The latitude is different for each point, so it tells which one failed.
        SCOPED_TRACE(e.latitude);
        // A step of 1e-7 degrees is about 0.17 units, so rounding to the decimals and back can
        // move a value by one unit at most. Altitude, speed and time are written in their own
        // steps and must match exactly.
        EXPECT_NEAR(e.got.latitude, e.latitude, 1);
        EXPECT_NEAR(e.got.longitude, e.longitude, 1);
        EXPECT_EQ(e.got.altitude, e.altitude);
        EXPECT_EQ(Speed(e.got), e.speed);
        EXPECT_EQ(e.got.time, e.time);
    }
    EXPECT_EQ(list.waypoints[0].symbol, "Geocache");
    EXPECT_EQ(list.waypoints[0].name, L"M\u00fchle am Bach");
    // The text export has no way back for descriptions, so the one given above is expected to be
    // gone.
    EXPECT_EQ(list.waypoints[0].description, L"");
    EXPECT_EQ(list.waypoints[1].symbol, "Parking Area");
    // A POI without a name keeps its symbol, and the symbol must not slip into the name.
    EXPECT_EQ(list.waypoints[1].name, L"");
}

}  // namespace
