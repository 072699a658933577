// Append throughput of a recording (GPS source: TimeMark, FixInfo, a sync of the file and a
// counter save every 25 points) next to an import target (buffer only, one sync at the end).
//   recbench [points]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "base/registry_store.h"
#include "gps/receiver_slot.h"
#include "tools/bench_clock.h"
#include "tools/bench_store.h"
#include "tours/open_tour.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

namespace {

// Returns the seconds for the appends, the write-out and the final flush together, so both targets
// are timed up to the same point. The count is reset here, which lets the caller pass one variable
// to both runs.
double Run(OpenTour &tour, int points, int &appended)
{
    const double t0 = Seconds();
    appended = 0;
    // Longitude grows by 250 a step, while latitude climbs by 150 and starts over after 5000
    // points: point 4999 lies 749850 above the base, point 5000 on it again.
    for (int i = 0; i < points; ++i)
        appended += AppendPoint(tour, 20000000 + 250 * i, 80000000 + 150 * (i % 5000), 50000, 50, false, 0,
                                nullptr, false);
    // Points still in the buffer must reach the file before the flush, or neither the flush nor
    // the time would cover them.
    WriteOutPoints(tour);
    FlushFileBuffers(tour.item->file.get());
    return Seconds() - t0;
}

}  // namespace

int main(int argc, char **argv)
{
    const int points = argc > 1 ? std::atoi(argv[1]) : 100000;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring recorded = std::wstring(temp) + L"recbench_recorded.TUR";
    const std::wstring imported = std::wstring(temp) + L"recbench_import.TUR";
    ScratchStore store;
    SetTourSettings(&store);
    GpsSnapshot().position.fixMode = 3;
    GpsSnapshot().position.satellitesUsed = 8;

    // OpenOrCreate below would carry on with a file left by an earlier run.
    DeleteFileW(recorded.c_str());
    std::unique_ptr<OpenTour> tour = OpenTourFile(&GpsSnapshot(), recorded, 0, 2, nullptr);
    // The move below empties tour, so this plain pointer is what the run uses until
    // DiscardOpenTour.
    OpenTour *open = tour.get();
    SetCurrentOpenTour(std::move(tour));  // the program's recording: it stores its counters
    if (!open->item->OpenFile(TourFileMode::OpenOrCreate)) {
        std::fprintf(stderr, "cannot open %ls\n", recorded.c_str());
        return 1;
    }
    int appended = 0;
    double t = Run(*open, points, appended);
    std::printf("recording: %d points in %.3f s, %.0f points/s (sync every 25 points)\n", appended, t,
                appended / t);
    DiscardOpenTour();

    DeleteFileW(imported.c_str());
    std::unique_ptr<OpenTour> import = OpenTourFile(nullptr, imported, 0, 2, nullptr);
    t = Run(*import, points, appended);
    std::printf("import target: %d points in %.3f s, %.0f points/s (one sync at the end)\n", appended, t,
                appended / t);
    import.reset();

    // The store is a local of main, so the settings let go of it before it ends.
    SetTourSettings(nullptr);
    DeleteFileW(recorded.c_str());
    DeleteFileW(imported.c_str());
    return 0;
}
