/*
 * Turns one pass over a tour into roadbook entries. The constructor runs the whole walk, so the
 * list is filled by the time the object exists and `walked` holds the result. OnPoint keeps the
 * latest point, because OnPoi takes an entry's position and isolated state from it.
 */
#include "views/roadbook_walker.h"

#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"
#include "views/roadbook.h"

TourParserNavList::TourParserNavList(TOURMAP *walkedItem, RoadbookList *list, NearestPointSearch *nearest,
                                     const std::atomic<bool> *stop)
    : TourParser_base(walkedItem), list_(list), nearest_(nearest), stop_(stop)
{
    walked = Walk(this);
}

void TourParserNavList::OnPoint(const int32_t *record)
{
    TourParser_base::OnPoint(record);
    // Clearing `running` ends the walk, but the current point is still handled to the end of this
    // method.
    if (stop_ && stop_->load(std::memory_order_relaxed))
        running = 0;
    point_ = PointFromWords(record);
    if (nearest_)
        nearest_->Offer(point_);
    isolated_ = record[0] != kTagPoiCopy && (static_cast<uint32_t>(record[0]) & kPointIsolated);
}

int TourParserNavList::OnPoi(const int32_t *words)
{
    const int used = TourParser_base::OnPoi(words);
    const uint32_t symbol = static_cast<uint32_t>(words[0]);
    // Older lists have no texts for their waypoints and make no entries.
    if ((symbol & kSymbolNumberMask) != kSymbolNamed || version < 6 || !list_)
        return used;
    auto *entry = new RoadbookEntry;
    const int ni = PoiNameOffsetIndex(symbol, version);
    const int di = PoiNoteOffsetIndex(symbol, version);
    if (ni > 0 && words[ni] != 0)
        entry->name = ReadTextBlock(WalkHandle(), int64_t(recordOffset) + words[ni], 0x7FFFFFFF);
    if (di > 0 && words[di] != 0)
        entry->descriptionOffset = int64_t(recordOffset) + words[di];
    const float along = static_cast<float>(distance / 1000.0);
    if (previousEntry_)
        previousEntry_->distanceToNext = along - previousEntry_->distanceAlong;
    entry->index = list_->count;
    entry->distanceAlong = isolated_ ? -1.0f : along;
    entry->distanceToNext = 0.0f;
    entry->source = item;
    entry->sourceOffset = recordOffset;
    entry->symbolName = PoiSymbolName(words, version);
    entry->position = point_;
    AppendRoadbookEntry(*list_, entry);
    // An isolated entry carries -1 as its distance, so it must not become the base of the next
    // difference: an entry at 5.0 would then seem 6.0 away from it.
    if (!isolated_)
        previousEntry_ = entry;
    return used;
}
