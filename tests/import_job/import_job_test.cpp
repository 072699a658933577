// The import job: target rules, the reader thread's finish, aborting, and the progress window.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <map>

#include "app/main_window.h"
#include "base/app_state.h"
#include "base/progress.h"
#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "resources/resource_ids.h"
#include "tests/support/import_support.h"
#include "tests/support/stalled_source.h"
#include "tours/formats.h"
#include "tours/import_entry.h"
#include "tours/open_tour.h"
#include "tours/tour_format_ops.h"

using importtest::ImportTest;
using importtest::ReadImported;

namespace {

// An importer that writes the waypoints it is given, one per chunk read, so that the test
// controls what the reader thread does.
class ScriptedImport : public ImportRun {
public:
    // A null gate lets Read start at once. The gate is borrowed, not owned: the test that created
    // it opens it and closes the handle after WaitForImports has returned, when the reader no
    // longer waits on it.
    ScriptedImport(std::unique_ptr<OpenTour> target, std::wstring source, int count, HANDLE gate = nullptr)
        : ImportRun(std::move(target), std::move(source)), count_(count), gate_(gate)
    {
    }

protected:
    // Takes one byte from the source for each waypoint, so the list is bounded by the length of
    // the source as well as by count_. A source of "abc" with a count of 3 gives three waypoints.
    // A short read ends the loop, and so does a cancel, which is checked before each read.
    void Read() override
    {
        // The wait is limited to ten seconds, so a test that fails before it sets the gate does
        // not leave the reader thread blocked for good.
        if (gate_)
            WaitForSingleObject(gate_, 10000);
        char byte;
        for (int i = 0; i < count_ && !Cancelled(); ++i) {
            if (ReadSource(&byte, 1) != 1)
                break;
            TourPointRecord p;
            // Each waypoint lies 0.001 degrees east of the one before, so i = 2 gives 11.502. The
            // index is also the second in the time below, which makes waypoint 1 read 10:00:01.
            p.longitude = importtest::Units(11.5 + i * 0.001);
            p.latitude = importtest::Units(48.1);
            p.altitude = 52025;
            p.time = TourTimeFromCalendar(2026, 12, 18, 10, 0, i);
            // Waypoint 0 gets no symbol and waypoint 1 a description of two lines, so a single run
            // covers empty and filled texts. A negative result means the waypoint was not written
            // and leaves the count alone. That count appears in the closing message, hence the "0
            // waypoints" when every write fails.
            if (WriteWaypoint(p, kPointPoiExtra | kPointIsolated, i == 0 ? L"" : L"Traditional Cache",
                              L"GC" + std::to_wstring(i), i == 1 ? L"Line\r\nTwo" : L"") >= 0)
                ++waypoints;
            // Progress is told after a failed write too, because it follows the bytes taken from
            // the source and not the waypoints written.
            Progress(static_cast<uint64_t>(i + 1));
        }
    }

private:
    int count_;
    HANDLE gate_;
};

// Opens the target as a cache list in the default colour and enters it in the global catalogue.
// This is why the tests can find the item again by path under kItemCacheList after the run has
// taken over the OpenTour.
std::unique_ptr<OpenTour> NewTarget(const std::wstring &target)
{
    return OpenTourFile(nullptr, target, DefaultTrackColourIndex(), kItemCacheList, &GetCatalogue());
}

class ImportJobTest : public ImportTest {};

// Runs one import from start to end on the reader thread and checks its traces in turn: the finish
// event, the counts message, the closed catalogue item and the bytes read back from the list.
TEST_F(ImportJobTest, ReaderWritesWaypointsAndFinishes)
{
    const std::wstring source = Write(L"list.src", "abc");
    const std::wstring target = folder.File(L"list.TUR");
    // OpenEventW opens an event that already exists and never creates one, so the job is fetched
    // before the event is opened.
    GetImportJob();
    // Others wait for the end of an import by the event's name.
    HANDLE finished = OpenEventW(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, L"TourImportFinished");
    ASSERT_NE(finished, nullptr);
    // Cleared first, so that the signalled state found after the wait comes from this import and
    // not from an earlier one in the same process.
    ResetEvent(finished);

    ASSERT_TRUE(StartImportRun(std::make_unique<ScriptedImport>(NewTarget(target), source, 3), L"Importing"));
    ASSERT_TRUE(WaitForImports(60000));
    EXPECT_EQ(RunningImports(), 0);
    // A timeout of 0 only polls: the event must already be set by the time WaitForImports returns.
    EXPECT_EQ(WaitForSingleObject(finished, 0), WAIT_OBJECT_0);
    CloseHandle(finished);

    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, L"0 track points and 3 waypoints/POI's imported!");
    EXPECT_EQ(messages.messages[0].caption, L"Tour Import");

    auto *item = static_cast<TOURMAP *>(GetCatalogue().FindByPath(kItemCacheList, target));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->kept, 1u);
    EXPECT_FALSE(item->file.valid()) << "the target is closed at the end";

    auto list = ReadImported(target);
    ASSERT_TRUE(list.walked);
    ASSERT_EQ(list.waypoints.size(), 3u);
    EXPECT_TRUE(list.trackPoints.empty());
    const auto &w1 = list.waypoints[1];
    // The mask keeps the top six bits of the flags. The lower 26 bits are left out of the
    // comparison.
    EXPECT_EQ(static_cast<uint32_t>(w1.point.flags) & 0xFC000000u, kPointPoiExtra | kPointIsolated);
    // Bits 16 to 23 are compared. ScriptedImport::Read does not assign speedFixSats, so the 3 is
    // not a value that the scripted importer hands over.
    EXPECT_EQ((w1.point.speedFixSats >> 16) & 0xFF, 3u) << "fix mode 3";
    EXPECT_EQ(w1.point.altitude, 52025);
    EXPECT_EQ(w1.point.time, TourTimeFromCalendar(2026, 12, 18, 10, 0, 1));
    EXPECT_EQ(w1.symbol, "Traditional Cache");
    EXPECT_EQ(w1.name, L"GC1");
    EXPECT_EQ(w1.description, L"Line\r\nTwo");
    EXPECT_EQ(list.waypoints[0].symbol, "");
    EXPECT_EQ(list.waypoints[2].description, L"");
}

// The reader is held at the gate until the abort has been asked for. Without the gate it could
// write all 1000 waypoints first, and the check for fewer than 1000 would depend on timing.
TEST_F(ImportJobTest, AbortEndsTheReaderAndKeepsWhatWasWritten)
{
    const std::wstring source = Write(L"big.src", std::string(1000, 'x'));
    const std::wstring target = folder.File(L"big.TUR");
    // A manual-reset event that starts unset. Once set it stays set, so it does not matter whether
    // the reader reaches its wait before or after SetEvent.
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(StartImportRun(std::make_unique<ScriptedImport>(NewTarget(target), source, 1000, gate), L"x"));
    EXPECT_EQ(RunningImports(), 1);
    // The argument true makes the abort a quiet one. The tests that pass false still expect the
    // message with the counts.
    AbortImports(true);
    SetEvent(gate);
    ASSERT_TRUE(WaitForImports(60000));
    CloseHandle(gate);
    EXPECT_TRUE(messages.messages.empty()) << "a quiet abort shows no counts message";
    auto list = ReadImported(target);
    EXPECT_TRUE(list.walked);
    EXPECT_LT(list.waypoints.size(), 1000u);
}

// Covers two sources that cannot be read: a file that does not exist, and a folder given in place
// of a file. Both passes use the same target, so the second one opens the list that the first one
// left behind.
TEST_F(ImportJobTest, UnreadableSourceIsReportedAndLeavesAnEmptyClosedTarget)
{
    for (const std::wstring &source : {folder.File(L"missing.gpx"), folder.Path()}) {
        messages.messages.clear();
        const std::wstring target = folder.File(L"unreadable.TUR");
        // The failure is returned by the call itself and the message is there at once, so nothing
        // has to be waited for. The target was opened before the source was tried, which is why a
        // list and its catalogue item remain.
        EXPECT_FALSE(StartImportRun(std::make_unique<ScriptedImport>(NewTarget(target), source, 3), L"x"));
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, L"Cannot read the file " + source + L"!");
        auto *item = static_cast<TOURMAP *>(GetCatalogue().FindByPath(kItemCacheList, target));
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->file.valid());
        auto list = ReadImported(target);
        EXPECT_TRUE(list.walked) << "a valid, empty cache list";
        EXPECT_TRUE(list.waypoints.empty());
    }
}

// The extension with every second letter in the other case, starting with lower case:
// "GPX" becomes "gPx".
std::wstring MixedCase(const wchar_t *extension)
{
    std::wstring out;
    for (size_t i = 0; extension[i]; ++i)
        out += static_cast<wchar_t>(i % 2 ? std::towupper(extension[i]) : std::towlower(extension[i]));
    return out;
}

std::wstring LowerCase(const wchar_t *extension)
{
    std::wstring out;
    for (size_t i = 0; extension[i]; ++i)
        out += static_cast<wchar_t>(std::towlower(extension[i]));
    return out;
}

// A file is accepted by its last extension: "archive.gpx.zip" counts as a zip and is refused in
// spite of the ".gpx" inside its name. A refused file must leave neither a target nor a catalogue
// entry.
TEST_F(ImportJobTest, TargetRules)
{
    struct Case {
        const wchar_t *name;
        bool started;
    } cases[] = {
        {L"notes.doc", false},
        {L"noextension", false},
        {L"archive.gpx.zip", false},
    };
    for (const Case &c : cases) {
        const std::wstring file = Write(c.name, "x");
        EXPECT_EQ(StartImport(file), c.started) << c.name;
        EXPECT_EQ(GetCatalogue().counts[kItemCacheList], 0) << c.name;
    }
    EXPECT_FALSE(FileExists(folder.File(L"notes.TUR")));

    // A list that is not there is reported, not made anew: every kind that is a list itself.
    for (const FileFormat &format : FileFormats()) {
        // A format without a reader is a list in itself and has nothing to convert. The formats
        // with a reader are covered by the next test.
        if (format.reader)
            continue;
        messages.messages.clear();
        // The name is only composed here and no such file is written, so the import meets a path
        // that does not exist.
        const std::wstring ghost = folder.File(L"ghost." + LowerCase(format.extension));
        EXPECT_FALSE(StartImport(ghost));
        // Comparing the whole vector also proves that there was one message and no second one.
        EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{L"Cannot read the file " + ghost + L"!"});
        EXPECT_FALSE(FileExists(folder.File(L"ghost.TUR")));
        // Both kinds of list are added up, because the missing file must not be entered as a cache
        // list or as a tour.
        EXPECT_EQ(GetCatalogue().counts[kItemCacheList] + GetCatalogue().counts[kItemTour], 0);
    }
}

TEST_F(ImportJobTest, EveryKindIsTakenWhateverTheCaseOfItsExtension)
{
    const uint32_t options = GetAppState().navigationOptions;
    // Moved four places on from the current default, wrapping round at the palette size, so that
    // the colour check below shows the option was really read at the time of the import.
    const int colour = (DefaultTrackColourIndex() + 4) % kPaletteSize;
    // The low four bits of navigationOptions hold the default track colour. The other bits are
    // kept, and the whole value is put back at the end because the state is shared with the tests
    // that run later.
    GetAppState().navigationOptions = (options & ~0xFu) | static_cast<uint32_t>(colour);
    // One waypoint in a file of every kind that has a reader.
    const std::map<std::wstring, const char *> oneWaypoint = {
        {L"GPX", "<gpx><wpt lat=\"48.1\" lon=\"11.5\"><name>A</name></wpt></gpx>"},
        {L"KML", "<kml><Folder><Placemark><name>A</name><Point><coordinates>11.5,48.1</coordinates></Point>"
                 "</Placemark></Folder></kml>"},
        {L"LOC", "<loc><waypoint><name id=\"A\">A</name><coord lat=\"48.1\" lon=\"11.5\"/></waypoint></loc>"},
        {L"TXT", "48.1, 11.5, 520, 0, 2026/12/18, 10:00:00, Geocache, A\r\n"
                 "48.2, 11.6, 500, 0, 2026/12/18, 11:00:00\r\n"},
    };
    for (const FileFormat &format : FileFormats()) {
        const std::wstring ext = format.extension;
        SCOPED_TRACE(std::string(ext.begin(), ext.end()));
        // Tries three spellings, for example "GPX", "gpx" and "gPx". The lookup has to return the
        // address of the table entry itself, not merely an equal entry.
        for (const std::wstring &variant : {ext, LowerCase(format.extension), MixedCase(format.extension)}) {
            EXPECT_TRUE(IsImportableFile(L"C:\\a\\b." + variant));
            EXPECT_EQ(FindFileFormat(variant), &format);
        }
        if (!format.reader)
            continue;  // a list itself: see TurFileIsRegisteredWithItsOwnFile
        EXPECT_NE(format.progressText, nullptr);
        const auto bytes = oneWaypoint.find(ext);
        // A format that gains a reader also needs a sample in the map above, or the test stops
        // here.
        ASSERT_NE(bytes, oneWaypoint.end()) << "no file of this kind to import";
        const std::wstring file = Write(L"Mixed." + MixedCase(format.extension), bytes->second);
        ASSERT_TRUE(RunImport(file));
        const MAP *item = GetCatalogue().FindByPath(kItemCacheList, TargetOf(file));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->type, kItemCacheList);
        EXPECT_EQ(item->colourIndex, colour) << "the default track colour";
        const auto list = ReadImported(TargetOf(file));
        // The TXT sample has two lines and still gives one waypoint: its second line has neither
        // symbol nor name and becomes a track point.
        EXPECT_EQ(list.waypoints.size(), 1u);
        EXPECT_EQ(list.timeMarks, 0) << "imported points are not marked with the import's time";
    }
    GetAppState().navigationOptions = options;
}

// Makes a list with an import, forgets it, and then opens it by its own name. The colour differs
// from the default, so finding it again shows that it came from the file.
TEST_F(ImportJobTest, TurFileIsRegisteredWithItsOwnFile)
{
    // A list made by an earlier import is opened as it is, not replaced, in its own colour.
    const int ownColour = (DefaultTrackColourIndex() + 3) % kPaletteSize;
    const std::wstring source = Write(L"old.src", "ab");
    const std::wstring tur = folder.File(L"old.TUR");
    auto target = OpenTourFile(nullptr, tur, ownColour, kItemCacheList, &GetCatalogue());
    ASSERT_TRUE(StartImportRun(std::make_unique<ScriptedImport>(std::move(target), source, 2), L"x"));
    ASSERT_TRUE(WaitForImports(60000));
    // Emptying the catalogue leaves the file on disk. The import below therefore has to register
    // it anew and cannot find the old item.
    DestroyCatalogue();

    // The name is given in lower case while the file was made as "old.TUR". The lookup further
    // down uses the capital spelling and must find the same item.
    EXPECT_TRUE(ImportFile(folder.File(L"old.tur")));
    // The sum over both lists must be 1, so the file may not be entered once as a cache list and
    // again as a tour.
    EXPECT_EQ(GetCatalogue().counts[kItemCacheList] + GetCatalogue().counts[kItemTour], 1);
    EXPECT_EQ(ReadImported(tur).waypoints.size(), 2u);
    const MAP *item = GetCatalogue().FindByPath(kItemCacheList, tur);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->colourIndex, ownColour);
}

// A file called only ".txt" or ".loc" has ".TUR" as its target. The two importers differ here: the
// text importer refuses and must leave an existing list alone, while the XML importer replaces
// that list.
TEST_F(ImportJobTest, FileNamedOnlyByItsExtension)
{
    // A list of that name exists already.
    const std::wstring bare = folder.File(L".TUR");
    ASSERT_TRUE(StartImportRun(std::make_unique<ScriptedImport>(NewTarget(bare), Write(L"bare.src", "ab"), 2), L"x"));
    ASSERT_TRUE(WaitForImports(60000));
    DestroyCatalogue();
    // Taken after the import has ended and its target is closed, so these are the final bytes that
    // the refused import must not change.
    const TourBytes before = ReadBytes(bare);

    // The TXT importer starts nothing for it, so nothing may be lost or listed either; it
    // says why.
    const std::wstring txt = Write(L".txt", "48.1, 11.5, 520, 0, 2026/12/18, 10:00:00, Geocache, A\r\n");
    messages.messages.clear();
    EXPECT_FALSE(StartImport(txt));
    EXPECT_EQ(MessageTexts(), std::vector<std::wstring>{txt + L" was not imported: the file has no name before its "
                                                              L"extension.\r\n\r\nThe list " + bare +
                                                        L" is unchanged."});
    EXPECT_EQ(ReadBytes(bare), before);
    EXPECT_EQ(GetCatalogue().counts[kItemCacheList], 0);

    // The XML kinds write their list under that name.
    ASSERT_TRUE(RunImport(Write(L".loc", "<loc><waypoint><name id=\"GC1\">One</name>"
                                         "<coord lat=\"48.1\" lon=\"11.5\"/></waypoint></loc>")));
    const auto list = ReadImported(bare);
    // The earlier list held two waypoints. Finding one shows that it was replaced and not added
    // to.
    ASSERT_EQ(list.waypoints.size(), 1u);
    EXPECT_NE(GetCatalogue().FindByPath(kItemCacheList, bare), nullptr);
}

TEST_F(ImportJobTest, TargetThatCannotBeWrittenEndsTheImportWithOneMessage)
{
    const std::wstring source = Write(L"full.src", std::string(50, 'x'));
    const std::wstring target = folder.File(L"full.TUR");
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto tour = NewTarget(target);
    // The pointer is taken before the tour is moved into the run. The item can still be used
    // afterwards because the catalogue keeps it.
    TOURMAP *item = tour->item;
    ASSERT_TRUE(StartImportRun(std::make_unique<ScriptedImport>(std::move(tour), source, 50, gate), L"x"));
    {
        // As a full disk would: every write to the target fails from now on.
        auto guard = item->Lock();
        // The swap is made under the item's lock because the reader writes through this same
        // handle. The writable handle has to be closed first: opening with FILE_SHARE_READ alone
        // fails while another handle with write access is open.
        item->file.Close();
        item->file.reset(CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                     nullptr));
        ASSERT_TRUE(item->file.valid());
    }
    // The gate opens only after the swap, so the very first waypoint already meets the failing
    // file and the count stays at 0.
    SetEvent(gate);
    ASSERT_TRUE(WaitForImports(60000));
    CloseHandle(gate);
    // The failing waypoint's own writes (its cell and its point) say so; the 49 left do not.
    const std::vector<std::wstring> texts = MessageTexts();
    // An empty vector must stop the test here, since back() and end() - 1 below need at least one
    // element.
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), L"The import ended early: only 0 track points and 0 waypoints/POI's were imported.")
        << "an import cut short never reads as complete";
    // Everything before the last message is a write error. One or two are accepted, and each must
    // name the target.
    const std::vector<std::wstring> errors(texts.begin(), texts.end() - 1);
    EXPECT_TRUE(!errors.empty() && errors.size() <= 2) << errors.size() << " write errors";
    for (const std::wstring &e : errors)
        EXPECT_EQ(e, L"Error while writing file " + target + L"!");
}

TEST_F(ImportJobTest, NoImportStartsWhileTheProgramExits)
{
    const std::wstring file = Write(L"late.txt", "48.1, 11.5, 520, 0, 2026/12/18, 10:00:00, Geocache, A\r\n");
    // The switch is global and outlives the test. The result is therefore stored and the refusal
    // lifted before anything is checked.
    RefuseNewImports(true);
    const bool started = StartImport(file);
    RefuseNewImports(false);
    EXPECT_FALSE(started);
    EXPECT_FALSE(FileExists(TargetOf(file)));
    EXPECT_EQ(GetCatalogue().counts[kItemCacheList], 0);
}

// The first import is held at its gate, so its target is certainly still being written when the
// second one is tried.
TEST_F(ImportJobTest, SecondImportOfTheSameTargetWaitsForTheFirst)
{
    const std::wstring source = Write(L"same.src", "abc");
    const std::wstring target = folder.File(L"same.TUR");
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(StartImportRun(std::make_unique<ScriptedImport>(NewTarget(target), source, 3, gate), L"x"));
    // The importer of the kind must not replace a file that a running import writes.
    EXPECT_FALSE(StartImport(folder.File(L"same.txt")));
    ASSERT_EQ(messages.messages.size(), 1u) << "the skipped file is named";
    EXPECT_EQ(messages.messages[0].text, target + L" is being written by another import; it is not imported again now.");
    SetEvent(gate);
    ASSERT_TRUE(WaitForImports(60000));
    CloseHandle(gate);
    EXPECT_EQ(ReadImported(target).waypoints.size(), 3u);
}

// Makes "walk.TUR" the current recording and then imports "walk.gpx", whose target has the same
// name. The import must be refused with a message that names the recording, and the bytes and the
// open tour must stay as they were.
TEST_F(ImportJobTest, RecordingFileIsNeverReplacedByAnImport)
{
    const std::wstring stem = folder.File(L"walk");
    auto tour = OpenTourFile(&GpsSnapshot(), stem + L".TUR", 0, kItemTour, &GetCatalogue());
    ASSERT_TRUE(tour && tour->item);
    // Handing the tour over is what makes it the current recording. Before that it is merely an
    // open file in the catalogue.
    SetCurrentOpenTour(std::move(tour));
    const auto before = ReadBytes(stem + L".TUR");
    const std::wstring gpx = Write(L"walk.gpx", "<gpx></gpx>");
    EXPECT_FALSE(StartImport(gpx));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_NE(messages.messages[0].text.find(L"walk.TUR"), std::wstring::npos);
    EXPECT_EQ(ReadBytes(stem + L".TUR"), before);
    EXPECT_NE(CurrentOpenTour(), nullptr);
}

// The first letter differs in case and lies outside ASCII, so a comparison that folds only A to Z
// would take the two names for different files.
TEST_F(ImportJobTest, RecordingIsRecognisedWhateverTheCaseOfItsLetters)
{
    // Recording "Übung.TUR"; the import of "übung.gpx" would write the same file.
    const std::wstring stem = folder.File(L"\u00dcbung");
    auto tour = OpenTourFile(&GpsSnapshot(), stem + L".TUR", 0, kItemTour, &GetCatalogue());
    ASSERT_TRUE(tour && tour->item);
    // Kept before the tour is moved away, so that the check at the end can tell whether the
    // recording still has the same item.
    MAP *recording = tour->item;
    SetCurrentOpenTour(std::move(tour));
    const auto before = ReadBytes(stem + L".TUR");
    const std::wstring gpx = Write(L"\u00fcbung.gpx", "<gpx></gpx>");
    // Either result of ImportFile is accepted. What must not happen is that it reports success
    // while an import is running.
    EXPECT_FALSE(ImportFile(gpx) && RunningImports() > 0);
    ASSERT_TRUE(WaitForImports(60000));
    ASSERT_EQ(messages.messages.size(), 1u) << "the refusal is said";
    EXPECT_NE(messages.messages[0].text.find(L"being recorded"), std::wstring::npos);
    EXPECT_EQ(ReadBytes(stem + L".TUR"), before) << "the recording is intact";
    ASSERT_NE(CurrentOpenTour(), nullptr);
    EXPECT_EQ(CurrentOpenTour()->item, recording);
    int listed = 0;
    // All lists are walked, not just the one for tours, because a wrongly started import would add
    // its item to the cache lists.
    for (int list = 0; list < kCatalogueLists; ++list)
        for (MAP *m = GetCatalogue().heads[list]; m; m = m->next)
            listed += path::SameText(m->path, stem + L".TUR") ? 1 : 0;
    EXPECT_EQ(listed, 1) << "one catalogue item for one file";
}

// The quit is posted before the wait. If the wait handles messages it will meet the quit, and must
// leave it for the program's own loop with the exit code unchanged.
TEST_F(ImportJobTest, WaitingForImportsKeepsTheQuitOfTheMessageLoop)
{
    const std::wstring source = Write(L"quit.src", std::string(20, 'x'));
    ASSERT_TRUE(StartImportRun(std::make_unique<ScriptedImport>(NewTarget(folder.File(L"quit.TUR")), source, 20),
                               L"x"));
    PostQuitMessage(7);
    ASSERT_TRUE(WaitForImports(60000));
    MSG msg{};
    // PM_REMOVE also takes the quit off the queue, so that it does not reach the message loops of
    // later tests.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit was swallowed";
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(ImportJobTest, ImportCommandImportsEveryChosenFile)
{
    const std::wstring a = Write(L"a.txt", "48.1, 11.5, 520.25, 3.5, 2026/12/18, 10:00:00, Geocache, A\r\n");
    const std::wstring b = Write(L"b.txt", "48.2, 11.6, 500, 0, 2026/12/18, 11:00:00\r\n");
    ui::FileDialogRequest seen;
    // The hook answers in place of the dialog and records the request it was given. It refers to
    // locals of this test and has to be removed before they go out of scope.
    ui::SetFileDialogHook([&](const ui::FileDialogRequest &r) {
        seen = r;
        // The pointer for the chosen filter is optional. Writing 2 here plays a user who picks the
        // second filter, which the job must then remember.
        if (r.chosenFilterIndex)
            *r.chosenFilterIndex = 2;
        return std::vector<std::wstring>{a, b};
    });
    ImportFiles(nullptr);
    ASSERT_TRUE(WaitForImports(60000));
    ui::SetFileDialogHook({});

    EXPECT_FALSE(seen.save);
    EXPECT_TRUE(seen.multiSelect);
    EXPECT_EQ(seen.caption, L"Select file");
    // Descriptions and patterns alternate, separated by line breaks. The check against the format
    // table looks for a pattern with a break on both sides, so "*.gpx" inside the combined first
    // entry does not count as an entry of its own.
    EXPECT_EQ(seen.filter, L"Importable files (GPX, KML, LOC, TXT)\n*.gpx;*.kml;*.loc;*.txt\n"
                           L"TUR files\n*.tur\nTXT files\n*.txt\nGPX files\n*.gpx\nKML files\n*.kml\nLOC files\n*.loc\n"
                           L"All files\n*.*\n\n");
    EXPECT_EQ(seen.filterIndex, 1u) << "it opens on every importable file";
    EXPECT_EQ(GetImportJob().filterIndex, 2u) << "the filter is remembered for the next time";
    // The dialog offers every kind of the format table.
    for (const FileFormat &format : FileFormats())
        EXPECT_NE(seen.filter.find(L"\n*." + LowerCase(format.extension) + L"\n"), std::wstring::npos)
            << std::wstring(format.extension);

    const auto listA = ReadImported(TargetOf(a));
    ASSERT_EQ(listA.waypoints.size(), 1u);
    EXPECT_EQ(listA.waypoints[0].name, L"A");
    const auto listB = ReadImported(TargetOf(b));
    // The line in "b.txt" ends after the time. Without symbol and name it is read as a track
    // point, not as a waypoint.
    EXPECT_EQ(listB.trackPoints.size(), 1u);
    EXPECT_EQ(messages.messages.size(), 2u) << "one counts message per file";
}

// The second run finds a target that exists and is already in the catalogue. It must neither add
// to the old waypoints nor enter a second item.
TEST_F(ImportJobTest, ImportingAgainReplacesTheEarlierList)
{
    const std::wstring file = Write(L"again.txt", "48.1, 11.5, 520, 0, 2026/12/18, 10:00:00, Geocache, A\r\n");
    ASSERT_TRUE(RunImport(file));
    ASSERT_TRUE(RunImport(file));
    EXPECT_EQ(ReadImported(TargetOf(file)).waypoints.size(), 1u);
    EXPECT_EQ(GetCatalogue().counts[kItemCacheList], 1) << "one item for the list";
}

// Writes the same waypoints by two routes and compares the files. The import uses WriteWaypoint.
// The other route appends a point, adds the extra record for the symbol and then sets the name and
// description.
TEST_F(ImportJobTest, WaypointBytesAreThoseOfAppendingThePoiAndChangingItsTexts)
{
    const std::wstring source = Write(L"bytes.src", "abc");
    const std::wstring fast = folder.File(L"fast.TUR");
    ASSERT_TRUE(StartImportRun(std::make_unique<ScriptedImport>(NewTarget(fast), source, 3), L"x"));
    ASSERT_TRUE(WaitForImports(60000));

    // The same three waypoints the long way.
    const std::wstring slow = folder.File(L"slow.TUR");
    auto tour = NewTarget(slow);
    ASSERT_TRUE(tour->item->file.valid());
    tour->timeMarks = 0;
    for (int i = 0; i < 3; ++i) {
        // These values must stay equal to those in ScriptedImport::Read, because the test compares
        // the files byte by byte.
        TourPointRecord p;
        p.longitude = importtest::Units(11.5 + i * 0.001);
        p.latitude = importtest::Units(48.1);
        p.altitude = 52025;
        p.time = TourTimeFromCalendar(2026, 12, 18, 10, 0, i);
        ASSERT_EQ(AppendPoint(*tour, 0, 0, 0, 0, true, kPointIsolated, &p, true), 1);
        // The point just appended takes up the last 36 bytes, so a file of 1036 bytes has it at
        // offset 1000. The offset must be taken now, since the next call makes the file longer.
        const int32_t at = static_cast<int32_t>(TourFileSize(tour->item->file.get()) - 36);
        ASSERT_TRUE(AppendPoiExtra(tour->item, i == 0 ? "" : "Traditional Cache", 0, 0, 0, false));
        const std::wstring name = L"GC" + std::to_wstring(i);
        ASSERT_TRUE(ChangePoiTexts(tour->item, at, name, i == 1 ? L"Line\r\nTwo" : L""));
    }
    // Closed before the file is read back, as the import does with its own target.
    CloseTour(*tour);

    const auto a = ReadImported(fast), b = ReadImported(slow);
    ASSERT_EQ(a.waypoints.size(), 3u);
    ASSERT_EQ(b.waypoints.size(), 3u);
    // Both lists must have their first waypoint at the same offset, because the comparison uses
    // one start position for both files.
    ASSERT_EQ(a.waypoints[0].offset, b.waypoints[0].offset);
    const TourBytes fastBytes = ReadBytes(fast), slowBytes = ReadBytes(slow);
    const size_t from = static_cast<size_t>(a.waypoints[0].offset);
    // The sizes are compared first because this form of std::equal has no end for the second range
    // and would read past a shorter file. The bytes before the first waypoint are not compared.
    EXPECT_TRUE(fastBytes.size() == slowBytes.size() &&
                std::equal(fastBytes.begin() + from, fastBytes.end(), slowBytes.begin() + from));
}

TEST_F(ImportJobTest, DemoSampleBecomesSixCaches)
{
    // Without the variable the sample is looked for below the current directory.
    const char *root = std::getenv("HALVERN_SOURCE");
    std::ifstream in(std::string(root ? root : ".") + "/samples/demo-caches.gpx", std::ios::binary);
    const std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as an empty string. This stops the test here instead of
    // at a confusing count later on.
    ASSERT_FALSE(sample.empty());
    const std::wstring file = Write(L"demo-caches.gpx", sample);
    ASSERT_TRUE(RunImport(file));
    const auto list = ReadImported(TargetOf(file));
    ASSERT_EQ(list.waypoints.size(), 6u);
    EXPECT_EQ(list.waypoints[0].name, L"Fountain Steps");
    EXPECT_EQ(list.waypoints[0].symbol, "Geocache");
    EXPECT_NE(list.waypoints[0].description.find(L"HINT: Under the loose stone"), std::wstring::npos);
    EXPECT_EQ(list.note, L"A few made-up caches along the demo walk through the town centre.");
    // Along the simulated walk, which starts at 48.137 N 11.575 E.
    for (const auto &w : list.waypoints) {
        // The tolerance allows latitudes from 48.13 to 48.15 and longitudes from 11.57 to 11.59.
        EXPECT_NEAR(w.point.latitude, importtest::Units(48.14), importtest::Units(0.01));
        EXPECT_NEAR(w.point.longitude, importtest::Units(11.58), importtest::Units(0.01));
    }
}

// A GPX file of `count` waypoints; without its end when `whole` is false.
std::string ManyWaypoints(int count, bool whole)
{
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.0\">\n";
    // Starting at 100000 keeps the fraction at six digits: the first waypoint lies at 48.100000
    // and number 1999 at 48.101999. The names count from HV0, so the last of 2000 is HV1999.
    for (int i = 0; i < count; ++i)
        gpx += " <wpt lat=\"48." + std::to_string(100000 + i) + "\" lon=\"11.5\"><name>HV" + std::to_string(i) +
               "</name><sym>Geocache</sym></wpt>\n";
    if (whole)
        gpx += "</gpx>\n";
    return gpx;
}

// Caches of a pocket query spread over many cells, now and then back in an earlier one, with
// descriptions, hints and waypoints without texts: a batch of the writer starts and ends cells.
std::string SpreadCaches(int count)
{
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx version=\"1.0\" "
                      "xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0/1\">\n";
    for (int i = 0; i < count; ++i) {
        // The remainders jump about instead of rising: i = 1 gives 48.11, i = 2 gives 49.22 and i
        // = 3 falls back to 47.30. The small term in i shifts caches that share a remainder
        // slightly apart. Latitudes stay between 47 and just above 50, longitudes between 9 and
        // 13.4.
        const double lat = 47.0 + (i * 37 % 101) * 0.03 + i * 1e-6;
        const double lon = 9.0 + (i * 53 % 89) * 0.05;
        const std::string n = std::to_string(i);
        gpx += " <wpt lat=\"" + std::to_string(lat) + "\" lon=\"" + std::to_string(lon) + "\"><time>2026-12-" +
               std::to_string(1 + i % 28) + "T10:00:00Z</time><name>SP" + n + "</name>";
        // One cache in seven has no symbol: numbers 3, 10, 17 and so on.
        if (i % 7 != 3)
            gpx += "<sym>" + std::string(i % 2 ? "Geocache" : "Geocache Found") + "</sym>";
        // One cache in five has no title, description or hint and keeps its plain name, such as
        // SP10. The others are stored under their title, which
        // CancelledImportKeepsTheSameBytesWritingWhileParsing relies on. The descriptions vary in
        // length by up to 299 letters, and the two escaped bytes are one UTF-8 letter.
        if (i % 5 != 0) {
            gpx += "<groundspeak:cache><groundspeak:name>Cache \xC3\xA4 " + n +
                   "</groundspeak:name><groundspeak:long_description>Line one\nline two &amp; " +
                   std::string(static_cast<size_t>(i % 300), 'x') +
                   "</groundspeak:long_description><groundspeak:encoded_hints>Hint " + n +
                   "</groundspeak:encoded_hints></groundspeak:cache>";
        }
        gpx += "</wpt>\n";
    }
    return gpx + "</gpx>\n";
}

TEST_F(ImportJobTest, CancelEndsAnImportWhoseSourceStallsAndKeepsWhatWasRead)
{
    // The earlier list of the name.
    ASSERT_TRUE(RunImport(Write(L"stall.txt", "48.1, 11.5, 520, 0, 2026/12/18, 10:00:00, Geocache, A\r\n")));
    const std::wstring target = folder.File(L"stall.TUR");
    ASSERT_EQ(ReadImported(target).waypoints.size(), 1u);
    messages.messages.clear();

    StalledSource stalled;
    const std::wstring source = folder.File(L"stall.gpx");
    // The text lacks its closing tag and the pipe stays open, so the parser has to ask for more
    // after the last waypoint.
    ASSERT_TRUE(stalled.Create(source, ManyWaypoints(2000, false)));
    ASSERT_TRUE(StartImport(source));
    // Until the last waypoint the pipe gave is written; then the reader waits for more.
    const std::wstring written = ImportWritePath(target);
    const DWORD start = GetTickCount();
    // Polls until the last waypoint has reached the disk, for at most 30 seconds. The unsigned
    // subtraction stays right even when the tick count wraps round.
    while (!HoldsName(written, L"HV1999") && GetTickCount() - start < 30000)
        Sleep(5);
    ASSERT_TRUE(HoldsName(written, L"HV1999")) << "the import did not read the pipe";
    EXPECT_EQ(RunningImports(), 1) << "the source stalls: the import waits";
    AbortImports(false);  // as the progress window's Cancel does
    // The source is released only after this wait, so an import that ends here was ended by the
    // cancel and not by the end of its data.
    EXPECT_TRUE(WaitForImports(10000)) << "a stalled read kept the import from ending";
    stalled.Release();

    ASSERT_FALSE(messages.messages.empty());
    EXPECT_EQ(messages.messages.back().text, L"0 track points and 2000 waypoints/POI's imported!");
    const auto list = ReadImported(target);
    EXPECT_TRUE(list.walked);
    EXPECT_EQ(list.waypoints.size(), 2000u) << "a cancelled import keeps what it read, in place of the old list";
    EXPECT_FALSE(FileExists(written));
}

// Gives every import the same time, so that two runs made one after the other can be compared byte
// by byte.
TourTime FixedClock()
{
    return TourTimeFromCalendar(2026, 12, 18, 10, 0, 0);
}

// The writer thread that writes while the parser reads on gives the bytes that writing each
// waypoint at once gives, for the fixtures and a generated list (the header's attributes,
// which hold the wall-clock date of the list, aside).
TEST_F(ImportJobTest, WritingWhileParsingGivesTheSameBytes)
{
    struct Source {
        const char *name;
        std::string bytes;
    };
    // The two cut sources end early. The one shortened with substr stops at a fixed byte, wherever
    // that falls in the markup, so input that breaks off must give equal lists as well.
    std::vector<Source> sources = {{"generated.gpx", ManyWaypoints(3000, true)},
                                   {"cut.gpx", ManyWaypoints(500, false)},
                                   {"spread.gpx", SpreadCaches(2500)},
                                   {"spread_cut.gpx", SpreadCaches(700).substr(0, 150000)}};
    for (const char *fixture : {"gpx/pocket_query_10.gpx", "gpx/pocket_query_11.gpx", "gpx/handheld_marks.gpx",
                                "gpx/track_only.gpx", "loc/geocaches.loc", "loc/broken_middle.loc"}) {
        const std::string f = fixture;
        sources.push_back({fixture, importtest::DataFile(f)});
        ASSERT_FALSE(sources.back().bytes.empty()) << fixture;
    }
    SetTourClock(&FixedClock);
    for (const Source &source : sources) {
        SCOPED_TRACE(source.name);
        const std::string name = source.name;
        // Takes the extension from the last dot, so "gpx/pocket_query_10.gpx" becomes ".gpx". The
        // folder part must not get into the name of the file written for the import.
        const std::wstring ext(name.begin() + static_cast<std::ptrdiff_t>(name.rfind('.')), name.end());
        TourBytes lists[2];
        size_t counts[2] = {};
        for (int overlap = 0; overlap < 2; ++overlap) {
            // Pass 0 writes each waypoint at once and pass 1 uses the writer thread. The files are
            // named "same0" and "same1", so neither pass replaces the other's list.
            SetImportWriteOverlap(overlap == 1);
            const std::wstring file = Write(L"same" + std::to_wstring(overlap) + ext, source.bytes);
            ASSERT_TRUE(RunImport(file));
            lists[overlap] = ReadBytes(TargetOf(file));
            counts[overlap] = ReadImported(TargetOf(file)).waypoints.size();
        }
        // The setting is global, so overlapping is switched on again before the checks that could
        // end the test.
        SetImportWriteOverlap(true);
        ASSERT_GT(lists[0].size(), static_cast<size_t>(kOffsetBox));
        EXPECT_EQ(counts[0], counts[1]);
        std::fill(lists[0].begin() + kOffsetAttributes, lists[0].begin() + kOffsetBox, 0);
        std::fill(lists[1].begin() + kOffsetAttributes, lists[1].begin() + kOffsetBox, 0);
        EXPECT_TRUE(lists[0] == lists[1]) << "the lists differ (" << lists[0].size() << " and " << lists[1].size()
                                          << " bytes)";
    }
    SetTourClock(nullptr);
}

// A cancelled import keeps what it read, walkable and the same bytes whichever way it was
// written: the source stalls after its first waypoints, the import is cancelled there.
TEST_F(ImportJobTest, CancelledImportKeepsTheSameBytesWritingWhileParsing)
{
    const std::string given = SpreadCaches(1200).substr(0, 400000);
    // The cut may fall inside a waypoint, so the last closing tag marks the last complete one.
    // Searching backwards from there finds the name that belongs to it.
    const size_t lastEnd = given.rfind("</wpt>");
    ASSERT_NE(lastEnd, std::string::npos);
    const size_t lastName = given.rfind("<name>SP", lastEnd);
    // The 8 skips the text "<name>SP", and stoi stops at the next tag: "<name>SP412</name>" gives
    // 412.
    const int last = std::stoi(given.substr(lastName + 8));
    // The name a list stores: the cache's title where there is one.
    const std::wstring lastStored = last % 5 ? L"Cache \u00e4 " + std::to_wstring(last) : L"SP" + std::to_wstring(last);
    SetTourClock(&FixedClock);
    TourBytes lists[2];
    size_t counts[2] = {};
    for (int overlap = 0; overlap < 2; ++overlap) {
        SCOPED_TRACE(overlap);
        SetImportWriteOverlap(overlap == 1);
        messages.messages.clear();
        StalledSource stalled;
        const std::wstring source = folder.File(L"cancel" + std::to_wstring(overlap) + L".gpx");
        ASSERT_TRUE(stalled.Create(source, given));
        ASSERT_TRUE(StartImport(source));
        const std::wstring target = TargetOf(source);
        const DWORD start = GetTickCount();
        // Waits until the last complete waypoint is in the file, so that both passes are cancelled
        // after the same input has been handled.
        while (!HoldsName(target, lastStored) && GetTickCount() - start < 30000)
            Sleep(5);
        ASSERT_TRUE(HoldsName(target, lastStored)) << "the import did not read the pipe";
        AbortImports(false);
        EXPECT_TRUE(WaitForImports(10000));
        stalled.Release();
        const auto list = ReadImported(target);
        EXPECT_TRUE(list.walked);
        counts[overlap] = list.waypoints.size();
        ASSERT_FALSE(list.waypoints.empty());
        EXPECT_EQ(list.waypoints.back().name, lastStored) << "the last waypoint given is in the list";
        lists[overlap] = ReadBytes(target);
    }
    SetImportWriteOverlap(true);
    SetTourClock(nullptr);
    EXPECT_EQ(counts[0], counts[1]);
    // The caches are numbered from 0, so a last number of 412 means 413 waypoints.
    EXPECT_EQ(counts[0], static_cast<size_t>(last + 1));
    ASSERT_GT(lists[0].size(), static_cast<size_t>(kOffsetBox));
    ASSERT_GT(lists[1].size(), static_cast<size_t>(kOffsetBox));
    std::fill(lists[0].begin() + kOffsetAttributes, lists[0].begin() + kOffsetBox, 0);
    std::fill(lists[1].begin() + kOffsetAttributes, lists[1].begin() + kOffsetBox, 0);
    EXPECT_TRUE(lists[0] == lists[1]) << "the lists differ (" << lists[0].size() << " and " << lists[1].size()
                                      << " bytes)";
}

// A disk that fills up in the middle of a GPX import, written both ways: the write error is
// said once, the counts say the import ended early, and the list holds exactly the waypoints
// counted, walkable.
TEST_F(ImportJobTest, DiskFullDuringTheImportKeepsTheWaypointsCounted)
{
    const std::string gpx = SpreadCaches(3000);
    for (int overlap = 0; overlap < 2; ++overlap) {
        SCOPED_TRACE(overlap);
        SetImportWriteOverlap(overlap == 1);
        messages.messages.clear();
        // Atomic because the writes do not have to come from the thread that runs the test.
        std::atomic<int64_t> room{400000};
        // The hook lets a write through as long as room is left and fails it otherwise. The amount
        // is subtracted even when the write fails, so the disk stays full: with 100 bytes left, a
        // write of 36 passes, one of 80 brings the rest to -16 and fails, and a later one of 4
        // fails too.
        SetTourWriteHook([&room](uint32_t bytes) {
            return (room -= bytes) >= 0 ? int64_t{bytes} : int64_t{-1};
        });
        const std::wstring file = Write(L"full" + std::to_wstring(overlap) + L".gpx", gpx);
        const bool started = RunImport(file);
        // The hook refers to a variable of this pass and must be gone before the pass ends. The
        // result is checked only afterwards, because a failing ASSERT leaves the function at once.
        SetTourWriteHook({});
        SetImportWriteOverlap(true);
        ASSERT_TRUE(started);
        const auto list = ReadImported(TargetOf(file));
        EXPECT_TRUE(list.walked);
        // Some waypoints but not all of them: this shows that the disk filled up in the middle of
        // the list, not before it or after it.
        EXPECT_GT(list.waypoints.size(), 0u);
        EXPECT_LT(list.waypoints.size(), 3000u);
        const std::vector<std::wstring> texts = MessageTexts();
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0], L"Error while writing file " + TargetOf(file) + L"!");
        // The number in the message is compared with the waypoints read back from the file, so a
        // waypoint that was only partly written must not be counted.
        EXPECT_EQ(texts[1], L"The import ended early: only 0 track points and " +
                                std::to_wstring(list.waypoints.size()) + L" waypoints/POI's were imported.");
    }
}

TEST(ProgressWindowTest, BarTextAndClosing)
{
    auto record = OpenProgress(std::wstring(300, L'a'), nullptr);
    ASSERT_NE(record->window, nullptr);
    EXPECT_EQ(record->text.size(), 259u) << "long texts are cut";
    EXPECT_EQ(record->templateId, 190u);
    EXPECT_EQ(FindProgress(record->window), record);
    HWND bar = GetDlgItem(record->window, IDC_PROGRESS_BAR);
    ASSERT_NE(bar, nullptr);
    // With FALSE the message returns the upper limit of the range, so a percentage can be used
    // directly as the position.
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);

    struct Step {
        uint32_t percent;
        int shown;
    } steps[] = {{0, 0}, {42, 42}, {100, 100}, {150, 100}, {0xFFFFFFFFu, 100}};
    // Values above 100 are held at 100. The largest unsigned value is included because it would
    // turn into -1 if it were treated as a signed number.
    for (const Step &s : steps) {
        SetProgress(s.percent, *record);
        MSG msg;
        // The queue is emptied before the bar is asked, so that an update that was posted has
        // arrived.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), s.shown) << s.percent;
    }

    // The handle is kept in a local so that the checks after closing still have the old value,
    // whatever the record holds by then.
    HWND window = record->window;
    CloseProgress(*record);
    EXPECT_EQ(record->closed.load(), 0u) << "closing is posted";
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    // The flag changes only once the queue has been handled. An owner that needs the window gone
    // must let messages run after CloseProgress.
    EXPECT_EQ(record->closed.load(), 1u);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(FindProgress(window), nullptr);
    SetProgress(50, *record);  // after the window is gone: nothing happens
}

// Cancel and close requests call the owner's onCancel and leave the window open. Only
// UM_CLOSEPROGRESS, sent at the end, takes it away.
TEST(ProgressWindowTest, EscapeAndClosingAskTheOwnerToStop)
{
    auto record = OpenProgress(L"Importing GPX file...", nullptr);
    ASSERT_NE(record->window, nullptr);
    int asked = 0;
    record->onCancel = [&] { ++asked; };
    SendMessageW(record->window, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(asked, 1);
    SendMessageW(record->window, WM_CLOSE, 0, 0);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(IsWindow(record->window)) << "the owner closes it when it has stopped";
    // The OK command, which Enter gives in a dialog, must not count as a request to stop.
    SendMessageW(record->window, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(asked, 2);

    // Escape as the message loop sees it, on the bar that has the focus.
    MSG msg{};
    // The key message is addressed to the bar, a child of the progress window. The handler has to
    // find the record from the child, not just from the window itself.
    msg.hwnd = GetDlgItem(record->window, IDC_PROGRESS_BAR);
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_ESCAPE;
    EXPECT_TRUE(HandleProgressKeys(msg));
    EXPECT_EQ(asked, 3);
    // A message without a window belongs to no progress window. The handler must return false so
    // that the loop goes on with it.
    msg.hwnd = nullptr;
    EXPECT_FALSE(HandleProgressKeys(msg));

    HWND window = record->window;
    SendMessageW(window, UM_CLOSEPROGRESS, 0, 0);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(ImportJobTest, CancellingTheProgressWindowStopsTheImport)
{
    const std::wstring source = Write(L"cancel.src", std::string(1000, 'x'));
    const std::wstring target = folder.File(L"cancel.TUR");
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_TRUE(StartImportRun(std::make_unique<ScriptedImport>(NewTarget(target), source, 1000, gate), L"x"));
    HWND progress = nullptr;
    // The search covers the top-level windows of the calling thread, so the import must have
    // opened its progress window on the thread that started it. The callback cannot capture
    // anything, so the handle found is passed back through the parameter, and FALSE ends the
    // search.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM lp) -> BOOL {
            if (!FindProgress(w))
                return TRUE;
            *reinterpret_cast<HWND *>(lp) = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&progress));
    ASSERT_NE(progress, nullptr);
    // Cancelled while the reader still waits at the gate. Its loop finds the cancel before the
    // first read, which is why the message below counts 0 waypoints.
    SendMessageW(progress, WM_COMMAND, IDCANCEL, 0);
    SetEvent(gate);
    ASSERT_TRUE(WaitForImports(60000));
    CloseHandle(gate);
    EXPECT_FALSE(IsWindow(progress));
    ASSERT_EQ(messages.messages.size(), 1u) << "a cancelled import still reports what it wrote";
    EXPECT_EQ(messages.messages[0].text, L"0 track points and 0 waypoints/POI's imported!");
}

}  // namespace
