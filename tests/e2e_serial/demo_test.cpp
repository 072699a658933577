// The demo as a newcomer sees it: the whole program (its entry, main window, views, serial
// reader and import thread) with the sample cache list on its command line and the
// simulator walking the list's caches on COM6. The walk runs ten times faster than life.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/entry.h"
#include "base/app_state.h"
#include "geo/geo_distance.h"
#include "manager/guidance_state.h"
#include "resources/resource_ids.h"
#include "views/roadbook.h"
#include "views/view_registry.h"
#include "tests/e2e_serial/e2e_env.h"
#include "tests/views_geo/screenshot.h"
#include "ui/splash.h"
#include "tools/process_windows.h"

namespace {

using e2eenv::WinePath;

constexpr const wchar_t *kSettingsKey = L"SOFTWARE\\Torvane\\Halvern";
constexpr DWORD kDeadlineMs = 60000;

void WriteDword(const wchar_t *name, DWORD value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_DWORD, &value, sizeof value);
}

void WriteText(const wchar_t *name, const std::wstring &value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

int32_t Units(double degrees)
{
    return static_cast<int32_t>(degrees * 1745329.2519943295);
}

struct Cache {
    double latitude, longitude;
    bool IsDestinationOf(const GuidanceState &g) const
    {
        return std::abs(g.destination.latitude - Units(latitude)) <= 2 &&
               std::abs(g.destination.longitude - Units(longitude)) <= 2;
    }
};
// The first two caches of samples/demo-caches.gpx, in the order the walk meets them.
const Cache kFirst = {48.138132, 11.576159};
const Cache kSecond = {48.138427, 11.577811};

// What the observer saw of the guidance, sampled on the program's own thread.
struct Observation {
    DWORD start = 0;
    bool titleNamesTheList = false;
    std::vector<uint32_t> distancesToFirst;  // while the first cache was the destination
    bool firstChosen = false;
    bool secondChosen = false;
    std::wstring secondText;
    bool importAnswered = false;
    std::wstring screenshot;
    bool timedOut = false;
    bool closing = false;
    // The roadbook after the second cache: observer ticks since it was chosen, and what the
    // screen showed below its rows once fixes had redrawn the views for a while.
    int roadbookTicks = -1;
    // Then the map: ticks since it was chosen, whether it followed the walk, its picture.
    int mapTicks = -1;
    bool mapFollowed = false;
    std::wstring mapScreenshot;
    bool roadbookSeen = false;
    uint32_t belowRows = 0, listBackground = 0;
    std::wstring lastText;  // for the failure messages
    uint32_t lastDistance = 0;
    int targets = -1;
};
Observation g_seen;

void CALLBACK Observe(HWND, UINT, UINT_PTR, DWORD)
{
    HWND main = GetAppState().mainWindow;
    if (!main || g_seen.closing)
        return;
    // The import's counts message, shown by its reader thread, is answered as a user would.
    if (HWND box = FindProcessWindow(GetCurrentProcessId(), L"#32770", L"Tour Import")) {
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        g_seen.importAnswered = true;
    }
    wchar_t title[256] = {};
    GetWindowTextW(main, title, 256);
    if (std::wstring(title).find(L"demo-caches") != std::wstring::npos)
        g_seen.titleNamesTheList = true;

    const GuidanceState &g = GetGuidanceState();
    g_seen.lastText = g.destinationText;
    g_seen.lastDistance = g.distance;
    g_seen.targets = g.targetList ? g.targetList->count : -1;
    if (g.navigatedList && kFirst.IsDestinationOf(g)) {
        g_seen.firstChosen = true;
        g_seen.distancesToFirst.push_back(g.distance);
        // Half-way to the first cache: the picture of the compass under guidance.
        // The start-up splash is gone by then (it would stand in the picture).
        if (g_seen.screenshot.empty() && g.distance < 120 && g.distance > 40 && !SplashWindow()) {
            UpdateWindow(main);
            // From the screen: the views paint only on WM_PAINT, so a print of the window
            // would show empty hosts.
            RECT area;
            GetWindowRect(main, &area);
            g_seen.screenshot = SavePng(CaptureScreenArea(area), "demo_compass_guiding");
        }
    }
    if (g_seen.firstChosen && kSecond.IsDestinationOf(g)) {
        g_seen.secondChosen = true;
        g_seen.secondText = g.destinationText;
    }
    if (g_seen.secondChosen && !g_seen.screenshot.empty() && g_seen.roadbookTicks < 0) {
        SendMessageW(main, WM_COMMAND, IDM_VIEW_ROADBOOK, 0);
        g_seen.roadbookTicks = 0;
    } else if (g_seen.roadbookTicks >= 0 && ++g_seen.roadbookTicks == 20) {
        // A second of fixes later (each redraws the views): the list is still on the screen.
        if (HWND list = Views().navigationList ? Views().navigationList() : nullptr) {
            RECT r;
            GetClientRect(list, &r);
            POINT below{r.right / 2, r.bottom - 8};
            ClientToScreen(list, &below);
            const Pixels p = CaptureScreenArea(RECT{below.x, below.y, below.x + 1, below.y + 1});
            const COLORREF bk = ListView_GetBkColor(list);
            g_seen.listBackground = (GetRValue(bk) << 16) | (GetGValue(bk) << 8) | GetBValue(bk);
            g_seen.belowRows = p.data.empty() ? 0xFFFFFFFF : p.data[0];
            g_seen.roadbookSeen = true;
            RECT area;
            GetWindowRect(main, &area);
            SavePng(CaptureScreenArea(area), "demo_roadbook");
        }
    }
    if (g_seen.roadbookTicks >= 20 && g_seen.mapTicks < 0) {
        // Ctrl+1 and a city's zoom: the walk, the list's caches and the track on the map.
        SendMessageW(main, WM_COMMAND, IDM_VIEW_TRACKING, 0);
        for (int i = 0; i < 20; ++i)
            SendMessageW(main, WM_KEYDOWN, VK_PRIOR, 0);
        for (int i = 0; i < 3; ++i)
            SendMessageW(main, WM_KEYDOWN, VK_NEXT, 0);
        g_seen.mapTicks = 0;
    } else if (g_seen.mapTicks >= 0 && ++g_seen.mapTicks == 20) {
        g_seen.mapFollowed = Views().mapFollowing && Views().mapFollowing() && IsViewActive(Views().tracking);
        UpdateWindow(main);
        RECT area;
        GetWindowRect(main, &area);
        g_seen.mapScreenshot = SavePng(CaptureScreenArea(area), "demo_map_walk");
    }
    const bool done = g_seen.mapTicks >= 20;
    g_seen.timedOut = GetTickCount() - g_seen.start > kDeadlineMs;
    if (done || g_seen.timedOut) {
        g_seen.closing = true;
        PostMessageW(main, WM_CLOSE, 0, 0);
    }
}

// The simulator walking the sample list's caches from 150 m south-west of the first.
bool StartWalk(e2eenv::SimulatorProcess &sim, const std::wstring &route)
{
    return sim.Start(L"--out COM7: --interval-ms 100 --lat 48.137 --lon 11.5745 --speed 10 --satellites 9 --route \"" +
                     route + L"\"");
}

}  // namespace

TEST(Demo, GuidesToTheFirstCacheThenChoosesTheNextAndExitsCleanly)
{
    const char *source = std::getenv("HALVERN_SOURCE");
    const char *bin = std::getenv("HALVERN_BIN");
    ASSERT_NE(source, nullptr);
    ASSERT_NE(bin, nullptr);
    // The sample list is imported from a copy, so that its cache list is written there.
    const std::wstring folder = WinePath(bin) + L"\\..\\e2e_serial";
    const std::wstring gpx = folder + L"\\demo-caches.gpx";
    ASSERT_TRUE(CopyFileW((WinePath(source) + L"\\samples\\demo-caches.gpx").c_str(), gpx.c_str(), FALSE));
    DeleteFileW((folder + L"\\demo-caches.TUR").c_str());

    // The demo's settings, before the program reads them.
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    WriteText(L"LAN", L"");  // English texts
    WriteText(L"COM Port", L"COM6:");
    WriteDword(L"Baudrate", 4800);
    WriteDword(L"cfg4", 0x18065C00);  // the usual view flags with the GeoCaching view first
    WriteDword(L"cfg7", 0xC810);      // the proximity sound on

    e2eenv::SimulatorProcess sim;
    ASSERT_TRUE(StartWalk(sim, gpx)) << "run through run_serial_e2e.sh";
    g_seen = {};
    g_seen.start = GetTickCount();
    const UINT_PTR timer = SetTimer(nullptr, 0, 50, Observe);
    const int code = Entry(GetModuleHandleW(nullptr), L"\"" + gpx + L"\"", SW_SHOWNORMAL);
    KillTimer(nullptr, timer);

    EXPECT_FALSE(g_seen.timedOut) << "the walk did not reach the second cache in time";
    EXPECT_TRUE(g_seen.importAnswered);
    EXPECT_TRUE(g_seen.titleNamesTheList) << "the imported list became the selected one";
    ASSERT_TRUE(g_seen.firstChosen) << "the nearest cache is the first target; the last destination was \""
                                    << testing::PrintToString(g_seen.lastText) << "\" at " << g_seen.lastDistance
                                    << " m of " << g_seen.targets << " targets";
    ASSERT_GE(g_seen.distancesToFirst.size(), 3u);
    const uint32_t first = g_seen.distancesToFirst.front();
    uint32_t nearest = first;
    for (uint32_t d : g_seen.distancesToFirst)
        nearest = std::min(nearest, d);
    EXPECT_GT(first, 100u) << "the walk starts some 150 m away";
    EXPECT_LT(nearest, 30u) << "the distance fell on the way to the cache";
    EXPECT_TRUE(g_seen.secondChosen) << "after the first cache the next one is chosen";
    // The compass view names it by the imported description.
    EXPECT_NE(g_seen.secondText.find(L"coats of arms"), std::wstring::npos) << testing::PrintToString(g_seen.secondText);
    EXPECT_FALSE(g_seen.screenshot.empty());
    ASSERT_TRUE(g_seen.roadbookSeen) << "the Roadbook-Navi view has its list";
    EXPECT_EQ(g_seen.belowRows, g_seen.listBackground) << "the list's empty rows, not the view area's grey";
    EXPECT_TRUE(g_seen.mapFollowed) << "the map is shown and follows the walk";
    EXPECT_FALSE(g_seen.mapScreenshot.empty());
    EXPECT_EQ(code, 0) << "the program's message loop ended with WM_QUIT";
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
}
