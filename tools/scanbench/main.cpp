// Measures the catalogue scan of 1,000 tour files in 50 folders, the manager tree's opening
// over that catalogue, and the program's start-up time to the first paint with that catalogue
// against an empty one.
//   scanbench [runs]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/message.h"
#include "base/registry_store.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "manager/manager_tree.h"
#include "manager/scan.h"
#include "tools/bench_clock.h"
#include "tools/bench_lists.h"
#include "tools/process_windows.h"
#include "tours/tour_format.h"

namespace {

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds from the process start to the painted, idle main window; negative on failure.
double StartOnce()
{
    std::wstring exe = RunningProgramFolder() + L"Halvern.exe";
    std::wstring line = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    const double t0 = Seconds();
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, RunningProgramFolder().c_str(),
                        &si, &pi))
        return -1;
    HWND window = nullptr;
    WaitForInputIdle(pi.hProcess, 60000);
    while (!window && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        window = FindProcessWindow(pi.dwProcessId, L"Halvern", nullptr, true);
        if (!window)
            Sleep(1);
    }
    if (window) {
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 60000, &result);
    }
    const double ms = window ? 1000.0 * (Seconds() - t0) : -2;
    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ms;
}

// Milliseconds to open the manager's tree over the catalogue (build, stored state, boxes) and
// to close it again, median of `runs`.
double TreeOpenMedian(int runs)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ScanBenchHost";
    RegisterClassW(&wc);
    HWND host = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 500, 700, nullptr, nullptr,
                                wc.hInstance, nullptr);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double t0 = Seconds();
        if (!CreateManagerTree(host))
            return -1;
        DestroyManagerTree();
        times.push_back(1000.0 * (Seconds() - t0));
    }
    DestroyWindow(host);
    return Median(times);
}

double StartMedian(const std::wstring &folders, int runs)
{
    SettingsRegistry().WriteText(L"Folders", folders);
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double ms = StartOnce();
        if (ms < 0)
            return ms;
        times.push_back(ms);
    }
    return Median(times);
}

}  // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // A message box would wait for a click that never comes: it is printed instead.
    ui::SetMessageHook([](const ui::MessageRecord &m) {
        std::printf("message: %ls\n", m.text.c_str());
        return IDOK;
    });
    // "hidden": the lists are stored unticked, so the views have nothing of them to show.
    const bool visible = !(argc > 2 && std::string(argv[2]) == "hidden");
    const std::wstring root = benchlists::MakeTree(visible);
    std::wstring empty = root + L"_empty";
    CreateDirectoryW(empty.c_str(), nullptr);

    AppConfig &config = GetAppConfig();
    config.folderCount = 1;
    config.folders[0] = root;
    std::vector<double> scans;
    int found = 0;
    for (int i = 0; i < runs; ++i) {
        DestroyCatalogue();
        const double t0 = Seconds();
        ScanCatalogue(GetCatalogue(), nullptr);
        scans.push_back(1000.0 * (Seconds() - t0));
        found = GetCatalogue().counts[kItemCacheList];
    }
    // A rescan over a filled catalogue (the device-change and "Search New" case).
    const double r0 = Seconds();
    ScanCatalogue(GetCatalogue(), nullptr);
    const double rescan = 1000.0 * (Seconds() - r0);
    const double treeOpen = TreeOpenMedian(runs);
    std::printf("manager tree opened over %d lists in %d folders: median %.1f ms over %d runs\n",
                GetCatalogue().counts[kItemCacheList], benchlists::kFolders, treeOpen, runs);
    DestroyCatalogue();
    std::printf("scan of %d tour files in %d folders: median %.1f ms over %d runs (%d listed); rescan %.1f ms\n",
                benchlists::kFolders * benchlists::kFilesPerFolder, benchlists::kFolders, Median(scans), runs, found, rescan);

    // Start-up with that catalogue and with an empty one; the stored folders come back after.
    std::wstring savedFolders;
    const bool hadFolders = SettingsRegistry().ReadText(L"Folders", 4096, savedFolders);
    const double withEmpty = StartMedian(empty, runs);
    const double withFull = StartMedian(root, runs);
    if (hadFolders)
        SettingsRegistry().WriteText(L"Folders", savedFolders);
    else
        SettingsRegistry().DeleteValue(L"Folders");
    std::printf("start-up to the first paint: empty catalogue %.1f ms, %d tour files %.1f ms (%+.1f ms)\n", withEmpty,
                benchlists::kFolders * benchlists::kFilesPerFolder, withFull, withFull - withEmpty);
    benchlists::RemoveTree(root);
    benchlists::RemoveTree(empty);
    return withEmpty < 0 || withFull < 0 ? 1 : 0;
}
