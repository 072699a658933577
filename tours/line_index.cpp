#include "tours/line_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr uint32_t kLeafSize = 8;
constexpr double kRadiansPerUnit = 1e-8;
constexpr double kSphereRadius = 6378137.0;
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kFullTurn = 628318530.71795865;
// The bounds are worked out in floating point like the distances they bound; shrinking
// them a little more than any rounding could ever account for keeps equal distances (ties)
// inside the search.
constexpr double kBoundShrink = 1.0 - 1e-7;
constexpr double kBoundSlack = 1e-4;  // metres

double AbsCosine(double units)
{
    const double radians = std::fabs(units) * kRadiansPerUnit;
    return radians >= kHalfPi ? 0.0 : std::cos(radians);
}

// How far `v` lies outside [lo, hi].
double Gap(double v, double lo, double hi)
{
    return v < lo ? lo - v : v > hi ? v - hi : 0.0;
}

double HalfSineSquared(double units)
{
    const double s = std::sin(units * kRadiansPerUnit * 0.5);
    return s * s;
}

}  // namespace

struct LineIndex::Query {
    double latitude, longitude;
    double cosine;  // |cos| of the latitude
    Measure measure;
    void *context;
    double best;
    size_t bestIndex;
};

LineIndex::LineIndex(const std::vector<GeoPosition> &coordinates) : positions_(coordinates)
{
    lineIndex_.resize(positions_.size());
    std::iota(lineIndex_.begin(), lineIndex_.end(), 0u);
    if (positions_.empty())
        return;
    nodes_.reserve(2 * positions_.size() / kLeafSize + 2);
    Build(0, static_cast<uint32_t>(positions_.size()));
}

uint32_t LineIndex::Build(uint32_t begin, uint32_t end)
{
    Node n{};
    n.latitudeMin = n.longitudeMin = INT32_MAX;
    n.latitudeMax = n.longitudeMax = INT32_MIN;
    for (uint32_t i = begin; i < end; ++i) {
        n.latitudeMin = std::min(n.latitudeMin, positions_[i].latitude);
        n.latitudeMax = std::max(n.latitudeMax, positions_[i].latitude);
        n.longitudeMin = std::min(n.longitudeMin, positions_[i].longitude);
        n.longitudeMax = std::max(n.longitudeMax, positions_[i].longitude);
    }
    n.cosineMin = std::min(AbsCosine(n.latitudeMin), AbsCosine(n.latitudeMax));
    if (n.latitudeMin <= 0 && n.latitudeMax >= 0)
        n.cosineMin = std::min(n.cosineMin, 1.0);
    n.begin = begin;
    n.end = end;
    const uint32_t self = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(n);
    if (end - begin <= kLeafSize)
        return self;

    // Split the longer side, longitudes measured at the box's middle latitude.
    const double height = static_cast<double>(n.latitudeMax) - n.latitudeMin;
    const double width = (static_cast<double>(n.longitudeMax) - n.longitudeMin) *
                         AbsCosine((static_cast<double>(n.latitudeMin) + n.latitudeMax) / 2);
    const bool byLatitude = height >= width;
    const uint32_t middle = begin + (end - begin) / 2;
    std::vector<uint32_t> slots(end - begin);
    std::iota(slots.begin(), slots.end(), begin);
    auto key = [&](uint32_t s) {
        return byLatitude ? positions_[s].latitude : positions_[s].longitude;
    };
    std::nth_element(slots.begin(), slots.begin() + (middle - begin), slots.end(),
                     [&](uint32_t a, uint32_t b) { return key(a) < key(b); });
    std::vector<GeoPosition> p(slots.size());
    std::vector<uint32_t> l(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        p[i] = positions_[slots[i]];
        l[i] = lineIndex_[slots[i]];
    }
    std::copy(p.begin(), p.end(), positions_.begin() + begin);
    std::copy(l.begin(), l.end(), lineIndex_.begin() + begin);

    const uint32_t first = Build(begin, middle);
    const uint32_t second = Build(middle, end);
    nodes_[self].first = first;
    nodes_[self].second = second;
    return self;
}

double LineIndex::LowerBound(const Query &q, const Node &n)
{
    const double gapLatitude = Gap(q.latitude, n.latitudeMin, n.latitudeMax);
    // The flat formula: unwrapped longitudes, scaled by the cosine of one of the latitudes.
    const double gapLongitude = Gap(q.longitude, n.longitudeMin, n.longitudeMax);
    const double dx = std::min(q.cosine, n.cosineMin) * gapLongitude;
    const double flat = std::sqrt(dx * dx + gapLatitude * gapLatitude) * kMetresPerUnit;

    // On the sphere: 1 - cos d = (1 - cos dlat) + cos lat1 cos lat2 (1 - cos dlon); the
    // longitude difference wraps, so it vanishes wherever the box's range of it holds a
    // multiple of two pi.
    const double lo = q.longitude - n.longitudeMax, hi = q.longitude - n.longitudeMin;
    double longitudeTerm = 0;
    if (!(lo <= 0 && hi >= 0) && !(lo <= kFullTurn && hi >= kFullTurn) &&
        !(lo <= -kFullTurn && hi >= -kFullTurn))
        longitudeTerm = std::min(HalfSineSquared(lo), HalfSineSquared(hi));
    const double h = HalfSineSquared(gapLatitude) + q.cosine * n.cosineMin * longitudeTerm;
    const double sphere = 2.0 * std::asin(std::sqrt(std::min(1.0, h))) * kSphereRadius;

    return std::max(0.0, std::min(flat, sphere) * kBoundShrink - kBoundSlack);
}

LineIndex::Found LineIndex::Search(GeoPosition at, double limit, Measure measure, void *context) const
{
    Query q{};
    q.latitude = at.latitude;
    q.longitude = at.longitude;
    q.cosine = AbsCosine(at.latitude);
    q.measure = measure;
    q.context = context;
    q.best = limit;
    q.bestIndex = kNone;
    if (!nodes_.empty())
        Visit(0, q);
    Found f;
    if (q.bestIndex != kNone) {
        f.index = q.bestIndex;
        f.distance = q.best;
    }
    return f;
}

void LineIndex::Visit(uint32_t node, Query &q) const
{
    const Node &n = nodes_[node];
    if (n.first == 0) {
        for (uint32_t s = n.begin; s < n.end; ++s) {
            const size_t index = lineIndex_[s];
            const double d = q.measure(q.context, index);
            // Below the limit only; among equal distances the first in line order.
            if (d < q.best || (d == q.best && q.bestIndex != kNone && index < q.bestIndex)) {
                q.best = d;
                q.bestIndex = index;
            }
        }
        return;
    }
    double bound[2] = {LowerBound(q, nodes_[n.first]), LowerBound(q, nodes_[n.second])};
    uint32_t child[2] = {n.first, n.second};
    if (bound[1] < bound[0]) {
        std::swap(bound[0], bound[1]);
        std::swap(child[0], child[1]);
    }
    // A box whose bound equals the best so far may still hold a tie with a lower index.
    for (int i = 0; i < 2; ++i)
        if (bound[i] <= q.best)
            Visit(child[i], q);
}
