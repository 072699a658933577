// Imports over an existing cache list in the running program, as a careful user tries them:
// sources that are locked, empty, broken, stalled; targets held or read-only. Each ends with
// the old list intact or replaced by a whole (or, when cancelled, walkable) new one, and with
// a message wherever something was refused.
#include <windows.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/e2e/program.h"
#include "tests/support/files.h"
#include "tests/support/import_support.h"
#include "tests/support/stalled_source.h"
#include "tools/process_windows.h"
#include "tours/import_job.h"
#include "tours/tour_format.h"

namespace {

std::string Caches(int count, bool whole = true)
{
    std::string gpx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<gpx version=\"1.0\">\r\n";
    for (int i = 0; i < count; ++i)
        gpx += " <wpt lat=\"48." + std::to_string(100000 + i) + "\" lon=\"11.5755\"><name>HV" + std::to_string(i) +
               "</name><sym>Geocache</sym><desc>Dose " + std::to_string(i) + "</desc></wpt>\r\n";
    if (whole)
        gpx += "</gpx>\r\n";
    return gpx;
}

void Write(const std::wstring &path, const std::string &bytes)
{
    WriteBytes(path, TourBytes(bytes.begin(), bytes.end()));
}

// The "Tour Import" message boxes of the process, each answered with OK, until one ends the
// import: its counts or a refusal. Their texts in order; the last is empty on a time-out.
std::vector<std::wstring> AnswerUntilTheImportEnds(DWORD processId)
{
    std::vector<std::wstring> texts;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 60000) {
        HWND box = FindProcessWindow(processId, L"#32770", L"Tour Import");
        if (!box) {
            Sleep(20);
            continue;
        }
        wchar_t text[2048] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 2048);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        for (int i = 0; i < 500 && IsWindow(box); ++i)
            Sleep(10);
        texts.push_back(text);
        const std::wstring last = text;
        if (last.find(L"imported!") != std::wstring::npos || last.find(L"was not imported") != std::wstring::npos)
            return texts;
    }
    texts.push_back(L"");
    return texts;
}

std::wstring Joined(const std::vector<std::wstring> &texts)
{
    std::wstring out;
    for (const auto &t : texts)
        out += t + L" | ";
    return out;
}

enum class Outcome { Intact, Replaced, Walkable };

struct Case {
    const char *name;
    const wchar_t *source;  // file name in the folder
    // Makes the source (and whatever holds it or the list); returns what to undo afterwards.
    std::function<std::function<void()>(const std::wstring &source, const std::wstring &list)> prepare;
    const wchar_t *said;  // a text one of the messages holds
    Outcome outcome;
    bool cancel = false;  // Cancel on the progress window once it is there
};

std::function<void()> Nothing()
{
    return [] {};
}

std::function<void()> Holding(HANDLE h)
{
    return [h] { CloseHandle(h); };
}

const Case kCases[] = {
    {"SourceLockedShared", L"caches.gpx",
     [](const std::wstring &source, const std::wstring &) {
         Write(source, Caches(3));
         return Holding(CreateFileW(source.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr));
     },
     L"the file is open in another program", Outcome::Intact},
    {"SourceLockedExclusive", L"caches.gpx",
     [](const std::wstring &source, const std::wstring &) {
         Write(source, Caches(3));
         return Holding(CreateFileW(source.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
     },
     L"the file is open in another program", Outcome::Intact},
    {"EmptySource", L"caches.gpx",
     [](const std::wstring &source, const std::wstring &) {
         Write(source, "");
         return Nothing();
     },
     L"is unchanged", Outcome::Intact},
    {"RandomBytes", L"caches.gpx",
     [](const std::wstring &source, const std::wstring &) {
         std::mt19937 random(23);
         std::string bytes(4096, '\0');
         for (char &c : bytes)
             c = static_cast<char>(random());
         Write(source, bytes);
         return Nothing();
     },
     L"is unchanged", Outcome::Intact},
    {"Utf16Text", L"caches.txt",
     [](const std::wstring &source, const std::wstring &) {
         const std::wstring line = L"\xFEFF" L"48.1, 11.5, 520, 0, 2026/12/18, 10:00:00, Geocache, A\r\n";
         std::string bytes(reinterpret_cast<const char *>(line.data()), line.size() * 2);
         Write(source, bytes);
         return Nothing();
     },
     L"it is UTF-16 text", Outcome::Intact},
    {"DeviceNameNul", L"nul.gpx", [](const std::wstring &, const std::wstring &) { return Nothing(); },
     L"the name is that of a device", Outcome::Intact},
    {"DeviceNameAux", L"aux.loc", [](const std::wstring &, const std::wstring &) { return Nothing(); },
     L"the name is that of a device", Outcome::Intact},
    {"ListHeldWithoutDeleteSharing", L"caches.gpx",
     [](const std::wstring &source, const std::wstring &list) {
         Write(source, Caches(3));
         return Holding(CreateFileW(list.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
     },
     L"the file is open in another program", Outcome::Intact},
    {"ListReadOnly", L"caches.gpx",
     [](const std::wstring &source, const std::wstring &list) {
         Write(source, Caches(3));
         SetFileAttributesW(list.c_str(), FILE_ATTRIBUTE_READONLY);
         return std::function<void()>([list] { SetFileAttributesW(list.c_str(), FILE_ATTRIBUTE_NORMAL); });
     },
     L"the list is read-only", Outcome::Intact},
    {"CancelledInTheMiddle", L"caches.gpx",
     [](const std::wstring &source, const std::wstring &) {
         Write(source, Caches(60000));
         return Nothing();
     },
     L"imported!", Outcome::Walkable, true},
    {"WholeNewList", L"caches.gpx",
     [](const std::wstring &source, const std::wstring &) {
         Write(source, Caches(3));
         return Nothing();
     },
     L"0 track points and 3 waypoints/POI's imported!", Outcome::Replaced},
};

// Presses Cancel on the process's progress window as soon as it is there.
void CancelTheProgress(DWORD processId)
{
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 30000) {
        HWND progress = FindProcessWindowIf(processId, [](HWND w) {
            wchar_t cls[16] = {};
            GetClassNameW(w, cls, 16);
            return wcscmp(cls, L"#32770") == 0 && GetDlgItem(w, IDC_PROGRESS_BAR) != nullptr;
        });
        if (progress) {
            PostMessageW(progress, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        Sleep(5);
    }
}

TEST(ImportOverAList, OldListStaysOrIsReplacedWhole)
{
    TempFolder folder;
    const std::wstring list = folder.File(L"caches.TUR");
    e2e::DeleteSettings();
    e2e::WriteDword(L"Install", 0);
    e2e::WriteText(L"LAN", L"");  // English texts

    e2e::Program program;
    ASSERT_TRUE(program.Start());
    ASSERT_NE(program.WaitForWindow(), nullptr);
    auto handOver = [&](const std::wstring &file) {
        e2e::Program second;
        ASSERT_TRUE(second.Start(L"\"" + file + L"\""));
        EXPECT_EQ(second.WaitForExit(), 0);
    };
    // The list every case meets: six caches, as the program itself imported them.
    auto importSix = [&] {
        Write(folder.File(L"caches.gpx"), Caches(6));
        handOver(folder.File(L"caches.gpx"));
        const std::wstring said = Joined(AnswerUntilTheImportEnds(program.ProcessId()));
        ASSERT_NE(said.find(L"6 waypoints"), std::wstring::npos) << ::testing::PrintToString(said);
        DeleteFileW(folder.File(L"caches.gpx").c_str());
    };
    importSix();

    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        const TourBytes before = ReadBytes(list);
        ASSERT_EQ(importtest::ReadImported(list).waypoints.size(), 6u);
        const std::wstring source = folder.File(c.source);
        const std::function<void()> undo = c.prepare(source, list);
        handOver(source);
        if (c.cancel)
            CancelTheProgress(program.ProcessId());
        const std::vector<std::wstring> said = AnswerUntilTheImportEnds(program.ProcessId());
        undo();
        ASSERT_FALSE(said.back().empty()) << "the import did not end: " << ::testing::PrintToString(Joined(said));
        EXPECT_NE(Joined(said).find(c.said), std::wstring::npos) << ::testing::PrintToString(Joined(said));

        const auto now = importtest::ReadImported(list);
        EXPECT_TRUE(now.walked);
        switch (c.outcome) {
        case Outcome::Intact:
            EXPECT_EQ(ReadBytes(list), before) << "the old list changed";
            break;
        case Outcome::Replaced:
            EXPECT_EQ(now.waypoints.size(), 3u);
            break;
        case Outcome::Walkable:
            EXPECT_TRUE(ReadBytes(list) == before || !now.waypoints.empty());
            break;
        }
        EXPECT_FALSE(FileExists(ImportWritePath(list))) << "the new list's file is left behind";
        DeleteFileW(source.c_str());
        // The next case starts from six caches again, imported as at first (the program may
        // still be reading the new list, which it has just selected).
        if (ReadBytes(list) != before)
            importSix();
    }
    program.Close();
    EXPECT_EQ(program.WaitForExit(), 0);
    e2e::DeleteSettings();
}

// A source that stops delivering while the program is closed: the process ends at once,
// the recording is closed with its RecordingEnd, and the old list is intact or replaced by
// what was read.
TEST(ImportOverAList, ExitDoesNotWaitForAStalledSource)
{
    TempFolder folder;
    const std::wstring walk = folder.File(L"Walk.TUR");
    TourAttributes attributes;
    attributes.dateText = L"2026-12-18";
    const TourBytes start = EncodeNewTourStart(900000000, attributes, TourBox{}, 0);
    WriteBytes(walk, start);
    const std::wstring list = folder.File(L"caches.TUR");
    WriteBytes(list, start);
    e2e::DeleteSettings();
    e2e::WriteDword(L"Install", 0);
    e2e::WriteText(L"LAN", L"");
    e2e::WriteText(L"CurTour", walk);

    StalledSource stalled;
    const std::wstring source = folder.File(L"caches.gpx");
    ASSERT_TRUE(stalled.Create(source, Caches(5000, false)));
    e2e::Program program;
    ASSERT_TRUE(program.Start(L"\"" + source + L"\""));
    ASSERT_NE(program.WaitForWindow(), nullptr);
    // Until the import has written the last waypoint the pipe gave; then it waits for more.
    const std::wstring written = ImportWritePath(list);
    const DWORD begin = GetTickCount();
    while (!HoldsName(written, L"HV4999") && GetTickCount() - begin < 30000)
        Sleep(20);
    ASSERT_TRUE(HoldsName(written, L"HV4999")) << "the import did not read the pipe";

    const DWORD closed = GetTickCount();
    program.Close();
    const long code = program.WaitForExit(20000);
    const DWORD took = GetTickCount() - closed;
    stalled.Release();
    EXPECT_EQ(code, 0) << "the exit waited for the stalled source";
    std::printf("exit took %lu ms after the close\n", static_cast<unsigned long>(took));

    const TourBytes after = ReadBytes(walk);
    bool ended = false;
    for (size_t at = start.size(); at + 4 <= after.size(); at += 4)
        ended = ended || WordAt(after, static_cast<int64_t>(at)) == kTagRecordingEnd;
    EXPECT_TRUE(ended) << "the recording has no RecordingEnd";
    const auto now = importtest::ReadImported(list);
    EXPECT_TRUE(now.walked);
    EXPECT_TRUE(ReadBytes(list) == start || !now.waypoints.empty());
    e2e::DeleteSettings();
}

}  // namespace
