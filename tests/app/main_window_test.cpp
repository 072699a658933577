#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/entry.h"
#include "app/import_entry.h"
#include "app/main_window.h"

namespace {

// A main window without the start-up steps around it.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(RegisterMainWindowClass(GetModuleHandleW(nullptr)));
        window_ = CreateWindowExW(0, L"Halvern", L"Halvern", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        restarts_ = 0;
        SetReceiverRestartStarter([this](HWND) { ++restarts_; });
        RegisterImporter(L"GPX", [this](const std::wstring &p) { imported_.push_back(p); });
    }
    void TearDown() override
    {
        UnregisterImporter(L"GPX");
        SetReceiverRestartStarter(nullptr);
        KillTimer(window_, kTickTimer);
        // Skip the shutdown step: it would store the test's state in the registry.
        MainFlags().creationComplete = 0;
        DestroyWindow(window_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    LRESULT SendCopyData(ULONG_PTR tag, const void *data, DWORD bytes)
    {
        COPYDATASTRUCT cds{tag, bytes, const_cast<void *>(data)};
        return SendMessageW(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    }

    HWND window_ = nullptr;
    int restarts_ = 0;
    std::vector<std::wstring> imported_;
};

TEST_F(MainWindowTest, SilentPortIsRestartedAfter32TicksOnlyWithReconnection)
{
    struct Case {
        const char *name;
        uint32_t viewFlags;
        uint32_t validSentence;
        int ticks;
        int restarts;
    };
    const Case cases[] = {
        {"31 ticks are not yet 16 s", opt::kViewAutoReconnect, 1, 31, 0},
        {"the 32nd tick restarts", opt::kViewAutoReconnect, 1, 32, 1},
        {"the count starts again after a restart", opt::kViewAutoReconnect, 1, 64, 2},
        {"without reconnection never", 0x400, 1, 100, 0},
        {"before any receiver was created never", opt::kViewAutoReconnect, 0, 100, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GetAppState().viewFlags = c.viewFlags;
        g_validSentenceFlag = c.validSentence;
        g_silenceTicks = 0;
        restarts_ = 0;
        for (int i = 0; i < c.ticks; ++i)
            Tick(window_);
        EXPECT_EQ(restarts_, c.restarts);
    }
    g_validSentenceFlag = 0;
}

TEST_F(MainWindowTest, AcceptedSentenceResetsTheSilenceCount)
{
    GetAppState().viewFlags = opt::kViewAutoReconnect;
    g_validSentenceFlag = 1;
    g_silenceTicks = 0;
    for (int i = 0; i < 31; ++i)
        Tick(window_);
    g_silenceTicks = 0;  // what the reader does for every accepted sentence
    for (int i = 0; i < 31; ++i)
        Tick(window_);
    EXPECT_EQ(restarts_, 0);
    Tick(window_);
    EXPECT_EQ(restarts_, 1);
    g_validSentenceFlag = 0;
}

TEST_F(MainWindowTest, CopyDataHandsTheFileNameToTheImporter)
{
    const wchar_t name[] = L"C:\\Caches\\Stadtwald.gpx";
    EXPECT_EQ(SendCopyData(kCopyDataImport, name, sizeof(name)), 1);
    ASSERT_EQ(imported_.size(), 1u);
    EXPECT_EQ(imported_[0], name);
}

TEST_F(MainWindowTest, CopyDataThatIsNotAHandOverIsIgnored)
{
    const wchar_t name[] = L"C:\\a.gpx";
    EXPECT_EQ(SendCopyData(12835, name, sizeof(name)), 0);
    EXPECT_EQ(SendCopyData(kCopyDataImport, name, 0), 0);
    EXPECT_EQ(SendCopyData(kCopyDataImport, nullptr, 0), 0);
    EXPECT_TRUE(imported_.empty());
}

TEST_F(MainWindowTest, CopyDataWithoutTerminatorIsReadOnlyUpToItsSize)
{
    // Four characters, no terminator, followed by more text that must not be taken.
    const wchar_t buffer[] = L"x.gpxGARBAGE";
    EXPECT_EQ(SendCopyData(kCopyDataImport, buffer, 5 * sizeof(wchar_t)), 1);
    ASSERT_EQ(imported_.size(), 1u);
    EXPECT_EQ(imported_[0], L"x.gpx");
}

TEST(ImportEntry, AcceptsOnlyTheKnownKinds)
{
    struct Case {
        const wchar_t *path;
        bool accepted;
    };
    const Case cases[] = {
        {L"C:\\a\\b.gpx", true},  {L"C:\\a\\b.GPX", true},   {L"b.Tur", true},
        {L"b.txt", true},         {L"b.kml", true},          {L"b.loc", true},
        {L"b.gpx.zip", false},    {L"C:\\a.gpx\\b", false}, {L"noext", false},
        {L"", false},             {L"b.", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsImportableFile(c.path), c.accepted) << std::string(c.path, c.path + wcslen(c.path));
}

TEST(ImportEntry, CommandLineFileName)
{
    EXPECT_EQ(FileNameFromCommandLine(L""), L"");
    EXPECT_EQ(FileNameFromCommandLine(L"   "), L"");
    EXPECT_EQ(FileNameFromCommandLine(L"C:\\a.gpx"), L"C:\\a.gpx");
    EXPECT_EQ(FileNameFromCommandLine(L"  \"C:\\My Caches\\a.gpx\" "), L"C:\\My Caches\\a.gpx");
}

TEST(Entry, ModuleDirectory)
{
    EXPECT_EQ(ModuleDirectoryOf(L"C:\\Program Files\\Halvern\\Halvern.exe"), L"C:\\Program Files\\Halvern\\");
    EXPECT_EQ(ModuleDirectoryOf(L"Halvern.exe"), L"");
    EXPECT_EQ(ModuleDirectoryOf(L""), L"");
}

}  // namespace
