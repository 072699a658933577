// GPX import throughput and memory against a plain Expat parse of the same file.
//   importbench [caches] [runs] [sync]   sync: each waypoint written at once, as before the
//                                        writer thread
//   importbench select [caches...]   selecting the imported list: what the user-interface
//                                    thread does (target list, roadbook, its sort and rows)
// Writes a generated pocket query (GPX 1.0 with the geocache extension: HTML descriptions,
// hints, five logs per cache, attributes, now and then travel bugs) into a temporary folder,
// imports it the way the program does and parses it once more with empty handlers.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <expat.h>

#include "base/message.h"
#include "base/registry_store.h"
#include "geo/catalogue.h"
#include "tools/bench_clock.h"
#include "tools/bench_poi_counter.h"
#include "tools/bench_store.h"
#include "tours/gpx_reader.h"
#include "tours/import_job.h"
#include "tours/open_tour.h"
#include "tours/tour_parser.h"
#include "tours/tourmap.h"
#include "views/roadbook.h"

namespace {

// ---- the generated pocket query ------------------------------------------------------

// A fixed sequence, the same on every machine and library.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next()
    {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }

private:
    uint64_t state_;
};

const char *const kWords[] = {
    "der",    "Weg",     "f\xc3\xbchrt",  "am",      "Bach",     "entlang", "bis",    "zur",     "alten",
    "M\xc3\xbchle", "the",     "cache",   "is",      "hidden",   "near",    "a",      "small",   "bridge",
    "bitte",  "leise",   "sein",    "Muggels", "parking",  "Stra\xc3\x9f" "e", "Wald",   "tree",    "stone",
    "Aussicht", "view",  "over",    "river",   "Schatz",   "Dose",    "log",    "book",    "pencil",
    "bring",  "your",    "own",     "pen",     "winter",   "Sommer",  "Familie", "kids",   "dogs",
};
const char *const kTypes[] = {"Traditional Cache", "Multi-cache", "Unknown Cache", "Letterbox Hybrid",
                              "Earthcache"};
const char *const kContainers[] = {"Micro", "Small", "Regular", "Large", "Other"};
const char *const kLogTypes[] = {"Found it", "Didn't find it", "Write note", "Owner Maintenance"};
const char *const kAttributes[] = {"Dogs", "Bicycles", "Scenic view", "Takes less than an hour",
                                   "Available at all times", "Stroller accessible", "Flashlight required",
                                   "Parking available", "Public transportation", "Recommended for kids"};
const char *const kPeople[] = {"Flussratte", "Bergziege", "Wanderer", "Kiwi", "Sucher", "M\xc3\xbcller &amp; Co",
                               "TeamNord", "geo_fox", "Eule", "Kletterer"};

std::string Sentence(Random &r, int words)
{
    std::string s;
    for (int i = 0; i < words; ++i) {
        if (i)
            s += ' ';
        s += kWords[r.Below(static_cast<int>(std::size(kWords)))];
    }
    s[0] = static_cast<char>(s[0] >= 'a' && s[0] <= 'z' ? s[0] - 32 : s[0]);
    return s + '.';
}

std::string Text(Random &r, size_t bytes)
{
    std::string s;
    while (s.size() < bytes)
        s += Sentence(r, 5 + r.Below(12)) + ' ';
    return s;
}

// HTML as the files carry it: escaped, in lines ending in CR LF.
std::string Html(Random &r, size_t bytes)
{
    std::string s;
    while (s.size() < bytes) {
        switch (r.Below(4)) {
        case 0:
            s += "&lt;h3&gt;" + Sentence(r, 3) + "&lt;/h3&gt;\r\n";
            break;
        case 1:
            s += "&lt;img src=&quot;http://img.example.org/" + std::to_string(r.Next() % 100000) +
                 ".jpg&quot; alt=&quot;Bild&quot; /&gt;\r\n";
            break;
        default:
            s += "&lt;p&gt;" + Text(r, 150 + r.Below(300)) + "&amp;nbsp;&lt;b&gt;" + Sentence(r, 4) +
                 "&lt;/b&gt;&lt;/p&gt;\r\n";
            break;
        }
    }
    return s;
}

std::string Date(Random &r)
{
    char b[32];
    std::snprintf(b, sizeof b, "%04d-%02d-%02dT%02d:%02d:%02d", 2005 + r.Below(20), 1 + r.Below(12), 1 + r.Below(28),
                  r.Below(24), r.Below(60), r.Below(60));
    return b;
}

std::string Code(int i)
{
    static const char kDigits[] = "0123456789ABCDEFGHJKMNPQRTVWXYZ";
    std::string s;
    for (int n = i + 40000; n; n /= 31)
        s.insert(s.begin(), kDigits[n % 31]);
    return "GC" + s;
}

struct Place {
    double latitude, longitude, distance;
};

// A query lists the caches around its centre by distance, as the query service does.
std::vector<Place> Places(Random &r, int caches)
{
    const double kCentreLat = 48.137154, kCentreLon = 11.575382, kRadiusKm = 30.0, kPi = 3.14159265358979;
    std::vector<Place> places;
    places.reserve(static_cast<size_t>(caches));
    for (int i = 0; i < caches; ++i) {
        const double d = kRadiusKm * std::sqrt(r.Unit()), a = 2 * kPi * r.Unit();
        places.push_back({kCentreLat + d * std::cos(a) / 111.2,
                          kCentreLon + d * std::sin(a) / (111.2 * std::cos(kCentreLat * kPi / 180)), d});
    }
    std::sort(places.begin(), places.end(), [](const Place &x, const Place &y) { return x.distance < y.distance; });
    return places;
}

void AppendCache(std::string &out, Random &r, int i, const Place &place)
{
    char b[512];
    const std::string code = Code(i);
    const std::string name = Sentence(r, 2 + r.Below(3));
    const char *type = kTypes[r.Below(static_cast<int>(std::size(kTypes)))];
    const char *owner = kPeople[r.Below(static_cast<int>(std::size(kPeople)))];
    const double difficulty = 1 + 0.5 * r.Below(9), terrain = 1 + 0.5 * r.Below(9);
    std::snprintf(b, sizeof b, "  <wpt lat=\"%.6f\" lon=\"%.6f\">\r\n", place.latitude, place.longitude);
    out += b;
    out += "    <time>" + Date(r) + "</time>\r\n";
    out += "    <name>" + code + "</name>\r\n";
    std::snprintf(b, sizeof b, "    <desc>%s by %s, %s (%.1f/%.1f)</desc>\r\n", name.c_str(), owner, type, difficulty,
                  terrain);
    out += b;
    out += "    <url>http://www.example.org/seek/cache_details.aspx?guid=" + std::to_string(r.Next()) + "</url>\r\n";
    out += "    <urlname>" + name + "</urlname>\r\n";
    out += "    <sym>Geocache</sym>\r\n";
    out += std::string("    <type>Geocache|") + type + "</type>\r\n";
    out += "    <groundspeak:cache id=\"" + std::to_string(100000 + i) +
           "\" available=\"True\" archived=\"False\" xmlns:groundspeak=\"http://www.groundspeak.com/cache/1/0/1\">\r\n";
    out += "      <groundspeak:name>" + name + "</groundspeak:name>\r\n";
    out += std::string("      <groundspeak:placed_by>") + owner + "</groundspeak:placed_by>\r\n";
    out += "      <groundspeak:owner id=\"" + std::to_string(r.Below(100000)) + "\">" + owner +
           "</groundspeak:owner>\r\n";
    out += std::string("      <groundspeak:type>") + type + "</groundspeak:type>\r\n";
    out += std::string("      <groundspeak:container>") + kContainers[r.Below(5)] + "</groundspeak:container>\r\n";
    out += "      <groundspeak:attributes>\r\n";
    for (int a = 0, n = 2 + r.Below(5); a < n; ++a)
        out += "        <groundspeak:attribute id=\"" + std::to_string(1 + r.Below(60)) + "\" inc=\"" +
               std::to_string(r.Below(2)) + "\">" + kAttributes[r.Below(10)] + "</groundspeak:attribute>\r\n";
    out += "      </groundspeak:attributes>\r\n";
    std::snprintf(b, sizeof b,
                  "      <groundspeak:difficulty>%.1f</groundspeak:difficulty>\r\n"
                  "      <groundspeak:terrain>%.1f</groundspeak:terrain>\r\n",
                  difficulty, terrain);
    out += b;
    out += "      <groundspeak:country>Germany</groundspeak:country>\r\n";
    out += "      <groundspeak:state>Bayern</groundspeak:state>\r\n";
    out += "      <groundspeak:short_description html=\"True\">" + Html(r, 150 + r.Below(250)) +
           "</groundspeak:short_description>\r\n";
    out += "      <groundspeak:long_description html=\"True\">" + Html(r, 1500 + r.Below(4000)) +
           "</groundspeak:long_description>\r\n";
    out += "      <groundspeak:encoded_hints>" + Text(r, 20 + r.Below(120)) + "</groundspeak:encoded_hints>\r\n";
    out += "      <groundspeak:logs>\r\n";
    for (int l = 0; l < 5; ++l) {
        out += "        <groundspeak:log id=\"" + std::to_string(r.Next() % 900000000) + "\">\r\n";
        out += "          <groundspeak:date>" + Date(r) + "</groundspeak:date>\r\n";
        out += std::string("          <groundspeak:type>") + kLogTypes[r.Below(4)] + "</groundspeak:type>\r\n";
        out += "          <groundspeak:finder id=\"" + std::to_string(r.Below(1000000)) + "\">" +
               kPeople[r.Below(10)] + "</groundspeak:finder>\r\n";
        out += "          <groundspeak:text encoded=\"False\">" + Text(r, 40 + r.Below(500)) +
               "</groundspeak:text>\r\n";
        out += "        </groundspeak:log>\r\n";
    }
    out += "      </groundspeak:logs>\r\n";
    if (r.Below(10) == 0) {
        out += "      <groundspeak:travelbugs>\r\n";
        for (int t = 0, n = 1 + r.Below(2); t < n; ++t)
            out += "        <groundspeak:travelbug id=\"" + std::to_string(r.Below(100000)) + "\" ref=\"TB" +
                   std::to_string(1000 + r.Below(9000)) + "\">\r\n          <groundspeak:name>" + Sentence(r, 2) +
                   "</groundspeak:name>\r\n        </groundspeak:travelbug>\r\n";
        out += "      </groundspeak:travelbugs>\r\n";
    } else {
        out += "      <groundspeak:travelbugs />\r\n";
    }
    out += "    </groundspeak:cache>\r\n  </wpt>\r\n";
}

// Streams the file out in pieces, so that the generator adds nothing to the peak memory.
bool WritePocketQuery(const std::wstring &path, int caches)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    auto flush = [&](std::string &s) {
        DWORD put = 0;
        ok = ok && WriteFile(h, s.data(), static_cast<DWORD>(s.size()), &put, nullptr) && put == s.size();
        s.clear();
    };
    std::string out =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
        "<gpx xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "version=\"1.0\" creator=\"Pocket Query\" xsi:schemaLocation=\"http://www.topografix.com/GPX/1/0 "
        "http://www.topografix.com/GPX/1/0/gpx.xsd http://www.groundspeak.com/cache/1/0/1 "
        "http://www.groundspeak.com/cache/1/0/1/cache.xsd\" xmlns=\"http://www.topografix.com/GPX/1/0\">\r\n"
        "  <name>Benchmark query</name>\r\n"
        "  <desc>Geocache file generated for the import benchmark</desc>\r\n"
        "  <author>Query service</author>\r\n"
        "  <time>2026-12-18T07:06:18.5938576-08:00</time>\r\n"
        "  <bounds minlat=\"47.86\" minlon=\"11.17\" maxlat=\"48.41\" maxlon=\"11.98\" />\r\n";
    Random r(20261218);
    const std::vector<Place> places = Places(r, caches);
    for (int i = 0; i < caches; ++i) {
        AppendCache(out, r, i, places[static_cast<size_t>(i)]);
        if (out.size() > (1u << 20))
            flush(out);
    }
    out += "</gpx>\r\n";
    flush(out);
    CloseHandle(h);
    return ok;
}


// ---- measurements --------------------------------------------------------------------

struct Memory {
    double workingSet = 0, peakWorkingSet = 0, pagefile = 0, peakPagefile = 0;  // MB
};

Memory ProcessMemory()
{
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    Memory m;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)) {
        const double mb = 1024.0 * 1024.0;
        m.workingSet = c.WorkingSetSize / mb;
        m.peakWorkingSet = c.PeakWorkingSetSize / mb;
        m.pagefile = c.PagefileUsage / mb;
        m.peakPagefile = c.PeakPagefileUsage / mb;
    }
    return m;
}

void XMLCALL NoStart(void *, const XML_Char *, const XML_Char **) {}
void XMLCALL NoEnd(void *, const XML_Char *) {}
void XMLCALL NoText(void *, const XML_Char *, int) {}

// The same file through Expat alone: same chunks, handlers that do nothing. Seconds, or a
// negative value when the parse failed.
double PlainParse(const std::wstring &path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    const double t0 = Seconds();
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, NoStart, NoEnd);
    XML_SetCharacterDataHandler(p, NoText);
    bool ok = true;
    for (;;) {
        void *buffer = XML_GetBuffer(p, static_cast<int>(kGpxChunkBytes));
        DWORD got = 0;
        if (!buffer || !ReadFile(h, buffer, kGpxChunkBytes, &got, nullptr)) {
            std::fprintf(stderr, "plain parse: cannot read the file\n");
            ok = false;
            break;
        }
        if (XML_ParseBuffer(p, static_cast<int>(got), got == 0) != XML_STATUS_OK) {
            std::fprintf(stderr, "plain parse: line %lu column %lu: %ls\n",
                         static_cast<unsigned long>(XML_GetCurrentLineNumber(p)),
                         static_cast<unsigned long>(XML_GetCurrentColumnNumber(p)),
                         XML_ErrorString(XML_GetErrorCode(p)));
            ok = false;
            break;
        }
        if (got == 0)
            break;
    }
    XML_ParserFree(p);
    const double t = Seconds() - t0;
    CloseHandle(h);
    return ok ? t : -1;
}

// The GPX reader over the file with nothing written: the share of the handlers.
class NoSink : public GpxSink {
public:
    void Waypoint(const GpxWaypoint &w) override { characters += w.description.size() + w.name.size(); }
    void FileDescription(const std::wstring &) override {}
    size_t characters = 0;
};

double ReaderOnly(const std::wstring &path, size_t &characters)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return -1;
    const double t0 = Seconds();
    NoSink sink;
    bool ok = true;
    {
        GpxReader reader(sink, 0);
        for (;;) {
            void *buffer = reader.Buffer(static_cast<int>(kGpxChunkBytes));
            DWORD got = 0;
            if (!buffer || !ReadFile(h, buffer, kGpxChunkBytes, &got, nullptr) ||
                !reader.Parse(static_cast<int>(got), got == 0)) {
                ok = false;
                break;
            }
            if (got == 0)
                break;
        }
    }
    const double t = Seconds() - t0;
    CloseHandle(h);
    characters = sink.characters;
    return ok ? t : -1;
}

// Runs one import to its end, answering its messages and sampling the working set while
// the reader works. Seconds, or a negative value when it did not start.
double ImportOnce(const std::wstring &gpx, double &maxWorkingSet, int &messages)
{
    ui::SetMessageHook([&](const ui::MessageRecord &) {
        ++messages;
        return IDOK;
    });
    const double t0 = Seconds();
    if (!StartImport(gpx)) {
        ui::SetMessageHook({});
        return -1;
    }
    while (RunningImports() > 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        maxWorkingSet = std::max(maxWorkingSet, ProcessMemory().workingSet);
    }
    WaitForImports(INFINITE);
    const double t = Seconds() - t0;
    ui::SetMessageHook({});
    return t;
}

// Selecting a list of `caches` caches once it is imported: the steps the user-interface
// thread runs (the target list, the roadbook with the nearest point, each sorted by name as
// after a click on the column, the last rows drawn), timed one by one, and the memory they
// keep against the list file's size.
int SelectBench(int caches, const std::wstring &folder)
{
    const std::wstring gpx = folder + L"\\select.gpx";
    const std::wstring tur = folder + L"\\select.TUR";
    if (!WritePocketQuery(gpx, caches))
        return 1;
    double maxWorkingSet = 0;
    int messages = 0;
    if (ImportOnce(gpx, maxWorkingSet, messages) < 0)
        return 1;
    DeleteFileW(gpx.c_str());
    WIN32_FILE_ATTRIBUTE_DATA target{};
    GetFileAttributesExW(tur.c_str(), GetFileExInfoStandard, &target);
    const double listMb = ((static_cast<uint64_t>(target.nFileSizeHigh) << 32) | target.nFileSizeLow) / 1048576.0;
    auto *item = static_cast<TOURMAP *>(GetCatalogue().FindByPath(kItemCacheList, tur));
    if (!item)
        return 1;

    const Memory before = ProcessMemory();
    RoadbookList targets, roadbook;
    double t0 = Seconds();
    BuildRoadbook(item, targets);
    const double buildTargets = Seconds() - t0;
    TourPointRecord destination;
    t0 = Seconds();
    BuildRoadbook(item, roadbook, &destination);
    const double buildRoadbook = Seconds() - t0;
    t0 = Seconds();
    SortRoadbook(roadbook, 1);
    SortRoadbook(targets, 1);
    const double sort = Seconds() - t0;
    t0 = Seconds();
    size_t drawn = 0;
    for (int row = roadbook.count - 30; row < roadbook.count; ++row)
        for (int column = 0; column < 6; ++column)
            drawn += RoadbookEntryAt(roadbook, row) ? 1 : 0;
    const double rows = Seconds() - t0;
    const Memory after = ProcessMemory();
    std::printf("select %d caches (list %.1f MB, %d entries): target list %.3f s, roadbook %.3f s, both sorted by "
                "name %.3f s, last 30 rows %.4f s; longest step %.3f s, all %.3f s; memory +%.1f MB (%.2f x the "
                "list)\n",
                caches, listMb, roadbook.count, buildTargets, buildRoadbook, sort, rows,
                std::max({buildTargets, buildRoadbook, sort, rows}), buildTargets + buildRoadbook + sort + rows,
                after.pagefile - before.pagefile, (after.pagefile - before.pagefile) / listMb);
    (void)drawn;
    ClearRoadbook(targets);
    ClearRoadbook(roadbook);
    DestroyCatalogue();
    DeleteFileW(tur.c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::string(argv[1]) == "select") {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        const std::wstring folder = std::wstring(temp) + L"importbench_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(folder.c_str(), nullptr);
        ScratchStore store;
        SetTourSettings(&store);
        int rc = 0;
        for (int i = 2; i < argc && rc == 0; ++i)
            rc = SelectBench(std::max(1, std::atoi(argv[i])), folder);
        SetTourSettings(nullptr);
        RemoveDirectoryW(folder.c_str());
        return rc;
    }
    const int caches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (argc > 3 && std::string(argv[3]) == "sync")
        SetImportWriteOverlap(false);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"importbench_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring gpx = folder + L"\\query.gpx";
    const std::wstring tur = folder + L"\\query.TUR";

    std::printf("generating a pocket query of %d caches...\n", caches);
    if (!WritePocketQuery(gpx, caches)) {
        std::fprintf(stderr, "cannot write %ls\n", gpx.c_str());
        return 1;
    }
    WIN32_FILE_ATTRIBUTE_DATA info{};
    GetFileAttributesExW(gpx.c_str(), GetFileExInfoStandard, &info);
    const double bytes = static_cast<double>((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    const double mb = bytes / (1024.0 * 1024.0);
    std::printf("file: %ls, %.1f MB (%.1f KB per cache)\n", gpx.c_str(), mb, bytes / 1024.0 / caches);

    ScratchStore store;
    SetTourSettings(&store);
    // Best of `runs` each; the plain parse goes first, so that every run reads a cached file.
    double plain = 1e30, reader = 1e30, import = 1e30;
    size_t characters = 0;
    int messages = 0;
    double maxWorkingSet = 0;
    Memory before, after;
    for (int run = 0; run < runs; ++run) {
        const double p = PlainParse(gpx);
        const double r = ReaderOnly(gpx, characters);
        if (run == 0)
            before = ProcessMemory();
        const double i = ImportOnce(gpx, maxWorkingSet, messages);
        if (run == 0)
            after = ProcessMemory();
        if (p < 0 || r < 0 || i < 0) {
            std::fprintf(stderr, "a run failed (plain %.3f, reader %.3f, import %.3f)\n", p, r, i);
            return 1;
        }
        std::printf("run %d: plain parse %.3f s, reader alone %.3f s, import %.3f s\n", run + 1, p, r, i);
        plain = std::min(plain, p);
        reader = std::min(reader, r);
        import = std::min(import, i);
    }

    PoiCounter counter(tur);
    Walk(&counter);
    WIN32_FILE_ATTRIBUTE_DATA target{};
    GetFileAttributesExW(tur.c_str(), GetFileExInfoStandard, &target);
    std::printf("import (StartImport to its end, best of %d): %.3f s, %.0f caches/s, %.1f MB/s\n", runs, import,
                caches / import, mb / import);
    std::printf("  %d waypoints in the list (%.1f MB), %d messages answered in %d runs\n", counter.pois,
                ((static_cast<uint64_t>(target.nFileSizeHigh) << 32) | target.nFileSizeLow) / (1024.0 * 1024.0),
                messages, runs);
    std::printf("plain Expat parse (300000-byte chunks, empty handlers): %.3f s, %.1f MB/s\n", plain, mb / plain);
    std::printf("GPX reader alone (nothing written): %.3f s, %.1f MB/s, %.1f M characters of texts\n", reader,
                mb / reader, characters / 1e6);
    std::printf("import / plain parse: %.2f (target: at most 1.3)\n", import / plain);
    std::printf("memory during the first import: working set at most %.1f MB sampled, %.1f MB above the %.1f MB "
                "before it (target: under 64 MB)\n",
                maxWorkingSet, maxWorkingSet - before.workingSet, before.workingSet);
    std::printf("  process peaks after it: working set %.1f MB (before %.1f MB), private bytes %.1f MB (before "
                "%.1f MB, +%.1f MB)\n",
                after.peakWorkingSet, before.peakWorkingSet, after.peakPagefile, before.peakPagefile,
                after.peakPagefile - before.peakPagefile);

    DestroyCatalogue();
    SetTourSettings(nullptr);
    DeleteFileW(gpx.c_str());
    DeleteFileW(tur.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
