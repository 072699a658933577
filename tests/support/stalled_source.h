// A source that stops delivering, as a hung network share or a pipe would: a named pipe of
// the host in place of the file, which a shell fills with the given bytes and then holds open
// without writing until the test lets it go. Wine only: the shell is a program of the host.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

#include "tests/support/files.h"

// True once the file holds the text (as UTF-16, as lists store names): an import has written
// the waypoint of that name.
inline bool HoldsName(const std::wstring &path, const std::wstring &name)
{
    const TourBytes bytes = ReadBytes(path);
    const auto *begin = reinterpret_cast<const uint8_t *>(name.data());
    const TourBytes needle(begin, begin + 2 * name.size());
    return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
}

class StalledSource {
public:
    StalledSource() = default;
    StalledSource(const StalledSource &) = delete;
    StalledSource &operator=(const StalledSource &) = delete;
    ~StalledSource() { Release(); }

    // Makes `path` (in an existing folder) such a pipe delivering `bytes`; false when the
    // host's shell or the pipe could not be had.
    bool Create(const std::wstring &path, const std::string &bytes)
    {
        path_ = path;
        const std::wstring content = path + L".bytes";
        release_ = path + L".release";
        WriteBytes(content, TourBytes(bytes.begin(), bytes.end()));
        const std::string pipe = UnixPath(path), from = UnixPath(content), until = UnixPath(release_);
        if (pipe.empty() || from.empty() || until.empty())
            return false;
        // Held open for reading and writing, so that opening it never waits for a writer; the
        // bytes are written from the background, so that the shell ends on the release, when
        // the pipe is removed or after two minutes, even while nobody reads them. Nothing of
        // the shell reaches the test's own output, which its runner waits on.
        const std::string script = "exec </dev/null >/dev/null 2>&1; mkfifo '" + pipe + "' || exit 1; exec 3<>'" +
                                   pipe + "'; cat '" + from + "' >&3 & c=$!; i=0; while [ ! -e '" + until +
                                   "' ] && [ -p '" + pipe + "' ] && [ $i -lt 600 ]; do sleep 0.2; i=$((i+1)); " +
                                   "done; kill $c";
        std::wstring command = L"Z:\\bin\\sh -c \"" + std::wstring(script.begin(), script.end()) + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
            return false;
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        // The host's pipe has no attributes under Wine; it opens.
        for (int i = 0; i < 1000; ++i) {
            HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                CloseHandle(h);
                return true;
            }
            Sleep(20);
        }
        return false;
    }

    // The shell ends and closes the pipe.
    void Release()
    {
        if (release_.empty())
            return;
        WriteBytes(release_, TourBytes{});
        release_.clear();
    }

private:
    static std::string UnixPath(const std::wstring &path)
    {
        using ToUnix = char *(CDECL *)(const wchar_t *);
        auto toUnix = reinterpret_cast<ToUnix>(
            reinterpret_cast<void *>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        if (!toUnix)
            return {};
        char *unix = toUnix(path.c_str());
        if (!unix)
            return {};
        std::string out = unix;
        HeapFree(GetProcessHeap(), 0, unix);
        // Quoted in single quotes by the script: such a name is not used.
        return out.find('\'') == std::string::npos ? out : std::string();
    }

    std::wstring path_;
    std::wstring release_;
};
