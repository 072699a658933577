/*
 * Keeps catalogue items in three doubly linked lists and owns them from insertion until removal,
 * which deletes them. InsertItem and RemoveItem update links, head, tail and count together.
 * Clear, DropUnkept and the destructor all delete through RemoveItem, so the registered hooks can
 * give up their pointers before an object dies. The hooks and the single catalogue instance are
 * shared by the whole program and have no lock. The item base class adds two display slots and the
 * palette colour.
 */
#include "geo/catalogue.h"

#include <memory>

#include "geo/catalogue_path.h"

const uint32_t kTrackPalette[kPaletteSize] = {
    0x000000FF,  // red
    0x00000000,  // black
    0x0000FFFF,  // yellow
    0x0000FF00,  // green
    0x00FFFF00,  // cyan
    0x00FF00FF,  // magenta
    0x00FF0000,  // blue
};

// ---------------------------------------------------------------------------------------------
// MAP

MAP::MAP() = default;
MAP::~MAP() = default;

void MAP::SetVisible(bool isVisible, bool alsoDefault, int)
{
    visible = isVisible ? 1 : 0;
    if (alsoDefault)
        defaultVisible = visible;
}

bool MAP::Rename(const std::wstring &newName)
{
    name = newName;
    return true;
}

int MAP::AddDisplay(int32_t key)
{
    int slot = 0;
    // A key that is already present keeps its slot, so adding it twice does not use up both. Key 0
    // marks a free slot and cannot serve as a real key.
    if (HasDisplay(key, &slot))
        return slot;
    for (int i = 0; i < 2; ++i) {
        if (displaySlots[i] == 0) {
            displaySlots[i] = key;
            return i;
        }
    }
    return 2;
}

int MAP::RemoveDisplay(int32_t key)
{
    for (int32_t &slot : displaySlots)
        if (slot == key)
            slot = 0;
    return IsDisplayed() ? 0 : 1;
}

void MAP::ClearDisplays()
{
    displaySlots[0] = displaySlots[1] = 0;
}

bool MAP::HasDisplay(int32_t key, int *slot) const
{
    for (int i = 0; i < 2; ++i) {
        if (displaySlots[i] == key) {
            if (slot)
                *slot = i;
            return true;
        }
    }
    return false;
}

bool MAP::IsDisplayed() const
{
    return displaySlots[0] != 0 || displaySlots[1] != 0;
}

// An index outside the palette, or the custom index on an item without a custom slot, falls back
// to the first entry, red.
uint32_t MAP::Colour() const
{
    if (colourIndex >= 0 && colourIndex < kPaletteSize)
        return kTrackPalette[colourIndex];
    if (colourIndex == kCustomColourIndex && customColourSlot_)
        return *customColourSlot_;
    return kTrackPalette[0];
}

void MAP::SetColour(uint32_t colour)
{
    // The palette is searched first, so 0x0000FF00 is stored as index 3 and an earlier custom
    // value stays untouched. An item without a custom slot ignores a colour that is not in the
    // palette.
    for (int i = 0; i < kPaletteSize; ++i) {
        if (kTrackPalette[i] == colour) {
            colourIndex = i;
            return;
        }
    }
    // Only an item that can hold a custom colour takes one.
    if (customColourSlot_) {
        *customColourSlot_ = colour;
        colourIndex = kCustomColourIndex;
    }
}

// ---------------------------------------------------------------------------------------------
// WORLDMAP

WORLDMAP::WORLDMAP()
{
    type = kItemWorldMap;
    name = L"World";
    dateText = L"today";
    filePresent = 1;
    visible = 1;
    defaultVisible = 1;
    // Occupies a slot from the start, so IsDisplayed() is true for a new world map.
    displaySlots[0] = kDisplayKeyDefault;
}

std::wstring WORLDMAP::InfoText()
{
    return L"World Map";
}

bool WORLDMAP::MoveTo(const std::wstring &, const std::wstring &)
{
    return false;
}

// ---------------------------------------------------------------------------------------------
// Catalogue

namespace {
ItemRemovalObserver g_removalObserver = nullptr;
ItemReferenceHooks g_referenceHooks;
RecordingRemovalObserver g_recordingObserver = nullptr;

// The instance lives in a function-local static, so it exists from the first call on, whatever the
// order in which other globals are initialised.
std::unique_ptr<Catalogue> &CataloguePtr()
{
    static std::unique_ptr<Catalogue> catalogue;
    return catalogue;
}
}  // namespace

// Type 7 maps to list 0, types 0 to 2 to themselves, and other values to -1, which callers must
// test before indexing the arrays.
int CatalogueListOf(int type)
{
    if (type == kItemWorldMap)
        return kItemMap;
    if (type >= 0 && type < kCatalogueLists)
        return type;
    return -1;
}

void SetItemReferenceHooks(ItemReferenceHooks hooks)
{
    g_referenceHooks = hooks;
}

void SetItemRemovalObserver(ItemRemovalObserver observer)
{
    g_removalObserver = observer;
}

void SetRecordingRemovalObserver(RecordingRemovalObserver observer)
{
    g_recordingObserver = observer;
}

Catalogue::~Catalogue()
{
    Clear();
}

void Catalogue::Clear()
{
    // The flag reaches the recording observer as its second argument and tells it that the whole
    // catalogue is being emptied, not one item removed.
    clearing_ = true;
    // RemoveItem advances the head each time, so the inner loop ends when the list is empty.
    for (int list = 0; list < kCatalogueLists; ++list)
        while (heads[list])
            RemoveItem(heads[list]);
    clearing_ = false;
}

int Catalogue::InsertItem(MAP *item, bool atFront)
{
    // Null or a type without a list is not linked, and the item then stays with the caller. The
    // result is 0 either way. A linked item must come from new, as RemoveItem deletes it, and must
    // not be in a list already.
    int list = item ? CatalogueListOf(item->type) : -1;
    if (list < 0)
        return 0;
    if (atFront) {
        item->previous = nullptr;
        item->next = heads[list];
        if (heads[list])
            heads[list]->previous = item;
        else
            tails[list] = item;
        heads[list] = item;
    } else {
        item->next = nullptr;
        item->previous = tails[list];
        if (tails[list])
            tails[list]->next = item;
        else
            heads[list] = item;
        tails[list] = item;
    }
    ++counts[list];
    return 0;
}

// Compares addresses but reads the item's type first, so the pointer must still refer to a live
// object; IsListed() cannot be used to test a deleted one.
int Catalogue::ListHolding(const MAP *item) const
{
    if (!item)
        return -1;
    // The list of the item's type first; an item whose type changed after it was listed
    // (a header read that found a cache list) is still found in the list it is linked into.
    int own = CatalogueListOf(item->type);
    if (own >= 0)
        for (MAP *i = heads[own]; i; i = i->next)
            if (i == item)
                return own;
    for (int list = 0; list < kCatalogueLists; ++list)
        if (list != own)
            for (MAP *i = heads[list]; i; i = i->next)
                if (i == item)
                    return list;
    return -1;
}

void Catalogue::RemoveItem(MAP *item)
{
    // The list is looked up before the hooks run, and the item stays linked while they do, so they
    // can still read it and its neighbours. An unlisted item is neither unlinked nor deleted.
    int list = ListHolding(item);
    if (list < 0)
        return;
    // The open tour writes through its item: it lets go of it before the item is destroyed.
    if (recordingItem == item) {
        // Cleared before the call, so the observer already finds no recording item in the
        // catalogue.
        recordingItem = nullptr;
        if (g_recordingObserver)
            g_recordingObserver(item, clearing_);
    }
    // The guidance refers to items without owning them: it forgets this one first.
    if (g_referenceHooks.dropNavigated)
        g_referenceHooks.dropNavigated(item);
    if (g_removalObserver)
        g_removalObserver(item);  // the manager unselects a selected list
    if (g_referenceHooks.dropSelected)
        g_referenceHooks.dropSelected(item);
    // At either end of the list the head or tail moves instead of a neighbour's link; removing a
    // sole item sets both to null.
    if (item->previous)
        item->previous->next = item->next;
    else if (heads[list] == item)
        heads[list] = item->next;
    if (item->next)
        item->next->previous = item->previous;
    else if (tails[list] == item)
        tails[list] = item->previous;
    item->previous = item->next = nullptr;
    --counts[list];
    delete item;
}

void Catalogue::RemoveIfListed(MAP *item)
{
    if (item && IsListed(item))
        RemoveItem(item);
}

MAP *Catalogue::ItemAt(int type, int index) const
{
    int list = CatalogueListOf(type);
    if (list < 0 || index < 0)
        return nullptr;
    MAP *item = heads[list];
    // Running off the end leaves null, so an index equal to the count or beyond it gives no item.
    // Type 7 indexes the whole map list, not just world maps.
    for (; item && index > 0; --index)
        item = item->next;
    return item;
}

MAP *Catalogue::FindByName(int type, const std::wstring &name) const
{
    int list = CatalogueListOf(type);
    if (list < 0)
        return nullptr;
    for (MAP *item = heads[list]; item; item = item->next)
        if (path::SameText(item->name, name))
            return item;
    return nullptr;
}

MAP *Catalogue::FindByPath(int type, const std::wstring &itemPath) const
{
    int list = CatalogueListOf(type);
    if (list < 0)
        return nullptr;
    for (MAP *item = heads[list]; item; item = item->next)
        if (path::SameText(item->path, itemPath))
            return item;
    return nullptr;
}

bool Catalogue::IsListed(const MAP *item) const
{
    return ListHolding(item) >= 0;
}

void Catalogue::DropUnkept(int type)
{
    int list = CatalogueListOf(type);
    if (list < 0)
        return;
    MAP *item = heads[list];
    while (item) {
        // Read before the removal, which deletes the item. A hook must not remove this following
        // item, or the loop would continue on a dead pointer.
        MAP *following = item->next;
        // The kept flags have to be set before the call. They are not reset here, so surviving
        // items carry them into the next pass.
        if (!item->kept && item != recordingItem)
            RemoveItem(item);
        item = following;
    }
}

Catalogue &GetCatalogue()
{
    auto &p = CataloguePtr();
    if (!p)
        p = std::make_unique<Catalogue>();
    return *p;
}

bool CatalogueExists()
{
    return CataloguePtr() != nullptr;
}

void DestroyCatalogue()
{
    // reset() empties the pointer before it deletes, so hooks called during the destruction see
    // CatalogueExists() as false, and GetCatalogue() would create a new catalogue there.
    CataloguePtr().reset();
}
