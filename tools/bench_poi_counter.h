// The benchmarks' check of an imported list: its waypoints counted by a walk of the file.
#pragma once

#include <cstdint>

#include "tours/tour_parser.h"

class PoiCounter : public TourParser_base {
public:
    using TourParser_base::TourParser_base;
    int OnPoi(const int32_t *words) override
    {
        ++pois;
        return TourParser_base::OnPoi(words);
    }
    int pois = 0;
};
