// GPX import throughput and memory against a plain Expat parse of the same file.
//   importbench [caches] [runs] [sync]   sync: each waypoint written at once, as before the
//                                        writer thread
//   importbench e2e caches runs file   a pocket query handed to the running program as a
//                                    second start does; the time from the end of the hand-over
//                                    to the counts message (the file is left for other readers)
//   importbench select [caches...]   selecting the imported list with the roadbook shown: the
//                                    user-interface thread's steps and when the rows are there
// Writes a generated pocket query (GPX 1.0 with the geocache extension: HTML descriptions,
// hints, five logs per cache, attributes, now and then travel bugs) into a temporary folder,
// imports it the way the program does and parses it once more with empty handlers.
#include <windows.h>
#include <commctrl.h>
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
#include "tools/bench_pocket_query.h"
#include "tools/bench_poi_counter.h"
#include "tools/bench_store.h"
#include "tools/process_windows.h"
#include "tours/gpx_reader.h"
#include "tours/import_job.h"
#include "tours/open_tour.h"
#include "tours/tour_parser.h"
#include "tours/tourmap.h"
#include "base/app_state.h"
#include "base/settings_values.h"
#include "manager/guidance_state.h"
#include "views/navigation_view.h"
#include "views/roadbook.h"
#include "views/roadbook_loader.h"
#include "views/target_choice.h"
#include "views/view_registry.h"
#include "views/view_set.h"

namespace {

// ---- measurements --------------------------------------------------------------------

struct Memory {
    double workingSet = 0, peakWorkingSet = 0, pagefile = 0, peakPagefile = 0;  // MB
};

// Returns zeros when the query fails, so a caller cannot tell a failure from the figures alone.
Memory ProcessMemory()
{
    PROCESS_MEMORY_COUNTERS c{};
    c.cb = sizeof c;
    Memory m;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &c, sizeof c)) {
        const double mb = 1024.0 * 1024.0;
        m.workingSet = c.WorkingSetSize / mb;
        m.peakWorkingSet = c.PeakWorkingSetSize / mb;
        // The page file figures are the memory committed privately by the process, whether or not
        // it is resident at the moment.
        m.pagefile = c.PagefileUsage / mb;
        m.peakPagefile = c.PeakPagefileUsage / mb;
    }
    return m;
}

// Empty, but registered on purpose: with handlers in place Expat has to prepare names, attributes
// and texts for each call, which is work the real reader causes as well.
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
    // The clock starts after the file is open and stops after the parser is freed, the same span
    // that ReaderOnly measures.
    const double t0 = Seconds();
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, NoStart, NoEnd);
    XML_SetCharacterDataHandler(p, NoText);
    bool ok = true;
    for (;;) {
        // The file is read straight into the parser's own buffer, which saves a copy. Each piece
        // needs a fresh XML_GetBuffer call before XML_ParseBuffer.
        void *buffer = XML_GetBuffer(p, static_cast<int>(kGpxChunkBytes));
        DWORD got = 0;
        if (!buffer || !ReadFile(h, buffer, kGpxChunkBytes, &got, nullptr)) {
            std::fprintf(stderr, "plain parse: cannot read the file\n");
            ok = false;
            break;
        }
        // A read of 0 bytes marks the end of the file and is still passed on as the final piece,
        // because only then does Expat report a document that breaks off early.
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
    // Adding up the lengths uses the decoded texts and gives a figure for the report, without
    // storing anything.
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
        // The inner block destroys the reader before the clock is read, so its cleanup is timed
        // just as XML_ParserFree is in PlainParse.
        GpxReader reader(sink, 0);
        for (;;) {
            void *buffer = reader.Buffer(static_cast<int>(kGpxChunkBytes));
            DWORD got = 0;
            // The order matters: no read without a buffer, and no parse of a piece whose read
            // failed. As in PlainParse, the empty read at the end of the file is parsed as the
            // final piece.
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
    // Set for a failed pass too, once the file was open; the return value tells whether the count
    // covers the whole file.
    characters = sink.characters;
    return ok ? t : -1;
}

// Runs one import to its end, answering its messages and sampling the working set while
// the reader works. Seconds, or a negative value when it did not start.
double ImportOnce(const std::wstring &gpx, double &maxWorkingSet, int &messages)
{
    // Answers each message with OK, so that no box waits for a click while the clock runs. The
    // hook holds a reference to the caller's counter, which is why both ways out of this function
    // remove it.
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
        // With no handles to wait for, this sleeps until a message arrives or 5 ms have passed. It
        // sets the pace of the memory samples as well, so a peak shorter than that can be missed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG msg;
        // Empties the whole queue on each round, so that this thread's windows and posted messages
        // are served while the import runs.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        maxWorkingSet = std::max(maxWorkingSet, ProcessMemory().workingSet);
    }
    // Comes before the clock is read, so whatever is still to be waited for counts as import time.
    WaitForImports(INFINITE);
    const double t = Seconds() - t0;
    ui::SetMessageHook({});
    return t;
}

// The Roadbook-Navi view on a window of its own, hooked to the guidance as in the program.
LRESULT CALLBACK BenchHostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && Views().navigationNotify)
        return Views().navigationNotify(reinterpret_cast<const NMHDR *>(lParam));
    return DefWindowProcW(window, message, wParam, lParam);
}

struct BenchRoadbook {
    BenchRoadbook()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = BenchHostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ImportBenchHost";
        RegisterClassW(&wc);
        host = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                               nullptr, wc.hInstance, nullptr);
        for (size_t i = 0; i < kColumnDescriptors; ++i)
            GetAppState().columns[i] = DefaultColumnDescriptor(i);
        view = new NavigationView(host);
        RegisterView(view);
        DataViews views;
        AddNavigationView(views, view);
        SetViews(std::move(views));
        HookGuidanceToViews();
        ActivateView(view);
    }
    ~BenchRoadbook()
    {
        SelectList(nullptr);
        WaitForRoadbooks(60000);
        SetGuidanceViewHooks({});
        ForgetRoadbookTour(nullptr);
        GetGuidanceState().targetList = nullptr;
        DestroyViews();
        DestroyWindow(host);
    }
    HWND host = nullptr;
    NavigationView *view = nullptr;
};

// Runs the posted messages until the roadbooks are read; the longest single message (the
// hand-over of a finished list) goes to longest.
void PumpUntilRead(double &longest)
{
    while (RoadbookLoadsPending()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            const double t0 = Seconds();
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            longest = std::max(longest, Seconds() - t0);
        }
    }
}

// Selecting a list of `caches` caches once it is imported, as the user does with the roadbook
// shown: what the user-interface thread runs (the selection, the hand-over of the read lists,
// the last rows drawn, the first target choice), step by step, the time until the rows are
// there, and the memory they keep against the list file's size.
int SelectBench(int caches, const std::wstring &folder, BenchRoadbook &roadbook)
{
    const std::wstring gpx = folder + L"\\select.gpx";
    const std::wstring tur = folder + L"\\select.TUR";
    if (!benchgpx::WritePocketQuery(gpx, caches))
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
    const double t0 = Seconds();
    SelectList(item);
    const double select = Seconds() - t0;
    double handOver = 0;
    PumpUntilRead(handOver);
    const double read = Seconds() - t0;
    NavigationView &view = *roadbook.view;
    HWND list = view.ListControl();
    const int rowCount = list ? ListView_GetItemCount(list) : -1;
    double t = Seconds();
    wchar_t text[256];
    for (int row = rowCount - 30; row < rowCount; ++row)
        for (int column = 0; column < 3; ++column)
            ListView_GetItemText(list, row, column, text, 256);
    const double rows = Seconds() - t;
    // A fix beside the last waypoint: the guidance chooses it and the roadbook follows.
    GuidanceState &guidance = GetGuidanceState();
    int chosen = -1;
    t = Seconds();
    if (guidance.targetList && guidance.targetList->tail) {
        const TourPointRecord at = guidance.targetList->tail->position;
        TourPointRecord destination = guidance.destination;
        chosen = ChooseNextTarget(*guidance.targetList, at.longitude, at.latitude, destination, L"Dest: ");
        view.FollowTarget(chosen, destination);
    }
    const double choice = Seconds() - t;
    const Memory after = ProcessMemory();
    std::printf("select %d caches (list %.1f MB, %d rows, %d targets, target %d): selection %.4f s, longest "
                "hand-over %.4f s, last 30 rows %.4f s, first target choice %.4f s; longest step %.4f s; rows read "
                "after %.3f s; memory +%.1f MB (%.2f x the list)\n",
                caches, listMb, rowCount, guidance.targetList ? guidance.targetList->count : -1, chosen, select,
                handOver, rows, choice, std::max({select, handOver, rows, choice}), read,
                after.pagefile - before.pagefile, (after.pagefile - before.pagefile) / listMb);
    // A click on the name column sorts both lists: a step of its own, not of the selection.
    t = Seconds();
    NMLISTVIEW click = {};
    click.hdr.hwndFrom = list;
    click.hdr.code = LVN_COLUMNCLICK;
    click.iItem = -1;
    click.iSubItem = 1;
    SendMessageW(roadbook.host, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&click));
    std::printf("  then sorted by name with a click: %.3f s\n", Seconds() - t);
    SelectList(nullptr);
    PumpUntilRead(handOver);
    ForgetRoadbookTour(nullptr);
    DestroyCatalogue();
    DeleteFileW(tur.c_str());
    return 0;
}

// The first message box of the process after the hand-over: an OK button, no progress bar.
HWND FindMessageBox(DWORD processId)
{
    return FindProcessWindowIf(processId, [](HWND w) {
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        return IsWindowVisible(w) && wcscmp(cls, L"#32770") == 0 && GetDlgItem(w, IDOK) &&
               !FindWindowExW(w, nullptr, L"msctls_progress32", nullptr) && !GetDlgItem(w, IDC_LANGUAGE_ENGLISH);
    });
}

std::wstring MessageText(HWND box)
{
    std::wstring all;
    for (HWND c = FindWindowExW(box, nullptr, L"Static", nullptr); c; c = FindWindowExW(box, c, L"Static", nullptr)) {
        wchar_t text[512] = {};
        GetWindowTextW(c, text, 512);
        all += text;
    }
    return all;
}

int EndToEnd(int caches, int runs, const std::wstring &gpx)
{
    if (!benchgpx::WritePocketQuery(gpx, caches))
        return 1;
    const std::wstring exe = RunningProgramFolder() + L"Halvern.exe";
    std::wstring line = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION program{};
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, RunningProgramFolder().c_str(),
                        &si, &program))
        return 1;
    HWND window = nullptr;
    for (const double t0 = Seconds(); !window && Seconds() - t0 < 60;) {
        if (HWND dialog = FindLanguageChoice(program.dwProcessId))
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        window = FindProcessWindow(program.dwProcessId, L"Halvern", nullptr, true);
        Sleep(5);
    }
    if (!window)
        return 1;
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        std::wstring second = L"\"" + exe + L"\" \"" + gpx + L"\"";
        PROCESS_INFORMATION pi{};
        const double t0 = Seconds();
        if (!CreateProcessW(exe.c_str(), second.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            RunningProgramFolder().c_str(), &si, &pi))
            return 1;
        WaitForSingleObject(pi.hProcess, 60000);
        const double handedOver = Seconds();
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        // The counts message ends the import; other notes are answered on the way.
        HWND box = nullptr;
        std::wstring text;
        while (Seconds() - t0 < 120) {
            box = FindMessageBox(program.dwProcessId);
            if (box) {
                text = MessageText(box);
                if (text.find(L"imported") != std::wstring::npos)
                    break;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                while (FindMessageBox(program.dwProcessId) == box)
                    Sleep(1);
                box = nullptr;
            }
            Sleep(1);
        }
        const double end = Seconds();
        if (!box)
            return 1;
        std::printf("run %d: hand-over %.3f s, import after it %.3f s (%ls)\n", run + 1, handedOver - t0,
                    end - handedOver, text.c_str());
        best = std::min(best, end - handedOver);
        // Whatever follows the counts is answered before the next run.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        for (double quiet = Seconds(); Seconds() - quiet < 1.0;) {
            if (HWND next = FindMessageBox(program.dwProcessId)) {
                PostMessageW(next, WM_COMMAND, IDOK, 0);
                quiet = Seconds();
            }
            Sleep(10);
        }
    }
    std::printf("end to end, %d caches: import %.3f s after the hand-over (best of %d)\n", caches, best, runs);
    PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(program.hProcess, 20000) != WAIT_OBJECT_0)
        TerminateProcess(program.hProcess, 1);
    CloseHandle(program.hThread);
    CloseHandle(program.hProcess);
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
        {
            BenchRoadbook roadbook;
            for (int i = 2; i < argc && rc == 0; ++i)
                rc = SelectBench(std::max(1, std::atoi(argv[i])), folder, roadbook);
        }
        SetTourSettings(nullptr);
        RemoveDirectoryW(folder.c_str());
        return rc;
    }
    if (argc > 4 && std::string(argv[1]) == "e2e") {
        const std::string file = argv[4];
        return EndToEnd(std::max(1, std::atoi(argv[2])), std::max(1, std::atoi(argv[3])),
                        std::wstring(file.begin(), file.end()));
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
    if (!benchgpx::WritePocketQuery(gpx, caches)) {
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
