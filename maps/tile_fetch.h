// Tiles from a tile server, fetched by WinHTTP on worker threads (at most two requests at a time)
// into the cache folder "<first search folder>\OSMtiles\<host>\<z>\<x>\<y>.png", from which the
// tile store reads them like any folder's tiles. Only answers that are whole PNG or JPEG images are
// kept (written under a temporary name, then renamed); the answer's cache headers are kept beside
// the tile ("<y>.png.cache") and an expired tile is asked for again with If-Modified-Since. Failed
// requests are retried with growing pauses; a request that gets no answer at all marks the fetcher
// offline until the next answer.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "maps/projection.h"

class TileFetcher {
public:
    struct Settings {
        std::wstring urlTemplate;  // must pass TileTemplateUsable
        std::wstring cacheFolder;  // ...\OSMtiles\<host>
        DWORD timeoutMs = 20000;   // per request step (connect, send, receive)
        uint32_t retryBaseMs = 2000;
        int connections = 2;  // 1 or 2
        bool useSystemProxy = true;
        size_t maxBytes = 4u << 20;  // a bigger answer is no tile
    };
    struct Stats {
        uint32_t requests = 0;
        uint32_t written = 0;      // 200 with a whole image
        uint32_t notModified = 0;  // 304
        uint32_t notFound = 0;     // 404 and 410: not asked again in this session
        uint32_t failed = 0;       // no answer, 5xx and the like: retried later
        uint32_t rejected = 0;     // 200 without a whole image
        uint32_t maxInFlight = 0;
    };

    explicit TileFetcher(Settings settings);
    ~TileFetcher();
    TileFetcher(const TileFetcher &) = delete;
    TileFetcher &operator=(const TileFetcher &) = delete;

    // Called on a worker after a tile was written or confirmed; it must only post.
    void SetNotify(std::function<void(const mercator::TileId &)> notify);
    // The tiles a view needs now, most wanted first: replaces what was still waiting. Tiles whose
    // cached copy is fresh, that the server does not have, or that wait for their retry pause are
    // passed over.
    void Want(const std::vector<mercator::TileId> &tiles);
    // No answer from the server for the last request.
    bool Offline() const;
    // Waits until nothing is waiting or asked for except tiles in a retry pause (tests).
    bool WaitIdle(DWORD timeoutMs);
    Stats GetStats() const;
    std::wstring TilePath(const mercator::TileId &tile) const;
    const Settings &GetSettings() const { return settings_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Retry {
        int failures = 0;
        Clock::time_point at;
    };
    enum class Outcome { Written, NotModified, Fresh, NotFound, Failed, NoAnswer, Rejected };
    void Run();
    Outcome Fetch(void *session, const mercator::TileId &tile, int64_t &expires);
    bool Waiting(uint64_t key, Clock::time_point now) const;
    // Queues wanted tiles whose retry pause is over; the time of the next one that is not.
    Clock::time_point QueueDueRetries(Clock::time_point now);

    const Settings settings_;
    mutable std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<mercator::TileId> queue_;
    std::vector<mercator::TileId> wanted_;  // the last Want: failed ones among them come back
    std::vector<uint64_t> inFlight_;
    std::vector<void *> requests_;  // open request handles, closed by the destructor to end a wait
    std::map<uint64_t, Retry> retries_;
    std::map<uint64_t, bool> absent_;
    std::map<uint64_t, int64_t> freshUntil_;  // Unix seconds: on disk and not yet expired
    Stats stats_;
    bool offline_ = false;
    bool stop_ = false;
    std::function<void(const mercator::TileId &)> notify_;
    std::vector<std::thread> workers_;
};

// The cache folder of a server below the first search folder ("" without either).
std::wstring TileServerCacheFolder(const std::wstring &firstSearchFolder, const std::wstring &urlTemplate);
