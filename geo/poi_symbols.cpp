/*
 * Keeps named bitmaps in one vector sorted by name without regard to ASCII case, and does the
 * arithmetic of a scrolling grid that shows them. Insert holds the order and refuses duplicates;
 * ApplyHotspots then writes positions into symbols already listed, so it has to run after the
 * inserts. On the grid side ComputePickerLayout comes first, and its result feeds scrolling, key
 * moves, drawing squares and hit tests. Scroll positions are hundredths of a screen, not pixels or
 * rows.
 */
#include "geo/poi_symbols.h"

#include <algorithm>
#include <cstdio>

namespace {

unsigned char Fold(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

}  // namespace

bool IsHiddenSymbolName(std::string_view name)
{
    return !name.empty() && name[0] >= '0' && name[0] <= '9';
}

int CompareSymbolNames(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes above 127 sort after the ASCII letters whether or not
        // char is signed.
        const unsigned char x = Fold(static_cast<unsigned char>(a[i]));
        const unsigned char y = Fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    // With an equal beginning the shorter name sorts first: "Bar" before "Barn".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool PoiSymbolSet::Insert(const std::string &name, void *bitmap)
{
    // The first entry not below the name is either its duplicate or the place where inserting
    // keeps the order. Inserting moves entries, so pointers from Find or Shown don't outlive it.
    auto at = std::lower_bound(symbols_.begin(), symbols_.end(), name, [](const PoiSymbol &s, const std::string &n) {
        return CompareSymbolNames(s.name, n) < 0;
    });
    if (at != symbols_.end() && CompareSymbolNames(at->name, name) == 0)
        return false;
    PoiSymbol symbol;
    symbol.name = name;
    symbol.bitmap = bitmap;
    symbols_.insert(at, std::move(symbol));
    if (!IsHiddenSymbolName(name))
        ++count;
    return true;
}

const PoiSymbol *PoiSymbolSet::Find(std::string_view name) const
{
    for (const PoiSymbol &s : symbols_)
        if (CompareSymbolNames(s.name, name) == 0)
            return &s;
    return nullptr;
}

PoiSymbol *PoiSymbolSet::Find(std::string_view name)
{
    return const_cast<PoiSymbol *>(static_cast<const PoiSymbolSet *>(this)->Find(name));
}

const PoiSymbol *PoiSymbolSet::Shown(int index) const
{
    if (index < 0)
        return nullptr;
    for (const PoiSymbol &s : symbols_) {
        if (IsHiddenSymbolName(s.name))
            continue;
        // Only shown names use up the index: with "1a", "Bank", "Camp", index 1 passes "1a", drops
        // to 0 at "Bank" and returns "Camp".
        if (index-- == 0)
            return &s;
    }
    return nullptr;
}

int PoiSymbolSet::ApplyHotspots(std::string_view text)
{
    text = text.substr(0, std::min(text.size(), kHotspotFileBytes));
    int applied = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        // The name runs to the first ':' or '.', then anything but digits, then "x,y".
        char name[256] = {};
        char gap[256] = {};
        int x = 0, y = 0;
        // "Bank.bmp: 12,30" gives name "Bank", gap ".bmp: ", x 12 and y 30. The width 255 leaves
        // room for the closing zero, and empty lines, as between CR and LF, fail to match and are
        // skipped.
        if (std::sscanf(line.c_str(), "%255[^:.]%255[^0-9]%d,%d", name, gap, &x, &y) != 4)
            continue;
        if (PoiSymbol *symbol = Find(name)) {
            symbol->hotspotX = x;
            symbol->hotspotY = y;
            ++applied;
        }
    }
    return applied;
}

std::vector<void *> PoiSymbolSet::TakeBitmaps()
{
    std::vector<void *> bitmaps;
    for (PoiSymbol &s : symbols_)
        if (s.bitmap)
            bitmaps.push_back(s.bitmap);
    // The entries go with their handles, so the caller now holds the only list of what must be
    // freed.
    symbols_.clear();
    count = 0;
    return bitmaps;
}

// ---- the picker's cells ----------------------------------------------------------------

PickerLayout ComputePickerLayout(int clientWidth, int clientHeight, int count, int scale)
{
    PickerLayout l;
    l.cell = 44 * std::max(1, scale);
    l.columns = std::max(1, (clientWidth - 4) / l.cell);
    l.visibleRows = std::max(1, clientHeight / l.cell);
    l.rows = (count + l.columns - 1) / l.columns;
    // At scale 1, 180 x 132 pixels hold 4 columns and 3 rows. Twenty symbols don't fit, so the bar
    // leaves (180 - 17) / 44 = 3 columns and 7 rows; rowStep is 33 and range 233.
    if (l.columns * l.visibleRows < count) {
        l.scrollBar = true;
        l.columns = std::max(1, (clientWidth - 17) / l.cell);
        l.rows = (count + l.columns - 1) / l.columns;
    }
    // More than 100 visible rows would make a row less than one hundredth of a screen.
    l.rowStep = std::max(1, 100 / l.visibleRows);
    l.range = l.rows * 100 / l.visibleRows;
    return l;
}

int ClampScroll(const PickerLayout &layout, int position)
{
    // The outer max also covers a range below 100, where the upper limit is negative.
    return std::max(0, std::min(position, layout.range - 100));
}

int FirstVisibleRow(const PickerLayout &layout, int position)
{
    if (!layout.scrollBar)
        return 0;
    // Rounds up because rowStep was rounded down: with 3 visible rows, position 33 gives 65 * 3 /
    // 100 = 1, where 33 * 3 / 100 would stay at row 0.
    return (position + layout.rowStep - 1) * layout.visibleRows / 100;
}

void MovePickerHighlight(const PickerLayout &layout, int count, PickerKey key, int &highlight,
                         int &scrollPosition)
{
    if (count <= 0)
        return;
    // The remembered highlight may lie beyond the end of a smaller set.
    highlight = std::max(0, std::min(highlight, count - 1));
    const int column = highlight % layout.columns;
    int target = highlight;
    switch (key) {
    case PickerKey::Left:
        if (column > 0)
            target = highlight - 1;
        break;
    case PickerKey::Right:
        if (column + 1 < layout.columns && highlight + 1 < count)
            target = highlight + 1;
        break;
    case PickerKey::Up:
        if (highlight - layout.columns >= 0)
            target = highlight - layout.columns;
        break;
    case PickerKey::Down:
        if (highlight + layout.columns < count)
            target = highlight + layout.columns;
        break;
    }
    highlight = target;
    if (!layout.scrollBar)
        return;
    // One step is enough for a highlight that was in view, since a key moves it by one row at
    // most.
    const int row = highlight / layout.columns;
    const int first = FirstVisibleRow(layout, scrollPosition);
    if (row < first)
        scrollPosition = ClampScroll(layout, scrollPosition - layout.rowStep);
    else if (row >= first + layout.visibleRows)
        scrollPosition = ClampScroll(layout, scrollPosition + layout.rowStep);
}

PickerRect PickerCellRect(const PickerLayout &layout, int, int column, int visibleRow)
{
    PickerRect r;
    r.left = 2 + column * layout.cell;
    r.top = visibleRow * layout.cell;
    r.right = r.left + layout.cell - 1;
    r.bottom = r.top + layout.cell - 1;
    return r;
}

PickerRect PickerSymbolRect(const PickerLayout &layout, int scale, int column, int visibleRow)
{
    const int s = std::max(1, scale);
    PickerRect cell = PickerCellRect(layout, s, column, visibleRow);
    PickerRect r;
    r.left = cell.left + 2 * s;
    r.top = cell.top + 2 * s;
    // Inclusive edges: at scale 1 column 0 spans 4 to 43, which is 40 pixels.
    r.right = r.left + 40 * s - 1;
    r.bottom = r.top + 40 * s - 1;
    return r;
}

int PickerHitTest(const PickerLayout &layout, int scale, int count, int scrollPosition, int x, int y)
{
    const int first = FirstVisibleRow(layout, scrollPosition);
    // One row more than visibleRows, for the row cut off at the bottom edge.
    for (int row = 0; row <= layout.visibleRows; ++row) {
        for (int column = 0; column < layout.columns; ++column) {
            const int index = (first + row) * layout.columns + column;
            // Indices rise in scan order, so nothing after this one can match.
            if (index >= count)
                return -1;
            PickerRect r = PickerSymbolRect(layout, scale, column, row);
            if (x >= r.left && x <= r.right && y >= r.top && y <= r.bottom)
                return index;
        }
    }
    return -1;
}
