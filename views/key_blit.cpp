/*
 * Builds a one-bit mask from a private copy of the bitmap and stretches mask and copy onto the
 * target, so the background shows through where the key colour was. The caller's bitmap is only
 * read, and the target's colours and stretch mode are restored.
 */
#include "views/key_blit.h"

void StretchWithKeyColour(HDC target, HBITMAP bitmap, COLORREF key, const RECT &into)
{
    BITMAP info = {};
    if (!bitmap || !GetObjectW(bitmap, sizeof info, &info) || info.bmWidth <= 0 || info.bmHeight <= 0)
        return;
    const int w = into.right - into.left;
    const int h = into.bottom - into.top;
    if (w <= 0 || h <= 0)
        return;
    // A mask of the key colour; the picture with the key made black; then AND the mask and
    // OR the picture into the target.
    HDC picture = CreateCompatibleDC(target);
    HDC colour = CreateCompatibleDC(target);
    HDC mask = CreateCompatibleDC(target);
    HBITMAP colourBitmap = CreateCompatibleBitmap(target, info.bmWidth, info.bmHeight);
    HBITMAP maskBitmap = CreateBitmap(info.bmWidth, info.bmHeight, 1, 1, nullptr);
    HGDIOBJ oldPicture = SelectObject(picture, bitmap);
    HGDIOBJ oldColour = SelectObject(colour, colourBitmap);
    HGDIOBJ oldMask = SelectObject(mask, maskBitmap);

    BitBlt(colour, 0, 0, info.bmWidth, info.bmHeight, picture, 0, 0, SRCCOPY);
    // A blit from colour to one bit gives 1 where the source pixel equals the source's background
    // colour, else 0, so the mask marks the key pixels.
    SetBkColor(colour, key);
    BitBlt(mask, 0, 0, info.bmWidth, info.bmHeight, colour, 0, 0, SRCCOPY);
    // The other way round, 1 bits become the background colour and 0 bits the text colour: black
    // clears the key pixels, white keeps the rest.
    SetBkColor(colour, RGB(0, 0, 0));
    SetTextColor(colour, RGB(255, 255, 255));
    BitBlt(colour, 0, 0, info.bmWidth, info.bmHeight, mask, 0, 0, SRCAND);

    const COLORREF oldBk = SetBkColor(target, RGB(255, 255, 255));
    const COLORREF oldText = SetTextColor(target, RGB(0, 0, 0));
    // COLORONCOLOR never blends neighbouring pixels, so no mixed shades appear along the mask's
    // edge.
    const int oldMode = SetStretchBltMode(target, COLORONCOLOR);
    StretchBlt(target, into.left, into.top, w, h, mask, 0, 0, info.bmWidth, info.bmHeight, SRCAND);
    StretchBlt(target, into.left, into.top, w, h, colour, 0, 0, info.bmWidth, info.bmHeight, SRCPAINT);
    SetStretchBltMode(target, oldMode);
    SetTextColor(target, oldText);
    SetBkColor(target, oldBk);

    SelectObject(mask, oldMask);
    SelectObject(colour, oldColour);
    SelectObject(picture, oldPicture);
    DeleteObject(maskBitmap);
    DeleteObject(colourBitmap);
    DeleteDC(mask);
    DeleteDC(colour);
    DeleteDC(picture);
}
