/*
 * Opens the user manual, at a topic if one is given, and the product's web pages. OpenManual goes
 * down a chain of fallbacks from the local PDF to the local HTML copy to the web copy, and the
 * context help dialog feeds it with a topic chosen by index. The programs to start are found by
 * reading shell commands from the registry and cutting them into program and arguments. Every
 * start ends in Launch, which hands the request to a hook if one is set and otherwise uses the
 * shell or a new process.
 */
#include "ui/help.h"

#include <objbase.h>
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "base/app_state.h"
#include "base/dialog_layout.h"
#include "base/language.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "resources/resource_ids.h"

namespace {

// In the order of the context help list. The manuals also carry "addingpoi", which their
// cross references use and no list entry leads to.
constexpr const char *kDestinations[kHelpTopicCount] = {
    "installation", "trackingview", "profileview", "roadbookview", "geocachingview", "satellitesview",
    "nmeaview",     "options",      "gpssettings", "manager",      "georeferencing", "destinationguide",
    "time2pos",     "enterpos",     "mvv",         "mvg",          "tourrecording",  "tourplanning",
};

LaunchHook &Hook()
{
    static LaunchHook hook;
    return hook;
}

INT_PTR Launch(const LaunchRequest &request)
{
    // The hook comes before both kinds of launch, and its return value is judged by the caller
    // like a real one.
    if (Hook())
        return Hook()(request);
    if (request.viaShell) {
        // The shell may hand the call to extensions that need COM on this thread.
        const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        const INT_PTR result = reinterpret_cast<INT_PTR>(ShellExecuteW(
            nullptr, L"open", request.exePath.c_str(), request.parameters.c_str(), nullptr, SW_SHOWNORMAL));
        // Success includes S_FALSE, COM already being initialised on this thread, which needs its
        // matching call too. A failure such as a different threading model must not be balanced.
        if (SUCCEEDED(com))
            CoUninitialize();
        return result;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // A bare program name ("iexplore.exe") is looked for along the search path: the process
    // call itself would look in the working folder only.
    std::wstring exe = request.exePath;
    // A name with a backslash, slash or colon counts as a path and is used as it stands; a bare
    // name that the search does not find stays bare.
    if (exe.find_first_of(L"\\/:") == std::wstring::npos) {
        wchar_t found[MAX_PATH] = L"";
        if (SearchPathW(nullptr, exe.c_str(), nullptr, MAX_PATH, found, nullptr))
            exe = found;
    }
    // CreateProcessW may write into its command line, so it gets a writable, terminated copy
    // instead of the string's own buffer.
    std::vector<wchar_t> commandLine(request.parameters.begin(), request.parameters.end());
    commandLine.push_back(L'\0');
    // The program is passed separately from the command line, so a path with blanks needs no
    // quotes here.
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                        nullptr, nullptr, &startup, &process))
        return FALSE;
    // The handles are not needed, as nobody waits for the program; closing them does not end it.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return TRUE;
}

// The default value of a key under HKEY_CLASSES_ROOT; false when it cannot be read.
bool ReadClassesDefault(const std::wstring &subKey, std::wstring &value)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    DWORD bytes = 0;
    // The first query fetches only type and size; a value that is not a string is refused before
    // any data is read.
    LONG result = RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &bytes);
    bool ok = result == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ);
    if (ok) {
        // Registry strings may lack their terminator, so one zeroed character is added and kept
        // out of the size offered: 10 bytes give a buffer of 6 characters, of which the query may
        // fill 5.
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>((buffer.size() - 1) * sizeof(wchar_t));
        ok = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &bytes) ==
             ERROR_SUCCESS;
        if (ok)
            value.assign(buffer.data());
        // "%ProgramFiles%\..." and the like.
        if (ok && type == REG_EXPAND_SZ) {
            DWORD n = ExpandEnvironmentStringsW(value.c_str(), nullptr, 0);
            std::vector<wchar_t> expanded(n + 1, L'\0');
            // When the expansion fails, the value stays as it was read, with its variables in
            // place, and still counts as read.
            if (n && ExpandEnvironmentStringsW(value.c_str(), expanded.data(), n + 1))
                value.assign(expanded.data());
        }
    }
    RegCloseKey(key);
    return ok;
}

bool EndsWith(const std::wstring &s, const std::wstring &tail)
{
    // The length test guards the unsigned subtraction, which would wrap round for a string shorter
    // than the tail.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void TrimTrailingBlanks(std::wstring &s)
{
    while (!s.empty() && (s.back() == L' ' || s.back() == L'\t'))
        s.pop_back();
}

// Where the program part of a shell command ends: at the closing quote of a quoted path,
// else at the first blank.
size_t ProgramEnd(const std::wstring &command)
{
    // For "x.exe %1" this gives 5, the blank. For a quoted path it gives the closing quote, so
    // blanks inside the path do not end it. With neither found, the whole command is the program.
    size_t end = !command.empty() && command[0] == L'"' ? command.find(L'"', 1) : command.find(L' ');
    return end == std::wstring::npos ? command.size() : end;
}

INT_PTR CALLBACK ContextHelpProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG: {
        ApplyCentringRule(dialog, GetAppState().mainWindow);
        HWND list = GetDlgItem(dialog, IDC_HELP_TOPICS);
        for (size_t i = 0; i < kHelpTopicCount; ++i) {
            // The topic texts must have consecutive ids in the order of kDestinations, since one
            // index serves both.
            std::wstring text = LoadText(IDS_TOPIC_INSTALL + static_cast<UINT>(i));
            LRESULT item = SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            // The topic index travels as item data, so the result does not depend on the position
            // in the list.
            SendMessageW(list, LB_SETITEMDATA, item, static_cast<LPARAM>(i));
        }
        // Positions count from 0, so this preselects the second item.
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // A double click does the same as the button; other notifications of the list, such as a
        // change of selection, fall through unhandled.
        if (id == IDC_SHOW_HELP || (id == IDC_HELP_TOPICS && HIWORD(wParam) == LBN_DBLCLK)) {
            HWND list = GetDlgItem(dialog, IDC_HELP_TOPICS);
            LRESULT selected = SendMessageW(list, LB_GETCURSEL, 0, 0);
            // The dialog's result is the topic index, or -1 when nothing is selected, which
            // ShowContextHelp ignores just like Cancel.
            EndDialog(dialog, selected == LB_ERR ? -1 : SendMessageW(list, LB_GETITEMDATA, selected, 0));
            return TRUE;
        }
        // Enter and Esc end it like Cancel.
        if (id == IDOK || id == IDCANCEL) {
            EndDialog(dialog, -1);
            return TRUE;
        }
        break;
    }
    }
    return FALSE;
}

}  // namespace

const char *HelpTopicDestination(size_t index)
{
    // An index out of range gives null, which OpenManual takes as "no topic".
    return index < kHelpTopicCount ? kDestinations[index] : nullptr;
}

// Example: the command "C:\B\b.exe" -new "%1", its path quoted, and the URL u give the program
// C:\B\b.exe and the command line " -new u". The blank in front comes from the command itself,
// where it followed the closing quote.
BrowserCommand ParseBrowserCommand(const std::wstring &shellCommand, const std::wstring &url)
{
    BrowserCommand result;
    const size_t end = ProgramEnd(shellCommand);
    result.exePath = shellCommand.substr(0, end);
    // ProgramEnd stops at the closing quote, so only the opening one is left to remove.
    if (!result.exePath.empty() && result.exePath[0] == L'"')
        result.exePath.erase(0, 1);
    // A quoted path's closing quote belongs to the path, not to the arguments.
    std::wstring arguments = end < shellCommand.size() ? shellCommand.substr(end + (shellCommand[end] == L'"')) : L"";
    // Blanks after the placeholder would hide it from the test for the ending; the second trim
    // removes those that stood before it.
    TrimTrailingBlanks(arguments);
    if (EndsWith(arguments, L"\"%1\""))
        arguments.resize(arguments.size() - 4);
    else if (EndsWith(arguments, L"%1"))
        arguments.resize(arguments.size() - 2);
    TrimTrailingBlanks(arguments);
    // Each quote flips the state and is itself dropped, so -a "b c" -d keeps -a and -d but loses
    // the quoted part between them.
    bool quoted = false;
    for (wchar_t c : arguments) {
        if (c == L'"')
            quoted = !quoted;
        else if (!quoted)
            result.commandLine += c;
    }
    // The command line starts with the arguments: the browser's own name is not repeated.
    result.commandLine += L' ';
    result.commandLine += url;
    return result;
}

void FindBrowser(std::wstring &exePath, std::wstring &commandLine)
{
    exePath.clear();
    std::wstring command;
    // Without a registered browser the system's own one gets the URL the same way.
    if (!ReadClassesDefault(L"http\\Shell\\Open\\Command", command) || command.empty())
        command = L"iexplore.exe";
    // commandLine still holds the URL here; it is overwritten only after the parse. The fallback
    // name has no arguments, so its command line is one blank and the URL.
    BrowserCommand browser = ParseBrowserCommand(command, commandLine);
    exePath = browser.exePath;
    commandLine = browser.commandLine;
}

std::wstring ProgramOfShellCommand(const std::wstring &shellCommand)
{
    // Takes quoted and unquoted commands alike: in both cases the arguments are cut off, and an
    // opening quote is then removed.
    std::wstring program = shellCommand.substr(0, ProgramEnd(shellCommand));
    if (!program.empty() && program[0] == L'"')
        program.erase(0, 1);
    return program;
}

int FindPdfViewer(std::wstring &exePath)
{
    exePath.clear();
    std::wstring fileClass;
    // Two steps through the registry: the default value of ".pdf" names a file class, and the open
    // command of that class names the program. If either is missing the result is 1 and exePath
    // stays empty.
    if (!ReadClassesDefault(L".pdf", fileClass) || fileClass.empty())
        return 1;
    std::wstring command;
    if (!ReadClassesDefault(fileClass + L"\\Shell\\Open\\Command", command))
        return 1;
    exePath = ProgramOfShellCommand(command);
    return exePath.empty() ? 1 : 0;
}

std::wstring ManualFileName()
{
    // The letter for east in the language record decides: 'O' selects the German manual, anything
    // else the English one.
    return LanguageRecord().eastLetter == 'O' ? kManualGerman : kManualEnglish;
}

std::wstring ManualParameters(const char *topic, const std::wstring &programFolder, const std::wstring &fileName)
{
    std::wstring folder = programFolder;
    // Trailing backslashes are removed so that exactly one separates folder and file, whether the
    // folder was given as C:\H or C:\H\.
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    std::wstring path = L"\"" + folder + L"\\" + fileName + L"\"";
    if (!topic)
        return path;
    // With the topic mvv, folder C:\H and file m.pdf the result is /A "nameddest=mvv"
    // "C:\H\m.pdf". The topic is widened character by character, which suits plain ASCII names
    // such as those in kDestinations.
    return L"/A \"nameddest=" + std::wstring(topic, topic + strlen(topic)) + L"\" " + path;
}

std::wstring ManualHtmlName(const std::wstring &pdfName)
{
    // Only the last extension is replaced: "a.b.pdf" gives "a.b.html". A name without a dot just
    // gets ".html" added.
    const size_t dot = pdfName.find_last_of(L'.');
    return (dot == std::wstring::npos ? pdfName : pdfName.substr(0, dot)) + L".html";
}

std::wstring FileUrl(const std::wstring &path, const char *topic)
{
    std::wstring url = L"file:///";
    for (wchar_t c : path) {
        if (c == L'\\')
            url += L'/';
        else if (c == L' ')
            url += L"%20";
        else if (c == L'#')
            url += L"%23";
        else if (c == L'%')
            url += L"%25";
        else
            url += c;
    }
    if (topic)
        url += L"#" + std::wstring(topic, topic + strlen(topic));
    return url;
}

namespace {

bool FileExists(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A folder of that name does not count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring BesideProgram(const std::wstring &fileName)
{
    std::wstring folder = GetAppConfig().moduleDirectory;
    while (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder + L"\\" + fileName;
}

}  // namespace

void OpenManual(const char *topic)
{
    const std::wstring fileName = ManualFileName();
    // A viewer is started only on a manual that is there: it would say nothing useful else.
    std::wstring viewer;
    // The conditions run in order: without the file no viewer is looked up, and without a viewer
    // nothing is launched. ShellExecuteW reports success by a value above 32; anything lower moves
    // on to the HTML copy.
    if (FileExists(BesideProgram(fileName)) && FindPdfViewer(viewer) == 0 &&
        Launch({true, viewer, ManualParameters(topic, GetAppConfig().moduleDirectory, fileName)}) > 32)
        return;
    // The HTML copy beside the program, in the browser at the topic's anchor.
    const std::wstring html = BesideProgram(ManualHtmlName(fileName));
    if (FileExists(html)) {
        OpenWebPage(FileUrl(html, topic));
        // OpenWebPage returns no result, so the message appears whether or not the browser
        // started; it names the path for opening by hand.
        ui::ShowMessage(IDS_MANUAL_HTML_OPENED, IDS_APP_NAME, MB_OK | MB_ICONINFORMATION, html.c_str());
        return;
    }
    std::wstring url = kDownloadUrl + fileName;
    if (topic)
        url += L"#" + std::wstring(topic, topic + strlen(topic));
    OpenWebPage(url);
    ui::ShowMessage(IDS_MANUAL_WEB_OPENED, IDS_APP_NAME, MB_OK | MB_ICONINFORMATION, url.c_str());
}

void ShowContextHelp()
{
    // The manual opens only after the dialog has closed. The lower bound is tested before the
    // cast, which would turn -1 into a huge index.
    const INT_PTR chosen = RunModalDialog(IDD_CONTEXT_HELP, GetAppState().mainWindow, ContextHelpProc, 0);
    if (chosen >= 0 && static_cast<size_t>(chosen) < kHelpTopicCount)
        OpenManual(HelpTopicDestination(static_cast<size_t>(chosen)));
}

void OpenWebPage(const std::wstring &url)
{
    std::wstring exePath;
    // FindBrowser takes the URL in this variable and gives back the full command line in it.
    std::wstring commandLine = url;
    FindBrowser(exePath, commandLine);
    // Nobody is told when the browser does not start either.
    Launch({false, exePath, commandLine});
}

void OnContextHelp(HWND)
{
    ShowContextHelp();
}

void OnUserManual(HWND)
{
    OpenManual(nullptr);
}

void OnForum(HWND)
{
    OpenWebPage(kForumUrl);
}

void OnHomePage(HWND)
{
    OpenWebPage(kHomePageUrl);
}

void SetLaunchHook(LaunchHook hook)
{
    Hook() = std::move(hook);
}
