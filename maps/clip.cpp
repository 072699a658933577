/*
 * Cuts rings and segments to a rectangle in floating point. ClipRing passes the ring through the
 * four edges in turn, each pass taking the points the last one left, with Inside choosing the
 * points to keep and Cross making the new ones. ClipSegment instead narrows one parameter range
 * along the line and moves the ends once.
 */
#include "maps/clip.h"

namespace mapclip {

namespace {

enum Edge { kLeft, kTop, kRight, kBottom };

// A point exactly on an edge counts as inside.
bool Inside(const Point &p, Edge edge, const Rect &r)
{
    switch (edge) {
    case kLeft: return p.x >= r.left;
    case kTop: return p.y >= r.top;
    case kRight: return p.x <= r.right;
    case kBottom: return p.y <= r.bottom;
    }
    return false;
}

// Needs a and b on different sides of the edge, which also keeps the divisor from being zero. From
// (-5,0) to (5,10) with left at 0, t is 0.5 and the result (0,5).
Point Cross(const Point &a, const Point &b, Edge edge, const Rect &r)
{
    Point p;
    if (edge == kLeft || edge == kRight) {
        const double x = edge == kLeft ? r.left : r.right;
        const double t = (x - a.x) / (b.x - a.x);
        p.x = x;
        p.y = a.y + t * (b.y - a.y);
    } else {
        const double y = edge == kTop ? r.top : r.bottom;
        const double t = (y - a.y) / (b.y - a.y);
        p.x = a.x + t * (b.x - a.x);
        p.y = y;
    }
    return p;
}

}  // namespace

std::vector<Point> ClipRing(const std::vector<Point> &ring, const Rect &rect)
{
    std::vector<Point> in = ring;
    std::vector<Point> out;
    for (Edge edge : {kLeft, kTop, kRight, kBottom}) {
        out.clear();
        if (in.empty())
            break;
        // Starting from the last point covers the closing side, so the ring need not repeat its
        // first point.
        Point previous = in.back();
        bool previousInside = Inside(previous, edge, rect);
        for (const Point &p : in) {
            const bool inside = Inside(p, edge, rect);
            if (inside != previousInside)
                out.push_back(Cross(previous, p, edge, rect));
            if (inside)
                out.push_back(p);
            previous = p;
            previousInside = inside;
        }
        in.swap(out);
    }
    return in;
}

bool ClipSegment(Point &a, Point &b, const Rect &rect)
{
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    // Negative p means the line enters across that edge and raises t0; positive means it leaves
    // and lowers t1. From (-5,5) to (15,5) in a 0 to 10 square, t0 becomes 0.25 and t1 0.75,
    // giving (0,5) and (10,5). On false both points are unchanged.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - rect.left, rect.right - a.x, a.y - rect.top, rect.bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            if (t > t1)
                return false;
            if (t > t0)
                t0 = t;
        } else {
            if (t < t0)
                return false;
            if (t < t1)
                t1 = t;
        }
    }
    const Point start = a;
    if (t1 < 1.0)
        b = {start.x + t1 * dx, start.y + t1 * dy};
    if (t0 > 0.0)
        a = {start.x + t0 * dx, start.y + t0 * dy};
    return true;
}

}  // namespace mapclip
