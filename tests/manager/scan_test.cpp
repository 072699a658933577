// Filling the catalogue from real folder trees, the start-up migration and the rescans.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "manager/scan.h"
#include "manager/tree_state.h"
#include "tests/manager/manager_support.h"
#include "tests/settings/registry_fixture.h"
#include "tours/tourmap.h"

using namespace mgrtest;

namespace {

// Walks the linked list that CatalogueListOf picks for the type and gathers the names. The set
// drops order and repeats, so a file listed twice would not show here; tests about double listing
// compare counts instead.
std::set<std::wstring> Names(int type)
{
    std::set<std::wstring> names;
    for (MAP *m = GetCatalogue().heads[CatalogueListOf(type)]; m; m = m->next)
        names.insert(m->name);
    return names;
}

// RecordingStart, Version 9 and two points: a file of the layout before the header block.
TourBytes OldLayoutFile()
{
    // The first word record takes 8 bytes, and no attribute block follows it. The migration test
    // relies on both: it looks for the new header at offset 8 and for the rest of these bytes
    // behind it.
    TourBytes b;
    AppendWordRecord(b, kTagRecordingStart, 77);
    AppendWordRecord(b, kTagVersion, 9);
    for (int i = 0; i < 2; ++i) {
        TourPointRecord p;
        p.flags = i;
        p.longitude = 1000 + i;
        p.latitude = 2000 + i;
        AppendPointRecord(b, p);
    }
    return b;
}

class Scan : public ManagerTest {};

// One tree holds each rule of the walk. Both spellings of the extension count, and the item name
// loses it. A file named OSM is listed, while folders whose name begins with OSM in either case
// are skipped with all that lies below them.
TEST_F(Scan, FolderTreeGivesExactlyTheExpectedItems)
{
    const std::wstring root = dir.Path();
    MakeList(root + L"\\trip.tur");
    MakeList(root + L"\\OSM.TUR");
    // This is a valid list whose name ends in .bak, so only the extension can keep it out;
    // notes.txt fails on both name and content.
    WriteBytes(root + L"\\trip.tur.bak", ListFile(true, true));
    WriteBytes(root + L"\\notes.txt", TourBytes{1, 2, 3});
    // The two flags are the kind and the header's visibility: true gives a cache list and false a
    // tour, and the second one becomes the visible value checked below.
    MakeList(root + L"\\Caches\\Harz\\Brocken.TUR", true, false);
    MakeList(root + L"\\Caches\\Rund um Ulm.TUR");
    MakeList(root + L"\\Walks\\Sunday.tur", false, true);
    MakeList(root + L"\\OSMtiles\\hidden.tur");
    MakeList(root + L"\\OSMtiles\\deeper\\hidden2.tur");
    MakeList(root + L"\\osm\\lower.tur");
    MakeList(root + L"\\Busy\\locked.TUR");
    WriteBytes(root + L"\\Old\\ancient.TUR", OldLayoutFile());
    CreateFolders(root + L"\\Old");
    WriteBytes(root + L"\\Old\\ancient.TUR", OldLayoutFile());
    // Share mode 0 makes other opens of this file fail until the handle is closed. The handle
    // therefore has to stay open across the scan, and "locked" must be missing from the expected
    // names.
    HANDLE held = CreateFileW((root + L"\\Busy\\locked.TUR").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    SetSearchPaths({root});
    ScanCatalogue(GetCatalogue(), nullptr);
    CloseHandle(held);

    // Sets are compared whole, so a surplus item such as "hidden" or "lower" fails the test just
    // as a missing one does.
    EXPECT_EQ(Names(kItemCacheList), (std::set<std::wstring>{L"trip", L"OSM", L"Brocken", L"Rund um Ulm"}));
    // "ancient" has no header flag that makes it a cache list, so it is expected among the tours.
    EXPECT_EQ(Names(kItemTour), (std::set<std::wstring>{L"Sunday", L"ancient"}));
    EXPECT_EQ(GetCatalogue().scanned, 1u);

    MAP *brocken = CacheList(L"Brocken");
    ASSERT_NE(brocken, nullptr);
    EXPECT_EQ(brocken->path, root + L"\\Caches\\Harz\\Brocken.TUR") << "no doubled separator";
    EXPECT_EQ(brocken->visible, 0);
    EXPECT_EQ(CacheList(L"trip")->visible, 1);
    EXPECT_EQ(CacheList(L"trip")->filePresent, 1u);

    // The date is the file's creation date, day first.
    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t today[16];
    // The precision in %2.2d pads with zeros, so day 5 of month 3 reads 05/03 and not 5/3. Day,
    // month and year take their values from the local time, as the list's date text must.
    swprintf(today, 16, L"%2.2d/%2.2d/%4.4d", now.wDay, now.wMonth, now.wYear);
    EXPECT_EQ(CacheList(L"trip")->dateText, today);

    MAP *ancient = GetCatalogue().FindByName(kItemTour, L"ancient");
    ASSERT_NE(ancient, nullptr);
    EXPECT_EQ(ancient->visible, 0) << "an old header is listed hidden";
    EXPECT_EQ(ancient->defaultVisible, 0);
}

TEST_F(Scan, RescanDoesNotListAFileTwiceAndDropsWhatIsGone)
{
    MakeList(dir.File(L"a.TUR"));
    MakeList(dir.File(L"b.TUR"));
    SetSearchPaths({dir.Path(), dir.Path()});
    ScanCatalogue(GetCatalogue(), nullptr);
    // The count is checked rather than Names, because a set would hide the second entry for the
    // same file.
    EXPECT_EQ(GetCatalogue().counts[kItemCacheList], 2) << "a folder named twice lists its files once";
    DeleteFileW(dir.File(L"b.TUR").c_str());
    // The second scan runs on a catalogue that is already filled. It must drop "b", whose file is
    // gone, and keep "a" without adding it again.
    ScanCatalogue(GetCatalogue(), nullptr);
    EXPECT_EQ(Names(kItemCacheList), (std::set<std::wstring>{L"a"}));
}

TEST_F(Scan, PreviouslySelectedListIsSelectedAgain)
{
    MakeList(dir.File(L"Caches.TUR"));
    MakeList(dir.File(L"Other.TUR"));
    SetSearchPaths({dir.Path()});
    ScanCatalogue(GetCatalogue(), nullptr);
    // The selection is made between two scans, so the second one has to bring it over to the items
    // it leaves in the catalogue.
    SelectList(CacheList(L"Caches"));
    ScanCatalogue(GetCatalogue(), nullptr);
    ASSERT_NE(GetGuidanceState().selectedList, nullptr);
    // CacheList looks the item up after the rescan, so the comparison demands the item listed now.
    // A selection still pointing at an item of the earlier scan would fail if the scan had
    // replaced it.
    EXPECT_EQ(GetGuidanceState().selectedList, CacheList(L"Caches"));
    EXPECT_EQ(GetGuidanceState().navigatedList, CacheList(L"Caches"));
}

TEST_F(Scan, StoredFolderStateHidesListsAndAnEmptyValueKeepsTheHeaders)
{
    MakeList(dir.File(L"Shown\\a.TUR"), true, true);
    MakeList(dir.File(L"Off\\b.TUR"), true, true);
    MakeList(dir.File(L"Off\\c.TUR"), true, false);
    SetSearchPaths({dir.Path()});
    ScanCatalogue(GetCatalogue(), nullptr);
    // Nothing is stored for the folders at this point, so the visibility comes from each file's
    // header: 1 for a and b, 0 for c.
    EXPECT_EQ(CacheList(L"a")->visible, 1);
    EXPECT_EQ(CacheList(L"b")->visible, 1);
    EXPECT_EQ(CacheList(L"c")->visible, 0);

    // The stored state of the folder "Off" below the test's folder.
    std::wstring stored;
    std::wstring rest = dir.Path();
    // A file name is appended because RootLabelOf expects the path of a file. For a folder on
    // drive C the label is "C:", and every level built here is visible and expanded, so none of
    // them hides a list by itself.
    TreeStateEntry root{RootLabelOf(rest + L"\\x"), true, true, {}};
    TreeStateEntry *at = &root;
    // One past the separator after the root label: with C:\Temp\t1 the label has 2 characters and
    // the first folder name starts at 3.
    size_t start = root.label.size() + 1;
    // Adds one level for each folder name. With C:\Temp\t1, "Temp" is cut at 7 and "t1" at the
    // end, 9; start then becomes 10 and the loop ends.
    while (start < rest.size()) {
        size_t cut = rest.find(L'\\', start);
        if (cut == std::wstring::npos)
            cut = rest.size();
        at->children.push_back({rest.substr(start, cut - start), true, true, {}});
        // The pointer into the vector stays valid because the loop gives each level a single child
        // and then moves down. A further push_back at the same level could move the elements.
        at = &at->children.back();
        start = cut + 1;
    }
    at->children.push_back({L"Off", false, false, {}});
    TreeState state;
    // This copies the whole tree, so it has to come after "Off" has been added; later changes
    // through the pointer would not reach the copy.
    state.entries.push_back(root);
    ASSERT_TRUE(WriteTreeState(L"PMan", FormatTreeState(state)));
    ScanCatalogue(GetCatalogue(), nullptr);
    EXPECT_EQ(CacheList(L"a")->visible, 1);
    EXPECT_EQ(CacheList(L"b")->visible, 0);
    // The stored state changes only the current visibility. The default from the file's header
    // stays 1, so it can still be told apart from a list that is hidden by its own header.
    EXPECT_EQ(CacheList(L"b")->defaultVisible, 1);
}

TEST_F(Scan, OldVersionFilesAreConvertedWhenFound)
{
    TourBytes b;
    AppendWordRecord(b, kTagRecordingStart, 1);
    TourAttributes a;
    a.dateText = L"old";
    a.defaultVisible = 1;
    a.flags = kHeaderCacheListFlag;
    AppendAttributeBlock(b, a);
    // Version 6 is what makes the scan convert the file; the checks below expect 9 in its place.
    AppendWordRecord(b, kTagVersion, 6);
    // Two of these words pack a pair of 16-bit values, the low half first: 12 | (3 << 16) is
    // 196620, and 32 | ('U' << 16) is 5570592.
    int32_t w[8] = {0, 1000, 2000, 500, 12 | (3 << 16), 111, 222, 32 | ('U' << 16)};
    PutWords(b, w, 8);
    WriteBytes(dir.File(L"v6.TUR"), b);
    SetSearchPaths({dir.Path()});
    // Whatever the scan prints to standard output is caught and thrown away, which keeps it out of
    // the test log. The capture has to be ended before the test returns.
    testing::internal::CaptureStdout();
    ScanCatalogue(GetCatalogue(), nullptr);
    testing::internal::GetCapturedStdout();
    // The suffix goes behind the whole file name, giving v6.TUR_old, while the converted data
    // takes over the old name.
    EXPECT_TRUE(FileExists(dir.File(L"v6.TUR_old")));
    const TourBytes now = ReadBytes(dir.File(L"v6.TUR"));
    EXPECT_EQ(WordAt(now, kOffsetBox), kTagVersion) << "the converter's Version follows the header";
    EXPECT_EQ(WordAt(now, kOffsetBox + 4), 9);
    ASSERT_NE(CacheList(L"v6"), nullptr);
}

// A separator is added only where the path does not already end in one. Without the exception for
// the root, entry names there would start with two backslashes.
TEST(ScanPaths, FolderAndEntryNamesJoinWithOneSeparator)
{
    EXPECT_EQ(ScanFolderBase(L"\\"), L"\\") << "the root search path stays as it is";
    EXPECT_EQ(ScanFolderBase(L"C:\\Tours"), L"C:\\Tours\\");
    EXPECT_EQ(ScanFolderBase(L"\\Storage Card"), L"\\Storage Card\\");
}

class Migration : public ManagerTest {
protected:
    // The copy limit outlives the fixture, so it is put back to 0, which means no limit, however
    // the test ended. A limit left behind would cut short the copies of later migrations.
    void TearDown() override
    {
        SetUpgradeCopyLimit(0);
        ManagerTest::TearDown();
    }
};

TEST_F(Migration, OldLayoutGetsTheHeaderOrStaysWithItsTemporaryFile)
{
    const TourBytes old = OldLayoutFile();
    for (bool shortCopy : {false, true}) {
        SCOPED_TRACE(shortCopy ? "short copy" : "full copy");
        // Each pass starts with an empty catalogue and deletes its files at the end, so the second
        // pass upgrades short.TUR alone.
        DestroyCatalogue();
        const std::wstring path = dir.File(shortCopy ? L"short.TUR" : L"ancient.TUR");
        WriteBytes(path, old);
        SetSearchPaths({dir.Path()});
        ScanCatalogue(GetCatalogue(), nullptr);
        // Set after the scan and taken back right after the upgrade, so that the limit acts on the
        // upgrade's copy and on nothing else.
        SetUpgradeCopyLimit(shortCopy ? 20 : 0);
        UpgradeOldTours(GetCatalogue());
        SetUpgradeCopyLimit(0);
        const TourBytes now = ReadBytes(path);
        if (shortCopy) {
            EXPECT_EQ(now, old) << "the old file is untouched";
            // A copy that fails leaves its temporary file behind, and the original is never
            // renamed to _orig. The two names together tell a broken upgrade from a finished one.
            EXPECT_TRUE(FileExists(path + L"tmp"));
            EXPECT_FALSE(FileExists(path + L"_orig"));
            DeleteFileW((path + L"tmp").c_str());
            DeleteFileW(path.c_str());
            continue;
        }
        // The 60 new bytes are the 12 from offset 8 up to the end of the word at 16, plus the 48
        // which that word gives. Old content from offset 8 therefore continues at 8 + 60 = 68.
        ASSERT_EQ(now.size(), old.size() + 60);
        EXPECT_EQ(ReadBytes(path + L"_orig"), old);
        EXPECT_FALSE(FileExists(path + L"tmp"));
        EXPECT_TRUE(std::equal(old.begin(), old.begin() + 8, now.begin()));
        EXPECT_EQ(WordAt(now, 8), kTagDataBlock);
        EXPECT_EQ(WordAt(now, 16), 48);
        EXPECT_TRUE(std::equal(old.begin() + 8, old.end(), now.begin() + 68)) << "the rest follows the header";
        // A second start finds it current.
        UpgradeOldTours(GetCatalogue());
        // Converting the file again would add another 60 bytes and make it 120 longer than the old
        // one.
        EXPECT_EQ(ReadBytes(path).size(), old.size() + 60);
        DeleteFileW((path + L"_orig").c_str());
        DeleteFileW(path.c_str());
    }
}

TEST_F(Migration, RegistryToursAreMergedOnceWithTheirFilePresence)
{
    const std::wstring key = std::wstring(kSettingsKeyPath) + L"\\Tour";
    // A folder outside the search path: the scan cannot find present.TUR, so the item "Present"
    // can come only from the registry.
    TempFolder outside;
    MakeList(outside.File(L"present.TUR"), false, true);
    testreg::SetText(HKEY_CURRENT_USER, key + L"\\Present", L"Filename", outside.File(L"present.TUR"));
    testreg::SetText(HKEY_CURRENT_USER, key + L"\\Present", L"Date", L"01/02/2003");
    // 0x101 has bits 0 and 8 set, yet the default visibility is expected to be exactly 1, not the
    // raw value.
    testreg::SetWord(HKEY_CURRENT_USER, key + L"\\Present", L"Visible", 0x101);
    testreg::SetWord(HKEY_CURRENT_USER, key + L"\\Present", L"Colour", 0x00FF00);
    testreg::SetText(HKEY_CURRENT_USER, key + L"\\Gone", L"Filename", dir.File(L"gone.TUR"));
    MakeList(dir.File(L"Scanned.TUR"), false, false);
    // The key differs from the scanned name in case and names another file. The merge has to match
    // it to the scanned item and must not take over this path.
    testreg::SetText(HKEY_CURRENT_USER, key + L"\\scanned", L"Filename", L"C:\\elsewhere.TUR");

    SetSearchPaths({dir.Path()});
    ScanCatalogue(GetCatalogue(), nullptr);
    MAP *scanned = GetCatalogue().FindByName(kItemTour, L"Scanned");
    ASSERT_NE(scanned, nullptr);
    LoadRegistryTours(GetCatalogue());

    MAP *present = GetCatalogue().FindByName(kItemTour, L"Present");
    ASSERT_NE(present, nullptr);
    EXPECT_EQ(present->dateText, L"01/02/2003");
    EXPECT_EQ(present->defaultVisible, 1);
    EXPECT_EQ(present->Colour(), 0x00FF00u);
    EXPECT_EQ(present->filePresent, 1u);
    MAP *gone = GetCatalogue().FindByName(kItemTour, L"Gone");
    // A registry tour whose file is missing is still listed; only filePresent tells it from the
    // others.
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->filePresent, 0u);
    EXPECT_EQ(GetCatalogue().FindByName(kItemTour, L"scanned"), scanned) << "the listed item is used unchanged";
    EXPECT_EQ(scanned->path, dir.File(L"Scanned.TUR"));
    // Scanned, Present and Gone make three. A second item for the key "scanned" would make it
    // four.
    EXPECT_EQ(GetCatalogue().counts[kItemTour], 3);
}

TEST_F(Scan, DeviceChangeRescansOnlyWhenNoRescanRuns)
{
    MakeList(dir.File(L"a.TUR"));
    SetSearchPaths({dir.Path()});
    // The function takes the flag by reference. A value of 1 stands for a rescan already under
    // way, so the call returns false and leaves the catalogue empty.
    uint32_t running = 1;
    EXPECT_FALSE(RescanAfterDeviceChange(GetCatalogue(), nullptr, running, 0));
    EXPECT_EQ(GetCatalogue().counts[kItemCacheList], 0);
    running = 0;
    // What follows the scan (the symbols on an arrival) still sees the flag set.
    uint32_t flagDuringAfter = 0;
    // The callback reads the flag through its reference capture. This pins the order: set the
    // flag, scan, run the callback, then clear it. Clearing it before the callback would let
    // another rescan start in the middle.
    EXPECT_TRUE(RescanAfterDeviceChange(GetCatalogue(), nullptr, running, 0, [&] { flagDuringAfter = running; }));
    EXPECT_EQ(flagDuringAfter, 1u);
    EXPECT_EQ(running, 0u);
    EXPECT_EQ(GetCatalogue().counts[kItemCacheList], 1);
}

}  // namespace

namespace {

TEST_F(Scan, StartUpSelectsTheStoredListAndKeepsANameNotFound)
{
    MakeList(dir.File(L"Caches.TUR"));
    SetSearchPaths({dir.Path()});
    // The stored name is in lower case while the file is Caches.TUR, so the list has to be found
    // without regard to case.
    SettingsRegistry().WriteText(L"SelTour", L"caches");
    LoadSettings(RawAppConfig());
    // Set again after LoadSettings, so that the scan looks in the test's folder whatever folders
    // the settings brought in.
    SetSearchPaths({dir.Path()});
    ScanAtStartup(GetCatalogue(), nullptr);
    EXPECT_EQ(GetGuidanceState().selectedList, CacheList(L"Caches"));

    // A list that is not there at this start keeps its stored name through the full save.
    SelectList(nullptr);
    DestroyCatalogue();
    SetSelectedListNameSource(nullptr);
    SettingsRegistry().WriteText(L"SelTour", L"On the card");
    LoadSettings(RawAppConfig());
    SetSearchPaths({dir.Path()});
    ScanAtStartup(GetCatalogue(), nullptr);
    EXPECT_EQ(GetGuidanceState().selectedList, nullptr);
    // Nothing is selected at this moment. A save that simply wrote the selected list's name would
    // replace "On the card" with an empty value.
    SaveAll(GetAppConfig());
    std::wstring stored;
    SettingsRegistry().ReadText(L"SelTour", 520, stored);
    EXPECT_EQ(stored, L"On the card");
    SetSelectedListNameSource(nullptr);
}

}  // namespace
