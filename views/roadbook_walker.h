// The walker that fills a roadbook from a cache list file.
#pragma once

#include <atomic>

#include "tours/tour_parser.h"

struct RoadbookList;
struct RoadbookEntry;
class NearestPointSearch;

// Fills a roadbook with the named-symbol waypoints of a tour, walking at construction; a
// search, when given, is offered every point of the walk. A set `stop` ends the walk early.
class TourParserNavList : public TourParser_base {
public:
    TourParserNavList(TOURMAP *item, RoadbookList *list, NearestPointSearch *nearest = nullptr,
                      const std::atomic<bool> *stop = nullptr);
    void OnPoint(const int32_t *record) override;
    int OnPoi(const int32_t *words) override;

    int walked = 0;  // result of the walk

private:
    RoadbookList *list_;
    NearestPointSearch *nearest_;
    const std::atomic<bool> *stop_;
    RoadbookEntry *previousEntry_ = nullptr;
    TourPointRecord point_;
    bool isolated_ = false;
};
