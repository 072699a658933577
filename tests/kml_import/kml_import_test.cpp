// KML files imported into cache lists, checked by walking the written list.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/import_support.h"
#include "tests/support/xml_bomb.h"
#include "tours/import_job.h"

using importtest::ImportedList;
using importtest::ImportTest;
using importtest::ReadImported;
using importtest::Units;
using importtest::Waypoint;

namespace {

// A file that cannot be opened gives an empty string, because reading a failed stream ends at
// once, so a test should assert that the text is not empty before it imports it. Binary mode keeps
// the line ends as they lie on disk. Without the environment variable the path starts from the
// current directory.
std::string ReadFixture(const char *file)
{
    const char *root = std::getenv("HALVERN_SOURCE");
    std::ifstream in(std::string(root ? root : ".") + "/tests/data/kml/" + file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives 0 for an offset outside the bytes, so a wrong offset in the list ends in a failed
// comparison, not in a read past the end. With 40 bytes, 36 is the last offset that is read. The
// copy by memcpy needs no alignment.
int32_t WordAt(const TourBytes &bytes, int64_t offset)
{
    int32_t w = 0;
    if (offset >= 0 && static_cast<size_t>(offset) + 4 <= bytes.size())
        std::memcpy(&w, bytes.data() + offset, 4);
    return w;
}

// The tests compare the whole text, so a change to the importer's wording has to be made here too.
std::string Counts(int waypoints)
{
    return "0 track points and " + std::to_string(waypoints) + " waypoints/POI's imported!";
}

// Widens byte by byte, which is right for ASCII only. That is enough for the English messages and
// numbers it is given.
std::wstring Wide(const std::string &s)
{
    return std::wstring(s.begin(), s.end());
}

class KmlImportTest : public ImportTest {
protected:
    // Sets source_ first, since Target() derives the list's path from it. The checks are EXPECT
    // and not ASSERT because a fatal assertion can only stand in a function that returns void, so
    // a test runs on after a failed import and must check sizes itself before it indexes.
    ImportedList Import(const std::string &bytes, const std::wstring &name = L"walk.kml")
    {
        source_ = Write(name, bytes);
        EXPECT_TRUE(RunImport(source_));
        ImportedList list = ReadImported(TargetOf(source_));
        EXPECT_TRUE(list.walked);
        return list;
    }
    // Meaningful only once source_ is set, either by Import or by the test itself, as the cancel
    // test does.
    std::wstring Target() const { return TargetOf(source_); }

    std::wstring source_;
};

// Keeps the order of the list, so one comparison checks both which placemarks were written and in
// what order.
std::vector<std::wstring> Names(const ImportedList &list)
{
    std::vector<std::wstring> out;
    for (const Waypoint &w : list.waypoints)
        out.push_back(w.name);
    return out;
}

// ---- a walk with two lines --------------------------------------------------------------

struct Expected {
    const wchar_t *name;
    const char *symbol;
    const wchar_t *description;
    // In degrees; the test turns them into the stored integer units before comparing.
    double longitude, latitude;
    // As stored, a hundred times the altitude in the tuple: the split tuple test below gives 600
    // and expects 60000.
    int32_t altitude;
    // Set for the first waypoint written along a line string. Church carries it, and Bench, which
    // shares its line coordinate, does not.
    bool segmentStart;
};

TEST_F(KmlImportTest, PlacemarksFollowTheLines)
{
    const std::string kml = ReadFixture("along_line.kml");
    ASSERT_FALSE(kml.empty());
    const ImportedList list = Import(kml);

    // Church and Bench share the first line coordinate; Tower is nearest the second line.
    const Expected expected[] = {
        {L"Church", "church", L"", 11.5750, 48.1370, 51950, true},
        {L"Bench", "ylw-pushpin", L"Rest \"here\" .", 11.5752, 48.1369, 51800, false},
        {L"Fountain", "water", L"Water  \r\nall year", 11.5800, 48.1400, 52000, false},
        {L"Tower", "!", L"", 11.5900, 48.1500, 54000, true},
    };
    // Fatal, because the loop below indexes the list by the positions of the expected table.
    ASSERT_EQ(list.waypoints.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Expected &e = expected[i];
        const Waypoint &w = list.waypoints[i];
        SCOPED_TRACE(e.name);
        const uint32_t flags = static_cast<uint32_t>(w.point.flags);
        EXPECT_EQ(w.name, e.name);
        EXPECT_EQ(w.symbol, e.symbol);
        EXPECT_EQ(w.symbolWord & kSymbolNumberMask, kSymbolNamed);
        EXPECT_EQ(w.description, e.description);
        EXPECT_EQ(w.point.longitude, Units(e.longitude));
        EXPECT_EQ(w.point.latitude, Units(e.latitude));
        EXPECT_EQ(w.point.altitude, e.altitude);
        // Looks at one byte of the word, bits 16 to 23. The bits below and above it are left out
        // of the comparison.
        EXPECT_EQ((w.point.speedFixSats >> 16) & 0xFF, 3u);
        EXPECT_EQ((flags & kPointSegmentStart) != 0, e.segmentStart);
        EXPECT_NE(flags & kPointPoiExtra, 0u);
        EXPECT_EQ(flags & kPointIsolated, 0u);
        // The number kept in the flags is the waypoint's own index in the list, here 0 to 3.
        EXPECT_EQ(flags & kPointNumberMask, i);
    }
    EXPECT_TRUE(list.trackPoints.empty());
    EXPECT_EQ(list.note, L"A walk  \r\nthrough town");
    // A clean run gives the counts message alone; an error or a hint would come as a message
    // before it.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, Wide(Counts(4)));
}

TEST_F(KmlImportTest, TextsLieBeforeTheirPointAndLinkToThemselves)
{
    const ImportedList list = Import(ReadFixture("along_line.kml"));
    const TourBytes bytes = ReadBytes(Target());
    ASSERT_FALSE(list.waypoints.empty());
    const Waypoint &fountain = list.waypoints[2];
    ASSERT_EQ(fountain.name, L"Fountain");
    // The PoiExtra follows the point: symbol word, name offset, description offset.
    const int64_t extra = fountain.offset + 36;
    // 1 picks the name offset at extra + 4 and 2 the description offset at extra + 8. Both are
    // relative to the start of the point, not of the PoiExtra. For a point at 500 and an offset of
    // -120 the block lies at 380, and the word at 384 must again be 380.
    for (int which : {1, 2}) {
        const int32_t relative = WordAt(bytes, extra + 4 * which);
        // A negative offset proves that the text was written before its point, and also that there
        // is a block at all, since 0 stands for none.
        ASSERT_LT(relative, 0);
        const int64_t block = fountain.offset + relative;
        EXPECT_EQ(WordAt(bytes, block), which == 1 ? kTagDataBlock : kTagNoteBlock);
        EXPECT_EQ(WordAt(bytes, block + 4), block);
    }
    // A placemark without a description has no description block.
    EXPECT_EQ(WordAt(bytes, list.waypoints[0].offset + 36 + 8), 0);
}

// The import still counts as done: the list exists and can be walked. The description of the
// Document must not become the list's note. The reason comes as the first message and the counts,
// with 0 waypoints, as the last.
TEST_F(KmlImportTest, FileWithoutFolderGivesEmptyListAndSaysWhy)
{
    const ImportedList list = Import(
        "<kml><Document><description>Not a note</description><Placemark><name>A</name><Point>"
        "<coordinates>11.5,48.1,0</coordinates></Point></Placemark></Document></kml>");
    EXPECT_TRUE(list.waypoints.empty());
    EXPECT_EQ(list.note, L"");
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text, L"Nothing was imported from " + source_ +
                                             L": its placemarks lie outside a <Folder>, and only placemarks inside a "
                                             L"folder are read.");
    EXPECT_EQ(messages.messages[1].text, Wide(Counts(0)));
}

// Asks by path, so the test holds no handle of its own on the list while the import writes it. The
// high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. A failure
// gives -1, which the assertion on the first size catches.
int64_t FileSize(const std::wstring &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Cancelled while the last pass writes POIs along the lines: the counts message names the
// POIs that were written, not none.
TEST_F(KmlImportTest, CancelWhileWritingAlongTheLinesCountsWhatWasWritten)
{
    // Placemarks without texts (the first pass writes nothing), then one short line per
    // placemark, each line followed by padding so that the last pass writes over many chunks.
    constexpr int kPlacemarks = 100;
    std::string kml = "<kml><Folder>\n";
    // The same formula places the line coordinates below, so each placemark has a line coordinate
    // exactly on it: number 7 lies at 11.007000 in both. Each short line therefore writes one POI.
    for (int i = 0; i < kPlacemarks; ++i)
        kml += "<Placemark><Point><coordinates>" + std::to_string(11.0 + i / 1000.0) +
               ",48.1</coordinates></Point></Placemark>\n";
    // 64 KiB after each of 100 lines makes a file of about 6.5 million bytes, which leaves time
    // for the cancel to arrive between two POIs.
    const std::string padding = "<!--" + std::string(64 * 1024, 'x') + "-->\n";
    for (int i = 0; i < kPlacemarks; ++i)
        kml += "<Placemark><LineString><coordinates>" + std::to_string(11.0 + i / 1000.0) +
               ",48.1</coordinates></LineString></Placemark>\n" + padding;
    kml += "</Folder></kml>\n";
    source_ = Write(L"long.kml", kml);

    ASSERT_TRUE(StartImport(source_));
    // The size before any POI is written. As the first pass stores no texts, growth beyond it
    // means that the last pass has begun to write.
    const int64_t created = FileSize(Target());
    ASSERT_GT(created, 0);
    // The first condition ends the wait when the import finishes without a growth being seen;
    // without it the loop could run for ever.
    while (RunningImports() > 0 && FileSize(Target()) == created)
        Sleep(1);
    AbortImports(false);
    // The list may be read only after the import has ended, or it would be walked while still
    // being written.
    ASSERT_TRUE(WaitForImports(60000));

    const ImportedList list = ReadImported(Target());
    ASSERT_TRUE(list.walked);
    ASSERT_FALSE(list.waypoints.empty());
    ASSERT_EQ(messages.messages.size(), 1u);
    // How many POIs were written depends on timing, so the message is compared with what the list
    // really holds.
    EXPECT_EQ(messages.messages[0].text, Wide(Counts(static_cast<int>(list.waypoints.size()))));
    // On a machine busy enough to let the import run to its end first, the case was not met.
    if (list.waypoints.size() == static_cast<size_t>(kPlacemarks))
        GTEST_SKIP() << "the import ended before the cancel reached it";
}

// ---- tuples across the reader's chunks ------------------------------------------------------

// A file whose given tuple straddles the end of the first chunk the importer reads: a
// comment before the folder content pads it to the right length.
std::string Straddling(const std::string &body, const std::string &tuple)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml><Folder>\n<!--";
    const std::string tail = "-->\n";
    // Takes the first match, so the tuple has to be unique in the body. The split cases see to
    // that: the line tuple has one more digit in its latitude, 48.23451 against 48.2345, and so
    // does not match the placemark's tuple.
    const size_t at = body.find(tuple);
    EXPECT_NE(at, std::string::npos);
    const size_t split = at + tuple.size() / 2;
    // Head, padding, tail and the body up to the split add up to exactly one chunk. The tuple
    // 11.6543,48.2345,600 has 19 characters, so its first 9, "11.6543,4", end the first chunk and
    // "8.2345,600" opens the second. The chunk must be larger than the other parts together, or
    // the unsigned subtraction wraps.
    const size_t pad = kKmlChunkBytes - head.size() - tail.size() - split;
    std::string file = head + std::string(pad, 'x') + tail + body + "</Folder></kml>\n";
    EXPECT_EQ(file.substr(kKmlChunkBytes - tuple.size() / 2, tuple.size()), tuple);
    return file;
}

// Inserts both texts as they are, without escaping, which lets Bomb pass an entity reference as a
// name. The line break at the end counts in the parser error test, which expects a line number.
std::string PlacemarkAt(const std::string &name, const std::string &coordinates)
{
    return "<Placemark><name>" + name + "</name><Point><coordinates>" + coordinates +
           "</coordinates></Point></Placemark>\n";
}

struct SplitCase {
    const char *label;
    const char *tuple;  // the tuple that straddles the chunk end
};

// GoogleTest finds this overload by the argument's type and prints the label instead of the raw
// bytes of the struct.
void PrintTo(const SplitCase &c, std::ostream *os)
{
    *os << c.label;
}

class KmlSplitTuple : public KmlImportTest, public ::testing::WithParamInterface<SplitCase> {};

// A line tuple cut in two would no longer pass near B. Its nearest coordinate would then be A's or
// C's, and as it comes after A in the file the order would be A, B, C instead of B, A, C.
TEST_P(KmlSplitTuple, ReadWhole)
{
    // The line passes B first, then A, then C; B lies far from A's and C's coordinates.
    const std::string body = PlacemarkAt("A", "11.5000,48.1000,500") + PlacemarkAt("B", "11.6543,48.2345,600") +
                             PlacemarkAt("C", "11.8000,48.3000,700") +
                             "<Placemark><LineString><coordinates>11.6543,48.23451,0 11.5001,48.1001,0 "
                             "11.8001,48.3001,0</coordinates></LineString></Placemark>\n";
    const ImportedList list = Import(Straddling(body, GetParam().tuple));
    ASSERT_EQ(Names(list), (std::vector<std::wstring>{L"B", L"A", L"C"}));
    EXPECT_EQ(list.waypoints[0].point.longitude, Units(11.6543));
    EXPECT_EQ(list.waypoints[0].point.latitude, Units(48.2345));
    EXPECT_EQ(list.waypoints[0].point.altitude, 60000);
}

const SplitCase kSplitCases[] = {
    {"PointTuple", "11.6543,48.2345,600"},
    {"LineTuple", "11.6543,48.23451,0"},
};

INSTANTIATE_TEST_SUITE_P(Cases, KmlSplitTuple, ::testing::ValuesIn(kSplitCases),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- parser errors and bad input ------------------------------------------------------------

TEST_F(KmlImportTest, ParserErrorEndsImportAndKeepsWhatWasWritten)
{
    const std::string kml = "<kml><Folder>\n" + PlacemarkAt("Alpha", "11.5,48.1,0") +
                            "<Placemark><name>Beta</nme></Placemark>\n</Folder></kml>\n";
    const ImportedList list = Import(kml);
    ASSERT_EQ(messages.messages.size(), 2u);
    const std::string error = "Error 0x7, line 3, byte " + std::to_string(kml.find("</nme>") + 2);
    EXPECT_EQ(messages.messages[0].text, Wide(error));
    EXPECT_EQ(messages.messages[0].caption, L"KML Import");
    EXPECT_EQ(messages.messages[1].text, Wide(Counts(1)));
    // The placemark read before the error is kept, with its name, at its own position.
    ASSERT_EQ(Names(list), std::vector<std::wstring>{L"Alpha"});
    EXPECT_EQ(list.waypoints[0].point.longitude, importtest::Units(11.5));
}

std::string Bomb()
{
    return EntityBomb("kml", "<kml><Folder>" + PlacemarkAt("&a12;", "11.5,48.1,0") + "</Folder></kml>\n");
}

// Opens and closes the same number of folders, so the file is well formed however deep it is, with
// its only placemark at the innermost level.
std::string Deep(int levels)
{
    std::string s = "<kml>";
    for (int i = 0; i < levels; ++i)
        s += "<Folder>";
    s += PlacemarkAt("Deep", "11.5,48.1,0");
    for (int i = 0; i < levels; ++i)
        s += "</Folder>";
    return s + "</kml>";
}

// Little-endian with its byte order mark: \xFC becomes the bytes FC 00. Relies on the 16-bit
// wchar_t of Windows. The result holds zero bytes, so it has to travel as a std::string with its
// length.
std::string Utf16(const std::wstring &text)
{
    std::string s = "\xFF\xFE";
    for (wchar_t c : text) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s;
}

// Must stand before kBadCases, whose initializer cuts a piece from it: objects in one source file
// are initialized in the order of their definitions.
const std::string kTwoPlacemarks = "<kml><Folder>" + PlacemarkAt("North", "11.5,48.2,0") +
                                   PlacemarkAt("South", "11.5,48.0,0") + "</Folder></kml>";

struct BadCase {
    const char *label;
    std::string bytes;
    const char *error;  // start of the first message, or null when the import has no error
    std::vector<std::wstring> names;
};

void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.label;
}

// The name with \xFC is written as two literals because a hex escape takes in each hex digit that
// follows, and the c of "cke" is one. That byte is a valid character in the UTF-16 case, but alone
// it is not valid UTF-8, which makes the last case fail. Tuples that are not numbers raise no
// error; their placemarks are just missing from the list.
const BadCase kBadCases[] = {
    {"Empty", "", "Error 0x3, line 1, byte 0", {}},
    // Cut inside the second placemark: the first one is kept.
    {"Truncated", kTwoPlacemarks.substr(0, kTwoPlacemarks.size() - 30), "Error 0x5,", {L"North"}},
    {"EntityBomb", Bomb(), "Error 0x2B,", {}},
    {"DeepNesting", Deep(20000), nullptr, {L"Deep"}},
    {"NonNumericCoordinates",
     "<kml><Folder>" + PlacemarkAt("Bad", "eleven,forty-eight") + PlacemarkAt("Worse", "11.5;48.1") +
         PlacemarkAt("Good", "11.5,48.1") + "</Folder></kml>",
     nullptr,
     {L"Good"}},
    {"Utf16",
     Utf16(L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><kml><Folder><Placemark><name>Br\xFC"
           L"cke</name><Point><coordinates>11.5,48.1</coordinates></Point></Placemark></Folder></kml>"),
     nullptr,
     {L"Br\xFC"
      L"cke"}},
    {"WrongEncoding",
     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><kml><Folder>" + PlacemarkAt("Br\xFC" "cke", "11.5,48.1") +
         "</Folder></kml>",
     "Error 0x4,",
     {}},
};

class KmlBadInput : public KmlImportTest, public ::testing::WithParamInterface<BadCase> {};

// With an error there are exactly two messages, the error first. Without one, the only demand is
// that the last message gives the counts. In both cases the count must match the names that were
// kept.
TEST_P(KmlBadInput, EndsWithMessageAndValidList)
{
    const BadCase &c = GetParam();
    const ImportedList list = Import(c.bytes);
    EXPECT_EQ(Names(list), c.names);
    ASSERT_FALSE(messages.messages.empty());
    if (c.error) {
        ASSERT_EQ(messages.messages.size(), 2u);
        // rfind from position 0 can match only at the start, so this asks whether the message
        // begins with the expected text; the line and byte that may follow are not compared.
        EXPECT_EQ(messages.messages[0].text.rfind(Wide(c.error), 0), 0u) << "message: " << ::testing::PrintToString(messages.messages[0].text);
        EXPECT_EQ(messages.messages[0].caption, L"KML Import");
    }
    EXPECT_EQ(messages.messages.back().text, Wide(Counts(static_cast<int>(c.names.size()))));
}

INSTANTIATE_TEST_SUITE_P(Cases, KmlBadInput, ::testing::ValuesIn(kBadCases),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
