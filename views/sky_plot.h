// The geometry of the satellites view's sky plot: pure integer maths, cut toward zero.
#pragma once

#include <cstdint>
#include <string>

struct SkyPlotGeometry {
    int cx = 0, cy = 0;
    int outerRadius = 0;   // elevation 0
    int middleRadius = 0;  // 30 degrees
    int innerRadius = 0;   // 60 degrees
    int markerRadius = 0;
};

// For a view of width x height: the centre sits m/2 from the right edge (m the shorter side).
SkyPlotGeometry SkyPlotLayout(int width, int height);

struct SkyPoint {
    int x = 0, y = 0;
};

// Marker centre of a satellite; azimuth and elevation in 1e-4 rad (15708 = 90 degrees).
// North is up, east to the right.
SkyPoint SatellitePosition(const SkyPlotGeometry &g, int azimuth, int elevation);

// The fix dimension line: "2D" or "3D", else `noFix` (0 before any fix, 1 for a GSA "no fix",
// 100 after a GGA without quality).
std::wstring FixDimensionText(uint16_t fixMode, const std::wstring &noFix);
