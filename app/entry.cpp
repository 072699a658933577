#include "app/entry.h"

#include <objidl.h>
#include <gdiplus.h>

#include <vector>

#include "app/demo.h"
#include "app/device_profile_load.h"
#include "app/main_window.h"
#include "base/app_state.h"
#include "base/language.h"
#include "base/message.h"
#include "base/progress.h"
#include "base/resource_instance.h"
#include "resources/resource_ids.h"
#include "tours/import_entry.h"
#include "ui/options_sheet.h"
#include "ui/splash.h"

std::wstring ModuleDirectoryOf(const std::wstring &programPath)
{
    size_t slash = programPath.rfind(L'\\');
    if (slash == std::wstring::npos)
        return {};
    return programPath.substr(0, slash + 1);
}

std::wstring AbsoluteFileName(const std::wstring &name)
{
    if (name.empty())
        return name;
    DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return name;
    std::vector<wchar_t> full(n + 1);
    n = GetFullPathNameW(name.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0 || n >= full.size())
        return name;
    // A device name ("nul.gpx") comes back as the device itself: the importer is to see the
    // name and say why it takes no such file.
    const std::wstring absolute(full.data(), n);
    if (absolute.rfind(L"\\\\.\\", 0) == 0)
        return name;
    return absolute;
}

bool HandOverToRunningInstance(const std::wstring &commandLine)
{
    std::wstring className = LoadText(IDS_APP_NAME);
    HWND other = FindWindowW(className.c_str(), nullptr);
    if (!other)
        return false;
    COPYDATASTRUCT data{};
    data.dwData = kCopyDataImport;
    data.cbData = commandLine.empty() ? 0 : static_cast<DWORD>((commandLine.size() + 1) * sizeof(wchar_t));
    data.lpData = const_cast<wchar_t *>(commandLine.c_str());
    // An instance that is closing takes nothing: this one then runs on its own instead of
    // handing its file to nobody. One that does not answer for long (busy at its start, say)
    // is taken as gone too.
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(other, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 30000, &answer) ||
        static_cast<LRESULT>(answer) == kHandOverRefused)
        return false;
    ShowWindow(other, SW_SHOW);
    SetForegroundWindow(other);
    SetWindowPos(other, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    return true;
}

int RunMessageLoop(HWND mainWindow, HACCEL accelerators)
{
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (CloseSplashOnInput(msg))
            continue;
        // Looked up for every message: the window (and its context) may be gone meanwhile.
        const MainWindowContext *context = MainContext(mainWindow);
        HWND dialog = context ? context->dialogKeysWindow : nullptr;
        // Without a table handed in, the window's own, which follows the language.
        HACCEL table = accelerators ? accelerators : context ? context->accelerators : nullptr;
        if (!OptionsSheetMessage(msg) && !(dialog && IsDialogMessageW(dialog, &msg)) && !HandleProgressKeys(msg)) {
            // For the message's own window, except that inside the main window (a host, or a
            // control such as the roadbook's list, which would drop the command) the main
            // window takes it.
            HWND target = msg.hwnd && IsChild(mainWindow, msg.hwnd) ? mainWindow : msg.hwnd;
            if (!table || !TranslateAcceleratorW(target, table, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        // The modeless sheets are destroyed here, outside their own message handling.
        ServeOptionsSheet();
    }
    return static_cast<int>(msg.wParam);
}

int Entry(HINSTANCE instance, const std::wstring &commandLine, int showCommand)
{
    SetProgramInstance(instance);
    // The hand-over carries the file name itself, made absolute: a quoted name (as the shell
    // passes it) would not open in the first instance, nor would a name relative to this
    // instance's working folder.
    // "/demo" is no file: a running program is only brought to the front.
    const bool demo = IsDemoCommandLine(commandLine);
    if (HandOverToRunningInstance(demo ? std::wstring() : AbsoluteFileName(FileNameFromCommandLine(commandLine))))
        return 0;

    AppConfig &raw = RawAppConfig();
    raw.deviceName = L"Windows PC";
    std::vector<wchar_t> path(32768);
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    raw.moduleDirectory = ModuleDirectoryOf(std::wstring(path.data(), n));

    AppConfig &config = GetAppConfig();
    GetAppState();
    LoadDeviceProfile(config);
    LanguageInfo &language = LanguageRecord();
    language.code = config.languageCode;
    ApplyLanguage(language);

    ULONG_PTR gdiplusToken = 0;
    Gdiplus::GdiplusStartupInput gdiplusInput;
    Gdiplus::GdiplusStartup(&gdiplusToken, &gdiplusInput, nullptr);

    const std::wstring startLine = demo ? PrepareDemo(config, commandLine) : commandLine;
    if (!CreateMainWindow(showCommand, startLine)) {
        Gdiplus::GdiplusShutdown(gdiplusToken);
        return 0;
    }
    HWND window = GetAppState().mainWindow;
    if (demo)
        ShowDemoView();
    SetForegroundWindow(window);
    // A paused recording is announced when the tour is continued during the window's start-up.
    SetFocus(window);
    // The window's accelerators, which a change of language loads again.
    int code = RunMessageLoop(window, nullptr);
    Gdiplus::GdiplusShutdown(gdiplusToken);
    return code;
}
