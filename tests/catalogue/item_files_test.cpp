// Catalogue items and their files: renaming, info text, moving, deleting POIs, the world map.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/message.h"
#include "base/resource_instance.h"
#include "geo/catalogue.h"
#include "tests/recording/recording_support.h"
#include "tours/open_tour.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

using namespace rectest;

namespace {

// Runs the item operations on real files in a temporary folder, while settings go to a memory
// store and message boxes to a recorder that also supplies the answers. The catalogue is the
// global one, so it is destroyed before and after each test.
class ItemFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTourSettings(&store);
        DestroyCatalogue();
    }
    void TearDown() override
    {
        DestroyCatalogue();
        // The store is a member of the fixture, so the settings must let go of it before it is
        // destroyed. The catalogue goes first, while the store is still in place.
        SetTourSettings(nullptr);
    }

    // A cache list file with `pois` named POIs, entered into the catalogue. Returns the item
    // and the offsets of the POI point records.
    TOURMAP *CacheList(const std::wstring &name, int pois, std::vector<int32_t> *offsets = nullptr)
    {
        std::unique_ptr<OpenTour> tour = OpenTourFile(nullptr, folder.File(name + L".TUR"), 4, kItemCacheList,
                                                      &GetCatalogue());
        for (int i = 0; i < pois; ++i) {
            // The item's lock is held for the whole POI, from writing out waiting points to the
            // extra record.
            auto guard = tour->item->Lock();
            WriteOutPoints(*tour);
            AppendPoint(*tour, kLon + i, kLat, 0, 0, true, kPointIsolated, nullptr, true);
            // The point record just appended is the last 36 bytes of the file, so a file of 136
            // bytes gives offset 100. This must be read before AppendPoiExtra makes the file
            // longer.
            int64_t at = TourFileSize(tour->item->file.get()) - 36;
            AppendPoiExtra(tour->item, "Geocache", 0, 0, 0);
            if (offsets)
                offsets->push_back(static_cast<int32_t>(at));
        }
        // The item belongs to the catalogue and stays there after the tour is closed, so the
        // pointer can be returned.
        TOURMAP *item = tour->item;
        CloseTour(*tour);
        return item;
    }

    MemoryStore store;
    TempFolder folder;
    MessageRecorder messages;
};

TEST_F(ItemFiles, RenameMovesTheFileAndKeepsItsHeader)
{
    TOURMAP *item = CacheList(L"Old", 1);
    item->dateText = L"2024/05/06";
    item->colourIndex = 2;
    // Puts the changed date and colour into the file before the rename, so that reading the file
    // again can show they came along.
    ASSERT_TRUE(WriteTourHeader(item, true, false));

    ASSERT_TRUE(item->Rename(L"New"));
    EXPECT_EQ(L"New", item->name);
    EXPECT_EQ(folder.File(L"New.TUR"), item->path);
    EXPECT_FALSE(FileExists(folder.File(L"Old.TUR")));
    // Renaming also deletes the settings key stored under the old name.
    EXPECT_EQ(std::vector<std::wstring>{LoadText(54) + L"\\Old"}, store.deletedKeys);
    EXPECT_TRUE(messages.messages.empty());

    // A fresh item without a name, so the values checked below can only come from the file and not
    // from the renamed item's memory.
    TOURMAP reread(L"", folder.File(L"New.TUR"));
    ASSERT_TRUE(ReadTourHeader(&reread, false));
    EXPECT_EQ(2, reread.colourIndex);
    EXPECT_EQ(L"2024/05/06", reread.dateText);
    EXPECT_EQ(kItemCacheList, reread.type);
}

TEST_F(ItemFiles, RenameRefusedChangesNothing)
{
    struct Row {
        const char *name;
        std::wstring newName;
    } rows[] = {
        {"taken by another file", L"Other"},
        {"path separator", L"..\\Escaped"},
        {"forbidden character", L"a:b"},
        {"empty", L""},
    };
    TOURMAP *item = CacheList(L"Mine", 1);
    CacheList(L"Other", 1);
    // Both files are compared byte by byte, since a refused rename must touch neither the item's
    // own file nor the one that holds the name.
    TourBytes mine = ReadBytes(folder.File(L"Mine.TUR"));
    TourBytes other = ReadBytes(folder.File(L"Other.TUR"));
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The recorder keeps adding messages, so it is emptied to let each row expect exactly one.
        messages.messages.clear();
        EXPECT_FALSE(item->Rename(r.newName));
        EXPECT_EQ(L"Mine", item->name);
        EXPECT_EQ(folder.File(L"Mine.TUR"), item->path);
        EXPECT_EQ(mine, ReadBytes(folder.File(L"Mine.TUR")));
        EXPECT_EQ(other, ReadBytes(folder.File(L"Other.TUR")));
        ASSERT_EQ(1u, messages.messages.size());
        EXPECT_EQ(LoadText(40133), messages.messages[0].caption);
    }
    // This is where the name with the path separator would have landed, one folder above the
    // temporary one.
    EXPECT_FALSE(FileExists(folder.Path() + L"\\..\\Escaped.TUR"));
    EXPECT_TRUE(store.deletedKeys.empty());
    // The message of a failed move names the tour's file.
    EXPECT_FALSE(item->Rename(L"Other"));
    EXPECT_NE(std::wstring::npos, messages.messages.back().text.find(folder.File(L"Mine.TUR")));
}

TEST_F(ItemFiles, InfoTextGivesSizeOrZeroForAMissingFile)
{
    TOURMAP *item = CacheList(L"Info", 2);
    size_t size = ReadBytes(item->path).size();
    std::wstring text = item->InfoText();
    EXPECT_NE(std::wstring::npos, text.find(item->path));
    EXPECT_NE(std::wstring::npos, text.find(item->dateText));
    // The blank after the number makes sure that the size isn't just the start of a longer number.
    EXPECT_NE(std::wstring::npos, text.find(std::to_wstring(size) + L" "));
    // No such file exists, and the text then gives 0 as the size instead of failing.
    TOURMAP missing(L"gone", folder.File(L"gone.TUR"));
    EXPECT_EQ(ui::FormatString(2061, missing.path.c_str(), missing.dateText.c_str(), 0), missing.InfoText());
    EXPECT_NE(std::wstring::npos, missing.InfoText().find(L" 0 "));
    WORLDMAP world;
    EXPECT_EQ(L"World Map", world.InfoText());
}

TEST_F(ItemFiles, MoveToKeepsThePathBelowTheSourceRoot)
{
    std::wstring source = folder.File(L"src");
    std::wstring target = folder.File(L"dst");
    CreateFolders(source + L"\\sub");
    WriteBytes(source + L"\\sub\\walk.TUR", TourBytes(8, 1), 8);
    TOURMAP item(L"walk", source + L"\\sub\\walk.TUR");
    EXPECT_TRUE(item.MoveTo(source + L"\\", target));
    EXPECT_EQ(target + L"\\sub\\walk.TUR", item.path);
    EXPECT_TRUE(FileExists(item.path));

    // The manager passes the item's own folder: the file lands in the target itself.
    EXPECT_TRUE(item.MoveTo(target + L"\\sub", target));
    EXPECT_EQ(target + L"\\walk.TUR", item.path);
    EXPECT_TRUE(FileExists(item.path));

    // A failed move still takes the new path.
    TOURMAP missing(L"none", source + L"\\none.TUR");
    EXPECT_FALSE(missing.MoveTo(source, target));
    EXPECT_EQ(target + L"\\none.TUR", missing.path);

    WORLDMAP world;
    world.path = L"C:\\prog\\WORLD.MAP";
    // The world map refuses to move and keeps its path, unlike a tour, whose path changes even if
    // the move fails.
    EXPECT_FALSE(world.MoveTo(L"C:\\prog", target));
    EXPECT_EQ(L"C:\\prog\\WORLD.MAP", world.path);
}

TEST_F(ItemFiles, MoveToWaitsForTheItemsLock)
{
    WriteBytes(folder.File(L"busy.TUR"), TourBytes(8, 1), 8);
    TOURMAP item(L"busy", folder.File(L"busy.TUR"));
    std::atomic<bool> moved{false};
    // Declared outside the block so that it can be joined after the guard is released. A join
    // inside would wait forever for a thread that itself waits for the lock.
    std::thread mover;
    {
        auto guard = item.Lock();
        mover = std::thread([&] {
            item.MoveTo(folder.Path(), folder.File(L"later"));
            moved = true;
        });
        // Gives the mover time to reach the lock. If the thread starts late, moved is still false,
        // so a slow machine can't fail the check.
        Sleep(100);
        EXPECT_FALSE(moved.load());
    }
    mover.join();
    EXPECT_TRUE(moved.load());
    EXPECT_TRUE(FileExists(folder.File(L"later\\busy.TUR")));
}

// The answer to the question and what must hold afterwards. Yes deletes the file and unlists the
// item, No keeps the file but unlists the item, and Cancel keeps both.
struct DeleteCase {
    const char *name;
    int answer;
    bool fileKept;
    bool listed;
};

class DeletePoiAnswer : public ItemFiles, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeletePoiAnswer, LastPoiAsksWhetherTheListGoes)
{
    const DeleteCase &c = GetParam();
    std::vector<int32_t> offsets;
    TOURMAP *item = CacheList(L"Caches", 1, &offsets);
    // Copied first, because after Yes or No the item is no longer in the catalogue and must not be
    // read.
    std::wstring file = item->path;
    // The answer has to be waiting before DeletePoi asks its question.
    messages.Answer(c.answer);
    EXPECT_TRUE(DeletePoi(item, offsets[0], L"Caches"));
    ASSERT_EQ(1u, messages.messages.size());
    // The third button, Cancel, must be the default, so that a hasty Enter loses neither file nor
    // list.
    EXPECT_EQ(static_cast<UINT>(MB_YESNOCANCEL | MB_DEFBUTTON3),
              messages.messages[0].flags & (MB_TYPEMASK | MB_DEFMASK));
    EXPECT_NE(std::wstring::npos, messages.messages[0].text.find(file));
    EXPECT_EQ(c.fileKept, FileExists(file));
    EXPECT_EQ(c.listed, GetCatalogue().FindByName(kItemCacheList, L"Caches") != nullptr);
    EXPECT_EQ(c.listed ? 0u : 1u, store.deletedKeys.size());
    // Even after Cancel the POI itself is gone: the file can still be walked and has its one
    // point, but no POI event.
    if (c.fileKept) {
        EventWalker w(file);
        ASSERT_EQ(1, Walk(&w));
        EXPECT_EQ(1u, w.Points().size());
        for (const Event &e : w.events)
            EXPECT_NE(Event::Poi, e.kind);
    }
}

// The case name becomes the end of the test name, so it may contain only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Catalogue, DeletePoiAnswer,
                         ::testing::Values(DeleteCase{"Yes", IDYES, false, false}, DeleteCase{"No", IDNO, true, false},
                                           DeleteCase{"Cancel", IDCANCEL, true, true}),
                         [](const ::testing::TestParamInfo<DeleteCase> &info) { return std::string(info.param.name); });

TEST_F(ItemFiles, DeletePoiMarksOnlyThatPoi)
{
    std::vector<int32_t> offsets;
    TOURMAP *item = CacheList(L"Three", 3, &offsets);
    // The recorder's handle stays usable while a POI is deleted.
    ASSERT_TRUE(item->OpenFile(TourFileMode::OpenOrCreate));
    // Two POIs remain after this one, so no question is asked and no message may be recorded.
    EXPECT_TRUE(DeletePoi(item, offsets[1], nullptr));
    EXPECT_TRUE(item->file.valid());
    item->file.Close();
    EXPECT_TRUE(messages.messages.empty());

    EventWalker w(item->path);
    ASSERT_EQ(1, Walk(&w));
    std::vector<int32_t> poiOffsets;
    for (const Event &e : w.events)
        if (e.kind == Event::Poi)
            poiOffsets.push_back(e.offset);
    // The third POI is still found at its old offset, so deletion marks the record in place and
    // doesn't shift the ones behind it.
    EXPECT_EQ((std::vector<int32_t>{offsets[0], offsets[2]}), poiOffsets);
    // No POI at a record that is none: the file is left alone.
    TourBytes before = ReadBytes(item->path);
    // Offset 0 is the very start of the file and 1 << 30 lies far beyond its end; neither is a POI
    // record.
    EXPECT_FALSE(DeletePoi(item, 0, nullptr));
    EXPECT_FALSE(DeletePoi(item, 1 << 30, nullptr));
    EXPECT_EQ(before, ReadBytes(item->path));
}

TEST_F(ItemFiles, WorldMapIsListedWithTheMapsOnce)
{
    Catalogue &c = GetCatalogue();
    // Without WORLD.MAP in the folder there is nothing to list, and the result is null.
    EXPECT_EQ(nullptr, AddWorldMapItem(c, folder.Path()));
    WriteBytes(folder.File(L"WORLD.MAP"), TourBytes(16, 0), 16);
    MAP *world = AddWorldMapItem(c, folder.Path() + L"\\");
    ASSERT_NE(nullptr, world);
    EXPECT_EQ(kItemWorldMap, world->type);
    EXPECT_EQ(L"World", world->name);
    EXPECT_EQ(folder.File(L"WORLD.MAP"), world->path);
    EXPECT_EQ(kDisplayKeyDefault, world->displaySlots[0]);
    EXPECT_EQ(1, world->visible);
    EXPECT_EQ(world, c.tails[kItemMap]);
    // A second call returns the item already listed, and the count stays 1. The folder may be
    // given with or without a closing backslash.
    EXPECT_EQ(world, AddWorldMapItem(c, folder.Path()));
    EXPECT_EQ(1, c.counts[kItemMap]);
}

TEST_F(ItemFiles, AttachWalkerOpensOnlyAClosedFile)
{
    TOURMAP *item = CacheList(L"Walked", 1);
    // The cast picks the constructor that takes an item, since EventWalker can also be made from a
    // path.
    EventWalker first(static_cast<TOURMAP *>(nullptr));
    // CacheList has closed the file, so the first walker opens it and owns the handle. The second
    // finds it open and uses it without owning it.
    AttachWalker(item, first);
    EXPECT_EQ(item, first.item);
    EXPECT_EQ(1u, first.ownsHandle);
    EXPECT_TRUE(item->file.valid());
    EventWalker second(static_cast<TOURMAP *>(nullptr));
    AttachWalker(item, second);
    EXPECT_EQ(0u, second.ownsHandle);
}

}  // namespace
