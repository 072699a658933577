// KML import of a planned route with caches along it: how the time grows with the number
// of placemarks placed along one long line.
//   kmlbench [line points] [runs] [placemarks...]
// For each count writes a generated KML file (one line string of `line points`, the
// placemarks scattered beside it) into a temporary folder, imports it the way the program
// does and reports the best of `runs`; also the reader alone with nothing written.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/message.h"
#include "tools/bench_clock.h"
#include "tools/bench_poi_counter.h"
#include "tools/bench_store.h"
#include "tours/import_job.h"
#include "tours/kml_reader.h"
#include "tours/open_tour.h"
#include "tours/tour_parser.h"
#include "tours/tourmap.h"

namespace {

// Measures how import time grows by sending the same generated bytes down two paths. For each
// count, main builds the KML text in memory, then in every run times the reader alone over it and
// a full import of the copy on disk. NoSink throws away what the reader delivers, so the gap
// between the two times is the cost of everything beyond parsing. The scratch store is installed
// before the first import and stays in place until the catalogue is destroyed.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        // This is the SplitMix64 step: the state advances by an odd constant, wrapping modulo
        // 2^64, and the shifts and multiplications mix a copy of it.
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits and divides by 2^53, so the result is at least 0 and always below 1.
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

private:
    uint64_t state_;
};

// A route of about 15 m steps wandering north-east from Munich (some 300 km for 20,000
// points), the placemarks up to 200 m beside points of it, in random order along it.
std::string RouteFile(int points, int placemarks)
{
    // The seed depends only on the count, so repeated runs parse identical bytes, while another
    // count also gets a differently shaped line.
    Random r(20260417u + static_cast<uint64_t>(placemarks));
    std::vector<double> lon(static_cast<size_t>(points)), lat(static_cast<size_t>(points));
    double x = 11.5, y = 48.1, heading = 0.7;
    for (int i = 0; i < points; ++i) {
        // Each step turns by at most 0.2 radians either way; heading 0 points east.
        heading += (r.Unit() - 0.5) * 0.4;
        // At 48 degrees north, 0.0002 degrees of longitude and 0.00013 of latitude are both close
        // to 15 m, so steps are about equally long in every direction.
        x += std::cos(heading) * 0.0002;
        y += std::sin(heading) * 0.00013;
        lon[static_cast<size_t>(i)] = x;
        lat[static_cast<size_t>(i)] = y;
    }
    char buffer[96];
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\">"
                      "<Document><Folder><name>Route</name>\n";
    for (int p = 0; p < placemarks; ++p) {
        // The modulo needs at least one point, which main ensures by raising smaller arguments to
        // 1.
        const size_t at = static_cast<size_t>(r.Unit() * points) % static_cast<size_t>(points);
        std::snprintf(buffer, sizeof buffer, "%.6f,%.6f,0", lon[at] + (r.Unit() - 0.5) * 0.004,
                      lat[at] + (r.Unit() - 0.5) * 0.003);
        out += "<Placemark><name>GC" + std::to_string(10000 + p) + "</name><styleUrl>#tradi</styleUrl><Point>"
               "<coordinates>" + buffer + "</coordinates></Point></Placemark>\n";
    }
    out += "<Placemark><name>Line</name><LineString><coordinates>\n";
    for (int i = 0; i < points; ++i) {
        std::snprintf(buffer, sizeof buffer, "%.6f,%.6f,0\n", lon[static_cast<size_t>(i)], lat[static_cast<size_t>(i)]);
        out += buffer;
    }
    out += "</coordinates></LineString></Placemark>\n</Folder></Document></kml>\n";
    return out;
}

// Replaces an existing file and reports a short write as failure. The handle is closed before
// returning, so the import can open the file despite the share mode of 0.
bool WriteWhole(const std::wstring &path, const std::string &bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
    CloseHandle(h);
    return ok;
}

class NoSink : public KmlSink {
public:
    KmlTextOffsets StoreTexts(std::wstring_view, std::wstring_view) override { return {}; }
    void StoreTourNote(std::wstring_view) override {}
    bool WritePoi(const KmlPlacemark &, uint32_t) override { return true; }
    void Progress(uint64_t) override {}
    TourTime Now() override { return 0; }
};

// The three passes over the bytes in memory; seconds, negative when a pass failed.
double ReaderOnly(const std::string &bytes, int &waypoints)
{
    const double t0 = Seconds();
    NoSink sink;
    KmlReader reader(sink);
    for (int pass = 1; pass <= 3; ++pass)
        if (!reader.BeginPass(pass) || !reader.Feed(bytes.data(), bytes.size(), true))
            return -1;
    // Runs before the clock is read, so the remaining output counts towards the reader's time.
    reader.WriteRemaining();
    waypoints = reader.Waypoints();
    return Seconds() - t0;
}

// Starts one import and pumps this thread's messages until none is running. Returns the elapsed
// seconds, or -1 if the import did not start.
double ImportOnce(const std::wstring &kml)
{
    // Answers messages with IDOK so that the run needs no user; both ways out clear the hook
    // again.
    ui::SetMessageHook([](const ui::MessageRecord &) { return IDOK; });
    const double t0 = Seconds();
    if (!StartImport(kml)) {
        ui::SetMessageHook({});
        return -1;
    }
    while (RunningImports() > 0) {
        // Wakes on input or after 5 ms, so the count of running imports is checked again even when
        // no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    WaitForImports(INFINITE);
    const double t = Seconds() - t0;
    ui::SetMessageHook({});
    return t;
}


}  // namespace

int main(int argc, char **argv)
{
    const int points = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<int> counts;
    for (int i = 3; i < argc; ++i)
        counts.push_back(std::max(1, std::atoi(argv[i])));
    if (counts.empty())
        counts = {1000, 4000, 16000};

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps two benchmarks running at once out of each other's files. GetTempPathW
    // ends its path with a backslash, so the name is appended directly.
    const std::wstring folder = std::wstring(temp) + L"kmlbench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    ScratchStore store;
    SetTourSettings(&store);

    std::printf("line of %d points; best of %d runs (goal: under 0.5 s for 4000 placemarks)\n", points, runs);
    double previous = 0;
    int previousCount = 0;
    for (const int count : counts) {
        const std::string bytes = RouteFile(points, count);
        const std::wstring kml = folder + L"\\route" + std::to_wstring(count) + L".kml";
        const std::wstring tur = folder + L"\\route" + std::to_wstring(count) + L".TUR";
        if (!WriteWhole(kml, bytes)) {
            std::fprintf(stderr, "cannot write %ls\n", kml.c_str());
            return 1;
        }
        double import = 1e30, reader = 1e30;
        int waypoints = 0;
        for (int run = 0; run < runs; ++run) {
            const double r = ReaderOnly(bytes, waypoints);
            // Removes the result of the previous run, so that each import starts without an
            // existing tour file.
            DeleteFileW(tur.c_str());
            const double i = ImportOnce(kml);
            if (r < 0 || i < 0) {
                std::fprintf(stderr, "a run failed (reader %.3f, import %.3f)\n", r, i);
                return 1;
            }
            // The two minima are taken separately and may come from different runs.
            reader = std::min(reader, r);
            import = std::min(import, i);
        }
        // Counted after the timed runs, so that the reader's number can be compared with what the
        // tour really holds.
        PoiCounter counter(tur);
        Walk(&counter);
        std::printf("%6d placemarks (%.2f MB): import %.3f s, reader alone %.3f s, %d written, %d in the list",
                    count, bytes.size() / (1024.0 * 1024.0), import, reader, waypoints, counter.pois);
        // From 1000 to 4000 placemarks, 0.1 s growing to 0.4 s prints x4.00 for x4.00, which is
        // linear; 1.6 s would print x16.00, which is quadratic.
        if (previousCount)
            std::printf(", x%.2f the time for x%.2f the placemarks", import / previous,
                        static_cast<double>(count) / previousCount);
        std::printf("\n");
        previous = import;
        previousCount = count;
        // RemoveDirectoryW removes only empty folders, so both files have to go first.
        DeleteFileW(kml.c_str());
        DeleteFileW(tur.c_str());
    }

    // The catalogue goes while the settings still point to the store, and the pointer is cleared
    // before the local store ends.
    DestroyCatalogue();
    SetTourSettings(nullptr);
    RemoveDirectoryW(folder.c_str());
    return 0;
}
