// The tile fetcher against the local server: each kind of answer and what the cache folder holds
// afterwards, re-validation, retries, the offline state, the User-Agent and the limit of two
// requests at a time.
#include <gtest/gtest.h>

#include "tests/maps_fetch/local_http_server.h"

#include <windows.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "maps/tile_fetch.h"
#include "maps/tile_fetch_rules.h"
#include "tests/support/files.h"
#include "tools/map_tiles.h"

namespace {

// Zoom 3 is a world of 8 x 8 tiles, which SetUp writes in full, so x and y from 0 to 7 have a file
// to serve. Served() and the expected cache paths spell the 3 out, so a change here must reach
// them too.
constexpr int kZoom = 3;

// Binary mode keeps Windows from translating line ends inside the image. A file that cannot be
// opened reads as an empty string, the same as an empty file.
std::string ReadAll(const std::wstring &path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// True for a folder as well as a file, since only the presence of attributes is checked.
bool Exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names in a folder and below it, relative to it.
void ListFiles(const std::wstring &root, const std::wstring &below, std::vector<std::wstring> &out)
{
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW((root + below + L"\\*").c_str(), &data);
    // A folder that does not exist adds nothing, so a cache that was never created lists as empty.
    if (h == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        // Following "." would list the same folder again without end, and ".." would climb out of
        // the root.
        if (name == L"." || name == L"..")
            continue;
        // Folders are walked but not listed themselves, so an empty folder leaves no trace in the
        // result. Names come out with a leading backslash, as in \OSMtiles\host\3\2\5.png.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFiles(root, below + L"\\" + name, out);
        else
            out.push_back(below + L"\\" + name);
    } while (FindNextFileW(h, &data));
    FindClose(h);
}

class Fetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each tile gets its own colour, for example 0xE0F0E0 + 0x25 = 0xE0F105 for tile 2/5, so
        // comparing file contents also shows that the right tile was fetched.
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                ASSERT_TRUE(maptiles::WriteTile(served_.Path(), kZoom, x, y, 0xE0F0E0 + x * 0x10 + y));
        server_ = std::make_unique<testhttp::LocalHttpServer>(served_.Path());
        // The server's constructor cannot report a failure; it leaves the port at 0 when it could
        // not bind or listen.
        ASSERT_NE(0, server_->Port());
    }

    // Makes the fetcher under test and points it at one kind of answer, which becomes the first
    // path part of each address. The result refers to fetcher_, so it is valid only until the next
    // Start() or reset.
    TileFetcher &Start(const char *kind, DWORD timeoutMs = 5000)
    {
        TileFetcher::Settings s;
        s.urlTemplate = server_->Template(kind);
        // The folder is named after host and port, not after the kind, so two fetchers started on
        // the same server share one cache.
        s.cacheFolder = TileServerCacheFolder(cache_.Path(), s.urlTemplate);
        s.timeoutMs = timeoutMs;
        // A base of 20 ms lets several retries happen within the waits of a test.
        s.retryBaseMs = 20;
        s.useSystemProxy = false;
        fetcher_ = std::make_unique<TileFetcher>(s);
        // The lock lets the callback run on a different thread from the test, which reads the list
        // through Notified().
        fetcher_->SetNotify([this](const mercator::TileId &t) {
            std::lock_guard<std::mutex> guard(notifiedLock_);
            notified_.push_back(t);
        });
        return *fetcher_;
    }

    std::wstring Served(int x, int y) const
    {
        return served_.Path() + L"\\3\\" + std::to_wstring(x) + L"\\" + std::to_wstring(y) + L".png";
    }

    // Paths relative to cache_, in the order the file system gives them, so sort them before
    // comparing more than one.
    std::vector<std::wstring> CacheFiles() const
    {
        std::vector<std::wstring> files;
        ListFiles(cache_.Path(), L"", files);
        return files;
    }

    // Relative to cache_ like the names from CacheFiles(). The colon between host and port becomes
    // an underscore, as a colon cannot stand in a Windows folder name.
    std::wstring HostFolder() const { return L"\\OSMtiles\\127.0.0.1_" + std::to_wstring(server_->Port()); }

    size_t Notified()
    {
        std::lock_guard<std::mutex> guard(notifiedLock_);
        return notified_.size();
    }

    // Members are destroyed in reverse order, so server_ has stopped before the folder it reads
    // from goes.
    TempFolder served_;
    TempFolder cache_;
    std::unique_ptr<testhttp::LocalHttpServer> server_;
    std::unique_ptr<TileFetcher> fetcher_;
    std::mutex notifiedLock_;
    std::vector<mercator::TileId> notified_;
};

struct AnswerCase {
    const char *name;
    const char *kind;
    bool written;  // the tile and its cache record are in the cache folder
    // A pointer to member, so one test body can check a different counter in each row through
    // stats.*c.counter.
    uint32_t TileFetcher::Stats::*counter;
    bool retried;  // asked again by itself after a pause
};

// GoogleTest finds this by the argument's namespace and uses it in its messages; otherwise it
// would print the raw bytes of the struct.
void PrintTo(const AnswerCase &c, std::ostream *os)
{
    *os << c.name;
}

// A 404 is final, while a 500 or a body that is no whole image is asked for again. The last two
// come with status 200 and an honest Content-Length, so they count as rejected, not failed.
const AnswerCase kAnswers[] = {
    {"OkWithCacheHeaders", "ok", true, &TileFetcher::Stats::written, false},
    {"NotFound", "missing", false, &TileFetcher::Stats::notFound, false},
    {"ServerError", "error", false, &TileFetcher::Stats::failed, true},
    {"BodyIsNoImage", "text", false, &TileFetcher::Stats::rejected, true},
    {"ImageCutShort", "cut", false, &TileFetcher::Stats::rejected, true},
    {"Redirect", "moved", true, &TileFetcher::Stats::written, false},
};

class Answers : public Fetch, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(Answers, CacheFolderAfterwards)
{
    const AnswerCase &c = GetParam();
    TileFetcher &f = Start(c.kind);
    f.Want({{kZoom, 2, 5}});
    ASSERT_TRUE(server_->WaitForRequests(1, 10000));
    // Three requests are the first one and two repeats, so the fetcher must come back after a
    // second failure too.
    if (c.retried) {
        ASSERT_TRUE(server_->WaitForRequests(3, 10000)) << "asked again after growing pauses";
    }
    ASSERT_TRUE(f.WaitIdle(10000));
    const TileFetcher::Stats stats = f.GetStats();
    // At least one, because a retried kind adds to its counter with each attempt.
    EXPECT_GE(stats.*c.counter, 1u);
    // Offline means that no answer came at all; a 404, a 500 or a broken body still proves the
    // server is there.
    EXPECT_FALSE(f.Offline()) << "the server answered";

    const std::wstring tile = cache_.Path() + HostFolder() + L"\\3\\2\\5.png";
    EXPECT_EQ(tile, f.TilePath({kZoom, 2, 5}));
    // Stays empty for kinds that write nothing, and then the comparison below demands a cache
    // without a single file.
    std::vector<std::wstring> expected;
    if (c.written) {
        expected = {HostFolder() + L"\\3\\2\\5.png", HostFolder() + L"\\3\\2\\5.png.cache"};
        EXPECT_EQ(ReadAll(Served(2, 5)), ReadAll(tile));
        const std::string record = ReadAll(tile + L".cache");
        // In the redirect case these headers can come only from the /ok/ answer, as the 302
        // carries neither of them.
        EXPECT_NE(std::string::npos, record.find("Cache-Control: max-age=3600")) << record;
        EXPECT_NE(std::string::npos, record.find(std::string("Last-Modified: ") + testhttp::kLastModified)) << record;
        EXPECT_EQ(1u, Notified());
    } else {
        EXPECT_EQ(0u, Notified());
    }
    std::vector<std::wstring> files = CacheFiles();
    // FindFirstFileW promises no order. After sorting, 5.png stands before 5.png.cache because it
    // is a prefix of it, which is the order in expected.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(expected, files) << "nothing else, no temporary file";
    for (const testhttp::Request &r : server_->Requests())
        EXPECT_EQ(0u, r.userAgent.rfind("Halvern/1.2.2", 0)) << r.userAgent;
}

INSTANTIATE_TEST_SUITE_P(Server, Answers, ::testing::ValuesIn(kAnswers),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Fetch, AFreshTileIsNotAskedForAgainAndAMissingOneNeither)
{
    TileFetcher &f = Start("ok");
    f.Want({{kZoom, 1, 1}});
    ASSERT_TRUE(server_->WaitForRequests(1, 10000));
    ASSERT_TRUE(f.WaitIdle(10000));
    f.Want({{kZoom, 1, 1}});
    // No WaitForRequests here: no request is expected, so waiting for one would only run into its
    // time-out.
    ASSERT_TRUE(f.WaitIdle(10000));
    EXPECT_EQ(1u, server_->Requests().size());

    // A new fetcher finds the fresh tile on disk by its record.
    fetcher_.reset();
    // The old fetcher is reset first because Start() builds the new one before the assignment
    // drops the old, and both would work on the same cache folder for a moment.
    TileFetcher &again = Start("ok");
    again.Want({{kZoom, 1, 1}});
    ASSERT_TRUE(again.WaitIdle(10000));
    EXPECT_EQ(1u, server_->Requests().size());
    // The server's count of 1 is left over from the first fetcher; this counter belongs to the new
    // one alone.
    EXPECT_EQ(0u, again.GetStats().requests);
}

TEST_F(Fetch, AnExpiredTileIsRevalidatedWithIfModifiedSince)
{
    TileFetcher &f = Start("stale");
    f.Want({{kZoom, 4, 4}});
    ASSERT_TRUE(server_->WaitForRequests(1, 10000));
    ASSERT_TRUE(f.WaitIdle(10000));
    const std::wstring tile = f.TilePath({kZoom, 4, 4});
    const std::string first = ReadAll(tile);
    ASSERT_FALSE(first.empty());
    // Nothing is in the cache yet, so the first request has no date to send.
    EXPECT_TRUE(server_->Requests()[0].ifModifiedSince.empty());

    f.Want({{kZoom, 4, 4}});  // "no-cache": expired at once
    ASSERT_TRUE(server_->WaitForRequests(2, 10000));
    ASSERT_TRUE(f.WaitIdle(10000));
    // The date must come back exactly as the server sent it in Last-Modified.
    EXPECT_EQ(testhttp::kLastModified, server_->Requests()[1].ifModifiedSince);
    EXPECT_EQ(1u, f.GetStats().notModified);
    // A 304 has an empty body, so writing it over the tile would lose the image.
    EXPECT_EQ(first, ReadAll(tile)) << "the tile stays";
    EXPECT_EQ(1u, Notified()) << "nothing new to draw";
}

TEST_F(Fetch, ASlowServerIsOfflineUntilItAnswers)
{
    // The server holds a /slow/ answer for up to 20 s, so a time-out of 300 ms is sure to end the
    // request first.
    TileFetcher &f = Start("slow", 300);
    f.Want({{kZoom, 6, 2}});
    ASSERT_TRUE(server_->WaitForRequests(1, 10000));
    // The request times out: no tile, offline, and asked again.
    ASSERT_TRUE(server_->WaitForRequests(2, 10000));
    EXPECT_TRUE(f.Offline());
    EXPECT_GE(f.GetStats().failed, 1u);
    EXPECT_FALSE(Exists(f.TilePath({kZoom, 6, 2})));
    server_->Release();
    // On release the fetcher may be in the middle of a request or in a pause before the next one.
    // Each round therefore waits for one request more than seen so far and then for idle, and
    // ignores both results; only the tile's presence or the limit of 200 rounds ends the loop.
    for (int i = 0; i < 200 && !Exists(f.TilePath({kZoom, 6, 2})); ++i) {
        server_->WaitForRequests(server_->Requests().size() + 1, 2000);
        f.WaitIdle(2000);
    }
    ASSERT_TRUE(f.WaitIdle(10000));
    EXPECT_TRUE(Exists(f.TilePath({kZoom, 6, 2})));
    EXPECT_FALSE(f.Offline());
}

TEST_F(Fetch, NoServerAtAllIsOffline)
{
    TileFetcher::Settings s;
    s.urlTemplate = L"http://127.0.0.1:9/{z}/{x}/{y}.png";  // discard port: nobody listens
    s.cacheFolder = TileServerCacheFolder(cache_.Path(), s.urlTemplate);
    s.timeoutMs = 2000;
    // The first pause of 60 s is longer than the 10 s given to WaitIdle below, so a tile waiting
    // for its retry has to count as idle for this test to pass.
    s.retryBaseMs = 60000;
    s.useSystemProxy = false;
    TileFetcher f(s);
    f.Want({{kZoom, 0, 0}});
    ASSERT_TRUE(f.WaitIdle(10000));
    EXPECT_TRUE(f.Offline());
    EXPECT_TRUE(CacheFiles().empty());
}

TEST_F(Fetch, AtMostTwoRequestsAtATimeVisibleTilesFirst)
{
    TileFetcher &f = Start("slow");
    // Tiles 3 to 4 in both directions are visible; with the ring around them that makes 16, the
    // visible four first.
    const std::vector<mercator::TileId> wanted = TilesWithRing(kZoom, 3, 3, 4, 4);
    f.Want(wanted);
    ASSERT_TRUE(server_->WaitForRequests(2, 10000));
    // Both connections wait for their answers: the first two asked are visible tiles.
    for (const testhttp::Request &r : server_->Requests()) {
        const bool visible =
            r.path.find("/3/3/3.png") != std::string::npos || r.path.find("/3/3/4.png") != std::string::npos ||
            r.path.find("/3/4/3.png") != std::string::npos || r.path.find("/3/4/4.png") != std::string::npos;
        EXPECT_TRUE(visible) << r.path;
    }
    server_->Release();
    // The count runs from the server's start, so it includes the two requests that were held.
    ASSERT_TRUE(server_->WaitForRequests(wanted.size(), 20000));
    ASSERT_TRUE(f.WaitIdle(20000));
    EXPECT_EQ(wanted.size(), f.GetStats().written);
    // The server's own view: exactly 2 shows that both connections were used and that a third
    // never overlapped. The next line checks the fetcher's count of the same thing.
    EXPECT_EQ(2, server_->MaxConcurrent());
    EXPECT_LE(f.GetStats().maxInFlight, 2u);
    EXPECT_EQ(wanted.size(), Notified());
}

TEST_F(Fetch, ANewWantReplacesWhatWaits)
{
    TileFetcher &f = Start("slow");
    // This asks for 16 tiles, of which two are being answered and 14 still wait when the next call
    // comes.
    f.Want(TilesWithRing(kZoom, 0, 2, 1, 3));
    ASSERT_TRUE(server_->WaitForRequests(2, 10000));
    f.Want({{kZoom, 7, 7}});  // the view moved: only this one still matters
    server_->Release();
    ASSERT_TRUE(server_->WaitForRequests(3, 10000));
    ASSERT_TRUE(f.WaitIdle(10000));
    // Held requests are not cancelled by a new Want(), so they still count; a larger number would
    // mean that waiting tiles survived it.
    EXPECT_EQ(3u, server_->Requests().size()) << "the two in flight and the new one";
    EXPECT_TRUE(Exists(f.TilePath({kZoom, 7, 7})));
}

}  // namespace
