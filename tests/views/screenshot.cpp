/*
 * Repaints a window, copies its client pixels through a GDI bitmap into a Picture, and hands such
 * a picture to the PNG writer.
 */
#include "tests/views/screenshot.h"

#include "tests/support/screenshot_png.h"

Picture CaptureClient(HWND window)
{
    // RDW_UPDATENOW paints before the call returns, so the copy does not show an older state.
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
    // A negative height puts the top row first, the order Picture uses. Rows of 32-bit pixels have
    // no padding, so one flat index fits both buffers.
    info.bmiHeader.biHeight = -picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void *bits = nullptr;
    HBITMAP dib = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, picture.width, picture.height, source, 0, 0, SRCCOPY);
    // GDI may batch the copy; it has to be finished before the bits are read directly.
    GdiFlush();
    const auto *src = static_cast<const uint32_t *>(bits);
    for (size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = src[i] & 0xFFFFFF;
    // The bitmap must leave the memory DC before it can be deleted.
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return picture;
}

std::wstring SavePng(const Picture &picture, const std::wstring &name)
{
    return screenshots::SavePng(picture.width, picture.height, picture.pixels.data(), name);
}
