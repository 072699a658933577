// Starting Halvern.exe as a user would, from a test in the same Wine prefix.
#pragma once

#include <windows.h>
#include <string>

namespace e2e {

// The folder of the running test program (Halvern.exe lies next to it).
std::wstring BinDir();

class Program {
public:
    Program() = default;
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    // Starts Halvern.exe with the given command line; false when it cannot be started.
    bool Start(const std::wstring &arguments = L"");
    // Waits for the program's main window (class "Halvern") to finish its creation step,
    // answering the first start's language choice with Enter on the way; null when it did not
    // finish in time (Close still reaches a window that was there).
    HWND WaitForWindow(DWORD timeoutMs = 20000);
    // Waits for the end of the process; returns its exit code or -1 on time-out.
    long WaitForExit(DWORD timeoutMs = 20000);
    // Asks the main window to close, as the window's close box does.
    void Close();
    void Kill();
    DWORD ProcessId() const { return info_.dwProcessId; }

private:
    PROCESS_INFORMATION info_{};
    HWND window_ = nullptr;
};

// The settings key of the program.
constexpr const wchar_t *kSettingsKey = L"SOFTWARE\\Torvane\\Halvern";
void DeleteSettings();
bool ReadDword(const wchar_t *name, DWORD &value);
bool ReadText(const wchar_t *name, std::wstring &value);
void WriteDword(const wchar_t *name, DWORD value);
void WriteText(const wchar_t *name, const std::wstring &value);

}  // namespace e2e
