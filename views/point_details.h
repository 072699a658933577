// Opening the details of a roadbook entry's geocache: the entry's full point record is read
// from its list's file and handed to the one entry point of the point sheet. The sheet
// itself lives in a higher room, which installs the entry point at start-up.
#pragma once

#include <windows.h>

#include <cstdint>

#include "tours/tour_types.h"

class TOURMAP;
struct RoadbookEntry;

using PointDetailsOpener = void (*)(HWND owner, TOURMAP *source, int32_t offset, const TourPointRecord &record);
// Null removes it; until one is installed a click opens nothing.
void SetPointDetailsOpener(PointDetailsOpener opener);

// Reads the record under the list's lock; false (nothing opened) when the entry has no
// source or the record cannot be read.
bool ReadEntryPointRecord(const RoadbookEntry &entry, TourPointRecord &record);
bool OpenEntryDetails(HWND owner, const RoadbookEntry &entry);
