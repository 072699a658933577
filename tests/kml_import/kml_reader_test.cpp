// The KML reader on its own: which placemarks it writes, in which order and with which
// flags, fed through a sink that records instead of writing a file.
#include <expat.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tours/kml_reader.h"
#include "tours/tour_format.h"

namespace {

// Turns degrees into the integer unit the reader is expected to store. The factor is pi/180 times
// 1e8, so one unit is 1e-8 radian, and 180 degrees give 314159265, which fits an int32_t. lround
// takes the nearest unit instead of cutting: -0.5 degrees are -872664.6 and become -872665.
int32_t Units(double degrees)
{
    return static_cast<int32_t>(std::lround(degrees * 1745329.2519943295));
}

// A copy of one WritePoi call with the text offsets already resolved, so a test can compare plain
// values after the reader has finished.
struct Written {
    std::wstring name;
    std::wstring description;
    std::wstring symbol;
    int32_t longitude = 0, latitude = 0, altitude = 0;
    uint32_t flags = 0;
};

// Offsets it hands out are indexes into its text list plus one, so that a written
// placemark can be traced back to the texts stored for it.
class RecordingSink : public KmlSink {
public:
    // An empty text is not stored and its offset stays at the default of KmlTextOffsets. For a
    // first placemark with both texts the name gets offset 1 and the description 2.
    KmlTextOffsets StoreTexts(std::wstring_view name, std::wstring_view description) override
    {
        KmlTextOffsets o;
        if (!name.empty()) {
            texts.emplace_back(name);
            o.name = static_cast<int64_t>(texts.size());
        }
        if (!description.empty()) {
            texts.emplace_back(description);
            o.description = static_cast<int64_t>(texts.size());
        }
        return o;
    }
    void StoreTourNote(std::wstring_view note) override { notes.emplace_back(note); }
    // Looks the offsets up at once, so the texts of a placemark have to be stored before it is
    // written. It reports success each time, so the reader is not stopped by its sink in these
    // tests.
    bool WritePoi(const KmlPlacemark &p, uint32_t flags) override
    {
        Written w;
        w.name = Text(p.nameOffset);
        w.description = Text(p.descriptionOffset);
        w.symbol = p.symbol;
        w.longitude = p.point.longitude;
        w.latitude = p.point.latitude;
        w.altitude = p.point.altitude;
        w.flags = flags;
        written.push_back(w);
        return true;
    }
    void Progress(uint64_t byteIndex) override { progress.push_back(byteIndex); }
    // A fixed clock, so that the time given to a placemark can be compared exactly.
    TourTime Now() override { return 123456; }

    // Offsets count from one, hence the index offset - 1. Zero, a negative offset or one past the
    // list gives "(none)", which keeps a placemark without a text distinct from one whose text is
    // empty.
    std::wstring Text(int64_t offset) const
    {
        return offset > 0 && offset <= static_cast<int64_t>(texts.size()) ? texts[offset - 1] : L"(none)";
    }

    std::vector<std::wstring> texts;
    std::vector<std::wstring> notes;
    std::vector<Written> written;
    std::vector<uint64_t> progress;
};

// Three passes over the text in chunks of `chunk` bytes, then the placemarks left over.
// False when a pass failed; `failedPass` tells which.
bool ReadAll(KmlReader &reader, const std::string &kml, size_t chunk, int *failedPass = nullptr)
{
    bool ok = true;
    for (int pass = 1; pass <= 3; ++pass) {
        EXPECT_TRUE(reader.BeginPass(pass));
        bool passOk = true;
        // The last piece may be shorter than the others: ten bytes in chunks of seven are fed as
        // seven and three. A refused piece ends the pass.
        for (size_t at = 0; passOk && at < kml.size(); at += chunk)
            passOk = reader.Feed(kml.data() + at, std::min(chunk, kml.size() - at), false);
        // The end of the text is announced by an empty call of its own, so no piece of data has to
        // know whether it is the last. A failed pass is not finished this way.
        if (passOk)
            passOk = reader.Feed(nullptr, 0, true);
        if (!passOk) {
            // Only the first failure is recorded; a later failing pass does not overwrite it.
            if (failedPass && ok)
                *failedPass = pass;
            ok = false;
            // The later passes build on what the first one collected, so its failure ends the run
            // before WriteRemaining. A failure in pass 2 or 3 still lets the following pass and
            // WriteRemaining run.
            if (pass == 1)
                return false;
        }
    }
    // Writes the placemarks that no line or polygon has put in order. It has to follow the passes,
    // or these would come before the ordered ones.
    reader.WriteRemaining();
    return ok;
}

// Puts the content inside a folder, because placemarks ahead of the first folder are not written.
// The content starts on the third line of the text.
std::string Kml(const std::string &folderContent)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Folder>\n" +
           folderContent + "</Folder></Document></kml>\n";
}

// The arguments go in unescaped, so a caller can pass tags, CDATA or character references.
// Coordinates are longitude first, then latitude and altitude; `more` lands between the name and
// the point.
std::string Point(const std::string &name, const std::string &coordinates, const std::string &more = "")
{
    return "<Placemark><name>" + name + "</name>" + more + "<Point><coordinates>" + coordinates +
           "</coordinates></Point></Placemark>\n";
}

// A placemark with a geometry but no point. Its name "track" must not turn up in the written
// order, since it only arranges the others.
std::string Line(const std::string &coordinates, const std::string &kind = "LineString")
{
    return "<Placemark><name>track</name><" + kind + "><coordinates>" + coordinates + "</coordinates></" + kind +
           "></Placemark>\n";
}

// Names in the order written, each followed by "+" when it starts a segment.
std::wstring Order(const std::vector<Written> &written)
{
    std::wstring out;
    for (const Written &w : written) {
        if (!out.empty())
            out += L' ';
        out += w.name;
        if (w.flags & kPointSegmentStart)
            out += L'+';
    }
    return out;
}

// ---- order along the lines -------------------------------------------------------------

struct OrderCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits or underscores.
    const char *label;
    std::string kml;
    const wchar_t *order;
};

// In TwoNearestToOneCoordinate A and B both lie 0.001 degrees from the first coordinate and stay
// in file order, with the segment start on A alone. In UnreadableTupleIsNoLineCoordinate the tuple
// with "east" drops out and the two others still put B before A. In LineComingBackWritesOnce the
// third coordinate finds A already written. In NothingBeforeFirstFolder "After" counts although
// the folder is closed by then: only the first opening matters.
const OrderCase kOrderCases[] = {
    {"NoLineKeepsFileOrder",
     Kml(Point("C", "11.60,48.10,0") + Point("A", "11.50,48.10,0") + Point("B", "11.55,48.10,0")), L"C A B"},
    {"LineOrdersPlacemarks",
     Kml(Point("C", "11.60,48.10,0") + Point("A", "11.50,48.10,0") + Point("B", "11.55,48.10,0") +
         Line("11.49,48.10,0 11.551,48.10,0 11.601,48.10,0")),
     L"A+ B C"},
    {"LineBeforePlacemarks",
     Kml(Line("11.601,48.10,0\n11.551,48.10,0\n11.49,48.10,0") + Point("A", "11.50,48.10,0") +
         Point("C", "11.60,48.10,0")),
     L"C+ A"},
    {"TwoNearestToOneCoordinate",
     Kml(Point("C", "11.70,48.10,0") + Point("A", "11.501,48.10,0") + Point("B", "11.499,48.10,0") +
         Line("11.50,48.10,0 11.70,48.10,0")),
     L"A+ B C"},
    {"EachLineStartsASegment",
     Kml(Point("A", "11.50,48.10,0") + Point("B", "12.50,48.10,0") + Point("C", "12.60,48.10,0") +
         Line("11.50,48.10 11.51,48.10") + Line("12.50,48.10 12.60,48.10")),
     L"A+ B+ C"},
    {"PolygonOrdersWithoutSegmentStart",
     Kml(Point("B", "11.60,48.10,0") + Point("A", "11.50,48.10,0") +
         "<Placemark><Polygon><outerBoundaryIs><LinearRing><coordinates>11.50,48.10,0 11.60,48.10,0"
         "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>\n"),
     L"A B"},
    {"LineComingBackWritesOnce",
     Kml(Point("A", "11.50,48.10,0") + Point("B", "11.60,48.10,0") +
         Line("11.50,48.10,0 11.60,48.10,0 11.50,48.10,0")),
     L"A+ B"},
    {"UnreadableTupleIsNoLineCoordinate",
     Kml(Point("A", "11.50,48.10,0") + Point("B", "11.60,48.10,0") + Line("11.60,48.10,0 east,48.1,0 11.50,48.10,0")),
     L"B+ A"},
    {"PointWithoutReadableCoordinateIsSkipped",
     Kml(Point("A", "11.50,48.10,0") + Point("Bad", "eleven,forty-eight,0") + Point("Empty", "") +
         Point("B", "11.60,48.10,0")),
     L"A B"},
    {"LineEndDoesNotPlaceAnUnreadablePoint",
     Kml(Point("A", "11.50,48.10,0") + Line("11.50,48.10,0 11.60,48.10,0") + Point("Bad", "east,north,0")), L"A+"},
    {"TupleWithManyDigitsIsRead",
     Kml(Point("A", "11.5000000000000000000000000000000,48.1000000000000000000000000000000,"
                    "519.000000000000000000000000")),
     L"A"},
    {"NothingWithoutFolder",
     "<kml><Document>" + Point("A", "11.50,48.10,0") + Line("11.5,48.1 11.6,48.1") + "</Document></kml>", L""},
    {"NothingBeforeFirstFolder",
     "<kml><Document>" + Point("Outside", "11.50,48.10,0") + "<Folder>" + Point("Inside", "11.60,48.10,0") +
         "</Folder>" + Point("After", "11.70,48.10,0") + "</Document></kml>",
     L"Inside After"},
};

// GoogleTest finds this by argument lookup and prints the label for a failed case instead of the
// bytes of the struct.
void PrintTo(const OrderCase &c, std::ostream *os)
{
    *os << c.label;
}

class KmlOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(KmlOrder, WrittenInLineOrder)
{
    // One byte at a time splits every tag and number, seven bytes split them at shifting places,
    // and one megabyte hands over the whole text at once. The result must not depend on where the
    // pieces end.
    for (size_t chunk : {size_t{1}, size_t{7}, size_t{1} << 20}) {
        // Each chunk size needs a new sink and reader, otherwise the placemarks of the run before
        // would be counted again.
        RecordingSink sink;
        KmlReader reader(sink);
        ASSERT_TRUE(ReadAll(reader, GetParam().kml, chunk)) << "chunk " << chunk;
        EXPECT_EQ(Order(sink.written), GetParam().order) << "chunk " << chunk;
        EXPECT_EQ(reader.Waypoints(), static_cast<int32_t>(sink.written.size()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KmlOrder, ::testing::ValuesIn(kOrderCases),
                         [](const auto &info) { return std::string(info.param.label); });

// ---- what a placemark carries -------------------------------------------------------------

TEST(KmlReader, PlacemarkCarriesPositionSymbolAndTexts)
{
    // The first placemark has no texts or style of its own: the folder's are not its own.
    const std::string kml = Kml("<name>Folder name</name>\n<description><![CDATA[About the walk<br>two]]></description>\n"
                                "<Placemark><Point><coordinates>-0.5,0.25</coordinates></Point></Placemark>\n" +
                                Point("  Kirche ", "\n  11.5755,-48.1371,519.257\n  ",
                                      "<styleUrl>\n#msn_church_1</styleUrl><description>First\nline &#x2013; "
                                      "&#x201C;q&#x201E; &#x2026;</description>"));
    RecordingSink sink;
    KmlReader reader(sink);
    // Five-byte pieces cut through tags, references and numbers, so the texts checked below must
    // have been joined across several Feed calls.
    ASSERT_TRUE(ReadAll(reader, kml, 5));
    ASSERT_EQ(sink.written.size(), 2u);

    const Written &a = sink.written[0];
    EXPECT_EQ(a.name, L"(none)");
    EXPECT_EQ(a.description, L"(none)");
    // The symbol of a placemark without a styleUrl.
    EXPECT_EQ(a.symbol, L"!");
    EXPECT_EQ(a.longitude, Units(-0.5));
    EXPECT_EQ(a.latitude, Units(0.25));
    EXPECT_EQ(a.altitude, kNoAltitude);  // a tuple of two values has none

    const Written &b = sink.written[1];
    // Blanks around a name are kept, whereas the white space around the coordinates and in front
    // of the style is ignored.
    EXPECT_EQ(b.name, L"  Kirche ");
    // The line feed becomes CR LF, and the dash, both quotes and the ellipsis each become one
    // plain ASCII character.
    EXPECT_EQ(b.description, L"First\r\nline - \"q\" .");
    // From "#msn_church_1" the leading "#msn_" goes first, then everything from the next
    // underscore on.
    EXPECT_EQ(b.symbol, L"church");
    EXPECT_EQ(b.longitude, Units(11.5755));
    EXPECT_EQ(b.latitude, Units(-48.1371));
    // Altitudes are kept in centimetres: 519.257 m are 51925.7 cm.
    EXPECT_EQ(b.altitude, 51926);  // rounded, not cut
    // The file has no line, so no segment start is set beside the flag for the extra data.
    EXPECT_EQ(b.flags, kPointPoiExtra);

    ASSERT_EQ(sink.notes.size(), 1u);
    // The folder's description goes to the tour note, cleaned up like that of a placemark: "<br>"
    // turns into two blanks and CR LF.
    EXPECT_EQ(sink.notes[0], L"About the walk  \r\ntwo");
    ASSERT_EQ(reader.Placemarks().size(), 2u);
    EXPECT_EQ(reader.Placemarks()[0].point.time, 123456u);
}

// Line ends inside a description, the file fed byte by byte: every one becomes CR LF once.
TEST(KmlReader, DescriptionLineEnds)
{
    // An XML parser hands over a literal CR LF or CR as a single LF, but a character reference
    // arrives as it is. A CR from a reference must therefore join a following LF instead of giving
    // CR CR LF, and with no LF after it, it stays a bare CR.
    const struct {
        const char *legend;
        const char *text;
        const wchar_t *stored;
    } cases[] = {
        {"line_feed", "a\nb", L"a\r\nb"},
        {"pair", "a\r\nb", L"a\r\nb"},
        {"carriage_return", "a\rb", L"a\r\nb"},
        {"references_of_a_pair", "a&#13;&#10;b", L"a\r\nb"},
        {"reference_before_line_feed", "a&#13;\nb", L"a\r\nb"},
        {"line_feed_reference", "a&#10;b", L"a\r\nb"},
        {"lone_carriage_return_reference", "a&#13;b", L"a\rb"},
        {"cdata_pair", "<![CDATA[a\r\nb]]>", L"a\r\nb"},
        {"leading_line_feed", "\nb", L"\r\nb"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.legend);
        RecordingSink sink;
        KmlReader reader(sink);
        ASSERT_TRUE(ReadAll(reader, Kml(Point("A", "1,2", std::string("<description>") + c.text + "</description>")), 1));
        ASSERT_EQ(sink.written.size(), 1u);
        EXPECT_EQ(sink.written[0].description, c.stored);
    }
}

TEST(KmlReader, LongStyleIsCutToThirtyTwoCharacters)
{
    // No underscore in it, so nothing but the length limit can shorten the symbol.
    const std::string style(40, 'x');
    RecordingSink sink;
    KmlReader reader(sink);
    ASSERT_TRUE(ReadAll(reader, Kml(Point("A", "1,2", "<styleUrl>#" + style + "</styleUrl>")), 1 << 20));
    ASSERT_EQ(sink.written.size(), 1u);
    EXPECT_EQ(sink.written[0].symbol, std::wstring(32, L'x'));
}

TEST(KmlReader, ParserErrorInFirstPassKeepsTextsStored)
{
    // Point ends its text with a line feed, so A fills the second line and the wrong end tag of B
    // stands on the third, the line expected below.
    const std::string kml = "<kml><Folder>\n" + Point("A", "1,2") + "<Placemark><name>B</nam></Placemark></Folder></kml>";
    RecordingSink sink;
    KmlReader reader(sink);
    int failed = 0;
    EXPECT_FALSE(ReadAll(reader, kml, 1 << 20, &failed));
    EXPECT_EQ(failed, 1);
    const KmlParseError e = reader.Error();
    EXPECT_EQ(e.code, static_cast<uint32_t>(XML_ERROR_TAG_MISMATCH));
    EXPECT_EQ(e.line, 3u);
    // The error is reported at the name of the end tag.
    EXPECT_EQ(e.byteIndex, static_cast<int64_t>(kml.find("</nam>") + 2));
    // A was complete before the error and its name is stored; B never reached the end of its name.
    EXPECT_EQ(sink.texts, std::vector<std::wstring>{L"A"});
    // Texts are stored in the first pass but placemarks are not written in it, and ReadAll returns
    // before WriteRemaining.
    EXPECT_TRUE(sink.written.empty());
}

// ---- text rules --------------------------------------------------------------------------

struct TextCase {
    // Shared by the style and the description tables; `in` and `out` are the text before and after
    // the function under test.
    const char *label;
    const wchar_t *in;
    const wchar_t *out;
};

// "#MSN_Camp_site" loses "#MSN_" in any case and is then cut at the next underscore, leaving
// "Camp" with its capital. A text containing the pushpin name gives the fixed lower-case symbol,
// whatever surrounds it. "#msn" without an underscore has no prefix to remove, and a "#" further
// inside stays.
const TextCase kStyleCases[] = {
    {"MsnPrefix", L"#msn_camping", L"camping"},
    {"MsnPrefixAnyCase", L"#MSN_Camp_site", L"Camp"},
    {"HashCutAtUnderscore", L"#hotel_3", L"hotel"},
    {"HashOnly", L"#plain", L"plain"},
    {"PushpinUrl", L"http://maps.example.org/mapfiles/kml/pushpin/ylw-pushpin.png", L"ylw-pushpin"},
    {"PushpinAnyCase", L"#msn_YLW-PushPin0", L"ylw-pushpin"},
    {"NoHashCutAtUnderscore", L"styles.kml#red_x", L"styles.kml#red"},
    {"MsnWithoutUnderscore", L"#msn", L"msn"},
    {"Empty", L"", L""},
};

void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.label;
}

class KmlStyle : public ::testing::TestWithParam<TextCase> {};

TEST_P(KmlStyle, ReducedToSymbolName)
{
    EXPECT_EQ(KmlStyleSymbol(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, KmlStyle, ::testing::ValuesIn(kStyleCases),
                         [](const auto &info) { return std::string(info.param.label); });

// The break is matched in any case, the paragraph only in lower case, and "<br/>" is not matched.
// The literal of the dash is split because a hex escape takes in all hex digits that follow, so
// the 2 would become part of it. An opening bracket near the end must not make the function look
// past the text.
const TextCase kDescriptionCases[] = {
    {"Break", L"a<br>b", L"a  \r\nb"},
    {"BreakAnyCase", L"a<BR>b<Br>c", L"a  \r\nb  \r\nc"},
    {"Paragraph", L"<p>x", L" \r\nx"},
    {"OtherTagsStay", L"<br/><P><b>", L"<br/><P><b>"},
    {"Dash", L"1\x2013" L"2", L"1-2"},
    {"Quotes", L"\x201Cq\x201E\x201D", L"\"q\"\x201D"},
    {"Ellipsis", L"wait\x2026", L"wait."},
    {"UnfinishedTagAtEnd", L"a<b", L"a<b"},
};

class KmlDescription : public ::testing::TestWithParam<TextCase> {};

TEST_P(KmlDescription, CleanedUp)
{
    EXPECT_EQ(KmlCleanDescription(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Cases, KmlDescription, ::testing::ValuesIn(kDescriptionCases),
                         [](const auto &info) { return std::string(info.param.label); });

struct TupleCase {
    const char *label;
    const char *in;
    // Whether the tuple is accepted as a whole; when false, the numbers beside it are not
    // compared.
    bool read;
    double longitude, latitude, altitude;
};

// Only plain decimals with one optional sign and an exponent count, so hex, "nan" and "inf" fail
// although strtod would take them. The limits themselves are allowed: -180 and 90 pass, 180.5 and
// -90.01 do not. One bad field rejects the whole tuple; an altitude too large for a word is not
// clamped.
const TupleCase kTupleCases[] = {
    {"Full", "11.5755,48.1371,519", true, 11.5755, 48.1371, 519},
    {"NoAltitude", "11.5,48.1", true, 11.5, 48.1, std::numeric_limits<double>::quiet_NaN()},
    {"Signs", "+11.5,-48.1,-2", true, 11.5, -48.1, -2},
    {"Exponents", "1e1,2E1,0", true, 10, 20, 0},
    {"Limits", "-180,90,0", true, -180, 90, 0},
    {"NotANumber", "east,48.1,0", false, 0, 0, 0},
    {"TrailingGarbage", "11.5x,48.1,0", false, 0, 0, 0},
    {"Hex", "0x10,1,1", false, 0, 0, 0},
    {"OneField", "11.5", false, 0, 0, 0},
    {"FourFields", "1,2,3,4", false, 0, 0, 0},
    {"EmptyField", "1,,2", false, 0, 0, 0},
    {"Empty", "", false, 0, 0, 0},
    {"DoubleSign", "+-1,2", false, 0, 0, 0},
    {"NaN", "nan,1,1", false, 0, 0, 0},
    {"Infinity", "1,inf,1", false, 0, 0, 0},
    {"LongitudeOutOfRange", "180.5,1,1", false, 0, 0, 0},
    {"LatitudeOutOfRange", "1,-90.01,1", false, 0, 0, 0},
    {"AltitudeBeyondAWord", "1,2,1e300", false, 0, 0, 0},
};

void PrintTo(const TupleCase &c, std::ostream *os)
{
    *os << c.label;
}

class KmlTuple : public ::testing::TestWithParam<TupleCase> {};

TEST_P(KmlTuple, Read)
{
    const TupleCase &c = GetParam();
    // No accepted case expects -1, so a value the function left unset would show.
    double lon = -1, lat = -1, alt = -1;
    ASSERT_EQ(ParseKmlTuple(c.in, lon, lat, alt), c.read);
    if (c.read) {
        EXPECT_DOUBLE_EQ(lon, c.longitude);
        EXPECT_DOUBLE_EQ(lat, c.latitude);
        // NaN is unequal even to itself, so a missing altitude needs a check of its own.
        if (std::isnan(c.altitude))
            EXPECT_TRUE(std::isnan(alt)) << alt;  // none, not 0 m
        else
            EXPECT_DOUBLE_EQ(alt, c.altitude);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KmlTuple, ::testing::ValuesIn(kTupleCases),
                         [](const auto &info) { return std::string(info.param.label); });

}  // namespace
