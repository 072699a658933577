#include "tests/views/screenshot.h"

#include <objidl.h>
#include <gdiplus.h>

#include <cstdlib>

namespace {

class GdiPlus {
public:
    GdiPlus()
    {
        Gdiplus::GdiplusStartupInput input;
        Gdiplus::GdiplusStartup(&token_, &input, nullptr);
    }
    ~GdiPlus() { Gdiplus::GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};

std::wstring ScreenshotFolder()
{
    const char *bin = std::getenv("HALVERN_BIN");
    std::string folder = std::string(bin ? bin : ".") + "/../screenshots";
    std::wstring wide(folder.begin(), folder.end());
    for (wchar_t &c : wide)
        if (c == L'/')
            c = L'\\';
    CreateDirectoryW(wide.c_str(), nullptr);
    return wide;
}

}  // namespace

Picture CaptureClient(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT client;
    GetClientRect(window, &client);
    Picture picture;
    picture.width = client.right;
    picture.height = client.bottom;
    picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height);

    // The window's own surface, children included, whatever other windows lie over it.
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, picture.width, picture.height, source, 0, 0, SRCCOPY);
    GdiFlush();
    const auto *src = static_cast<const uint32_t *>(bits);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = src[i] & 0xFFFFFF;
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return picture;
}

std::wstring SavePng(const Picture &picture, const std::wstring &name)
{
    static GdiPlus gdiplus;
    // The PNG encoder of GDI+.
    const CLSID png = {0x557cf406, 0x1a04, 0x11d3, {0x9a, 0x73, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e}};
    std::vector<uint32_t> argb(picture.pixels);
    for (uint32_t &p : argb)
        p |= 0xFF000000u;
    Gdiplus::Bitmap bitmap(picture.width, picture.height, picture.width * 4, PixelFormat32bppARGB,
                           reinterpret_cast<BYTE *>(argb.data()));
    std::wstring path = ScreenshotFolder() + L"\\" + name + L".png";
    if (bitmap.Save(path.c_str(), &png, nullptr) != Gdiplus::Ok)
        return L"";
    return path;
}
