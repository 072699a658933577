// Raster tiles from folders (<zoom>\<x>\<y>.png, 256 pixels, the layout tile downloaders
// write): the folders named "OSMtiles" in the search folders and one folder of the user's
// choice. Tiles are decoded with GDI+ on a worker thread into a cache capped in bytes; the
// drawing side only asks what is decoded and never waits for a file.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "maps/projection.h"

// A decoded tile: a 32-bit top-down DIB section the drawing side selects into a memory DC.
struct DecodedTile {
    DecodedTile() = default;
    DecodedTile(const DecodedTile &) = delete;
    DecodedTile &operator=(const DecodedTile &) = delete;
    ~DecodedTile();
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    size_t Bytes() const { return static_cast<size_t>(width) * height * 4; }
};

constexpr size_t kDefaultTileCacheBytes = 64u << 20;

enum class TileState { kUnknown, kQueued, kReady, kMissing };

class TileStore {
public:
    explicit TileStore(size_t capBytes = kDefaultTileCacheBytes);
    ~TileStore();
    TileStore(const TileStore &) = delete;
    TileStore &operator=(const TileStore &) = delete;

    // Looks for "OSMtiles" folders below the search folders (on the worker) and uses them
    // after `chosen` (when not empty). Forgets every cached tile.
    void SetFolders(std::vector<std::wstring> searchFolders, std::wstring chosen);
    // The cache folder of a tile server, read after the other folders ("" for none). Takes
    // effect with the next SetFolders.
    void SetServerFolder(std::wstring folder);
    // A tile found missing is looked for again (the server's copy has arrived). Any thread.
    void Forget(const mercator::TileId &tile);
    // Called on the worker after a tile was decoded (or found missing); it must only post.
    void SetNotify(std::function<void()> notify);

    // The decoded tile or null; an unknown tile is queued when `request` is set.
    std::shared_ptr<const DecodedTile> Find(const mercator::TileId &tile, TileState *state = nullptr,
                                            bool request = true);
    // A new frame asks first: tiles queued by earlier frames wait behind its requests.
    void BeginFrame();

    // The tile folders in use and their attribution texts (attribution.txt), once found.
    std::vector<std::wstring> Folders() const;
    std::wstring Attribution() const;
    size_t CachedBytes() const;
    size_t CapBytes() const { return capBytes_; }
    // Waits until nothing is queued (tests and benchmarks); false on the time-out.
    bool WaitIdle(DWORD timeoutMs);
    // Decoded tiles counted since the start (benchmarks).
    uint64_t Decoded() const;

private:
    struct Entry {
        TileState state = TileState::kUnknown;
        std::shared_ptr<const DecodedTile> tile;
        std::list<uint64_t>::iterator lru;
    };
    void Run();
    void FindFolders(const std::vector<std::wstring> &search, const std::wstring &chosen);
    std::shared_ptr<DecodedTile> Decode(uint64_t key);
    void Store(uint64_t key, std::shared_ptr<DecodedTile> tile);

    const size_t capBytes_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::unordered_map<uint64_t, Entry> entries_;
    std::list<uint64_t> lru_;  // ready tiles, most recently used first
    size_t cachedBytes_ = 0;
    std::deque<uint64_t> queue_;
    size_t frameFront_ = 0;  // requests of the current frame at the queue's front
    bool busy_ = false;
    bool stop_ = false;
    bool foldersPending_ = false;
    std::vector<std::wstring> searchFolders_;
    std::wstring chosenFolder_;
    std::wstring serverFolder_;
    std::vector<std::wstring> folders_;
    std::wstring attribution_;
    uint64_t generation_ = 0;  // a folder change drops what was decoded before it
    uint64_t decoded_ = 0;
    std::function<void()> notify_;
    ULONG_PTR gdiplus_ = 0;
    std::thread worker_;
};

// Whether a folder name is a tile folder of the search folders ("OSMtiles", any case).
bool IsTileFolderName(const std::wstring &name);
