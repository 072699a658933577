/*
 * Keeps one memory DC and its bitmap alive across paints. Prepare hands out that DC, rebuilding
 * both only when a request outgrows them, and BlitTo copies from the bitmap's origin, so it does
 * nothing until a Prepare has succeeded. Release puts the DC's original objects back before
 * deleting and returns to the empty state, from which Prepare can start again.
 */
#include "views/back_buffer.h"

HDC BackBuffer::Prepare(HDC target, int width, int height, bool &fresh)
{
    fresh = false;
    if (width <= 0 || height <= 0)
        return nullptr;
    if (!dc_ || width > width_ || height > height_) {
        Release();
        dc_ = CreateCompatibleDC(target);
        if (!dc_)
            return nullptr;
        bitmap_ = CreateCompatibleBitmap(target, width, height);
        if (!bitmap_) {
            Release();
            return nullptr;
        }
        oldBitmap_ = SelectObject(dc_, bitmap_);
        width_ = width;
        height_ = height;
        fresh = true;
    }
    // The views draw with the target's font (the DC's default one for the host).
    HGDIOBJ font = SelectObject(dc_, GetCurrentObject(target, OBJ_FONT));
    // Only the first font replaced is the DC's own; later calls get back one selected by an
    // earlier Prepare, which is not the one to restore.
    if (!oldFont_)
        oldFont_ = font;
    return dc_;
}

void BackBuffer::BlitTo(HDC target, int x, int y, int width, int height) const
{
    if (dc_)
        BitBlt(target, x, y, width, height, dc_, 0, 0, SRCCOPY);
}

void BackBuffer::Release()
{
    if (dc_) {
        if (oldFont_)
            SelectObject(dc_, oldFont_);
        if (oldBitmap_)
            SelectObject(dc_, oldBitmap_);
        DeleteDC(dc_);
    }
    if (bitmap_)
        DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
    oldBitmap_ = oldFont_ = nullptr;
    width_ = height_ = 0;
}

HBRUSH HostBackgroundBrush(HWND host)
{
    if (!host)
        return nullptr;
    const LONG_PTR value = GetClassLongPtrW(host, GCLP_HBRBACKGROUND);
    // A class may name a system colour (index + 1) instead of a brush.
    if (value > 0 && value <= COLOR_MENUBAR + 1)
        return GetSysColorBrush(static_cast<int>(value - 1));
    return reinterpret_cast<HBRUSH>(value);
}
