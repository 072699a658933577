// The catalogue lists, display slots, colours and path helpers of catalogue items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "manager/guidance_state.h"
#include "tests/recording/recording_support.h"
#include "tours/tourmap.h"

using namespace rectest;

namespace {

// Checks the list invariants: links both ways, null ends, the count.
void ExpectConsistent(const Catalogue &c, int list, const std::vector<MAP *> &expected)
{
    // Each walk stops one item past the expected length. With three expected items it collects at
    // most four, so a ring in the links can't hang the test and a surplus item still shows as a
    // difference.
    std::vector<MAP *> forward, backward;
    for (MAP *i = c.heads[list]; i && forward.size() <= expected.size(); i = i->next)
        forward.push_back(i);
    // Walks from the tail but inserts at the front, so both directions compare with the same
    // expected order.
    for (MAP *i = c.tails[list]; i && backward.size() <= expected.size(); i = i->previous)
        backward.insert(backward.begin(), i);
    EXPECT_EQ(expected, forward);
    EXPECT_EQ(expected, backward);
    EXPECT_EQ(static_cast<int32_t>(expected.size()), c.counts[list]);
    if (!expected.empty()) {
        EXPECT_EQ(nullptr, c.heads[list]->previous);
        EXPECT_EQ(nullptr, c.tails[list]->next);
    }
}

// The type is set after construction, because the constructor takes only name and path. Each test
// hands the new item to a catalogue with InsertItem and doesn't delete it itself.
TOURMAP *Tour(const wchar_t *name, uint8_t type = kItemTour)
{
    auto *t = new TOURMAP(name, std::wstring(L"C:\\Tours\\") + name + L".TUR");
    t->type = type;
    return t;
}

TEST(Catalogue, InsertAtFrontAndEnd)
{
    Catalogue c;
    MAP *a = Tour(L"a"), *b = Tour(L"b"), *d = Tour(L"d");
    c.InsertItem(a, true);  // into an empty list: head and tail
    ExpectConsistent(c, kItemTour, {a});
    c.InsertItem(b, false);
    c.InsertItem(d, true);
    // The order grows from a to a, b and then to d, a, b. Index 2 is therefore b, while 3, equal
    // to the count, and -1 give null.
    ExpectConsistent(c, kItemTour, {d, a, b});
    ExpectConsistent(c, kItemCacheList, {});
    EXPECT_EQ(b, c.ItemAt(kItemTour, 2));
    EXPECT_EQ(nullptr, c.ItemAt(kItemTour, 3));
    EXPECT_EQ(nullptr, c.ItemAt(kItemTour, -1));
}

TEST(Catalogue, RemovingHeadTailAndMiddleKeepsLinks)
{
    struct Row {
        const char *name;
        int removed;  // index into the five items
        std::vector<int> remaining;
    } rows[] = {
        {"head", 0, {1, 2, 3, 4}},
        {"tail", 4, {0, 1, 2, 3}},
        {"middle", 2, {0, 1, 3, 4}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        Catalogue c;
        std::vector<MAP *> items;
        for (int i = 0; i < 5; ++i) {
            items.push_back(Tour((L"t" + std::to_wstring(i)).c_str()));
            c.InsertItem(items.back(), false);
        }
        // The removed pointer isn't used after this call; the expected list is built from the
        // remaining items alone.
        c.RemoveItem(items[r.removed]);
        std::vector<MAP *> expected;
        for (int i : r.remaining)
            expected.push_back(items[i]);
        ExpectConsistent(c, kItemTour, expected);
    }
    // A sole item is head and tail at once, so its removal has to clear both ends.
    Catalogue single;
    MAP *only = Tour(L"only");
    single.InsertItem(only, false);
    single.RemoveItem(only);
    ExpectConsistent(single, kItemTour, {});
    EXPECT_EQ(nullptr, single.tails[kItemTour]);
}

MAP *g_observed = nullptr;
// A copy of the name taken during the call. The pointer alone wouldn't show that the item could
// still be read at that moment.
std::wstring g_observedName;

TEST(Catalogue, RemovalTellsTheGuidanceFirstAndSkipsUnlistedItems)
{
    Catalogue c;
    MAP *listed = Tour(L"Listed", kItemCacheList);
    c.InsertItem(listed, false);
    SetItemRemovalObserver([](MAP *item) {
        g_observed = item;
        g_observedName = item->name;  // still alive when told
    });
    // Null and an item that is in no list are passed over without telling the observer, so
    // g_observed stays null until the listed item goes.
    c.RemoveIfListed(nullptr);
    TOURMAP stranger(L"Stranger", L"C:\\x.TUR");
    c.RemoveIfListed(&stranger);
    EXPECT_EQ(nullptr, g_observed);
    c.RemoveIfListed(listed);
    EXPECT_EQ(listed, g_observed);
    EXPECT_EQ(L"Listed", g_observedName);
    ExpectConsistent(c, kItemCacheList, {});
    // The observer is global, so it is taken out again before other tests remove items.
    SetItemRemovalObserver(nullptr);
}

TEST(Catalogue, RemovedListLeavesTheGuidance)
{
    Catalogue c;
    MAP *navigated = Tour(L"Navigated", kItemCacheList), *kept = Tour(L"Kept", kItemCacheList);
    c.InsertItem(navigated, false);
    c.InsertItem(kept, false);
    GuidanceState &g = GetGuidanceState();
    g.navigatedList = navigated;
    g.lastNavigatedList = navigated;
    g.selectedList = navigated;
    // Removal has to clear all three guidance pointers to the item, or the guidance would go on
    // pointing at an item the catalogue no longer has.
    c.RemoveItem(navigated);
    EXPECT_EQ(nullptr, g.navigatedList);
    EXPECT_EQ(nullptr, g.lastNavigatedList);
    EXPECT_EQ(nullptr, g.selectedList);
    g.selectedList = kept;
    TOURMAP unlisted(L"Unlisted", L"C:\\u.TUR");
    c.RemoveItem(&unlisted);  // not listed: nothing happens
    EXPECT_EQ(kept, g.selectedList);
    // The guidance state outlives this test's catalogue, so it must not keep a pointer to one of
    // its items.
    g.selectedList = nullptr;
}

TEST(Catalogue, ItemFoundInItsListAfterItsTypeChanged)
{
    // The scan lists a tour before its header says it is a cache list.
    Catalogue c;
    MAP *t = Tour(L"changed");
    c.InsertItem(t, false);
    // From here on the type names another list than the one the item is linked in. IsListed and
    // RemoveItem must therefore look for the item itself; going by the type would leave the tour
    // list's links and count unchanged.
    t->type = kItemCacheList;
    EXPECT_TRUE(c.IsListed(t));
    c.RemoveItem(t);
    ExpectConsistent(c, kItemTour, {});
}

TEST(Catalogue, FindByNameAndPathIgnoreCase)
{
    Catalogue c;
    MAP *t1 = Tour(L"TOUR1");
    MAP *l1 = Tour(L"Tour1", kItemCacheList);
    c.InsertItem(t1, false);
    c.InsertItem(l1, false);
    // Both lists hold this name apart from case, so the list number decides which item is found.
    // The whole name must match: "Tour" doesn't find "TOUR1".
    EXPECT_EQ(t1, c.FindByName(kItemTour, L"Tour1"));
    EXPECT_EQ(l1, c.FindByName(kItemCacheList, L"tour1"));
    EXPECT_EQ(nullptr, c.FindByName(kItemTour, L"Tour"));
    EXPECT_EQ(t1, c.FindByPath(kItemTour, L"c:\\tours\\tour1.tur"));
    EXPECT_EQ(nullptr, c.FindByPath(kItemMap, L"c:\\tours\\tour1.tur"));
    EXPECT_EQ(nullptr, c.FindByName(5, L"TOUR1"));
}

TEST(Catalogue, DropUnkeptSparesKeptItemsAndTheRecording)
{
    Catalogue c;
    MAP *kept = Tour(L"kept"), *dropped = Tour(L"dropped"), *recording = Tour(L"recording"),
        *other = Tour(L"other", kItemCacheList);
    // A new item counts as kept, so the flag is cleared on the three that test the sweep. One is
    // dropped, one is spared as the item being recorded, and one is spared because it sits in a
    // list that isn't swept.
    dropped->kept = 0;
    recording->kept = 0;
    other->kept = 0;
    for (MAP *m : {kept, dropped, recording, other})
        c.InsertItem(m, false);
    c.recordingItem = recording;
    c.DropUnkept(kItemTour);
    ExpectConsistent(c, kItemTour, {kept, recording});
    ExpectConsistent(c, kItemCacheList, {other});
}

// An item has two display slots. AddDisplay returns the slot used, or 2 when both are taken: 4
// gets slot 0, 9 gets slot 1 and 11 gets none. RemoveDisplay returns 1 only when the last display
// goes, so taking out 4 gives 0 while 9 remains, and taking out 9 gives 1.
TEST(Catalogue, DisplaySlots)
{
    WORLDMAP map;  // the item behaviour of MAP
    map.ClearDisplays();
    EXPECT_FALSE(map.IsDisplayed());
    EXPECT_EQ(0, map.AddDisplay(4));
    EXPECT_EQ(0, map.AddDisplay(4));  // already there: same slot, not added again
    EXPECT_EQ(1, map.AddDisplay(9));
    EXPECT_EQ(2, map.AddDisplay(11));  // both taken
    int slot = -1;
    EXPECT_TRUE(map.HasDisplay(9, &slot));
    EXPECT_EQ(1, slot);
    EXPECT_FALSE(map.HasDisplay(11));
    EXPECT_EQ(0, map.RemoveDisplay(4));
    EXPECT_EQ(1, map.RemoveDisplay(9));  // none left
    EXPECT_FALSE(map.IsDisplayed());

    TOURMAP tour;
    // A tour doesn't store the given key: slot 0 gets kDisplayKeyDefault instead of 9. Its
    // RemoveDisplay returns 0 even though nothing is displayed afterwards.
    EXPECT_EQ(0, tour.AddDisplay(9));
    EXPECT_EQ(kDisplayKeyDefault, tour.displaySlots[0]);
    EXPECT_EQ(0, tour.RemoveDisplay(9));
    EXPECT_FALSE(tour.IsDisplayed());
}

TEST(Catalogue, ColoursFromPaletteOrCustom)
{
    struct Row {
        uint32_t colour;
        int32_t index;
    } rows[] = {{0x000000FF, 0}, {0x00000000, 1}, {0x0000FFFF, 2}, {0x0000FF00, 3},
                {0x00FFFF00, 4}, {0x00FF00FF, 5}, {0x00FF0000, 6}, {0x00123456, kCustomColourIndex}};
    Catalogue c;
    // The first seven colours match palette entries 0 to 6 exactly. 0x00123456 matches none, so
    // the index becomes kCustomColourIndex and ItemColour has to get the value back from the item.
    for (const Row &r : rows) {
        TOURMAP t;
        t.SetColour(r.colour);
        EXPECT_EQ(r.index, t.colourIndex) << std::hex << r.colour;
        EXPECT_EQ(r.colour, c.ItemColour(&t));
    }
    // An item without a custom colour keeps its palette colour.
    WORLDMAP world;
    world.colourIndex = 3;
    world.SetColour(0x00123456);
    EXPECT_EQ(3, world.colourIndex);
}

TEST(CataloguePath, Helpers)
{
    EXPECT_EQ(L"b.TUR", path::FileName(L"C:\\a\\b.TUR"));
    EXPECT_EQ(L"plain", path::FileName(L"plain"));
    // Only the last extension is cut off, so the inner dot stays.
    EXPECT_EQ(L"b.x", path::FileStem(L"C:\\a\\b.x.TUR"));
    EXPECT_EQ(L"C:\\a\\b", path::WithoutExtension(L"C:\\a\\b.TUR"));
    EXPECT_EQ(L"C:\\a.d\\b", path::WithoutExtension(L"C:\\a.d\\b"));  // a dot of a folder
    // The result is the index of the last separator, of either kind: in C:\a\b.TUR the second
    // backslash is at 4. Without a separator it is -1.
    EXPECT_EQ(4, path::FolderCut(L"C:\\a\\b.TUR"));
    EXPECT_EQ(4, path::FolderCut(L"C:\\a/b.TUR"));
    EXPECT_EQ(-1, path::FolderCut(L"b.TUR"));
    EXPECT_EQ(L"C:\\a\\", path::FolderOf(L"C:\\a\\b.TUR"));
    EXPECT_TRUE(path::HasExtension(L"x.tur", L"TUR"));
    EXPECT_FALSE(path::HasExtension(L"x.turx", L"TUR"));
    EXPECT_FALSE(path::HasExtension(L"x", L"TUR"));
    // "*" accepts a name even if it has no extension; other extensions must match in full,
    // ignoring case.
    EXPECT_TRUE(path::HasExtension(L"x", L"*"));
}

TEST(CataloguePath, TypedNamesThatMayBecomeFileNames)
{
    // Refused are empty names, separators, characters that Windows forbids, control characters, a
    // trailing dot or blank, and device names with or without an extension. COM10 and CONSOLE
    // pass, because a device name has to match as a whole.
    struct Row {
        const wchar_t *name;
        bool valid;
    } rows[] = {
        {L"Tour Innenstadt", true}, {L"Runde-2 (neu)", true}, {L"", false},
        {L"..", false},             {L"a\\b", false},          {L"a/b", false},
        {L"..\\up", false},         {L"c:x", false},           {L"what?", false},
        {L"a*", false},             {L"pipe|", false},         {L"quote\"", false},
        {L"tab\there", false},      {L"trailing.", false},     {L"trailing ", false},
        {L"CON", false},            {L"com1", false},          {L"COM10", true},
        // Windows ignores blanks before the extension and knows superscript port numbers.
        {L"CON .x", false},         {L"nul  ", false},         {L"COM\u00b9", false},
        {L"LPT\u00b3.a", false},     {L"CONSOLE", true},        {L"x CON", true},
    };
    // The name is narrowed character by character for the failure message only; the check itself
    // uses the wide string.
    for (const Row &r : rows)
        EXPECT_EQ(r.valid, path::IsValidFileName(r.name)) << std::string(r.name, r.name + wcslen(r.name));
}

}  // namespace
