/*
 * Keeps a roadbook as a singly linked list that owns its entries, with a vector beside it for
 * access by row. Appending and clearing drop that vector and the sort key, and the next access by
 * row builds the vector again. Sorting and OrderLike relink the existing entries and install a
 * matching vector themselves. Descriptions stay in the tour's file until one is asked for.
 */
#include "views/roadbook.h"

#include <algorithm>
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

// The reference position and the last choice stay as they are; a caller that wants them reset does
// so itself, as BuildRoadbook does for the position.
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
    list.byIndex.clear();
    list.sortedBy = 0;
}

// The list takes ownership and later frees the entry with delete, so it must come from new and
// belong to no other list.
void AppendRoadbookEntry(RoadbookList &list, RoadbookEntry *entry)
{
    // A copied entry still carries the next pointer of the list it came from, as in CopyRoadbook;
    // without this line the two lists would run into each other.
    entry->next = nullptr;
    if (list.tail)
        list.tail->next = entry;
    else
        list.head = entry;
    list.tail = entry;
    ++list.count;
    list.byIndex.clear();
    list.sortedBy = 0;
}

// Only pointers and counters change hands, so entries keep their addresses and the cost does not
// grow with the list. The loader relies on this to pass lists on while holding a lock.
void SwapRoadbooks(RoadbookList &a, RoadbookList &b)
{
    std::swap(a.head, b.head);
    std::swap(a.tail, b.tail);
    std::swap(a.count, b.count);
    std::swap(a.referencePosition, b.referencePosition);
    std::swap(a.lastChoice, b.lastChoice);
    std::swap(a.byIndex, b.byIndex);
    std::swap(a.sortedBy, b.sortedBy);
}

void CopyRoadbook(const RoadbookList &from, RoadbookList &to)
{
    // Appending sets the sort key to 0, so it is put back after the loop. That is right only for a
    // list that was empty: entries added behind others need not be in sorted order.
    const bool wasEmpty = to.count == 0;
    for (const RoadbookEntry *e = from.head; e; e = e->next)
        AppendRoadbookEntry(to, new RoadbookEntry(*e));
    if (wasEmpty)
        to.sortedBy = from.sortedBy;
}

namespace {

// The index is the list's order as long as it starts at the head and holds every entry.
const std::vector<RoadbookEntry *> &EntriesInOrder(const RoadbookList &list)
{
    auto &v = list.byIndex;
    // A cheap test of size and both ends. It would not notice a new order in the middle, so code
    // that relinks entries has to replace or clear byIndex itself.
    if (v.size() == static_cast<size_t>(list.count) && (v.empty() || v.front() == list.head) &&
        (v.empty() || v.back() == list.tail))
        return v;
    v.clear();
    v.reserve(static_cast<size_t>(std::max(list.count, 0)));
    for (RoadbookEntry *e = list.head; e; e = e->next)
        v.push_back(e);
    return v;
}

}  // namespace

RoadbookEntry *RoadbookEntryAt(const RoadbookList &list, int index)
{
    if (index < 0)
        return nullptr;
    const auto &entries = EntriesInOrder(list);
    return static_cast<size_t>(index) < entries.size() ? entries[static_cast<size_t>(index)] : nullptr;
}

const std::optional<std::wstring> &RoadbookDescription(const RoadbookEntry &entry)
{
    if (entry.descriptionOffset > 0 && entry.source) {
        TOURMAP &source = *entry.source;
        // Taken before source.file is looked at and held until the text is read, because the
        // handle used may be the one a writer or walker has open.
        auto guard = source.Lock();
        // The handle of a writer or walker when one is open, else one of its own for reading.
        FileHandle own(source.file.valid() ? nullptr : OpenTourPath(source.path, TourFileMode::ReadOnly));
        void *handle = source.file.valid() ? source.file.get() : own.get();
        if (own.valid() || source.file.valid())
            entry.description = ReadTextBlock(handle, entry.descriptionOffset, 0x7FFFFFFF);
        // Cleared even when no file could be opened, so a failed read is not tried again at each
        // call.
        const_cast<RoadbookEntry &>(entry).descriptionOffset = 0;
    }
    return entry.description;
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
            TourParserNavList nav(tour, &list, &nearest);
            // The search gets its result during the walk, so it can be stored only after the
            // walker has run.
            StoreNearestPoint(*tour, nearest);
        } else {
            TourParserNavList nav(tour, &list);
        }
    }
    ResetReferencePosition(list);
}

// Places the entries by file index, then collects them in the model's order. With file indices 0,
// 1, 2 in the list and a model running 2, 0, 1, the result is 2, 0, 1. No link is changed until
// every check has passed, which is what leaves the list untouched on false.
bool OrderLike(RoadbookList &list, const RoadbookList &model)
{
    if (list.count != model.count)
        return false;
    std::vector<RoadbookEntry *> byFileIndex(static_cast<size_t>(std::max(list.count, 0)), nullptr);
    for (RoadbookEntry *e = list.head; e; e = e->next) {
        // Each file index from 0 to count - 1 may occur once; a gap, a duplicate or a foreign
        // index means the lists cannot be matched.
        if (e->index < 0 || e->index >= list.count || byFileIndex[static_cast<size_t>(e->index)])
            return false;
        byFileIndex[static_cast<size_t>(e->index)] = e;
    }
    std::vector<RoadbookEntry *> ordered;
    ordered.reserve(byFileIndex.size());
    for (const RoadbookEntry *m = model.head; m; m = m->next) {
        if (m->index < 0 || m->index >= list.count)
            return false;
        RoadbookEntry *e = byFileIndex[static_cast<size_t>(m->index)];
        if (!e || e->source != m->source || e->sourceOffset != m->sourceOffset)
            return false;
        ordered.push_back(e);
    }
    if (ordered.size() != byFileIndex.size())
        return false;
    if (!ordered.empty()) {
        for (size_t i = 0; i + 1 < ordered.size(); ++i)
            ordered[i]->next = ordered[i + 1];
        ordered.back()->next = nullptr;
        list.head = ordered.front();
        list.tail = ordered.back();
    }
    list.byIndex = std::move(ordered);
    list.sortedBy = model.sortedBy;
    return true;
}

namespace {

// Below zero when a sorts before b; names compare without regard to case.
int CompareNames(const std::wstring &a, const std::wstring &b)
{
    return _wcsicmp(a.c_str(), b.c_str());
}

// Tells whether a, standing before b, has to change places with it. Equal entries give false, so
// they keep their order. Points off the track have distance -1 and so come first under key 5 and
// last under key 6.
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
    if (key < 1 || key > 6 || key == list.sortedBy)
        return;
    // Noted even for lists too short to sort. Returning below for fewer than two entries also
    // keeps entries.back() away from an empty vector.
    list.sortedBy = key;
    if (list.count < 2)
        return;
    // The order of neighbour swaps (a bubble sort), reached in n log n: a stable sort in
    // which an entry goes before another only when the swap rule would move it there. Under
    // keys 3 and 4 an entry without a name never changes place with another, so only the
    // runs of named entries between them are sorted. The entries are relinked, so that
    // pointers to them held elsewhere stay valid.
    std::vector<RoadbookEntry *> entries = EntriesInOrder(list);
    // The arguments are turned round on purpose: x goes first when a swap would be needed with y
    // in front. Key 5 with x at 1.5 km and y at 3.0 km asks whether 1.5 < 3.0, so x goes first.
    auto before = [key](const RoadbookEntry *x, const RoadbookEntry *y) { return SwapNeeded(*y, *x, key); };
    // Here an unnamed entry would count as equal to every name while the names differ among
    // themselves, which is no valid ordering for std::stable_sort. Under key 3 the row A, unnamed,
    // B, C becomes A, unnamed, C, B.
    if (key == 3 || key == 4) {
        auto named = [](const RoadbookEntry *e) { return e->name.has_value(); };
        for (auto run = entries.begin(); run != entries.end();) {
            run = std::find_if(run, entries.end(), named);
            auto end = std::find_if_not(run, entries.end(), named);
            std::stable_sort(run, end, before);
            run = end;
        }
    } else {
        std::stable_sort(entries.begin(), entries.end(), before);
    }
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        entries[i]->next = entries[i + 1];
    entries.back()->next = nullptr;
    list.head = entries.front();
    list.tail = entries.back();
    list.byIndex = std::move(entries);
}
