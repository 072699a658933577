// The files the writers produce, byte by byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/export/export_support.h"

using namespace exporttest;

namespace {

// Already escaped, because GpxHeadText and KmlHeadText insert their arguments as they are. The TXT
// file keeps the raw characters.
const std::string kCacheName = "Caches &amp; &lt;Co&gt;";
// UTF-8 bytes: U+00FC is C3 BC, and the fixture's surrogate pair D83D DE00 is the one character
// U+1F600, F0 9F 98 80. Constants built from this one must stay below it, since globals of one
// source file are initialized in order of definition.
const std::string kUmlautAndBeyond = "M\xC3\xBCller \xF0\x9F\x98\x80";

// v is the minor version digit, '0' or '1'; it sets the namespace and decides where name and note
// stand. An empty note still gives an empty desc element.
std::string GpxHeadText(char v, const std::string &name, const std::string &desc)
{
    // The std::string has to come first: adding a char to a bare literal would move the pointer
    // instead of appending the digit.
    const std::string ns = std::string("http://www.topografix.com/GPX/1/") + v;
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<gpx version=\"1." + std::string(1, v) +
           "\" creator=\"Trekwise https://halvern.example.org\" xmlns=\"" + ns +
           "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"" + ns +
           " " + ns + "/gpx.xsd\">\r\n" +
           // GPX 1.1 keeps the file's name and note in metadata.
           (v == '0' ? "\t<name>" + name + "</name>\r\n"
                       "\t<desc>" + desc + "</desc>\r\n"
                     : "\t<metadata>\r\n"
                       "\t\t<name>" + name + "</name>\r\n"
                       "\t\t<desc>" + desc + "</desc>\r\n"
                       "\t</metadata>\r\n");
}

// The styles and the document's own name are fixed; the tour's name and note go into the Folder.
// Document and Folder stay open at the end, so kKmlTailText has to close both.
std::string KmlHeadText(const std::string &name, const std::string &desc)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
           "<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n"
           "<Document>\r\n"
           "\t<name>Halvern</name>\r\n"
           "\t<description>https://halvern.example.org</description>\r\n"
           "\t<Style id=\"khStyle6482009246512\">\r\n"
           "\t\t<IconStyle id=\"khIconStyle650\">\r\n"
           "\t\t\t<Border id=\"khBorder651\">\r\n"
           "\t\t\t</Border>\r\n"
           "\t\t\t<Icon>\r\n"
           "\t\t\t</Icon>\r\n"
           "\t\t</IconStyle>\r\n"
           "\t\t<LineStyle id=\"khLineStyle653\">\r\n"
           "\t\t\t<antialias>0</antialias>\r\n"
           "\t\t</LineStyle>\r\n"
           "\t\t<PolyStyle id=\"khPolyStyle654\">\r\n"
           "\t\t\t<fill>0</fill>\r\n"
           "\t\t\t<outline>0</outline>\r\n"
           "\t\t</PolyStyle>\r\n"
           "\t</Style>\r\n"
           "\t<Style id=\"tour20960457\">\r\n"
           "\t\t<IconStyle>\r\n"
           "\t\t\t<Icon>\r\n"
           "\t\t\t</Icon>\r\n"
           "\t\t</IconStyle>\r\n"
           "\t</Style>\r\n"
           "\t<Style id=\"tutorial20960456\">\r\n"
           "\t\t<IconStyle>\r\n"
           "\t\t\t<Icon>\r\n"
           "\t\t\t</Icon>\r\n"
           "\t\t</IconStyle>\r\n"
           "\t</Style>\r\n"
           "\t<Folder>\r\n"
           "\t\t<name>" + name + "</name>\r\n"
           "\t\t<description>" + desc + "</description>\r\n"
           "\t\t<visibility>0</visibility>\r\n";
}

// Each tail closes just what its head left open, so head and tail together are the whole file of
// an empty tour.
const std::string kGpxTailText = "</gpx>\r\n";
const std::string kKmlTailText = "\t</Folder>\r\n</Document>\r\n</kml>\r\n";
const std::string kLocHeadText =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><loc version=\"1.0\" src=\"https://halvern.example.org\">\r\n";
const std::string kLocTailText = "</loc>\r\n";

// The four waypoints of the cache list in each format.
const std::string kCacheGpxWaypoints =
    "\t<wpt lat=\"48.13704915791612\" lon=\"11.57499994738279\">\r\n"
    "\t\t<ele>-12.50</ele>\r\n"
    "\t\t<name>A &amp; B &lt;C&gt;</name>\r\n"
    "\t\t<desc>" + kUmlautAndBeyond + "</desc>\r\n"
    "\t\t<sym>Geocache</sym>\r\n"
    "\t</wpt>\r\n"
    "\t<wpt lat=\"48.13762211571125\" lon=\"11.57557290517792\">\r\n"
    "\t\t<ele>1234.56</ele>\r\n"
    "\t\t<name>Zimmer</name>\r\n"
    "\t\t<sym>Hotel</sym>\r\n"
    "\t</wpt>\r\n"
    "\t<wpt lat=\"48.13819507350637\" lon=\"11.57614586297305\">\r\n"
    "\t\t<ele>0.00</ele>\r\n"
    "\t\t<time>2026-12-18T08:05:07Z</time>\r\n"  // 09:05:07 in Berlin in winter
    "\t\t<sym>TimeStamp</sym>\r\n"
    "\t</wpt>\r\n"
    "\t<wpt lat=\"48.13876803130151\" lon=\"11.57671882076818\">\r\n"
    "\t\t<sym>Waypoint</sym>\r\n"
    "\t</wpt>\r\n";

// KML puts the longitude before the latitude, the reverse of the GPX attributes. A POI without an
// altitude has two numbers and no trailing comma. The time mark is named by its own local time
// with an unpadded hour, 9:05, and gets no style; the unknown type 600 falls back to Waypoint.
const std::string kCacheKmlPlacemarks =
    "\t\t<Placemark>\r\n"
    "\t\t\t<name>A &amp; B &lt;C&gt;</name>\r\n"
    "\t\t\t<description>" + kUmlautAndBeyond + "</description>\r\n"
    "\t\t\t<styleUrl>Geocache</styleUrl>\r\n"
    "\t\t\t<Point>\r\n"
    "\t\t\t\t<coordinates>\r\n"
    "\t\t\t\t11.57499994738279,48.13704915791612,-12.50\r\n"
    "\t\t\t\t</coordinates>\r\n"
    "\t\t\t</Point>\r\n"
    "\t\t</Placemark>\r\n"
    "\t\t<Placemark>\r\n"
    "\t\t\t<name>Zimmer</name>\r\n"
    "\t\t\t<styleUrl>Hotel</styleUrl>\r\n"
    "\t\t\t<Point>\r\n"
    "\t\t\t\t<coordinates>\r\n"
    "\t\t\t\t11.57557290517792,48.13762211571125,1234.56\r\n"
    "\t\t\t\t</coordinates>\r\n"
    "\t\t\t</Point>\r\n"
    "\t\t</Placemark>\r\n"
    "\t\t<Placemark>\r\n"
    "\t\t\t<name>TimeStamp: 9:05 18/12/2026</name>\r\n"
    "\t\t\t<Point>\r\n"
    "\t\t\t\t<coordinates>\r\n"
    "\t\t\t\t11.57614586297305,48.13819507350637,0.00\r\n"
    "\t\t\t\t</coordinates>\r\n"
    "\t\t\t</Point>\r\n"
    "\t\t</Placemark>\r\n"
    "\t\t<Placemark>\r\n"
    "\t\t\t<styleUrl>Waypoint</styleUrl>\r\n"
    "\t\t\t<Point>\r\n"
    "\t\t\t\t<coordinates>\r\n"
    "\t\t\t\t11.57671882076818,48.13876803130151\r\n"
    "\t\t\t\t</coordinates>\r\n"
    "\t\t\t</Point>\r\n"
    "\t\t</Placemark>\r\n";

// LOC has neither altitude nor time, so the time mark shrinks to its coordinate. A name is written
// twice, as attribute and as text, and is escaped in both. The degrees come from stored units of
// 1e-8 radian: 84015000 is 0.84015 rad, which is 48.13704915791612 degrees.
const std::string kCacheLocWaypoints =
    "\t<waypoint>\r\n"
    "\t\t<coord lat=\"48.13704915791612\" lon=\"11.57499994738279\"/>\r\n"
    "\t\t<name id=\"A &amp; B &lt;C&gt;\">A &amp; B &lt;C&gt;</name>\r\n"
    "\t\t<link text =\"Cache Details\">" + kUmlautAndBeyond + "</link>\r\n"
    "\t\t<type>Geocache</type>\r\n"
    "\t</waypoint>\r\n"
    "\t<waypoint>\r\n"
    "\t\t<coord lat=\"48.13762211571125\" lon=\"11.57557290517792\"/>\r\n"
    "\t\t<name id=\"Zimmer\">Zimmer</name>\r\n"
    "\t\t<type>Hotel</type>\r\n"
    "\t</waypoint>\r\n"
    "\t<waypoint>\r\n"
    "\t\t<coord lat=\"48.13819507350637\" lon=\"11.57614586297305\"/>\r\n"
    "\t</waypoint>\r\n"
    "\t<waypoint>\r\n"
    "\t\t<coord lat=\"48.13876803130151\" lon=\"11.57671882076818\"/>\r\n"
    "\t\t<type>Waypoint</type>\r\n"
    "\t</waypoint>\r\n";

// Texts as the TXT writer writes them: the system's 8-bit code page.
std::string Acp(const std::wstring &text)
{
    // Without a buffer the first call returns the number of bytes needed. The length is passed
    // explicitly, so no terminating zero is counted or written.
    const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    // A character the code page lacks is replaced here, so the expected text depends on the
    // machine and is worked out when the test runs.
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string CacheTxt()
{
    // Each record begins with a line break, and one more ends the file. Fields are known by
    // position, so a missing altitude is written as -1000.00, while empty texts at the end are
    // left out. Degrees are rounded to seven decimals: 48.13704915791612 gives 48.1370492. The
    // third row has the point's time 08:20:00, not the 09:05:07 of its time mark. Nothing is
    // escaped, and the tour's note does not appear.
    return "# Exported Tour\r\n# Name: Caches & <Co>\r\n# Date: 2026/12/18\r\n\r\n"
           "\r\n48.1370492, 11.5749999, -12.50, 10.0, 2026/12/18, 08:00:00, Geocache, A & B <C>, " +
           Acp(L"M\u00fcller \xD83D\xDE00") +
           "\r\n48.1376221, 11.5755729, 1234.56, 10.0, 2026/12/18, 08:10:00, Hotel, Zimmer"
           "\r\n48.1381951, 11.5761459, 0.00, 10.0, 2026/12/18, 08:20:00"
           // No time: a date and time that reads back as none keeps the symbol in its field.
           "\r\n48.1387680, 11.5767188, -1000.00, 10.0, 0000/00/00, 00:00:00, Waypoint"
           "\r\n";
}

// Runs one writer kind for the tour into the folder.
using WriterRun = std::function<void(const std::wstring &folder, TOURMAP *tour)>;

// run creates the writer and lets it go out of scope, which does the whole export. expected is a
// function, so the text is built when the file is compared.
struct FileCase {
    const char *name;
    const wchar_t *extension;
    WriterRun run;
    std::function<std::string()> expected;
};

// Whole files are compared, so a changed tab or line end fails too. The GPX case relies on the
// options reset in SetUp, whose default version is 1.1.
TEST_F(ExportFixture, CacheListInEveryFormat)
{
    const FileCase cases[] = {
        {"GPX 1.1", L".GPX",
         [](const std::wstring &f, TOURMAP *t) { TourParserGPXExport w(f, t); },
         [] { return GpxHeadText('1', kCacheName, "Note &amp; more") + kCacheGpxWaypoints + kGpxTailText; }},
        {"KML", L".KML",
         [](const std::wstring &f, TOURMAP *t) { TourParserKMLExport w(f, t); },
         [] { return KmlHeadText(kCacheName, "Note &amp; more") + kCacheKmlPlacemarks + kKmlTailText; }},
        {"LOC", L".LOC",
         [](const std::wstring &f, TOURMAP *t) { TourParserLOCExport w(f, t); },
         [] { return kLocHeadText + kCacheLocWaypoints + kLocTailText; }},
        {"TXT", L".TXT",
         [](const std::wstring &f, TOURMAP *t) { TourParserExport w(f, t); }, CacheTxt},
    };
    // The output file is named after the tour's file, Caches. The tour's name appears only inside
    // it and holds angle brackets, which Windows does not allow in file names.
    auto tour = Tour(CacheListImage(), L"Caches & <Co>", L"Caches", L"Note & more");
    for (const FileCase &c : cases) {
        // An older, longer file of that name is replaced, not overwritten in part.
        const std::wstring path = out + L"Caches" + c.extension;
        WriteBytes(path, TourBytes(20000, 'x'));
        messages.messages.clear();
        c.run(out, tour.get());
        EXPECT_EQ(ReadText(path), c.expected()) << c.name;
        // An ASSERT, because messages[0] is read next and must not be reached when the list is
        // empty.
        ASSERT_EQ(messages.messages.size(), 1u) << c.name;
        EXPECT_EQ(messages.messages[0].text, L"4 points exported to " + path + L"!") << c.name;
        EXPECT_EQ(messages.messages[0].caption, L"Tour Export") << c.name;
    }
}

// The track tour: the POI as a waypoint, then the track with a new segment at the flag.
// speed in m/s: GPX 1.0 its speed element, GPX 1.1 the track-point extension.
std::string TrackPointGpx(const char *lat, const char *lon, const char *ele, const char *time,
                          const char *fix, const char *sat, const char *speed, bool speedTag,
                          char version = '1')
{
    std::string s = std::string("\t\t\t<trkpt lat=\"") + lat + "\" lon=\"" + lon + "\">\r\n" +
                    "\t\t\t\t<ele>" + ele + "</ele>\r\n";
    if (time)
        s += std::string("\t\t\t\t<time>") + time + "</time>\r\n";
    // In version 1.0 the speed stands before fix; the 1.1 extension below comes after sat. A null
    // time has left its element out altogether.
    if (speedTag && version == '0')
        s += std::string("\t\t\t\t<speed>") + speed + "</speed>\r\n";
    s += std::string("\t\t\t\t<fix>") + fix + "</fix>\r\n\t\t\t\t<sat>" + sat + "</sat>\r\n";
    if (speedTag && version == '1')
        s += std::string("\t\t\t\t<extensions><gpxtpx:TrackPointExtension "
                         "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\">"
                         "<gpxtpx:speed>") +
             speed + "</gpxtpx:speed></gpxtpx:TrackPointExtension></extensions>\r\n";
    return s + "\t\t\t</trkpt>\r\n";
}

// The track's local times are 10:00 in Berlin in winter: 09:00 UTC.
std::string TrackGpx(char version, bool speedTag)
{
    // Speeds are stored in tenths of km/h: 123 is 12.3 km/h, and divided by 3.6 that gives 3.417
    // m/s. The POI lies between the second and the last track point in the tour, yet it is written
    // ahead of the track and does not split it; the new trkseg comes from the segment flag of the
    // last point.
    return GpxHeadText(version, "Walk", "") +
           "\t<wpt lat=\"48.13819507350637\" lon=\"11.57614586297305\">\r\n"
           "\t\t<ele>502.00</ele>\r\n"
           "\t\t<name>Rast</name>\r\n"
           "\t\t<sym>Hotel</sym>\r\n"
           "\t</wpt>\r\n"
           "\t<trk>\r\n"
           "\t\t<name>Walk</name>\r\n"
           "\t\t<trkseg>\r\n" +
           TrackPointGpx("48.13704915791612", "11.57499994738279", "500.00", "2026-12-18T09:00:00Z",
                         "3d", "7", "3.417", speedTag, version) +
           TrackPointGpx("48.13762211571125", "11.57557290517792", "501.00", nullptr, "none", "0",
                         "0.000", speedTag, version) +
           "\t\t</trkseg>\r\n"
           "\t\t<trkseg>\r\n" +
           TrackPointGpx("48.13876803130151", "11.57671882076818", "499.00", "2026-12-18T09:00:10Z",
                         "3d", "7", "0.139", speedTag, version) +
           "\t\t</trkseg>\r\n"
           "\t</trk>\r\n" + kGpxTailText;
}

// Each segment is a Placemark of its own that repeats the tour's name. The last segment has a
// single point and is still written as a LineString. The POI comes first although it is third in
// the tour.
const std::string kTrackKml =
    KmlHeadText("Walk", "") +
    "\t\t<Placemark>\r\n"
    "\t\t\t<name>Rast</name>\r\n"
    "\t\t\t<styleUrl>Hotel</styleUrl>\r\n"
    "\t\t\t<Point>\r\n"
    "\t\t\t\t<coordinates>\r\n"
    "\t\t\t\t11.57614586297305,48.13819507350637,502.00\r\n"
    "\t\t\t\t</coordinates>\r\n"
    "\t\t\t</Point>\r\n"
    "\t\t</Placemark>\r\n"
    "\t\t<Placemark>\r\n"
    "\t\t\t<name>Walk</name>\r\n"
    "\t\t\t<LineString>\r\n"
    "\t\t\t\t<coordinates>\r\n"
    "\t\t\t\t11.57499994738279,48.13704915791612,500.00\r\n"
    "\t\t\t\t11.57557290517792,48.13762211571125,501.00\r\n"
    "\t\t\t\t</coordinates>\r\n"
    "\t\t\t</LineString>\r\n"
    "\t\t</Placemark>\r\n"
    "\t\t<Placemark>\r\n"
    "\t\t\t<name>Walk</name>\r\n"
    "\t\t\t<LineString>\r\n"
    "\t\t\t\t<coordinates>\r\n"
    "\t\t\t\t11.57671882076818,48.13876803130151,499.00\r\n"
    "\t\t\t\t</coordinates>\r\n"
    "\t\t\t</LineString>\r\n"
    "\t\t</Placemark>\r\n" +
    kKmlTailText;

const std::string kTrackLoc = kLocHeadText +
                              "\t<waypoint>\r\n"
                              "\t\t<coord lat=\"48.13819507350637\" lon=\"11.57614586297305\"/>\r\n"
                              "\t\t<name id=\"Rast\">Rast</name>\r\n"
                              "\t\t<type>Hotel</type>\r\n"
                              "\t</waypoint>\r\n" +
                              kLocTailText;

// Here the points keep the order of the tour, and nothing marks the new segment. The second point
// has no time and no texts, so its row ends with the speed; in the cache list a missing time is
// filled with zeros because a symbol follows it. Times are local, 10:00:00 where GPX has
// 09:00:00Z.
const std::string kTrackTxt =
    "# Exported Tour\r\n# Name: Walk\r\n# Date: 2026/12/18\r\n\r\n"
    "\r\n48.1370492, 11.5749999, 500.00, 12.3, 2026/12/18, 10:00:00"
    "\r\n48.1376221, 11.5755729, 501.00, 0.0"
    "\r\n48.1381951, 11.5761459, 502.00, 10.0, 2026/12/18, 10:00:05, Hotel, Rast"
    "\r\n48.1387680, 11.5767188, 499.00, 0.5, 2026/12/18, 10:00:10"
    "\r\n";

struct TrackCase {
    const char *name;
    char gpxVersion;
    uint32_t speedTag;
    const wchar_t *extension;
    WriterRun run;
    std::string expected;
    const wchar_t *countText;  // the number in the count message
};

TEST_F(ExportFixture, TrackTourInEveryFormat)
{
    // The count covers what was written, not what the tour holds: one waypoint and three track
    // points make 4, while LOC writes the POI alone and reports 1. The four GPX cases share one
    // file name but differ in version or speed, so a file left from the case before does not
    // match.
    const TrackCase cases[] = {
        {"GPX 1.1 with speed", '1', 1, L".GPX",
         [](const std::wstring &f, TOURMAP *t) { TourParserGPXExport w(f, t); }, TrackGpx('1', true),
         L"4"},
        {"GPX 1.0 without speed", '0', 0, L".GPX",
         [](const std::wstring &f, TOURMAP *t) { TourParserGPXExport w(f, t); }, TrackGpx('0', false),
         L"4"},
        {"GPX 1.0 with speed", '0', 1, L".GPX",
         [](const std::wstring &f, TOURMAP *t) { TourParserGPXExport w(f, t); }, TrackGpx('0', true),
         L"4"},
        {"GPX 1.1 without speed", '1', 0, L".GPX",
         [](const std::wstring &f, TOURMAP *t) { TourParserGPXExport w(f, t); }, TrackGpx('1', false),
         L"4"},
        {"KML, one line string per segment", '1', 1, L".KML",
         [](const std::wstring &f, TOURMAP *t) { TourParserKMLExport w(f, t); }, kTrackKml, L"4"},
        {"LOC writes no track", '1', 1, L".LOC",
         [](const std::wstring &f, TOURMAP *t) { TourParserLOCExport w(f, t); }, kTrackLoc, L"1"},
        {"TXT lists every point", '1', 1, L".TXT",
         [](const std::wstring &f, TOURMAP *t) { TourParserExport w(f, t); }, kTrackTxt, L"4"},
    };
    auto tour = Tour(TrackImage(), L"Walk", L"Walk");
    for (const TrackCase &c : cases) {
        // The options are global and read by the writer, so they must be set before run. TearDown
        // restores the defaults.
        GetExportOptions().gpxVersion = c.gpxVersion;
        GetExportOptions().speedTag = c.speedTag;
        messages.messages.clear();
        c.run(out, tour.get());
        const std::wstring path = out + L"Walk" + c.extension;
        EXPECT_EQ(ReadText(path), c.expected) << c.name;
        ASSERT_EQ(messages.messages.size(), 1u) << c.name;
        EXPECT_EQ(messages.messages[0].text,
                  std::wstring(c.countText) + L" points exported to " + path + L"!")
            << c.name;
    }
}

// A track point turned into a POI stays in the line; its copy is the waypoint.
TEST_F(ExportFixture, ConvertedTrackPointIsWaypointAndStaysInTheTrack)
{
    TourImage image = tourtest::NewImage();
    image.AddPoint(tourtest::MakePoint(1, 20202186, 84015000, 50000, At(10, 0, 0), 10));
    const size_t middle =
        image.AddPoint(tourtest::MakePoint(2, 20203186, 84016000, 50100, At(10, 0, 1), 20));
    image.AddPoint(tourtest::MakePoint(3, 20204186, 84017000, 50200, At(10, 0, 2), 30));
    auto tour = Tour(image, L"Walk", L"Walk");
    // The conversion works on the open tour file. It is closed again before the export, so the
    // writer gets the tour in the same state as in the other tests.
    ASSERT_TRUE(tour->OpenFile(TourFileMode::OpenOrCreate));
    ASSERT_TRUE(ConvertToPoi(tour.get(), static_cast<int32_t>(middle), "Bank"));
    tour->file.Close();

    GetExportOptions().speedTag = 0;
    { TourParserGPXExport w(out, tour.get()); }
    // The middle point appears twice at the same position, as a waypoint and as the second trkpt.
    // The waypoint has no time, although the track point has one, and no name, as the conversion
    // was given only a symbol.
    const std::string expected =
        GpxHeadText('1', "Walk", "") +
        "\t<wpt lat=\"48.13762211571125\" lon=\"11.57557290517792\">\r\n"
        "\t\t<ele>501.00</ele>\r\n"
        "\t\t<sym>Bank</sym>\r\n"
        "\t</wpt>\r\n"
        "\t<trk>\r\n"
        "\t\t<name>Walk</name>\r\n"
        "\t\t<trkseg>\r\n" +
        TrackPointGpx("48.13704915791612", "11.57499994738279", "500.00", "2026-12-18T09:00:00Z",
                      "3d", "7", "", false) +
        TrackPointGpx("48.13762211571125", "11.57557290517792", "501.00", "2026-12-18T09:00:01Z",
                      "3d", "7", "", false) +
        TrackPointGpx("48.13819507350637", "11.57614586297305", "502.00", "2026-12-18T09:00:02Z",
                      "3d", "7", "", false) +
        "\t\t</trkseg>\r\n"
        "\t</trk>\r\n" + kGpxTailText;
    EXPECT_EQ(ReadText(out + L"Walk.GPX"), expected);
}

// A tour without POIs and without track points, and a tour file that cannot be read: head
// and tail only, 0 points.
TEST_F(ExportFixture, NothingToWriteGivesHeadAndTail)
{
    const struct {
        const char *name;
        bool fileThere;
    } tours[] = {{"empty tour", true}, {"missing tour file", false}};
    for (const auto &t : tours) {
        // Tour writes Leer.tur anew in each round, so the second round has a file to delete. The
        // item keeps its name and date, which the heads need.
        auto tour = Tour(tourtest::NewImage(), L"Leer", L"Leer");
        if (!t.fileThere)
            DeleteFileW(tour->path.c_str());
        messages.messages.clear();
        { TourParserGPXExport w(out, tour.get()); }
        { TourParserKMLExport w(out, tour.get()); }
        { TourParserLOCExport w(out, tour.get()); }
        { TourParserExport w(out, tour.get()); }
        EXPECT_EQ(ReadText(out + L"Leer.GPX"), GpxHeadText('1', "Leer", "") + kGpxTailText) << t.name;
        EXPECT_EQ(ReadText(out + L"Leer.KML"), KmlHeadText("Leer", "") + kKmlTailText) << t.name;
        EXPECT_EQ(ReadText(out + L"Leer.LOC"), kLocHeadText + kLocTailText) << t.name;
        // The header ends with an empty line and the file with one more line break, hence three in
        // a row.
        EXPECT_EQ(ReadText(out + L"Leer.TXT"),
                  "# Exported Tour\r\n# Name: Leer\r\n# Date: 2026/12/18\r\n\r\n\r\n")
            << t.name;
        ASSERT_EQ(messages.messages.size(), 4u) << t.name;
        // rfind with start 0 can match only at the beginning, so this checks the prefix; the path
        // behind it differs between the writers.
        for (const auto &m : messages.messages)
            EXPECT_EQ(m.text.rfind(L"0 points exported to ", 0), 0u) << t.name;
    }
}

// A POI text longer than the writer's buffer is written whole.
TEST_F(ExportFixture, LongDescriptionIsNotCut)
{
    const std::wstring longText(10000, L'd');
    TourImage image = tourtest::NewImage();
    AddCodedPoi(image, tourtest::MakePoint(1, 20202186, 84015000, 0, At(8, 0, 0)), 526, L"N",
                longText + L"<end>");
    auto tour = Tour(image, L"Lang", L"Lang");
    { TourParserGPXExport w(out, tour.get()); }
    { TourParserExport w(out, tour.get(), true); }
    // The search text includes both tags and the marker after the 10000 letters, so a description
    // cut at any place is noticed. The marker's angle brackets are escaped here but stay raw in
    // the TXT file.
    EXPECT_NE(ReadText(out + L"Lang.GPX")
                  .find("\t\t<desc>" + std::string(10000, 'd') + "&lt;end&gt;</desc>\r\n"),
              std::string::npos);
    EXPECT_NE(ReadText(out + L"Lang.TXT").find(", Hotel, N, " + std::string(10000, 'd') + "<end>\r\n"),
              std::string::npos);
}

}  // namespace
