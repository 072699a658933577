// The one way into the point's sheet from the views: a click on a roadbook row and on the
// compass view's text read the entry's full point record from its list's file and hand it
// over. The sheet itself lives in a higher room, which installs the opener at start-up.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "tours/tour_types.h"

class TOURMAP;
struct RoadbookEntry;

using PointDetailsOpener =
    std::function<void(HWND owner, TOURMAP *source, int32_t offset, const TourPointRecord &record)>;
// Empty removes it; until one is installed a click opens nothing.
void SetPointDetailsOpener(PointDetailsOpener opener);

// Reads the record under the list's lock; false (nothing opened) when the entry has no
// source or the record cannot be read. Opening with no opener installed reads but opens nothing.
bool ReadEntryPointRecord(const RoadbookEntry &entry, TourPointRecord &record);
bool OpenEntryDetails(HWND owner, const RoadbookEntry &entry);
