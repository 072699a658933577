/*
 * Redraws a window on the spot, copies its client pixels into a Picture, and writes such a picture
 * out through the screenshots helpers.
 */
#include "tests/views/screenshot.h"

#include "tests/support/screenshot_png.h"

Picture CaptureClient(HWND window)
{
    // RDW_UPDATENOW has the painting done before the call returns, so the pixels grabbed below are
    // current.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    RECT client;
    GetClientRect(window, &client);
    Picture picture;
    picture.width = client.right;
    picture.height = client.bottom;

    // The window's own surface, children included, whatever other windows lie over it.
    HDC source = GetDC(window);
    picture.pixels = screenshots::GrabPixels(source, 0, 0, picture.width, picture.height);
    ReleaseDC(window, source);
    return picture;
}

std::wstring SavePng(const Picture &picture, const std::wstring &name)
{
    return screenshots::SavePng(picture.width, picture.height, picture.pixels.data(), name);
}
