// Measures the time from process start to the first paint of the main window:
// the program is idle for input once it has created, shown and painted its window.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/process_windows.h"

namespace {

// One start: milliseconds to the painted window, or a negative value on failure.
double StartOnce()
{
    std::wstring exe = RunningProgramFolder() + L"Halvern.exe";
    std::wstring line = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        RunningProgramFolder().c_str(), &si, &pi))
        return -1;
    HWND window = nullptr;
    WaitForInputIdle(pi.hProcess, 30000);
    while (!window && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        // Without settings the program first asks for its language: Enter keeps the marked one.
        if (HWND dialog = FindLanguageChoice(pi.dwProcessId))
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        window = FindProcessWindow(pi.dwProcessId, L"Halvern", nullptr, true);
        if (!window)
            Sleep(1);
    }
    if (window) {
        // The window is idle again once its first WM_PAINT has been handled.
        DWORD_PTR result = 0;
        SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_BLOCK, 30000, &result);
    }
    QueryPerformanceCounter(&t1);
    double ms = window ? 1000.0 * double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart) : -2;
    if (window)
        PostMessageW(window, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0)
        TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return ms;
}
}  // namespace

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        double ms = StartOnce();
        if (ms < 0) {
            std::printf("start %d failed\n", i + 1);
            return 1;
        }
        std::printf("start %d: %.1f ms to the painted main window\n", i + 1, ms);
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("median of %d starts: %.1f ms (fastest %.1f ms)\n", runs, times[times.size() / 2], times.front());
    return 0;
}
