// GPX files imported into cache lists: the resulting .TUR walked and compared with what the
// files hold, and bad files that must end in a message and a valid list.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "geo/catalogue.h"
#include "tests/gpx_import/gpx_cases.h"
#include "tests/support/import_support.h"
#include "tests/support/xml_bomb.h"

using gpxtest::ExpectedWaypoint;
using gpxtest::Fixture;
using gpxtest::Units;
using importtest::ImportTest;
using importtest::ReadImported;

namespace {

// The track count is fixed at 0, because the import writes no track or route points from GPX
// files.
std::wstring Counts(int waypoints)
{
    return L"0 track points and " + std::to_wstring(waypoints) + L" waypoints/POI's imported!";
}

// Import leaves the source path and the time span behind, and ExpectWaypoint reads that span, so a
// list must be checked before the next Import.
class GpxImportTest : public ImportTest {
protected:
    // Imports the bytes as a .gpx file; the time span the import ran in is kept.
    importtest::ImportedList Import(const std::string &bytes, const std::wstring &file = L"list.gpx")
    {
        source = Write(file, bytes);
        // Taken just before and just after the run, so any time the import reads from the clock
        // lies between the two, ends included.
        started = CurrentTourTime();
        // Also expected for broken files: a fault in the XML shows up as a message and a shorter
        // list, not as a failed import.
        EXPECT_TRUE(RunImport(source));
        ended = CurrentTourTime();
        return ReadImported(TargetOf(source));
    }

    void ExpectWaypoint(const importtest::Waypoint &got, const ExpectedWaypoint &want)
    {
        // Only the top six bits are compared; the lower 26 of flags may hold anything.
        EXPECT_EQ(static_cast<uint32_t>(got.point.flags) & 0xFC000000u, kPointPoiExtra | kPointIsolated);
        EXPECT_EQ(got.point.latitude, Units(want.latitude));
        EXPECT_EQ(got.point.longitude, Units(want.longitude));
        EXPECT_EQ(got.point.altitude, want.altitude);
        // Speed sits in the low 16 bits, the 3 from bit 16 and the satellites from bit 24. For
        // "Mark 2", speed 42 and 7 satellites give 0x0703002A.
        EXPECT_EQ(got.point.speedFixSats, want.speed | 3u << 16 | want.satellites << 24);
        if (want.time) {
            EXPECT_EQ(got.point.time, want.time);
        } else {
            EXPECT_GE(got.point.time, started);
            EXPECT_LE(got.point.time, ended);
        }
        if (want.symbol == " TimeStamp") {
            EXPECT_EQ(got.symbolWord & kSymbolNumberMask, kSymbolDatemark);
            // The datemark carries the time of the import even where the waypoint has a time of
            // its own, as "Mark 2" does.
            EXPECT_GE(got.datemarkTime, started);
            EXPECT_LE(got.datemarkTime, ended);
        } else {
            EXPECT_EQ(got.symbolWord & kSymbolNumberMask, kSymbolNamed);
            // A stored symbol name holds 31 bytes.
            EXPECT_EQ(got.symbol, want.symbol.substr(0, 31));
        }
        EXPECT_EQ(got.name, want.name);
        EXPECT_EQ(got.description, want.description);
    }

    std::wstring source;
    TourTime started = 0, ended = 0;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// next to the one GpxImportTest already has.
class GpxFixtureImport : public GpxImportTest, public ::testing::WithParamInterface<Fixture> {};

TEST_P(GpxFixtureImport, ListHoldsTheWaypointsOfTheFile)
{
    const Fixture &f = GetParam();
    const std::string bytes = gpxtest::ReadFixture(f.file);
    // A missing fixture reads as empty, and without this stop it would look like a fault of the
    // importer.
    ASSERT_FALSE(bytes.empty()) << gpxtest::FixturePath(f.file);
    const auto list = Import(bytes);
    // The whole list of messages is compared, so an additional error message fails the test as
    // well.
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{Counts(static_cast<int>(f.waypoints.size()))});
    ASSERT_TRUE(list.walked);
    EXPECT_TRUE(list.trackPoints.empty()) << "track and route points are not written";
    EXPECT_EQ(list.note, f.note);
    ASSERT_EQ(list.waypoints.size(), f.waypoints.size());
    for (size_t i = 0; i < f.waypoints.size(); ++i) {
        SCOPED_TRACE("waypoint " + std::to_string(i));
        ExpectWaypoint(list.waypoints[i], f.waypoints[i]);
    }
    // The import must also have entered the new list in the catalogue under the path of its target
    // file.
    auto *item = static_cast<TOURMAP *>(GetCatalogue().FindByPath(kItemCacheList, TargetOf(source)));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kept, 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, GpxFixtureImport, ::testing::ValuesIn(gpxtest::Fixtures()),
                         [](const auto &info) { return std::string(info.param.legend); });

// The same pocket query as UTF-16 (little and big endian, with byte order mark) reads alike.
TEST_F(GpxImportTest, Utf16FileIsRead)
{
    // PocketQuery11, whose texts hold an en dash and an umlaut, so a wrong conversion would show.
    const Fixture &f = gpxtest::Fixtures()[1];
    std::string utf8 = gpxtest::ReadFixture(f.file);
    const size_t declaration = utf8.find("encoding=\"UTF-8\"");
    ASSERT_NE(declaration, std::string::npos);
    // 16 is the length of encoding="UTF-8" with its quotes. The declaration has to change too,
    // since the bytes are no longer UTF-8.
    utf8.replace(declaration, 16, "encoding=\"UTF-16\"");
    // The first call only measures. As the length is passed in, no closing zero is counted and n
    // is the exact number of characters.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big endian" : "little endian");
        // Both rounds share one fixture object, and the messages of the first would still be there
        // in the second.
        messages.messages.clear();
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (wchar_t c : wide) {
            // wchar_t has 16 bits on Windows, so two bytes hold one unit: 'g' is 67 00 in little
            // endian and 00 67 in big endian. The braces make a string of two chars, which keeps
            // the zero byte.
            const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
            bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
        }
        const auto list = Import(bytes, bigEndian ? L"be.gpx" : L"le.gpx");
        EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{Counts(2)});
        ASSERT_EQ(list.waypoints.size(), 2u);
        EXPECT_EQ(list.note, f.note);
        for (size_t i = 0; i < 2; ++i)
            ExpectWaypoint(list.waypoints[i], f.waypoints[i]);
    }
}

TEST_F(GpxImportTest, Latin1FileWithItsDeclarationIsRead)
{
    // The literal is split after \xdf because a hex escape takes every hex digit that follows, and
    // the 'e' would become part of it.
    const auto list = Import("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                             "<gpx><wpt lat=\"1\" lon=\"2\"><name>M\xfchle</name><desc>Gr\xfc\xdf" "e</desc></wpt></gpx>");
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{Counts(1)});
    ASSERT_EQ(list.waypoints.size(), 1u);
    EXPECT_EQ(list.waypoints[0].name, L"M\u00fchle");
    EXPECT_EQ(list.waypoints[0].description, L"Gr\u00fc\u00dfe");
}

// A description far beyond the 46096 characters of a fixed buffer is kept whole.
TEST_F(GpxImportTest, VeryLongDescriptionIsKeptWhole)
{
    std::string html;
    std::wstring expected;
    // The limit counts escaped source. A paragraph with a four-digit number takes 32 bytes there
    // and 20 characters once decoded, so about 125000 characters are expected.
    for (int i = 0; html.size() < 200000; ++i) {
        html += "&lt;p&gt;Absatz " + std::to_string(i) + "&lt;/p&gt;\r\n";
        // An XML parser reports CR LF as a single LF, so the CR LF expected here must have been
        // put back by the import.
        expected += L"<p>Absatz " + std::to_wstring(i) + L"</p>\r\n";
    }
    expected += L"\r\n\r\nHINT: unten";
    const auto list = Import("<gpx version=\"1.0\"><wpt lat=\"1\" lon=\"2\"><name>GC1</name>"
                             "<groundspeak:cache><groundspeak:long_description html=\"True\">" +
                             html +
                             "</groundspeak:long_description><groundspeak:encoded_hints>unten"
                             "</groundspeak:encoded_hints></groundspeak:cache></wpt>"
                             "<wpt lat=\"3\" lon=\"4\"><name>GC2</name></wpt></gpx>");
    ASSERT_EQ(list.waypoints.size(), 2u);
    EXPECT_GT(expected.size(), 46096u);
    EXPECT_EQ(list.waypoints[0].description.size(), expected.size());
    // Compared inside EXPECT_TRUE, so a failure does not print both texts in full.
    EXPECT_TRUE(list.waypoints[0].description == expected);
    EXPECT_EQ(list.waypoints[1].name, L"GC2");
}

// ---- bad files ----------------------------------------------------------------------

std::string EntityBomb()
{
    // The leading :: is needed, since this function hides the global one of the same name.
    // Waypoint A is closed before the entity is used, so the list keeps it.
    return ::EntityBomb("gpx", "<gpx><wpt lat=\"1\" lon=\"2\"><name>A</name></wpt>\n<wpt><desc>&a12;</desc></wpt></gpx>");
}

// Well-formed XML, so no error is expected. A reader that called itself for each level would need
// 100000 nested calls, and "After" shows that it finds its way back to the level of the waypoints.
std::string DeepNesting()
{
    std::string s = "<gpx><wpt lat=\"1\" lon=\"2\"><name>Deep</name><extensions>";
    for (int i = 0; i < 100000; ++i)
        s += "<x>";
    for (int i = 0; i < 100000; ++i)
        s += "</x>";
    return s + "</extensions></wpt><wpt lat=\"3\" lon=\"4\"><name>After</name></wpt></gpx>";
}

struct BadCase {
    const char *legend;
    std::string bytes;
    std::wstring error;  // empty: no error message
    std::vector<std::wstring> names;  // of the waypoints the list keeps
};

void PrintTo(const BadCase &c, std::ostream *os)
{
    *os << c.legend;
}

class GpxBadFile : public GpxImportTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(GpxBadFile, MessageAndTheWaypointsBeforeTheFault)
{
    const BadCase &c = GetParam();
    const auto list = Import(c.bytes);
    std::vector<std::wstring> want;
    // The error comes first and the count still follows, so a broken file gives two messages and a
    // sound one gives one.
    if (!c.error.empty())
        want.push_back(c.error);
    want.push_back(Counts(static_cast<int>(c.names.size())));
    EXPECT_EQ(MessageTexts(), want);
    if (!c.error.empty()) {
        // The comparison above does not stop the test, so this guards the access to the first
        // message.
        ASSERT_FALSE(messages.messages.empty());
        EXPECT_EQ(messages.messages[0].caption, L"Tour Import");
    }
    ASSERT_TRUE(list.walked) << "a valid cache list";
    std::vector<std::wstring> names;
    for (const auto &w : list.waypoints)
        names.push_back(w.name);
    // Equal lists mean the same order and no trace of the waypoint in which the fault lies.
    EXPECT_EQ(names, c.names);
}

const std::string kTwoGood = "<gpx version=\"1.0\">\r\n<wpt lat=\"48.1\" lon=\"11.5\"><name>GC1</name></wpt>\r\n"
                             "<wpt lat=\"48.2\" lon=\"11.6\"><name>GC2</name></wpt>\r\n";

// Columns count from 0 and point at the fault: in TruncatedInATag the 36 characters up to "GC3"
// are read and the open tag begins at column 36. GC3 is not kept because its wpt was never closed,
// and GC4 is lost because nothing after a fault is read.
INSTANTIATE_TEST_SUITE_P(
    Files, GpxBadFile,
    ::testing::Values(
        BadCase{"Empty", "", L"Error GPS file!\r\nLine=1 Column=0, err=3, no element found", {}},
        BadCase{"TruncatedInATag", kTwoGood + "<wpt lat=\"48.3\" lon=\"11.7\"><name>GC3</na",
                L"Error GPS file!\r\nLine=4 Column=36, err=5, unclosed token", {L"GC1", L"GC2"}},
        BadCase{"TruncatedAfterAWaypoint", kTwoGood,
                L"Error GPS file!\r\nLine=4 Column=0, err=3, no element found", {L"GC1", L"GC2"}},
        BadCase{"InvalidXmlInTheMiddle",
                kTwoGood + "<wpt lat=\"48.3\" lon=\"11.7\"><name>GC3</nam></wpt>\r\n"
                           "<wpt lat=\"48.4\" lon=\"11.8\"><name>GC4</name></wpt>\r\n</gpx>\r\n",
                L"Error GPS file!\r\nLine=4 Column=38, err=7, mismatched tag", {L"GC1", L"GC2"}},
        BadCase{"UnknownEncoding", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n" + kTwoGood + "</gpx>",
                L"Error GPS file!\r\nLine=1 Column=30, err=18, unknown encoding", {}},
        BadCase{"Latin1DeclaredAsUtf8",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + kTwoGood +
                    "<wpt lat=\"1\" lon=\"2\"><name>M\xfchle</name></wpt></gpx>",
                L"Error GPS file!\r\nLine=5 Column=28, err=4, not well-formed (invalid token)", {L"GC1", L"GC2"}},
        BadCase{"EntityBomb", EntityBomb(),
                L"Error GPS file!\r\nLine=18 Column=11, err=43, limit on input amplification factor (from DTD and "
                L"entities) breached",
                {L"A"}},
        BadCase{"DeepNesting", DeepNesting(), L"", {L"Deep", L"After"}},
        BadCase{"NotXml", "GC1 48.1 11.5\r\n", L"Error GPS file!\r\nLine=1 Column=0, err=2, syntax error", {}}),
    [](const auto &info) { return std::string(info.param.legend); });

// Positions that are not numbers or missing read as 0; the waypoint and its texts stay.
TEST_F(GpxImportTest, WaypointWithoutAPositionKeepsItsTexts)
{
    const auto list = Import("<gpx><wpt lat=\"north\" lon=\"11.5\"><name>A</name></wpt>"
                             "<wpt><name>B</name><desc>no position</desc></wpt></gpx>");
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{Counts(2)});
    ASSERT_EQ(list.waypoints.size(), 2u);
    EXPECT_EQ(list.waypoints[0].point.latitude, 0);
    // The bad latitude does not spoil the longitude; each of the two is read by itself.
    EXPECT_EQ(list.waypoints[0].point.longitude, Units(11.5));
    EXPECT_EQ(list.waypoints[1].point.latitude, 0);
    EXPECT_EQ(list.waypoints[1].point.longitude, 0);
    EXPECT_EQ(list.waypoints[1].description, L"no position");
}

// Each import keeps its own reader: two files at once give two lists of their own.
TEST_F(GpxImportTest, OverlappingImportsKeepTheirOwnWaypoints)
{
    std::string a = "<gpx>", b = "<gpx>";
    for (int i = 0; i < 300; ++i) {
        a += "<wpt lat=\"1\" lon=\"1\"><name>A" + std::to_string(i) + "</name></wpt>";
        // The two files differ in name, position and description, and the first has no
        // descriptions at all, so texts that strayed from one import into the other would be seen.
        b += "<wpt lat=\"2\" lon=\"2\"><name>B" + std::to_string(i) + "</name><desc>b</desc></wpt>";
    }
    const std::wstring pa = Write(L"a.gpx", a + "</gpx>"), pb = Write(L"b.gpx", b + "</gpx>");
    // Both imports are started before the wait, which lets them overlap; the lists may be read
    // only after it.
    ASSERT_TRUE(StartImport(pa));
    ASSERT_TRUE(StartImport(pb));
    ASSERT_TRUE(WaitForImports(60000));
    // Both literals are deduced as const wchar_t *, whatever their length, so the two tuples have
    // the same type, as a braced list in a range-for requires.
    for (auto [path, prefix, description] : {std::tuple{pa, L"A", L""}, std::tuple{pb, L"B", L"b"}}) {
        const auto list = ReadImported(TargetOf(path));
        ASSERT_EQ(list.waypoints.size(), 300u);
        for (size_t i = 0; i < 300; ++i) {
            EXPECT_EQ(list.waypoints[i].name, prefix + std::to_wstring(i));
            EXPECT_EQ(list.waypoints[i].description, description);
        }
    }
}

}  // namespace
