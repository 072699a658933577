/*
 * Looks up cosine and sine in one table of whole degrees, built on first use, after ReduceAngle
 * has brought the angle into range.
 */
#include "views/cosine_table.h"

#include <array>
#include <cmath>

namespace {

const std::array<int16_t, 360> &Table()
{
    static const std::array<int16_t, 360> table = [] {
        std::array<int16_t, 360> t{};
        for (int i = 0; i < 360; ++i)
            t[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(10000.0 * std::cos(i * 3.14159265358979323846 / 180.0)));
        return t;
    }();
    return table;
}

}  // namespace

int ReduceAngle(int angle)
{
    int t = angle;
    // Rounds the turns up: -90 gets (90 + 359) / 360 = 1 turn and becomes 270.
    if (t < 0)
        t += 360 * ((-t + 359) / 360);
    t %= 720;
    return t % 360;
}

int16_t CosDegrees(int angle)
{
    return Table()[static_cast<size_t>(ReduceAngle(angle))];
}

int16_t SinDegrees(int angle)
{
    // 270 degrees on equals 90 degrees back, and cos(a - 90) is sin(a).
    return Table()[static_cast<size_t>((ReduceAngle(angle) + 270) % 360)];
}
