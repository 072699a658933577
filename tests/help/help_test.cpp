/*
 * Checks which program, with which arguments, a help command ends up starting. The fixture points
 * the registry's browser and PDF associations at made-up programs and installs hooks that capture
 * launches and messages, so a test issues a command or calls a function and then compares what was
 * captured. Dialogs are answered from a hook that posts the closing command, because the call that
 * opens the box does not return before it is closed. The hooks, the language and the registry keys
 * are shared by the whole process and have to be put back after each test. Two further tests read
 * the built manuals from disk and are skipped where these do not exist.
 */
#include <windows.h>
#include <shellapi.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/help_text.h"
#include "base/language.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "resources/resource_ids.h"
#include "tests/support/screenshot_png.h"
#include "tools/process_windows.h"
#include "ui/commands.h"
#include "ui/help.h"

namespace {

// Cuts each wide character down to one char, which is exact for ASCII only. It serves trace and
// failure output, so it must not be used where the text itself is compared.
std::string Narrow(const std::wstring &s)
{
    return std::string(s.begin(), s.end());
}

// Sets the default value of a key under HKEY_CLASSES_ROOT for one test (or removes the key)
// and puts back what was there.
class ClassesDefault {
public:
    // Takes the snapshot and changes nothing, so it has to run before the first Set or Remove on
    // the same key.
    explicit ClassesDefault(std::wstring subKey) : subKey_(std::move(subKey))
    {
        HKEY key = nullptr;
        existed_ = RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey_.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (existed_) {
            wchar_t value[1024] = L"";
            // One character is held back from the size so that the last element of the zeroed
            // buffer stays a terminator. The registry may return a string stored without one. Up
            // to 1023 characters fit.
            DWORD bytes = sizeof value - sizeof(wchar_t);
            if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(value), &bytes) ==
                ERROR_SUCCESS)
                old_ = value;
            RegCloseKey(key);
        }
    }
    // Puts back the old default value, or deletes the key if it was not there at construction. For
    // example, where no .pdf key existed, the one written by the test is removed again with
    // everything below it.
    ~ClassesDefault()
    {
        if (existed_ && old_)
            Set(*old_);
        else if (!existed_)
            Remove();
    }
    // Creates the key together with any missing parents, or opens the one that is there, so it
    // also works after Remove. The assertion leaves only this function: the calling test goes on,
    // marked as failed.
    void Set(const std::wstring &value, DWORD type = REG_SZ)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, subKey_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                                  nullptr),
                  ERROR_SUCCESS);
        // The size is in bytes and includes the terminator. An empty string is therefore written
        // as a value of 2 bytes, which differs from having no key at all.
        RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE *>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }
    // Deletes the key with all its subkeys. The result is ignored, so removing a key that is
    // already gone does no harm.
    void Remove() { RegDeleteTreeW(HKEY_CLASSES_ROOT, subKey_.c_str()); }

private:
    std::wstring subKey_;
    // Tells a key that was absent, which must be deleted again, from one that must stay.
    bool existed_ = false;
    // Stays empty when the key was absent or its default value could not be read.
    std::optional<std::wstring> old_;
};

constexpr const wchar_t *kBrowser = L"C:\\Program Files\\Test Browser\\browser.exe";
constexpr const wchar_t *kViewer = L"C:\\Program Files\\Test Viewer\\viewer.exe";
// Ends in a backslash because file names are appended to it directly.
constexpr const wchar_t *kFolder = L"C:\\Program Files\\Halvern\\";

// Makes a file that is merely present. Four bytes are enough, since launches are recorded and no
// viewer ever opens it. CREATE_ALWAYS replaces an existing file, so the cases of a test can call
// this repeatedly, and the handle is closed so that the file can be deleted later.
void WritePlaceholder(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, "%PDF", 4, &written, nullptr);
    CloseHandle(file);
}

// A registered browser and PDF viewer in the test prefix, the launches and messages recorded
// instead of started or shown, and the program folder set, with both PDF manuals in it.
class HelpTest : public ::testing::Test {
protected:
    // The folder has to come first, as creating a file in a missing folder fails. If the folder is
    // left over from before, CreateDirectoryW fails and the setup simply carries on with it.
    void SetUp() override
    {
        CreateDirectoryW(kFolder, nullptr);
        for (const wchar_t *manual : {kManualEnglish, kManualGerman})
            WritePlaceholder(std::wstring(kFolder) + manual);
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            messages_.push_back(m);
            return IDOK;
        });
        // The stored text is "C:\Program Files\Test Browser\browser.exe" -new "%1" with its
        // quotes. This is where the " -new " at the start of the expected browser arguments comes
        // from.
        browser_.Set(L"\"" + std::wstring(kBrowser) + L"\" -new \"%1\"");
        // The lookup has two steps: .pdf names a file class, and the open command of that class
        // names the viewer. Tests break either link to take the viewer away.
        pdf_.Set(L"HalvernTest.PdfFile");
        viewerCommand_.Set(L"\"" + std::wstring(kViewer) + L"\" \"%1\"");
        RawAppConfig().moduleDirectory = kFolder;
        // Shell launches answer with the result the test has chosen, all others with success. The
        // hook holds a pointer to the fixture, so TearDown must clear it before the fixture is
        // destroyed.
        SetLaunchHook([this](const LaunchRequest &r) -> INT_PTR {
            launches_.push_back(r);
            return r.viaShell ? shellResult_ : TRUE;
        });
    }
    // Clears the hooks first, since they refer to the fixture or to locals of a test that has
    // ended. The registry is not restored here but in the destructors of the ClassesDefault
    // members, which run afterwards.
    void TearDown() override
    {
        SetLaunchHook({});
        SetDialogOpenedHook({});
        ui::SetMessageHook({});
        UseLanguage(L"");
        // RemoveDirectoryW deletes empty folders only, so the files have to go first. The HTML
        // copies exist after some tests only, and a failed DeleteFileW for a missing one does not
        // matter.
        for (const wchar_t *manual : {kManualEnglish, kManualGerman}) {
            DeleteFileW((std::wstring(kFolder) + manual).c_str());
            DeleteFileW((std::wstring(kFolder) + ManualHtmlName(manual)).c_str());
        }
        RemoveDirectoryW(kFolder);
    }
    // Setting the code alone is not enough, the record has to be applied as well. In these tests
    // an empty code gives the English texts and "DEU" the German ones.
    static void UseLanguage(const wchar_t *code)
    {
        LanguageRecord().code = code;
        ApplyLanguage(LanguageRecord());
    }

    // These snapshots are taken while the fixture is constructed, before SetUp writes to the same
    // keys.
    ClassesDefault browser_{L"http\\Shell\\Open\\Command"};
    ClassesDefault pdf_{L".pdf"};
    ClassesDefault viewerCommand_{L"HalvernTest.PdfFile\\Shell\\Open\\Command"};
    // Writing the open command also creates the class key and the levels between. This member is
    // there to remove that whole branch, which deleting the Command key alone would leave behind.
    // Being declared last of the four, it is destroyed first, and the later Remove for the command
    // then finds nothing left.
    ClassesDefault viewerClass_{L"HalvernTest.PdfFile"};
    std::vector<LaunchRequest> launches_;
    std::vector<ui::MessageRecord> messages_;
    // What a shell launch returns. By the ShellExecute convention a value above 32 means started,
    // so 42 is a success and error codes such as SE_ERR_FNF (2) are failures.
    INT_PTR shellResult_ = 42;
};

TEST(BrowserCommand, SplitsTheShellCommandIntoProgramAndArguments)
{
    const std::wstring url = L"https://halvern.example.org/";
    struct Case {
        const char *name;
        const wchar_t *command;
        const wchar_t *exe;
        const wchar_t *commandLine;
    };
    // The arguments start with a blank, and the URL takes the place of the placeholder without its
    // quotes, or is appended when there is none. In the -profile case the quoted path drops out
    // while the blanks on both sides of it stay, which gives the two blanks before -url.
    const Case cases[] = {
        {"quoted path, -new and the quoted placeholder", L"\"C:\\Program Files\\B\\b.exe\" -new \"%1\"",
         L"C:\\Program Files\\B\\b.exe", L" -new https://halvern.example.org/"},
        {"plain path and a bare placeholder", L"C:\\B\\b.exe %1", L"C:\\B\\b.exe", L" https://halvern.example.org/"},
        {"quoted path alone", L"\"C:\\B\\b.exe\"", L"C:\\B\\b.exe", L" https://halvern.example.org/"},
        {"plain path alone", L"C:\\B\\b.exe", L"C:\\B\\b.exe", L" https://halvern.example.org/"},
        {"quoted stretches among the arguments are left out",
         L"\"C:\\B\\b.exe\" -profile \"C:\\my profile\" -url \"%1\"", L"C:\\B\\b.exe",
         L" -profile  -url https://halvern.example.org/"},
        {"trailing blanks after the placeholder", L"\"C:\\B\\b.exe\" -nohome \"%1\"  ", L"C:\\B\\b.exe",
         L" -nohome https://halvern.example.org/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BrowserCommand got = ParseBrowserCommand(c.command, url);
        EXPECT_EQ(got.exePath, c.exe) << Narrow(got.exePath);
        EXPECT_EQ(got.commandLine, c.commandLine) << Narrow(got.commandLine);
    }
}

TEST_F(HelpTest, FindBrowserReadsTheRegisteredCommandAndFallsBackToIexplore)
{
    std::wstring exe;
    // The same string goes in as the URL and comes out as the complete arguments.
    std::wstring commandLine = L"https://halvern.example.org/forum/";
    FindBrowser(exe, commandLine);
    EXPECT_EQ(exe, kBrowser);
    EXPECT_EQ(commandLine, L" -new https://halvern.example.org/forum/");

    // A missing key and a key with an empty command must lead to the same fallback.
    for (bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "no http command" : "an empty http command");
        if (removed)
            browser_.Remove();
        else
            browser_.Set(L"");
        // The call before has overwritten the URL with its result, so it is set anew in each
        // round.
        commandLine = L"https://halvern.example.org/forum/";
        FindBrowser(exe, commandLine);
        EXPECT_EQ(exe, L"iexplore.exe");
        // The URL is an argument, not the first word, which a program reads as its own name.
        EXPECT_EQ(commandLine, L" https://halvern.example.org/forum/");
    }
}

TEST_F(HelpTest, FindPdfViewerFollowsTheFileClass)
{
    std::wstring exe;
    // Zero is the success value here, any other result means that no viewer was found.
    EXPECT_EQ(FindPdfViewer(exe), 0);
    EXPECT_EQ(exe, kViewer);
    viewerCommand_.Set(L"\"%SystemRoot%\\viewer.exe\" \"%1\"", REG_EXPAND_SZ);
    wchar_t root[MAX_PATH] = L"";
    // The expected path is built from this process's own environment, so the check does not depend
    // on where Windows is installed.
    GetEnvironmentVariableW(L"SystemRoot", root, MAX_PATH);
    EXPECT_EQ(FindPdfViewer(exe), 0);
    EXPECT_EQ(exe, std::wstring(root) + L"\\viewer.exe") << "an expandable command is expanded";
    viewerCommand_.Remove();
    EXPECT_NE(FindPdfViewer(exe), 0) << "a class without an open command";
    pdf_.Remove();
    EXPECT_NE(FindPdfViewer(exe), 0) << "no .pdf association";
}

// Context help chooses a topic; the viewer's parameters name the manual of the language.
TEST_F(HelpTest, ContextHelpOpensTheManualOfTheLanguageAtTheChosenTopic)
{
    // The ways to answer the dialog: two that open the chosen topic and two that must launch
    // nothing.
    enum class Action { ShowHelp, DoubleClick, Cancel, Enter };
    struct Case {
        const char *name;
        const wchar_t *language;
        int topic;
        Action action;
        const wchar_t *listText;
        const wchar_t *parameters;  // null: nothing is launched
    };
    // The rows tie a list index to its text and to the destination passed to the viewer. Index 16,
    // for instance, is the question about recording a tour and must come out as
    // nameddest=tourrecording in both languages, with only the file name changing.
    const Case cases[] = {
        {"English, Show help", L"", 16, Action::ShowHelp, L"How do I record a tour?",
         L"/A \"nameddest=tourrecording\" \"C:\\Program Files\\Halvern\\Halvern_UserManual.pdf\""},
        {"German, Show help", L"DEU", 16, Action::ShowHelp, L"Wie zeichne ich eine Tour auf?",
         L"/A \"nameddest=tourrecording\" \"C:\\Program Files\\Halvern\\Halvern_Benutzerhandbuch.pdf\""},
        {"double click on the first topic", L"", 0, Action::DoubleClick, L"How do I install Halvern?",
         L"/A \"nameddest=installation\" \"C:\\Program Files\\Halvern\\Halvern_UserManual.pdf\""},
        {"Cancel", L"", 5, Action::Cancel, L"How do I use the 'Satellites view'?", nullptr},
        {"Enter ends it like Cancel", L"", 5, Action::Enter, L"How do I use the 'Satellites view'?", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UseLanguage(c.language);
        launches_.clear();
        int opened = 0;
        // Runs while the dialog is being set up, so it can inspect and change the list but must
        // leave the answer to a posted message. The captured locals stay valid because the dialog
        // is closed before DispatchCommand returns.
        SetDialogOpenedHook([&](HWND dialog, UINT id) {
            if (id != IDD_CONTEXT_HELP)
                return;
            ++opened;
            HWND list = GetDlgItem(dialog, IDC_HELP_TOPICS);
            EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 18);
            EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1) << "the second topic is preselected";
            // LB_SETCURSEL sends no LBN_SELCHANGE to the dialog, so the choice counts only if the
            // dialog reads the selection from the list when it is answered.
            SendMessageW(list, LB_SETCURSEL, c.topic, 0);
            wchar_t text[256] = L"";
            SendMessageW(list, LB_GETTEXT, c.topic, reinterpret_cast<LPARAM>(text));
            EXPECT_STREQ(text, c.listText);
            switch (c.action) {
            case Action::ShowHelp:
                // Posted rather than sent: a sent message would be handled at once, with the
                // dialog still in its initialisation.
                PostMessageW(dialog, WM_COMMAND, IDC_SHOW_HELP, 0);
                break;
            case Action::DoubleClick:
                // Imitates the list box's own notification, with the control's id in the low word,
                // the event in the high word and the list's handle in lParam.
                PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_HELP_TOPICS, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
                break;
            case Action::Cancel:
                PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                break;
            case Action::Enter:
                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                break;
            }
        });
        DispatchCommand(IDM_CONTEXT_HELP, nullptr, IDM_CONTEXT_HELP, 0);
        // Needed above all for Cancel and Enter: if the dialog never came up, nothing would be
        // launched and those cases would pass without testing anything.
        EXPECT_EQ(opened, 1);
        if (!c.parameters) {
            EXPECT_TRUE(launches_.empty());
            continue;
        }
        // Has to stop the test on failure, since the lines below read the first element.
        ASSERT_EQ(launches_.size(), 1u);
        EXPECT_TRUE(launches_[0].viaShell);
        EXPECT_EQ(launches_[0].exePath, kViewer);
        EXPECT_EQ(launches_[0].parameters, c.parameters) << Narrow(launches_[0].parameters);
    }
}

// When no viewer can be started, the web copy of the manual opens in the browser.
TEST_F(HelpTest, ManualFallsBackToTheWebCopyWithTheTopic)
{
    struct Case {
        const char *name;
        bool association;
        INT_PTR shellResult;
        const wchar_t *language;
        const char *topic;
        const wchar_t *commandLine;
    };
    // SetUp has put both PDFs in the program folder but no HTML copy, so the web address is what
    // remains once the viewer fails. A topic becomes the fragment after #.
    const Case cases[] = {
        {"no PDF association", false, 42, L"", "tourrecording",
         L" -new https://halvern.example.org/download/Halvern_UserManual.pdf#tourrecording"},
        {"the viewer does not start", true, SE_ERR_FNF, L"", "addingpoi",
         L" -new https://halvern.example.org/download/Halvern_UserManual.pdf#addingpoi"},
        {"German, no association", false, 42, L"DEU", "manager",
         L" -new https://halvern.example.org/download/Halvern_Benutzerhandbuch.pdf#manager"},
        {"without a topic no #", false, 42, L"", nullptr,
         L" -new https://halvern.example.org/download/Halvern_UserManual.pdf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UseLanguage(c.language);
        if (c.association)
            pdf_.Set(L"HalvernTest.PdfFile");
        else
            pdf_.Remove();
        // SE_ERR_FNF is below the limit of 32, so the recorded viewer launch counts as failed and
        // the browser has to follow it.
        shellResult_ = c.shellResult;
        launches_.clear();
        OpenManual(c.topic);
        ASSERT_FALSE(launches_.empty());
        // The browser launch comes last: it is the second entry when a viewer was tried before it,
        // otherwise the only one.
        const LaunchRequest &last = launches_.back();
        EXPECT_FALSE(last.viaShell);
        EXPECT_EQ(last.exePath, kBrowser);
        EXPECT_EQ(last.parameters, c.commandLine) << Narrow(last.parameters);
        EXPECT_EQ(launches_.size(), c.association ? 2u : 1u) << "the viewer is tried first when there is one";
    }
}

// Without a PDF manual or a viewer that starts, the HTML copy beside the program opens in the
// browser at the topic's anchor, and the user is told; with both, only the PDF opens.
TEST_F(HelpTest, ManualOpensAsPdfAtItsDestinationOrAsTheHtmlCopyAtItsAnchor)
{
    struct Case {
        const char *name;
        const wchar_t *language;
        bool pdfBuilt;
        bool viewer;
        INT_PTR shellResult;
        bool htmlBuilt;
        const char *topic;
        // Not the same as the viewer being registered: without a PDF on disk a registered viewer
        // must not be started, as in the third case.
        bool pdfTried;
        const wchar_t *browserLine;  // null: the browser is not started
        const wchar_t *toldAbout;    // null: no message
    };
    const Case cases[] = {
        {"PDF and viewer: the PDF at its named destination", L"", true, true, 42, true, "tourrecording", true, nullptr,
         nullptr},
        {"no PDF built, no viewer: the HTML copy at the anchor", L"", false, false, 42, true, "tourrecording", false,
         L" -new file:///C:/Program%20Files/Halvern/Halvern_UserManual.html#tourrecording",
         L"C:\\Program Files\\Halvern\\Halvern_UserManual.html"},
        {"no PDF built, a viewer: the viewer is not started", L"", false, true, 42, true, "manager", false,
         L" -new file:///C:/Program%20Files/Halvern/Halvern_UserManual.html#manager",
         L"C:\\Program Files\\Halvern\\Halvern_UserManual.html"},
        {"the viewer does not start", L"", true, true, SE_ERR_NOASSOC, true, "options", true,
         L" -new file:///C:/Program%20Files/Halvern/Halvern_UserManual.html#options",
         L"C:\\Program Files\\Halvern\\Halvern_UserManual.html"},
        {"German, at its start", L"DEU", false, false, 42, true, nullptr, false,
         L" -new file:///C:/Program%20Files/Halvern/Halvern_Benutzerhandbuch.html",
         L"C:\\Program Files\\Halvern\\Halvern_Benutzerhandbuch.html"},
        {"nothing beside the program: the web copy", L"", false, false, 42, false, "manager", false,
         L" -new https://halvern.example.org/download/Halvern_UserManual.pdf#manager",
         L"https://halvern.example.org/download/Halvern_UserManual.pdf#manager"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UseLanguage(c.language);
        // Both names depend on the current language, so they are fetched after UseLanguage.
        const std::wstring pdf = std::wstring(kFolder) + ManualFileName();
        const std::wstring html = std::wstring(kFolder) + ManualHtmlName(ManualFileName());
        // Files and association are set or removed in every round, because what the previous case
        // left would otherwise decide this one. The last case, for example, needs the HTML copy
        // from the earlier English cases gone.
        if (c.pdfBuilt)
            WritePlaceholder(pdf);
        else
            DeleteFileW(pdf.c_str());
        if (c.htmlBuilt)
            WritePlaceholder(html);
        else
            DeleteFileW(html.c_str());
        if (c.viewer)
            pdf_.Set(L"HalvernTest.PdfFile");
        else
            pdf_.Remove();
        shellResult_ = c.shellResult;
        launches_.clear();
        messages_.clear();
        OpenManual(c.topic);

        const LaunchRequest *shell = nullptr;
        const LaunchRequest *browser = nullptr;
        // Sorts the launches into the two kinds and keeps the last of each. The pointers stay
        // valid because nothing is added to the list after OpenManual has returned.
        for (const LaunchRequest &r : launches_)
            (r.viaShell ? shell : browser) = &r;
        EXPECT_EQ(shell != nullptr, c.pdfTried);
        if (shell && c.topic) {
            EXPECT_EQ(shell->parameters, ManualParameters(c.topic, kFolder, ManualFileName()));
        }
        if (c.browserLine) {
            ASSERT_NE(browser, nullptr);
            EXPECT_EQ(browser->exePath, kBrowser);
            EXPECT_EQ(browser->parameters, c.browserLine) << Narrow(browser->parameters);
        } else {
            EXPECT_EQ(browser, nullptr);
        }
        if (c.toldAbout) {
            ASSERT_EQ(messages_.size(), 1u);
            // Only the path or address is looked for, so the wording around it can change freely.
            EXPECT_NE(messages_[0].text.find(c.toldAbout), std::wstring::npos) << Narrow(messages_[0].text);
        } else {
            EXPECT_TRUE(messages_.empty());
        }
    }
}

// The help boxes of the Options and the GPS Settings open at the top of their text with
// nothing selected.
TEST(HelpText, OpensAtTheTopWithNothingSelected)
{
    struct Case {
        const char *name;
        // The box joins the texts of all ids from first to last. Both are the same id where a
        // single text is shown.
        UINT caption, first, last;
    };
    const Case cases[] = {
        {"GPS Settings help, the longest", IDS_HELP_GPS_CAPTION, IDS_HELP_GPS_AUTO_CONFIG, IDS_HELP_GPS_STATIC_NAV},
        {"Options help", IDS_HELP_INFO_BAR_CAPTION, IDS_HELP_INFO_BAR, IDS_HELP_INFO_BAR},
    };
    // Read once the dialog is up and its focus placed: the hook runs inside WM_INITDIALOG.
    struct Seen {
        // The starting values are ones the checks below reject, so a timer that never ran cannot
        // look like a success.
        bool opened = false;
        DWORD start = 1, end = 1;
        LRESULT lines = 0, firstVisible = -1;
        bool focusInBox = true;
        const wchar_t *picture = nullptr;
        HWND dialog = nullptr;
    };
    // Static because the timer callback is a plain function pointer and cannot capture anything.
    static Seen seen;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        seen = Seen{};
        seen.picture = c.first == IDS_HELP_GPS_AUTO_CONFIG ? L"help_text_gps_settings" : nullptr;
        SetDialogOpenedHook([](HWND dialog, UINT id) {
            if (id != IDD_HELP_TEXT)
                return;
            seen.opened = true;
            seen.dialog = dialog;
            // A timer without a window is delivered by whatever message loop is running, here the
            // dialog's own. It thus fires after initialisation is over, when the focus and scroll
            // position are final.
            SetTimer(nullptr, 0, 1, [](HWND, UINT, UINT_PTR timer, DWORD) {
                // Stopped at once, as a timer repeats until it is killed and the box is to be read
                // a single time.
                KillTimer(nullptr, timer);
                HWND box = GetDlgItem(seen.dialog, IDC_HELP_TEXT);
                SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&seen.start), reinterpret_cast<LPARAM>(&seen.end));
                seen.lines = SendMessageW(box, EM_GETLINECOUNT, 0, 0);
                seen.firstVisible = SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0);
                seen.focusInBox = GetFocus() == box;
                if (seen.picture) {
                    UpdateWindow(seen.dialog);
                    RedrawWindow(seen.dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                    GdiFlush();
                    screenshots::SaveWindow(seen.dialog, seen.picture, screenshots::Source::Window);
                }
                // Closes the box, which lets ShowHelpTextJoined return to the checks.
                PostMessageW(seen.dialog, WM_COMMAND, IDOK, 0);
            });
        });
        ShowHelpTextJoined(c.caption, c.first, c.last, nullptr);
        // There is no fixture here to clear the hook, and a hook left behind would act in later
        // tests.
        SetDialogOpenedHook({});
        EXPECT_TRUE(seen.opened);
        EXPECT_EQ(seen.start, 0u);
        EXPECT_EQ(seen.end, 0u) << "nothing selected";
        // Shows that there is text in the box at all; an empty one would be at its top in any
        // case.
        EXPECT_GT(seen.lines, 3);
        EXPECT_EQ(seen.firstVisible, 0) << "at the top";
        EXPECT_FALSE(seen.focusInBox);
    }
}

// The built HTML copies carry an anchor for every topic of the list.
TEST(ManualDestinations, EveryTopicOfTheListIsAnAnchorOfBothHtmlCopies)
{
    const std::wstring folder = RunningProgramFolder();
    for (const wchar_t *manual : {kManualEnglish, kManualGerman}) {
        SCOPED_TRACE(Narrow(manual));
        HANDLE file = CreateFileW((folder + ManualHtmlName(manual)).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        // Skipping returns from the whole test, so one missing manual also leaves the other
        // unchecked.
        if (file == INVALID_HANDLE_VALUE)
            GTEST_SKIP() << "the manuals are not built here (no groff)";
        std::string text(GetFileSize(file, nullptr), '\0');
        DWORD read = 0;
        ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
        CloseHandle(file);
        ASSERT_EQ(read, text.size());
        for (size_t i = 0; i < kHelpTopicCount; ++i) {
            // The closing quote is part of the search text, so a name that is merely the beginning
            // of another one does not count as found.
            const std::string anchor = std::string("<a name=\"") + HelpTopicDestination(i) + "\">";
            EXPECT_NE(text.find(anchor), std::string::npos) << HelpTopicDestination(i);
        }
    }
}

TEST_F(HelpTest, HelpMenuCommandsStartTheViewerOrTheBrowser)
{
    struct Case {
        const char *name;
        UINT command;
        bool viaShell;
        const wchar_t *exe;
        const wchar_t *parameters;
    };
    // The manual is opened without a topic, so its arguments are just the quoted path, with no /A
    // part. The two web pages go to the browser directly instead of through the shell.
    const Case cases[] = {
        {"the user manual passes no named destination", IDM_USER_MANUAL, true, kViewer,
         L"\"C:\\Program Files\\Halvern\\Halvern_UserManual.pdf\""},
        {"forum", IDM_FORUM, false, kBrowser, L" -new https://halvern.example.org/forum/"},
        {"home page", IDM_WEB_PAGE, false, kBrowser, L" -new https://halvern.example.org/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        launches_.clear();
        DispatchCommand(c.command, nullptr, c.command, 0);
        ASSERT_EQ(launches_.size(), 1u);
        EXPECT_EQ(launches_[0].viaShell, c.viaShell);
        EXPECT_EQ(launches_[0].exePath, c.exe);
        EXPECT_EQ(launches_[0].parameters, c.parameters) << Narrow(launches_[0].parameters);
    }
}

// The list's destinations are the ones the built manuals carry (next to this test, as next
// to the program).
TEST(ManualDestinations, EveryTopicOfTheListIsADestinationOfBothManuals)
{
    const std::wstring folder = RunningProgramFolder();
    for (const wchar_t *manual : {kManualEnglish, kManualGerman}) {
        SCOPED_TRACE(Narrow(manual));
        HANDLE file = CreateFileW((folder + manual).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        if (file == INVALID_HANDLE_VALUE)
            GTEST_SKIP() << "the manuals are not built here (no groff)";
        std::string pdf(GetFileSize(file, nullptr), '\0');
        DWORD read = 0;
        ReadFile(file, pdf.data(), static_cast<DWORD>(pdf.size()), &read, nullptr);
        CloseHandle(file);
        ASSERT_EQ(read, pdf.size());
        for (size_t i = 0; i < kHelpTopicCount; ++i) {
            // Searches the raw bytes of the file, so the names must stand in it uncompressed. The
            // slash before and the blank and bracket after make sure that the whole name matches.
            const std::string name = std::string("/") + HelpTopicDestination(i) + " [";
            EXPECT_NE(pdf.find(name), std::string::npos) << "topic " << i << " " << HelpTopicDestination(i);
        }
    }
    // One past the last index gives null, so a caller can rely on that as the end of the list.
    EXPECT_EQ(HelpTopicDestination(kHelpTopicCount), nullptr);
}

}  // namespace
