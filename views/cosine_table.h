// The drawing's angle table: entry i = 10000 * cos(i degrees), rounded, for i = 0..359.
#pragma once

#include <cstdint>

int16_t CosineEntry(int degrees);  // any integer angle, taken modulo 360
inline int16_t TableCos(int degrees) { return CosineEntry(degrees); }
inline int16_t TableSin(int degrees) { return CosineEntry(degrees + 270); }
