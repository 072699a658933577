// The longest time the main window takes to answer, while the program does one thing after
// another: a watcher thread sends WM_NULL with SendMessageTimeout every 20 ms and keeps the
// longest answer of each scenario. The whole program runs from its entry in this process; a
// driver thread works it as a user would (commands, dialog buttons, message boxes).
//   uilatency [quick]
// Scenarios: the start with 1,000 cache lists in 50 folders; the import of a 10,000-cache
// pocket query; Auto Config over three silent ports and one that answers (scripted ports
// COM11..COM14 in the serial-port map); GPS Settings opened and cancelled with a running
// receiver; a device arrival; the proximity beeps of a walk through the three bands. "quick"
// skips the import. It writes the program's settings key and the serial-port map, so it runs
// only where there is no settings key yet (a Wine prefix of its own) and removes both after.
#include <windows.h>
#include <dbt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/entry.h"
#include "app/main_window.h"
#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "gps/gps_messages.h"
#include "gps/gps_receiver.h"
#include "gps/nmea_walk.h"
#include "gps/receiver_slot.h"
#include "gps/serial_port.h"
#include "manager/guidance_state.h"
#include "resources/resource_ids.h"
#include "tools/bench_clock.h"
#include "tools/bench_lists.h"
#include "tools/bench_pocket_query.h"
#include "tools/process_windows.h"
#include "views/proximity_sound.h"

namespace {

constexpr const wchar_t *kSettingsKey = L"SOFTWARE\\Torvane\\Halvern";
constexpr const wchar_t *kSerialMap = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
constexpr int kImportCaches = 10000;
const wchar_t *const kPorts[] = {L"COM11", L"COM12", L"COM13", L"COM14"};  // the last one answers

enum Scenario { kStart, kImport, kAutoConfig, kGpsSettings, kDeviceArrival, kBeeps, kScenarios };
const char *const kNames[kScenarios] = {
    "start with 1,000 lists in 50 folders",
    "import of a 10,000-cache pocket query",
    "Auto Config: three silent ports, one answering",
    "GPS Settings opened and cancelled, receiver running",
    "device arrival",
    "proximity beeps through the three bands",
};

std::atomic<int> g_scenario{-1};
std::atomic<bool> g_watching{true};
std::mutex g_resultLock;
double g_longest[kScenarios] = {};
double g_length[kScenarios] = {};
bool g_ran[kScenarios] = {};

HWND MainWindow()
{
    return FindProcessWindow(GetCurrentProcessId(), L"Halvern");
}

void Watch()
{
    while (g_watching) {
        const int scenario = g_scenario.load();
        HWND main = scenario >= 0 ? MainWindow() : nullptr;
        if (main) {
            const double t0 = Seconds();
            DWORD_PTR result = 0;
            SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result);
            const double ms = 1000.0 * (Seconds() - t0);
            std::lock_guard<std::mutex> g(g_resultLock);
            g_longest[scenario] = std::max(g_longest[scenario], ms);
        }
        Sleep(20);
    }
}

// ---- the scripted serial ports --------------------------------------------------------

// A port whose reads wait as a serial port's do: a silent one returns nothing after its read
// time-out; the answering one gives a receiver's sentences once a second.
class ScriptedPort : public ReceiverPort {
public:
    explicit ScriptedPort(bool answers) : answers_(answers), cancel_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~ScriptedPort() override { CloseHandle(cancel_); }

    bool Read(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        got = 0;
        if (pending_.empty()) {
            if (!answers_) {
                WaitForSingleObject(cancel_, 500);
                return true;
            }
            const double now = Seconds();
            if (now < nextBurst_) {
                WaitForSingleObject(cancel_, static_cast<DWORD>((nextBurst_ - now) * 1000) + 1);
                return true;
            }
            nextBurst_ = now + 1.0;
            for (const std::string &s : walk_.Step())
                pending_ += s;
        }
        got = std::min<uint32_t>(size, static_cast<uint32_t>(pending_.size()));
        std::memcpy(buffer, pending_.data(), got);
        pending_.erase(0, got);
        return true;
    }
    bool Write(const void *, uint32_t) override { return true; }
    bool SetBaudRate(uint32_t) override { return true; }
    void Cancel() override { SetEvent(cancel_); }

private:
    bool answers_;
    HANDLE cancel_;
    NmeaWalk walk_{WalkSettings{}};
    std::string pending_;
    double nextBurst_ = 0;
};

void ScriptPorts()
{
    SetPortOpener([](const std::wstring &path, uint32_t) -> std::unique_ptr<ReceiverPort> {
        for (size_t i = 0; i < std::size(kPorts); ++i) {
            const std::wstring name = kPorts[i];
            if (path.size() >= name.size() && path.compare(path.size() - name.size(), name.size(), name) == 0)
                return std::make_unique<ScriptedPort>(i + 1 == std::size(kPorts));
        }
        return nullptr;
    });
}

void MapPorts(bool add)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSerialMap, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    for (const wchar_t *port : kPorts) {
        const std::wstring value = std::wstring(L"\\Device\\Bench") + port;
        if (add)
            RegSetValueExW(key, value.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(port),
                           static_cast<DWORD>((wcslen(port) + 1) * sizeof(wchar_t)));
        else
            RegDeleteValueW(key, value.c_str());
    }
    RegCloseKey(key);
}

// ---- the driver -------------------------------------------------------------------------

bool WaitFor(const std::function<bool()> &done, double seconds, const char *what)
{
    const double end = Seconds() + seconds;
    while (!done()) {
        if (Seconds() > end) {
            std::fprintf(stderr, "uilatency: gave up waiting for %s\n", what);
            return false;
        }
        Sleep(10);
    }
    return true;
}

HWND DialogTitled(const wchar_t *title, bool searchWindow = false)
{
    return FindProcessWindowIf(GetCurrentProcessId(), [&](HWND w) {
        wchar_t cls[64] = {}, text[256] = {};
        GetClassNameW(w, cls, 64);
        GetWindowTextW(w, text, 256);
        return IsWindowVisible(w) && wcscmp(cls, L"#32770") == 0 && wcscmp(text, title) == 0 &&
               (GetDlgItem(w, IDC_AUTO_CONFIG_STATE) != nullptr) == searchWindow;
    });
}

void Press(HWND dialog, int id)
{
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// The UI thread's part of the walk: scripted fixes, ten a second, on a thread timer.
struct Walk {
    std::atomic<bool> active{false};   // set by the driver: prepare
    std::atomic<bool> started{false};  // the receiver is gone, the destination set
    std::atomic<bool> moving{false};   // set by the driver: walk
    std::atomic<bool> done{false};
    int fixes = 0;
    uint32_t closest = 0xFFFFFFFF;  // metres, as the guidance worked it out
} g_walk;

int32_t Units(double degrees)
{
    return static_cast<int32_t>(degrees * 1745329.2519943295);
}

constexpr double kDestLat = 48.138132, kDestLon = 11.576159;

void CALLBACK WalkTick(HWND, UINT, UINT_PTR, DWORD)
{
    HWND main = GetAppState().mainWindow;
    if (!g_walk.active || g_walk.done || !main)
        return;
    if (!g_walk.started) {
        ShutdownReceiver();  // its fixes would move the position
        GetAppState().navigationOptions |= kNavigationSound;
        // Guided to the one destination: no list's next target takes its place.
        GetGuidanceState().navigatedList = nullptr;
        TourPointRecord d;
        d.flags = 1;
        d.latitude = Units(kDestLat);
        d.longitude = Units(kDestLon);
        SetDestination(d, true);
        g_walk.started = true;
    }
    if (!g_walk.moving)
        return;
    // From 120 m south of the destination towards it at 10 m/s, to 5 m.
    g_walk.closest = std::min(g_walk.closest, GetGuidanceState().distance);
    const double metres = 120.0 - 1.0 * g_walk.fixes++;
    if (metres < 5) {
        g_walk.done = true;
        return;
    }
    GpsFix &s = GpsSnapshot();
    const double lat = kDestLat - metres / 111320.0;
    s.position.fixMode = 3;
    s.position.satellitesUsed = 8;
    s.satellites.satellitesInView = 9;
    s.position.latitude = s.smoothedLatitude = Units(lat);
    s.position.longitude = s.smoothedLongitude = Units(kDestLon);
    s.position.altitude = s.smoothedAltitude = 54540;
    s.position.speed = s.smoothedSpeed = 1000;
    s.position.course = 0;
    s.newPosition = 1;
    SendMessageW(main, UM_GPSFIX, 0, 0);
}

void Begin(Scenario s)
{
    std::fprintf(stderr, "uilatency: %s\n", kNames[s]);
    g_ran[s] = true;
    g_length[s] = Seconds();
    g_scenario = s;
}

void End(Scenario s)
{
    Sleep(300);  // a stall just after the last step still counts
    g_length[s] = Seconds() - g_length[s];
    g_scenario = -1;
}

void Drive(bool quick, const std::wstring &gpx)
{
    // The start: until the window answers at once after it was created.
    WaitFor([] { return MainWindow() != nullptr; }, 120, "the main window");
    WaitFor([] { return GetAppState().mainWindow != nullptr && ReceiverExists(); }, 120, "the start-up receiver");
    Sleep(2000);
    End(kStart);

    if (!quick) {
        Begin(kImport);
        HWND main = MainWindow();
        COPYDATASTRUCT cds{kCopyDataImport, static_cast<DWORD>((gpx.size() + 1) * sizeof(wchar_t)),
                           const_cast<wchar_t *>(gpx.c_str())};
        DWORD_PTR result = 0;
        SendMessageTimeoutW(main, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, 600000, &result);
        HWND box = nullptr;
        WaitFor([&] { return (box = DialogTitled(L"Tour Import")) != nullptr; }, 600, "the import's counts message");
        if (box) {
            wchar_t text[512] = L"";
            GetDlgItemTextW(box, 0xFFFF, text, 512);  // the message box's text
            std::fprintf(stderr, "uilatency: the import says: %ls\n", text);
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        }
        WaitFor([] { return DialogTitled(L"Tour Import") == nullptr; }, 60, "the counts message to go");
        End(kImport);
    }

    Begin(kAutoConfig);
    PostMessageW(MainWindow(), WM_COMMAND, IDM_GPS_SETTINGS, 0);
    HWND settings = nullptr;
    WaitFor([&] { return (settings = DialogTitled(L"GPS Settings")) != nullptr; }, 60, "GPS Settings");
    if (settings) {
        Press(settings, IDC_GPS_AUTO_CONFIG);
        HWND box = nullptr;
        WaitFor([&] { return (box = DialogTitled(L"Auto Config GPS")) != nullptr; }, 300, "the search's message");
        if (box)
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        WaitFor([] { return DialogTitled(L"Auto Config GPS") == nullptr; }, 60, "the search's message to go");
        PostMessageW(settings, WM_COMMAND, IDCANCEL, 0);
        WaitFor([] { return DialogTitled(L"GPS Settings") == nullptr; }, 60, "GPS Settings to close");
    }
    WaitFor([] { auto r = CurrentReceiver(); return r && r->Running(); }, 60, "the found receiver");
    End(kAutoConfig);

    Begin(kGpsSettings);
    PostMessageW(MainWindow(), WM_COMMAND, IDM_GPS_SETTINGS, 0);
    settings = nullptr;
    WaitFor([&] { return (settings = DialogTitled(L"GPS Settings")) != nullptr; }, 60, "GPS Settings");
    if (settings) {
        Sleep(200);
        PostMessageW(settings, WM_COMMAND, IDCANCEL, 0);
        WaitFor([] { return DialogTitled(L"GPS Settings") == nullptr; }, 60, "GPS Settings to close");
    }
    WaitFor([] { auto r = CurrentReceiver(); return r && r->Running(); }, 60, "the receiver to run again");
    End(kGpsSettings);

    Begin(kDeviceArrival);
    // Sent: a device event with its 0x8000 bit cannot be posted.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(MainWindow(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0, SMTO_NORMAL, 60000, &answer);
    Sleep(3000);
    End(kDeviceArrival);

    g_walk.active = true;
    WaitFor([] { return g_walk.started.load(); }, 60, "the walk to start");
    Sleep(300);
    Begin(kBeeps);
    g_walk.moving = true;
    WaitFor([] { return g_walk.done.load(); }, 120, "the walk's end");
    Sleep(9000);  // the near band's last burst
    End(kBeeps);

    PostMessageW(MainWindow(), WM_CLOSE, 0, 0);
}

void WriteDword(const wchar_t *name, DWORD value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_DWORD, &value, sizeof value);
}

void WriteText(const wchar_t *name, const std::wstring &value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

int main(int argc, char **argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "quick") == 0;
    HKEY existing = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &existing) == ERROR_SUCCESS) {
        RegCloseKey(existing);
        std::printf("uilatency: the program's settings exist here; run it in a Wine prefix of its own\n");
        return 2;
    }
    const std::wstring lists = benchlists::MakeTree(true, L"hlvuilatency_");
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring importFolder = std::wstring(temp) + L"hlvuilatency_import_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(importFolder.c_str(), nullptr);
    const std::wstring gpx = importFolder + L"\\PocketQuery.gpx";
    if (!quick && !benchgpx::WritePocketQuery(gpx, kImportCaches)) {
        std::printf("uilatency: cannot write %ls\n", gpx.c_str());
        return 1;
    }

    // English texts, the GeoCaching view with the info bar, the lists, the first silent port.
    WriteText(L"LAN", L"");
    WriteDword(L"cfg4", 0x18065C00);
    WriteText(L"Folders", lists);
    WriteText(L"COM Port", L"COM11:");
    WriteDword(L"Baudrate", 4800);
    MapPorts(true);
    ScriptPorts();

    std::thread watcher(Watch);
    SetTimer(nullptr, 0, 100, WalkTick);
    Begin(kStart);
    std::thread driver([&] { Drive(quick, gpx); });
    const int code = Entry(GetModuleHandleW(nullptr), L"", SW_SHOWNORMAL);
    driver.join();
    g_watching = false;
    watcher.join();

    MapPorts(false);
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
    benchlists::RemoveTree(lists);
    benchlists::RemoveTree(importFolder);

    std::printf("longest answer of the main window to WM_NULL (sent every 20 ms), exit code %d:\n", code);
    for (int s = 0; s < kScenarios; ++s) {
        if (g_ran[s])
            std::printf("  %-52s %9.1f ms  (over %.1f s)\n", kNames[s], g_longest[s], g_length[s]);
    }
    if (g_ran[kBeeps])
        std::printf("  (the walk came within %u m of its destination)\n", g_walk.closest);
    return 0;
}
