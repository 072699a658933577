// "Replay log…" of the GPS Settings dialog: the chosen log becomes the port "FILE:<path>" at
// the chosen pace, and its fixes come as from a receiver.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/file_dialog.h"
#include "base/message.h"
#include "gps/gps_messages.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_notice.h"
#include "gps/nmea_log_file.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "tests/support/files.h"
#include "ui/commands.h"

namespace {

// Runs the GPS settings dialog by script and checks the receiver that comes out of it. RunDialog
// parks a script in g_script and dispatches the menu command; the dialog-opened hook then starts a
// timer whose callback runs the script against the open dialog. Fix messages and receiver notices
// arrive at the test's main window, so a test sees their effect only while PumpUntil dispatches
// messages. The last test leaves the dialog out, opens the receiver directly and compares the log
// recorded meanwhile with the log replayed.
std::atomic<int> g_fixes{0};

LRESULT CALLBACK MainProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == UM_GPSFIX)
        ++g_fixes;
    // The receiver worker's outcomes (the port OK opened) are served here as by the program.
    if (ServeReceiverNotice(m, wp, lp))
        return 0;
    return DefWindowProcW(w, m, wp, lp);
}

std::function<void(HWND)> g_script;

void CALLBACK RunScript(HWND dialog, UINT, UINT_PTR id, DWORD)
{
    // A window timer repeats until killed, and a script that pumps messages would let it fire
    // again in the middle of its own run.
    KillTimer(dialog, id);
    auto script = std::move(g_script);
    // A moved-from std::function has no specified content, so it is emptied explicitly: RunDialog
    // takes an empty g_script as proof that the script was started.
    g_script = nullptr;
    if (script)
        script(dialog);
}

// Builds a Windows path from HALVERN_SOURCE, or from the current directory when that is not set. A
// Unix root is put on drive Z:, where Wine maps it: "/src" gives "Z:\src\tests\data\nmea\" plus
// the name. The final widening goes char by char, so the path has to be ASCII.
std::wstring GoldenLog(const char *name)
{
    const char *root = std::getenv("HALVERN_SOURCE");
    std::string path = std::string(root ? root : ".") + "/tests/data/nmea/" + name;
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    for (char &c : path)
        if (c == '/')
            c = '\\';
    return std::wstring(path.begin(), path.end());
}

class ReplayDialog : public testing::Test {
protected:
    void SetUp() override
    {
        AppConfig &config = GetAppConfig();
        savedPort_ = config.comPort;
        // A known port other than any replay, so that a test can tell a changed setting from an
        // untouched one.
        config.comPort = L"COM3:";
        WNDCLASSW wc{};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HalvernReplayTest";
        // The class stays registered after a test, so a later test in the same process gets a
        // failure here and uses the earlier registration; only the window's creation is asserted.
        RegisterClassW(&wc);
        main_ = CreateWindowExW(0, wc.lpszClassName, L"Halvern", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                nullptr, wc.hInstance, nullptr);
        ASSERT_NE(main_, nullptr);
        GetAppState().mainWindow = main_;
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            messages_.push_back(m);
            return IDOK;
        });
        // The timer delays the script until the dialog's message loop is running; dialogs of other
        // templates get no script.
        SetDialogOpenedHook([](HWND dialog, UINT templateId) {
            if (templateId == IDD_GPS_SETTINGS)
                SetTimer(dialog, 1, 10, RunScript);
        });
    }
    void TearDown() override
    {
        // The receiver goes first, while the window it reports to still exists. The hooks are
        // cleared because they capture the fixture or a test's locals, which do not outlive the
        // test.
        ShutdownReceiver();
        SetReplayPace(1);
        SetDialogOpenedHook(nullptr);
        ui::SetFileDialogHook({});
        ui::SetMessageHook({});
        GetAppState().mainWindow = nullptr;
        DestroyWindow(main_);
        GetAppConfig().comPort = savedPort_;
    }
    void RunDialog(std::function<void(HWND)> script)
    {
        g_script = std::move(script);
        DispatchCommand(IDM_GPS_SETTINGS, main_, IDM_GPS_SETTINGS, 0);
        EXPECT_FALSE(g_script) << "the dialog did not open";
    }
    // Pumps the window's messages until `done` or the bound.
    bool PumpUntil(const std::function<bool()> &done)
    {
        // The bound counts rounds, not time: each waits at most 5 ms for input, so an idle wait
        // gives up after roughly 10 seconds.
        for (int i = 0; i < 2000 && !done(); ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        }
        return done();
    }

    HWND main_ = nullptr;
    std::wstring savedPort_;
    std::vector<ui::MessageRecord> messages_;
};

}  // namespace

TEST_F(ReplayDialog, APickedLogIsReplayedAsThePortAtThePaceChosen)
{
    const std::wstring log = GoldenLog("fix_lost_regained.nmea");
    std::wstring caption;
    ui::SetFileDialogHook([&](const ui::FileDialogRequest &r) {
        caption = r.caption;
        return std::vector<std::wstring>{log};
    });
    std::wstring paceShown;
    // Read before the dialog can start a replay; the end is later recognised by the counter
    // differing from this value.
    const uint32_t ended = FinishedReplays();
    RunDialog([&](HWND d) {
        wchar_t text[16] = L"";
        GetDlgItemTextW(d, IDC_GPS_REPLAY_PACE, text, 16);
        paceShown = text;
        HWND pace = GetDlgItem(d, IDC_GPS_REPLAY_PACE);
        SendMessageW(pace, CB_SETCURSEL, 2, 0);
        // CB_SETCURSEL does not notify the parent, so the selection change is sent by hand. Index
        // 2 is the entry expected to give pace 16.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_GPS_REPLAY_PACE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(pace));
        // No closing command follows: the picked log itself has to end the dialog, or RunDialog
        // would not return.
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_GPS_REPLAY, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_GPS_REPLAY)));
    });
    EXPECT_EQ(paceShown, L"\u00d71");
    EXPECT_FALSE(caption.empty());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(ReplayPace(), 16u);
    // OK hands the port to the receiver worker; its outcome comes back through the window.
    PumpUntil([&] { return GetAppConfig().comPort == L"FILE:" + log && CurrentReceiver(); });
    EXPECT_EQ(GetAppConfig().comPort, L"FILE:" + log);
    std::shared_ptr<GpsReceiver> receiver = CurrentReceiver();
    ASSERT_TRUE(receiver);
    EXPECT_EQ(receiver->portName(), L"FILE:" + log);

    // Faster than any test should wait for: the log's fixes come, then the replay ends.
    SetReplayPace(100000);
    ASSERT_TRUE(PumpUntil([&] { return FinishedReplays() != ended; }));
    // The finished counter can change before a fix message has been dispatched, so the pumping
    // goes on until one is counted.
    PumpUntil([&] { return g_fixes.load() > 0; });
    EXPECT_GT(g_fixes.load(), 0);
    GpsFix fix;
    receiver->CopyFix(fix);
    EXPECT_NE(fix.position.latitude, 0);
    EXPECT_TRUE(receiver->Running()) << "at its end the replay is a silent receiver, not a closed port";
}

TEST_F(ReplayDialog, CancellingThePickKeepsThePort)
{
    ui::SetFileDialogHook([](const ui::FileDialogRequest &) { return std::vector<std::wstring>{}; });
    RunDialog([&](HWND d) {
        SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDC_GPS_REPLAY, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_GPS_REPLAY)));
        // Posted rather than sent, so the dialog's own loop handles the cancel after the script
        // has returned.
        PostMessageW(d, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(GetAppConfig().comPort, L"COM3:");
}

// What the receiver reads is recorded as it reads it: a log recorded during a replay holds
// the replayed sentences in their order.
TEST_F(ReplayDialog, ALogRecordedWhileReplayingHoldsTheReplayedLines)
{
    TempFolder folder;
    // Recording starts before the receiver opens, or the first sentences could be missing from the
    // log.
    const std::wstring recorded = StartNmeaLog(folder.Path());
    ASSERT_FALSE(recorded.empty());
    const std::wstring source = GoldenLog("fix_lost_regained.nmea");
    SetReplayPace(100000);
    ReplayAgain();
    const uint32_t ended = FinishedReplays();
    std::shared_ptr<GpsReceiver> r = OpenReceiver(main_, 4800, L"FILE:" + source, ProgramReceiverSettings());
    ASSERT_TRUE(r);
    ASSERT_TRUE(PumpUntil([&] { return FinishedReplays() != ended; }));
    // Reading stops before the log is closed, and both before the file is compared.
    r->Stop();
    StopNmeaLog();

    // Reduces a log to its bare sentences. In a timed log the text up to the first space is
    // dropped, so "12 $GPGGA,1" becomes "$GPGGA,1", and lines starting with '#' or without a space
    // are skipped. In a plain log only lines starting with '$' count. A trailing CR is removed
    // from both, so line endings do not affect the comparison.
    auto linesOf = [](const TourBytes &bytes, bool timed) {
        std::vector<std::string> lines;
        std::istringstream in(std::string(bytes.begin(), bytes.end()));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (timed) {
                const size_t space = line.find(' ');
                if (line.empty() || line[0] == '#' || space == std::string::npos)
                    continue;
                line = line.substr(space + 1);
            } else if (line.empty() || line[0] != '$') {
                continue;
            }
            lines.push_back(line);
        }
        return lines;
    };
    const std::vector<std::string> sent = linesOf(ReadBytes(source), false);
    // Without this, two empty lists would compare equal and the test would prove nothing.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(linesOf(ReadBytes(recorded), true), sent);
}
