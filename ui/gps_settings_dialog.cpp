/*
 * Runs the modal GPS settings dialog and turns its choices into configuration and receiver jobs.
 * The window procedure hands messages to small handlers, which keep the chosen port and rate as
 * indexes in one shared static state. OK does not wait for the port: it copies the choices into a
 * job for the receiver worker and closes, and the job posts its outcome to the main window, where
 * port and rate are stored if the receiver opened. OpenGpsSettings queues the stop of a running
 * receiver before the dialog and a conditional restart after it, so the order of the jobs matters.
 */
#include "ui/gps_settings_dialog.h"

#include <cwchar>
#include <iterator>
#include <memory>
#include <string>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/help_text.h"
#include "base/message.h"
#include "base/settings.h"
#include "gps/auto_configure_run.h"
#include "gps/com_enum.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_notice.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "ui/replay_log.h"

namespace {

// The position in this table is also the position in the rate list (9600 is 3 in both), so the two
// must keep the same order.
constexpr uint32_t kRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200};

// The dialog's state while it is open; there is one such dialog at a time.
struct GpsSettingsState {
    // Exists from WM_INITDIALOG to WM_DESTROY; the helpers test it for null.
    std::unique_ptr<CCOMEnum> ports;
    int portIndex = -1;  // entry index, -1 while none is selected
    int baudIndex = -1;  // index into kRates
};

GpsSettingsState &State()
{
    static GpsSettingsState state;
    return state;
}

bool IsGarmin(const std::wstring &name)
{
    return name == kGarminPortName;
}

HWND MainWindowOf(HWND dialog)
{
    // The outcome of a queued job is posted to this window, which has to outlive the dialog; the
    // parent serves when there is no main window.
    HWND main = GetAppState().mainWindow;
    return main ? main : GetParent(dialog);
}

// Shows the description of the selected entry and enables the rates unless it is the
// Garmin device, which has none.
void ShowSelectedPort(HWND dialog)
{
    GpsSettingsState &s = State();
    const std::wstring name = s.ports ? s.ports->GetPortName(s.portIndex) : std::wstring();
    const std::wstring description = s.ports ? s.ports->GetPortDescription(s.portIndex) : std::wstring();
    SetDlgItemTextW(dialog, IDC_GPS_PORT_DESCRIPTION, description.c_str());
    EnableWindow(GetDlgItem(dialog, IDC_GPS_BAUD), !IsGarmin(name));
}

// Selects the list item whose item data is `entry`.
void SelectPortEntry(HWND dialog, int entry)
{
    // The item data ties a list item to its enumeration entry, so the search holds even where list
    // position and entry index differ.
    const LRESULT n = SendDlgItemMessageW(dialog, IDC_GPS_PORT, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        if (SendDlgItemMessageW(dialog, IDC_GPS_PORT, CB_GETITEMDATA, i, 0) == entry) {
            SendDlgItemMessageW(dialog, IDC_GPS_PORT, CB_SETCURSEL, i, 0);
            return;
        }
    }
}

void SelectRate(HWND dialog, uint32_t rate)
{
    GpsSettingsState &s = State();
    for (int i = 0; i < static_cast<int>(std::size(kRates)); ++i) {
        // A rate that is not in the table leaves the list and baudIndex as they were. When the
        // dialog opens that is -1, and OK then keeps the configured rate.
        if (kRates[i] == rate) {
            s.baudIndex = i;
            SendDlgItemMessageW(dialog, IDC_GPS_BAUD, CB_SETCURSEL, i, 0);
            return;
        }
    }
}

// The first entry that begins with `port` (without regard to case), or -1.
int EntryBeginningWith(const std::wstring &port)
{
    GpsSettingsState &s = State();
    for (int i = 0; s.ports && i < s.ports->GetPortCount(); ++i) {
        const std::wstring name = s.ports->GetPortName(i);
        // The length test comes first, so a name shorter than the port cannot match. An empty port
        // compares zero characters and therefore matches entry 0.
        if (name.size() >= port.size() && _wcsnicmp(name.c_str(), port.c_str(), port.size()) == 0)
            return i;
    }
    return -1;
}

void ShowReceiverPort(HWND dialog, const std::wstring &port, uint32_t rate)
{
    GpsSettingsState &s = State();
    // Without a match the index becomes -1, which OK reads as "keep the configured port"; the
    // description and the rate are still refreshed.
    s.portIndex = EntryBeginningWith(port);
    if (s.portIndex >= 0)
        SelectPortEntry(dialog, s.portIndex);
    ShowSelectedPort(dialog);
    SelectRate(dialog, rate);
}

BOOL OnInitDialog(HWND dialog)
{
    ApplyCentringRule(dialog);
    GpsSettingsState &s = State();
    // The state is static and outlasts the dialog, so what an earlier run left is renewed here:
    // the port list was released, and both indexes are reset below before ShowReceiverPort sets
    // them.
    if (!s.ports)
        s.ports = std::make_unique<CCOMEnum>();
    s.ports->EnumeratePorts();
    for (int i = 0; i < s.ports->GetPortCount(); ++i) {
        const std::wstring name = s.ports->GetPortName(i);
        const LRESULT item =
            SendDlgItemMessageW(dialog, IDC_GPS_PORT, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        // A negative result means that the item was not added, so there is nothing to attach the
        // entry index to.
        if (item >= 0)
            SendDlgItemMessageW(dialog, IDC_GPS_PORT, CB_SETITEMDATA, item, i);
    }
    const AppConfig &config = GetAppConfig();
    s.portIndex = -1;
    s.baudIndex = -1;
    // OnBaudChanged uses the list position as an index into kRates, so the rates go in by table
    // order and the list must keep it.
    for (uint32_t rate : kRates) {
        const std::wstring text = ui::FormatText(L"%d baud", static_cast<int>(rate));
        const LRESULT item =
            SendDlgItemMessageW(dialog, IDC_GPS_BAUD, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (item >= 0)
            SendDlgItemMessageW(dialog, IDC_GPS_BAUD, CB_SETITEMDATA, item, rate);
    }
    ShowReceiverPort(dialog, config.comPort, config.baudRate);

    const bool staticNavigation = config.sirfStaticNavigation.value.load() != 0;
    // The condition groups as (no receiver or setting on): without a receiver the box opens ticked
    // whatever the setting says.
    CheckDlgButton(dialog, IDC_GPS_STATIC_NAV, !ReceiverExists() || staticNavigation ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_GPS_EXTERNAL,
                   GetAppState().viewFlags & opt::kViewAutoReconnect ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dialog, IDC_GPS_COMBINED, config.combinedGnss ? BST_CHECKED : BST_UNCHECKED);
    InitReplayControls(dialog);
    return TRUE;
}

void OnPortChanged(HWND dialog)
{
    const LRESULT item = SendDlgItemMessageW(dialog, IDC_GPS_PORT, CB_GETCURSEL, 0, 0);
    if (item == CB_ERR)
        return;
    // The entry index comes from the item data, not from the list position, because GetPortName
    // and GetPortDescription count by entry.
    State().portIndex = static_cast<int>(SendDlgItemMessageW(dialog, IDC_GPS_PORT, CB_GETITEMDATA, item, 0));
    ShowSelectedPort(dialog);
}

void OnBaudChanged(HWND dialog)
{
    const LRESULT item = SendDlgItemMessageW(dialog, IDC_GPS_BAUD, CB_GETCURSEL, 0, 0);
    if (item != CB_ERR)
        State().baudIndex = static_cast<int>(item);
}

void OnExternal(HWND dialog)
{
    // A reference into the application state: the click takes effect at once and does not wait for
    // OK, so Cancel does not undo it.
    uint32_t &flags = GetAppState().viewFlags;
    if (IsDlgButtonChecked(dialog, IDC_GPS_EXTERNAL) == BST_CHECKED)
        flags |= opt::kViewAutoReconnect;
    else
        flags &= ~opt::kViewAutoReconnect;
    ApplyReceiverSettings();
}

// The combined-GNSS switch as the check box says; stored when it changes.
void TakeCombinedSwitch(HWND dialog)
{
    AppConfig &config = GetAppConfig();
    const bool on = IsDlgButtonChecked(dialog, IDC_GPS_COMBINED) == BST_CHECKED;
    // An unchanged box neither writes the settings nor touches the receiver.
    if (on == config.combinedGnss)
        return;
    config.combinedGnss = on;
    SaveCombinedGnss(config);
    ApplyReceiverSettings();
}

// What OK found when it opened the port, back on the user-interface thread.
void TakeOpenedPort(bool opened, const std::wstring &port, uint32_t rate, bool changeStaticNavigation, bool wanted)
{
    AppConfig &config = GetAppConfig();
    // A failed open returns before anything is assigned, so the configured port and rate stay as
    // they were.
    if (!opened) {
        ui::ShowMessageText(L"Failed to open COM GPS driver.", port, MB_OK | MB_TOPMOST);
        return;
    }
    config.comPort = port;
    config.baudRate = rate;
    SavePort(config);
    if (changeStaticNavigation) {
        config.sirfStaticNavigation = wanted ? 1u : 0u;
        AppState &app = GetAppState();
        // Bit 0 of displayOptions mirrors the static navigation setting and the other bits are
        // kept: 6 becomes 7 when it is wanted, 7 becomes 6 when it is not.
        app.displayOptions = (app.displayOptions & ~1u) | (wanted ? 1u : 0u);
        SaveAll(config);
    }
}

// The dialog ends at once; the receiver worker replaces the receiver (after the stop the
// command started) and hands the outcome to the main window.
void OnOk(HWND dialog, const std::wstring &chosenPort = {})
{
    // A port passed in by the caller (a replay log) wins over the list selection, and the
    // selection over the configured port.
    GpsSettingsState &s = State();
    const AppConfig &config = GetAppConfig();
    // Without a selection the dialog keeps what is configured.
    std::wstring port = !chosenPort.empty() ? chosenPort
                        : s.portIndex >= 0  ? s.ports->GetPortName(s.portIndex)
                                            : config.comPort;
    // Catches a selected entry whose name came back empty.
    if (port.empty())
        port = config.comPort;
    // The index is checked at both ends before it is used, so -1 falls back to the configured
    // rate.
    const uint32_t rate =
        s.baudIndex >= 0 && s.baudIndex < static_cast<int>(std::size(kRates)) ? kRates[s.baudIndex] : config.baudRate;
    // Has to come before ProgramReceiverSettings below, so that the new switch is already in the
    // configuration when the settings for the job are collected.
    TakeCombinedSwitch(dialog);
    const bool wanted = IsDlgButtonChecked(dialog, IDC_GPS_STATIC_NAV) == BST_CHECKED;
    // Compared with the stored setting, not with how the box looked at opening; only a difference
    // is sent to the receiver and stored.
    const bool change = wanted != (config.sirfStaticNavigation.value.load() != 0);
    const HWND main = MainWindowOf(dialog);
    const ReceiverSettings settings = ProgramReceiverSettings();
    // The job captures copies, since the dialog and its state may be gone by the time the worker
    // runs it.
    QueueReceiverJob([main, port, rate, settings, change, wanted] {
        // The old receiver goes first: it may hold the very port that is opened next.
        ShutdownReceiver();
        std::shared_ptr<GpsReceiver> receiver = OpenReceiver(main, rate, port, settings);
        const bool opened = receiver != nullptr;
        if (opened) {
            InstallReceiver(receiver);
            if (change)
                receiver->SetStaticNavigation(wanted);
        }
        // Configuration and message box belong to the user-interface thread, so the worker only
        // posts the outcome. The inner lambda copies its values too, as it can run after this job
        // has ended.
        PostToWindow(main, [=] { TakeOpenedPort(opened, port, rate, change, wanted); });
    });
    EndDialog(dialog, IDOK);
}

void OnClosePort(HWND dialog)
{
    std::shared_ptr<GpsReceiver> r = TakeReceiver();
    // Else the tick would open the port again.
    g_validSentenceFlag = 0;
    // The captured pointer keeps the receiver alive until the worker has stopped it, and the
    // dialog does not wait for that.
    if (r)
        QueueReceiverJob([r] { r->Stop(); });
    EndDialog(dialog, IDC_GPS_CLOSE_PORT);
}

void OnAutoConfig(HWND dialog)
{
    AutoConfigure(dialog);
    // The search left its last candidate in the lists; they show what OK would take again.
    if (std::shared_ptr<GpsReceiver> receiver = CurrentReceiver())
        ShowReceiverPort(dialog, receiver->portName(), receiver->baudRate());
    else
        ShowReceiverPort(dialog, GetAppConfig().comPort, GetAppConfig().baudRate);
    // TakeCombinedSwitch compares the box with the configuration, so after the search the box is
    // set from there again.
    CheckDlgButton(dialog, IDC_GPS_COMBINED, GetAppConfig().combinedGnss ? BST_CHECKED : BST_UNCHECKED);
}

// The listed controls count as handled whatever their notification code, even where only one code
// leads to an action.
BOOL OnCommand(HWND dialog, WORD id, WORD code)
{
    switch (id) {
    case IDC_GPS_PORT:
        if (code == CBN_SELCHANGE)
            OnPortChanged(dialog);
        return TRUE;
    case IDC_GPS_BAUD:
        if (code == CBN_SELCHANGE)
            OnBaudChanged(dialog);
        return TRUE;
    case IDC_GPS_EXTERNAL:
        if (code == BN_CLICKED)
            OnExternal(dialog);
        return TRUE;
    case IDOK:
        OnOk(dialog);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    case IDC_GPS_CLOSE_PORT:
        OnClosePort(dialog);
        return TRUE;
    case IDC_GPS_AUTO_CONFIG:
        OnAutoConfig(dialog);
        return TRUE;
    case IDC_GPS_REPLAY:
        // An empty result leaves the dialog open; a picked log takes the place of the port and
        // ends the dialog by way of OK.
        if (const std::wstring port = PickReplayLog(dialog); !port.empty())
            OnOk(dialog, port);
        return TRUE;
    case IDC_GPS_REPLAY_PACE:
        if (code == CBN_SELCHANGE)
            OnReplayPaceChanged(dialog);
        return TRUE;
    case IDC_SHOW_HELP:
        ShowHelpTextJoined(IDS_HELP_GPS_CAPTION, IDS_HELP_GPS_AUTO_CONFIG, IDS_HELP_GPS_STATIC_NAV, dialog);
        return TRUE;
    }
    return FALSE;
}

INT_PTR CALLBACK GpsSettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return OnInitDialog(dialog);
    case WM_COMMAND:
        return OnCommand(dialog, LOWORD(wParam), HIWORD(wParam));
    case WM_DESTROY:
        // Runs however the dialog ends, Cancel included. After OK it still saves the port
        // configured so far; TakeOpenedPort saves the new one once the worker has opened it.
        SavePort(GetAppConfig());
        State().ports.reset();
        return FALSE;
    }
    return FALSE;
}

}  // namespace

INT_PTR GpsSettingsDialog(HWND parent)
{
    return RunModalDialog(IDD_GPS_SETTINGS, parent, GpsSettingsProc, 0);
}

void OpenGpsSettings(HWND window)
{
    // The port is freed on the receiver worker while the dialog is already open; what the
    // dialog then does with the receiver is queued behind it.
    std::shared_ptr<GpsReceiver> stopped;
    // Only a running receiver is stopped and remembered; one that was already idle is not started
    // again afterwards.
    if (std::shared_ptr<GpsReceiver> r = CurrentReceiver(); r && r->Running()) {
        QueueReceiverJob([r] {
            r->Stop();
            // Waits at most 4 seconds (40 times 100 ms) for the reading thread to end. The wait is
            // on the worker, so the dialog stays responsive.
            for (int i = 0; i < 40 && !r->ThreadEnded(); ++i)
                Sleep(100);
        });
        stopped = r;
    }
    // Returns once the dialog has ended; a job queued by OK or Close Port is therefore ahead of
    // the restart below.
    GpsSettingsDialog(window);
    if (!stopped)
        return;
    // Cancel keeps the receiver, which the command had stopped to free its port: it reads
    // again, on the port it had.
    const ReceiverSettings settings = ProgramReceiverSettings();
    QueueReceiverJob([window, stopped, settings] {
        // Checked when the job runs, not when it is queued: if OK has installed another receiver
        // by then, the pointers differ and nothing is restarted.
        if (CurrentReceiver() == stopped && !stopped->Running())
            ReceiverRestart(window, stopped->baudRate(), stopped->portName(), settings);
    });
}
