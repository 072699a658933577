// Failures of the output file, the folder export, RunExports, and the XML the writers produce
// read back by an XML parser.
#include <gtest/gtest.h>

#include <expat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/export/export_support.h"
#include "tours/formats.h"

using namespace exporttest;

namespace {

using WriterRun = std::function<void(const std::wstring &folder, TOURMAP *tour)>;

// name labels a writer in failure messages. extension includes the dot, because the tests build
// the expected path as folder, tour name and extension. run has to finish the file before it
// returns, since the tests check messages and files right after it.
struct WriterKind {
    std::string name;
    std::wstring extension;
    WriterRun run;
};

// Every writer of the format table as RunExports runs it, and the quiet ones as the
// manager's folder export runs them.
std::vector<WriterKind> Writers()
{
    std::vector<WriterKind> writers;
    for (const FileFormat &f : FileFormats()) {
        // Formats without a writer are left out: an empty run could not be called.
        if (!f.writer)
            continue;
        const std::wstring ext = f.extension;
        // The table holds extensions without a dot, so it is added here. Copying the wide
        // extension into a narrow string character by character keeps plain ASCII letters intact.
        writers.push_back({std::string(ext.begin(), ext.end()), L"." + ext, f.writer});
    }
    // The lambda body creates the writer as a local object, so its destructor has run when the
    // call returns. The quiet entries write to the same paths as the table's KML and TXT writers.
    writers.push_back(
        {"KML quiet", L".KML", [](const std::wstring &f, TOURMAP *t) { TourParserKMLExport w(f, t, true); }});
    writers.push_back(
        {"TXT quiet", L".TXT", [](const std::wstring &f, TOURMAP *t) { TourParserExport w(f, t, true); }});
    return writers;
}

TEST_F(ExportFixture, OutputFileThatCannotBeCreatedIsReportedNotCounted)
{
    auto tour = Tour(CacheListImage(), L"Caches", L"Caches");
    // This folder is not created, so opening any output file in it fails, while the tour itself
    // can still be read.
    const std::wstring missing = dir.Path() + L"\\no such folder\\";
    for (const WriterKind &k : Writers()) {
        messages.messages.clear();
        k.run(missing, tour.get());
        const std::wstring path = missing + L"Caches" + k.extension;
        // Exactly one message also means that no count of exported points follows the error. The
        // check has to stop the test on failure, because the next lines read element 0.
        ASSERT_EQ(messages.messages.size(), 1u) << k.name;
        EXPECT_EQ(messages.messages[0].text, L"Error while writing file " + path + L"!") << k.name;
        EXPECT_EQ(messages.messages[0].caption, L"Tour Export") << k.name;
        EXPECT_FALSE(FileExists(path)) << k.name;
    }
    // The tour file is closed again: it can be opened without sharing.
    FileHandle own(OpenTourPath(tour->path, TourFileMode::Exclusive));
    EXPECT_TRUE(own.valid());
}

// Creating the file works here and a later write fails. The hook replaces the real write, counts
// its calls and lets the first one through for each writer.
TEST_F(ExportFixture, FailedWriteIsReportedNotCounted)
{
    auto tour = Tour(TrackImage(), L"Walk", L"Walk");
    int writes = 0;
    // The head goes through, everything after it fails.
    SetExportWriteHook([&writes](void *handle, const char *data, size_t bytes) {
        if (++writes > 1)
            return false;
        DWORD put = 0;
        // WriteFile can succeed with fewer bytes than asked for, so the byte count is compared as
        // well.
        return WriteFile(handle, data, static_cast<DWORD>(bytes), &put, nullptr) && put == bytes;
    });
    for (const WriterKind &k : Writers()) {
        // Without this reset the count would carry over from the writer before, and the next one
        // would fail at its head already.
        writes = 0;
        messages.messages.clear();
        k.run(out, tour.get());
        const std::wstring path = out + L"Walk" + k.extension;
        ASSERT_EQ(messages.messages.size(), 1u) << k.name;
        EXPECT_EQ(messages.messages[0].text, L"Error while writing file " + path + L"!") << k.name;
        // Once a write failed, the writer gave up instead of trying every further piece.
        EXPECT_EQ(writes, 2) << k.name;
    }
}

// Each writer stands in its own block so that its destructor has run before messages and files are
// checked.
TEST_F(ExportFixture, QuietWritersShowNoCount)
{
    auto tour = Tour(CacheListImage(), L"Caches", L"Caches");
    { TourParserKMLExport w(out, tour.get(), true); }
    { TourParserExport w(out, tour.get(), true); }
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_TRUE(FileExists(out + L"Caches.KML"));
    EXPECT_TRUE(FileExists(out + L"Caches.TXT"));
}

// The part of the tour path below the source root is repeated below the target:
// src\Alps\Sub\Caches.tur becomes Alps\Sub\Caches.GPX under the output folder.
TEST_F(ExportFixture, FolderExportKeepsTheFolderBelowTheSourceRoot)
{
    const std::wstring source = dir.Path() + L"\\src\\";
    ASSERT_TRUE(CreateFolders(source + L"Alps\\Sub"));
    const std::wstring tourPath = source + L"Alps\\Sub\\Caches.tur";
    WriteBytes(tourPath, CacheListImage().bytes);
    TOURMAP tour(L"Caches", tourPath);

    // The three switches stand for GPX, KML and TXT in this order, as the second call with false,
    // true, false shows. LOC has no switch, so no LOC file may appear.
    ExportTourTree(out, source, &tour, true, true, true);
    const std::wstring folder = out + L"Alps\\Sub\\";
    EXPECT_TRUE(FileExists(folder + L"Caches.GPX"));
    EXPECT_TRUE(FileExists(folder + L"Caches.KML"));
    EXPECT_TRUE(FileExists(folder + L"Caches.TXT"));
    EXPECT_FALSE(FileExists(folder + L"Caches.LOC"));
    // Only the GPX writer reports.
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, L"4 points exported to " + folder + L"Caches.GPX!");

    // Formats not chosen are not written.
    messages.messages.clear();
    // A fresh target keeps the files of the first export from satisfying or breaking these checks.
    // It is not created here, so the export has to make it along with Alps\Sub.
    const std::wstring other = dir.Path() + L"\\other\\";
    ExportTourTree(other, source, &tour, false, true, false);
    EXPECT_FALSE(FileExists(other + L"Alps\\Sub\\Caches.GPX"));
    EXPECT_TRUE(FileExists(other + L"Alps\\Sub\\Caches.KML"));
    EXPECT_FALSE(FileExists(other + L"Alps\\Sub\\Caches.TXT"));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(ExportFixture, RunExportsWritesTheChosenKindsInOrder)
{
    auto tour = Tour(TrackImage(), L"Walk", L"Walk");
    // The switches are listed as gpx, kml, loc, txt, but the messages come in the order GPX, LOC,
    // KML, TXT. The expected lists follow the second order.
    const struct {
        const char *name;
        uint32_t gpx, kml, loc, txt;
        std::vector<std::wstring> reported;  // extensions in the order of the messages
    } cases[] = {
        {"all four", 1, 1, 1, 1, {L".GPX", L".LOC", L".KML", L".TXT"}},
        {"initial choice", 1, 0, 0, 0, {L".GPX"}},
        {"KML and TXT", 0, 1, 0, 1, {L".KML", L".TXT"}},
        {"none", 0, 0, 0, 0, {}},
    };
    for (const auto &c : cases) {
        // Each case gets a folder of its own, so a file left by an earlier case cannot pass for
        // one written now.
        const std::wstring folder = dir.Path() + L"\\" + std::wstring(c.name, c.name + strlen(c.name)) + L"\\";
        ASSERT_TRUE(CreateFolders(folder));
        ExportOptions &o = GetExportOptions();
        o.gpx = c.gpx;
        o.kml = c.kml;
        o.loc = c.loc;
        o.txt = c.txt;
        messages.messages.clear();
        RunExports(tour.get(), folder);
        std::vector<std::wstring> reported;
        // A message ends with the path and an exclamation mark. For "Walk.GPX!" the last five
        // characters are ".GPX!", and the first four of them give ".GPX". This needs extensions of
        // three letters.
        for (const auto &m : messages.messages)
            reported.push_back(m.text.substr(m.text.size() - 5, 4));
        EXPECT_EQ(reported, c.reported) << c.name;
        for (const wchar_t *ext : {L".GPX", L".LOC", L".KML", L".TXT"}) {
            const bool chosen =
                std::find(c.reported.begin(), c.reported.end(), std::wstring(ext)) != c.reported.end();
            EXPECT_EQ(FileExists(folder + L"Walk" + ext), chosen) << c.name;
        }
    }

    // Every writer of the format table is reached through its own option, and only then.
    for (const FileFormat &f : FileFormats()) {
        if (!f.writer)
            continue;
        const std::wstring ext = f.extension;
        SCOPED_TRACE(std::string(ext.begin(), ext.end()));
        // The option is a pointer to a member of ExportOptions and is applied below, so a null one
        // has to end the test here.
        ASSERT_NE(f.option, nullptr) << "a writer that no option switches on";
        const std::wstring folder = dir.Path() + L"\\only " + ext + L"\\";
        ASSERT_TRUE(CreateFolders(folder));
        GetExportOptions() = ExportOptions{};
        ExportOptions &o = GetExportOptions();
        // The initial options already choose GPX, so resetting them is not enough: all switches
        // are cleared before the one under test is set.
        for (const FileFormat &other : FileFormats())
            if (other.option)
                o.*other.option = 0;
        o.*f.option = 1;
        messages.messages.clear();
        RunExports(tour.get(), folder);
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text.substr(messages.messages[0].text.size() - 5, 4), L"." + ext);
        // The addresses tell whether both loops are at the same table entry, which relies on
        // FileFormats() giving the same objects on each call. Formats without a writer are checked
        // too and must leave no file.
        for (const FileFormat &other : FileFormats())
            EXPECT_EQ(FileExists(folder + L"Walk." + other.extension), &other == &f) << std::wstring(other.extension);
    }
}

TEST_F(ExportFixture, RunExportsFollowsTheGpxChoices)
{
    auto tour = Tour(TrackImage(), L"Walk", L"Walk");
    const struct {
        const char *name;
        // Runs on freshly reset options, so a case names just what differs from the initial
        // choice. The first case changes nothing and thereby tests the initial values themselves.
        std::function<void(ExportOptions &)> choose;
        const char *versionTag;
        const char *ns;
        bool speed;
    } cases[] = {
        {"first use: GPX 1.1 with speed, nothing else", [](ExportOptions &) {},
         "<gpx version=\"1.1\"", "xmlns=\"http://www.topografix.com/GPX/1/1\"", true},
        {"GPX 1.0 without speed",
         [](ExportOptions &o) {
             o.gpxVersion = '0';
             o.speedTag = 0;
         },
         "<gpx version=\"1.0\"", "xmlns=\"http://www.topografix.com/GPX/1/0\"", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::wstring folder = dir.Path() + L"\\choice" + std::to_wstring(++n) + L"\\";
        ASSERT_TRUE(CreateFolders(folder));
        GetExportOptions() = ExportOptions{};
        c.choose(GetExportOptions());
        messages.messages.clear();
        RunExports(tour.get(), folder);
        // The speed is searched for without the start of its tag, so a namespace prefix does not
        // matter. 12.3 / 3.6 is 3.41666..., which is written as 3.417.
        const std::string gpx = ReadText(folder + L"Walk.GPX");
        EXPECT_NE(gpx.find(c.versionTag), std::string::npos) << c.name;
        EXPECT_NE(gpx.find(c.ns), std::string::npos) << c.name;
        EXPECT_NE(gpx.find("<trkpt"), std::string::npos) << c.name;
        // 12.3 km/h in metres per second.
        EXPECT_EQ(gpx.find("speed>3.417</") != std::string::npos, c.speed) << c.name;
        EXPECT_EQ(messages.messages.size(), 1u) << c.name;
        for (const wchar_t *ext : {L".LOC", L".KML", L".TXT"})
            EXPECT_FALSE(FileExists(folder + L"Walk" + ext)) << c.name;
    }
}

// ---- the files read back by an XML parser --------------------------------------------

// The elements and texts of a document, read with Expat.
struct ParsedXml {
    // Stays false until the whole document has been parsed; error is filled only when parsing
    // fails.
    bool ok = false;
    std::wstring error;
    std::wstring root;
    // Text of every element by name, in document order.
    std::map<std::wstring, std::vector<std::wstring>> texts;
    // Attributes of every element by "element/attribute".
    std::map<std::wstring, std::vector<std::wstring>> attributes;
};

// Keeps a stack of open elements and a parallel stack of their texts. A start tag pushes on both,
// an end tag stores the top text and pops both. Text thus belongs to the innermost element:
// <a>x<b>y</b>z</a> gives "y" for b and "xz" for a.
ParsedXml ParseXml(const std::string &bytes)
{
    struct State {
        ParsedXml result;
        std::vector<std::wstring> open;
        std::vector<std::wstring> text;
    } state;
    XML_Parser parser = XML_ParserCreate(nullptr);
    // Expat hands this pointer to each handler as its first argument. The lambdas need it because
    // they must convert to plain C function pointers and so cannot capture anything.
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void *data, const XML_Char *name, const XML_Char **atts) {
            auto *s = static_cast<State *>(data);
            if (s->open.empty())
                s->result.root = name;
            s->open.push_back(name);
            s->text.emplace_back();
            // Expat passes the attributes as alternating names and values, ended by a null
            // pointer, hence the step of two.
            for (int i = 0; atts[i]; i += 2)
                s->result.attributes[std::wstring(name) + L"/" + atts[i]].push_back(atts[i + 1]);
        },
        [](void *data, const XML_Char *name) {
            auto *s = static_cast<State *>(data);
            s->result.texts[name].push_back(s->text.back());
            s->text.pop_back();
            s->open.pop_back();
        });
    // Expat may deliver one text in several pieces, for example around an entity, so they are
    // appended. The characters are not null-terminated; length limits them.
    XML_SetCharacterDataHandler(parser, [](void *data, const XML_Char *chars, int length) {
        auto *s = static_cast<State *>(data);
        if (!s->text.empty())
            s->text.back().append(chars, static_cast<size_t>(length));
    });
    // The final 1 marks this as the last piece of input, so an element left open at the end counts
    // as an error too.
    state.result.ok =
        XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), 1) == XML_STATUS_OK;
    // The error code and line have to be fetched while the parser still exists.
    if (!state.result.ok)
        state.result.error = std::wstring(XML_ErrorString(XML_GetErrorCode(parser))) + L" at line " +
                             std::to_wstring(XML_GetCurrentLineNumber(parser));
    XML_ParserFree(parser);
    return state.result;
}

// Texts no XML document may hold, and characters that need more than one code unit.
const std::wstring kAwkwardName = L"a\x01" L"b\x1F" L"c\t & 'q' \"d\" <e> \xD800 \xFFFE M\u00fcller \xD83D\xDE00";
// The control characters 01 and 1F and the noncharacter FFFE are dropped, and the lone surrogate
// D800 becomes FFFD. Dropping FFFE leaves the blanks on both sides of it, hence two before the M.
// The tab and the full surrogate pair stay as they are.
const std::wstring kAwkwardRead = L"abc\t & 'q' \"d\" <e> \xFFFD  M\u00fcller \xD83D\xDE00";

TourImage AwkwardImage()
{
    TourImage image = TrackImage();
    // The symbol name holds markup characters as well, so it has to be escaped like the texts. The
    // awkward text is passed twice because the test looks for it both as a name and as a
    // description.
    tourtest::AddPoi(image, Isolated(tourtest::MakePoint(9, 20206186, 84018000, 100, At(11, 0, 0))),
                     "Geo & <sym>", kAwkwardName, kAwkwardName);
    return image;
}

TEST_F(ExportFixture, XmlFilesAreWellFormedAndKeepTheirTexts)
{
    // The file gets a plain name, because the awkward one holds characters that Windows does not
    // allow in file names.
    auto tour = Tour(AwkwardImage(), kAwkwardName, L"Awkward", kAwkwardName);
    const struct {
        const char *name;
        char gpxVersion;
        const wchar_t *extension;
        std::function<void()> run;
        const wchar_t *root;
        const wchar_t *descElement;
        const wchar_t *symElement;
    } cases[] = {
        {"GPX 1.1", '1', L".GPX", [&] { TourParserGPXExport w(out, tour.get()); }, L"gpx", L"desc", L"sym"},
        {"GPX 1.0", '0', L".GPX", [&] { TourParserGPXExport w(out, tour.get()); }, L"gpx", L"desc", L"sym"},
        {"KML", '1', L".KML", [&] { TourParserKMLExport w(out, tour.get(), true); }, L"kml",
         L"description", L"styleUrl"},
        {"LOC", '1', L".LOC", [&] { TourParserLOCExport w(out, tour.get()); }, L"loc", L"link", L"type"},
    };
    for (const auto &c : cases) {
        GetExportOptions().gpxVersion = c.gpxVersion;
        // Both GPX cases write the same path, so each file is read back before the next case runs.
        c.run();
        const ParsedXml xml = ParseXml(ReadText(out + L"Awkward" + c.extension));
        // Stops at a malformed file, since the lookups with at() below throw when an element is
        // missing.
        ASSERT_TRUE(xml.ok) << c.name << ": " << std::string(xml.error.begin(), xml.error.end());
        EXPECT_EQ(xml.root, c.root) << c.name;
        const auto &names = xml.texts.at(L"name");
        EXPECT_NE(std::find(names.begin(), names.end(), kAwkwardRead), names.end()) << c.name;
        const auto &descs = xml.texts.at(c.descElement);
        EXPECT_NE(std::find(descs.begin(), descs.end(), kAwkwardRead), descs.end()) << c.name;
        const auto &syms = xml.texts.at(c.symElement);
        EXPECT_NE(std::find(syms.begin(), syms.end(), L"Geo & <sym>"), syms.end()) << c.name;
    }
}

// A track longer than the output buffer: every point arrives, in order, at its position.
TEST_F(ExportFixture, LongTrackCrossesTheBufferIntact)
{
    TourImage image = tourtest::NewImage();
    std::vector<int32_t> latitudes;
    for (int i = 0; i < 400; ++i) {
        // Each latitude differs from the one before by 977 units, about 0.00056 degrees. That is
        // far above the tolerance of the comparison, so a lost, doubled or swapped point shows up.
        const int32_t lat = 84015000 + 977 * i;
        latitudes.push_back(lat);
        // The first argument carries the point number and flag bits together. Point 200 gets the
        // segment flag, so the track falls into two parts of 200 points.
        const int32_t flags = i == 200 ? static_cast<int32_t>(i | kPointSegmentStart) : i;
        image.AddPoint(tourtest::MakePoint(flags, 20202186 + 31 * i, lat, 50000 + i, At(12, i / 60, i % 60)));
    }
    auto tour = Tour(image, L"Long", L"Long");
    { TourParserGPXExport w(out, tour.get()); }
    { TourParserKMLExport w(out, tour.get()); }

    const ParsedXml gpx = ParseXml(ReadText(out + L"Long.GPX"));
    ASSERT_TRUE(gpx.ok) << std::string(gpx.error.begin(), gpx.error.end());
    const auto &lats = gpx.attributes.at(L"trkpt/lat");
    ASSERT_EQ(lats.size(), latitudes.size());
    for (size_t i = 0; i < lats.size(); ++i)
        EXPECT_NEAR(std::wcstod(lats[i].c_str(), nullptr), latitudes[i] / 1745329.2519943295, 1e-12)
            << i;
    EXPECT_EQ(gpx.texts.at(L"trkseg").size(), 2u);  // split at the segment flag

    const ParsedXml kml = ParseXml(ReadText(out + L"Long.KML"));
    ASSERT_TRUE(kml.ok) << std::string(kml.error.begin(), kml.error.end());
    EXPECT_EQ(kml.texts.at(L"LineString").size(), 2u);
    // The KML writer is not run quietly here, so both writers report their count.
    ASSERT_EQ(messages.messages.size(), 2u);
    // rfind with position 0 can match at the start only, so this tests how the message begins.
    EXPECT_EQ(messages.messages[0].text.rfind(L"400 points exported", 0), 0u);
}

}  // namespace
