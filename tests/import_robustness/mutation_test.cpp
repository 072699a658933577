// Every importer on damaged files: cut anywhere, bytes flipped, fields swapped for garbage.
// Each import must end, leave a cache list that can be walked, and keep what it wrote.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/import_support.h"
#include "tours/formats.h"

using importtest::ImportTest;
using importtest::ReadImported;

namespace {

// The two waypoints carry different fields: the first has a time and the nested groundspeak
// elements, the second an elevation and a symbol that starts with a space. Damage looks for digits
// and not for fields, so versions, times and names can be hit as well as coordinates.
const char kGpx[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<gpx version=\"1.0\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/0\">\r\n"
    " <desc>Pocket query</desc>\r\n"
    " <wpt lat=\"48.137150\" lon=\"11.575490\"><time>2026-11-02T08:15:00Z</time><name>GC1A2B3</name>"
    "<desc>Marienplatz by someone</desc><sym>Geocache</sym>"
    "<groundspeak:cache id=\"1\" xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0\">"
    "<groundspeak:name>Rathaus</groundspeak:name>"
    "<groundspeak:short_description html=\"False\">Short</groundspeak:short_description>"
    "<groundspeak:long_description html=\"True\">&lt;b&gt;Long&lt;/b&gt;\nline</groundspeak:long_description>"
    "<groundspeak:encoded_hints>Magnet</groundspeak:encoded_hints>"
    "<groundspeak:logs><groundspeak:log id=\"5\"><groundspeak:text>TFTC</groundspeak:text></groundspeak:log>"
    "</groundspeak:logs></groundspeak:cache></wpt>\r\n"
    " <wpt lat=\"48.138\" lon=\"11.576\"><ele>519.5</ele><name>GC1A2B4</name><sym> TimeStamp</sym></wpt>\r\n"
    " <trk><trkseg><trkpt lat=\"48.1\" lon=\"11.5\"><ele>1</ele></trkpt></trkseg></trk>\r\n"
    "</gpx>\r\n";

// Two placemarks with points and a third with a line that passes close to both. Its tuples are
// separated by a space in one place and a newline in the other, so damage can fall on either
// separator.
const char kKml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml xmlns=\"http://earth.google.com/kml/2.1\"><Document><Folder><name>Walk</name>\r\n"
    "<description>Tour note</description>\r\n"
    "<Placemark><name>A</name><styleUrl>#msn_camping</styleUrl><description>x<br>y</description>"
    "<Point><coordinates>11.5755,48.1371,519</coordinates></Point></Placemark>\r\n"
    "<Placemark><name>B</name><Point><coordinates>11.5800,48.1400,520</coordinates></Point></Placemark>\r\n"
    "<Placemark><LineString><coordinates>11.5750,48.1370,0 11.5756,48.1372,0\n11.5801,48.1401,0"
    "</coordinates></LineString></Placemark>\r\n"
    "</Folder></Document></kml>\r\n";

// One name is wrapped in CDATA and the other is plain text, and the second waypoint has neither
// type nor link.
const char kLoc[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<loc version=\"1.0\" src=\"test\">\r\n"
    "<waypoint><name id=\"GC1A2B3\"><![CDATA[Rathaus by someone]]></name>"
    "<coord lat=\"48.13715\" lon=\"11.57549\"/><type>Geocache</type>"
    "<link text=\"Cache Details\">http://example.org/GC1A2B3</link></waypoint>\r\n"
    "<waypoint><name id=\"GC1A2B4\">Second</name><coord lat=\"48.138\" lon=\"11.576\"/></waypoint>\r\n"
    "</loc>\r\n";

// The rows hold six, eight and four fields, so the good file already has rows of unequal length
// before any damage.
const char kTxt[] =
    "# Exported Tour\r\n# Name: Walk\r\n# Date: 2026/12/18\r\n\r\n"
    "\r\n48.1000000, 11.5000000, 520.25, 3.5, 2026/12/18, 10:00:00"
    "\r\n48.1010000, 11.5010000, 521.00, 3.5, 2026/12/18, 10:00:05, Geocache, Rathaus"
    "\r\n48.1020000, 11.5020000, 522.00, 0.0\r\n";

// A good file of every kind that has a reader; a new row of the format table without one
// here fails below instead of going untested.
const std::map<std::wstring, std::string> kGoodFiles = {
    {L"GPX", kGpx}, {L"KML", kKml}, {L"LOC", kLoc}, {L"TXT", kTxt}};

// The rows of the format table whose files a reader reads.
std::vector<const FileFormat *> ReaderRows()
{
    // The loop takes each row by reference because the address is kept: these pointers become the
    // test parameters and must still point into the table when the tests run.
    std::vector<const FileFormat *> rows;
    for (const FileFormat &f : FileFormats())
        if (f.reader)
            rows.push_back(&f);
    return rows;
}

// Turns L"GPX" into "gpx" for test names and failure messages. Each character is narrowed to one
// byte, so extensions must be ASCII, and two rows with the same extension would give the same test
// name.
std::string RowName(const FileFormat *row)
{
    std::string name;
    for (const wchar_t *c = row->extension; *c; ++c)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return name;
}

class DamagedFiles : public ImportTest, public ::testing::WithParamInterface<const FileFormat *> {};

// Cuts, flips and splices with a fixed seed, so that a failure can be replayed.
std::string Damage(const std::string &good, std::mt19937 &random, int round)
{
    // Works on a copy, so every round damages the good file afresh. The file must not be empty, or
    // size() - 1 would wrap around to a huge bound.
    std::string bytes = good;
    std::uniform_int_distribution<size_t> at(0, bytes.size() - 1);
    // The 48 rounds of the test give each kind of damage twelve turns.
    switch (round % 4) {
    case 0:  // cut anywhere
        // The new length runs from 0 to one byte less than the whole, so something is always lost
        // and an empty file is possible.
        bytes.resize(at(random));
        break;
    case 1:  // flip a few bytes
        // At most four bytes change: a position can be drawn twice, and the new byte can equal the
        // old one.
        for (int i = 0; i < 4; ++i)
            bytes[at(random)] = static_cast<char>(random());
        break;
    case 2: {  // a number becomes garbage
        // The search runs from a random place to the end without wrapping, so when no digit
        // follows, the file stays undamaged in this round.
        size_t p = bytes.find_first_of("0123456789", at(random));
        // One digit is replaced, not the whole number: 48.1 can become 4nan.1. Rounds 2, 10, 18
        // and so on insert a number too large for a double with a letter behind it, rounds 6, 14,
        // 22 and so on insert nan.
        if (p != std::string::npos)
            bytes.replace(p, 1, round % 8 == 2 ? "-1e999x" : "nan");
        break;
    }
    default: {  // a piece of the file repeated somewhere else
        // Both places lie inside the file, so neither substr nor insert can throw. Near the end
        // the piece is shorter than 40 bytes.
        size_t from = at(random), to = at(random);
        bytes.insert(to, bytes.substr(from, 40));
        break;
    }
    }
    return bytes;
}

TEST_P(DamagedFiles, EveryImportEndsWithAListThatCanBeWalked)
{
    const FileFormat *row = GetParam();
    const std::string kind = RowName(row);
    const auto good = kGoodFiles.find(row->extension);
    ASSERT_NE(good, kGoodFiles.end()) << "no good file of the kind " << kind << " to damage";
    // One generator serves all rounds, so the damage of round 17 depends on the draws of rounds 0
    // to 16. To replay a failure, run the loop from the start.
    std::mt19937 random(20261218);
    for (int round = 0; round < 48; ++round) {
        const std::string bytes = Damage(good->second, random, round);
        const std::wstring name = L"damaged" + std::to_wstring(round);
        const std::wstring ext = std::wstring(L".") + row->extension;
        // A file name of its own for each round, such as damaged17.GPX, keeps the rounds apart.
        const std::wstring file = Write(name + ext, bytes);
        // The fixture lives through the whole loop, so without this the last message could be one
        // from an earlier round.
        messages.messages.clear();
        ASSERT_TRUE(RunImport(file)) << kind << " round " << round;
        // Every import ends with its counts message, after any error message.
        ASSERT_FALSE(messages.messages.empty()) << kind << " round " << round;
        // The text is searched and not compared whole, because how many points survive the damage
        // is not known here.
        EXPECT_NE(messages.messages.back().text.find(L"imported!"), std::wstring::npos)
            << kind << " round " << round;
        // Only the walk is checked, not the contents, since a damaged file has no expected list.
        const auto list = ReadImported(TargetOf(file));
        EXPECT_TRUE(list.walked) << kind << " round " << round;
    }
}

// The generator names each test after its row, so a failure shows the kind, as in a name ending in
// /gpx.
INSTANTIATE_TEST_SUITE_P(Kinds, DamagedFiles, ::testing::ValuesIn(ReaderRows()),
                         [](const auto &info) { return RowName(info.param); });

// The inputs are the same for every row here, so unlike DamagedFiles this suite needs no entry in
// kGoodFiles.
class HostileFiles : public ImportTest, public ::testing::WithParamInterface<const FileFormat *> {};

// Shapes that attack an XML parser rather than the data: every reader must survive them,
// the XML ones and the others alike.
TEST_P(HostileFiles, EveryReaderSurvivesThem)
{
    // Tags that are opened and never closed: 300000 bytes with a nesting depth of 100000, which
    // would exhaust the stack of a reader that recurses per element.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // Each entity from b to h refers ten times to the one before it, so a single &h; stands for
    // ten million copies of a. A file of about a kilobyte would fill hundreds of megabytes if
    // expanded.
    const std::string bomb =
        "<?xml version=\"1.0\"?>\r\n<!DOCTYPE gpx [\r\n <!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\r\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\r\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\r\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\r\n <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\r\n"
        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\r\n <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\r\n"
        " <!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">\r\n]>\r\n"
        "<gpx><Folder><wpt lat=\"1\" lon=\"2\"><name>&h;</name><desc>&h;</desc></wpt></Folder></gpx>\r\n";
    // The entity names a local file, so a parser that resolved it would put that file's text into
    // the waypoint name.
    const std::string external =
        "<?xml version=\"1.0\"?>\r\n<!DOCTYPE gpx [<!ENTITY x SYSTEM \"file:///c:/windows/win.ini\">]>\r\n"
        "<gpx><wpt lat=\"1\" lon=\"2\"><name>&x;</name></wpt></gpx>\r\n";
    const std::string ext = RowName(GetParam());
    const std::wstring wext = std::wstring(L".") + GetParam()->extension;
    int n = 0;
    // The length 9 is given because the zero bytes would otherwise end the string after the "<".
    // It also leaves the last UTF-16 unit with only one of its two bytes.
    for (const std::string &bytes : {std::string(), deep, bomb, external, std::string("\xFF\xFE<\0g\0p\0x", 9),
                                     std::string("<?xml version=\"1.0\" encoding=\"KOI8-Q\"?><gpx/>")}) {
        // The counter moves on here, so the failure messages below count from 1: case 3 is the
        // file hostile2.
        const std::wstring file = Write(L"hostile" + std::to_wstring(n++) + wext, bytes);
        messages.messages.clear();
        ASSERT_TRUE(RunImport(file)) << ext << " case " << n;
        ASSERT_FALSE(messages.messages.empty());
        EXPECT_NE(messages.messages.back().text.find(L"imported!"), std::wstring::npos) << ext << " case " << n;
        const auto list = ReadImported(TargetOf(file));
        EXPECT_TRUE(list.walked) << ext << " case " << n;
        // The bound lies far above the names spelled out in these inputs and far below the
        // expanded text of &h;.
        for (const auto &w : list.waypoints)
            EXPECT_LT(w.name.size(), 100000u) << "an entity bomb never expands into the list";
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileFiles, ::testing::ValuesIn(ReaderRows()),
                         [](const auto &info) { return RowName(info.param); });

}  // namespace
