// The catalogue of the scan benchmarks: tour files in folders, made and removed again.
#pragma once

#include <windows.h>

#include <string>

#include "tours/tour_format.h"

namespace benchlists {

// Builds a throwaway tree of tour files for a benchmark and deletes it again. MakeTree fills one
// tour image in memory and writes the same bytes to each file, so the files differ only in name
// and folder. The caller has to hand the returned root to RemoveTree, as MakeTree leaves the tree
// on disk.
constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 20;

// 1,000 cache lists of 20 points in 50 folders under the temporary folder; returns the root.
inline std::wstring MakeTree(bool visible, const wchar_t *prefix = L"hlvscanbench_")
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW ends its path with a backslash, so the prefix follows directly. The process id
    // keeps the trees of two simultaneous runs apart.
    std::wstring root = std::wstring(temp) + prefix + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(root.c_str(), nullptr);
    TourImage image;
    TourAttributes a;
    a.dateText = L"2026/12/31";
    a.defaultVisible = visible ? 1 : 0;
    a.flags = kHeaderCacheListFlag;
    image.Start(1000, a);
    for (int i = 0; i < 20; ++i) {
        TourPointRecord p;
        p.flags = i;
        p.longitude = 20000000 + i * 500;
        p.latitude = 80000000 + i * 500;
        image.AddPoint(p);
    }
    image.StoreBox();
    for (int f = 0; f < kFolders; ++f) {
        std::wstring folder = root + L"\\Folder " + std::to_wstring(f);
        CreateDirectoryW(folder.c_str(), nullptr);
        for (int i = 0; i < kFilesPerFolder; ++i) {
            std::wstring file = folder + L"\\List " + std::to_wstring(i) + L".TUR";
            HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD put = 0;
            WriteFile(h, image.bytes.data(), static_cast<DWORD>(image.bytes.size()), &put, nullptr);
            CloseHandle(h);
        }
    }
    return root;
}

// Works depth first, because RemoveDirectoryW takes only an empty folder.
inline void RemoveTree(const std::wstring &folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE f = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (f != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            // Following these two entries would recurse into the same folder or its parent.
            if (name == L"." || name == L"..")
                continue;
            std::wstring full = folder + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(full);
            else
                DeleteFileW(full.c_str());
        } while (FindNextFileW(f, &fd));
        // An open search handle would keep the folder from being removed below.
        FindClose(f);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace benchlists
