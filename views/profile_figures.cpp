/*
 * Turns track points into the numbers behind a height profile and finds readable axis steps for
 * them. ComputeProfile makes one sample per point, in the same order, and passes the known heights
 * to AscentDescent. NearestSample searches the finished samples, while NiceAxis and UnitsOfSystem
 * stand apart and serve the scaling. Nothing is kept between calls.
 */
#include "views/profile_figures.h"

#include <cmath>

#include "geo/geo_distance.h"
#include "tours/tour_types.h"

// With hysteresis 5, the heights 100, 103, 106, 104, 107, 101 give ascent 7 and descent 6: 103 is
// ignored, 106 adds 6, 104 is ignored, 107 adds 1, and 101 lies 6 below 107 and turns the trend.
void AscentDescent(const std::vector<double> &heights, double hysteresis, double &ascent, double &descent)
{
    ascent = 0.0;
    descent = 0.0;
    if (heights.empty())
        return;
    // ref: the last turning point, or the extreme of the running trend.
    double ref = heights.front();
    int trend = 0;  // +1 climbing, -1 descending, 0 not yet known
    for (size_t i = 1; i < heights.size(); ++i) {
        const double h = heights[i];
        if (trend > 0 && h > ref) {
            ascent += h - ref;
            ref = h;
        } else if (trend < 0 && h < ref) {
            descent += ref - h;
            ref = h;
        } else if (h - ref >= hysteresis) {
            ascent += h - ref;
            ref = h;
            trend = 1;
        } else if (ref - h >= hysteresis) {
            descent += ref - h;
            ref = h;
            trend = -1;
        }
    }
}

ProfileFigures ComputeProfile(const std::vector<ProfilePoint> &points, double hysteresis)
{
    ProfileFigures f;
    f.samples.reserve(points.size());
    std::vector<double> heights;
    double distance = 0.0;
    bool lineOpen = false;  // the previous sample had a height and the line may go on
    for (size_t i = 0; i < points.size(); ++i) {
        const ProfilePoint &p = points[i];
        // Distance also grows across a segment start; only the drawn line breaks there.
        if (i > 0)
            distance += GeoDistance(points[i - 1], p);
        ProfileSample s;
        s.distance = distance;
        s.latitude = p.latitude;
        s.longitude = p.longitude;
        s.hasHeight = p.altitude != kNoAltitude;
        if (p.segmentStart)
            lineOpen = false;
        if (s.hasHeight) {
            s.height = p.altitude / 100.0;
            s.joined = lineOpen;
            heights.push_back(s.height);
            const int index = static_cast<int>(f.samples.size());
            // The strict comparison keeps the first of several equal heights.
            if (f.highest < 0 || s.height > f.samples[static_cast<size_t>(f.highest)].height)
                f.highest = index;
            if (f.lowest < 0 || s.height < f.samples[static_cast<size_t>(f.lowest)].height)
                f.lowest = index;
        }
        // A point without height closes the line, so the next one with a height starts a new run.
        lineOpen = s.hasHeight;
        f.samples.push_back(s);
    }
    f.totalDistance = distance;
    f.hasHeights = !heights.empty();
    AscentDescent(heights, hysteresis, f.ascent, f.descent);
    return f;
}

int NearestSample(const ProfileFigures &figures, int32_t latitude, int32_t longitude)
{
    int best = -1;
    double bestSquare = 0.0;
    // Scales longitude differences to the length of latitude differences; at 60 degrees they count
    // half. Squares suffice for comparing, and doubles avoid integer overflow in the subtraction.
    const double c = std::cos(latitude * 1e-8);
    for (size_t i = 0; i < figures.samples.size(); ++i) {
        const ProfileSample &s = figures.samples[i];
        const double dy = static_cast<double>(s.latitude) - latitude;
        const double dx = (static_cast<double>(s.longitude) - longitude) * c;
        const double square = dx * dx + dy * dy;
        if (best < 0 || square < bestSquare) {
            best = static_cast<int>(i);
            bestSquare = square;
        }
    }
    return best;
}

ProfileAxis NiceAxis(double minimum, double maximum, int maxTicks)
{
    if (maxTicks < 1)
        maxTicks = 1;
    if (!(maximum > minimum)) {
        // A single value: one unit around it.
        minimum = std::floor(minimum) - 1.0;
        maximum = minimum + 2.0;
    }
    const double range = maximum - minimum;
    // 1, 2, 5 times a power of ten, from below the mean step up to the first that fits.
    const double base = std::pow(10.0, std::floor(std::log10(range / maxTicks)));
    double step = base;
    // For 120 to 350 with 5 ticks the base is 10: step 10 needs 23 steps, 20 needs 12, and 50
    // needs 5, giving an axis from 100 to 350.
    for (int k = 0; k < 12; ++k) {
        step = base * std::pow(10.0, k / 3) * (k % 3 == 0 ? 1.0 : k % 3 == 1 ? 2.0 : 5.0);
        if (std::ceil(maximum / step) - std::floor(minimum / step) <= maxTicks)
            break;
    }
    ProfileAxis a;
    a.step = step;
    a.lo = std::floor(minimum / step) * step;
    a.hi = std::ceil(maximum / step) * step;
    if (a.hi <= a.lo)
        a.hi = a.lo + step;
    return a;
}

ProfileUnits UnitsOfSystem(int distanceUnit)
{
    ProfileUnits u;
    // Only the two low bits count; 0 keeps the defaults of km and m.
    switch (distanceUnit & 3) {
    case 1:
        u.metresPerDistanceUnit = 1609.344;
        u.distanceName = L"mi";
        u.metresPerHeightUnit = 0.3048;
        u.heightName = L"ft";
        break;
    case 2:
    case 3:
        u.metresPerDistanceUnit = 1852.0;
        u.distanceName = L"nm";
        u.metresPerHeightUnit = 0.3048;
        u.heightName = L"ft";
        break;
    default:
        break;
    }
    return u;
}
