// Field notes: the lines byte for byte, the file they go to, the found caches read back, the
// commands of the views and menus, and the target choice passing over found caches.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/file_dialog.h"
#include "base/message.h"
#include "resources/resource_ids.h"
#include "tests/support/files.h"
#include "tours/field_notes.h"
#include "tours/field_notes_file.h"
#include "gps/nmea_log_file.h"
#include "ui/field_notes_commands.h"
#include "ui/nmea_log_command.h"
#include "views/field_note_menu.h"
#include "views/roadbook.h"
#include "views/target_choice.h"

namespace {

// The bytes of an ASCII text as UTF-16 LE, built by hand.
std::string Ascii16(const std::string &text)
{
    // Each ASCII character gets a zero as its high byte, 'G' becoming 47 00. EncodeUtf16Le is not
    // used, so an error in it cannot hide on both sides of a comparison. No byte order mark is
    // added; callers put FF FE in front.
    std::string out;
    for (char c : text) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

std::string FileText(const std::wstring &path)
{
    const TourBytes bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// label becomes part of the test's name, so it must be unique and hold no spaces.
struct LineCase {
    const char *label;
    const wchar_t *name;
    FieldNoteTime utc;
    FieldNoteKind kind;
    const wchar_t *text;
    const wchar_t *line;
};

class FieldNoteLine : public testing::TestWithParam<LineCase> {};

}  // namespace

TEST_P(FieldNoteLine, IsFormattedAsTheSitesReadIt)
{
    const LineCase &c = GetParam();
    EXPECT_EQ(FormatFieldNoteLine(FieldNoteCacheCode(c.name), c.utc, c.kind, c.text), c.line);
}

// A title that starts with GC and further letters or digits is cut to that code in capitals:
// gc12abc becomes GC12ABC. Without a code, as in GC Mill, the whole title is used, minus quotes
// and commas, which would break the unquoted first field. In the quoted text a quote is doubled,
// and a carriage return with its line feed gives one space, not two.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldNoteLine,
    testing::Values(
        LineCase{"Plain", L"GC1A2B3", {2027, 1, 3, 12, 34}, FieldNoteKind::Found, L"TFTC",
                 L"GC1A2B3,2027-01-03T12:34Z,Found it,\"TFTC\"\r\n"},
        LineCase{"CodeBeforeTheTitleAndUmlauts", L"GC5XYZ M\u00fchle am Bach", {2027, 2, 28, 7, 5},
                 FieldNoteKind::DidNotFind, L"Bei der M\u00fchle gesucht, Dose weg",
                 L"GC5XYZ,2027-02-28T07:05Z,Didn't find it,\"Bei der M\u00fchle gesucht, Dose weg\"\r\n"},
        LineCase{"QuotesDoubledAndANameWithoutCode", L"Blue \"Lagoon\", north", {2026, 12, 31, 23, 59},
                 FieldNoteKind::Note, L"He said \"hi\"",
                 L"Blue Lagoon north,2026-12-31T23:59Z,Write note,\"He said \"\"hi\"\"\"\r\n"},
        LineCase{"LineBreaksBecomeSpaces", L"gc12abc", {2027, 10, 9, 0, 0}, FieldNoteKind::Found,
                 L"one\r\ntwo\nthree\r", L"GC12ABC,2027-10-09T00:00Z,Found it,\"one two three \"\r\n"},
        LineCase{"CharacterBeyondTheBmp", L"GC77", {2027, 6, 1, 9, 8}, FieldNoteKind::Found,
                 L"\U0001F600 found", L"GC77,2027-06-01T09:08Z,Found it,\"\U0001F600 found\"\r\n"},
        LineCase{"GcAloneIsNoCode", L"GC Mill", {2027, 1, 3, 1, 2}, FieldNoteKind::Found, L"",
                 L"GC Mill,2027-01-03T01:02Z,Found it,\"\"\r\n"}),
    [](const testing::TestParamInfo<LineCase> &info) { return std::string(info.param.label); });

TEST(FieldNoteBytes, Utf16LittleEndianWithTheMarkAndSurrogatePairs)
{
    // The length 12 is needed because the text holds zero bytes, at which a plain literal would
    // end. U+1F600 less 10000 hex is F600: its upper ten bits, 3D, give D83D and the lower ten,
    // 200, give DE00, each stored low byte first.
    const std::string expected("\xFF\xFE\xC4\x00\x3D\xD8\x00\xDE\x0D\x00\x0A\x00", 12);
    EXPECT_EQ(EncodeUtf16Le(L"\u00c4\U0001F600\r\n", true), expected);
    EXPECT_EQ(EncodeUtf16Le(L"\u00c4", false), std::string("\xC4\x00", 2));
}

TEST(FieldNoteTimes, LocalWinterAndSummerTimesBecomeUtc)
{
    // Central European time: +1 h in winter, +2 h from the last Sunday of March to the last
    // Sunday of October.
    TIME_ZONE_INFORMATION zone = {};
    // Windows counts UTC as local time plus bias, so the minutes are negative east of Greenwich.
    // The daylight bias is added on top: 13:34 becomes 12:34 in January and 11:34 in July. Giving
    // the zone here keeps the result independent of the machine's own.
    zone.Bias = -60;
    zone.DaylightBias = -60;
    // Year 0 makes this a yearly rule: month 10, weekday 0 for Sunday, day 5 for the last one in
    // the month, hour 3.
    zone.StandardDate = {0, 10, 0, 5, 3, 0, 0, 0};
    zone.DaylightDate = {0, 3, 0, 5, 2, 0, 0, 0};
    // The third case crosses midnight, so the hour taken off also changes day, month and year.
    struct {
        SYSTEMTIME local;
        const wchar_t *line;
    } cases[] = {
        {{2027, 1, 0, 3, 13, 34, 0, 0}, L"GC1,2027-01-03T12:34Z,Found it,\"\"\r\n"},
        {{2027, 7, 0, 15, 13, 34, 0, 0}, L"GC1,2027-07-15T11:34Z,Found it,\"\"\r\n"},
        {{2027, 1, 0, 1, 0, 30, 0, 0}, L"GC1,2026-12-31T23:30Z,Found it,\"\"\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFieldNoteLine(L"GC1", FieldNoteTimeFromLocal(c.local, &zone), FieldNoteKind::Found, L""),
                  c.line);
}

TEST(FoundCodes, OnlyFoundLinesCountAndBadLinesAreSkipped)
{
    // gc3 counts although it is in small letters and its text holds commas and quotes. GC4 does
    // not, since the third field must match as a whole. GC5 counts without a line end.
    const std::wstring text = L"GC1,2027-01-03T12:34Z,Found it,\"a\"\r\n"
                              L"GC2,2027-01-03T12:35Z,Didn't find it,\"b\"\r\n"
                              L"gc3,2027-01-03T12:36Z,Found it,\"c, with \"\"Found it\"\"\"\r\n"
                              L"garbage without commas\r\n"
                              L"GC4,2027-01-03T12:37Z,Found itself,\"no\"\r\n"
                              L"GC5,2027-01-03T12:38Z,Found it,\"last line without end\"";
    EXPECT_EQ(FoundCacheCodes(EncodeUtf16Le(text, true)), (std::set<std::wstring>{L"GC1", L"GC3", L"GC5"}));
    EXPECT_EQ(FoundCacheCodes(EncodeUtf16Le(text, false)), (std::set<std::wstring>{L"GC1", L"GC3", L"GC5"}));
    EXPECT_TRUE(FoundCacheCodes(std::string("\xFF\xFE\x41", 3)).empty());
    const std::set<std::wstring> found{L"GC3"};
    EXPECT_TRUE(IsFoundCache(found, L"gc3 The Mill"));
    // Codes are compared whole: GC3 is only the beginning of GC33.
    EXPECT_FALSE(IsFoundCache(found, L"GC33"));
}

// The first search folder is a fresh temporary folder; messages and dialogs are answered.
class FieldNotesFile : public testing::Test {
protected:
    void SetUp() override
    {
        AppConfig &config = GetAppConfig();
        savedFolders_ = config.folderCount;
        savedFirst_ = config.folders[0];
        config.folderCount = 1;
        config.folders[0] = folder_.Path();
        // The found codes and the subject are global like the configuration and would otherwise
        // carry over from the test before.
        ResetFoundCaches();
        FieldNoteSubject().clear();
        // answer is read anew at each message, so a test can change the reply halfway.
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            messages.push_back(m);
            return answer;
        });
    }
    void TearDown() override
    {
        // The hooks refer to the fixture or to locals of the test body, so none may stay set after
        // the test.
        ui::SetMessageHook({});
        ui::SetFileDialogHook({});
        SetDialogOpenedHook(nullptr);
        SetFieldNoteMenuChooser({});
        AppConfig &config = GetAppConfig();
        config.folderCount = savedFolders_;
        config.folders[0] = savedFirst_;
        ResetFoundCaches();
    }
    std::wstring Path() const { return folder_.File(L"geocache_visits.txt"); }

    TempFolder folder_;
    std::vector<ui::MessageRecord> messages;
    int answer = IDOK;

private:
    int savedFolders_ = 0;
    std::wstring savedFirst_;
};

TEST_F(FieldNotesFile, TwoVisitsOfOneCacheAreTwoLinesAfterOneMark)
{
    // The mark is written with the first line only; the second call has to notice that the file is
    // already begun.
    ASSERT_TRUE(LogFieldNote(L"GC1A2B3 Old Mill", FieldNoteKind::DidNotFind, L"muggles", {2027, 1, 3, 12, 34}));
    ASSERT_TRUE(LogFieldNote(L"GC1A2B3 Old Mill", FieldNoteKind::Found, L"TFTC", {2027, 1, 4, 9, 0}));
    EXPECT_EQ(FileText(Path()), "\xFF\xFE" + Ascii16("GC1A2B3,2027-01-03T12:34Z,Didn't find it,\"muggles\"\r\n"
                                                     "GC1A2B3,2027-01-04T09:00Z,Found it,\"TFTC\"\r\n"));
    EXPECT_EQ(FoundCaches(), (std::set<std::wstring>{L"GC1A2B3"}));
}

TEST_F(FieldNotesFile, AppendKeepsWhatIsThereAndAMissingFolderWritesNothing)
{
    const std::string before = "\xFF\xFE" + Ascii16("GC9,2026-05-01T10:00Z,Found it,\"x\"\r\n");
    WriteBytes(Path(), TourBytes(before.begin(), before.end()));
    ASSERT_TRUE(LogFieldNote(L"GC8", FieldNoteKind::Note, L"y", {2027, 1, 3, 12, 34}));
    EXPECT_EQ(FileText(Path()), before + Ascii16("GC8,2027-01-03T12:34Z,Write note,\"y\"\r\n"));

    const std::wstring missing = folder_.File(L"gone\\geocache_visits.txt");
    EXPECT_FALSE(AppendFieldNoteLine(missing, L"GC1,x\r\n"));
    EXPECT_FALSE(FileExists(missing));
    GetAppConfig().folderCount = 0;
    EXPECT_FALSE(LogFieldNote(L"GC8", FieldNoteKind::Found, L"", {2027, 1, 3, 12, 34}));
}

TEST_F(FieldNotesFile, TheMenuLogsTheRowsCacheAndTheRoadbookMarksItFound)
{
    RoadbookEntry entry;
    entry.name = L"GC4711 Spring";
    EXPECT_EQ(WithFoundMark(entry, L"GC4711 Spring"), L"GC4711 Spring");

    UINT shown = 0;
    // The chooser stands in for the popup menu: it gets the finished menu and returns the command
    // a user would have picked.
    SetFieldNoteMenuChooser([&](HMENU menu) {
        shown = GetMenuItemCount(menu);
        return static_cast<UINT>(IDM_FIELD_NOTE_FOUND);
    });
    // The main window is not there: the chosen command is run by hand.
    OfferFieldNoteMenu(nullptr, POINT{0, 0}, *entry.name);
    EXPECT_EQ(shown, 3u);
    EXPECT_EQ(FieldNoteSubject(), L"GC4711 Spring");
    // OfferFieldNoteMenu left the cache in FieldNoteSubject. The command uses it up, which is why
    // the second call further down finds no subject and ends in a message.
    LogFieldNoteCommand(nullptr, FieldNoteKind::Found);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(FieldNoteSubject().empty());
    EXPECT_TRUE(EntryIsFound(entry));
    EXPECT_EQ(WithFoundMark(entry, L"GC4711 Spring"), L"\u221a GC4711 Spring");

    // Without a subject or a destination there is nothing to log.
    LogFieldNoteCommand(nullptr, FieldNoteKind::Found);
    ASSERT_EQ(messages.size(), 1u);
}

TEST_F(FieldNotesFile, AWrittenNoteTakesTheDialogsTextAndCancelWritesNothing)
{
    std::wstring prefilled;
    const wchar_t *typed = L"Log \"wet\", pen missing";
    bool press = true;
    // press is captured by reference, so changing it later makes the same hook cancel the second
    // dialog. The closing command is posted, not sent, so it is handled only after the hook has
    // returned.
    SetDialogOpenedHook([&](HWND dialog, UINT id) {
        if (id != IDD_FIELD_NOTE)
            return;
        prefilled = DialogItemText(dialog, IDC_FIELD_NOTE_TEXT);
        SetDlgItemTextW(dialog, IDC_FIELD_NOTE_TEXT, typed);
        PostMessageW(dialog, WM_COMMAND, press ? IDOK : IDCANCEL, 0);
    });
    FieldNoteSubject() = L"GC2222";
    LogFieldNoteCommand(nullptr, FieldNoteKind::Note);
    press = false;
    FieldNoteSubject() = L"GC3333";
    LogFieldNoteCommand(nullptr, FieldNoteKind::Note);

    // The dialog starts with the local time: "yyyy-mm-dd hh:mm ".
    ASSERT_EQ(prefilled.size(), 17u);
    // In the 17 characters the first hyphen follows the four-digit year, at 4, and the colon
    // follows date, space and hour, at 13.
    EXPECT_EQ(prefilled[4], L'-');
    EXPECT_EQ(prefilled[13], L':');
    const std::string text = FileText(Path());
    ASSERT_GT(text.size(), 2u);
    // Position 2 is the first place after the two bytes of the mark.
    EXPECT_EQ(text.find(Ascii16("GC2222,")), 2u);
    EXPECT_NE(text.find(Ascii16(",Write note,\"Log \"\"wet\"\", pen missing\"\r\n")), std::string::npos);
    EXPECT_EQ(text.find(Ascii16("GC3333")), std::string::npos);
    EXPECT_TRUE(FoundCaches().empty());
}

TEST_F(FieldNotesFile, ExportCopiesAndClearingAsksFirst)
{
    ASSERT_TRUE(LogFieldNote(L"GC1", FieldNoteKind::Found, L"", {2027, 1, 3, 12, 34}));
    const std::wstring target = folder_.File(L"upload.txt");
    ui::SetFileDialogHook([&](const ui::FileDialogRequest &r) {
        EXPECT_TRUE(r.save);
        return std::vector<std::wstring>{target};
    });
    ExportFieldNotesCommand(nullptr);
    EXPECT_EQ(FileText(target), FileText(Path()));

    // Answering no must leave both the file and the found codes; answering yes removes them
    // together, since the codes are read back from that file.
    answer = IDNO;
    ClearFieldNotesCommand(nullptr);
    EXPECT_TRUE(FileExists(Path()));
    EXPECT_EQ(FoundCaches().size(), 1u);
    answer = IDYES;
    ClearFieldNotesCommand(nullptr);
    EXPECT_FALSE(FileExists(Path()));
    EXPECT_TRUE(FoundCaches().empty());
    // Nothing left to export or clear: said so, no dialog.
    messages.clear();
    ExportFieldNotesCommand(nullptr);
    ClearFieldNotesCommand(nullptr);
    EXPECT_EQ(messages.size(), 2u);
}

TEST_F(FieldNotesFile, RecordNmeaLogSwitchesALogInTheFirstFolderOnAndOff)
{
    ToggleNmeaLogCommand(nullptr);
    ASSERT_TRUE(NmeaLogRecording());
    // 8 is the length of the text without its terminating zero.
    RecordNmeaLine("$GPGGA,1", 8);
    ToggleNmeaLogCommand(nullptr);
    EXPECT_FALSE(NmeaLogRecording());
    // The log's file name is not known beforehand, so it is looked up by pattern; the first match
    // is enough, as the folder is new for this test.
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(folder_.File(L"nmea-*.log").c_str(), &found);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FindClose(h);
    EXPECT_NE(FileText(folder_.File(found.cFileName)).find(" $GPGGA,1\r\n"), std::string::npos);
    EXPECT_TRUE(messages.empty());

    GetAppConfig().folderCount = 0;
    ToggleNmeaLogCommand(nullptr);
    EXPECT_FALSE(NmeaLogRecording());
    EXPECT_EQ(messages.size(), 1u);
}
