// For the programs that start Halvern.exe (tests and benchmarks): where they run from, and
// the windows of a process they started.
#pragma once

#include <windows.h>

#include <cwchar>
#include <string>
#include <vector>

// The folder of the running program, ending in "\".
inline std::wstring RunningProgramFolder()
{
    std::vector<wchar_t> path(32768);
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    const std::wstring s(path.data(), n);
    return s.substr(0, s.rfind(L'\\') + 1);
}

// A top-level window of the process with the class and, when given, the title; with
// visibleOnly only a visible one. Null when there is none.
inline HWND FindProcessWindow(DWORD processId, const wchar_t *className, const wchar_t *title = nullptr,
                              bool visibleOnly = false)
{
    struct Search {
        DWORD pid;
        const wchar_t *className;
        const wchar_t *title;
        bool visibleOnly;
        HWND found;
    } search{processId, className, title, visibleOnly, nullptr};
    EnumWindows(
        [](HWND w, LPARAM lp) -> BOOL {
            auto *s = reinterpret_cast<Search *>(lp);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (pid != s->pid || (s->visibleOnly && !IsWindowVisible(w)))
                return TRUE;
            wchar_t cls[64] = {}, text[256] = {};
            GetClassNameW(w, cls, 64);
            if (wcscmp(cls, s->className) != 0)
                return TRUE;
            if (s->title) {
                GetWindowTextW(w, text, 256);
                if (wcscmp(text, s->title) != 0)
                    return TRUE;
            }
            s->found = w;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}
