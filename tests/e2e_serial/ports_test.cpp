// The GPS Settings dialog and the auto-configuration on the ports of the prefix's serial-port
// map: COM1 and COM3 are pseudo-terminals that socat feeds from files (see
// run_ports_e2e.sh), GPD0 is a map entry without a device.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/gps_event.h"
#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "gps/auto_configure_run.h"
#include "gps/com_enum.h"
#include "gps/gps_messages.h"
#include "gps/gps_receiver.h"
#include "gps/nmea_walk.h"
#include "gps/receiver_notice.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "tests/e2e_serial/e2e_env.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot_png.h"
#include "tools/process_windows.h"
#include "ui/commands.h"

namespace {

// The key under HKEY_LOCAL_MACHINE in which Windows lists its serial ports: a value's name is the
// device, its data the port name without a colon. PrepareSerialMap writes it; MapValueNameOf and
// CCOMEnum read it back.
constexpr const wchar_t *kSerialMap = L"HARDWARE\\DEVICEMAP\\SERIALCOMM";
// Wine keeps a key's values sorted by name: this one comes after the "\Device\SerialN" ones.
constexpr const wchar_t *kGpdValue = L"\\Device\\VirtualGPS0";

// An unset variable gives an empty string. Each char is widened by itself, without a code page, so
// only ASCII paths come through unchanged.
std::wstring Env(const char *name)
{
    const char *v = std::getenv(name);
    return v ? std::wstring(v, v + strlen(v)) : std::wstring();
}

// Passes the receiver's messages on to the program's own handlers. They arrive only while the test
// thread dispatches messages, which is why the tests pump or drain before they look at results.
LRESULT CALLBACK MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case UM_GPSFIX:
        HandleGpsEvent();
        return 0;
    case UM_GPSSATELLITES:
        OnGpsSatellites();
        return 0;
    case UM_NMEATEXT:
        return 0;
    case UM_RECEIVERNOTICE:
        ServeReceiverNotice(m, wp, lp);
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// The map as the test wants it: Wine lists the prefix's Ports (COM1, COM3) and adds the
// machine's own serial devices under free numbers; those go, and a GPD port joins.
void PrepareSerialMap()
{
    // Opens the key, or creates it when it does not exist. REG_OPTION_VOLATILE matters only in the
    // second case: a key made here is not kept on disk.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSerialMap, 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    // Names are collected first and deleted after the loop: deleting during an enumeration by
    // index would move the later values down, and some would be passed over.
    std::vector<std::wstring> foreign;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256], data[64];
        // Both lengths go in as capacity and come back as the length used, so they must be set
        // afresh in each round. The name is counted in characters, the data in bytes.
        DWORD nameLength = 256, size = sizeof data, type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE *>(data), &size) !=
            ERROR_SUCCESS)
            break;
        // The type is tested first, so that only REG_SZ data is compared as text. A GPD0 value
        // left by an earlier run counts as foreign too: it is deleted here and written anew below.
        if (type != REG_SZ || (wcscmp(data, L"COM1") != 0 && wcscmp(data, L"COM3") != 0))
            foreign.push_back(name);
    }
    for (const std::wstring &name : foreign)
        RegDeleteValueW(key, name.c_str());
    const wchar_t gpd[] = L"GPD0";
    // The size of a REG_SZ value is in bytes and includes the terminator: four characters and the
    // zero make 10 bytes.
    RegSetValueExW(key, kGpdValue, 0, REG_SZ, reinterpret_cast<const BYTE *>(gpd), sizeof gpd);
    RegCloseKey(key);
}

// Looks up the device name that belongs to a port, as the dialog's description field should show
// it. `port` is written as in the map, "COM3" and not "COM3:". A missing key or port gives an
// empty string.
std::wstring MapValueNameOf(const wchar_t *port)
{
    HKEY key = nullptr;
    std::wstring found;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialMap, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return found;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256], data[64];
        DWORD nameLength = 256, size = sizeof data, type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE *>(data), &size) !=
            ERROR_SUCCESS)
            break;
        if (type == REG_SZ && wcscmp(data, port) == 0)
            found = name;
    }
    RegCloseKey(key);
    return found;
}

// Reads what the program has saved in the registry, as opposed to the configuration in memory. The
// result is empty when the value is missing or is not a string.
std::wstring StoredText(const wchar_t *value)
{
    wchar_t buffer[64] = L"";
    DWORD size = sizeof buffer;
    RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Torvane\\Halvern", value, RRF_RT_REG_SZ, nullptr, buffer, &size);
    return buffer;
}

DWORD StoredWord(const wchar_t *value)
{
    // This start value stays when the entry is missing or has another type, so that a comparison
    // with an expected 1 or 9600 fails instead of meeting a leftover number.
    DWORD word = 0xFFFFFFFF, size = sizeof word;
    RegGetValueW(HKEY_CURRENT_USER, L"SOFTWARE\\Torvane\\Halvern", value, RRF_RT_REG_DWORD, nullptr, &word, &size);
    return word;
}

// Gives the texts in the order of the list, so that a test can compare order and content at once.
std::vector<std::wstring> ComboItems(HWND dialog, int id)
{
    std::vector<std::wstring> items;
    const LRESULT n = SendDlgItemMessageW(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        wchar_t text[128] = L"";
        SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

std::wstring ComboSelection(HWND dialog, int id)
{
    // Without a selection the result is an empty string, which no expected port or rate equals.
    const LRESULT i = SendDlgItemMessageW(dialog, id, CB_GETCURSEL, 0, 0);
    if (i == CB_ERR)
        return L"";
    wchar_t text[128] = L"";
    SendDlgItemMessageW(dialog, id, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
    return text;
}

// Chooses an item as the user would: selection plus the change notification.
void Choose(HWND dialog, int id, const std::wstring &text)
{
    HWND combo = GetDlgItem(dialog, id);
    // Starting at -1 searches the whole list from the top. The match is on the entire text apart
    // from case, so "COM1:" cannot hit an entry that merely begins with it.
    const LRESULT i = SendMessageW(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(text.c_str()));
    // A failed ASSERT leaves only this helper. The script that called it goes on and still ends
    // its dialog.
    ASSERT_NE(i, CB_ERR) << std::string(text.begin(), text.end());
    SendMessageW(combo, CB_SETCURSEL, i, 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE of its own. Without this message the dialog would not
    // learn of the choice, and the description and the state of the rate list would stay those of
    // the previous port.
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// Delivers the notification of a click, not the click itself: a check box keeps its state, so
// tests set it with CheckDlgButton beforehand. SendMessageW returns after the dialog's handler has
// finished, so results can be read on the next line.
void Press(HWND dialog, int id)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

void SaveDialogPicture(HWND dialog, const std::wstring &name)
{
    // An empty result from SaveWindow counts as a failure, but the test goes on.
    EXPECT_FALSE(screenshots::SaveWindow(dialog, name, screenshots::Source::Window).empty());
}

// What a script does with the GPS Settings dialog once it runs its modal loop; the script
// ends the dialog itself. Help-text dialogs opened meanwhile are read and closed.
std::function<void(HWND)> g_script;
// Holds the caption and text of the help dialog opened last; the hook in WatchDialogs fills it
// before the dialog is closed.
struct HelpSeen {
    std::wstring caption, text;
} g_help;
// Run once the search's window is open (with its handle).
std::function<void(HWND)> g_searchScript;

// Runs the waiting script once, from a timer of the dialog and therefore inside its message loop.
void CALLBACK RunScript(HWND dialog, UINT, UINT_PTR id, DWORD)
{
    // The timer goes first, because a script can start message loops of its own, such as the
    // search, and these would deliver the timer again.
    KillTimer(dialog, id);
    // The script is moved to a local and g_script is cleared explicitly, as a moved-from
    // std::function has no specified content. RunDialog takes an empty g_script as the sign that
    // the dialog opened.
    auto script = std::move(g_script);
    g_script = nullptr;
    if (script)
        script(dialog);
}

// Installs one hook that tells the dialogs apart by template id. The settings dialog gets its
// script, the search window its watcher, and the help text is copied to g_help.
void WatchDialogs()
{
    SetDialogOpenedHook([](HWND dialog, UINT templateId) {
        if (templateId == IDD_GPS_SETTINGS) {
            // The script is not called from here: it needs the dialog's message loop, which
            // handles the timer after this hook has returned.
            SetTimer(dialog, 1, 10, RunScript);
        } else if (templateId == IDD_AUTO_CONFIG_SEARCH && g_searchScript) {
            g_searchScript(dialog);
        } else if (templateId == IDD_HELP_TEXT) {
            wchar_t buffer[4096] = L"";
            GetWindowTextW(dialog, buffer, 4096);
            g_help.caption = buffer;
            GetDlgItemTextW(dialog, IDC_HELP_TEXT, buffer, 4096);
            g_help.text = buffer;
            // Posted rather than sent, so that the help dialog is closed by its own message loop
            // and not while this hook is still running.
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
    });
}

// Appends sentences to a port's feed file (socat hands them to the pty) until stopped.
class FeedWriter {
public:
    // Call it once per object: assigning to a std::thread that is still joinable ends the program,
    // and stop_ is never set back to false. The thread has its own copies of `feed` and
    // `combined`, as it outlives this call.
    void Start(const std::wstring &feed, bool combined)
    {
        thread_ = std::thread([this, feed, combined] {
            // FILE_APPEND_DATA without the general write right puts each write at the end of the
            // file. Sharing both reading and writing lets other processes keep the feed open. A
            // missing file is not created; the thread then ends without writing.
            HANDLE h = CreateFileW(feed.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            if (h == INVALID_HANDLE_VALUE)
                return;
            WalkSettings s;
            s.combined = combined;
            NmeaWalk walk(s);
            while (!stop_) {
                // The sentences of one step go out in a single write, about ten steps a second.
                // stop_ is looked at once per round, so Stop can wait for the rest of a 100 ms
                // sleep.
                std::string block;
                for (const std::string &sentence : walk.Step())
                    block += sentence;
                DWORD written = 0;
                WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &written, nullptr);
                Sleep(100);
            }
            CloseHandle(h);
        });
    }
    void Stop()
    {
        // The flag must be set before the join, or the join would wait forever. The joinable test
        // allows Stop without a Start, and a second Stop from the destructor.
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    // Destroying a std::thread that is still joinable ends the program, so a test left early by an
    // ASSERT needs this too.
    ~FeedWriter() { Stop(); }

private:
    // Atomic because the test's thread sets it while the writer's thread reads it.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};


// One call of the rateSet hook, in the order of the search. The port carries its colon, as in
// "COM3:".
struct RateSet {
    std::wstring port;
    uint32_t rate;
};

// Each test starts from COM3 at 4800 baud with the combined switch off and no box ticked by an
// earlier test. Hooks record message boxes and rate changes, while RunDialog plays the user.
class PortsEndToEnd : public testing::Test {
protected:
    // Runs once before the first test of this suite. The separate PortMap test is not part of the
    // suite and prepares the map itself.
    static void SetUpTestSuite() { PrepareSerialMap(); }

    void SetUp() override
    {
        // The configuration and state are global to the process, so whatever an earlier test
        // changed has to be set back here.
        AppConfig &config = GetAppConfig();
        config.comPort = L"COM3:";
        config.baudRate = 4800;
        config.combinedGnss = false;
        GetAppState().viewFlags = 0;
        WNDCLASSW wc{};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HalvernPortsTest";
        // The result is not checked: from the second test on the class is already registered, and
        // the window is created from that registration.
        RegisterClassW(&wc);
        main_ = CreateWindowExW(0, wc.lpszClassName, L"Halvern", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr, nullptr,
                                wc.hInstance, nullptr);
        ASSERT_NE(main_, nullptr);
        GetAppState().mainWindow = main_;
        messages_.clear();
        // Each message is recorded and answered with IDOK at once, so that no box waits for a
        // user. The hook holds `this`, so TearDown has to remove it before the fixture is gone.
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            messages_.push_back(m);
            return IDOK;
        });
        AutoConfigureHooks hooks;
        hooks.rateSet = [this](const std::wstring &port, uint32_t rate) { rates_.push_back({port, rate}); };
        // SetAutoConfigureHooks takes the whole set. A test that installs its own hooks must
        // therefore record the rates itself if it wants them in rates_.
        SetAutoConfigureHooks(hooks);
        WatchDialogs();
    }
    void TearDown() override
    {
        // The receiver goes first, while the window for its messages and the hooks that refer to
        // this fixture still exist.
        ShutdownReceiver();
        SetDialogOpenedHook(nullptr);
        g_searchScript = nullptr;
        SetAutoConfigureHooks({});
        ui::SetMessageHook(nullptr);
        GetAppState().mainWindow = nullptr;
        DestroyWindow(main_);
    }

    // Runs the dialog through the "GPS Settings" command with `script`; then waits for what
    // it left to the receiver worker and serves what that handed back.
    void RunDialog(std::function<void(HWND)> script)
    {
        // The script must be in place before the command: DispatchCommand returns only after the
        // dialog has closed. For the same reason scripts may capture a test's locals by reference.
        g_script = std::move(script);
        DispatchCommand(IDM_GPS_SETTINGS, main_, IDM_GPS_SETTINGS, 0);
        EXPECT_FALSE(g_script) << "the dialog did not open";
        // The order matters: finished jobs hand their results back as messages, so draining before
        // the wait would leave those unserved when the test looks at the receiver.
        EXPECT_TRUE(WaitForReceiverJobs(30000));
        DrainMessages();
    }

    // Auto Config from the dialog: the port and rate its lists show afterwards.
    std::pair<std::wstring, std::wstring> RunSearch()
    {
        std::pair<std::wstring, std::wstring> shown;
        RunDialog([&](HWND d) {
            Press(d, IDC_GPS_AUTO_CONFIG);
            // The lists are read between the search and the posted IDCANCEL, because the controls
            // vanish with the dialog.
            shown = {ComboSelection(d, IDC_GPS_PORT), ComboSelection(d, IDC_GPS_BAUD)};
            PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
        });
        return shown;
    }

    // Joins only neighbouring entries of the same port: six rates on COM3 and six on COM1 give
    // {COM3:, COM1:}. A port visited again later would appear a second time, so a wrong order
    // shows up.
    std::vector<std::wstring> PortsTried() const
    {
        std::vector<std::wstring> ports;
        for (const RateSet &r : rates_)
            if (ports.empty() || ports.back() != r.port)
                ports.push_back(r.port);
        return ports;
    }

    HWND main_ = nullptr;
    std::vector<ui::MessageRecord> messages_;
    std::vector<RateSet> rates_;
};

TEST_F(PortsEndToEnd, DialogListsTheMappedPortsGarminRatesAndHelp)
{
    std::vector<std::wstring> ports, rates;
    std::wstring selected, description, rate, combinedText;
    // Each flag starts as the opposite of what is expected below, so that a script that never ran
    // cannot pass.
    bool baudEnabledForGarmin = true, baudEnabledForCom1 = false, combinedChecked = true;
    std::wstring com1Description;
    RECT placed{}, client{};
    RunDialog([&](HWND d) {
        GetWindowRect(d, &placed);
        GetClientRect(main_, &client);
        ports = ComboItems(d, IDC_GPS_PORT);
        rates = ComboItems(d, IDC_GPS_BAUD);
        selected = ComboSelection(d, IDC_GPS_PORT);
        rate = ComboSelection(d, IDC_GPS_BAUD);
        wchar_t text[300] = L"";
        GetDlgItemTextW(d, IDC_GPS_PORT_DESCRIPTION, text, 300);
        description = text;
        GetDlgItemTextW(d, IDC_GPS_COMBINED, text, 300);
        combinedText = text;
        combinedChecked = IsDlgButtonChecked(d, IDC_GPS_COMBINED) == BST_CHECKED;
        SaveDialogPicture(d, L"gps_settings_english");
        Choose(d, IDC_GPS_PORT, L"GARMIN USB");
        baudEnabledForGarmin = IsWindowEnabled(GetDlgItem(d, IDC_GPS_BAUD));
        Choose(d, IDC_GPS_PORT, L"COM1:");
        baudEnabledForCom1 = IsWindowEnabled(GetDlgItem(d, IDC_GPS_BAUD));
        GetDlgItemTextW(d, IDC_GPS_PORT_DESCRIPTION, text, 300);
        com1Description = text;
        Press(d, IDC_SHOW_HELP);
        PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    });
    // Centred over the main window's client area.
    EXPECT_EQ(placed.left, (client.right - (placed.right - placed.left)) / 2);
    EXPECT_EQ(placed.top, (client.bottom - (placed.bottom - placed.top)) / 2);
    // The ports of the map come in the order of their value names, each with a colon added. The
    // Garmin entry is not in the map and follows at the end.
    EXPECT_EQ(ports, (std::vector<std::wstring>{L"COM1:", L"COM3:", L"GPD0:", L"GARMIN USB"}));
    EXPECT_EQ(rates, (std::vector<std::wstring>{L"1200 baud", L"2400 baud", L"4800 baud", L"9600 baud", L"14400 baud",
                                                L"19200 baud", L"38400 baud", L"57600 baud", L"115200 baud"}));
    EXPECT_EQ(selected, L"COM3:");
    EXPECT_EQ(description, MapValueNameOf(L"COM3"));
    // Needed beside the comparison above: MapValueNameOf gives an empty string for an unknown
    // port, and two empty strings would be equal.
    EXPECT_FALSE(description.empty());
    EXPECT_EQ(com1Description, MapValueNameOf(L"COM1"));
    EXPECT_EQ(rate, L"4800 baud");
    EXPECT_FALSE(baudEnabledForGarmin);
    EXPECT_TRUE(baudEnabledForCom1);
    EXPECT_EQ(combinedText, L"Combined GNSS (GN, GL, GA, GB talkers)");
    EXPECT_FALSE(combinedChecked);
    // Cancel changed nothing.
    EXPECT_EQ(GetAppConfig().comPort, L"COM3:");
    EXPECT_FALSE(ReceiverExists());

    EXPECT_EQ(g_help.caption, L"GPS Hilfe");
    std::wstring joined;
    // The expected text follows the numbering of the string ids, so every id in this range has to
    // be a piece of this help, in reading order.
    for (UINT id = IDS_HELP_GPS_AUTO_CONFIG; id <= IDS_HELP_GPS_STATIC_NAV; ++id)
        joined += LoadText(id);
    EXPECT_EQ(g_help.text, joined);
    EXPECT_EQ(g_help.text.rfind(L"Auto Konfig.: Hierbei", 0), 0u);
    EXPECT_NE(g_help.text.find(L"erkennen. Falls Sie"), std::wstring::npos) << "pieces joined without a gap";

    // The German dialog from the language library, for the picture.
    const std::wstring library = RunningProgramFolder() + L"HLVDEU.DLL";
    // Loaded as a data file, the library serves only its resources; none of its code runs.
    HMODULE german = LoadLibraryExW(library.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(german, nullptr) << std::string(library.begin(), library.end());
    HINSTANCE english = ResourceInstance();
    SetResourceInstance(german);
    std::wstring germanCombined;
    RunDialog([&](HWND d) {
        wchar_t text[300] = L"";
        GetDlgItemTextW(d, IDC_GPS_COMBINED, text, 300);
        germanCombined = text;
        SaveDialogPicture(d, L"gps_settings_german");
        PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    });
    // The English instance must be back before the library is freed, or later dialogs and texts
    // would be looked up in an unloaded module.
    SetResourceInstance(english);
    FreeLibrary(german);
    EXPECT_EQ(germanCombined, L"Kombiniertes GNSS (Talker GN, GL, GA, GB)");
}

TEST_F(PortsEndToEnd, AutoConfigReportsNothingWhenNoPortAnswers)
{
    // The rule's waits, a tenth as long.
    AutoConfigureHooks hooks;
    hooks.rateSet = [this](const std::wstring &port, uint32_t rate) { rates_.push_back({port, rate}); };
    // The division is in whole numbers: a wait of 1000 ms becomes 100 ms, one below 10 ms becomes
    // Sleep(0).
    hooks.wait = [](uint32_t ms) { Sleep(ms / 10); };
    SetAutoConfigureHooks(hooks);
    const std::wstring shownPort = RunSearch().first;
    EXPECT_EQ(shownPort, L"COM3:") << "back to the configured port";
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, LoadText(IDS_GPS_NOT_FOUND));
    EXPECT_EQ(messages_[0].caption, L"Auto Config GPS");
    EXPECT_TRUE(messages_[0].flags & MB_TOPMOST);
    // The configured port first, then the list without it and without GPD0 (the Garmin
    // entry opens no device here, so it sets no rate).
    EXPECT_EQ(PortsTried(), (std::vector<std::wstring>{L"COM3:", L"COM1:"}));
    // Two ports with six rates each. With i % 6 the expected order starts again for the second
    // port: entry 7 is COM1 at order[1], 9600 baud.
    ASSERT_EQ(rates_.size(), 12u);
    const uint32_t order[] = {4800, 9600, 19200, 38400, 2400, 57600};
    for (size_t i = 0; i < rates_.size(); ++i)
        EXPECT_EQ(rates_[i].rate, order[i % 6]) << i;
    // The stored port stays, and the receiver reads on it again.
    EXPECT_EQ(GetAppConfig().comPort, L"COM3:");
    EXPECT_EQ(GetAppConfig().baudRate, 4800u);
    ASSERT_TRUE(CurrentReceiver());
    EXPECT_TRUE(CurrentReceiver()->Running());
    EXPECT_EQ(CurrentReceiver()->portName(), L"COM3:");
    EXPECT_EQ(CurrentReceiver()->baudRate(), 4800u);
}

// Read by the search window's timer: the window shows the candidate; at the second port the
// "user" presses Cancel.
std::vector<std::wstring> g_shownStates;
// Polls every 10 ms and keeps a text only when it differs from the last one. A state shorter than
// that can be missed, so the test looks for one certain text and does not compare the whole list.
void CALLBACK WatchSearch(HWND window, UINT, UINT_PTR id, DWORD)
{
    const std::wstring state = DialogItemText(window, IDC_AUTO_CONFIG_STATE);
    if (g_shownStates.empty() || g_shownStates.back() != state)
        g_shownStates.push_back(state);
    // Both parts are required, so Cancel comes only once a rate on the second port is displayed.
    // The timer is killed before the picture is taken, which keeps Cancel from being posted twice.
    if (state.find(L"COM1:") != std::wstring::npos && state.find(L"baud") != std::wstring::npos) {
        KillTimer(window, id);
        SaveDialogPicture(window, L"auto_config_search");
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }
}

TEST_F(PortsEndToEnd, AutoConfigCancelledMidwayKeepsThePortAndTheReceiverRunning)
{
    GetAppConfig().baudRate = 9600;
    // Puts 9600 into the registry as well, so that the checks of the stored values below start
    // from a known state that differs from the 4800 of SetUp.
    SavePort(GetAppConfig());
    AutoConfigureHooks hooks;
    hooks.rateSet = [this](const std::wstring &port, uint32_t rate) { rates_.push_back({port, rate}); };
    hooks.wait = [](uint32_t ms) { Sleep(ms / 10); };
    SetAutoConfigureHooks(hooks);
    g_shownStates.clear();
    bool searchOwnedByDialog = false;
    // The hook calls this directly when the search window opens, so it only notes the owner and
    // starts the timer; the watching happens while the search runs.
    g_searchScript = [&](HWND search) {
        searchOwnedByDialog = GetWindow(search, GW_OWNER) != nullptr;
        SetTimer(search, 7, 10, WatchSearch);
    };
    const auto [shownPort, shownRate] = RunSearch();
    EXPECT_TRUE(searchOwnedByDialog);
    EXPECT_TRUE(messages_.empty()) << "a cancelled search has nothing to report";
    // The configured port at all its rates, then the next one until Cancel.
    EXPECT_EQ(PortsTried(), (std::vector<std::wstring>{L"COM3:", L"COM1:"}));
    // Six rates on COM3 and the first on COM1 make 7. The eighth is allowed because the search may
    // set one more rate before it handles Cancel.
    EXPECT_GE(rates_.size(), 7u);
    EXPECT_LE(rates_.size(), 8u) << "the search stopped soon after Cancel";
    EXPECT_NE(std::find(g_shownStates.begin(), g_shownStates.end(), L"Searching for the receiver on COM3: at 9600 baud"),
              g_shownStates.end());
    // Stored port and rate as they were; the receiver reads on them again.
    EXPECT_EQ(GetAppConfig().comPort, L"COM3:");
    EXPECT_EQ(GetAppConfig().baudRate, 9600u);
    EXPECT_EQ(StoredText(L"COM Port"), L"COM3:");
    EXPECT_EQ(StoredWord(L"Baudrate"), 9600u);
    ASSERT_TRUE(CurrentReceiver());
    EXPECT_TRUE(CurrentReceiver()->Running());
    EXPECT_EQ(CurrentReceiver()->portName(), L"COM3:");
    EXPECT_EQ(CurrentReceiver()->baudRate(), 9600u);
    EXPECT_EQ(shownPort, L"COM3:");
    EXPECT_EQ(shownRate, L"9600 baud");
}

TEST_F(PortsEndToEnd, AutoConfigFindsAPortThatSpeaksOnlyAfterTheSecondRateChange)
{
    FeedWriter writer;
    const std::wstring feed = Env("HALVERN_FEED3");
    AutoConfigureHooks hooks;
    hooks.rateSet = [&](const std::wstring &port, uint32_t rate) {
        // The entry is added before the test of the size, so the size is 2 exactly when COM3 has
        // just been set to 9600. It never is 2 again, which keeps Start to a single call.
        rates_.push_back({port, rate});
        if (port == L"COM3:" && rates_.size() == 2)
            writer.Start(feed, false);  // a pty has no baud rate: it "speaks" from now on
    };
    SetAutoConfigureHooks(hooks);
    const auto [shownPort, shownRate] = RunSearch();
    writer.Stop();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, L"Found GPS at Port COM3:\r\nBaudrate is 9600");
    EXPECT_EQ(messages_[0].caption, L"Auto Config GPS");
    // Two entries show that the search ended at the first rate that brought an answer and did not
    // go on to 19200 or to COM1.
    ASSERT_EQ(rates_.size(), 2u);
    EXPECT_EQ(rates_[0].port, L"COM3:");
    EXPECT_EQ(rates_[0].rate, 4800u);
    EXPECT_EQ(rates_[1].rate, 9600u);
    EXPECT_EQ(shownPort, L"COM3:");
    EXPECT_EQ(shownRate, L"9600 baud");
    EXPECT_EQ(GetAppConfig().comPort, L"COM3:");
    EXPECT_EQ(GetAppConfig().baudRate, 9600u);
    EXPECT_EQ(StoredText(L"COM Port"), L"COM3:");
    EXPECT_EQ(StoredWord(L"Baudrate"), 9600u);
    EXPECT_FALSE(GetAppConfig().combinedGnss) << "a GP receiver needs no switch";
    // The receiver stays running on the port, also after Cancel.
    ASSERT_TRUE(CurrentReceiver());
    EXPECT_TRUE(CurrentReceiver()->Running());
    EXPECT_EQ(CurrentReceiver()->portName(), L"COM3:");
}

TEST_F(PortsEndToEnd, AutoConfigOnACombinedStreamTurnsTheSwitchOnAndTheFixesCome)
{
    // The search begins with the configured port, so COM1 at 4800 baud is the first candidate, and
    // the message below names that rate.
    GetAppConfig().comPort = L"COM1:";
    GpsSnapshot() = GpsFix{};  // no position of an earlier test's receiver
    e2eenv::SimulatorProcess sim;
    ASSERT_TRUE(sim.Start(L"--combined --speed 0 --lat 48.1173 --lon 11.5167 --satellites 9 --interval-ms 100 --out \"" +
                          Env("HALVERN_FEED1") + L"\""))
        << "run through run_ports_e2e.sh";
    // Starts false, so the check below holds only if the dialog ticked its box during the search.
    bool checkedAfter = false;
    RunDialog([&](HWND d) {
        Press(d, IDC_GPS_AUTO_CONFIG);
        checkedAfter = IsDlgButtonChecked(d, IDC_GPS_COMBINED) == BST_CHECKED;
        PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, L"Found GPS at Port COM1:\r\nBaudrate is 4800\r\n\r\n" +
                                     LoadText(IDS_COMBINED_GNSS_SWITCHED_ON));
    EXPECT_TRUE(checkedAfter);
    EXPECT_TRUE(GetAppConfig().combinedGnss);
    EXPECT_EQ(StoredWord(L"CombinedGNSS"), 1u);
    EXPECT_EQ(StoredText(L"COM Port"), L"COM1:");
    // The running receiver parses the GN positions now.
    ASSERT_TRUE(PumpUntil([] { return GpsSnapshot().position.latitude != 0; }, 15000));
    // The sentence gives 48 07.0380 N. Degrees and minutes are scaled and cut separately: 48 *
    // 1745329.25 gives 83775804, 7.038 * 29088.82 gives 204727, together 83980531.
    EXPECT_EQ(GpsSnapshot().position.latitude, 83980531);
    // In the same way 011 31.0020 E gives 19198621 for the degrees and 901811 for the minutes.
    EXPECT_EQ(GpsSnapshot().position.longitude, 20100432);

    // "Close Port" takes the receiver away and keeps the tick from reopening it.
    RunDialog([&](HWND d) { Press(d, IDC_GPS_CLOSE_PORT); });
    // The script above posts no IDCANCEL: the button ends the dialog itself, otherwise RunDialog
    // would not have returned.
    EXPECT_FALSE(ReceiverExists());
    EXPECT_EQ(g_validSentenceFlag.load(), 0u);
    GetAppConfig().combinedGnss = false;
}

TEST_F(PortsEndToEnd, OkOpensTheChosenPortOrSaysItCannot)
{
    // Both start values have bit 0 clear, so the ones checked after OK must come from the dialog.
    GetAppConfig().sirfStaticNavigation = 0u;
    GetAppState().displayOptions = 0x30000;
    // GPD0 has no device behind it.
    RunDialog([&](HWND d) {
        Choose(d, IDC_GPS_PORT, L"GPD0:");
        Press(d, IDOK);
    });
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, L"Failed to open COM GPS driver.");
    EXPECT_EQ(messages_[0].caption, L"GPD0:");
    EXPECT_FALSE(ReceiverExists());
    // A port that fails to open leaves the configuration alone, so the next dialog starts with
    // COM3 again.
    EXPECT_EQ(GetAppConfig().comPort, L"COM3:") << "the new port is not stored";

    uint32_t flagsAfterClick = 0;
    RunDialog([&](HWND d) {
        Choose(d, IDC_GPS_PORT, L"COM1:");
        Choose(d, IDC_GPS_BAUD, L"19200 baud");
        // The box is set first, because the handler called by Press reads its state. The combined
        // box below gets no Press; its state is taken with OK.
        CheckDlgButton(d, IDC_GPS_EXTERNAL, BST_CHECKED);
        Press(d, IDC_GPS_EXTERNAL);
        flagsAfterClick = GetAppState().viewFlags;  // at once, before OK
        CheckDlgButton(d, IDC_GPS_COMBINED, BST_CHECKED);
        Press(d, IDOK);
    });
    EXPECT_EQ(flagsAfterClick & opt::kViewAutoReconnect, opt::kViewAutoReconnect);
    // Without a receiver the SiRF box starts checked; OK took it as the new filter state.
    EXPECT_EQ(GetAppConfig().sirfStaticNavigation.value.load(), 1u);
    EXPECT_EQ(GetAppState().displayOptions & 1u, 1u);
    EXPECT_EQ(StoredWord(L"cfg1") & 1u, 1u);
    EXPECT_TRUE(GetAppConfig().combinedGnss);
    EXPECT_EQ(StoredWord(L"CombinedGNSS"), 1u);
    GetAppConfig().combinedGnss = false;
    GetAppState().viewFlags = 0;
    ASSERT_TRUE(CurrentReceiver());
    EXPECT_TRUE(CurrentReceiver()->Running());
    EXPECT_EQ(CurrentReceiver()->portName(), L"COM1:");
    EXPECT_EQ(CurrentReceiver()->baudRate(), 19200u);
    EXPECT_EQ(GetAppConfig().comPort, L"COM1:");
    EXPECT_EQ(StoredWord(L"Baudrate"), 19200u);

    // The command frees the port while the dialog is open; Cancel has the receiver read again.
    std::shared_ptr<GpsReceiver> before = CurrentReceiver();
    // The pointer in `before` keeps the old receiver object alive, so the script can go on asking
    // it whether it runs even if the program has already let go of it.
    bool stoppedInDialog = false;
    RunDialog([&](HWND d) {
        // The dialog is open before the stop has ended; the port comes free meanwhile.
        stoppedInDialog = PumpUntil([&] { return !before->Running(); }, 15000);
        PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_TRUE(stoppedInDialog);
    ASSERT_TRUE(CurrentReceiver());
    // The checks ask only for a running receiver with the same port and rate; whether it is the
    // old object or a new one is left open.
    EXPECT_TRUE(CurrentReceiver()->Running());
    EXPECT_EQ(CurrentReceiver()->portName(), L"COM1:");
    EXPECT_EQ(CurrentReceiver()->baudRate(), 19200u);
}

// Values of the map that name no port are skipped; odd ones do not upset the enumeration.
TEST(PortMap, ValuesThatNameNoPortAreSkipped)
{
    PrepareSerialMap();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kSerialMap, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
    const DWORD word = 7;
    const BYTE bytes[3] = {'C', 0, 'O'};
    // Eight bytes without a terminating zero. The enumeration has to end the text itself and is
    // expected to give "COM9:".
    const wchar_t unterminated[4] = {L'C', L'O', L'M', L'9'};
    const wchar_t btc[] = L"BTC7";
    // Ten characters and 300 more make a name of 310, longer than the enumeration keeps.
    const std::wstring longName = L"\\Device\\Zz" + std::wstring(300, L'x');
    RegSetValueExW(key, L"\\Device\\Zodd1", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&word), sizeof word);
    RegSetValueExW(key, L"\\Device\\Zodd2", 0, REG_BINARY, bytes, sizeof bytes);
    RegSetValueExW(key, L"\\Device\\Zodd3", 0, REG_SZ, reinterpret_cast<const BYTE *>(L""), sizeof(wchar_t));
    RegSetValueExW(key, L"\\Device\\Zodd4", 0, REG_SZ, reinterpret_cast<const BYTE *>(unterminated),
                   sizeof unterminated);
    RegSetValueExW(key, longName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(btc), sizeof btc);

    CCOMEnum ports;
    ports.EnumeratePorts();
    std::vector<std::wstring> names;
    std::vector<int32_t> numbers;
    for (int i = 0; i < ports.GetPortCount(); ++i) {
        names.push_back(ports.GetPortName(i));
        numbers.push_back(ports.GetPortNumber(i));
    }
    // The extra values are taken out before the checks, as other readers of the map would list
    // COM9 and BTC7 as ports.
    for (const wchar_t *name : {L"\\Device\\Zodd1", L"\\Device\\Zodd2", L"\\Device\\Zodd3", L"\\Device\\Zodd4"})
        RegDeleteValueW(key, name);
    RegDeleteValueW(key, longName.c_str());
    RegCloseKey(key);

    // The number, the binary data and the empty text are skipped. The rest follows the value
    // names, so "Zodd4" with COM9 comes before "Zz" with BTC7.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"COM1:", L"COM3:", L"GPD0:", L"COM9:", L"BTC7:", L"GARMIN USB"}));
    // The number is taken from the digits of the name: 9 for COM9, 7 for BTC7, 0 for GPD0. The
    // Garmin entry has no digits and carries 101.
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 3, 0, 9, 7, 101}));
    // Entry 4 is BTC7; of the 310 characters of its value name 259 are kept.
    EXPECT_EQ(ports.GetPortDescription(4).size(), 259u);
    // Entry 2 is GPD0; the short form leaves out the leading "\Device\".
    EXPECT_EQ(ports.GetPortShortDescription(2), L"VirtualGPS0");
}

}  // namespace
