// Made-up map tiles for the map's tests, benchmark and screenshots: PNG files in the
// <zoom>\<x>\<y>.png layout, each a pale colour with a grid of "streets", its number written
// in, and one marked pixel that tells where its corner lands on the screen.
#pragma once

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cstdint>
#include <string>

namespace maptiles {

// The marked pixel of every tile: pure red at this place.
constexpr int kMarkX = 37;
constexpr int kMarkY = 91;

struct GdiplusSession {
    GdiplusSession()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token, &input, nullptr);
    }
    ~GdiplusSession() { Gdiplus::GdiplusShutdown(token); }
    ULONG_PTR token = 0;
};

inline bool MakeFolders(const std::wstring &path)
{
    for (size_t i = 3; i <= path.size(); ++i)
        if (i == path.size() || path[i] == L'\\')
            CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Writes root\z\x\y.png filled with `background` (0xRRGGBB); true when written.
inline bool WriteTile(const std::wstring &root, int z, int x, int y, uint32_t background)
{
    static GdiplusSession session;
    const std::wstring folder = root + L"\\" + std::to_wstring(z) + L"\\" + std::to_wstring(x);
    if (!MakeFolders(folder))
        return false;
    Gdiplus::Bitmap bitmap(256, 256, PixelFormat32bppRGB);
    {
        Gdiplus::Graphics g(&bitmap);
        g.Clear(Gdiplus::Color(255, (background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF));
        Gdiplus::Pen street(Gdiplus::Color(255, 255, 255, 255), 6.0f);
        Gdiplus::Pen edge(Gdiplus::Color(255, 200, 200, 200), 1.0f);
        for (int i = 40; i < 256; i += 96) {
            g.DrawLine(&street, i, 0, i + 20, 256);
            g.DrawLine(&street, 0, i + 10, 256, i);
        }
        g.DrawRectangle(&edge, 0, 0, 255, 255);
        Gdiplus::FontFamily family(L"Arial");
        Gdiplus::Font font(&family, 12.0f, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        Gdiplus::SolidBrush ink(Gdiplus::Color(255, 90, 90, 90));
        const std::wstring label = std::to_wstring(z) + L"/" + std::to_wstring(x) + L"/" + std::to_wstring(y);
        g.DrawString(label.c_str(), -1, &font, Gdiplus::PointF(100.0f, 120.0f), &ink);
    }
    bitmap.SetPixel(kMarkX, kMarkY, Gdiplus::Color(255, 255, 0, 0));
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    const std::wstring path = folder + L"\\" + std::to_wstring(y) + L".png";
    return bitmap.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
}

// Every tile of a zoom level within [x0, x1] x [y0, y1].
inline int WriteTiles(const std::wstring &root, int z, int x0, int y0, int x1, int y1, uint32_t background)
{
    int written = 0;
    for (int x = x0; x <= x1; ++x)
        for (int y = y0; y <= y1; ++y)
            written += WriteTile(root, z, x, y, background) ? 1 : 0;
    return written;
}

}  // namespace maptiles
