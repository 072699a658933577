/*
 * Finds map tile images in folders, decodes them on one worker thread and keeps the bitmaps in a
 * byte-capped cache. Find answers from the entry table at once and queues what it does not know;
 * Run takes keys off the queue, has Decode read the file and Store record the result, then calls
 * the notify callback so the caller can ask again. The table, LRU list, queue and folder lists are
 * shared under one mutex, which the worker releases while it searches folders, decodes or
 * notifies. SetFolders must be called before tiles can be found, since the folder list starts
 * empty.
 */
#include "maps/tile_store.h"

#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <fstream>

namespace {

// Search starts at depth 1 and descends while depth is below this, so a tile folder is found at
// most four levels below a search folder.
constexpr int kMaxFolderDepth = 4;
constexpr size_t kMaxQueued = 512;
constexpr size_t kMaxRemembered = 200000;  // missing tiles remembered before forgetting all
constexpr int kMaxTilePixels = 1024;

// Packs a tile into one number: zoom from bit 48, x in bits 24 to 47, y in bits 0 to 23. Zoom 3, x
// 5, y 2 becomes 3<<48 | 5<<24 | 2. x and y must lie in 0 to 0xFFFFFF; a larger or negative value
// would spill into the field above it, and TileOfKey could not take the key apart again.
uint64_t KeyOf(const mercator::TileId &t)
{
    return uint64_t(t.zoom) << 48 | uint64_t(uint32_t(t.x)) << 24 | uint64_t(uint32_t(t.y));
}

mercator::TileId TileOfKey(uint64_t key)
{
    return {static_cast<int>(key >> 48), static_cast<int>((key >> 24) & 0xFFFFFF), static_cast<int>(key & 0xFFFFFF)};
}

bool IsFolder(const std::wstring &path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::wstring &path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Stops at three characters so that a drive root such as "C:\" keeps its slash; "D:\maps\" becomes
// "D:\maps".
std::wstring WithoutSlash(std::wstring path)
{
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/'))
        path.pop_back();
    return path;
}

void Search(const std::wstring &folder, int depth, std::vector<std::wstring> &found)
{
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        // Junctions and symbolic links are passed over, since one that points to a parent would
        // lead the search round in circles.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = folder + L"\\" + name;
        // A match is not searched further, so its zoom and column folders, which can be very many,
        // are never listed.
        if (IsTileFolderName(name))
            found.push_back(path);
        else if (depth < kMaxFolderDepth)
            Search(path, depth + 1, found);
    } while (FindNextFileW(h, &data));
    FindClose(h);
}

// The first line of attribution.txt (UTF-8, a BOM allowed), at most 200 characters.
std::wstring ReadAttribution(const std::wstring &folder)
{
    std::ifstream in((folder + L"\\attribution.txt").c_str(), std::ios::binary);
    if (!in)
        return {};
    // 400 bytes bound the read however large the file is; gcount then trims the buffer to what was
    // really there.
    std::string line(400, '\0');
    in.read(line.data(), static_cast<std::streamsize>(line.size()));
    line.resize(static_cast<size_t>(in.gcount()));
    if (line.rfind("\xEF\xBB\xBF", 0) == 0)
        line.erase(0, 3);
    line = line.substr(0, line.find_first_of("\r\n"));
    if (line.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    UINT codePage = CP_UTF8;
    if (n <= 0) {
        codePage = CP_ACP;
        n = MultiByteToWideChar(codePage, 0, line.data(), static_cast<int>(line.size()), nullptr, 0);
    }
    std::wstring text(static_cast<size_t>(std::max(n, 0)), L'\0');
    MultiByteToWideChar(codePage, 0, line.data(), static_cast<int>(line.size()), text.data(), n);
    for (wchar_t &c : text)
        if (c < L' ')
            c = L' ';
    return text.substr(0, 200);
}

}  // namespace

bool IsTileFolderName(const std::wstring &name)
{
    return CompareStringOrdinal(name.c_str(), -1, L"OSMtiles", -1, TRUE) == CSTR_EQUAL;
}

DecodedTile::~DecodedTile()
{
    if (bitmap)
        DeleteObject(bitmap);
}

// GDI+ has to be running before the worker starts, because the worker decodes with it.
TileStore::TileStore(size_t capBytes) : capBytes_(capBytes)
{
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplus_, &input, nullptr);
    worker_ = std::thread([this] { Run(); });
}

// The order matters: the stop flag is set under the lock so that the worker cannot miss it between
// its check and its wait, and GDI+ is shut down after the join, when no decode can still be using
// it. A decode or callback already under way is waited for.
TileStore::~TileStore()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
        notify_ = nullptr;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
    entries_.clear();
    lru_.clear();
    if (gdiplus_)
        Gdiplus::GdiplusShutdown(gdiplus_);
}

void TileStore::SetFolders(std::vector<std::wstring> searchFolders, std::wstring chosen)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        searchFolders_ = std::move(searchFolders);
        chosenFolder_ = std::move(chosen);
        foldersPending_ = true;
        entries_.clear();
        lru_.clear();
        queue_.clear();
        frameFront_ = 0;
        cachedBytes_ = 0;
        // A tile being decoded right now comes from the old folders; the new number makes Run
        // discard it when it returns.
        ++generation_;
    }
    wake_.notify_all();
}

void TileStore::SetServerFolder(std::wstring folder)
{
    std::lock_guard<std::mutex> guard(lock_);
    serverFolder_ = std::move(folder);
}

void TileStore::Forget(const mercator::TileId &tile)
{
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = entries_.find(KeyOf(tile));
    // Queued and ready entries are left alone. With the missing entry gone, the next Find sees an
    // unknown tile and queues it again.
    if (it != entries_.end() && it->second.state == TileState::kMissing)
        entries_.erase(it);
}

void TileStore::SetNotify(std::function<void()> notify)
{
    std::lock_guard<std::mutex> guard(lock_);
    notify_ = std::move(notify);
}

std::shared_ptr<const DecodedTile> TileStore::Find(const mercator::TileId &tile, TileState *state, bool request)
{
    const uint64_t key = KeyOf(tile);
    std::unique_lock<std::mutex> guard(lock_);
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        Entry &e = found->second;
        if (state)
            *state = e.state;
        if (e.state == TileState::kReady) {
            // splice moves the node without invalidating iterators, so the position stored in the
            // entry stays good.
            lru_.splice(lru_.begin(), lru_, e.lru);
            return e.tile;
        }
        // Asked again by this frame: to the front.
        if (e.state == TileState::kQueued && request) {
            // The search begins behind this frame's own requests, so a tile asked for twice in a
            // frame keeps its place. With queue A, B, C and frameFront_ 1, asking for C gives A,
            // C, B and frameFront_ 2. A tile the worker has already taken is still marked queued
            // but is not found here, and so is not queued twice.
            auto at = std::find(queue_.begin() + std::min(frameFront_, queue_.size()), queue_.end(), key);
            if (at != queue_.end()) {
                queue_.erase(at);
                queue_.insert(queue_.begin() + std::min(frameFront_, queue_.size()), key);
                ++frameFront_;
            }
        }
        return nullptr;
    }
    if (state)
        *state = TileState::kUnknown;
    if (!request)
        return nullptr;
    // The request at the back gives way. Its entry goes too, otherwise it would stay marked as
    // queued with nothing to decode it. If the whole queue belongs to this frame, frameFront_ can
    // end up past its end, hence the clamping with min wherever it is used as a position.
    if (queue_.size() >= kMaxQueued) {
        entries_.erase(queue_.back());
        queue_.pop_back();
    }
    entries_[key].state = TileState::kQueued;
    queue_.insert(queue_.begin() + std::min(frameFront_, queue_.size()), key);
    ++frameFront_;
    if (state)
        *state = TileState::kQueued;
    guard.unlock();
    wake_.notify_one();
    return nullptr;
}

void TileStore::BeginFrame()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Nothing is dropped; the insertion point merely returns to the front. With A, B left over,
    // asking for C and then D gives C, D, A, B.
    frameFront_ = 0;
}

std::vector<std::wstring> TileStore::Folders() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return folders_;
}

std::wstring TileStore::Attribution() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return attribution_;
}

size_t TileStore::CachedBytes() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return cachedBytes_;
}

uint64_t TileStore::Decoded() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return decoded_;
}

bool TileStore::WaitIdle(DWORD timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock_);
    return idle_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                          [this] { return queue_.empty() && !busy_ && !foldersPending_; });
}

// Builds the folder list in order of precedence: the chosen folder, those found below each search
// folder, then the server's. Decode takes the first usable image, so this order decides which copy
// of a tile is shown. Runs on the worker without the lock and takes it just to read the server
// folder and to publish the results.
void TileStore::FindFolders(const std::vector<std::wstring> &search, const std::wstring &chosen)
{
    std::vector<std::wstring> found;
    if (!chosen.empty() && IsFolder(WithoutSlash(chosen)))
        found.push_back(WithoutSlash(chosen));
    for (const std::wstring &root : search) {
        const std::wstring folder = WithoutSlash(root);
        if (folder.empty() || !IsFolder(folder))
            continue;
        std::vector<std::wstring> below;
        Search(folder, 1, below);
        // The file system promises no order of listing; sorting keeps the precedence the same from
        // run to run.
        std::sort(below.begin(), below.end());
        for (const std::wstring &f : below)
            if (std::find(found.begin(), found.end(), f) == found.end())
                found.push_back(f);
    }
    std::wstring server;
    {
        std::lock_guard<std::mutex> guard(lock_);
        server = serverFolder_;
    }
    if (!server.empty() && IsFolder(server) && std::find(found.begin(), found.end(), server) == found.end())
        found.push_back(server);
    std::wstring attribution;
    for (const std::wstring &f : found) {
        const std::wstring text = ReadAttribution(f);
        // A text already contained in the joined string is not added again, so several folders
        // from one source are credited once.
        if (!text.empty() && attribution.find(text) == std::wstring::npos)
            attribution += (attribution.empty() ? L"" : L"; ") + text;
    }
    std::lock_guard<std::mutex> guard(lock_);
    folders_ = std::move(found);
    attribution_ = std::move(attribution);
}

// Tries each folder in turn with each extension. A file that cannot be opened, has an unacceptable
// size or fails to convert does not end the search; the next candidate is tried. Null means that
// no image was obtained, which Store records as missing.
std::shared_ptr<DecodedTile> TileStore::Decode(uint64_t key)
{
    const mercator::TileId t = TileOfKey(key);
    std::vector<std::wstring> folders;
    {
        std::lock_guard<std::mutex> guard(lock_);
        folders = folders_;
    }
    const std::wstring name = L"\\" + std::to_wstring(t.zoom) + L"\\" + std::to_wstring(t.x) + L"\\" + std::to_wstring(t.y);
    for (const std::wstring &folder : folders) {
        for (const wchar_t *extension : {L".png", L".jpg", L".jpeg"}) {
            const std::wstring path = folder + name + extension;
            if (!IsFile(path))
                continue;
            Gdiplus::Bitmap image(path.c_str());
            if (image.GetLastStatus() != Gdiplus::Ok)
                continue;
            const int w = static_cast<int>(image.GetWidth()), h = static_cast<int>(image.GetHeight());
            if (w <= 0 || h <= 0 || w > kMaxTilePixels || h > kMaxTilePixels)
                continue;
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(info.bmiHeader);
            info.bmiHeader.biWidth = w;
            // A negative height makes the rows run from top to bottom, matching the positive
            // stride given to GDI+ below.
            info.bmiHeader.biHeight = -h;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void *bits = nullptr;
            auto tile = std::make_shared<DecodedTile>();
            tile->bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
            if (!tile->bitmap || !bits)
                return nullptr;
            tile->width = w;
            tile->height = h;
            Gdiplus::BitmapData data{};
            data.Width = static_cast<UINT>(w);
            data.Height = static_cast<UINT>(h);
            // 32-bit rows need no padding: a 256-pixel row is 1024 bytes.
            data.Stride = w * 4;
            data.PixelFormat = PixelFormat32bppRGB;
            data.Scan0 = bits;
            Gdiplus::Rect all(0, 0, w, h);
            // With the user input buffer flag GDI+ converts the pixels straight into the DIB
            // section's memory, without a second copy.
            if (image.LockBits(&all, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                               PixelFormat32bppRGB, &data) != Gdiplus::Ok)
                continue;
            image.UnlockBits(&data);
            GdiFlush();
            return tile;
        }
    }
    return nullptr;
}

// Must be called with lock_ held, as Run does; it changes the table, the LRU list and the byte
// count together.
void TileStore::Store(uint64_t key, std::shared_ptr<DecodedTile> tile)
{
    auto found = entries_.find(key);
    if (found == entries_.end())
        return;  // dropped from the queue meanwhile
    Entry &e = found->second;
    if (!tile) {
        e.state = TileState::kMissing;
        if (entries_.size() > kMaxRemembered) {
            // Forget what is missing; decoded tiles stay.
            for (auto it = entries_.begin(); it != entries_.end();)
                it = it->second.state == TileState::kMissing ? entries_.erase(it) : std::next(it);
        }
        return;
    }
    e.state = TileState::kReady;
    // The size is read before the pointer is moved away in the next step.
    cachedBytes_ += tile->Bytes();
    e.tile = std::move(tile);
    lru_.push_front(key);
    e.lru = lru_.begin();
    ++decoded_;
    // Drops the least recently used tiles until the cap is met, but keeps the newest even if it
    // alone exceeds the cap. A 256-pixel tile takes 262144 bytes, so the default 64 MiB holds 256
    // of them and the 257th pushes one out. A bitmap the drawing side still holds lives on until
    // its last shared pointer goes.
    while (cachedBytes_ > capBytes_ && lru_.size() > 1) {
        const uint64_t oldest = lru_.back();
        lru_.pop_back();
        auto victim = entries_.find(oldest);
        if (victim != entries_.end()) {
            cachedBytes_ -= victim->second.tile ? victim->second.tile->Bytes() : 0;
            entries_.erase(victim);
        }
    }
}

void TileStore::Run()
{
    std::unique_lock<std::mutex> guard(lock_);
    while (!stop_) {
        // Folders come before tiles, so that tiles queued after SetFolders are looked up in the
        // new list. The flag is cleared before the search: a SetFolders during it sets the flag
        // again and causes another round.
        if (foldersPending_) {
            foldersPending_ = false;
            busy_ = true;
            const auto search = searchFolders_;
            const auto chosen = chosenFolder_;
            guard.unlock();
            FindFolders(search, chosen);
            guard.lock();
            busy_ = false;
            continue;
        }
        if (queue_.empty()) {
            idle_.notify_all();
            wake_.wait(guard, [this] { return stop_ || foldersPending_ || !queue_.empty(); });
            continue;
        }
        const uint64_t key = queue_.front();
        queue_.pop_front();
        // The key just taken was one of this frame's requests, so the boundary moves up with the
        // queue.
        if (frameFront_ > 0)
            --frameFront_;
        const uint64_t generation = generation_;
        busy_ = true;
        guard.unlock();
        std::shared_ptr<DecodedTile> tile = Decode(key);
        guard.lock();
        busy_ = false;
        // The folders changed during the decode. The table was cleared then, and an entry now
        // under this key belongs to a newer request that is still queued.
        if (generation != generation_)
            continue;
        Store(key, std::move(tile));
        if (notify_) {
            // Called from a copy and without the lock, so the callback may call back into the
            // store without deadlock, and SetNotify may replace the original meanwhile.
            auto notify = notify_;
            guard.unlock();
            notify();
            guard.lock();
        }
    }
    idle_.notify_all();
}
