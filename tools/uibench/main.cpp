// The user-interface thread's share of one CPU while fixes arrive at 10 Hz: the whole program
// from its entry, started in the GeoCaching view with the info bar, guiding to a cache list's
// nearest cache. A scripted receiver on the program's own thread moves the position snapshot
// and sends UM_GPSFIX ten times a second, as the reader thread's posts would.
//   uibench [seconds] [cache list file, e.g. samples/demo-caches.gpx]
// Without a list the guidance points at a fixed destination. It writes the program's settings
// key, so it runs only where there is none yet (a Wine prefix of its own) and removes it after.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/entry.h"
#include "app/main_window.h"
#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "gps/gps_messages.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "tools/process_windows.h"

namespace {

constexpr const wchar_t *kSettingsKey = L"SOFTWARE\\Torvane\\Halvern";
constexpr double kWarmUpSeconds = 2.0;

struct Run {
    double seconds = 20;
    int fixes = 0;
    double wallStart = 0;
    uint64_t cpuStart = 0;  // 100 ns units
    bool measuring = false;
    double percent = 0;
    double measuredSeconds = 0;
    int measuredFixes = 0;
    bool hasList = false;
} g_run;

double Now()
{
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

uint64_t ThreadCpu()
{
    FILETIME created, exited, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto v = [](const FILETIME &t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return v(kernel) + v(user);
}

int32_t Units(double degrees)
{
    return static_cast<int32_t>(degrees * 1745329.2519943295);
}

// One fix of a walk north-east at 5 km/h from 150 m south-west of the sample list's first cache.
void ScriptedFix(HWND main)
{
    const double t = g_run.fixes * 0.1;
    GpsFix &s = GpsSnapshot();
    const double metres = 1.39 * t;
    const double lat = 48.137 + metres * 0.7071 / 111320.0;
    const double lon = 11.5745 + metres * 0.7071 / (111320.0 * std::cos(48.137 * 3.14159265 / 180));
    s.position.fixMode = 3;
    s.position.satellitesUsed = 8;
    s.satellites.satellitesInView = 9;
    s.position.latitude = s.smoothedLatitude = Units(lat);
    s.position.longitude = s.smoothedLongitude = Units(lon);
    s.position.altitude = s.smoothedAltitude = 54540;
    s.position.speed = s.smoothedSpeed = 139;
    s.position.course = 785;
    s.newPosition = 1;
    ++g_run.fixes;
    SendMessageW(main, UM_GPSFIX, 0, 0);
}

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
{
    HWND main = GetAppState().mainWindow;
    if (!main)
        return;
    // The import's counts message is answered as a user would.
    if (HWND box = FindProcessWindow(GetCurrentProcessId(), L"#32770", L"Tour Import"))
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    if (g_run.hasList && !GetGuidanceState().navigatedList)
        return;  // the list is still being imported
    if (!g_run.hasList && GetGuidanceState().destination.latitude == 0) {
        TourPointRecord d;
        d.flags = 1;
        d.latitude = Units(48.138132);
        d.longitude = Units(11.576159);
        SetDestination(d, true);
    }
    ScriptedFix(main);
    const double now = Now();
    if (!g_run.measuring && g_run.fixes > kWarmUpSeconds * 10) {
        g_run.measuring = true;
        g_run.wallStart = now;
        g_run.cpuStart = ThreadCpu();
        g_run.measuredFixes = g_run.fixes;
    } else if (g_run.measuring && now - g_run.wallStart >= g_run.seconds) {
        g_run.measuredSeconds = now - g_run.wallStart;
        g_run.percent = static_cast<double>(ThreadCpu() - g_run.cpuStart) / 1e7 / g_run.measuredSeconds * 100;
        g_run.measuredFixes = g_run.fixes - g_run.measuredFixes;
        g_run.measuring = false;
        PostMessageW(main, WM_CLOSE, 0, 0);
    }
}

void WriteDword(const wchar_t *name, DWORD value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_DWORD, &value, sizeof value);
}

std::wstring Absolute(const char *path)
{
    std::wstring w(path, path + std::strlen(path));
    wchar_t full[MAX_PATH] = {};
    GetFullPathNameW(w.c_str(), MAX_PATH, full, nullptr);
    return full;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc > 1)
        g_run.seconds = std::max(1.0, std::atof(argv[1]));
    std::wstring commandLine;
    if (argc > 2) {
        commandLine = L"\"" + Absolute(argv[2]) + L"\"";
        g_run.hasList = true;
    }
    HKEY existing = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
        RegCloseKey(existing);
        std::printf("uibench: the program's settings exist here; run it in a Wine prefix of its own\n");
        return 2;
    }
    // The program's settings for the run: GeoCaching view, info bar, no receiver port.
    const wchar_t english[] = L"";  // the texts the counts message is found by
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"LAN", REG_SZ, english, sizeof english);
    WriteDword(L"cfg4", 0x18065C00);
    WriteDword(L"Install", 0);  // start-up then opens no port
    // The marker also asks for the language: Enter keeps the stored one.
    SetDialogOpenedHook([](HWND dialog, UINT templateId) {
        if (templateId == IDD_LANGUAGE_CHOICE)
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    SetTimer(nullptr, 0, 100, Tick);
    const int code = Entry(GetModuleHandleW(nullptr), commandLine, SW_SHOWNORMAL);
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    if (g_run.measuredSeconds <= 0) {
        std::printf("uibench: the run ended before the measurement (exit code %d)\n", code);
        return 1;
    }
    std::printf("user-interface thread: %.2f %% of one CPU over %.1f s, %d fixes (%.1f per second), %s\n",
                g_run.percent, g_run.measuredSeconds, g_run.measuredFixes, g_run.measuredFixes / g_run.measuredSeconds,
                g_run.hasList ? "guiding through the cache list" : "guiding to a fixed destination");
    return 0;
}
