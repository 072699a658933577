// The POI sheet ("GeoCache"): the Description page (symbol, name, description, "Actions")
// and the Position page (coordinates, height, "isolated", "Delete POI").
#pragma once

#include <windows.h>

#include "tours/poi_editor.h"

// Shows the sheet modally for the editor; OK writes what the pages left (ApplyPoiEditor).
// Nothing happens while a sheet is open. Tests see the sheet as dialog IDD_POI_DESCRIPTION.
void OpenPoiSheet(PoiEditor &editor, HWND owner);

// A sheet for a new POI file at the point, with the symbol and a proposed name.
void OpenNewPoiFileSheet(HWND owner, const TourPointRecord &point, const char *symbol);

// "Add GeoCache": a POI with the symbol "GeoCache" at the current position, in a new cache
// list when none is open.
void AddGeoCache(HWND window);

// Installs the sheet and the picker where the lower rooms call them: the views' point
// details (roadbook row, compass text) and AddPoi.
void InstallPoiSheet();
