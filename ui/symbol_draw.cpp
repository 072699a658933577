/*
 * Draws a symbol by passing the shared key colour to StretchWithKeyColour.
 */
#include "ui/symbol_draw.h"

#include "views/key_blit.h"

void DrawSymbolBitmap(HDC target, HBITMAP bitmap, const RECT &square)
{
    StretchWithKeyColour(target, bitmap, kSymbolTransparent, square);
}
