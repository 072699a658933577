// The drawing's angle table: entry i = 10000 * cos(i degrees), rounded, for i = 0..359. The
// arrows and the sky plot take their directions from it. Pure code, no windows.h.
#pragma once

#include <cstdint>

// An angle in degrees (the callers hand signed 16-bit ones) made 0..359: made non-negative by
// whole turns, then taken modulo 720 and used modulo 360.
int ReduceAngle(int angle);
// The table entry of any integer angle, and the sine a quarter turn later.
int16_t CosDegrees(int angle);
int16_t SinDegrees(int angle);
