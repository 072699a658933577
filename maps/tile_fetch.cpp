/*
 * Downloads map tiles on worker threads and keeps them on disk with their expiry. Want fills the
 * queue, each worker in Run takes the front tile, Fetch checks the disk and asks the server, and
 * Run then records the outcome in the maps that decide whether Waiting lets the tile be asked for
 * again. One mutex guards the queue, these maps, the statistics and the open request handles; it
 * is released during disk and network work and during the callback. The destructor stops the
 * workers and joins them, so it blocks until a running callback has returned.
 */
#include "maps/tile_fetch.h"

#include <winhttp.h>

#include <algorithm>
#include <ctime>

#include "maps/tile_fetch_rules.h"

namespace {

// Packs zoom from bit 58, x from bit 29 and y below into one map key. Keys stay distinct while x
// and y are below 2^29, which holds for zoom levels up to kMaxZoom.
uint64_t KeyOf(const mercator::TileId &t)
{
    return (uint64_t(uint32_t(t.zoom)) << 58) | (uint64_t(uint32_t(t.x)) << 29) | uint64_t(uint32_t(t.y));
}

int64_t UnixNow()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// Owns one WinHTTP handle and closes it on leaving the scope. It can't be copied, since two owners
// would close the same handle twice; setting handle to null gives up ownership.
struct Internet {
    explicit Internet(HINTERNET h = nullptr) : handle(h) {}
    ~Internet()
    {
        if (handle)
            WinHttpCloseHandle(handle);
    }
    Internet(const Internet &) = delete;
    Internet &operator=(const Internet &) = delete;
    HINTERNET handle;
};

bool IsFile(const std::wstring &path)
{
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates every missing folder of the path.
bool MakeFolders(const std::wstring &folder)
{
    // The search starts at index 3 to step over a drive root such as "C:\". For "C:\maps\12" it
    // creates "C:\maps", then the whole path when no further backslash is found. A folder that
    // exists already is no failure, so two workers may create the same one.
    for (size_t at = folder.find(L'\\', 3);; at = folder.find(L'\\', at + 1)) {
        const std::wstring part = folder.substr(0, at);
        if (!part.empty() && !CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
        if (at == std::wstring::npos)
            return true;
    }
}

// Takes what a single read of up to 4096 bytes returns. A file that is missing or can't be read
// gives an empty text, which ParseTileCacheInfo turns down.
std::string ReadSmallFile(const std::wstring &path)
{
    std::string text;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD got = 0;
    if (ReadFile(h, buffer, sizeof buffer, &got, nullptr))
        text.assign(buffer, got);
    CloseHandle(h);
    return text;
}

// Written under a temporary name beside the target, then renamed over it: a reader sees the old
// file or the new one, never a part.
bool WriteWhole(const std::wstring &path, const void *data, size_t size)
{
    // The thread id keeps two workers from sharing a temporary file. The file lies in the target's
    // own folder, so the move is a rename on the same volume.
    const std::wstring temp = path + L".part" + std::to_wstring(GetCurrentThreadId());
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as a failure, so a full disk can't put a cut tile in place of a good
    // one.
    const bool ok = WriteFile(h, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
    CloseHandle(h);
    if (!ok || !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}

std::string Header(HINTERNET request, DWORD which)
{
    DWORD bytes = 0;
    // The first call passes no buffer and is expected to fail, leaving the needed size in bytes.
    // Any other error, such as a missing header, gives an empty string, and so does a value above
    // 8192 bytes.
    WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0 || bytes > 8192)
        return {};
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &bytes,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    // After the second call bytes no longer counts the terminator, so this cuts the spare
    // characters off.
    value.resize(bytes / sizeof(wchar_t));
    std::string ascii;
    // Keeps the result printable ASCII, so it can go into the info file and later be widened
    // character by character for a request header.
    for (wchar_t c : value)
        ascii += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    return ascii;
}

}  // namespace

std::wstring TileServerCacheFolder(const std::wstring &firstSearchFolder, const std::wstring &urlTemplate)
{
    const std::wstring host = TileServerFolderName(urlTemplate);
    if (firstSearchFolder.empty() || host.empty())
        return {};
    std::wstring root = firstSearchFolder;
    // Trailing separators are dropped so that the joined path has just one before OSMtiles.
    while (!root.empty() && (root.back() == L'\\' || root.back() == L'/'))
        root.pop_back();
    return root + L"\\OSMtiles\\" + host;
}

TileFetcher::TileFetcher(Settings settings) : settings_(std::move(settings))
{
    const int n = std::clamp(settings_.connections, 1, 2);
    // Started in the constructor's body, when the members that Run uses are already set up.
    for (int i = 0; i < n; ++i)
        workers_.emplace_back([this] { Run(); });
}

TileFetcher::~TileFetcher()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Set under the lock, so a worker that has just seen stop_ as false is already waiting
        // when notify_all comes and can't sleep through it.
        stop_ = true;
        queue_.clear();
        // A request waiting for a slow server ends now instead of at its time-out.
        for (void *request : requests_)
            WinHttpCloseHandle(static_cast<HINTERNET>(request));
        requests_.clear();
    }
    wake_.notify_all();
    for (std::thread &t : workers_)
        t.join();
}

void TileFetcher::SetNotify(std::function<void(const mercator::TileId &)> notify)
{
    std::lock_guard<std::mutex> guard(lock_);
    notify_ = std::move(notify);
}

// Tells whether a tile should be passed over now: the server lacks it, a worker has it, its copy
// is still fresh, or its retry pause is running. The caller must hold lock_. Freshness uses Unix
// time because it comes from HTTP headers, while pauses use the steady clock, which clock changes
// don't move.
bool TileFetcher::Waiting(uint64_t key, Clock::time_point now) const
{
    if (absent_.count(key) || std::find(inFlight_.begin(), inFlight_.end(), key) != inFlight_.end())
        return true;
    const auto fresh = freshUntil_.find(key);
    if (fresh != freshUntil_.end() && fresh->second > UnixNow())
        return true;
    const auto retry = retries_.find(key);
    return retry != retries_.end() && retry->second.at > now;
}

TileFetcher::Clock::time_point TileFetcher::QueueDueRetries(Clock::time_point now)
{
    // Stays at the maximum when no wanted tile is in a pause, which tells Run to sleep without a
    // time limit.
    Clock::time_point next = Clock::time_point::max();
    // Only tiles of the last Want are looked at, so a failed tile that has left the view isn't
    // asked for again until it is wanted once more.
    for (const mercator::TileId &t : wanted_) {
        const uint64_t key = KeyOf(t);
        const auto retry = retries_.find(key);
        if (retry == retries_.end() || absent_.count(key) ||
            std::find(inFlight_.begin(), inFlight_.end(), key) != inFlight_.end())
            continue;
        if (retry->second.at <= now)
            queue_.push_back(t);
        else
            next = std::min(next, retry->second.at);
    }
    return next;
}

void TileFetcher::Want(const std::vector<mercator::TileId> &tiles)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        queue_.clear();
        // The full list is kept, including tiles skipped below, because QueueDueRetries finds the
        // paused ones here when their time comes.
        wanted_ = tiles;
        const Clock::time_point now = Clock::now();
        std::vector<uint64_t> seen;
        for (const mercator::TileId &t : tiles) {
            const uint64_t key = KeyOf(t);
            if (Waiting(key, now) || std::find(seen.begin(), seen.end(), key) != seen.end())
                continue;
            seen.push_back(key);
            queue_.push_back(t);
        }
    }
    wake_.notify_all();
    // Clearing the queue may itself have made the fetcher idle, so WaitIdle has to look again.
    idle_.notify_all();
}

bool TileFetcher::Offline() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return offline_;
}

TileFetcher::Stats TileFetcher::GetStats() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return stats_;
}

bool TileFetcher::WaitIdle(DWORD timeoutMs)
{
    std::unique_lock<std::mutex> guard(lock_);
    return idle_.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                          [this] { return queue_.empty() && inFlight_.empty(); });
}

std::wstring TileFetcher::TilePath(const mercator::TileId &t) const
{
    return settings_.cacheFolder + L"\\" + std::to_wstring(t.zoom) + L"\\" + std::to_wstring(t.x) + L"\\" +
           std::to_wstring(t.y) + L".png";
}

void TileFetcher::Run()
{
    // Each worker has a session of its own. Without one the worker keeps running, and its tiles
    // end as NoAnswer, which shows the fetcher as offline.
    Internet session(WinHttpOpen(
        kTileUserAgent, settings_.useSystemProxy ? WINHTTP_ACCESS_TYPE_DEFAULT_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
        WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (session.handle) {
        const int t = static_cast<int>(settings_.timeoutMs);
        WinHttpSetTimeouts(session.handle, t, t, t, t);
    }
    std::unique_lock<std::mutex> guard(lock_);
    while (!stop_) {
        if (queue_.empty()) {
            // With an empty queue the worker first brings back tiles whose pause has ended. If
            // there are none it sleeps until the next one is due or until Want or the destructor
            // wakes it, and the loop then checks stop_ and the queue afresh.
            const Clock::time_point next = QueueDueRetries(Clock::now());
            if (queue_.empty()) {
                idle_.notify_all();
                if (next == Clock::time_point::max())
                    wake_.wait(guard);
                else
                    wake_.wait_until(guard, next);
            }
            continue;
        }
        const mercator::TileId tile = queue_.front();
        queue_.pop_front();
        const uint64_t key = KeyOf(tile);
        // Checked again because things may have changed since the tile was queued: another worker
        // may have it in flight after a second Want, or may have just finished it.
        if (Waiting(key, Clock::now())) {
            idle_.notify_all();
            continue;
        }
        // Entered before the lock is released, so that no other worker can start the same tile
        // while Fetch runs.
        inFlight_.push_back(key);
        stats_.maxInFlight = std::max<uint32_t>(stats_.maxInFlight, static_cast<uint32_t>(inFlight_.size()));
        guard.unlock();
        int64_t expires = 0;
        const Outcome outcome = session.handle ? Fetch(session.handle, tile, expires) : Outcome::NoAnswer;
        guard.lock();
        // The entry is looked up afresh because the other worker may have added or removed entries
        // meanwhile; Waiting keeps a key from being in the list twice.
        inFlight_.erase(std::find(inFlight_.begin(), inFlight_.end(), key));
        bool tell = false;
        switch (outcome) {
        case Outcome::Written:
            ++stats_.written;
            tell = true;
            break;
        case Outcome::NotModified:
            ++stats_.notModified;
            break;
        case Outcome::Fresh:
            break;
        case Outcome::NotFound:
            ++stats_.notFound;
            absent_[key] = true;
            break;
        case Outcome::Rejected:
            ++stats_.rejected;
            break;
        case Outcome::Failed:
        case Outcome::NoAnswer:
            ++stats_.failed;
            break;
        }
        // For Fresh the time comes from the info file, otherwise from the new headers. It spares
        // later Want calls a look at the disk until that moment.
        if (outcome == Outcome::Written || outcome == Outcome::NotModified || outcome == Outcome::Fresh)
            freshUntil_[key] = expires;
        // Fresh never reached the server and so says nothing about the connection. An error status
        // does count as an answer and ends the offline state.
        if (outcome != Outcome::Fresh) {
            const bool offline = outcome == Outcome::NoAnswer;
            tell = tell || offline != offline_;  // the view's offline line comes or goes
            offline_ = offline;
        }
        // The failure count grows until the tile gets another outcome, which erases the entry, so
        // the next failure starts again with the shortest pause.
        if (outcome == Outcome::Failed || outcome == Outcome::NoAnswer || outcome == Outcome::Rejected) {
            Retry &r = retries_[key];
            ++r.failures;
            r.at = Clock::now() + std::chrono::milliseconds(TileRetryPauseMs(r.failures, settings_.retryBaseMs));
        } else {
            retries_.erase(key);
        }
        // Copied under the lock and called without it, so the callback may call Want or SetNotify
        // without a deadlock.
        const auto notify = notify_;
        if (tell && notify) {
            guard.unlock();
            notify(tile);
            guard.lock();
        }
        idle_.notify_all();
    }
}

TileFetcher::Outcome TileFetcher::Fetch(void *sessionHandle, const mercator::TileId &tile, int64_t &expires)
{
    const HINTERNET session = static_cast<HINTERNET>(sessionHandle);
    const std::wstring path = TilePath(tile);
    const std::wstring infoPath = path + L".cache";
    const bool cached = IsFile(path);
    TileCacheInfo info;
    // A tile without a readable info file still counts as cached, but never as fresh, so the
    // server is asked about it.
    const bool known = cached && ParseTileCacheInfo(ReadSmallFile(infoPath), info);
    expires = info.expires;
    if (known && info.expires > UnixNow())
        return Outcome::Fresh;
    std::wstring url = TileAddress(settings_.urlTemplate, tile);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 makes WinHttpCrackUrl return pointers into url instead of copying. The parts
    // aren't null-terminated, so they are copied below by length, and url must live until then.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts))
        return Outcome::Failed;
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring object(parts.lpszUrlPath, parts.dwUrlPathLength);
    // The extra info holds the query string, which some tile servers need; without it the request
    // would lose its parameters.
    if (parts.lpszExtraInfo)
        object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    Internet connection(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
    if (!connection.handle)
        return Outcome::NoAnswer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ++stats_.requests;
    }
    Internet request(WinHttpOpenRequest(connection.handle, L"GET", object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                        WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
    if (!request.handle)
        return Outcome::NoAnswer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Tested under the same lock as the registration: a handle is either listed before the
        // destructor closes the list or not used at all.
        if (stop_)
            return Outcome::Failed;
        requests_.push_back(request.handle);
    }
    // Before the handle is closed: it is the worker's to close unless the destructor did.
    struct Registered {
        TileFetcher &fetcher;
        Internet &request;
        ~Registered()
        {
            std::lock_guard<std::mutex> guard(fetcher.lock_);
            auto &open = fetcher.requests_;
            // A handle still listed is removed here and closed by request. One that is gone was
            // closed by the destructor, so request must let go of it. This object is declared
            // after request and therefore destroyed first.
            const auto it = std::find(open.begin(), open.end(), request.handle);
            if (it != open.end())
                open.erase(it);
            else
                request.handle = nullptr;
        }
    } registered{*this, request};
    // On the request too: not every WinHTTP hands the session's time-outs to the wait for the
    // answer's headers.
    const int t = static_cast<int>(settings_.timeoutMs);
    WinHttpSetTimeouts(request.handle, t, t, t, t);
    DWORD responseTimeout = settings_.timeoutMs;
    WinHttpSetOption(request.handle, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &responseTimeout, sizeof responseTimeout);
    std::wstring headers = L"Accept: image/png, image/jpeg\r\n";
    if (cached) {
        // The server's own date is preferred, then the time of the last fetch. Without a readable
        // info file it is 1 January 1970, which makes the server send the whole tile.
        const std::string since =
            known && !info.lastModified.empty() ? info.lastModified : FormatHttpDate(known ? info.fetched : 0);
        headers += L"If-Modified-Since: " + std::wstring(since.begin(), since.end()) + L"\r\n";
    }
    // The length -1 tells WinHTTP that the header text is null-terminated.
    if (!WinHttpSendRequest(request.handle, headers.c_str(), static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0,
                            0) ||
        !WinHttpReceiveResponse(request.handle, nullptr))
        return Outcome::NoAnswer;
    DWORD status = 0, size = sizeof status;
    if (!WinHttpQueryHeaders(request.handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return Outcome::NoAnswer;
    const int64_t now = UnixNow();
    TileCacheInfo fresh;
    fresh.fetched = now;
    fresh.cacheControl = Header(request.handle, WINHTTP_QUERY_CACHE_CONTROL);
    fresh.expiresHeader = Header(request.handle, WINHTTP_QUERY_EXPIRES);
    fresh.lastModified = Header(request.handle, WINHTTP_QUERY_LAST_MODIFIED);
    fresh.expires = TileExpiry(fresh.cacheControl, fresh.expiresHeader, now);
    expires = fresh.expires;
    if (status == 304) {
        // Nothing is on disk that the answer could confirm, so it is treated as a failure and
        // tried again.
        if (!cached)
            return Outcome::Failed;
        // A 304 may leave this header out; keeping the old value lets the next request use it
        // again.
        if (fresh.lastModified.empty())
            fresh.lastModified = info.lastModified;
        const std::string text = FormatTileCacheInfo(fresh);
        WriteWhole(infoPath, text.data(), text.size());
        return Outcome::NotModified;
    }
    if (status == 404 || status == 410)
        return Outcome::NotFound;
    if (status != 200)
        return Outcome::Failed;
    std::vector<uint8_t> body;
    for (;;) {
        DWORD available = 0;
        if (!WinHttpQueryDataAvailable(request.handle, &available))
            return Outcome::NoAnswer;
        if (available == 0)
            break;
        // Tested before the buffer grows, so memory stays within maxBytes whatever the server
        // sends.
        if (body.size() + available > settings_.maxBytes)
            return Outcome::Rejected;
        const size_t at = body.size();
        body.resize(at + available);
        DWORD got = 0;
        if (!WinHttpReadData(request.handle, body.data() + at, available, &got))
            return Outcome::NoAnswer;
        // A read may deliver fewer bytes than announced; the unused end must go or zero bytes
        // would stay inside the image.
        body.resize(at + got);
    }
    // An error page sent with status 200 or a cut-off image ends here, and the tile already on
    // disk stays.
    if (WholeImageKind(body.data(), body.size()) == ImageKind::kNone)
        return Outcome::Rejected;
    const size_t slash = path.find_last_of(L'\\');
    if (!MakeFolders(path.substr(0, slash)) || !WriteWhole(path, body.data(), body.size()))
        return Outcome::Failed;
    const std::string text = FormatTileCacheInfo(fresh);
    // Written after the tile, and a failure is ignored: the info is then missing or the old
    // expired one, so the next session asks the server again.
    WriteWhole(infoPath, text.data(), text.size());
    return Outcome::Written;
}
