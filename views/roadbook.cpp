#include "views/roadbook.h"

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

void BuildRoadbook(TOURMAP *tour, RoadbookList &list)
{
    ClearRoadbook(list);
    if (tour)
        TourParserNavList nav(tour, &list);
    ResetReferencePosition(list);
}
