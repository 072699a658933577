/*
 * Runs the receiver search behind a modal progress window and stores what it finds. AutoConfigure
 * gathers ports, rates and settings into a shared SearchRun; the window queues Search on the
 * receiver worker once it exists. The worker opens and tests receivers through WorkerTarget and
 * reports by posted messages, after which the window reads the current step under the lock. When
 * the search has ended, Apply tells the user and saves the port and rate.
 */
#include "gps/auto_configure_run.h"

#include <commctrl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "gps/auto_configure.h"
#include "gps/com_enum.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"

namespace {

// Posted by the search to its window: a new port or rate is being tried; the search ended.
constexpr UINT UM_SEARCHSTEP = WM_APP + 40;
constexpr UINT UM_SEARCHDONE = WM_APP + 41;

AutoConfigureHooks &Hooks()
{
    static AutoConfigureHooks hooks;
    return hooks;
}

// One search, shared by the user-interface thread and the receiver worker.
struct SearchRun {
    // Set before the search starts, read-only after.
    HWND settingsDialog = nullptr;
    HWND mainWindow = nullptr;
    std::vector<std::wstring> candidates;
    std::vector<uint32_t> rates;
    std::vector<std::pair<std::wstring, std::wstring>> descriptions;  // port name, description
    std::wstring configuredPort;
    uint32_t configuredRate = 0;
    ReceiverSettings settings;

    // Atomic because the window sets and clears it while the worker reads it to post.
    std::atomic<HWND> window{nullptr};
    HANDLE cancelEvent = nullptr;
    std::atomic<bool> cancelled{false};

    std::mutex lock;  // what the window shows
    std::wstring port;
    uint32_t rate = 0;
    int step = 0;

    // The worker's result, valid once done is set.
    AutoConfigResult result;
    // Set after result is written, so whoever sees it true may read result without the lock.
    std::atomic<bool> done{false};

    // Runs when the last shared pointer goes, so the event can't be closed while the worker may
    // still wait on it.
    ~SearchRun()
    {
        if (cancelEvent)
            CloseHandle(cancelEvent);
    }
    // Posting doesn't wait for the window, so a busy screen can't hold up the search. The message
    // carries no data: the window picks up the latest state itself. Without a window nothing is
    // sent.
    void Notify(UINT message)
    {
        if (HWND w = window.load())
            PostMessageW(w, message, 0, 0);
    }
    // The upper bound for the progress bar: 3 ports at 6 rates make 18. Ports that don't open add
    // no steps, so the bar can end short of it.
    int Steps() const { return static_cast<int>(candidates.size() * rates.size()); }
};

void SelectText(HWND dialog, int control, const std::wstring &text)
{
    if (!dialog)
        return;
    // Starting at -1 searches the whole list; a text that isn't in it leaves the selection alone.
    LRESULT i = SendDlgItemMessageW(dialog, control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>(text.c_str()));
    if (i != CB_ERR)
        SendDlgItemMessageW(dialog, control, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
}

// The search's hands on the worker: receivers are opened and closed here, the screen only
// hears of it by posts.
class WorkerTarget : public AutoConfigTarget {
public:
    explicit WorkerTarget(SearchRun &run) : run_(run) {}

    void ShowPort(const std::wstring &port) override
    {
        {
            // The inner block releases the lock before the post. Rate 0 tells ShowStep that no
            // rate is being tried yet.
            std::lock_guard<std::mutex> g(run_.lock);
            run_.port = port;
            run_.rate = 0;
        }
        run_.Notify(UM_SEARCHSTEP);
    }
    bool Open(const std::wstring &port, uint32_t rate) override
    {
        std::shared_ptr<GpsReceiver> r = OpenReceiver(run_.mainWindow, rate, port, run_.settings);
        if (!r)
            return false;
        // From here on the other methods reach this receiver through the slot, not through a
        // member of this class.
        InstallReceiver(std::move(r));
        return true;
    }
    void ShowRate(uint32_t rate) override
    {
        {
            std::lock_guard<std::mutex> g(run_.lock);
            run_.rate = rate;
            ++run_.step;
        }
        run_.Notify(UM_SEARCHSTEP);
    }
    void SetRate(uint32_t rate) override
    {
        ::SetBaudRate(rate);
        if (Hooks().rateSet)
            if (auto r = CurrentReceiver())
                Hooks().rateSet(r->portName(), rate);
    }
    bool SentenceSeen() override { return ReceiverSentenceSeen(); }
    TalkerSurvey Talkers() override
    {
        auto r = CurrentReceiver();
        return r ? r->Reading().talkers : TalkerSurvey{};
    }
    void Close() override { ShutdownReceiver(); }
    void Wait(uint32_t milliseconds) override
    {
        // A hook replaces the real wait. Otherwise the wait is on the cancel event, so cancelling
        // ends it at once, and every later wait too, since the event stays set.
        if (Hooks().wait)
            Hooks().wait(milliseconds);
        else if (run_.cancelEvent)
            WaitForSingleObject(run_.cancelEvent, milliseconds);
        else
            Sleep(milliseconds);
    }
    bool Cancelled() override { return run_.cancelled.load(); }

private:
    SearchRun &run_;
};

// The receiver worker's part.
void Search(const std::shared_ptr<SearchRun> &run)
{
    // The running receiver has to go first: the configured port heads the candidates, and Windows
    // doesn't open a serial port that is already in use.
    ShutdownReceiver();
    WorkerTarget target(*run);
    run->result = SearchReceiver(run->candidates, run->rates, target);
    if (!run->result.found)
        // The receiver reads again where it read before the search.
        ReceiverRestart(run->mainWindow, run->configuredRate, run->configuredPort, run->settings);
    // The order matters: result first, then done, then the post that closes the window.
    run->done = true;
    run->Notify(UM_SEARCHDONE);
}

// The candidate being tried, in the search's window and the settings dialog.
void ShowStep(HWND window, SearchRun &run)
{
    std::wstring port;
    uint32_t rate;
    int step;
    {
        // Copies the three together so that they belong to the same step, and frees the lock
        // before the slower window calls.
        std::lock_guard<std::mutex> g(run.lock);
        port = run.port;
        rate = run.rate;
        step = run.step;
    }
    const std::wstring text = rate ? ui::FormatString(IDS_AUTO_CONFIG_PORT_RATE, port.c_str(), static_cast<int>(rate))
                                   : ui::FormatString(IDS_AUTO_CONFIG_PORT, port.c_str());
    SetDlgItemTextW(window, IDC_AUTO_CONFIG_STATE, text.c_str());
    SendDlgItemMessageW(window, IDC_AUTO_CONFIG_BAR, PBM_SETPOS, step, 0);
    if (HWND dialog = run.settingsDialog) {
        SelectText(dialog, IDC_GPS_PORT, port);
        std::wstring description;
        for (const auto &[name, text] : run.descriptions)
            if (_wcsicmp(name.c_str(), port.c_str()) == 0)
                description = text;
        // A port without a description clears the text left by the previous one.
        SetDlgItemTextW(dialog, IDC_GPS_PORT_DESCRIPTION, description.c_str());
        if (rate)
            SelectText(dialog, IDC_GPS_BAUD, ui::FormatText(L"%d baud", static_cast<int>(rate)));
    }
}

// Only asks for the end. The flag is set before the event, so a worker woken by the event already
// sees it. The window stays, with its button greyed, until the worker reports that it has
// finished.
void Cancel(HWND window, SearchRun &run)
{
    run.cancelled = true;
    if (run.cancelEvent)
        SetEvent(run.cancelEvent);
    EnableWindow(GetDlgItem(window, IDCANCEL), FALSE);
}

INT_PTR CALLBACK SearchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that arrive before WM_INITDIALOG stores the pointer, hence the checks
    // below.
    auto *run = reinterpret_cast<std::shared_ptr<SearchRun> *>(GetWindowLongPtrW(window, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        run = reinterpret_cast<std::shared_ptr<SearchRun> *>(lParam);
        SetWindowLongPtrW(window, DWLP_USER, lParam);
        ApplyCentringRule(window, GetWindow(window, GW_OWNER));
        SendDlgItemMessageW(window, IDC_AUTO_CONFIG_BAR, PBM_SETRANGE32, 0, (*run)->Steps());
        (*run)->window = window;
        // Started only now: every post of the search finds its window.
        std::shared_ptr<SearchRun> shared = *run;
        // The job holds its own share of the run, so the data lives as long as the worker uses it.
        QueueReceiverJob([shared] { Search(shared); });
        return TRUE;
    }
    case UM_SEARCHSTEP:
        if (run)
            ShowStep(window, **run);
        return TRUE;
    case UM_SEARCHDONE:
        EndDialog(window, IDOK);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) != IDCANCEL)
            return FALSE;
        [[fallthrough]];
    case WM_CLOSE:
        if (run)
            Cancel(window, **run);
        return TRUE;
    case WM_DESTROY:
        // From now on Notify finds no window and posts nothing.
        if (run)
            (*run)->window = nullptr;
        return FALSE;
    }
    return FALSE;
}

void Apply(const AutoConfigResult &result)
{
    AppConfig &config = GetAppConfig();
    const std::wstring caption = LoadText(IDS_AUTO_CONFIG_GPS);
    if (!result.found) {
        // A user who cancelled gets no message, and the saved port and rate stay as they were.
        if (!result.cancelled)
            ui::ShowMessageText(LoadText(IDS_GPS_NOT_FOUND), caption, MB_OK | MB_TOPMOST);
        return;
    }
    std::wstring text = ui::FormatString(IDS_GPS_FOUND, result.port.c_str(), static_cast<int>(result.rate));
    // The search only ever switches the setting on; a result without combined talkers leaves it
    // unchanged.
    if (result.combined && !config.combinedGnss) {
        // On before the message, so that the receiver gives its fixes while the box shows.
        config.combinedGnss = true;
        SaveCombinedGnss(config);
        ApplyReceiverSettings();
        text += L"\r\n\r\n" + LoadText(IDS_COMBINED_GNSS_SWITCHED_ON);
    }
    ui::ShowMessageText(text, caption, MB_OK | MB_TOPMOST);
    config.comPort = result.port;
    config.baudRate = result.rate;
    SavePort(config);
}

}  // namespace

void SetAutoConfigureHooks(AutoConfigureHooks hooks)
{
    Hooks() = std::move(hooks);
}

bool AutoConfigure(HWND dialog)
{
    // A static initialiser, so the progress bar class is registered once, before the first dialog
    // that needs it.
    static const bool classesReady = [] {
        INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_PROGRESS_CLASS};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)classesReady;

    const AppConfig &config = GetAppConfig();
    auto run = std::make_shared<SearchRun>();
    CCOMEnum ports;
    ports.EnumeratePorts();
    std::vector<std::wstring> names;
    for (int i = 0; i < ports.GetPortCount(); ++i) {
        names.push_back(ports.GetPortName(i));
        run->descriptions.emplace_back(ports.GetPortName(i), ports.GetPortDescription(i));
    }
    run->settingsDialog = dialog;
    run->mainWindow = GetAppState().mainWindow;
    run->candidates = AutoConfigCandidates(names, config.comPort);
    run->rates = AutoConfigRates(config.baudRate);
    run->configuredPort = config.comPort;
    run->configuredRate = config.baudRate;
    run->settings = ProgramReceiverSettings();
    // Manual reset and initially unset: once signalled it stays so for all later waits.
    run->cancelEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    HWND owner = dialog ? dialog : run->mainWindow;
    // Passing the address of a local is fine, because the modal call returns only after the window
    // is gone. The test of done keeps a search that has already finished from being run a second
    // time.
    if (RunModalDialog(IDD_AUTO_CONFIG_SEARCH, owner, SearchWindowProc, reinterpret_cast<LPARAM>(&run)) == -1 &&
        !run->done) {
        // No window to show it in: the search runs all the same, only without one.
        QueueReceiverJob([run] { Search(run); });
    }
    // Without a window nothing has waited for the search yet, and result may not be read before it
    // ends.
    if (!run->done)
        WaitForReceiverJobs(INFINITE);
    Apply(run->result);
    return run->result.found;
}
