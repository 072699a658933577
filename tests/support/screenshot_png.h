// Screenshots of the GUI tests: 32-bit pixels written as build/screenshots/<name>.png, so a
// person can look at what the tests checked. HALVERN_BIN names build/bin.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <functional>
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

// The pixels of a w x h rectangle at (x, y) of `source`, rows top down, 0x00RRGGBB.
inline std::vector<uint32_t> GrabPixels(HDC source, int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    GdiFlush();
    const auto *src = static_cast<const uint32_t *>(bits);
    pixels.assign(src, src + static_cast<size_t>(width) * height);
    for (uint32_t &p : pixels)
        p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    return pixels;
}

// What `draw` paints into a fresh w x h bitmap compatible with `like`, rows top down, 0x00RRGGBB:
// a view's own picture, whatever other windows lie over it on the shared screen.
inline std::vector<uint32_t> DrawnPixels(HDC like, int width, int height, const std::function<void(HDC)> &draw)
{
    std::vector<uint32_t> pixels;
    if (width <= 0 || height <= 0)
        return pixels;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    HDC memory = CreateCompatibleDC(like);
    HBITMAP dib = CreateDIBSection(like, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    draw(memory);
    GdiFlush();
    const auto *src = static_cast<const uint32_t *>(bits);
    pixels.assign(src, src + static_cast<size_t>(width) * height);
    for (uint32_t &p : pixels)
        p &= 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    return pixels;
}

// Where a window's picture is read: the screen shows what a person sees (windows on top
// included); the window's own DC shows the window whatever lies over it.
enum class Source { Screen, Window };

// The whole window with its frame, written to build/screenshots/<name>.png; redrawn first
// unless the caller has just drawn it and let it reach the screen.
inline std::wstring SaveWindow(HWND window, const std::wstring &name, Source from = Source::Screen,
                               bool redraw = true)
{
    if (redraw)
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT r{};
    GetWindowRect(window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HWND owner = from == Source::Screen ? nullptr : window;
    HDC source = from == Source::Screen ? GetDC(nullptr) : GetWindowDC(window);
    const std::vector<uint32_t> pixels =
        from == Source::Screen ? GrabPixels(source, r.left, r.top, w, h) : GrabPixels(source, 0, 0, w, h);
    ReleaseDC(owner, source);
    return SavePng(w, h, pixels.data(), name);
}

}  // namespace screenshots
