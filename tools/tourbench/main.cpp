// Walk and append throughput for a generated tour of one million points.
//   tourbench [points]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/bench_clock.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_parser.h"
#include "tours/tourmap.h"

namespace {

// A walk through a track over many cells with a named waypoint every 1000 points.
TourBytes GenerateTour(int points)
{
    TourImage image;
    TourAttributes a;
    a.dateText = L"bench";
    image.Start(1000, a);
    // The time mark holds the same 1000 that the point times below start from.
    image.AddWordRecord(kTagTimeMark, 1000);
    for (int i = 0; i < points; ++i) {
        TourPointRecord p;
        // The number is cut to its mask, so a large i sets no bit outside it; the flag for the
        // extra record is added separately.
        p.flags = i & static_cast<int32_t>(kPointNumberMask);
        p.longitude = 20000000 + 250 * i;
        p.latitude = 80000000 + 150 * (i % 5000);
        p.altitude = 50000 + (i % 700) * 10;
        // Speed sits in the low 16 bits, the fix mode from bit 16 and the satellite count from bit
        // 24: 50, 3 and 8 give 0x08030032.
        p.speedFixSats = 50 | (3u << 16) | (8u << 24);
        p.time = 1000 + static_cast<TourTime>(i);
        // True for i = 999, 1999 and so on: a million points get 1000 waypoints, fewer than 1000
        // points get none.
        if (i % 1000 == 999) {
            p.flags |= static_cast<int32_t>(kPointPoiExtra);
            // The order matters: the point with its flag, then the extra words right behind it,
            // then the text. The word at at + 40 is patched last because the value AddText returns
            // does not exist earlier.
            const size_t at = image.AddPoint(p);
            const std::vector<int32_t> extra = BuildPoiExtra("Cache", 0, 0, 0, 0);
            image.AddWords(extra.data(), extra.size());
            PatchWord(image.bytes, at + 40, image.AddText(kTagDataBlock, at, L"Waypoint"));
        } else {
            image.AddPoint(p);
        }
    }
    image.StoreBox();
    return image.bytes;
}

// Replaces an existing file. The image goes out in one call, so its size must fit a DWORD, and a
// short write counts as a failure like a refused one.
bool WriteAll(const std::wstring &path, const TourBytes &bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                    put == bytes.size();
    CloseHandle(h);
    return ok;
}

}  // namespace

int main(int argc, char **argv)
{
    const int points = argc > 1 ? std::atoi(argv[1]) : 1000000;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring walkPath = std::wstring(temp) + L"tourbench_walk.TUR";
    const std::wstring appendPath = std::wstring(temp) + L"tourbench_append.TUR";

    const TourBytes bytes = GenerateTour(points);
    if (!WriteAll(walkPath, bytes)) {
        std::fprintf(stderr, "cannot write %ls\n", walkPath.c_str());
        return 1;
    }
    const double megabytes = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    std::printf("tour: %d points, %.1f MB\n", points, megabytes);

    // Warm the file cache once, then take the best of three walks.
    double best = 1e30;
    int reported = 0;
    for (int round = 0; round < 4; ++round) {
        // Each round gets a fresh item and parser, so no walk starts with the state of the one
        // before. Both are built before the clock starts, which leaves only Walk in the time.
        TOURMAP item(L"bench", walkPath);
        TourParser_base walker(&item);
        const double t0 = Seconds();
        if (!Walk(&walker)) {
            std::fprintf(stderr, "walk failed\n");
            return 1;
        }
        const double t = Seconds() - t0;
        reported = walker.pointCount;
        // Round 0 only fills the cache and is not counted; the first counted round always beats
        // the 1e30 that best starts with.
        if (round > 0 && t < best)
            best = t;
    }
    std::printf("walk: %.3f s, %.1f MB/s, %.0f points/s (%d points reported)\n", best,
                megabytes / best, reported / best, reported);

    // Append throughput of an import target: the point buffer, cells and the box.
    DeleteFileW(appendPath.c_str());
    std::unique_ptr<OpenTour> tour = OpenTourFile(nullptr, appendPath, 0, kItemCacheList, nullptr);
    if (!tour || !tour->item || !tour->item->file.valid()) {
        std::fprintf(stderr, "cannot create %ls\n", appendPath.c_str());
        return 1;
    }
    const double t0 = Seconds();
    int appended = 0;
    for (int i = 0; i < points; ++i)
        appended += AppendPoint(*tour, 20000000 + 250 * i, 80000000 + 150 * (i % 5000), 50000, 50,
                                false, 0, nullptr, false);
    // Closing is inside the timed stretch, so work put off during the appends is counted too.
    CloseTour(*tour);
    const double t = Seconds() - t0;
    std::printf("append: %.3f s, %.0f points/s (%d points)\n", t, appended / t, appended);

    DeleteFileW(walkPath.c_str());
    DeleteFileW(appendPath.c_str());
    return 0;
}
