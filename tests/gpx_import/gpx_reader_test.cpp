// The GPX reader on its own: the fixture files fed in pieces of every size, the rules of
// the texts on small documents, and the value formats.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gpx_import/gpx_cases.h"
#include "tours/gpx_reader.h"

using gpxtest::ExpectedWaypoint;
using gpxtest::Fixture;
using gpxtest::Units;

namespace {

// Runs fixture files and small documents through a GpxReader and compares what it hands to its
// sink with tables of expected values. ReadGpx drives the document tests: it feeds the bytes in
// pieces, closes with an empty final piece, and returns a Read with the waypoints, notes and error
// that came out. Texts are compared as the reader delivers them, while numbers mostly pass through
// GpxPointRecord first, so that rounding and clamping are tested as well. The value scanners are
// also called directly, without a document around them. kStart is the import time given to the
// readers, and so the expected time of a waypoint that finds no time in its document.
const TourTime kStart = gpxtest::At(2026, 12, 18, 12, 0, 0);

// What one run of the reader produced. Waypoints and notes delivered before an error stay in it,
// so a test can check both the failure and what came ahead of it.
struct Read {
    std::vector<GpxWaypoint> waypoints;
    std::vector<int64_t> byteIndex;  // where each waypoint was handed over
    // A list rather than one string, so that a description reported twice, or an empty one
    // reported at all, shows up as a difference.
    std::vector<std::wstring> notes;
    bool ok = true;
    // Filled in only when ok is false.
    GpxError error;
};

// Records the reader's callbacks in a Read that the caller owns and that must outlive the
// collector.
class Collector : public GpxSink {
public:
    explicit Collector(Read &out) : out_(out) {}
    void Waypoint(const GpxWaypoint &w) override
    {
        out_.waypoints.push_back(w);
        // The position has to be asked for during the callback, because it moves on as parsing
        // continues.
        out_.byteIndex.push_back(reader->ByteIndex());
    }
    void FileDescription(const std::wstring &text) override { out_.notes.push_back(text); }
    // The reader needs its sink when it is constructed, so this link back can only be set
    // afterwards. It must be set before the first Feed, since Waypoint uses it without a check.
    GpxReader *reader = nullptr;

private:
    Read &out_;
};

// Feeds the bytes in pieces of `piece` bytes (0: all at once), then the final empty piece.
Read ReadGpx(const std::string &bytes, size_t piece = 0)
{
    Read out;
    Collector sink(out);
    GpxReader reader(sink, kStart);
    sink.reader = &reader;
    // An empty document gets the step 1, which keeps the step above zero; the loop then makes no
    // pass and only the final piece is fed.
    if (piece == 0)
        piece = bytes.size() ? bytes.size() : 1;
    // Feeding stops at the first failure, so the error read below belongs to the piece that
    // failed. substr shortens the last piece: 10 bytes in pieces of 7 are fed as 7 and 3.
    for (size_t at = 0; at < bytes.size() && out.ok; at += piece)
        out.ok = reader.Feed(std::string_view(bytes).substr(at, piece), false);
    // Only the final piece tells the parser that nothing more follows. Without it a document cut
    // short, or an empty one, would pass as merely incomplete.
    if (out.ok)
        out.ok = reader.Feed({}, true);
    if (!out.ok)
        out.error = reader.Error();
    return out;
}

std::string Doc(const std::string &body)
{
    return "<?xml version=\"1.0\"?>\n<gpx version=\"1.0\">" + body + "</gpx>";
}

// Puts the elements inside a cache element, which the reader requires before it takes a cache's
// own name or hints. The prefix is declared here, on the cache element itself.
std::string Cache(const std::string &inner)
{
    return "<groundspeak:cache xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0\">" + inner +
           "</groundspeak:cache>";
}

// Compares position, altitude, time, speed and satellites in their stored integer form, and the
// texts as they were read.
void ExpectWaypoint(const GpxWaypoint &got, const ExpectedWaypoint &want)
{
    const TourPointRecord r = GpxPointRecord(got);
    EXPECT_EQ(r.latitude, Units(want.latitude));
    EXPECT_EQ(r.longitude, Units(want.longitude));
    EXPECT_EQ(r.altitude, want.altitude);
    // Zero in the table means the import time. It is also the value of 1980-01-01T00:00:00, so a
    // fixture row cannot ask for that moment.
    EXPECT_EQ(r.time, want.time ? want.time : kStart);
    // Speed sits in the low 16 bits and the satellite count in the top 8. The bits between them
    // are not compared.
    EXPECT_EQ(r.speedFixSats & 0xFFFF, want.speed);
    EXPECT_EQ(r.speedFixSats >> 24, want.satellites);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.description, want.description);
    // Widening char by char is right for ASCII only, so expected symbols have to stay within
    // ASCII.
    EXPECT_EQ(got.symbol, std::wstring(want.symbol.begin(), want.symbol.end()));
}

class GpxFixtureRead : public ::testing::TestWithParam<Fixture> {};

// Expat may end a piece of text anywhere: inside a number, between CR and LF, inside a
// multi-byte character. Every way of cutting the file gives the same waypoints.
TEST_P(GpxFixtureRead, SameWaypointsForEveryPieceSize)
{
    // The file is read once and cut anew for each piece size. The check for emptiness makes a
    // wrong source directory fail with the path that was tried, not with a puzzling parse error.
    const Fixture &f = GetParam();
    const std::string bytes = gpxtest::ReadFixture(f.file);
    ASSERT_FALSE(bytes.empty()) << gpxtest::FixturePath(f.file);
    // Size 0 feeds the file whole as the reference case. Size 1 puts a cut at every possible
    // place, and the odd sizes shift the cuts against pairs such as CR LF and two-byte characters.
    for (size_t piece : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, size_t{1000}}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        const Read r = ReadGpx(bytes, piece);
        ASSERT_TRUE(r.ok) << r.error.line << ":" << r.error.column;
        // This has to be an assertion that ends the test, because the loop below indexes both
        // lists by the same i.
        ASSERT_EQ(r.waypoints.size(), f.waypoints.size());
        for (size_t i = 0; i < f.waypoints.size(); ++i) {
            SCOPED_TRACE("waypoint " + std::to_string(i));
            ExpectWaypoint(r.waypoints[i], f.waypoints[i]);
        }
        if (f.note.empty())
            EXPECT_TRUE(r.notes.empty());
        else
            EXPECT_EQ(r.notes, std::vector<std::wstring>{f.note});
    }
}

// The legend becomes part of the test's name, so it must be unique within the table and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Files, GpxFixtureRead, ::testing::ValuesIn(gpxtest::Fixtures()),
                         [](const auto &info) { return std::string(info.param.legend); });

// The progress bar follows the parser's position: a waypoint is handed over at its end tag,
// counted from the start of the file, not of the piece being parsed.
TEST(GpxReader, WaypointsAreHandedOverAtTheirEndTags)
{
    for (const Fixture &f : gpxtest::Fixtures()) {
        SCOPED_TRACE(f.legend);
        const std::string bytes = gpxtest::ReadFixture(f.file);
        const Read r = ReadGpx(bytes, 1000);
        std::vector<int64_t> ends;
        // The expected positions come from a plain search of the bytes, independent of the parser.
        // Each is the offset of the "<" of an end tag, so a waypoint written as an empty element
        // in a fixture would be missing from the list. Comparing whole lists also checks number
        // and order.
        for (size_t at = bytes.find("</wpt>"); at != std::string::npos; at = bytes.find("</wpt>", at + 1))
            ends.push_back(static_cast<int64_t>(at));
        EXPECT_EQ(r.byteIndex, ends);
    }
}

// ---- the text rules ---------------------------------------------------------------

struct TextCase {
    const char *legend;
    std::string document;
    std::wstring name, symbol, description;
};

// GoogleTest finds this overload through the type's namespace and prints the legend in its
// messages instead of a dump of the struct.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.legend;
}

class GpxTextRules : public ::testing::TestWithParam<TextCase> {};

// Each document is read whole and then byte by byte, because several rules depend on how the text
// is split up. The symbol is "!" in rows whose waypoint brings none of its own.
TEST_P(GpxTextRules, OneWaypoint)
{
    const TextCase &c = GetParam();
    for (size_t piece : {size_t{0}, size_t{1}}) {
        const Read r = ReadGpx(c.document, piece);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.waypoints.size(), 1u);
        EXPECT_EQ(r.waypoints[0].name, c.name);
        EXPECT_EQ(r.waypoints[0].symbol, c.symbol);
        EXPECT_EQ(r.waypoints[0].description, c.description);
    }
}

// Some rows use the cache prefix without declaring it and still expect a successful read, so they
// hold only while the parser runs without namespace processing; with it, Expat reports an unbound
// prefix. XML turns a literal CR LF or CR into LF before the reader sees it, but a CR written as
// &#13; arrives as it is. That is why "a&#13;&#10;b" has to give one CR LF and not two. In names,
// a line end or a tab arrives as a piece of its own and is dropped, while leading blanks stay: "\n
// GC1\n" gives "  GC1".
const TextCase kTextCases[] = {
    {"CacheNameReplacesCodeButNotTravelBugName",
     Doc("<wpt><name>GC1</name>" +
         Cache("<groundspeak:name>Title</groundspeak:name><groundspeak:travelbugs><groundspeak:travelbug>"
               "<groundspeak:name>Bug</groundspeak:name></groundspeak:travelbug></groundspeak:travelbugs>") +
         "</wpt>"),
     L"Title", L"!", L""},
    {"CacheNameOutsideCacheIsIgnored", Doc("<wpt><name>GC1</name><groundspeak:name>X</groundspeak:name></wpt>"),
     L"GC1", L"!", L""},
    {"LongDescriptionReplacesShortAndDesc",
     Doc("<wpt><desc>Title by owner</desc>" +
         Cache("<groundspeak:short_description>S</groundspeak:short_description>"
               "<groundspeak:long_description>L</groundspeak:long_description>") +
         "</wpt>"),
     L"", L"!", L"L"},
    {"EmptyLongDescriptionKeepsShort",
     Doc("<wpt>" +
         Cache("<groundspeak:short_description>S</groundspeak:short_description>"
               "<groundspeak:long_description></groundspeak:long_description>") +
         "</wpt>"),
     L"", L"!", L"S"},
    {"HintsFollowTheDescription",
     Doc("<wpt>" +
         Cache("<groundspeak:long_description>L</groundspeak:long_description>"
               "<groundspeak:encoded_hints>H1\nH2</groundspeak:encoded_hints>") +
         "</wpt>"),
     L"", L"!", L"L\r\n\r\nHINT: H1\r\nH2"},
    {"DescInsideHintsTakesItsTextOnce",
     Doc("<wpt>" + Cache("<groundspeak:encoded_hints><desc>abc</desc></groundspeak:encoded_hints>") + "</wpt>"), L"",
     L"!", L"abc"},
    {"CarriageReturnByReferenceIsNotDoubled", Doc("<wpt><desc>a&#13;&#10;b&#13;\nc\nd</desc></wpt>"), L"", L"!",
     L"a\r\nb\r\nc\r\nd"},
    {"HintsWithoutDescription", Doc("<wpt>" + Cache("<groundspeak:encoded_hints>H</groundspeak:encoded_hints>") + "</wpt>"),
     L"", L"!", L"\r\n\r\nHINT: H"},
    {"HintsOutsideCacheAreIgnored", Doc("<wpt><desc>D</desc><groundspeak:encoded_hints>H</groundspeak:encoded_hints></wpt>"),
     L"", L"!", L"D"},
    {"LineEndsInDescriptionBecomeCrLf", Doc("<wpt><desc>a\nb\r\nc\rd</desc></wpt>"), L"", L"!",
     L"a\r\nb\r\nc\r\nd"},
    {"LineFeedReferenceBecomesCrLf", Doc("<wpt><desc>a&#10;b</desc></wpt>"), L"", L"!", L"a\r\nb"},
    {"CdataLineEndsBecomeCrLf", Doc("<wpt><desc><![CDATA[<p>a</p>\n<p>b</p>]]></desc></wpt>"), L"", L"!",
     L"<p>a</p>\r\n<p>b</p>"},
    {"NameLeavesOutLineEndsAroundIt", Doc("<wpt><name>\n  GC1\n</name></wpt>"), L"  GC1", L"!", L""},
    {"NamePieceStartingWithTabIsLeftOut", Doc("<wpt><name>A&#9;B</name></wpt>"), L"AB", L"!", L""},
    {"NameKeepsEntitiesAndNonAscii", Doc("<wpt><name>Caf\xc3\xa9 &amp; Bar &#x1F600;</name></wpt>"),
     L"Caf\u00e9 & Bar \U0001F600", L"!", L""},
    {"SymbolReplacesTheDefault", Doc("<wpt><sym>Geocache</sym></wpt>"), L"", L"Geocache", L""},
    {"EmptySymbolKeepsTheDefault", Doc("<wpt><sym></sym></wpt>"), L"", L"!", L""},
    {"LaterNameReplacesEarlier", Doc("<wpt><name>A</name><name>B</name></wpt>"), L"B", L"!", L""},
    {"FileHeaderTextsStayOutOfTheWaypoint",
     Doc("<name>File</name><desc>About the file</desc><trk><name>T</name><desc>Track</desc>"
         "<trkseg><trkpt lat=\"1\" lon=\"2\"><sym>Flag</sym></trkpt></trkseg></trk><wpt/>"),
     L"", L"!", L""},
};

INSTANTIATE_TEST_SUITE_P(Rules, GpxTextRules, ::testing::ValuesIn(kTextCases),
                         [](const auto &info) { return std::string(info.param.legend); });

// The description of the file itself: a desc outside routes, tracks and waypoints.
TEST(GpxReader, FileDescriptionOnlyOutsideRoutesTracksAndWaypoints)
{
    // The notes are the descriptions expected in order, and an empty list means that the sink must
    // not be called. The afterRoute row shows that leaving a route makes the reader accept file
    // descriptions again.
    struct Case {
        const char *legend;
        std::string document;
        std::vector<std::wstring> notes;
    } cases[] = {
        {"gpx10Header", Doc("<desc>Query</desc><wpt><desc>W</desc></wpt>"), {L"Query"}},
        {"gpx11Metadata", Doc("<metadata><desc>Meta</desc></metadata>"), {L"Meta"}},
        {"route", Doc("<rte><desc>R</desc></rte>"), {}},
        {"track", Doc("<trk><desc>T</desc></trk>"), {}},
        {"waypoint", Doc("<wpt><desc>W</desc></wpt>"), {}},
        {"afterRoute", Doc("<rte><desc>R</desc></rte><desc>After</desc>"), {L"After"}},
        {"empty", Doc("<desc></desc>"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const Read r = ReadGpx(c.document);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.notes, c.notes);
    }
}

// Checks reading and conversion together, from the text in the document to the stored integers.
// Altitude goes from metres to centimetres, so 519.5 becomes 51950, and speed is kept in tenths,
// so 12.34 becomes 123.
TEST(GpxReader, ValuesOfAWaypoint)
{
    // A number may be followed by other text, which is ignored: "3e1x" reads as 30. Text that is
    // no number leaves the default, which is 0 for a position but kNoAltitude for the altitude.
    // Values too large for their field stop at its limit, such as 300 satellites at 255, and
    // negative speeds and counts become 0. In the rounded row, 48.137154 degrees comes to about
    // 84015182.98 units, stored as 84015183; cutting would lose one.
    struct Case {
        const char *legend;
        std::string waypoint;
        int32_t latitude, longitude, altitude;
        uint32_t speed, satellites;
        TourTime time;
    } cases[] = {
        {"all", "<wpt lat=\"48.5\" lon=\"-11.25\"><ele>519.5</ele><speed>12.34</speed><sat>9</sat>"
                "<time>2010-04-11T07:06:18Z</time></wpt>",
         Units(48.5), Units(-11.25), 51950, 123, 9, gpxtest::At(2010, 4, 11, 7, 6, 18)},
        // Without an ele the point has no altitude, not one at sea level.
        {"none", "<wpt/>", 0, 0, kNoAltitude, 0, 0, kStart},
        {"blanksAroundValues", "<wpt lat=\" 1.5\" lon=\"+2\"><ele>\n  7\n</ele><sat> 4 </sat></wpt>", Units(1.5),
         Units(2), 700, 0, 4, kStart},
        {"numberThenText", "<wpt lat=\"12.5abc\" lon=\"3e1x\"><ele>8m</ele></wpt>", Units(12.5), Units(30), 800, 0, 0,
         kStart},
        {"notNumbers", "<wpt lat=\"abc\" lon=\"\"><ele>high</ele><sat>many</sat><time>today</time></wpt>", 0, 0,
         kNoAltitude, 0, 0, kStart},
        {"valuesInPieces", "<wpt><ele>5&#49;9.5</ele><speed>1<![CDATA[2]]>.3</speed></wpt>", 0, 0, 51950, 123, 0,
         kStart},
        {"beyondTheRecord", "<wpt lat=\"1e300\" lon=\"-1e300\"><ele>1e30</ele><speed>99999</speed><sat>300</sat></wpt>",
         std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
         std::numeric_limits<int32_t>::max(), 0xFFFF, 255, kStart},
        {"notFinite", "<wpt lat=\"nan\" lon=\"inf\"><ele>-inf</ele><speed>-5</speed><sat>-1</sat></wpt>", 0,
         std::numeric_limits<int32_t>::max(), kNoAltitude, 0, 0, kStart},
        // Decimals that binary floats hold just below their value: rounded, not cut.
        {"rounded", "<wpt lat=\"48.137154\" lon=\"-0.000001\"><ele>-163.67</ele></wpt>", 84015183, -2, -16367, 0,
         0, kStart},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const Read r = ReadGpx(Doc(c.waypoint));
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.waypoints.size(), 1u);
        const TourPointRecord p = GpxPointRecord(r.waypoints[0]);
        EXPECT_EQ(p.latitude, c.latitude);
        EXPECT_EQ(p.longitude, c.longitude);
        EXPECT_EQ(p.altitude, c.altitude);
        EXPECT_EQ(p.speedFixSats & 0xFFFF, c.speed);
        EXPECT_EQ(p.speedFixSats >> 24, c.satellites);
        EXPECT_EQ(p.time, c.time);
    }
}

// Elevation and speed count inside the gpx element only; values of one waypoint do not
// carry over to the next, its time does.
TEST(GpxReader, WhatCarriesOverToTheNextWaypoint)
{
    // The first waypoint has no time and takes the one in the file's header, 2001. The track point
    // then moves the running time on to 2002, though it is not handed over as a waypoint, and the
    // empty second waypoint takes that.
    const Read r = ReadGpx(
        Doc("<time>2001-01-01T00:00:00</time>"
            "<wpt lat=\"1\" lon=\"2\"><ele>10</ele><sat>5</sat><name>A</name><sym>S</sym><desc>D</desc></wpt>"
            "<trk><trkseg><trkpt lat=\"3\" lon=\"4\"><ele>99</ele><time>2002-02-02T00:00:00</time></trkpt></trkseg></trk>"
            "<wpt/>"));
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.waypoints.size(), 2u);
    EXPECT_EQ(r.waypoints[0].time, gpxtest::At(2001, 1, 1, 0, 0, 0));
    const GpxWaypoint &second = r.waypoints[1];
    EXPECT_EQ(second.time, gpxtest::At(2002, 2, 2, 0, 0, 0));
    EXPECT_EQ(second.latitude, 0.0);
    // The plain field is 0.0 here although the file gives no elevation; the difference between
    // none and sea level appears only in the record, as kNoAltitude.
    EXPECT_EQ(second.elevation, 0.0);
    EXPECT_EQ(second.satellites, 0);
    EXPECT_EQ(second.name, L"");
    EXPECT_EQ(second.symbol, L"!");
    EXPECT_EQ(second.description, L"");

    // With another root element the waypoint is still delivered, but its elevation and speed are
    // passed over.
    const Read outside = ReadGpx("<wpts><wpt><ele>10</ele><speed>3</speed></wpt></wpts>");
    ASSERT_EQ(outside.waypoints.size(), 1u);
    EXPECT_EQ(outside.waypoints[0].elevation, 0.0);
    EXPECT_EQ(outside.waypoints[0].speed, 0.0);
}

TEST(GpxReader, LongTextsAreKeptWhole)
{
    std::string longText;
    std::wstring expected;
    // Each line holds entities and a line feed, so the text reaches the reader in many short runs.
    // The numbering makes a lost, repeated or swapped run change the result.
    for (int i = 0; longText.size() < 120000; ++i) {
        longText += "Abschnitt " + std::to_string(i) + " &lt;br&gt;\n";
        expected += L"Abschnitt " + std::to_wstring(i) + L" <br>\r\n";
    }
    std::string longName(5000, 'N');
    // Pieces of 4096 bytes are smaller than the name, the description and the symbol, so all three
    // continue across calls of Feed.
    const Read r = ReadGpx(Doc("<wpt><name>" + longName + "</name>" +
                               Cache("<groundspeak:long_description>" + longText +
                                     "</groundspeak:long_description>") +
                               "<sym>" + std::string(10000, 'S') + "</sym></wpt>"),
                           4096);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.waypoints.size(), 1u);
    const std::wstring &d = r.waypoints[0].description;
    EXPECT_GT(d.size(), 46096u);
    // Comparing inside EXPECT_TRUE keeps a failure readable: it prints the two lengths instead of
    // two texts of many thousand characters.
    EXPECT_TRUE(d == expected) << d.size() << " characters of " << expected.size();
    EXPECT_EQ(r.waypoints[0].name, std::wstring(5000, L'N'));
    // Only the first 32 characters of a symbol are stored; more is not collected.
    EXPECT_EQ(r.waypoints[0].symbol.substr(0, 32), std::wstring(32, L'S'));
}

// ---- errors -----------------------------------------------------------------------

// Columns count from 0: a mismatched end tag is reported at its name, a byte that does not
// decode where it stands, a document cut short at its end.
TEST(GpxReader, ErrorsSayWhereAndWhy)
{
    // Lines count from 1. In the mismatched row the third line starts with "<wpt><name>B</", which
    // is 14 characters, so the wrong name stands at column 14. The truncated row ends after 12
    // characters and is reported at column 12.
    struct Case {
        const char *legend;
        std::string document;
        size_t waypointsBefore;
        int line, column, code;
    } cases[] = {
        {"empty", "", 0, 1, 0, XML_ERROR_NO_ELEMENTS},
        {"mismatchedTag", "<gpx>\n<wpt><name>A</name></wpt>\n<wpt><name>B</nam></wpt></gpx>", 1, 3, 14,
         XML_ERROR_TAG_MISMATCH},
        {"truncated", "<gpx>\n<wpt><name>A</name></wpt>\n<wpt><name>B", 1, 3, 12, XML_ERROR_NO_ELEMENTS},
        {"unknownEncoding", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><gpx/>", 0, 1, 30,
         XML_ERROR_UNKNOWN_ENCODING},
        {"latin1BytesDeclaredUtf8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx><wpt><name>A</name></wpt>\n<wpt><name>Caf\xe9</name></wpt></gpx>",
         1, 3, 14, XML_ERROR_INVALID_TOKEN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        const Read r = ReadGpx(c.document);
        EXPECT_FALSE(r.ok);
        // A waypoint completed before the error has been handed over already, even when the
        // document came in one piece; the unfinished one is not delivered.
        EXPECT_EQ(r.waypoints.size(), c.waypointsBefore);
        EXPECT_EQ(r.error.line, c.line);
        EXPECT_EQ(r.error.column, c.column);
        EXPECT_EQ(r.error.code, c.code);
        EXPECT_EQ(r.error.text, XML_ErrorString(static_cast<XML_Error>(c.code)));
    }
}

TEST(GpxReader, EntityExpansionIsRefused)
{
    std::string dtd = "<!DOCTYPE gpx [<!ENTITY e0 \"laughlaughlaughlaugh\">";
    // Each entity consists of ten references to the one before. Starting from 20 characters, e11
    // would expand to 20 times 10 to the 11th, or 2,000,000,000,000 characters, from a document of
    // less than a kilobyte. The parser has to give up long before that.
    for (int i = 1; i < 12; ++i)
        dtd += "<!ENTITY e" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k)
                s += "&e" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    dtd += "]>";
    const Read r = ReadGpx(dtd + "<gpx><wpt><name>A</name></wpt><wpt><desc>&e11;</desc></wpt></gpx>");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.code, XML_ERROR_AMPLIFICATION_LIMIT_BREACH);
    // The first waypoint shows that the declarations alone do no harm; the failure comes when e11
    // is used.
    ASSERT_EQ(r.waypoints.size(), 1u);
    EXPECT_EQ(r.waypoints[0].name, L"A");
}

TEST(GpxReader, ExternalEntitiesAreNotLoaded)
{
    const Read r = ReadGpx("<!DOCTYPE gpx [<!ENTITY x SYSTEM \"file:///c:/windows/win.ini\">]>"
                           "<gpx><wpt><desc>[&x;]</desc></wpt></gpx>");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.waypoints.size(), 1u);
    // The reference contributes nothing and is no error, so the text on either side of it joins
    // up.
    EXPECT_EQ(r.waypoints[0].description, L"[]");
}

TEST(GpxReader, DeepNestingInsideAWaypoint)
{
    // The opening tags alone take 300,000 bytes, so the first piece ends among them and the
    // nesting is carried over from one call of Feed to the next. The second waypoint shows that
    // the reader has found its way back out of all the levels.
    const int depth = 100000;
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<x>";
        close += "</x>";
    }
    const Read r = ReadGpx(Doc("<wpt lat=\"1\" lon=\"2\"><name>Deep</name><extensions>" + open + "t" + close +
                               "</extensions></wpt><wpt><name>After</name></wpt>"),
                           300000);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.waypoints.size(), 2u);
    EXPECT_EQ(r.waypoints[0].name, L"Deep");
    EXPECT_EQ(r.waypoints[1].name, L"After");
}

// ---- value formats ----------------------------------------------------------------

TEST(GpxValues, Time)
{
    // Fractions of a second and the zone are ignored, not applied: 07:06:18.59 with -07:00 stays
    // 07:06:18. Fields may have one digit, but the T must be a capital and the seconds must be
    // there.
    struct Case {
        const wchar_t *text;
        bool matches;
        TourTime time;
    } cases[] = {
        {L"2010-04-11T07:06:18", true, gpxtest::At(2010, 4, 11, 7, 6, 18)},
        {L"2010-04-11T07:06:18Z", true, gpxtest::At(2010, 4, 11, 7, 6, 18)},
        {L"2010-04-11T07:06:18.5938576-07:00", true, gpxtest::At(2010, 4, 11, 7, 6, 18)},
        {L"  2012-02-29T23:59:59", true, gpxtest::At(2012, 2, 29, 23, 59, 59)},
        {L"1980-01-01T00:00:00", true, 0},
        {L"2115-12-31T23:59:59", true, gpxtest::At(2115, 12, 31, 23, 59, 59)},
        {L"2010-4-1T7:6:8", true, gpxtest::At(2010, 4, 1, 7, 6, 8)},
        {L"2010-04-11T07:06", false, 0},
        {L"2010-04-11 07:06:18", false, 0},
        {L"2010-04-11t07:06:18", false, 0},
        {L"1979-12-31T23:59:59", false, 0},
        {L"2116-03-01T00:00:00", false, 0},
        {L"2010-13-01T00:00:00", false, 0},
        {L"2010-04-11T24:00:00", false, 0},
        {L"2147483647-01-01T00:00:00", false, 0},
        {L"99999999999999999999999-01-01T00:00:00", false, 0},
        {L"-2010-04-11T07:06:18", false, 0},
        {L"", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // A start value that no row expects shows whether a failed scan wrote to its output. Zero
        // would not do, since the first moment of 1980 matches and gives 0.
        TourTime t = 12345;
        EXPECT_EQ(ScanGpxTime(c.text, t), c.matches);
        EXPECT_EQ(t, c.matches ? c.time : 12345u) << "unchanged unless it matches";
    }
}

TEST(GpxValues, Numbers)
{
    // Leading white space and a single sign are accepted, and reading stops at the first character
    // that does not fit, as in "2.5m". A blank after the sign, a second sign or a digit outside
    // ASCII makes the scan fail.
    struct Case {
        const wchar_t *text;
        bool reads;
        double value;
    } cases[] = {
        {L"48.137154", true, 48.137154}, {L"-0.5", true, -0.5},  {L"+3", true, 3.0},   {L"\t\n 7", true, 7.0},
        {L"1e3", true, 1000.0},          {L".5", true, 0.5},     {L"2.5m", true, 2.5}, {L"abc", false, 0},
        {L"", false, 0},                 {L"+-1", false, 0},     {L"- 1", false, 0},   {L"\u0661", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // As with the times, a failed scan must leave the variable as it was.
        double v = -99.0;
        EXPECT_EQ(ScanGpxDouble(c.text, v), c.reads);
        EXPECT_EQ(v, c.reads ? c.value : -99.0);
    }
    int64_t n = 0;
    EXPECT_TRUE(ScanGpxInt(L" 12x", n));
    EXPECT_EQ(n, 12);
    // An integer that is too large still counts as read and stops at the largest int64_t.
    EXPECT_TRUE(ScanGpxInt(L"99999999999999999999999", n));
    EXPECT_EQ(n, std::numeric_limits<int64_t>::max());
    EXPECT_FALSE(ScanGpxInt(L"x12", n));
}

}  // namespace

namespace {

// What the program exports for a time mark (the symbol TimeStamp with a time) is read back
// as a time mark; the same symbol without a time of its own stays a named symbol.
TEST(GpxReader, TimeStampWithATimeIsATimeMark)
{
    // The leading blank in " TimeStamp" is what tells a time mark from a symbol that merely has
    // that name. Time and symbol may come in either order, so the choice cannot be made when the
    // symbol is read; it needs the whole waypoint. The match is case-sensitive, and a time that
    // cannot be read counts as none.
    const struct {
        const char *legend;
        std::string waypoint;
        std::wstring symbol;
        TourTime time;
    } cases[] = {
        {"exported mark", "<wpt><time>2026-10-25T01:10:00Z</time><sym>TimeStamp</sym></wpt>", L" TimeStamp",
         gpxtest::At(2026, 10, 25, 1, 10, 0)},
        {"time after the symbol", "<wpt><sym>TimeStamp</sym><time>2026-10-25T01:10:00Z</time></wpt>", L" TimeStamp",
         gpxtest::At(2026, 10, 25, 1, 10, 0)},
        {"no time", "<wpt><sym>TimeStamp</sym></wpt>", L"TimeStamp", kStart},
        {"unreadable time", "<wpt><time>today</time><sym>TimeStamp</sym></wpt>", L"TimeStamp", kStart},
        {"other symbol", "<wpt><time>2026-10-25T01:10:00Z</time><sym>Timestamp</sym></wpt>", L"Timestamp",
         gpxtest::At(2026, 10, 25, 1, 10, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        const Read r = ReadGpx(Doc(c.waypoint));
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.waypoints.size(), 1u);
        EXPECT_EQ(r.waypoints[0].symbol, c.symbol);
        EXPECT_EQ(r.waypoints[0].time, c.time);
    }
    // The time a waypoint takes over from the one before is not its own.
    const Read r = ReadGpx(Doc("<wpt><time>2026-10-25T01:10:00Z</time></wpt><wpt><sym>TimeStamp</sym></wpt>"));
    ASSERT_EQ(r.waypoints.size(), 2u);
    EXPECT_EQ(r.waypoints[1].symbol, L"TimeStamp");
}

}  // namespace
