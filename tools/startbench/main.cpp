// Measures the time from process start to the first paint of the main window:
// the program is idle for input once it has created, shown and painted its window.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {
std::wstring BinDir()
{
    std::vector<wchar_t> path(32768);
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    std::wstring s(path.data(), n);
    return s.substr(0, s.rfind(L'\\') + 1);
}

struct Found {
    DWORD pid;
    HWND window;
};

BOOL CALLBACK FindWindowOf(HWND w, LPARAM p)
{
    auto *f = reinterpret_cast<Found *>(p);
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    wchar_t cls[32] = {};
    GetClassNameW(w, cls, 32);
    if (pid == f->pid && wcscmp(cls, L"Halvern") == 0 && IsWindowVisible(w)) {
        f->window = w;
        return FALSE;
    }
    return TRUE;
}

// One start: milliseconds to the painted window, or a negative value on failure.
double StartOnce()
{
    std::wstring exe = BinDir() + L"Halvern.exe";
    std::wstring line = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    LARGE_INTEGER freq, t0, t1;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t0);
    if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        BinDir().c_str(), &si, &pi))
        return -1;
    Found f{pi.dwProcessId, nullptr};
    WaitForInputIdle(pi.hProcess, 30000);
    while (!f.window && WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&f));
        if (!f.window)
            Sleep(1);
    }
    if (f.window) {
        // The window is idle again once its first WM_PAINT has been handled.
        DWORD_PTR result = 0;
        SendMessageTimeoutW(f.window, WM_NULL, 0, 0, SMTO_BLOCK, 30000, &result);
    }
    QueryPerformanceCounter(&t1);
    double ms = f.window ? 1000.0 * double(t1.QuadPart - t0.QuadPart) / double(freq.QuadPart) : -2;
    if (f.window)
        PostMessageW(f.window, WM_CLOSE, 0, 0);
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
