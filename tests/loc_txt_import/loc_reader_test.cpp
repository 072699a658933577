// The waypoints a LOC reader hands out for the elements of a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/xml_bomb.h"
#include "tours/loc_reader.h"

namespace {

// Factor from the degrees in the cases to the unit a LocWaypoint carries: 48.1 degrees is expected
// as about 83950337.
constexpr double kUnits = 1745329.2519943295;

// Each waypoint is copied in the order of delivery, so a test can examine them after ReadLoc has
// returned and its reader is gone.
class Collect : public LocWaypointSink {
public:
    void Waypoint(const LocWaypoint &w) override { waypoints.push_back(w); }
    std::vector<LocWaypoint> waypoints;
};

// Feeds the text in pieces of `piece` bytes (all at once for 0); the parse result.
bool ReadLoc(const std::string &xml, Collect &sink, size_t piece = 0)
{
    LocReader reader(sink);
    if (!reader.Valid())
        return false;
    // A step longer than the text makes a single pass, which substr cuts to the real length. An
    // empty text makes no pass and reaches the reader just as the closing call.
    if (piece == 0)
        piece = xml.size() + 1;
    for (size_t at = 0; at < xml.size(); at += piece) {
        const std::string part = xml.substr(at, piece);
        // Stops at the first refused piece. What the sink received before that stays in it, and
        // the bad input cases count on this.
        if (!reader.Feed(part.data(), static_cast<int>(part.size()), false))
            return false;
    }
    // The closing call carries no bytes and marks the end. A text that merely breaks off looks
    // fine piece by piece, so its error can come up only here.
    return reader.Feed(nullptr, 0, true);
}

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<loc version=\"1.0\" src=\"test\">\n";

struct LocCase {
    const char *legend;
    std::string body;  // between the loc tags
    // A missing type element gives "!", while one without content gives an empty string, so the
    // two cases stay distinct. Of two name elements the later one counts.
    std::wstring type, name, description;
    // Zero is expected both for a missing attribute and for one without a number, such as "north".
    // A blank before the number and letters after it are passed over: " -33.5x" gives -33.5.
    double latitude, longitude;  // degrees
};

// GoogleTest finds this by overload when it prints a case; without it a failure would show the raw
// bytes of the struct.
void PrintTo(const LocCase &c, std::ostream *os)
{
    *os << c.legend;
}

class LocWaypointTexts : public ::testing::TestWithParam<LocCase> {};

TEST_P(LocWaypointTexts, OneWaypoint)
{
    const LocCase &c = GetParam();
    Collect sink;
    ASSERT_TRUE(ReadLoc(kHead + c.body + "</loc>\n", sink));
    ASSERT_EQ(sink.waypoints.size(), 1u);
    const LocWaypoint &w = sink.waypoints[0];
    EXPECT_EQ(w.type, c.type);
    EXPECT_EQ(w.name, c.name);
    EXPECT_EQ(w.description, c.description);
    EXPECT_DOUBLE_EQ(w.latitude, c.latitude * kUnits);
    EXPECT_DOUBLE_EQ(w.longitude, c.longitude * kUnits);
}

// The description is joined from the id, the link's text attribute and the link's content. A CR LF
// stands between id and text, but nothing before the content, so without a text GC1 runs straight
// into it. An id equal to the name, case included, is left out. Line ends in the link become CR LF
// once: a pair written by character references stays one pair, and a lone LF grows into one.
INSTANTIATE_TEST_SUITE_P(
    Waypoints, LocWaypointTexts,
    ::testing::Values(
        LocCase{"id_link_text_and_content",
                "<waypoint>\n\t<name id=\"GC1ABC\"><![CDATA[Old Mill by Someone]]></name>\n"
                "\t<coord lat=\"48.1\" lon=\"11.5\"/>\n\t<type>Geocache</type>\n"
                "\t<link text=\"Cache Details\">http://example.org/GC1ABC</link>\n</waypoint>\n",
                L"Geocache", L"Old Mill by Someone", L"GC1ABC\r\nCache Detailshttp://example.org/GC1ABC", 48.1,
                11.5},
        LocCase{"no_type_is_exclamation_mark", "<waypoint><name>A</name><coord lat=\"1\" lon=\"2\"/></waypoint>", L"!",
                L"A", L"", 1, 2},
        LocCase{"empty_type_is_empty", "<waypoint><type></type></waypoint>", L"", L"", L"", 0, 0},
        LocCase{"link_text_without_id", "<waypoint><link text=\"Details\">x</link></waypoint>", L"!", L"",
                L"Detailsx", 0, 0},
        LocCase{"link_without_text", "<waypoint><name id=\"GC1\">N</name><link>http://a</link></waypoint>", L"!",
                L"N", L"GC1http://a", 0, 0},
        // Our export writes the name as its id too: an id that repeats the name stays out.
        LocCase{"id_same_as_name_left_out",
                "<waypoint><name id=\"Old Mill\">Old Mill</name><link text=\"Cache Details\">d</link></waypoint>",
                L"!", L"Old Mill", L"Cache Detailsd", 0, 0},
        LocCase{"id_same_as_name_without_link", "<waypoint><name id=\"N\">N</name></waypoint>", L"!", L"N", L"", 0,
                0},
        LocCase{"id_differing_in_case_stays", "<waypoint><name id=\"n\">N</name><link>x</link></waypoint>", L"!",
                L"N", L"nx", 0, 0},
        LocCase{"id_not_first_attribute", "<waypoint><name lang=\"de\" id=\"GC2\">N</name></waypoint>", L"!", L"N",
                L"", 0, 0},
        LocCase{"line_feeds_in_link_become_pairs", "<waypoint><link>one\ntwo\n</link></waypoint>", L"!", L"",
                L"one\r\ntwo\r\n", 0, 0},
        LocCase{"line_ends_by_reference_become_pairs_once",
                "<waypoint><link>one&#13;&#10;two&#13;\nthree&#10;four</link></waypoint>", L"!", L"",
                L"one\r\ntwo\r\nthree\r\nfour", 0, 0},
        LocCase{"name_skips_line_feed_chunks", "<waypoint><name>\n  Mill\n</name></waypoint>", L"!", L"  Mill", L"",
                0, 0},
        LocCase{"second_name_replaces", "<waypoint><name>First</name><name>Second</name></waypoint>", L"!",
                L"Second", L"", 0, 0},
        LocCase{"entities_and_umlauts",
                "<waypoint><name>M\xC3\xBChle &amp; Steg</name><type>A&lt;B</type></waypoint>", L"A<B",
                L"M\u00fchle & Steg", L"", 0, 0},
        LocCase{"non_numeric_coordinates", "<waypoint><coord lat=\"north\" lon=\"\"/></waypoint>", L"!", L"", L"", 0,
                0},
        LocCase{"missing_longitude", "<waypoint><coord lat=\" -33.5x\"/></waypoint>", L"!", L"", L"", -33.5, 0},
        LocCase{"name_outside_waypoint_is_ignored",
                "<name id=\"X\">List</name><link text=\"T\">L</link><waypoint><name>W</name></waypoint>", L"!", L"W",
                L"", 0, 0},
        LocCase{"type_before_waypoint_counts", "<type>Early</type><waypoint/>", L"Early", L"", L"", 0, 0}),
    [](const ::testing::TestParamInfo<LocCase> &info) { return std::string(info.param.legend); });

// kHead must stay defined above this, since constants of one file are initialised in the order of
// definition. The second waypoint lacks a type and has negative coordinates, so leftovers from the
// first would show.
const std::string kTwo = kHead +
                         "<waypoint><name id=\"GC1\">One</name><coord lat=\"48.1\" lon=\"11.5\"/>"
                         "<type>Geocache</type><link text=\"Cache Details\">http://a/1</link></waypoint>\n"
                         "<waypoint><name id=\"GC2\">Two</name><coord lat=\"-12.25\" lon=\"-0.5\"/>"
                         "<link text=\"Cache Details\">http://a/2</link></waypoint>\n</loc>\n";

TEST(LocReader, EachWaypointStartsAfresh)
{
    Collect sink;
    ASSERT_TRUE(ReadLoc(kTwo, sink));
    ASSERT_EQ(sink.waypoints.size(), 2u);
    EXPECT_EQ(sink.waypoints[1].type, L"!");
    EXPECT_EQ(sink.waypoints[1].name, L"Two");
    EXPECT_EQ(sink.waypoints[1].description, L"GC2\r\nCache Detailshttp://a/2");
    EXPECT_DOUBLE_EQ(sink.waypoints[1].latitude, -12.25 * kUnits);
    EXPECT_DOUBLE_EQ(sink.waypoints[1].longitude, -0.5 * kUnits);
}

TEST(LocReader, PiecesOfAnySizeGiveTheSameWaypoints)
{
    Collect whole;
    ASSERT_TRUE(ReadLoc(kTwo, whole));
    // Single bytes cut tags, attributes and texts at each possible place; 3 and 17 move the cuts
    // and put several characters into one piece.
    for (size_t piece : {1u, 3u, 17u}) {
        SCOPED_TRACE(piece);
        Collect pieces;
        ASSERT_TRUE(ReadLoc(kTwo, pieces, piece));
        ASSERT_EQ(pieces.waypoints.size(), whole.waypoints.size());
        for (size_t i = 0; i < whole.waypoints.size(); ++i) {
            EXPECT_EQ(pieces.waypoints[i].name, whole.waypoints[i].name);
            EXPECT_EQ(pieces.waypoints[i].type, whole.waypoints[i].type);
            EXPECT_EQ(pieces.waypoints[i].description, whole.waypoints[i].description);
            // Compared exactly, without the tolerance used elsewhere: the same digits must give
            // the same double however they were cut up.
            EXPECT_EQ(pieces.waypoints[i].latitude, whole.waypoints[i].latitude);
        }
    }
}

TEST(LocReader, Utf16FileWithByteOrderMark)
{
    const std::wstring text = L"<?xml version=\"1.0\" encoding=\"UTF-16\"?><loc><waypoint><name>Br\u00fccke</name>"
                              L"<coord lat=\"1.5\" lon=\"2.5\"/></waypoint></loc>";
    // FF FE announces the low byte first, so the loop has to write it before the high byte: U+00FC
    // becomes FC 00. Two bytes per character suffice because the text stays below U+10000.
    std::string bytes = "\xFF\xFE";
    for (wchar_t ch : text) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>(ch >> 8));
    }
    Collect sink;
    // Seven is odd, so pieces end inside a two-byte character: the first holds the mark, two
    // characters and half of the third.
    ASSERT_TRUE(ReadLoc(bytes, sink, 7));
    ASSERT_EQ(sink.waypoints.size(), 1u);
    EXPECT_EQ(sink.waypoints[0].name, L"Br\u00fccke");
    EXPECT_DOUBLE_EQ(sink.waypoints[0].latitude, 1.5 * kUnits);
}

struct BadCase {
    const char *legend;
    std::string xml;
    // A waypoint counts if its closing tag was read before the error: "Kept" does, "Lost" with its
    // mismatched tag does not.
    size_t waypointsBefore;
};

void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.legend;
}

class LocBadInput : public ::testing::TestWithParam<BadCase> {};

TEST_P(LocBadInput, ErrorAfterTheWaypointsBefore)
{
    const BadCase &c = GetParam();
    Collect sink;
    EXPECT_FALSE(ReadLoc(c.xml, sink, 64));
    EXPECT_EQ(sink.waypoints.size(), c.waypointsBefore);
}

// Each entity after a0 holds ten references to the one before, so a12 stands for 16 * 10^12
// characters while the text itself is under a kilobyte. The reader must give up with an error
// instead of expanding it in full.
std::string Bomb()
{
    std::string dtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE loc [\n<!ENTITY a0 \"xxxxxxxxxxxxxxxx\">\n";
    for (int i = 1; i <= 12; ++i) {
        dtd += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&a" + std::to_string(i - 1) + ";";
        dtd += "\">\n";
    }
    return dtd + "]>\n<loc><waypoint><name>&a12;</name></waypoint></loc>\n";
}

INSTANTIATE_TEST_SUITE_P(
    Files, LocBadInput,
    ::testing::Values(
        BadCase{"broken_in_the_middle",
                kHead + "<waypoint><name>Kept</name></waypoint>\n<waypoint><name>Lost</name></wayp></loc>", 1},
        BadCase{"truncated", kHead + "<waypoint><name>Kept</name></waypoint>\n<waypoint><name>Half", 1},
        BadCase{"empty_file", "", 0},
        BadCase{"not_xml", "48.1, 11.5, 520.25\n", 0},
        BadCase{"wrong_encoding_name", "<?xml version=\"1.0\" encoding=\"no-such-code\"?><loc/>", 0},
        BadCase{"entity_expansion_bomb", Bomb(), 0},
        BadCase{"unclosed_at_the_end", kHead + "<waypoint><name>Kept</name></waypoint><a><b><c>", 1}),
    [](const ::testing::TestParamInfo<BadCase> &info) { return std::string(info.param.legend); });

// A reader that recursed once per element could run out of stack at 100000 levels. The waypoint at
// the bottom must still arrive, although it is no direct child of loc.
TEST(LocReader, DeepNestingIsReadWithoutHarm)
{
    std::string xml = kHead;
    for (int i = 0; i < 100000; ++i)
        xml += "<x>";
    xml += "<waypoint><name>Deep</name></waypoint>";
    for (int i = 0; i < 100000; ++i)
        xml += "</x>";
    xml += "</loc>";
    Collect sink;
    EXPECT_TRUE(ReadLoc(xml, sink, 300000));
    ASSERT_EQ(sink.waypoints.size(), 1u);
    EXPECT_EQ(sink.waypoints[0].name, L"Deep");
}

}  // namespace
