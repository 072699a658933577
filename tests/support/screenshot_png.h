// Screenshots of the GUI tests: 32-bit pixels written as build/screenshots/<name>.png, so a
// person can look at what the tests checked. HALVERN_BIN names build/bin.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <string>
#include <vector>

namespace screenshots {

inline std::wstring Folder()
{
    wchar_t bin[MAX_PATH] = {};
    std::wstring folder;
    if (GetEnvironmentVariableW(L"HALVERN_BIN", bin, MAX_PATH)) {
        folder = bin;
        for (wchar_t &c : folder)
            if (c == L'/')
                c = L'\\';
        while (!folder.empty() && folder.back() == L'\\')
            folder.pop_back();
        const size_t slash = folder.find_last_of(L'\\');  // build\bin -> build
        if (slash != std::wstring::npos)
            folder.resize(slash);
        if (!folder.empty() && folder[0] == L'\\')
            folder = L"Z:" + folder;
    } else {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        folder = temp;
    }
    folder += L"\\screenshots";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Rows top down, 0x00RRGGBB per pixel (the high byte is ignored). Returns the path, or ""
// when the file could not be written.
inline std::wstring SavePng(int width, int height, const uint32_t *pixels, const std::wstring &name)
{
    struct Session {
        Session()
        {
            Gdiplus::GdiplusStartupInput input;
            Gdiplus::GdiplusStartup(&token, &input, nullptr);
        }
        ~Session() { Gdiplus::GdiplusShutdown(token); }
        ULONG_PTR token = 0;
    };
    static Session session;
    if (width <= 0 || height <= 0 || !pixels)
        return L"";
    std::vector<uint32_t> argb(pixels, pixels + static_cast<size_t>(width) * height);
    for (uint32_t &p : argb)
        p |= 0xFF000000u;
    // The PNG encoder of GDI+.
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    const std::wstring path = Folder() + L"\\" + name + L".png";
    Gdiplus::Bitmap bitmap(width, height, width * 4, PixelFormat32bppARGB, reinterpret_cast<BYTE *>(argb.data()));
    if (bitmap.Save(path.c_str(), &png, nullptr) != Gdiplus::Ok)
        return L"";
    return path;
}

}  // namespace screenshots
