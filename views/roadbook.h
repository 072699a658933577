// The roadbook: the waypoints of a cache list in roadbook order. The navigation view shows
// it; the destination guidance uses the same list type as its target list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tours/tour_types.h"

class TOURMAP;

struct RoadbookEntry {
    int32_t index = 0;
    float distanceAlong = -1.0f;  // km along the tour; -1 for a point not on the track
    float distanceToNext = 0.0f;  // km
    TOURMAP *source = nullptr;    // the list whose file holds the full point record
    int32_t sourceOffset = 0;     // file offset of that record
    std::optional<std::string> symbolName;
    std::optional<std::wstring> name;
    // Read from the source list when first asked for (RoadbookDescription): a big list's
    // descriptions would take more memory than its file and long to read.
    mutable std::optional<std::wstring> description;
    int64_t descriptionOffset = 0;  // file offset of its text block; 0: none, or read
    TourPointRecord position;
    RoadbookEntry *next = nullptr;
};

struct RoadbookList {
    RoadbookList();
    ~RoadbookList();
    RoadbookList(const RoadbookList &) = delete;
    RoadbookList &operator=(const RoadbookList &) = delete;

    RoadbookEntry *head = nullptr;
    RoadbookEntry *tail = nullptr;
    int32_t count = 0;
    TourPointRecord referencePosition;  // what the target choice compares with
    int32_t lastChoice = 0;
    // The entries in list order, for RoadbookEntryAt (the list control asks by row); made
    // again when the list has changed.
    mutable std::vector<RoadbookEntry *> byIndex;
    // The key of the last sort (0: file order, or changed since): sorting again by it is a
    // stable sort's no-op and is skipped.
    int32_t sortedBy = 0;
};

// The entry's description, read from its list's file on first use.
const std::optional<std::wstring> &RoadbookDescription(const RoadbookEntry &entry);

// Empties the list and fills it from the tour (nothing for a null tour); resets the
// reference position. With a target, the walk also stores the tour's point nearest to it
// as the tour's nearestPoint.
void BuildRoadbook(TOURMAP *tour, RoadbookList &list, const TourPointRecord *target = nullptr);
// Sorts in place by key 1..6 (1/2 names ascending/descending with unnamed entries first/
// last, 3/4 names descending/ascending, 5/6 distance along the tour ascending/descending);
// other keys keep the order. Names compare without regard to case.
void SortRoadbook(RoadbookList &list, int key);
// Puts the entries of `list` in the order of `model` when both hold the entries of one list
// file (the same count and, entry by entry, the same file index and record): the target list
// follows the roadbook row for row without a sort of its own. False, unchanged, otherwise.
bool OrderLike(RoadbookList &list, const RoadbookList &model);
// Frees every entry.
void ClearRoadbook(RoadbookList &list);
// The entry `index` steps from the head, or null.
RoadbookEntry *RoadbookEntryAt(const RoadbookList &list, int index);
// Longitude and latitude 1: far from every real position, so the next choice takes the nearest.
void ResetReferencePosition(RoadbookList &list);
// Appends at the tail and counts it.
void AppendRoadbookEntry(RoadbookList &list, RoadbookEntry *entry);
// Exchanges the entries, their order and the choice state of two lists.
void SwapRoadbooks(RoadbookList &a, RoadbookList &b);
// Appends a copy of every entry of `from` to `to` (a description not yet read stays so).
void CopyRoadbook(const RoadbookList &from, RoadbookList &to);
