/*
 * Computes with one of two formulas and keeps the result only if it falls on that formula's side
 * of kThreshold; otherwise the other formula gives the answer. The atomic flag carries the choice
 * over to the next call, so a run of similar distances costs one formula per call.
 */
#include "geo/geo_distance.h"

#include <atomic>
#include <cmath>

namespace {

constexpr double kThreshold = 100000.0;
constexpr double kEarthRadius = 6378137.0;
constexpr double kRadiansPerUnit = 1e-8;

// Shared by the main thread and import threads; a lost update only changes which
// formula is tried first.
std::atomic<bool> g_triesGreatCircle{false};

double FlatDistance(const GeoPosition &a, const GeoPosition &b)
{
    // East-west units shrink with the cosine of b's latitude alone. Casting before subtracting
    // keeps extreme int32 values from overflowing. Along a meridian, 100 km is about 1567856
    // units.
    const double dx = std::cos(b.latitude * kRadiansPerUnit) *
                      (static_cast<double>(b.longitude) - a.longitude);
    const double dy = static_cast<double>(b.latitude) - a.latitude;
    return std::sqrt(dx * dx + dy * dy) * kMetresPerUnit;
}

double GreatCircleDistance(const GeoPosition &a, const GeoPosition &b)
{
    const double pa = a.latitude * kRadiansPerUnit, pb = b.latitude * kRadiansPerUnit;
    const double dl = (static_cast<double>(a.longitude) - b.longitude) * kRadiansPerUnit;
    double c = std::sin(pa) * std::sin(pb) + std::cos(pa) * std::cos(pb) * std::cos(dl);
    // Rounding can push the cosine a hair past 1 for nearly equal points.
    if (c > 1.0)
        c = 1.0;
    else if (c < -1.0)
        c = -1.0;
    return std::acos(c) * kEarthRadius;
}

}  // namespace

double GeoDistance(const GeoPosition &a, const GeoPosition &b)
{
    if (!g_triesGreatCircle.load(std::memory_order_relaxed)) {
        const double flat = FlatDistance(a, b);
        if (flat < kThreshold)
            return flat;
        g_triesGreatCircle.store(true, std::memory_order_relaxed);
    }
    const double great = GreatCircleDistance(a, b);
    if (great >= kThreshold)
        return great;
    // The flag is cleared before the flat result is returned, so the next short distance skips the
    // trigonometry of the great circle.
    g_triesGreatCircle.store(false, std::memory_order_relaxed);
    return FlatDistance(a, b);
}

bool GeoDistanceTriesGreatCircle()
{
    return g_triesGreatCircle.load(std::memory_order_relaxed);
}

void SetGeoDistanceTriesGreatCircle(bool greatCircle)
{
    g_triesGreatCircle.store(greatCircle, std::memory_order_relaxed);
}
