// Benchmark of the Tracking view at 1024 x 768: full repaints with 10,000 shown waypoints and
// a 100,000-point track at several zoom levels, a full repaint over tiles, what a fix repaints
// while the map does not follow, and the user-interface thread's share of a core at 10 fixes
// a second with the map following.
//
//   mapbench [--rounds N] [--scale S]    (default 50 rounds, draw scale 1)
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "geo/catalogue.h"
#include "geo/poi_symbol_set.h"
#include "gps/receiver_slot.h"
#include "maps/projection.h"
#include "tools/bench_clock.h"
#include "tools/map_tiles.h"
#include "tours/tour_format.h"
#include "tours/tourmap.h"
#include "views/host_windows.h"
#include "views/tracking_view.h"
#include "views/view_registry.h"

namespace {

// Times the view from outside: main builds the windows, writes a synthetic list file, puts it into
// the catalogue and then calls DrawMap on a memory bitmap through Measure. Later steps build on
// earlier ones: the tiles are written and decoded before the repaint over them is timed, and the
// fix tests run on the window itself with those tiles in place. Measure leaves its layer means in
// g_layers, which the next call overwrites.
constexpr int kWidth = 1024, kHeight = 768;
constexpr double kLat = 48.3985, kLon = 9.9916;

int32_t Rad8(double degrees)
{
    return static_cast<int32_t>(std::lround(degrees * 3.14159265358979323846 / 180.0 * 1e8));
}

TourPointRecord Point(int32_t number, double lat, double lon)
{
    TourPointRecord p;
    p.flags = number;
    p.latitude = Rad8(lat);
    p.longitude = Rad8(lon);
    p.altitude = 50000;
    // Three values in one word: 100 in the low 16 bits, 3 in the next 8 and 7 in the top 8,
    // together 0x07030064.
    p.speedFixSats = 100 | (3u << 16) | (7u << 24);
    p.time = 900000000 + number;
    return p;
}

// A list of `waypoints` named POIs spread over about 20 x 15 km, and a track of `track`
// points wandering through the same area.
std::wstring WriteList(const std::wstring &folder, int waypoints, int track)
{
    TourImage image;
    TourAttributes attributes;
    attributes.dateText = L"2027/01/03";
    image.Start(1000, attributes);
    double lat = kLat, lon = kLon;
    // The fixed seed gives the same sequence in each run, so timings of different runs compare the
    // same map content.
    uint32_t seed = 12345;
    auto random = [&seed] {
        // The unsigned product wraps modulo 2^32 by design. Bits 8 to 23 are used, and dividing by
        // 65535 gives a value from 0 to 1, both ends included.
        seed = seed * 1103515245u + 12345u;
        return ((seed >> 8) & 0xFFFF) / 65535.0;
    };
    for (int i = 0; i < track; ++i) {
        // A random walk: each step changes the latitude by at most 0.0002 degrees, about 22 m. The
        // clamp below keeps the track inside the box over which the waypoints are spread.
        lat += (random() - 0.5) * 0.0004;
        lon += (random() - 0.5) * 0.0006;
        lat = std::clamp(lat, kLat - 0.07, kLat + 0.07);
        lon = std::clamp(lon, kLon - 0.13, kLon + 0.13);
        image.AddPoint(Point(i, lat, lon));
    }
    const char *symbols[] = {"GeoCache", "Flag", "Pin", "Hotel", "Bank"};
    for (int i = 0; i < waypoints; ++i) {
        // Waypoint numbers go on after the track's, so with 100000 track points the first waypoint
        // has number 100000 and a later time than the whole track.
        TourPointRecord p = Point(track + i, kLat + (random() - 0.5) * 0.14, kLon + (random() - 0.5) * 0.26);
        p.flags = static_cast<int32_t>(static_cast<uint32_t>(p.flags) | kPointIsolated | kPointPoiExtra);
        const size_t at = image.AddPoint(p);
        // Taken before AddWords appends, this is the offset of the extra block, needed below to
        // patch it.
        const size_t extraAt = image.size();
        const std::vector<int32_t> extra = BuildPoiExtra(symbols[i % 5], 0, 0, 0, 0);
        image.AddWords(extra.data(), extra.size());
        // The name is added after the extra block, so its reference is not known when the block is
        // built. The value AddText returns is therefore patched into the block's second word, at
        // byte 4. Names run from GC10000 upwards.
        PatchWord(image.bytes, extraAt + 4, image.AddText(kTagDataBlock, at, L"GC" + std::to_wstring(10000 + i)));
    }
    const std::wstring path = folder + L"\\bench.TUR";
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, image.bytes.data(), static_cast<DWORD>(image.bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

LRESULT CALLBACK MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return DefWindowProcW(w, m, wp, lp);
}

// Kernel and user time of the calling thread alone, so work done on other threads, such as tile
// decoding, is not counted. FILETIME counts 100 ns units: 10,000,000 of them make one second.
double ThreadSeconds()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto s = [](const FILETIME &f) { return (double(f.dwHighDateTime) * 4294967296.0 + f.dwLowDateTime) * 1e-7; };
    return s(kernel) + s(user);
}

struct Stats {
    double median = 0, mean = 0, worst = 0;
};

// Mean milliseconds per layer from the latest Measure call; main prints them before it measures
// again.
double g_layers[5];

// Needs at least one round, as the median and the worst value are read from the list of times;
// main keeps rounds at 1 or more.
Stats Measure(TrackingView &view, HDC target, int rounds)
{
    std::vector<double> times;
    std::fill(g_layers, g_layers + 5, 0.0);
    for (int i = 0; i < rounds; ++i) {
        view.DrawMap(target, kWidth, kHeight);
        times.push_back(view.lastDrawMicroseconds / 1000.0);
        // Dividing each share by rounds while adding makes the sum a mean, with no second pass.
        for (int l = 0; l < 5; ++l)
            g_layers[l] += view.layerMicroseconds[l] / 1000.0 / rounds;
    }
    std::sort(times.begin(), times.end());
    Stats s;
    // With an even count this is the upper of the two middle values: for 50 rounds, index 25 of
    // the sorted times.
    s.median = times[times.size() / 2];
    for (double t : times)
        s.mean += t / times.size();
    s.worst = times.back();
    return s;
}

}  // namespace

int main(int argc, char **argv)
{
    int rounds = 50;
    int scale = 1;
    // Stops one short of the end, so argv[i + 1] exists; an option given last without a value is
    // ignored.
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--rounds"))
            rounds = std::max(1, std::atoi(argv[i + 1]));
        // atoi gives 0 for text that is no number, which the clamp turns into 1; a 3 becomes 2.
        if (!std::strcmp(argv[i], "--scale"))
            scale = std::clamp(std::atoi(argv[i + 1]), 1, 2);
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"mapbench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    wchar_t module[MAX_PATH];
    GetModuleFileNameW(nullptr, module, MAX_PATH);
    std::wstring bin = module;
    bin.resize(bin.find_last_of(L'\\'));

    AppState &app = GetAppState();
    app.drawScale = static_cast<uint32_t>(scale);
    InitSymbolSet(GetModuleHandleW(nullptr));
    ScanSymbolsIn(bin + L"\\POI\\", nullptr);
    AppConfig &config = GetAppConfig();
    // The scratch folder is the only configured folder; the OSMtiles folder is created in it
    // further down.
    config.folders[0] = folder;
    config.folderCount = 1;

    WNDCLASSW wc = {};
    wc.lpfnWndProc = MainProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MapBenchMain";
    RegisterClassW(&wc);
    // A popup without a border has a client area of the full 1024 x 768, which the map area then
    // fills once the info window is hidden.
    HWND main = CreateWindowExW(0, L"MapBenchMain", L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr,
                                nullptr, wc.hInstance, nullptr);
    HWND area = nullptr, info = nullptr;
    CreateHostWindows(main, area, info);
    ShowWindow(info, SW_HIDE);
    SetHostWindows(area, info);
    MoveWindow(area, 0, 0, kWidth, kHeight, FALSE);
    auto *view = new TrackingView(area);
    view->LoadWorldMap(bin + L"\\WORLD.MAP", false);
    DataViews views;
    views.tracking = view;
    SetViews(views);
    RegisterView(view);
    ActivateView(view);
    view->UpdateSize();

    // The time printed as "written" covers generating the points, writing the file, constructing
    // the TOURMAP and inserting it.
    const double t0 = Seconds();
    auto *item = new TOURMAP(L"bench", WriteList(folder, 10000, 100000));
    item->type = kItemCacheList;
    item->visible = 1;
    GetCatalogue().InsertItem(item, false);
    const double written = Seconds() - t0;
    HDC screen = GetDC(area);
    HDC memory = CreateCompatibleDC(screen);
    // A 32-bit DIB section, as the view's own buffer.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = -kHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    SelectObject(memory, bitmap);
    // With following off, the centre set here stays put for the repaint measurements.
    view->SetFollow(false);
    view->SetCentre(mercator::Project(kLat, kLon));
    const double t1 = Seconds();
    view->DrawMap(memory, kWidth, kHeight);  // reads the list once
    const double firstDraw = Seconds() - t1;
    std::printf("list of 10000 waypoints and a 100000-point track: written %.0f ms, read and first draw %.0f ms\n",
                written * 1000, firstDraw * 1000);
    std::printf("full repaint %dx%d at draw scale %d, world map only (ms: median mean worst):\n", kWidth, kHeight, scale);
    for (int zoom : {3, 8, 11, 13, 15, 17}) {
        view->SetZoom(zoom, {kWidth / 2, kHeight / 2});
        // Must come before the printf, which reads the layer means this call leaves in g_layers.
        const Stats s = Measure(*view, memory, rounds);
        std::printf("  zoom %2d: %6.2f %6.2f %6.2f   (mean by layer: tiles %.2f, world map %.2f, tracks %.2f, waypoints %.2f, rest %.2f)\n",
                    zoom, s.median, s.mean, s.worst, g_layers[0], g_layers[1], g_layers[2], g_layers[3], g_layers[4]);
    }

    // Over tiles: every tile of the view at zoom 15 in an OSMtiles folder.
    const std::wstring tiles = folder + L"\\OSMtiles";
    const mercator::TileId t = mercator::TileAt(kLat, kLon, 15);
    // Nine by seven tiles around the centre, 63 in all. At 256 pixels each they span 2304 x 1792,
    // enough for the whole view at draw scale 1 wherever the centre lies in the middle tile.
    const int written15 = maptiles::WriteTiles(tiles, 15, t.x - 4, t.y - 3, t.x + 4, t.y + 3, 0xF0E0C0);
    // Comes after the files are written, so that the folder is there to be found.
    view->RefreshTileFolders();
    view->Tiles().WaitIdle(20000);
    view->SetZoom(15, {kWidth / 2, kHeight / 2});
    const double t2 = Seconds();
    // Draws and waits in turn, so that tiles a draw asks for are decoded before the next one. The
    // repaints measured afterwards then work from the cache; decodeAll includes these four draws
    // as well as the waiting.
    for (int i = 0; i < 4; ++i) {
        view->DrawMap(memory, kWidth, kHeight);
        view->Tiles().WaitIdle(20000);
    }
    const double decodeAll = Seconds() - t2;
    const Stats tiled = Measure(*view, memory, rounds);
    std::printf("over %d tiles at zoom 15: decoded %llu tiles in %.0f ms on the worker; full repaint %.2f %.2f %.2f ms; cache %zu of %zu KB\n",
                written15, static_cast<unsigned long long>(view->Tiles().Decoded()), decodeAll * 1000, tiled.median,
                tiled.mean, tiled.worst, view->Tiles().CachedBytes() / 1024, view->Tiles().CapBytes() / 1024);

    // A fix while the map does not follow: only the arrow's old and new place are repainted.
    GpsFix &fix = GpsSnapshot();
    fix.position.satellitesUsed = 7;
    fix.position.fixMode = 3;
    fix.smoothedLatitude = Rad8(kLat);
    fix.smoothedLongitude = Rad8(kLon);
    // Paints the arrow at its first place and, with the message loop and UpdateWindow below,
    // leaves no pending update region. Otherwise the rectangle read after OnFix would include
    // older damage.
    RedrawWindow(area, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    UpdateWindow(area);
    // About 5.6 m further north, a small move as between two real fixes.
    fix.smoothedLatitude = Rad8(kLat + 0.00005);
    view->OnFix();
    RECT dirty = {0, 0, 0, 0};
    // Has to be read before the window paints, because painting empties the update region.
    GetUpdateRect(area, &dirty, FALSE);
    std::printf("a fix without following repaints %ld x %ld pixels of %d x %d\n", dirty.right - dirty.left,
                dirty.bottom - dirty.top, kWidth, kHeight);
    // Drops the region just measured, so that it does not add a repaint to the next test.
    ValidateRect(area, nullptr);

    // 10 fixes a second for a while: the UI thread's share of a core, the map not following
    // (the arrow moves) and following (the map moves).
    for (bool follow : {false, true}) {
    view->SetFollow(follow);
    const int fixes = 50;
    const double wall0 = Seconds(), cpu0 = ThreadSeconds();
    for (int i = 0; i < fixes; ++i) {
        fix.smoothedLatitude = Rad8(kLat + i * 0.00002);
        fix.smoothedLongitude = Rad8(kLon + i * 0.00003);
        view->OnFix();
        // Paints at once, so the repaint belongs to this fix and is not merged with the next
        // one's.
        UpdateWindow(area);
        // Counted from the start of the pass, not from the previous fix, so small delays do not
        // add up: the tenth fix ends at 1.0 s. When a fix overruns its slot, the loop below is
        // skipped and the next follows at once.
        const double next = wall0 + (i + 1) * 0.1;
        while (Seconds() < next) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            // Sleeps up to 5 ms or until a message arrives. Spinning on the clock instead would
            // show up as processor time in the measured share.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
    }
    // Processor time over elapsed time: 0.25 s of work in a pass of 5 s would print as 5 %.
    const double wall = Seconds() - wall0, cpu = ThreadSeconds() - cpu0;
    std::printf("10 Hz fixes for %.1f s, %s, over tiles: UI thread %.1f %% of a core\n", wall,
                follow ? "following" : "not following", cpu / wall * 100.0);
    }

    // The bitmap is still selected into this device context, so the context goes first; only then
    // can the bitmap be deleted.
    DeleteDC(memory);
    DeleteObject(bitmap);
    ReleaseDC(area, screen);
    DestroyViews();
    DestroyCatalogue();
    DestroyWindow(main);
    return 0;
}
