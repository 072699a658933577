// POIs outside the importers: a POI added to the open tour at the current position (or made
// from a selected tour point), a POI file of its own in the "POIs" folder, and the editor
// record behind the POI sheet with what its Apply writes.
//
// The sheet and the symbol picker are windows of a higher room; it installs them here
// (SetPoiSheetHooks). Until then AddPoi writes the POI and opens nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "tours/tour_types.h"

class TOURMAP;

// The symbol name of a time stamp: written as a Datemark (symbol 535).
constexpr const char *kTimeStampSymbol = " TimeStamp";
constexpr size_t kPoiNameChars = 256;
constexpr size_t kPoiDescriptionChars = 46096;

// The state of the one POI sheet.
struct PoiEditor {
    TOURMAP *source = nullptr;  // none for a new POI file
    int32_t offset = 0;         // of the point record in the source's file
    TourPointRecord point;
    std::string symbol;  // at most 31 bytes are stored
    std::wstring name;
    std::wstring description;
    std::wstring oldName, oldDescription;
    std::string oldSymbol;
    uint32_t newPoiFile = 0;
    std::wstring defaultName;
    uint32_t open = 0;
    int32_t openPages = 0;
    int32_t startPage = 0;
    // Set by the pages' apply: the sheet was closed with OK.
    bool applied = false;
    // The Position page's "isolated" box as it was left (-1: the page never opened).
    int isolated = -1;
    // The point was deleted from its file on the Position page.
    bool deleted = false;
};

// The program's editor.
PoiEditor &GetPoiEditor();
// Clears the editor for a new request (keeps `open`).
void ResetPoiEditor(PoiEditor &editor);

struct PoiSheetHooks {
    // Shows the sheet for the editor (modal); nothing when already open.
    std::function<void(PoiEditor &editor, HWND owner)> openSheet;
    // The picker in its adding mode: a chosen symbol is added with SetPoi; true when one was.
    std::function<bool(HWND owner)> pickAndAdd;
    // The navigation view's roadbook of `tour` is rebuilt (when it shows that list) and
    // refreshed when active.
    std::function<void(TOURMAP *tour)> roadbookChanged;
};
void SetPoiSheetHooks(PoiSheetHooks hooks);

// Where SetPoi wrote the POI: its item and the offset of its point record; item null when
// nothing was written.
struct PoiPlace {
    TOURMAP *item = nullptr;
    int64_t offset = -1;
};

// A selected point of a shown tour becomes a POI with the symbol; otherwise a POI at the
// current position of the GPS snapshot goes into the open tour.
PoiPlace SetPoi(std::string_view symbol);
// The last place SetPoi wrote (for the picker's adding mode).
PoiPlace LastPoiPlace();

// With a symbol: SetPoi. Without one: the picker in its adding mode. Then the POI sheet on
// what was written, unless it is a Datemark. Nothing happens without an open tour.
void AddPoi(const char *symbol, HWND window);

// AddPoi for a place of the user's choice (the map's "Add POI here") instead of the current
// position; a selected point is not converted.
void AddPoiAt(int32_t latitude, int32_t longitude, HWND window);

// A point record at the position: no flags, no altitude, UTM words, time now.
TourPointRecord MakePointRecord(int32_t longitude, int32_t latitude);

// The folder of POI files: the first search folder + "\POIs\".
std::wstring PoiFolder();

// A cache list of its own holding one isolated POI. The name must be usable as a file name
// and no file of that name may exist: otherwise a message and false, nothing written. On
// success the list is put at the front of the catalogue's cache lists.
bool CreatePoiFile(const std::wstring &name, std::string_view symbol, const std::wstring &description,
                   const TourPointRecord &point);

// The editor set up for the POI at `offset` of `source` (its texts and symbol read from the
// file), for a new POI file (`defaultName` proposed), or neither.
bool PrepareEditorForPoint(PoiEditor &editor, TOURMAP *source, int32_t offset, const TourPointRecord &record);
void PrepareEditorForNewFile(PoiEditor &editor, const TourPointRecord &point, std::string_view symbol);

// Whether the Description page may be left with this name for a new POI file: 0 when it may,
// else the id of the message that says why.
UINT CheckNewPoiName(const std::wstring &name);

// What the sheet's OK writes: a new POI file, or the changed texts, symbol and point record
// of the existing point. True when everything was written.
bool ApplyPoiEditor(PoiEditor &editor);

// The symbol word of the POI at offset (its PoiExtra), or -1 when it has none.
int64_t ReadPoiSymbolWord(TOURMAP *item, int32_t offset);
