// What the whole-program tests on the serial pair share: texts of the environment as Wine sees
// them.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace e2eenv {

inline std::wstring Wide(const char *text)
{
    return text ? std::wstring(text, text + std::strlen(text)) : std::wstring();
}

// A Unix path of the environment as a Windows path of Wine's Z: drive.
inline std::wstring WinePath(const char *unixPath)
{
    std::wstring w = L"Z:" + Wide(unixPath);
    for (wchar_t &c : w)
        if (c == L'/')
            c = L'\\';
    return w;
}

// The NMEA simulator ($HALVERN_NMEASIM, set by the run scripts) as a process of its own; it is
// ended, if still running, with the object.
class SimulatorProcess {
public:
    SimulatorProcess() = default;
    SimulatorProcess(const SimulatorProcess &) = delete;
    SimulatorProcess &operator=(const SimulatorProcess &) = delete;
    ~SimulatorProcess() { Stop(); }

    // Starts it with `args` after the program name; false without the program or on failure.
    bool Start(const std::wstring &args)
    {
        const char *exe = std::getenv("HALVERN_NMEASIM");
        if (!exe || process_)
            return false;
        std::wstring cmd = L"\"" + Wide(exe) + L"\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        process_ = pi.hProcess;
        return true;
    }
    // Waits for it to end by itself; true when it did, with exit code 0.
    bool Finish(DWORD timeoutMs)
    {
        if (!process_)
            return false;
        DWORD code = 1;
        const bool ended = WaitForSingleObject(process_, timeoutMs) == WAIT_OBJECT_0;
        GetExitCodeProcess(process_, &code);
        Stop();
        return ended && code == 0;
    }
    void Stop()
    {
        if (!process_)
            return;
        TerminateProcess(process_, 0);
        WaitForSingleObject(process_, 5000);
        CloseHandle(process_);
        process_ = nullptr;
    }

private:
    HANDLE process_ = nullptr;
};

}  // namespace e2eenv
