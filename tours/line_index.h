// The coordinates of a file's lines, searched for the one nearest to a position without
// measuring the distance to each of them: a k-d tree over latitude and longitude whose
// boxes give a lower bound of the distance to everything inside them.
//
// Pure code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "geo/geo_position.h"

class LineIndex {
public:
    static constexpr size_t kNone = SIZE_MAX;

    struct Found {
        size_t index = kNone;  // in line order
        double distance = 0;
    };

    // The coordinates in line order.
    explicit LineIndex(const std::vector<GeoPosition> &coordinates);

    // The coordinate at the smallest distance below `limit` from `at`, the first in line
    // order among equal distances: the same one a comparison with every coordinate finds.
    // `distance(index)` measures from `at` to the coordinate of that index. It is pruned
    // by the smaller of a flat and a great-circle bound, so it must never be shorter than
    // both the flat distance (longitudes unwrapped, scaled by the cosine of either
    // latitude) and the great-circle distance on the equatorial sphere, as GeoDistance is.
    template <class Distance>
    Found Nearest(GeoPosition at, double limit, Distance &distance) const
    {
        return Search(at, limit, [](void *f, size_t index) { return (*static_cast<Distance *>(f))(index); },
                      &distance);
    }

    size_t Size() const { return positions_.size(); }

private:
    struct Node {
        int32_t latitudeMin, latitudeMax, longitudeMin, longitudeMax;
        double cosineMin;  // the smallest |cos| of a latitude in the box
        uint32_t begin, end;    // slots of the points inside
        uint32_t first, second;  // children, 0 for a leaf
    };
    struct Query;
    using Measure = double (*)(void *, size_t);

    uint32_t Build(uint32_t begin, uint32_t end);
    Found Search(GeoPosition at, double limit, Measure measure, void *context) const;
    void Visit(uint32_t node, Query &q) const;
    static double LowerBound(const Query &q, const Node &n);

    std::vector<GeoPosition> positions_;  // in tree order
    std::vector<uint32_t> lineIndex_;     // line order of each slot
    std::vector<Node> nodes_;
};
