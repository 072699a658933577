/*
 * Computes the ring sizes and projects satellites linearly onto them, so that an elevation of 30
 * degrees lands on the middle ring.
 */
#include "views/sky_plot.h"

#include <algorithm>

#include "views/cosine_table.h"

SkyPlotGeometry SkyPlotLayout(int width, int height)
{
    SkyPlotGeometry g;
    const int m = std::min(width, height);
    g.cx = width - m / 2;
    g.cy = height / 2;
    g.outerRadius = m * 15 / 36;
    g.middleRadius = m * 10 / 36;
    g.innerRadius = m * 5 / 36;
    g.markerRadius = m / 20;
    return g;
}

SkyPoint SatellitePosition(const SkyPlotGeometry &g, int azimuth, int elevation)
{
    // 175 units make about one degree. Azimuth 0 gives 31416 / 175 = 179, whose cosine is near -1,
    // so north lands above the centre.
    const int theta = (azimuth + 31416) / 175;
    const int rho = g.outerRadius - g.outerRadius * elevation / 15708;
    SkyPoint p;
    p.x = g.cx - static_cast<int16_t>(rho * SinDegrees(theta) / 10000);
    p.y = g.cy + static_cast<int16_t>(rho * CosDegrees(theta) / 10000);
    return p;
}

std::wstring FixDimensionText(uint16_t fixMode, const std::wstring &noFix)
{
    if (fixMode == 2)
        return L"2D";
    if (fixMode == 3)
        return L"3D";
    return noFix;
}
