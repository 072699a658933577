// The append path of tour files inside the tours room: what open_tour.cpp and tour_append.cpp
// share. Writers outside use AppendPoint and WriteOutPoints (tours/open_tour.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "tours/open_tour.h"

// A write that fails while the item's lock is held is said once the outermost operation on
// the tour has let go of the lock: a message box waits for the user, and every thread that
// walks the list (the views, an import) would wait with it.
void SayWriteError(const std::wstring &file);

// Declared before the lock guard of an operation, so that it ends after the guard.
class WriteErrorScope {
public:
    explicit WriteErrorScope(OpenTour &tour) : tour_(tour) { ++tour_.writeScopes; }
    ~WriteErrorScope();
    WriteErrorScope(const WriteErrorScope &) = delete;
    WriteErrorScope &operator=(const WriteErrorScope &) = delete;

private:
    OpenTour &tour_;
};

// Said once per operation (WriteErrorScope), however many of its writes failed.
void ShowWriteError(OpenTour &tour, const std::wstring &file);

// The program's open tour, not an import target.
bool IsProgramTour(const OpenTour &tour);

// Appends records as one write; false (said) when it failed.
bool AppendWords(OpenTour &tour, const TourBytes &bytes);

// AppendPoint's steps after the position check, with the item's lock held.
bool AppendPointLocked(OpenTour &tour, int32_t longitude, int32_t latitude, int32_t altitude, int32_t speed,
                       bool poi, uint32_t extraFlags, const TourPointRecord *sourceRecord, bool flush,
                       const PoiTrailerMaker &trailer);

// Appends imported waypoints with the item's lock held: each point record as AppendPoint
// numbers and builds it from its source record (with the cell record before it when it leaves
// the current cell), then what `trailer` appends behind it, given the point's offset. The
// records go out in one write, then the header words they change (the last earlier cell's
// length, the box), all or nothing: the file holds the bytes that appending them one by one
// gives. Returns how many were written: all of them, fewer when the file would pass 2 GB,
// 0 when the write failed (said).
using PoiTrailerAppender = std::function<void(size_t index, int64_t pointOffset, TourBytes &out)>;
// `bytes` is the caller's buffer for the records (its memory kept from one run to the next).
size_t AppendPoisLocked(OpenTour &tour, TourBytes &bytes, const TourPointRecord *const *records,
                        const uint32_t *extraFlags, size_t count, const PoiTrailerAppender &trailer);
