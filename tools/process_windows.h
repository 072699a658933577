// For the programs that start Halvern.exe (tests and benchmarks): where they run from, and
// the windows of a process they started.
#pragma once

#include <windows.h>

#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "resources/ids/controls.h"

// The folder of the running program, ending in "\".
inline std::wstring RunningProgramFolder()
{
    std::vector<wchar_t> path(32768);
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    const std::wstring s(path.data(), n);
    return s.substr(0, s.rfind(L'\\') + 1);
}

// The first top-level window of the process that `accept` takes, or null.
inline HWND FindProcessWindowIf(DWORD processId, const std::function<bool(HWND)> &accept)
{
    struct Search {
        DWORD pid;
        const std::function<bool(HWND)> *accept;
        HWND found;
    } search{processId, &accept, nullptr};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto *s = reinterpret_cast<Search *>(lp);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid != s->pid || !(*s->accept)(w))
                return TRUE;
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A top-level window of the process with the class and, when given, the title; with
// visibleOnly only a visible one. Null when there is none.
inline HWND FindProcessWindow(DWORD processId, const wchar_t *className, const wchar_t *title = nullptr,
                              bool visibleOnly = false)
{
    return FindProcessWindowIf(processId, [&](HWND w) {
        if (visibleOnly && !IsWindowVisible(w))
            return false;
        wchar_t cls[64] = {}, text[256] = {};
        GetClassNameW(w, cls, 64);
        if (wcscmp(cls, className) != 0)
            return false;
        if (!title)
            return true;
        GetWindowTextW(w, text, 256);
        return wcscmp(text, title) == 0;
    });
}

// The first start's language choice of the process (the dialog with the two language
// buttons), or null.
inline HWND FindLanguageChoice(DWORD processId)
{
    return FindProcessWindowIf(processId, [](HWND w) {
        wchar_t cls[16] = {};
        GetClassNameW(w, cls, 16);
        return wcscmp(cls, L"#32770") == 0 && GetDlgItem(w, IDC_LANGUAGE_ENGLISH) && GetDlgItem(w, IDC_LANGUAGE_GERMAN);
    });
}
