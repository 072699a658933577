/*
 * Turns a start with "/demo" into a replay of a shipped walk plus a list to import. Entry asks
 * IsDemoCommandLine first, passes PrepareDemo's result to CreateMainWindow, and calls ShowDemoView
 * once that window exists. PrepareDemo switches the port as soon as both samples are found, so a
 * later failure to copy the list still leaves the walk as the port.
 */
#include "app/demo.h"

#include <windows.h>

#include "base/app_state.h"
#include "gps/nmea_log_file.h"
#include "resources/resource_ids.h"
#include "views/view_select.h"

namespace {

constexpr const wchar_t *kDemoList = L"demo-caches";

std::wstring Environment(const wchar_t *name)
{
    wchar_t buffer[MAX_PATH * 2];
    const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH * 2);
    // When the buffer is too small the call returns the size it needs, so 520 or more gives an
    // empty string instead of a cut-off path.
    return n > 0 && n < MAX_PATH * 2 ? std::wstring(buffer, n) : std::wstring();
}

bool Exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A folder the user may write: %LOCALAPPDATA%\Halvern\Demo, else the temporary folder's.
std::wstring DemoWorkFolder()
{
    std::wstring base = Environment(L"LOCALAPPDATA");
    if (base.empty() || !Exists(base)) {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        base = n > 0 && n <= MAX_PATH ? std::wstring(temp, n) : std::wstring();
    }
    if (base.empty())
        return {};
    if (base.back() != L'\\')
        base += L'\\';
    // CreateDirectoryW makes one level at a time, so the parent comes first. It also fails for a
    // folder that already exists, which is why only the final Exists decides.
    CreateDirectoryW((base + L"Halvern").c_str(), nullptr);
    const std::wstring folder = base + L"Halvern\\Demo";
    CreateDirectoryW(folder.c_str(), nullptr);
    return Exists(folder) ? folder : std::wstring();
}

}  // namespace

bool IsDemoCommandLine(const std::wstring &commandLine)
{
    const size_t b = commandLine.find_first_not_of(L" \t");
    if (b == std::wstring::npos || commandLine.size() < b + 5)
        return false;
    const std::wstring word = commandLine.substr(b, 5);
    const bool named = CompareStringOrdinal(word.c_str(), -1, L"/demo", -1, TRUE) == CSTR_EQUAL ||
                       CompareStringOrdinal(word.c_str(), -1, L"-demo", -1, TRUE) == CSTR_EQUAL;
    // The word must end here: "/demo x.gpx" passes, "/demonstration" does not.
    return named && (commandLine.size() == b + 5 || commandLine[b + 5] == L' ' || commandLine[b + 5] == L'\t');
}

std::wstring PrepareDemo(AppConfig &config, const std::wstring &commandLine)
{
    const size_t b = commandLine.find_first_not_of(L" \t");
    // Relies on IsDemoCommandLine having accepted this line, since substr throws when b + 5 lies
    // past the end.
    const std::wstring rest = b == std::wstring::npos ? std::wstring() : commandLine.substr(b + 5);
    const std::wstring shipped = config.moduleDirectory + L"Demo\\";
    const std::wstring walk = shipped + L"demo-walk.nmea";
    const std::wstring list = shipped + kDemoList + L".gpx";
    if (!Exists(walk) || !Exists(list))
        return {};
    config.comPort = L"FILE:" + walk;
    ReplayAgain();
    if (rest.find_first_not_of(L" \t") != std::wstring::npos)
        return rest;

    const std::wstring work = DemoWorkFolder();
    if (work.empty())
        return {};
    const std::wstring copy = work + L"\\" + kDemoList + L".gpx";
    // An earlier demo's list is replaced whole by the import (written beside it, then moved).
    if (!CopyFileW(list.c_str(), copy.c_str(), FALSE))
        return {};
    // Quoted because the folder's path may contain spaces.
    return L"\"" + copy + L"\"";
}

void ShowDemoView()
{
    SelectView(IDM_VIEW_GEOCACHING, true);
}
