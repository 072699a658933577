// Texts of the export files: XML text, number formats, time texts, the point-type table and
// the file names.
#include <gtest/gtest.h>

#include <string>

#include "geo/poi_types.h"
#include "tours/export_text.h"
#include "tours/tour_format.h"

namespace {

// Checks the text functions the export writers rely on against literal expected strings, without
// opening a tour file. The first tests pin the escaping to UTF-8 and the formats of altitudes,
// speeds, angles and times. The next ones check whole GPX, KML and LOC elements, in which those
// formats appear again, so a changed number format fails there too. The last ones pin the names of
// point types and the way output paths are derived. The tests share no state: each walks its own
// table, and a failing row is reported with its label or input while the remaining rows still run.
struct XmlCase {
    const char *name;
    // Held as std::wstring, not as a pointer, because one row contains a nul in the middle; that
    // row passes its length of 3, or the text would end after the first character.
    std::wstring text;
    // UTF-8 bytes, written as hex escapes above ASCII. For example U+1F600 arrives as the pair
    // D83D DE00 and must leave as F0 9F 98 80.
    std::string expected;
};

// XML 1.0 allows no control characters below 0x20 except tab, CR and LF, and neither FFFE nor
// FFFF, so those are dropped. A surrogate without its partner becomes U+FFFD (EF BF BD) instead,
// which keeps the output valid UTF-8.
TEST(XmlTextTest, EscapesAndEncodes)
{
    // The controls row is split into several literals on purpose: a hex escape takes all hex
    // digits that follow, so \x01 directly before b would be read as the single character 0x1B. In
    // the row with two high surrogates only the first is replaced; the second still pairs with the
    // low one.
    const XmlCase cases[] = {
        {"plain", L"Cache 12", "Cache 12"},
        {"ampersand and less-than", L"A & B <C>", "A &amp; B &lt;C&gt;"},
        {"apostrophe escaped, double quote kept", L"it's \"x\"", "it&apos;s \"x\""},
        {"umlaut takes two bytes", L"M\u00fcller", "M\xC3\xBCller"},
        {"highest two-byte character", L"\u07FF", "\xDF\xBF"},
        {"euro sign takes three bytes", L"\u20AC", "\xE2\x82\xAC"},
        {"surrogate pair is one four-byte sequence", L"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"highest plane", L"\xDBFF\xDFFF", "\xF4\x8F\xBF\xBF"},
        {"lone high surrogate", L"a\xD800z", "a\xEF\xBF\xBDz"},
        {"lone low surrogate", L"a\xDC00z", "a\xEF\xBF\xBDz"},
        {"high surrogate at the end", L"a\xD83D", "a\xEF\xBF\xBD"},
        {"two high surrogates then a low", L"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"controls dropped, tab and line ends kept", L"a\x01" L"b\x1F" L"c\t\r\nd", "abc\t\r\nd"},
        {"nul dropped", std::wstring(L"a\0b", 3), "ab"},
        {"non-characters FFFE and FFFF dropped", L"x\xFFFE\xFFFFy", "xy"},
        {"FFFD kept", L"\xFFFD", "\xEF\xBF\xBD"},
        {"empty", L"", ""},
    };
    for (const XmlCase &c : cases)
        EXPECT_EQ(XmlText(c.text), c.expected) << c.name;
}

// The sign needs care below one metre: -50 / 100 is 0 in integer arithmetic, so a sign taken from
// the metres would be lost and -0.50 would read 0.50. INT32_MIN is in the table because its
// negation does not fit 32 bits.
TEST(ExportNumberTest, AltitudeKeepsSignAndTwoDecimals)
{
    const struct {
        const char *name;
        // The formatter gives no special treatment to a missing altitude: -100000 becomes -1000.00
        // like any other number. Leaving the altitude out is up to the code that builds the
        // elements.
        int32_t centimetres;
        const char *expected;
    } cases[] = {
        {"negative", -1250, "-12.50"},
        {"metres and centimetres", 123456, "1234.56"},
        {"below one metre negative", -50, "-0.50"},
        {"below one metre", 5, "0.05"},
        {"minus one centimetre", -1, "-0.01"},
        {"zero", 0, "0.00"},
        {"whole metres negative", -200, "-2.00"},
        {"no altitude", -100000, "-1000.00"},
        {"lowest", INT32_MIN, "-21474836.48"},
        {"highest", INT32_MAX, "21474836.47"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatAltitude(c.centimetres), c.expected) << c.name;
}

// The input is in tenths of km/h, so 123 is 12.3 km/h. The table ends at 65535, the largest value
// of 16 bits.
TEST(ExportNumberTest, SpeedInTenths)
{
    const struct {
        uint32_t tenths;
        const char *expected;
    } cases[] = {{0, "0.0"}, {5, "0.5"}, {123, "12.3"}, {1000, "100.0"}, {65535, "6553.5"}};
    for (const auto &c : cases)
        EXPECT_EQ(FormatSpeed(c.tenths), c.expected) << c.tenths;
}

// Tenths of km/h divided by 36 give m/s, rounded to three decimals: 123 / 36 = 3.4166..., written
// 3.417, and 36 gives exactly 1.000.
TEST(ExportNumberTest, SpeedInMetresPerSecond)
{
    const struct {
        uint32_t tenths;
        const char *expected;
    } cases[] = {{0, "0.000"}, {5, "0.139"}, {36, "1.000"}, {123, "3.417"}, {65535, "1820.417"}};
    for (const auto &c : cases)
        EXPECT_EQ(FormatSpeedMetres(c.tenths), c.expected) << c.tenths;
}

// A tour unit is 1e-8 rad: 84015000 units are 0.84015 rad, and times 180/pi that is
// 48.13704915791612 degrees. The fourteen decimals go into the XML formats, the seven into TXT.
TEST(ExportNumberTest, DegreesFromTourUnits)
{
    const struct {
        const char *name;
        int32_t units;
        const char *fourteen;
        // Rounded, not cut: 0.99999985561788 has to give 0.9999999, where cutting would give
        // 0.9999998.
        const char *seven;
    } cases[] = {
        {"north", 84015000, "48.13704915791612", "48.1370492"},
        {"east", 20202186, "11.57499994738279", "11.5749999"},
        {"south", -84015000, "-48.13704915791612", "-48.1370492"},
        {"zero", 0, "0.00000000000000", "0.0000000"},
        {"one degree", 1745329, "0.99999985561788", "0.9999999"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatDegrees14(UnitsToDegrees(c.units)), c.fourteen) << c.name;
        EXPECT_EQ(FormatDegrees7(UnitsToDegrees(c.units)), c.seven) << c.name;
    }
}

// The three functions print the time they are given and shift no time zone, hence 09:05:07 in all
// columns of the first row. The Z in the GPX text is true only if the caller passes UTC.
TEST(ExportNumberTest, TimeTexts)
{
    const struct {
        const char *name;
        TourTime time;
        const char *gpx;
        // Hour, day and month carry no leading zero here, but the minute does: 9:05 18/12/2026 and
        // 0:00 1/1/1980. The GPX and TXT texts pad all of these.
        const char *kml;
        const char *txt;
    } cases[] = {
        {"morning", TourTimeFromCalendar(2026, 12, 18, 9, 5, 7), "2026-12-18T09:05:07Z",
         "9:05 18/12/2026", "2026/12/18, 09:05:07"},
        {"start of the count", 0, "1980-01-01T00:00:00Z", "0:00 1/1/1980", "1980/01/01, 00:00:00"},
        {"leap day evening", TourTimeFromCalendar(2024, 2, 29, 23, 59, 59), "2024-02-29T23:59:59Z",
         "23:59 29/2/2024", "2024/02/29, 23:59:59"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(GpxTimeText(c.time), c.gpx) << c.name;
        EXPECT_EQ(KmlStampText(c.time), c.kml) << c.name;
        EXPECT_EQ(TxtDateTimeText(c.time), c.txt) << c.name;
    }
}

// The elements as other programs read them: GPX order, no altitude, one KML name, the
// LOC id, the fix values GPX defines.
TEST(ExportElementTest, WaypointElements)
{
    // A time mark carries two times, and the two hours between them show which one a format uses:
    // GPX writes markTime as UTC, while KML puts markClock into the name of an unnamed mark.
    ExportWaypoint mark;
    mark.latitude = 48.5;
    mark.longitude = 11.25;
    mark.altitude = kNoAltitude;
    mark.datemark = true;
    mark.markTime = TourTimeFromCalendar(2026, 7, 1, 8, 0, 0);
    mark.markClock = TourTimeFromCalendar(2026, 7, 1, 10, 0, 0);
    // The double quote stays as it is in element content but must become &quot; in the LOC id,
    // where a bare one would end the attribute.
    mark.name = L"Gipfel \"Nord\"";
    mark.description = L"d";
    // Copied before the name is cleared, so it stays a time mark with the same times and
    // description. Its altitude of 150 cm must appear as the third coordinate, 1.50, which the
    // mark without an altitude lacks.
    ExportWaypoint unnamed = mark;
    unnamed.name.clear();
    unnamed.altitude = 150;
    const struct {
        const char *name;
        std::string got, expected;
    } cases[] = {
        {"GPX: time, name and desc before sym, no ele", GpxWaypoint(mark),
         "\t<wpt lat=\"48.50000000000000\" lon=\"11.25000000000000\">\r\n"
         "\t\t<time>2026-07-01T08:00:00Z</time>\r\n"
         "\t\t<name>Gipfel \"Nord\"</name>\r\n"
         "\t\t<desc>d</desc>\r\n"
         "\t\t<sym>TimeStamp</sym>\r\n"
         "\t</wpt>\r\n"},
        {"KML: a named time mark has its name only, two coordinates", KmlWaypoint(mark),
         "\t\t<Placemark>\r\n"
         "\t\t\t<name>Gipfel \"Nord\"</name>\r\n"
         "\t\t\t<description>d</description>\r\n"
         "\t\t\t<Point>\r\n\t\t\t\t<coordinates>\r\n"
         "\t\t\t\t11.25000000000000,48.50000000000000\r\n"
         "\t\t\t\t</coordinates>\r\n\t\t\t</Point>\r\n\t\t</Placemark>\r\n"},
        {"KML: an unnamed one its clock time", KmlWaypoint(unnamed),
         "\t\t<Placemark>\r\n"
         "\t\t\t<name>TimeStamp: 10:00 1/7/2026</name>\r\n"
         "\t\t\t<description>d</description>\r\n"
         "\t\t\t<Point>\r\n\t\t\t\t<coordinates>\r\n"
         "\t\t\t\t11.25000000000000,48.50000000000000,1.50\r\n"
         "\t\t\t\t</coordinates>\r\n\t\t\t</Point>\r\n\t\t</Placemark>\r\n"},
        {"LOC: the name in id too, the quote as a reference there", LocWaypoint(mark),
         "\t<waypoint>\r\n"
         "\t\t<coord lat=\"48.50000000000000\" lon=\"11.25000000000000\"/>\r\n"
         "\t\t<name id=\"Gipfel &quot;Nord&quot;\">Gipfel \"Nord\"</name>\r\n"
         "\t\t<link text =\"Cache Details\">d</link>\r\n"
         "\t</waypoint>\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
}

// Fix modes 1, 2 and 3 become none, 2d and 3d; another mode leaves the fix element out, while the
// satellite count is still written. GPX 1.0 has a speed element of its own in a track point, GPX
// 1.1 has not, so there the speed goes into an extension.
TEST(ExportElementTest, TrackPointFixAndSpeed)
{
    const struct {
        const char *name;
        int fixMode;
        int32_t altitude;
        // The minor digit of the GPX version as a character: '0' stands for 1.0 and '1' for 1.1.
        char version;
        bool speed;
        std::string expectedMiddle;  // between the time and </trkpt>
    } cases[] = {
        {"mode 1 is none", 1, 100, '1', false, "\t\t\t\t<fix>none</fix>\r\n\t\t\t\t<sat>4</sat>\r\n"},
        {"mode 2", 2, 100, '1', false, "\t\t\t\t<fix>2d</fix>\r\n\t\t\t\t<sat>4</sat>\r\n"},
        {"mode 0 has no GPX value", 0, 100, '1', false, "\t\t\t\t<sat>4</sat>\r\n"},
        {"mode 100 has no GPX value", 100, 100, '1', false, "\t\t\t\t<sat>4</sat>\r\n"},
        {"GPX 1.0 speed before fix", 3, 100, '0', true,
         "\t\t\t\t<speed>3.417</speed>\r\n\t\t\t\t<fix>3d</fix>\r\n\t\t\t\t<sat>4</sat>\r\n"},
        {"GPX 1.1 speed in the extension", 3, 100, '1', true,
         "\t\t\t\t<fix>3d</fix>\r\n\t\t\t\t<sat>4</sat>\r\n"
         "\t\t\t\t<extensions><gpxtpx:TrackPointExtension "
         "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\">"
         "<gpxtpx:speed>3.417</gpxtpx:speed></gpxtpx:TrackPointExtension></extensions>\r\n"},
    };
    for (const auto &c : cases) {
        ExportTrackPoint p;
        // Two different values, so that swapped coordinates would be noticed.
        p.latitude = 1;
        p.longitude = 2;
        p.altitude = c.altitude;
        // Set in all rows, also where the speed column is false; those rows thus prove that the
        // flag suppresses the element and not a missing value. 123 tenths of km/h are 3.417 m/s.
        p.speed = 123;
        p.fixMode = c.fixMode;
        p.satellites = 4;
        p.time = TourTimeFromCalendar(2026, 12, 18, 9, 0, 0);
        EXPECT_EQ(GpxTrackPoint(p, c.version, c.speed),
                  "\t\t\t<trkpt lat=\"1.00000000000000\" lon=\"2.00000000000000\">\r\n"
                  "\t\t\t\t<ele>1.00</ele>\r\n"
                  "\t\t\t\t<time>2026-12-18T09:00:00Z</time>\r\n" +
                      c.expectedMiddle + "\t\t\t</trkpt>\r\n")
            << c.name;
    }
    // Position and the other fields keep their defaults. Without an altitude GPX must drop the ele
    // element, and KML must write a tuple of two rather than a made-up height.
    ExportTrackPoint high;
    high.altitude = kNoAltitude;
    high.fixMode = 3;
    EXPECT_EQ(GpxTrackPoint(high, '1', false).find("<ele>"), std::string::npos);
    EXPECT_EQ(KmlTrackPoint(high), "\t\t\t\t0.00000000000000,0.00000000000000\r\n");
}

// The named codes form two blocks, 512 to 537 and 768 to 775. The rows 511, 538, 767 and 776 lie
// directly outside them and catch a table index that is off by one.
TEST(PointTypeTest, NamesOfCodes)
{
    const struct {
        uint32_t code;
        const char *expected;  // null: no name
    } cases[] = {
        {512, "Tanken"}, {515, "change"}, {526, "Hotel"},   {527, "Youth Hostel"},
        {535, "Datemark"}, {537, "outdoor"}, {768, "Summit"}, {772, "Dive Site"},
        {775, "Harbour"}, {4095, nullptr}, {511, nullptr},  {538, nullptr},
        {767, nullptr},   {776, nullptr},  {0, nullptr},     {0x1FFFFFFF, nullptr},
    };
    for (const auto &c : cases) {
        // Null means that the code has no name, so a caller must check before using the result.
        // EXPECT_STREQ compares the characters, not the pointers, and reports a null name as a
        // failure instead of reading through it.
        const char *name = TypeName(c.code);
        if (c.expected)
            EXPECT_STREQ(name, c.expected) << c.code;
        else
            EXPECT_EQ(name, nullptr) << c.code;
    }
}

// Only the last path component counts, after either kind of slash, and only its last dot starts
// the extension: a.b.TUR gives a.b.GPX. For C:\v1.2\Alps a dot search over the whole path would
// cut inside the folder name.
TEST(ExportFileNameTest, FolderNameAndExtension)
{
    const struct {
        const char *name;
        std::wstring folder, tour, expected;
    } cases[] = {
        {"plain", L"D:\\Out\\", L"C:\\Tours\\Alps.tur", L"D:\\Out\\Alps.GPX"},
        {"folder without separator", L"D:\\Out", L"C:\\Tours\\Alps.tur", L"D:\\Out\\Alps.GPX"},
        {"dots in the name", L"D:\\Out\\", L"C:\\Tours\\a.b.TUR", L"D:\\Out\\a.b.GPX"},
        {"dot in a folder only", L"D:\\Out\\", L"C:\\v1.2\\Alps", L"D:\\Out\\Alps.GPX"},
        {"forward slashes", L"D:\\Out\\", L"C:/Tours/Alps.tur", L"D:\\Out\\Alps.GPX"},
        {"no folder in the tour path", L"D:\\Out\\", L"Alps.tur", L"D:\\Out\\Alps.GPX"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportFilePath(c.folder, c.tour, L".GPX"), c.expected) << c.name;
}

TEST(ExportFileNameTest, TreeFolderBelowTheSourceRoot)
{
    const struct {
        const char *name;
        std::wstring target, source, tour, expected;
    } cases[] = {
        {"nested folder", L"D:\\Out\\", L"C:\\Tours\\", L"C:\\Tours\\Alps\\Sub\\a.tur",
         L"D:\\Out\\Alps\\Sub\\"},
        {"tour in the root", L"D:\\Out\\", L"C:\\Tours\\", L"C:\\Tours\\a.tur", L"D:\\Out\\"},
        {"root without separator", L"D:\\Out\\", L"C:\\Tours", L"C:\\Tours\\Alps\\a.tur",
         L"D:\\Out\\Alps\\"},
        {"target without separator", L"D:\\Out", L"C:\\Tours\\", L"C:\\Tours\\Alps\\a.tur",
         L"D:\\Out\\Alps\\"},
        {"case differs", L"D:\\Out\\", L"c:\\TOURS\\", L"C:\\Tours\\Alps\\a.tur",
         L"D:\\Out\\Alps\\"},
        {"forward slashes", L"D:\\Out\\", L"C:\\Tours\\", L"C:\\Tours\\Alps/Sub/a.tur",
         L"D:\\Out\\Alps/Sub/"},
        {"root is a longer name", L"D:\\Out\\", L"C:\\Tours2\\", L"C:\\Tours\\Alps\\a.tur",
         L"D:\\Out\\Alps\\"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExportTreeFolder(c.target, c.source, c.tour), c.expected) << c.name;
}

}  // namespace
