// A bitmap stretched into a rectangle with one colour left out (the push pin, POI symbols).
// Done with a mask and two raster operations, which every GDI has.
#pragma once

#include <windows.h>

void StretchWithKeyColour(HDC target, HBITMAP bitmap, COLORREF key, const RECT &into);
