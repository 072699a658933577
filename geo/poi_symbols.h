// The POI symbol set: named bitmaps from the program's "POI" folder plus the built-in
// "GeoCache", their hotspots, and the picker's cell layout. Pure code: no windows.h (a
// bitmap is an opaque handle here; poi_symbol_set.cpp loads and frees them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PoiSymbol {
    int32_t reserved = 0;
    int32_t hotspotX = -1;  // pixel column that marks the position; -1 = none
    int32_t hotspotY = -1;
    void *bitmap = nullptr;  // HBITMAP, owned by the set; null when the file did not load
    std::string name;        // 8-bit
};

// Names that begin with a digit are listed and found, but the picker neither counts nor
// shows them.
bool IsHiddenSymbolName(std::string_view name);
// Case-insensitive order of 8-bit names (ASCII letters fold, other bytes compare as they are).
int CompareSymbolNames(std::string_view a, std::string_view b);

class PoiSymbolSet {
public:
    PoiSymbolSet() = default;
    PoiSymbolSet(const PoiSymbolSet &) = delete;
    PoiSymbolSet &operator=(const PoiSymbolSet &) = delete;

    // Inserts in name order unless the name (any case) is listed; false (the caller keeps the
    // bitmap) when it was.
    bool Insert(const std::string &name, void *bitmap);
    const PoiSymbol *Find(std::string_view name) const;
    PoiSymbol *Find(std::string_view name);
    // The shown symbol at index i of the picker's order (hidden names skipped), or null.
    const PoiSymbol *Shown(int index) const;
    // Reads the hotspot lines; returns how many hotspots were set.
    int ApplyHotspots(std::string_view text);

    // The bitmaps of every symbol, for the owner to free; the list is emptied.
    std::vector<void *> TakeBitmaps();

    const std::vector<PoiSymbol> &Symbols() const { return symbols_; }
    int count = 0;  // shown symbols

    // The picker reopens where it was left.
    int highlight = 0;
    int scrollPosition = 0;

private:
    std::vector<PoiSymbol> symbols_;  // ascending by name
};

// At most this much of "hotspot.txt" is read.
constexpr size_t kHotspotFileBytes = 4096;

// ---- the picker's cells ----------------------------------------------------------------

struct PickerLayout {
    int cell = 44;          // cell side in pixels
    int columns = 1;
    int visibleRows = 1;
    int rows = 0;
    bool scrollBar = false;
    int rowStep = 100;      // one row in hundredths of a screen
    int range = 100;        // the scroll range's maximum; the page is 100
};

// Cells of 44 * scale pixels; a client area too small for every symbol gets a scroll bar
// and one column less room. `clientWidth` is the width without the scroll bar.
PickerLayout ComputePickerLayout(int clientWidth, int clientHeight, int count, int scale);

// The scroll position kept within 0 .. range - 100.
int ClampScroll(const PickerLayout &layout, int position);
// The first shown row at a scroll position.
int FirstVisibleRow(const PickerLayout &layout, int position);

enum class PickerKey { Left, Right, Up, Down };

// A key moves the highlight within the columns and never past the last symbol; above the
// first or below the last visible row the view scrolls one row with it.
void MovePickerHighlight(const PickerLayout &layout, int count, PickerKey key, int &highlight,
                         int &scrollPosition);

// The square of side 40 * scale in which a cell's symbol is drawn; cells start 2 pixels in.
struct PickerRect {
    int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom inclusive
};
PickerRect PickerCellRect(const PickerLayout &layout, int scale, int column, int visibleRow);
PickerRect PickerSymbolRect(const PickerLayout &layout, int scale, int column, int visibleRow);
// The shown symbol index whose square contains (x, y), edges included; -1 for none.
int PickerHitTest(const PickerLayout &layout, int scale, int count, int scrollPosition, int x, int y);
