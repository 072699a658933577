// A memory bitmap that a view draws into before one blit to the screen, so that a redraw
// per fix never shows half-drawn states. Kept between draws; resized when the view is.
#pragma once

#include <windows.h>

class BackBuffer {
public:
    BackBuffer() = default;
    ~BackBuffer() { Release(); }
    BackBuffer(const BackBuffer &) = delete;
    BackBuffer &operator=(const BackBuffer &) = delete;

    // A memory DC of at least width x height compatible with `target`, with the target's
    // current font selected; `fresh` tells whether its content was just created (undefined).
    HDC Prepare(HDC target, int width, int height, bool &fresh);
    // Copies width x height from the buffer's origin to (x, y) of the target.
    void BlitTo(HDC target, int x, int y, int width, int height) const;
    void Release();

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ oldBitmap_ = nullptr;
    HGDIOBJ oldFont_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// The brush the host window's class erases with (null when it has none).
HBRUSH HostBackgroundBrush(HWND host);
