// Drawing a POI symbol: its bitmap stretched into a square, silver (c0c0c0) transparent.
#pragma once

#include <windows.h>

constexpr COLORREF kSymbolTransparent = RGB(192, 192, 192);

void DrawSymbolBitmap(HDC target, HBITMAP bitmap, const RECT &square);
