// The one way into the POI sheet from the views: a click on a roadbook row (and on the
// compass view's text) hands over the point it read from the list's file. The sheet itself
// belongs to the commands' room, which installs its opener; until one is installed a
// request opens nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>

#include "tours/tour_types.h"

class TOURMAP;

struct PoiSheetRequest {
    TOURMAP *source = nullptr;  // the list whose file holds the point
    int32_t offset = 0;         // file offset of the point record
    TourPointRecord point;      // the record as read from there
    HWND window = nullptr;      // owner of the sheet
};

using PoiSheetOpener = std::function<void(const PoiSheetRequest &)>;
void SetPoiSheetOpener(PoiSheetOpener opener);

// Hands the request to the installed opener; returns whether one took it.
bool OpenPoiSheetAt(const PoiSheetRequest &request);
