// Clipping in screen space before GDI sees the coordinates: the world map's polygons and lines
// reach far outside the view at high zoom levels, beyond what GDI's coordinates hold. Pure code.
#pragma once

#include <vector>

namespace mapclip {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Rect {
    double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

// A closed ring cut to the rectangle (Sutherland-Hodgman): what lies inside stays as it was,
// outside parts run along the edges, so the filled area inside is the same.
std::vector<Point> ClipRing(const std::vector<Point> &ring, const Rect &rect);
// A segment cut to the rectangle (Liang-Barsky); false when nothing of it is inside.
bool ClipSegment(Point &a, Point &b, const Rect &rect);

}  // namespace mapclip
