// The Help menu: the user manual in the PDF viewer (at a topic's named destination), the
// context help list, and the product's web pages in the browser.
#pragma once

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>

// The product's addresses, kept here only. The manuals' web copies lie under kDownloadUrl.
inline constexpr const wchar_t *kHomePageUrl = L"https://halvern.example.org/";
inline constexpr const wchar_t *kForumUrl = L"https://halvern.example.org/forum/";
inline constexpr const wchar_t *kDownloadUrl = L"https://halvern.example.org/download/";

inline constexpr const wchar_t *kManualEnglish = L"Halvern_UserManual.pdf";
inline constexpr const wchar_t *kManualGerman = L"Halvern_Benutzerhandbuch.pdf";

// The topics of the context help list, in list order (texts IDS_TOPIC_INSTALL + index), and
// their named destinations in the manuals.
inline constexpr size_t kHelpTopicCount = 18;
const char *HelpTopicDestination(size_t index);

// The browser's program and the command line handed to it, from the shell's command for
// "http": the program path without quotes; the command's arguments outside quoted stretches
// (without the "%1" placeholder), one blank and the URL.
struct BrowserCommand {
    std::wstring exePath;
    std::wstring commandLine;
};
BrowserCommand ParseBrowserCommand(const std::wstring &shellCommand, const std::wstring &url);

// exePath receives the browser ("iexplore.exe" when none is registered); commandLine holds
// the URL on entry and receives the browser's arguments, a blank and the URL.
void FindBrowser(std::wstring &exePath, std::wstring &commandLine);

// The program of a shell command ("path" args or path args), without quotes.
std::wstring ProgramOfShellCommand(const std::wstring &shellCommand);
// exePath receives the program registered for ".pdf"; non-zero when there is none.
int FindPdfViewer(std::wstring &exePath);

// The manual of the current language, beside the program.
std::wstring ManualFileName();
// The viewer's parameters: the quoted file path, after /A "nameddest=<topic>" for a topic.
std::wstring ManualParameters(const char *topic, const std::wstring &programFolder, const std::wstring &fileName);

// The HTML copy of a manual ("x.pdf" gives "x.html"), set from the same sources, with an
// anchor per topic.
std::wstring ManualHtmlName(const std::wstring &pdfName);
// A file's address for the browser, at the topic's anchor when there is one.
std::wstring FileUrl(const std::wstring &path, const char *topic);

// Opens the manual beside the program at the topic's named destination (null: at its
// start). Without the manual or a viewer that starts, the HTML copy beside the program opens
// in the browser at the topic's anchor; without that, the web copy. The user is told which
// copy was opened when it was not the PDF.
void OpenManual(const char *topic);
// The context help dialog; the chosen topic opens the manual there.
void ShowContextHelp();
void OpenWebPage(const std::wstring &url);

// The commands of the Help menu.
void OnContextHelp(HWND window);
void OnUserManual(HWND window);
void OnForum(HWND window);
void OnHomePage(HWND window);

// Every program the help starts goes through here. A shell launch (the PDF viewer) returns
// the shell's result (more than 32 is success); a process launch (the browser) true or false.
struct LaunchRequest {
    bool viaShell = false;
    std::wstring exePath;
    std::wstring parameters;  // the shell's parameters, or the process's command line
};
using LaunchHook = std::function<INT_PTR(const LaunchRequest &)>;
// Tests record the launches instead; an empty hook starts them for real.
void SetLaunchHook(LaunchHook hook);
