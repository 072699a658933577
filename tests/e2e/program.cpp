/*
 * Runs one Halvern.exe process for a test and reads or writes its settings in the user's registry.
 * Start fills info_, whose process handle the waits, Kill and the destructor use. WaitForWindow
 * stores window_, and Close posts to it, so Close does nothing before that wait has found a
 * window. The settings functions keep no state: tests write values before Start and read them
 * after WaitForExit.
 */
#include "tests/e2e/program.h"

#include <cwchar>
#include <vector>

#include "tools/process_windows.h"

namespace e2e {

std::wstring BinDir()
{
    return RunningProgramFolder();
}

Program::~Program()
{
    if (info_.hProcess) {
        // A zero wait only polls: a program still running when a test leaves early is ended here,
        // so it can't disturb the next test.
        if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT)
            Kill();
        CloseHandle(info_.hProcess);
        CloseHandle(info_.hThread);
    }
}

bool Program::Start(const std::wstring &arguments)
{
    std::wstring exe = BinDir() + L"Halvern.exe";
    std::wstring line = L"\"" + exe + L"\"";
    if (!arguments.empty())
        line += L" " + arguments;
    // CreateProcessW may write into its command line, so it gets a mutable, zero-terminated copy.
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    return CreateProcessW(exe.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          BinDir().c_str(), &si, &info_) != 0;
}

HWND Program::WaitForWindow(DWORD timeoutMs)
{
    // The window is there once its creation step has titled it with the view shown; a first
    // start asks for the language before, which is answered with Enter (the marked one).
    DWORD start = GetTickCount();
    HWND found = nullptr;
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps to 0.
    while (GetTickCount() - start < timeoutMs) {
        if (HWND dialog = FindLanguageChoice(info_.dwProcessId))
            PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        found = FindProcessWindow(info_.dwProcessId, L"Halvern");
        if (found) {
            wchar_t title[64] = {};
            GetWindowTextW(found, title, 64);
            if (wcsncmp(title, L"Halvern (", 9) == 0) {
                window_ = found;
                return found;
            }
        }
        // Doubles as the 50 ms pause between polls and ends the wait early if the process exits.
        if (WaitForSingleObject(info_.hProcess, 50) == WAIT_OBJECT_0)
            return nullptr;
    }
    window_ = found;
    return nullptr;
}

long Program::WaitForExit(DWORD timeoutMs)
{
    if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<long>(code);
}

void Program::Close()
{
    if (window_)
        PostMessageW(window_, WM_CLOSE, 0, 0);
}

void Program::Kill()
{
    if (info_.hProcess) {
        TerminateProcess(info_.hProcess, 99);
        // TerminateProcess returns before the process is gone, hence the wait.
        WaitForSingleObject(info_.hProcess, 5000);
    }
}

void DeleteSettings()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKey);
}

bool ReadDword(const wchar_t *name, DWORD &value)
{
    DWORD size = sizeof(value);
    return RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_DWORD, nullptr, &value,
                        &size) == ERROR_SUCCESS;
}

bool ReadText(const wchar_t *name, std::wstring &value)
{
    wchar_t buffer[2048] = {};
    DWORD size = sizeof(buffer);
    // Text that doesn't fit the buffer fails too, leaving value untouched.
    if (RegGetValueW(HKEY_CURRENT_USER, kSettingsKey, name, RRF_RT_REG_SZ, nullptr, buffer,
                     &size) != ERROR_SUCCESS)
        return false;
    value = buffer;
    return true;
}

void WriteDword(const wchar_t *name, DWORD value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_DWORD, &value, sizeof(value));
}

void WriteText(const wchar_t *name, const std::wstring &value)
{
    // Size in bytes with the terminator: "DEU" gives (3 + 1) * 2 = 8.
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, name, REG_SZ, value.c_str(),
                    static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace e2e
