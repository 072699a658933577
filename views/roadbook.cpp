/*
 * Builds, sorts and empties the singly linked list behind the roadbook. BuildRoadbook clears the
 * list and has TourParserNavList walk the tour, which adds entries through AppendRoadbookEntry.
 * Head, tail and count must agree at all times: appending trusts tail, and sorting takes its
 * number of passes from count.
 */
#include "views/roadbook.h"

#include <cwchar>

#include "tours/tourmap.h"

#include "tours/tour_format_ops.h"
#include "views/roadbook_walker.h"

RoadbookList::RoadbookList()
{
    referencePosition.altitude = kNoAltitude;
    referencePosition.time = CurrentTourTime();
}

RoadbookList::~RoadbookList()
{
    ClearRoadbook(*this);
}

void ClearRoadbook(RoadbookList &list)
{
    RoadbookEntry *e = list.head;
    while (e) {
        RoadbookEntry *next = e->next;
        delete e;
        e = next;
    }
    list.head = list.tail = nullptr;
    list.count = 0;
}

// The list takes ownership: ClearRoadbook deletes the entry, so it must come from new and belong
// to no other list.
void AppendRoadbookEntry(RoadbookList &list, RoadbookEntry *entry)
{
    entry->next = nullptr;
    if (list.tail)
        list.tail->next = entry;
    else
        list.head = entry;
    list.tail = entry;
    ++list.count;
}

RoadbookEntry *RoadbookEntryAt(const RoadbookList &list, int index)
{
    // Without this check a negative index would end the loop at once and return the head.
    if (index < 0)
        return nullptr;
    RoadbookEntry *e = list.head;
    while (e && index-- > 0)
        e = e->next;
    return e;
}

void ResetReferencePosition(RoadbookList &list)
{
    list.referencePosition.longitude = 1;
    list.referencePosition.latitude = 1;
}

void BuildRoadbook(TOURMAP *tour, RoadbookList &list, const TourPointRecord *target)
{
    ClearRoadbook(list);
    if (tour) {
        if (target) {
            NearestPointSearch nearest(target->latitude, target->longitude);
            // The constructor does the whole walk, so the search is complete when its result is
            // stored on the next line.
            TourParserNavList nav(tour, &list, &nearest);
            StoreNearestPoint(*tour, nearest);
        } else {
            TourParserNavList nav(tour, &list);
        }
    }
    ResetReferencePosition(list);
}

namespace {

// Below zero when a sorts before b; names compare without regard to case.
int CompareNames(const std::wstring &a, const std::wstring &b)
{
    return _wcsicmp(a.c_str(), b.c_str());
}

// Equal entries never swap and so keep their order. Keys 3 and 4 swap two named entries only.
// Points off the track carry -1, so key 5 puts them first and key 6 last.
bool SwapNeeded(const RoadbookEntry &a, const RoadbookEntry &b, int key)
{
    const bool an = a.name.has_value(), bn = b.name.has_value();
    switch (key) {
    case 1:
        return an && (!bn || CompareNames(*a.name, *b.name) > 0);
    case 2:
        return (!an && bn) || (an && bn && CompareNames(*a.name, *b.name) < 0);
    case 3:
        return an && bn && CompareNames(*a.name, *b.name) < 0;
    case 4:
        return an && bn && CompareNames(*a.name, *b.name) > 0;
    case 5:
        return b.distanceAlong < a.distanceAlong;
    case 6:
        return b.distanceAlong > a.distanceAlong;
    default:
        return false;
    }
}

}  // namespace

void SortRoadbook(RoadbookList &list, int key)
{
    if (key < 1 || key > 6 || list.count < 2)
        return;
    // A bubble sort that relinks neighbours, so that entry pointers held elsewhere stay valid.
    for (int pass = 0; pass < list.count - 1; ++pass) {
        // Holds the address of the pointer that leads to a, so a swap at the head needs no special
        // case.
        RoadbookEntry **link = &list.head;
        while (*link && (*link)->next) {
            RoadbookEntry *a = *link;
            RoadbookEntry *b = a->next;
            if (SwapNeeded(*a, *b, key)) {
                a->next = b->next;
                b->next = a;
                *link = b;
                // Now a follows b and is compared with its next neighbour: distances 3, 1, 2
                // become 1, 3, 2 and then 1, 2, 3 in one pass.
                link = &b->next;
            } else {
                link = &a->next;
            }
        }
    }
    // Relinking leaves tail untouched, so it is found again for later appends.
    RoadbookEntry *last = list.head;
    while (last && last->next)
        last = last->next;
    list.tail = last;
}
