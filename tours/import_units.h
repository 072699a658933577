// Values read from imported files in the units of tour files: positions in 1e-8 rad,
// heights in centimetres. Pure code.
//
// A decimal value of a file is seldom exact in binary (-163.67 m is -16366.99999... cm), so
// every value is rounded to the nearest unit, never cut: what an export wrote comes back as
// it went.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "tours/tour_types.h"

// 1e-8 rad per degree.
constexpr double kImportUnitsPerDegree = 1745329.2519943295;

// The nearest integer (halves away from zero); values beyond the range are held at its
// limits, a value that is not a number becomes 0.
inline int32_t RoundToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::lround(value));
}

inline int64_t RoundToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 2^63 is the first double beyond the range.
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(std::llround(value));
}

// A position in degrees as 1e-8 rad.
inline int32_t DegreesToUnits(double degrees)
{
    return RoundToInt32(degrees * kImportUnitsPerDegree);
}

// A height in metres as centimetres. -1000 m is the tour files' "no altitude", which our
// TXT export writes for a point without one.
inline int32_t MetresToCentimetres(double metres)
{
    return RoundToInt32(metres * 100.0);
}
