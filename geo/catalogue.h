// Catalogue items (MAP and its derived classes) and the catalogue of three lists.
//
// The catalogue belongs to the user-interface thread. Files of items are shared with the
// recorder and the import threads; TOURMAP guards them with its own lock.
#pragma once

#include <cstdint>
#include <string>

// Item types, one byte per item. The catalogue has lists for types 0 to 2; the world map
// (type 7) is listed with the maps.
enum : uint8_t {
    kItemMap = 0,
    kItemTour = 1,
    kItemCacheList = 2,
    kItemWorldMap = 7,
};
constexpr int kCatalogueLists = 3;

// The only display key that is ever stored.
constexpr int32_t kDisplayKeyDefault = 4;

// Colour values have red in the low byte, green in the next, blue in the third (the layout
// of tour files and of COLORREF).
constexpr int kPaletteSize = 7;
constexpr int32_t kCustomColourIndex = -3;
extern const uint32_t kTrackPalette[kPaletteSize];  // red, black, yellow, green, cyan, magenta, blue

// Owner of a Win32 file handle; the invalid handle means closed. The value is a HANDLE
// (void * under Win32) so that this header does not need <windows.h>.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(void *handle) : handle_(handle) {}
    ~FileHandle() { Close(); }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    FileHandle(FileHandle &&other) noexcept : handle_(other.release()) {}
    FileHandle &operator=(FileHandle &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }

    static void *Invalid() { return reinterpret_cast<void *>(static_cast<intptr_t>(-1)); }

    void *get() const { return handle_; }
    bool valid() const { return handle_ != Invalid() && handle_ != nullptr; }
    // Closes the handle (when open) and leaves it invalid.
    void Close();
    // Takes ownership of another handle, closing the current one.
    void reset(void *handle = Invalid())
    {
        if (handle != handle_)
            Close();
        handle_ = handle;
    }
    void *release()
    {
        void *h = handle_;
        handle_ = Invalid();
        return h;
    }

private:
    void *handle_ = Invalid();
};

// Abstract catalogue item. Virtual operations are declared in their slot order.
class MAP {
public:
    MAP();
    MAP(const MAP &) = delete;
    MAP &operator=(const MAP &) = delete;

    // 1: visible := value; with alsoDefault the stored visibility too.
    virtual void SetVisible(bool visible, bool alsoDefault, int unused = 0);
    // 2: takes the new name; returns whether the item now carries it.
    virtual bool Rename(const std::wstring &newName);
    // 3: a description of the item for the manager.
    virtual std::wstring InfoText() = 0;
    // 4: the slot index used for the key, 2 when both slots are taken.
    virtual int AddDisplay(int32_t key);
    // 5: 1 when no slot is left in use.
    virtual int RemoveDisplay(int32_t key);
    // 6
    virtual void ClearDisplays();
    // 7: whether a slot holds the key; the slot index goes to *slot when given.
    virtual bool HasDisplay(int32_t key, int *slot = nullptr) const;
    // 8
    virtual bool IsDisplayed() const;
    // 9: moves the file below targetFolder, keeping its path relative to sourceRoot. The
    // item takes the new path even when the move fails, unless its file is still there.
    virtual bool MoveTo(const std::wstring &sourceRoot, const std::wstring &targetFolder);
    // 10
    virtual int32_t QueryInteger() const { return -1; }
    // 11
    virtual void Hook(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) = 0;
    // 12
    virtual ~MAP();
    // 13
    virtual double QueryReal(intptr_t, intptr_t, intptr_t, intptr_t) const { return 0.0; }

    // Colour: palette entry of colourIndex, or the derived class's custom colour at -3.
    uint32_t Colour() const;
    // Looks the value up in the palette; stores it as custom colour only when it is not one.
    void SetColour(uint32_t colour);

    int32_t displaySlots[2] = {0, 0};
    uint8_t type = kItemMap;
    uint8_t spare = 0;
    std::wstring name;
    std::wstring dateText = L"today";
    std::wstring path;
    uint32_t filePresent = 0;
    uint32_t kept = 0;
    MAP *previous = nullptr;
    MAP *next = nullptr;
    uint8_t visible = 0;
    uint8_t defaultVisible = 0;
    FileHandle file;
    int32_t colourIndex = 0;

protected:
    // A derived class that holds a custom colour points this at it.
    uint32_t *customColourSlot_ = nullptr;
};

// The built-in world map.
class WORLDMAP : public MAP {
public:
    WORLDMAP();
    std::wstring InfoText() override;
    bool MoveTo(const std::wstring &sourceRoot, const std::wstring &targetFolder) override;
    void Hook(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override {}
};

class Catalogue {
public:
    Catalogue() = default;
    Catalogue(const Catalogue &) = delete;
    Catalogue &operator=(const Catalogue &) = delete;
    ~Catalogue();

    // Links the item into the list of its type (front or end); returns 0.
    int InsertItem(MAP *item, bool atFront);
    // Unlinks and destroys the item; guidance references to it are dropped first.
    void RemoveItem(MAP *item);
    void RemoveIfListed(MAP *item);
    MAP *ItemAt(int type, int index) const;
    MAP *FindByName(int type, const std::wstring &name) const;
    MAP *FindByPath(int type, const std::wstring &path) const;
    bool IsListed(const MAP *item) const;
    // Removes every item of the type whose kept flag is clear, except recordingItem.
    void DropUnkept(int type);
    uint32_t ItemColour(const MAP *item) const { return item ? item->Colour() : 0; }
    // Removes and destroys every item.
    void Clear();

    MAP *heads[kCatalogueLists] = {};
    MAP *tails[kCatalogueLists] = {};
    int32_t counts[kCatalogueLists] = {};
    uint32_t scanned = 0;
    // The tour being recorded (kept by DropUnkept); maintained by the open tour.
    MAP *recordingItem = nullptr;

private:
    int ListHolding(const MAP *item) const;
    bool clearing_ = false;
};

// The list index of an item type (the world map is listed with the maps); -1 for none.
int CatalogueListOf(int type);

// Called by RemoveItem before an item is destroyed, after the guidance record has dropped
// it as navigated list, so that the manager can unselect it (SelectList(none)) when it is
// the selected list. RemoveItem clears a selection that is still left afterwards.
using ItemRemovalObserver = void (*)(MAP *item);
void SetItemRemovalObserver(ItemRemovalObserver observer);

// The guidance record refers to items without owning them and registers how it forgets one:
// RemoveItem drops the navigated list before the removal observer and a selection still left
// after it. Empty hooks (the default) do nothing.
struct ItemReferenceHooks {
    void (*dropNavigated)(MAP *item) = nullptr;
    void (*dropSelected)(MAP *item) = nullptr;
};
void SetItemReferenceHooks(ItemReferenceHooks hooks);

// Called by RemoveItem before the item of the recording (recordingItem) is destroyed, so that
// the open tour stops writing through it. catalogueDestroyed: the whole catalogue goes (exit).
using RecordingRemovalObserver = void (*)(MAP *item, bool catalogueDestroyed);
void SetRecordingRemovalObserver(RecordingRemovalObserver observer);

// The program's catalogue, created empty on first use.
Catalogue &GetCatalogue();
bool CatalogueExists();
void DestroyCatalogue();

// Creates a folder and every missing folder above it; true when it exists afterwards.
bool CreateFolders(const std::wstring &folder);

// End of a catalogue scan: when <programFolder>\WORLD.MAP exists, lists a WORLDMAP for it
// at the end of the maps. Returns the item or null.
MAP *AddWorldMapItem(Catalogue &catalogue, const std::wstring &programFolder);
