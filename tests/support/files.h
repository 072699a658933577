// Files for tests: a temporary folder and whole-file reads and writes.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tours/tour_format.h"

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // Process ids repeat under Wine, and a crashed run leaves its folder behind.
        static int counter = 0;
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = std::wstring(base) + L"hlvtest_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                    std::to_wstring(now.QuadPart) + L"_" + std::to_wstring(++counter);
            if (CreateDirectoryW(path_.c_str(), nullptr))
                break;
        }
    }
    ~TempFolder() { Remove(path_); }
    TempFolder(const TempFolder &) = delete;
    TempFolder &operator=(const TempFolder &) = delete;
    const std::wstring &Path() const { return path_; }
    std::wstring File(const std::wstring &name) const { return path_ + L"\\" + name; }

private:
    static void Remove(const std::wstring &folder)
    {
        WIN32_FIND_DATAW fd;
        HANDLE f = FindFirstFileW((folder + L"\\*").c_str(), &fd);
        if (f != INVALID_HANDLE_VALUE) {
            do {
                std::wstring name = fd.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                std::wstring full = folder + L"\\" + name;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(full);
                else
                    DeleteFileW(full.c_str());
            } while (FindNextFileW(f, &fd));
            FindClose(f);
        }
        RemoveDirectoryW(folder.c_str());
    }
    std::wstring path_;
};

inline bool FileExists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The file's bytes, at most `limit` of them; empty when it cannot be read.
inline TourBytes ReadBytes(const std::wstring &path, size_t limit = SIZE_MAX)
{
    TourBytes out;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    LARGE_INTEGER size;
    GetFileSizeEx(h, &size);
    out.resize(std::min(static_cast<size_t>(size.QuadPart), limit));
    DWORD got = 0;
    if (!out.empty())
        ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &got, nullptr);
    CloseHandle(h);
    out.resize(got);
    return out;
}

// Writes the first `count` bytes (all by default) as the whole file.
inline void WriteBytes(const std::wstring &path, const TourBytes &bytes, size_t count = SIZE_MAX)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    count = std::min(count, bytes.size());
    if (count)
        WriteFile(h, bytes.data(), static_cast<DWORD>(count), &put, nullptr);
    CloseHandle(h);
}

// The word at a byte offset, or a marker value past the end.
inline int32_t WordAt(const TourBytes &b, size_t offset)
{
    return offset + 4 <= b.size() ? ReadWordLE(&b[offset]) : 0x7EEEEEEE;
}
