// Exported files read back by our own importers, tours of older format versions, damaged
// tours, and the export of the tour that is being recorded.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/export/export_support.h"
#include "tours/kml_reader.h"
#include "tours/txt_reader.h"

using namespace exporttest;

namespace {

// ---- KML read back by the KML importer's reader -------------------------------------

class CollectingKmlSink : public KmlSink {
public:
    // The sink throws away what it is given, because the test takes the positions from the
    // reader's own list, Placemarks(). The empty offsets stand for texts that were never stored.
    KmlTextOffsets StoreTexts(std::wstring_view, std::wstring_view) override { return {}; }
    void StoreTourNote(std::wstring_view) override {}
    bool WritePoi(const KmlPlacemark &, uint32_t) override { return true; }
    void Progress(uint64_t) override {}
    // A fixed value, so that nothing in the test depends on the clock.
    TourTime Now() override { return 0; }
};

struct KmlPosition {
    int32_t longitude, latitude, altitude;  // 1e-8 rad, cm
};

// Every placemark keeps its position through an export and a reading of the file.
TEST_F(ExportFixture, KmlPlacemarksKeepTheirPositionsWhenReadBack)
{
    // Heights must survive as more than plain numbers: -1250 is 12.50 m below zero, 0 is a real
    // height, and kNoAltitude must not turn into 0. In the second case only the waypoint is
    // expected; the track's own points must not show up as placemarks.
    const struct {
        const char *name;
        TourImage image;
        std::vector<KmlPosition> expected;
    } cases[] = {
        {"cache list", CacheListImage(),
         {{20202186, 84015000, -1250},
          {20203186, 84016000, 123456},
          {20204186, 84017000, 0},
          {20205186, 84018000, kNoAltitude}}},  // a tuple of two: still no altitude
        {"track with a waypoint", TrackImage(), {{20204186, 84017000, 50200}}},
    };
    for (const auto &c : cases) {
        auto tour = Tour(c.image, L"Read back", L"ReadBack");
        { TourParserKMLExport w(out, tour.get(), true); }
        // The writer was destroyed at the end of its block, before the file is read.
        const std::string kml = ReadText(out + L"ReadBack.KML");

        CollectingKmlSink sink;
        KmlReader reader(sink);
        // The pass has to be begun before any text is fed; the whole file then goes in with a
        // single call.
        ASSERT_TRUE(reader.BeginPass(1)) << c.name;
        ASSERT_TRUE(reader.Feed(kml.data(), kml.size(), true)) << c.name;
        const std::vector<KmlPlacemark> &read = reader.Placemarks();
        // An assertion rather than an expectation, since the loop below indexes both lists with
        // the same i.
        ASSERT_EQ(read.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < read.size(); ++i) {
            // Degrees with 14 decimals, rounded on the way back: exactly as they went.
            EXPECT_EQ(read[i].point.longitude, c.expected[i].longitude) << c.name << " " << i;
            EXPECT_EQ(read[i].point.latitude, c.expected[i].latitude) << c.name << " " << i;
            EXPECT_EQ(read[i].point.altitude, c.expected[i].altitude) << c.name << " " << i;
        }
    }
}

// ---- TXT read back by the TXT importer's line reader --------------------------------

// Texts with line breaks (KML and GPX descriptions have them) stay on the line of their
// point: every line of the file is one point again, with its symbol and name.
TEST_F(ExportFixture, TxtTextsWithLineBreaksKeepOnePointPerLine)
{
    TourImage image = tourtest::NewImage();
    image.AddPoint(tourtest::MakePoint(1, 20202186, 84015000, 50000, At(10, 0, 0)));
    // The note is chosen to do harm if a break slips through: its second line starts with "48,
    // 11", which looks like a position. It also has a lone "\r" at its end, so single characters
    // have to be handled as well as pairs.
    tourtest::AddPoi(image, tourtest::MakePoint(2, 20203186, 84016000, 50100, At(10, 0, 5)),
                     "Flag", L"North\r\n12 Gate", L"Start here.\r\n48, 11 steps\nthen left\r");
    tourtest::AddPoi(image, tourtest::MakePoint(3, 20204186, 84017000, 50200, At(10, 0, 9)),
                     "Bank", L"", L"");
    // The title has a break too. Left in the head it would start a line with "1 line" and no "#",
    // which the callback below would count as a point.
    auto tour = Tour(image, L"Two\r\n1 line", L"Breaks");
    { TourParserExport w(out, tour.get(), true); }
    const std::string text = ReadText(out + L"Breaks.TXT");

    struct Read {
        double latitude;
        std::string symbol, name;
    };
    std::vector<Read> points;
    // Every line that is neither empty nor a "#" line becomes an entry, whether or not it parses,
    // so a stray piece of text shows up in the count. Symbol and name are copied into strings to
    // outlast the line they were read from.
    TxtLineSplitter splitter([&points](std::string_view line, uint64_t) {
        if (line.empty() || line.front() == '#')
            return true;
        const TxtLineFields f = ReadTxtLine(line);
        points.push_back({f.latitude, std::string(f.symbol), std::string(f.name)});
        return true;
    });
    splitter.Feed(text);
    // Called after the last Feed and before points is examined, so that the end of the text is
    // handled too.
    splitter.Finish();

    // CR and LF are each replaced by one space, which is why "North\r\n12 Gate" has two spaces in
    // it. The plain track point has neither symbol nor name.
    const struct {
        int32_t latitude;
        const char *symbol, *name;
    } expected[] = {{84015000, "", ""}, {84016000, "Flag", "North  12 Gate"}, {84017000, "Bank", ""}};
    ASSERT_EQ(points.size(), std::size(expected)) << text;
    for (size_t i = 0; i < points.size(); ++i) {
        // TXT holds seven decimals, so rounding moves a latitude by at most 0.00000005 degrees,
        // within the tolerance.
        EXPECT_NEAR(points[i].latitude, UnitsToDegrees(expected[i].latitude), 1e-7) << i;
        EXPECT_EQ(points[i].symbol, expected[i].symbol) << i;
        EXPECT_EQ(points[i].name, expected[i].name) << i;
    }
    EXPECT_NE(text.find("# Name: Two  1 line\r\n"), std::string::npos) << text;
}

// ---- tours of older format versions -----------------------------------------------

// A version-6 point: eight words, altitude in metres, speed in km/h, no time word.
void AddOldPoint(TourImage &image, int32_t word0, int32_t lon, int32_t lat, int32_t metres,
                 uint32_t kmh)
{
    // The fifth word is packed: speed in the low 16 bits, 3 in the next byte, 7 in the top byte. A
    // speed of 12 gives 0x0703000C; one above 65535 would spill into the byte above.
    const int32_t words[8] = {word0, lon, lat, metres,
                              static_cast<int32_t>(kmh | (3u << 16) | (7u << 24)), 0, 0, 0};
    image.AddWords(words, 8);
}

// Two track points and a named POI written by a version-6 writer.
TourImage Version6Image()
{
    TourImage image = tourtest::NewImage();
    // The version record goes in ahead of the points, so that it is known by the time they are
    // read.
    image.AddWordRecord(kTagVersion, 6);
    AddOldPoint(image, 1, 20202186, 84015000, 520, 12);
    AddOldPoint(image, 2, 20203186, 84016000, -3, 0);
    // Both offsets are taken before the data is appended, while size() is still the place where it
    // will start. The extra words must follow their point directly.
    const size_t poiAt = image.size();
    // The point's number and its flag bits share the first word.
    AddOldPoint(image, static_cast<int32_t>(3 | kPointPoiExtra | kPointIsolated), 20204186,
                84017000, 1234, 5);
    const size_t extraAt = image.size();
    const std::vector<int32_t> extra = BuildPoiExtra("Hut", 0, 0, 0, 0);
    image.AddWords(extra.data(), extra.size());
    // The text can only be placed after the extra words, so its offset is unknown when they are
    // built. They are written with 0 first, and the second word, 4 bytes in, is patched once
    // AddText has returned the value.
    PatchWord(image.bytes, extraAt + 4, image.AddText(kTagDataBlock, poiAt, L"Alm"));
    return image;
}

TEST_F(ExportFixture, OlderVersionsGiveMetresAndNoTimes)
{
    // The old units must reach each format correctly: 520 is metres and gives 520.00, where a
    // reading as centimetres would give 5.20; 12 km/h stays 12.0 in TXT and becomes 12 / 3.6 =
    // 3.333 m/s in GPX. The line breaks at both ends of the TXT strings pin whole lines, so the
    // track points must end after the speed, with no time fields.
    const struct {
        const char *name;
        std::function<void(const std::wstring &, TOURMAP *)> run;
        const wchar_t *extension;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    } cases[] = {
        {"TXT", [](const std::wstring &f, TOURMAP *t) { TourParserExport w(f, t, true); }, L".TXT",
         {"\r\n48.1370492, 11.5749999, 520.00, 12.0\r\n",
          "\r\n48.1376221, 11.5755729, -3.00, 0.0\r\n",
          "\r\n48.1381951, 11.5761459, 1234.00, 5.0, 0000/00/00, 00:00:00, Hut, Alm\r\n"},
         {"1980/"}},
        {"GPX", [](const std::wstring &f, TOURMAP *t) { TourParserGPXExport w(f, t); }, L".GPX",
         {"\t\t<ele>1234.00</ele>\r\n\t\t<name>Alm</name>\r\n\t\t<sym>Hut</sym>\r\n",
          "\t\t\t\t<ele>520.00</ele>\r\n\t\t\t\t<fix>3d</fix>\r\n",
          "<gpxtpx:speed>3.333</gpxtpx:speed>", "\t\t\t\t<ele>-3.00</ele>\r\n"},
         {"<time>"}},
        {"KML", [](const std::wstring &f, TOURMAP *t) { TourParserKMLExport w(f, t, true); }, L".KML",
         {"\t\t\t\t11.57614586297305,48.13819507350637,1234.00\r\n",
          "\t\t\t\t11.57499994738279,48.13704915791612,520.00\r\n"},
         {}},
    };
    auto tour = Tour(Version6Image(), L"Alt", L"Alt");
    for (const auto &c : cases) {
        // The writer lives only inside run, so it is gone when the file is read. All three writers
        // share one tour, and none may spoil it for the next.
        c.run(out, tour.get());
        const std::string text = ReadText(out + L"Alt" + c.extension);
        for (const std::string &s : c.present)
            EXPECT_NE(text.find(s), std::string::npos) << c.name << ": " << s << "\n" << text;
        for (const std::string &s : c.absent)
            EXPECT_EQ(text.find(s), std::string::npos) << c.name << ": " << s << "\n" << text;
    }
}

// ---- the tour being recorded --------------------------------------------------------

class RecordingExportTest : public ExportFixture {
protected:
    // The recording is reset only once the base fixture is set up; TearDown goes the opposite way
    // and ends the recording first.
    void SetUp() override
    {
        ExportFixture::SetUp();
        rectest::ResetRecording(store, 7);
    }
    void TearDown() override
    {
        rectest::EndRecording();
        ExportFixture::TearDown();
    }

    // As a member it lives until after TearDown, and so outlasts the recording that was given it.
    rectest::MemoryStore store;
};

// Points the recorder still holds in its buffer are in the export, and the recording goes
// on into the same file afterwards.
TEST_F(RecordingExportTest, ExportOfTheRecordedTourHoldsEveryPointSoFar)
{
    const std::wstring file = dir.File(L"rec.TUR");
    // Answers the file dialog, so StartNewTour gets its path without a user. The path is captured
    // by value because the hook may be kept longer than this local variable.
    ui::SetFileDialogHook([file](const ui::FileDialogRequest &) { return std::vector<std::wstring>{file}; });
    ASSERT_TRUE(StartNewTour(nullptr));
    OpenTour *tour = CurrentOpenTour();
    ASSERT_NE(tour, nullptr);
    rectest::OpenForPoints(*tour);
    // The first three are recorded before the exports, the fourth after them. The longitude is the
    // same throughout, so the latitude alone tells the points apart.
    const int32_t lats[] = {84015000, 84016000, 84017000, 84018000};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(AppendPoint(*tour, 20202186, lats[i], 52000, 50, false, 0, nullptr, false), 1);
    // With an empty buffer, an export that reads only the file would pass as well and the test
    // would prove nothing.
    ASSERT_GT(tour->bufferedWords, 0) << "the case needs points the recorder has not written yet";

    const struct {
        const char *name;
        std::function<void()> run;
        const wchar_t *extension;
    } writers[] = {
        {"TXT", [&] { TourParserExport w(out, tour->item, true); }, L".TXT"},
        {"GPX", [&] { TourParserGPXExport w(out, tour->item); }, L".GPX"},
    };
    for (const auto &w : writers) {
        w.run();
        const std::string text = ReadText(out + L"rec" + w.extension);
        for (int i = 0; i < 3; ++i) {
            // The comparison goes through std::wstring because two plain pointers would compare
            // addresses. TXT has seven decimals and GPX fourteen: 84015000 is looked for as
            // 48.1370492 and as 48.13704915791612.
            const std::string lat = w.extension == std::wstring(L".TXT")
                                        ? FormatDegrees7(UnitsToDegrees(lats[i]))
                                        : "lat=\"" + FormatDegrees14(UnitsToDegrees(lats[i]));
            EXPECT_NE(text.find(lat), std::string::npos) << w.name << " point " << i << "\n" << text;
        }
    }

    // Unlike the calls before the export, this one passes true at the end. The file is walked
    // right afterwards, so all four points must have reached it by then.
    ASSERT_EQ(AppendPoint(*tour, 20202186, lats[3], 52000, 50, false, 0, nullptr, true), 1);
    rectest::EventWalker walked(file);
    ASSERT_EQ(Walk(&walked), 1);
    std::vector<int32_t> walkedLats;
    for (const rectest::Event &e : walked.Points())
        walkedLats.push_back(e.c);
    // Exact equality in order: the exports may neither have lost the buffered points nor caused
    // them to be written twice.
    EXPECT_EQ(walkedLats, std::vector<int32_t>(std::begin(lats), std::end(lats)));
}

// ---- damaged tours ------------------------------------------------------------------

// A POI whose texts and symbol are damaged: the writers read nothing outside the file and
// write the waypoint with what can be read.
TEST_F(ExportFixture, DamagedPoiTextsAreReadWithinTheFile)
{
    struct Damage {
        const char *name;
        // Changes the bytes; `extraAt` is the offset of the POI's symbol word.
        std::function<void(TourBytes &, size_t extraAt)> apply;
        const char *gpxName;  // the name element written, null for none
        const char *gpxSym;
    };
    // The offsets count from the start of the extra words: the name's offset is at byte 4, the
    // symbol's name starts at byte 16. A damaged name offset costs only the name; the symbol must
    // still be written.
    const Damage cases[] = {
        {"intact", [](TourBytes &, size_t) {}, "Cafe", "Bank"},
        {"name offset far beyond the end",
         [](TourBytes &b, size_t at) { PatchWord(b, at + 4, 0x7FFFFFF0); }, nullptr, "Bank"},
        {"name offset before the start",
         [](TourBytes &b, size_t at) { PatchWord(b, at + 4, -0x7FFFFFF0); }, nullptr, "Bank"},
        {"name offset onto something that is not a block",
         [](TourBytes &b, size_t at) { PatchWord(b, at + 4, -36); }, nullptr, "Bank"},
        {"name block claims more than the file",
         [](TourBytes &b, size_t) {
             // The name block of four characters ends the file: 12 bytes of head, 12 of text.
             const size_t block = b.size() - 24;
             // Byte 8 of the block's head holds the claimed size. The text itself is undamaged, so
             // a reader that stops at the end of the file still gets "Cafe".
             PatchWord(b, block + 8, 0x7FFFFFF0);
         },
         "Cafe", "Bank"},
        {"symbol name without terminator",
         [](TourBytes &b, size_t at) {
             // Fills the whole field and leaves no zero byte in it, so the reader has to stop at
             // the field's length.
             for (size_t i = 0; i < kSymbolNameBytes; ++i)
                 b[at + 16 + i] = 'S';
         },
         "Cafe", "SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS"},
    };
    for (const Damage &c : cases) {
        TourImage image = tourtest::NewImage();
        TourPointRecord p = Isolated(tourtest::MakePoint(1, 20202186, 84015000, 100, At(8, 0, 0)));
        // The flag says that extra words follow the point. It is set through unsigned values
        // because the field is signed.
        p.flags = static_cast<int32_t>(static_cast<uint32_t>(p.flags) | kPointPoiExtra);
        const size_t at = image.AddPoint(p);
        const size_t extraAt = image.size();
        const std::vector<int32_t> extra = BuildPoiExtra("Bank", 0, 0, 0, 0);
        image.AddWords(extra.data(), extra.size());
        PatchWord(image.bytes, extraAt + 4, image.AddText(kTagDataBlock, at, L"Cafe"));
        // The damage comes last, on a complete and valid image, so each case differs from the
        // intact one by a single change.
        c.apply(image.bytes, extraAt);
        auto tour = Tour(image, L"Damaged", L"Damaged");
        // Drops earlier messages, so that the count below covers this export alone.
        messages.messages.clear();
        { TourParserGPXExport w(out, tour.get()); }
        const std::string gpx = ReadText(out + L"Damaged.GPX");
        // Without a name the search starts at the waypoint, so that a name in the file's head does
        // not count. Should there be no waypoint at all, this check would pass, but the one for
        // the symbol would fail.
        if (c.gpxName)
            EXPECT_NE(gpx.find(std::string("\t\t<name>") + c.gpxName + "</name>\r\n"), std::string::npos)
                << c.name << "\n" << gpx;
        else
            EXPECT_EQ(gpx.find("\t\t<name>", gpx.find("<wpt")), std::string::npos) << c.name << "\n" << gpx;
        EXPECT_NE(gpx.find(std::string("\t\t<sym>") + c.gpxSym + "</sym>\r\n"), std::string::npos)
            << c.name << "\n" << gpx;
        ASSERT_EQ(messages.messages.size(), 1u) << c.name;
        // Searching backwards from position 0 tests for a prefix, leaving the path after it open.
        // The damaged waypoint still counts as one exported point.
        EXPECT_EQ(messages.messages[0].text.rfind(L"1 points exported to ", 0), 0u) << c.name;
    }
}

}  // namespace
