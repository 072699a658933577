#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/program.h"
#include "tests/support/files.h"
#include "tests/support/import_support.h"
#include "tests/support/screenshot_png.h"
#include "tools/process_windows.h"
#include "tours/tour_format.h"

namespace {

// Plays the first instance: a window of the program's class that records hand-overs.
struct HandOver {
    LRESULT answer = 1;  // what this first instance answers
    bool received = false;
    ULONG_PTR tag = 0;
    std::vector<unsigned char> bytes;
};
HandOver g_handOver;

LRESULT CALLBACK RecordingProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COPYDATA) {
        auto *cds = reinterpret_cast<const COPYDATASTRUCT *>(lp);
        g_handOver.received = true;
        g_handOver.tag = cds->dwData;
        auto *p = static_cast<const unsigned char *>(cds->lpData);
        g_handOver.bytes.assign(p, p + (p ? cds->cbData : 0));
        return g_handOver.answer;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// The window stands before a test starts the program, so the new process finds a first instance.
// It belongs to the test's thread, which therefore has to keep handling messages while that
// process runs.
class FirstInstance : public ::testing::Test {
protected:
    void SetUp() override
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = RecordingProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"Halvern";
        // The class stays registered until the process ends. From the second test on this call
        // fails, and the window is made from the first registration.
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, L"Halvern", L"Halvern", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        g_handOver = HandOver{};
    }
    void TearDown() override { DestroyWindow(window_); }

    // Runs a second instance while this thread answers its messages; returns its exit code.
    long RunSecondInstance(const std::wstring &arguments)
    {
        // The result is -2 when the program cannot be started and -1 when it is still running
        // after 20 seconds; the destructor then kills it.
        e2e::Program second;
        if (!second.Start(arguments))
            return -2;
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 20000) {
            // A wait of 0 ms just looks. Blocking here would stall the second instance, whose sent
            // message returns only after this thread has handled it.
            long code = second.WaitForExit(0);
            if (code != -1)
                return code;
            // Sleeps up to 50 ms but wakes at once for a message. Sent messages such as
            // WM_COPYDATA are delivered inside PeekMessageW and do not come out of it; the
            // dispatch below serves the posted ones.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
        }
        return -1;
    }

    HWND window_ = nullptr;
};

TEST_F(FirstInstance, SecondInstanceHandsOverItsFileNameAndEnds)
{
    const std::wstring name = L"C:\\Caches\\Stadtwald Nord.gpx";
    // The quotes keep the name, which holds a space, together as one argument.
    EXPECT_EQ(RunSecondInstance(L"\"" + name + L"\""), 0);
    ASSERT_TRUE(g_handOver.received);
    EXPECT_EQ(g_handOver.tag, 12836u);
    // The name as UTF-16 with its terminating zero, nothing more.
    std::wstring expected = name;
    // The name has 28 characters, so 29 with the zero, at two bytes each: 58 bytes.
    ASSERT_EQ(g_handOver.bytes.size(), (expected.size() + 1) * sizeof(wchar_t));
    // Both strings are built with the zero counted in, so the comparison covers the terminator
    // too.
    std::wstring got(reinterpret_cast<const wchar_t *>(g_handOver.bytes.data()), expected.size() + 1);
    EXPECT_EQ(got, std::wstring(expected.c_str(), expected.size() + 1));
}

TEST_F(FirstInstance, RelativeFileNameIsHandedOverAsAFullPath)
{
    // The second instance runs in the program folder.
    EXPECT_EQ(RunSecondInstance(L"Caches\\Nord.gpx"), 0);
    ASSERT_TRUE(g_handOver.received);
    // Without at least one character the length below, size / 2 - 1, would wrap to a huge number.
    ASSERT_GE(g_handOver.bytes.size(), sizeof(wchar_t));
    std::wstring got(reinterpret_cast<const wchar_t *>(g_handOver.bytes.data()),
                     g_handOver.bytes.size() / sizeof(wchar_t) - 1);
    // Start makes BinDir() the current folder of the new process, so the relative name resolves
    // against it.
    EXPECT_EQ(got, e2e::BinDir() + L"Caches\\Nord.gpx");
}

TEST_F(FirstInstance, SecondInstanceWithoutArgumentsOnlyBringsTheFirstToFront)
{
    EXPECT_EQ(RunSecondInstance(L""), 0);
    ASSERT_TRUE(g_handOver.received);
    EXPECT_EQ(g_handOver.tag, 12836u);
    // The message arrives even without a file name; its empty data is what sets this case apart.
    EXPECT_TRUE(g_handOver.bytes.empty());
}

TEST_F(FirstInstance, HandOverRefusedByAClosingInstanceLetsTheSecondRunOnItsOwn)
{
    e2e::DeleteSettings();
    e2e::WriteDword(L"Install", 0);
    e2e::WriteText(L"LAN", L"");
    g_handOver.answer = 2;  // what a first instance that is closing answers
    e2e::Program second;
    ASSERT_TRUE(second.Start());
    // Its own main window comes up while this thread answers the hand-over.
    HWND own = nullptr;
    const DWORD start = GetTickCount();
    while (!own && GetTickCount() - start < 20000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        own = FindProcessWindow(second.ProcessId(), L"Halvern");
    }
    EXPECT_TRUE(g_handOver.received);
    ASSERT_NE(own, nullptr) << "the second start ended instead of running on its own";
    EXPECT_EQ(second.WaitForWindow(), own);
    second.Close();
    EXPECT_EQ(second.WaitForExit(), 0);
    e2e::DeleteSettings();
}

// Starts the program, lets it come up and closes it as the user would. `whileRunning` sees
// the main window.
void RunAndClose(const std::function<void(HWND)> &whileRunning = nullptr)
{
    e2e::Program program;
    ASSERT_TRUE(program.Start());
    HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr) << "no main window with the product name and the view shown";
    if (whileRunning)
        whileRunning(window);
    program.Close();
    EXPECT_EQ(program.WaitForExit(), 0);
}

TEST(Settings, NormalExitStoresTheOptionWords)
{
    // Old values are removed first, so that whatever is found afterwards was written here or by
    // this run.
    e2e::DeleteSettings();
    e2e::WriteDword(L"cfg1", 0x11110001);
    e2e::WriteDword(L"cfg4", 0x00000080);
    e2e::WriteDword(L"cfg5", 0x00008203);
    e2e::WriteDword(L"cfg6", 0x28000284);
    e2e::WriteDword(L"cfg7", 0x0000c801);
    e2e::WriteDword(L"cfg8", 0x99001e00);
    e2e::WriteText(L"LAN", L"");
    e2e::WriteText(L"Wnd", L"(10,20,610,420)");
    e2e::WriteText(L"SelTour", L"");
    // The installer's marker: the first start removes it.
    e2e::WriteDword(L"Install", 0);
    // Stored view index 0 (Tracking) starts with the map; the caption names the view shown.
    RunAndClose([](HWND window) {
        wchar_t title[64] = {};
        GetWindowTextW(window, title, 64);
        EXPECT_STREQ(title, L"Halvern (Tracking View)");
    });

    struct Word {
        const wchar_t *name;
        DWORD expected;
    };
    // cfg3 is not written above, so the program itself has to store it, with the value of cfg1:
    // 0x11110001 | 0x30000 = 0x11130001. In cfg8 just the top byte changes, from 0x99 to 0x56: its
    // low digit is the brightness and its high digit the dimmed one.
    const Word words[] = {
        {L"cfg1", 0x11110001 | 0x30000},  // the layout bits are always set at start
        {L"cfg3", 0x11110001 | 0x30000},
        {L"cfg4", 0x00000400},            // guide on, recording not paused
        {L"cfg5", 0x00008203},
        {L"cfg6", 0x28000284},
        {L"cfg7", 0x0000c801},
        {L"cfg8", 0x56001e00},            // brightness 9 → 6, dimmed 9 → 5
    };
    for (const Word &w : words) {
        DWORD v = 0;
        EXPECT_TRUE(e2e::ReadDword(w.name, v)) << "missing value";
        EXPECT_EQ(v, w.expected) << std::string(w.name, w.name + wcslen(w.name));
    }
    std::wstring text;
    // GPSSyncTime, TPath and PPath were not set above; finding them shows that the exit writes
    // them as well.
    const wchar_t *texts[] = {L"LAN", L"GPSSyncTime", L"SelTour", L"TPath", L"PPath", L"Wnd"};
    for (const wchar_t *name : texts)
        EXPECT_TRUE(e2e::ReadText(name, text)) << std::string(name, name + wcslen(name));
    ASSERT_TRUE(e2e::ReadText(L"Wnd", text));
    EXPECT_EQ(text, L"(10,20,610,420)");
    ASSERT_TRUE(e2e::ReadText(L"LAN", text));
    EXPECT_EQ(text, L"");
    DWORD marker = 0;
    // A missing value makes ReadDword return false, which is the wanted result here.
    EXPECT_FALSE(e2e::ReadDword(L"Install", marker)) << "the first start removes the marker";
}

// Menus belong to their process under Wine, so the running program's menu bar is compared
// on screen with menu bars that this test draws from the German and English resources.
std::vector<uint32_t> MenuBarPixels(HWND window)
{
    // Let the window finish painting its frame.
    for (int i = 0; i < 10; ++i) {
        RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(20);
    }
    RECT client;
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    int height = GetSystemMetrics(SM_CYMENU);
    int width = 300;
    HDC screen = GetDC(nullptr);
    std::vector<uint32_t> pixels = screenshots::GrabPixels(screen, origin.x, origin.y - height, width, height);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Draws a real window with the menu from the given module and photographs it the same way as the
// program's window, so that theme and font match. It must be visible, since the pixels come from
// the screen. The result is empty when the window cannot be created.
std::vector<uint32_t> ReferenceMenuBar(HMODULE resources, int left, int top)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"MenuReference";
    RegisterClassW(&wc);
    HMENU menu = LoadMenuW(resources, MAKEINTRESOURCEW(164));
    // The window owns the menu from here on, and DestroyWindow frees both.
    HWND w = CreateWindowExW(0, L"MenuReference", L"Halvern",
                             WS_VISIBLE | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME |
                                 WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                             left, top, 600, 300, nullptr, menu, GetModuleHandleW(nullptr), nullptr);
    std::vector<uint32_t> pixels = w ? MenuBarPixels(w) : std::vector<uint32_t>{};
    if (w)
        DestroyWindow(w);
    return pixels;
}

TEST(Language, GermanMenuInTheRunningProgram)
{
    HMODULE german = LoadLibraryExW((e2e::BinDir() + L"HLVDEU.DLL").c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(german, nullptr);
    std::vector<uint32_t> germanBar = ReferenceMenuBar(german, 650, 20);
    std::vector<uint32_t> englishBar = ReferenceMenuBar(GetModuleHandleW(nullptr), 650, 20);
    FreeLibrary(german);
    ASSERT_FALSE(germanBar.empty());
    ASSERT_NE(germanBar, englishBar) << "the two menu bars must look different";

    e2e::DeleteSettings();
    e2e::WriteText(L"LAN", L"DEU");
    e2e::WriteText(L"Wnd", L"(10,20,610,320)");
    e2e::WriteDword(L"Install", 0);
    std::vector<uint32_t> shown;
    RunAndClose([&](HWND window) {
        // The start-up splash comes up over the menu bar right after the window: once it is
        // there, a click sends it away, as a user would.
        bool seen = false;
        for (DWORD start = GetTickCount(); GetTickCount() - start < 5000;) {
            HWND splash = FindWindowW(L"SplashScreen", nullptr);
            if (!splash && seen)
                break;
            if (splash) {
                seen = true;
                PostMessageW(splash, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            }
            Sleep(20);
        }
        EXPECT_TRUE(seen) << "the splash at start-up";
        shown = MenuBarPixels(window);
    });
    EXPECT_TRUE(shown == germanBar) << "the running program does not show the German menu";
    EXPECT_FALSE(shown == englishBar);
    e2e::DeleteSettings();
}

}  // namespace

namespace {

// A recording that was open at the last exit is continued by the next start and stays
// stored at this exit, counters and all.
TEST(Recording, OpenTourIsContinuedAndKeptAcrossARun)
{
    TempFolder folder;
    const std::wstring path = folder.File(L"Walk.TUR");
    TourAttributes attributes;
    attributes.dateText = L"2026-12-18";
    const TourBytes start = EncodeNewTourStart(900000000, attributes, TourBox{}, 0);
    ASSERT_EQ(start.size(), 120u);
    WriteBytes(path, start);

    e2e::DeleteSettings();
    e2e::WriteText(L"CurTour", path);
    e2e::WriteDword(L"TourPoint", 7);
    e2e::WriteDword(L"Duration", 899990000);
    e2e::WriteDword(L"Distance", 1234);
    e2e::WriteDword(L"Install", 0);
    RunAndClose();

    std::wstring stored;
    ASSERT_TRUE(e2e::ReadText(L"CurTour", stored));
    EXPECT_EQ(stored, path);
    struct Counter {
        const wchar_t *name;
        DWORD expected;
    };
    for (const Counter &c : {Counter{L"TourPoint", 7}, Counter{L"Duration", 899990000}, Counter{L"Distance", 1234}}) {
        DWORD v = 0;
        EXPECT_TRUE(e2e::ReadDword(c.name, v));
        EXPECT_EQ(v, c.expected) << std::string(c.name, c.name + wcslen(c.name));
    }
    // What was in the file stays as it was; the new run added its RecordingStart and Version,
    // and its exit RecordingEnd with the counter (no receiver: no last position).
    const TourBytes after = ReadBytes(path);
    ASSERT_EQ(after.size(), 152u);
    EXPECT_TRUE(std::equal(start.begin(), start.end(), after.begin()));
    EXPECT_EQ(WordAt(after, 120), -3);
    EXPECT_EQ(WordAt(after, 128), -5);
    EXPECT_EQ(WordAt(after, 132), 9);
    EXPECT_EQ(WordAt(after, 136), kTagRecordingEnd);
    EXPECT_EQ(WordAt(after, 140), 1234);
    e2e::DeleteSettings();
}

// The program's "Tour Import" message box (shown by its import thread): its text, after
// which it is answered with OK. Empty when none appeared in time.
std::wstring AnswerImportMessage(DWORD processId, DWORD timeoutMs = 30000)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        if (HWND box = FindProcessWindow(processId, L"#32770", L"Tour Import")) {
            wchar_t text[256] = {};
            // A box already answered may still be there for a moment, without its text.
            if (GetDlgItemTextW(box, 0xFFFF, text, 256) > 0 && IsWindowEnabled(box)) {
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                EnableWindow(box, FALSE);
                return text;
            }
        }
        Sleep(50);
    }
    return {};
}

// A list imported from outside the search folders: its folder becomes one, and the user is told.
std::wstring FolderAddedText(const std::wstring &folder)
{
    return L"The folder '" + folder + L"' has been added to the search paths, so that the imported list is found "
           L"after a restart.";
}

// The first cache has a symbol and no description, the second the reverse, so both fields are
// covered. The umlaut checks that the file is read as UTF-8.
const char kTwoCaches[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<gpx version=\"1.0\" xmlns=\"http://www.topografix.com/GPX/1/0\">\r\n"
    " <wpt lat=\"48.1372\" lon=\"11.5755\"><name>HV0101</name><sym>Geocache</sym></wpt>\r\n"
    " <wpt lat=\"48.1380\" lon=\"11.5770\"><name>HV0102</name><desc>Zweiter Cache, grüne Dose</desc></wpt>\r\n"
    "</gpx>\r\n";

// A pocket query of two caches in the folder, and settings for an English first start.
std::wstring PrepareTwoCaches(const TempFolder &folder, const std::wstring &name)
{
    const std::wstring gpx = folder.File(name);
    // The - 1 leaves the literal's terminating zero out of the file.
    WriteBytes(gpx, TourBytes(kTwoCaches, kTwoCaches + sizeof kTwoCaches - 1));
    e2e::DeleteSettings();
    e2e::WriteDword(L"Install", 0);
    e2e::WriteText(L"LAN", L"");  // English texts
    return gpx;
}

TEST(Import, FileOnTheFirstInstancesCommandLineBecomesACacheList)
{
    TempFolder folder;
    const std::wstring gpx = PrepareTwoCaches(folder, L"Stadtwald Nord.gpx");

    e2e::Program program;
    ASSERT_TRUE(program.Start(L"\"" + gpx + L"\""));
    ASSERT_NE(program.WaitForWindow(), nullptr);
    EXPECT_EQ(AnswerImportMessage(program.ProcessId()), L"0 track points and 2 waypoints/POI's imported!");
    EXPECT_EQ(AnswerImportMessage(program.ProcessId()), FolderAddedText(folder.Path()));
    program.Close();
    EXPECT_EQ(program.WaitForExit(), 0);

    auto list = importtest::ReadImported(folder.File(L"Stadtwald Nord.TUR"));
    ASSERT_TRUE(list.walked);
    ASSERT_EQ(list.waypoints.size(), 2u);
    EXPECT_EQ(list.waypoints[0].name, L"HV0101");
    EXPECT_EQ(list.waypoints[0].symbol, "Geocache");
    EXPECT_EQ(list.waypoints[1].description, L"Zweiter Cache, grüne Dose");
    EXPECT_EQ(list.waypoints[1].point.latitude, importtest::Units(48.1380));
    e2e::DeleteSettings();
}

TEST(Import, FileHandedOverBySecondInstanceIsImportedByTheFirst)
{
    TempFolder folder;
    const std::wstring gpx = PrepareTwoCaches(folder, L"handed.gpx");

    e2e::Program first;
    ASSERT_TRUE(first.Start());
    ASSERT_NE(first.WaitForWindow(), nullptr);
    e2e::Program second;
    ASSERT_TRUE(second.Start(L"\"" + gpx + L"\""));
    EXPECT_EQ(second.WaitForExit(), 0);
    EXPECT_EQ(AnswerImportMessage(first.ProcessId()), L"0 track points and 2 waypoints/POI's imported!");
    EXPECT_EQ(AnswerImportMessage(first.ProcessId()), FolderAddedText(folder.Path()));
    first.Close();
    EXPECT_EQ(first.WaitForExit(), 0);
    EXPECT_EQ(importtest::ReadImported(folder.File(L"handed.TUR")).waypoints.size(), 2u);
    e2e::DeleteSettings();
}

// "/demo": the shipped sample list is imported from a copy in the user's folder and the
// shipped walk is this run's receiver; the user's own port stays stored.
TEST(Demo, ImportsTheSampleListAndReplaysTheWalkWithoutTouchingThePort)
{
    TempFolder folder;
    wchar_t saved[MAX_PATH * 2] = L"";
    const DWORD had = GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH * 2);
    SetEnvironmentVariableW(L"LOCALAPPDATA", folder.Path().c_str());
    e2e::DeleteSettings();
    e2e::WriteDword(L"Install", 0);
    e2e::WriteText(L"LAN", L"");
    e2e::WriteText(L"COM Port", L"COM3:");

    e2e::Program program;
    ASSERT_TRUE(program.Start(L"/demo"));
    HWND window = program.WaitForWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(AnswerImportMessage(program.ProcessId()), L"0 track points and 6 waypoints/POI's imported!");
    // The imported list becomes the selected one, which the title names.
    std::wstring title;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 15000 && title.find(L"demo-caches") == std::wstring::npos;
         Sleep(50)) {
        wchar_t text[512] = L"";
        GetWindowTextW(window, text, 512);
        title = text;
    }
    EXPECT_NE(title.find(L"demo-caches"), std::wstring::npos) << std::string(title.begin(), title.end());
    program.Close();
    EXPECT_EQ(program.WaitForExit(), 0);
    if (had)
        SetEnvironmentVariableW(L"LOCALAPPDATA", saved);
    else
        SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr);

    const std::wstring list = folder.File(L"Halvern\\Demo\\demo-caches.TUR");
    EXPECT_EQ(importtest::ReadImported(list).waypoints.size(), 6u);
    std::wstring port, selected;
    ASSERT_TRUE(e2e::ReadText(L"COM Port", port));
    EXPECT_EQ(port, L"COM3:");
    ASSERT_TRUE(e2e::ReadText(L"SelTour", selected));
    EXPECT_NE(selected.find(L"demo-caches"), std::wstring::npos) << std::string(selected.begin(), selected.end());
    DWORD viewFlags = 0;
    ASSERT_TRUE(e2e::ReadDword(L"cfg4", viewFlags));
    EXPECT_EQ((viewFlags >> 27) & 7, 3u) << "the GeoCaching view";
    e2e::DeleteSettings();
}

}  // namespace
