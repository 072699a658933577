// The symbol set from a folder of bitmaps and its hotspot file, and the picker's cells, keys
// and clicks.
#include <gtest/gtest.h>

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "geo/poi_symbol_set.h"
#include "geo/poi_symbols.h"
#include "resources/resource_ids.h"
#include "tests/pois/poi_test_support.h"
#include "ui/symbol_picker.h"

using namespace poitest;

namespace {

// Covers the symbol set and the picker in three layers: scanning a folder of small bitmaps, the
// cell arithmetic without a window, and the live picker dialog. A scan fills the one shared
// SymbolSet(), which the lookups and the picker then read. The highlight and the scroll position
// are kept there as well and outlive a dialog, so each test clears them at its end. The window
// tests build on the same folder fixture and calculate the layout again to know where a symbol
// lies.
class SymbolFolder : public ::testing::Test {
protected:
    void SetUp() override { InitSymbolSet(GetModuleHandleW(nullptr)); }
    void TearDown() override
    {
        // The set is shared by the whole test program; symbols, highlight or scroll position left
        // here would show up in the next test's picker.
        FreeSymbols();
        SymbolSet().highlight = 0;
        SymbolSet().scrollPosition = 0;
    }
    void Bitmap(const wchar_t *name, COLORREF colour = RGB(200, 0, 0)) { WriteBitmapFile(folder.File(name), 8, 6, colour); }
    void Text(const wchar_t *name, const std::string &text)
    {
        // Written byte for byte, so that the different line ends in the hotspot texts reach the
        // file unchanged.
        WriteBytes(folder.File(name), TourBytes(text.begin(), text.end()));
    }
    // The scan takes the folder with its trailing backslash, which Path() is not relied on to
    // supply.
    void Scan() { ScanSymbolsIn(folder.Path() + L"\\", nullptr); }

    TempFolder folder;
};

TEST_F(SymbolFolder, NamesAreListedOnceWhateverTheirCase)
{
    Bitmap(L"Bank.bmp");
    // Windows file names normally ignore case, so this writes the same file again. Two files and
    // the built-in symbol make the three expected below.
    Bitmap(L"bank.BMP");
    Bitmap(L"Hotel.bmp");
    Scan();
    const PoiSymbolSet &set = SymbolSet();
    ASSERT_EQ(3u, set.Symbols().size());
    EXPECT_EQ(3, set.count);
    EXPECT_NE(nullptr, FindSymbol("BANK"));
    ASSERT_NE(nullptr, FindSymbol(kBuiltInSymbolName));
    EXPECT_NE(nullptr, FindSymbol("geocache")->bitmap) << "bitmap 240 is built in";
    // In name order, without regard to case.
    EXPECT_TRUE(CompareSymbolNames(set.Symbols()[0].name, "bank") == 0);
    EXPECT_EQ("GeoCache", set.Symbols()[1].name);
    EXPECT_EQ("Hotel", set.Symbols()[2].name);
}

TEST_F(SymbolFolder, DigitNamesAreFoundButNotShown)
{
    Bitmap(L"1marker.bmp");
    Bitmap(L"Zelt.bmp");
    Scan();
    const PoiSymbolSet &set = SymbolSet();
    ASSERT_NE(nullptr, FindSymbol("1marker"));
    EXPECT_NE(nullptr, FindSymbol("1marker")->bitmap);
    // The count covers the symbols shown, GeoCache and Zelt. "1marker" is in the set but takes no
    // index, so Shown(0) is already GeoCache and Shown(2) is past the end.
    EXPECT_EQ(2, set.count);
    ASSERT_NE(nullptr, set.Shown(0));
    EXPECT_EQ("GeoCache", set.Shown(0)->name);
    EXPECT_EQ("Zelt", set.Shown(1)->name);
    EXPECT_EQ(nullptr, set.Shown(2));
}

TEST_F(SymbolFolder, HotspotLinesNameTheirSymbolUpToTheDot)
{
    Bitmap(L"Hotel.bmp");
    Bitmap(L"Bank.bmp");
    Bitmap(L"WC.bmp");
    // The lines end in a lone \r, in \r\n and in \n, and one name ends in a colon instead of an
    // extension. The last line names a symbol that is not in the folder and must not disturb the
    // others.
    Text(L"hotspot.txt", "Hotel.bmp 12,30\rGeoCache: 31,60\r\nBank.bmp 7\nWC.bmp x,y\nNowhere.bmp 1,2\n");
    Scan();
    ASSERT_NE(nullptr, FindSymbol("Hotel"));
    EXPECT_EQ(12, FindSymbol("Hotel")->hotspotX);
    EXPECT_EQ(30, FindSymbol("Hotel")->hotspotY);
    EXPECT_EQ(31, FindSymbol("GeoCache")->hotspotX);
    EXPECT_EQ(60, FindSymbol("GeoCache")->hotspotY);
    // -1 is the value of a hotspot that was not given.
    EXPECT_EQ(-1, FindSymbol("Bank")->hotspotX) << "a line without both numbers is ignored";
    EXPECT_EQ(-1, FindSymbol("WC")->hotspotY);
}

TEST_F(SymbolFolder, WhatCannotBeReadLeavesTheRestStanding)
{
    Text(L"Broken.bmp", "not a bitmap");
    // The valid line starts at byte 5001, so Broken keeps its hotspot of -1.
    Text(L"hotspot.txt", std::string(5000, 'x') + "\nBroken.bmp 1,1\n");  // beyond the bytes read
    Scan();
    ASSERT_NE(nullptr, FindSymbol("Broken"));
    EXPECT_EQ(nullptr, FindSymbol("Broken")->bitmap);
    EXPECT_EQ(-1, FindSymbol("Broken")->hotspotX);
    // A file that is no bitmap is still listed, with a null bitmap: Broken and GeoCache make two.
    EXPECT_EQ(2, SymbolSet().count);

    // A new scan replaces the old set, so Broken is gone although its file still exists.
    ScanSymbolsIn(folder.File(L"missing\\"), nullptr);
    EXPECT_EQ(1u, SymbolSet().Symbols().size()) << "only the built-in symbol";
}

TEST_F(SymbolFolder, TheShippedSymbolsAreThere)
{
    // Needs the POI folder next to the test program.
    ScanSymbolsIn(BinFolder() + L"POI\\", nullptr);
    EXPECT_GE(SymbolSet().count, 10);
    ASSERT_NE(nullptr, FindSymbol("Bank"));
    EXPECT_NE(nullptr, FindSymbol("Bank")->bitmap);
    ASSERT_NE(nullptr, FindSymbol("Flag"));
    EXPECT_EQ(7, FindSymbol("Flag")->hotspotX);
}

// ---- cells -------------------------------------------------------------------------------

struct LayoutCase {
    const char *name;
    // The room in pixels, the number of symbols and the scale. The heights follow a cell of 44
    // pixels at scale 1: 132 gives 3 visible rows and 4444 gives 101.
    int width, height, count, scale;
    int columns, visibleRows, rows;
    bool scrollBar;
    // All rows in scroll units, where the visible part is 100: 5 rows with 3 visible give 500 / 3
    // = 166.
    int range;
};

class PickerLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PickerLayouts, FollowTheCellRules)
{
    const LayoutCase &c = GetParam();
    PickerLayout l = ComputePickerLayout(c.width, c.height, c.count, c.scale);
    EXPECT_EQ(c.columns, l.columns);
    EXPECT_EQ(c.visibleRows, l.visibleRows);
    EXPECT_EQ(c.rows, l.rows);
    EXPECT_EQ(c.scrollBar, l.scrollBar);
    EXPECT_EQ(c.range, l.range);
    // A row's step is the 100 units divided by the visible rows, 33 for three. With 101 visible
    // rows whole-number division would give 0, hence the lower bound.
    EXPECT_GE(l.rowStep, 1) << "scrolling always moves";
}

INSTANTIATE_TEST_SUITE_P(
    Cells, PickerLayouts,
    ::testing::Values(LayoutCase{"nine_fit_three_by_three", 136, 132, 9, 1, 3, 3, 3, false, 100},
                      // 10 symbols in room for 3 x 3: the scroll bar takes a column's room.
                      LayoutCase{"ten_in_three_by_three", 136, 132, 10, 1, 2, 3, 5, true, 166},
                      LayoutCase{"double_scale", 272, 264, 10, 2, 2, 3, 5, true, 166},
                      LayoutCase{"wide_area", 400, 260, 14, 1, 9, 5, 2, false, 40},
                      LayoutCase{"too_small_keeps_one_cell", 10, 10, 3, 1, 1, 1, 3, true, 300},
                      LayoutCase{"more_than_a_hundred_rows", 48, 4444, 300, 1, 1, 101, 300, true, 297}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PickerKeys, StayWithinColumnsAndSymbolsAndScrollAtTheEdges)
{
    const PickerLayout l = ComputePickerLayout(136, 132, 10, 1);  // 2 columns, 3 visible rows
    struct Step {
        const char *name;
        // The highlight is a symbol index, the position is in scroll units. With 2 columns symbol
        // 4 is in row 2, the last one visible at position 0, so Down moves to 6 and scrolls by 33.
        int highlight, position;
        PickerKey key;
        int highlightAfter, positionAfter;
    };
    const Step steps[] = {
        {"right from the last symbol stays", 9, 66, PickerKey::Right, 9, 66},
        {"right from the last column stays", 1, 0, PickerKey::Right, 1, 0},
        {"left from the first column stays", 2, 0, PickerKey::Left, 2, 0},
        {"up from the first row stays", 1, 0, PickerKey::Up, 1, 0},
        {"down below the last visible row scrolls", 4, 0, PickerKey::Down, 6, 33},
        {"up above the first visible row scrolls", 2, 33, PickerKey::Up, 0, 0},
        {"down onto no symbol stays", 8, 66, PickerKey::Down, 8, 66},
        {"down within the view", 0, 0, PickerKey::Down, 2, 0},
        {"right within the row", 6, 66, PickerKey::Right, 7, 66},
    };
    for (const Step &s : steps) {
        // Both are changed in place by the call, so each step works on copies of its start values.
        int h = s.highlight, p = s.position;
        MovePickerHighlight(l, 10, s.key, h, p);
        EXPECT_EQ(s.highlightAfter, h) << s.name;
        EXPECT_EQ(s.positionAfter, p) << s.name;
    }
    EXPECT_EQ(0, FirstVisibleRow(l, 0));
    EXPECT_EQ(1, FirstVisibleRow(l, 33));
    EXPECT_EQ(2, FirstVisibleRow(l, 66));
    // The furthest position is the range less the visible part: 166 - 100 = 66.
    EXPECT_EQ(66, ClampScroll(l, 500));
    EXPECT_EQ(0, ClampScroll(l, -33));
}

TEST(PickerClicks, HitTheSymbolSquareEdgesIncluded)
{
    const PickerLayout l = ComputePickerLayout(136, 132, 10, 1);
    const PickerRect first = PickerSymbolRect(l, 1, 0, 0);
    EXPECT_EQ(4, first.left);
    EXPECT_EQ(2, first.top);
    EXPECT_EQ(43, first.right);
    EXPECT_EQ(0, PickerHitTest(l, 1, 10, 0, first.left, first.top));
    // Unlike in a Windows RECT, the right and bottom edges belong to the square: x = 43 hits and x
    // = 44 misses.
    EXPECT_EQ(0, PickerHitTest(l, 1, 10, 0, first.right, first.bottom));
    EXPECT_EQ(-1, PickerHitTest(l, 1, 10, 0, first.right + 1, first.top)) << "between two squares";
    EXPECT_EQ(-1, PickerHitTest(l, 1, 10, 0, 1, 1));
    const PickerRect below = PickerSymbolRect(l, 1, 1, 1);
    // Column 1 of row 1 is symbol 1 * 2 + 1 = 3. Scrolled by 33 the same point is in row 2 and
    // gives 5; scrolled by 66 it would be 7, which a set of 7 symbols does not have.
    EXPECT_EQ(3, PickerHitTest(l, 1, 10, 0, below.left + 5, below.top + 5));
    EXPECT_EQ(5, PickerHitTest(l, 1, 10, 33, below.left + 5, below.top + 5)) << "one row scrolled";
    EXPECT_EQ(-1, PickerHitTest(l, 1, 7, 66, below.left + 5, below.top + 5)) << "no symbol there";
}

// ---- the picker window -------------------------------------------------------------------

class Picker : public SymbolFolder {
protected:
    void Fill(int n)
    {
        // Numbers from 100 keep three digits, so name order is creation order. GeoCache sorts
        // before them, which puts S100 at index 1.
        for (int i = 0; i < n; ++i)
            Bitmap((L"S" + std::to_wstring(100 + i) + L".bmp").c_str(), RGB(20 * i % 256, 80, 160));
        Scan();
    }
    HWND Point(HWND dialog, int index, LPARAM &at)
    {
        const PickerLayout l = Layout(dialog);
        const int first = FirstVisibleRow(l, SymbolSet().scrollPosition);
        // The row is counted from the first one visible, so the index must lie in the visible part
        // for the point to fall inside the window.
        const int row = index / l.columns - first, column = index % l.columns;
        const PickerRect r = PickerSymbolRect(l, 1, column, row);
        // The middle of the square, packed as a mouse message carries it: x in the low word, y in
        // the high word.
        at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return dialog;
    }
    static PickerLayout Layout(HWND dialog)
    {
        RECT client;
        GetClientRect(dialog, &client);
        const bool bar = GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL;
        // The client area is already narrower when the bar is shown, while ComputePickerLayout
        // takes the bar's room off itself. Adding the width back keeps it from being taken off
        // twice.
        return ComputePickerLayout(client.right + (bar ? GetSystemMetrics(SM_CXVSCROLL) : 0), client.bottom,
                                   SymbolSet().count, 1);
    }
};

TEST_F(Picker, KeysMoveTheHighlightAndOkChoosesIt)
{
    Fill(5);
    std::string name = "unchanged";
    DialogDriver driver;
    // Starts as true, so the check for false holds only if the script has run.
    bool scrollBar = true;
    driver.On(IDD_SELECT_POI, [&](HWND dialog) {
        scrollBar = GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL;
        // Sent straight to the dialog. The digits 6 and 4 act as right and left, so the highlight
        // goes 0, 1, 2, 1.
        SendMessageW(dialog, WM_KEYDOWN, VK_RIGHT, 0);
        SendMessageW(dialog, WM_KEYDOWN, '6', 0);
        SendMessageW(dialog, WM_KEYDOWN, '4', 0);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(1, PickSymbol(nullptr, PickMode::Name, &name));
    EXPECT_FALSE(scrollBar) << "six symbols fit";
    EXPECT_EQ("S100", name) << "GeoCache, S100, ...: right, right, left";
    EXPECT_EQ(1, SymbolSet().highlight) << "kept for the next opening";
}

TEST_F(Picker, EnterAndCancelChooseNothing)
{
    Fill(3);
    std::string name = "old";
    DialogDriver driver;
    // Through the dialog's own loop: the keys reach the picker, Enter does not become OK.
    driver.On(IDD_SELECT_POI, [](HWND dialog) {
        // Posted, so the keys pass through the message loop, where a standard dialog would turn
        // Enter into OK.
        PostMessageW(dialog, WM_KEYDOWN, VK_RIGHT, 0);
        PostMessageW(dialog, WM_KEYDOWN, VK_RETURN, 0);
    });
    EXPECT_EQ(0, PickSymbol(nullptr, PickMode::Name, &name));
    // The two ways out differ: Enter leaves the caller's name alone, while Cancel below empties
    // it.
    EXPECT_EQ("old", name);
    EXPECT_EQ(1, SymbolSet().highlight);

    DialogDriver again;
    again.On(IDD_SELECT_POI, [](HWND dialog) { SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0); });
    EXPECT_EQ(0, PickSymbol(nullptr, PickMode::Name, &name));
    EXPECT_EQ("", name);
}

TEST_F(Picker, ManySymbolsScrollAndAClickChoosesTheOneUnderThePointer)
{
    Fill(60);
    std::string name;
    DialogDriver driver;
    bool scrollBar = false;
    int positionAfterScroll = -1;
    int clicked = -1;
    driver.On(IDD_SELECT_POI, [&](HWND dialog) {
        scrollBar = GetWindowLongW(dialog, GWL_STYLE) & WS_VSCROLL;
        SendMessageW(dialog, WM_VSCROLL, SB_LINEDOWN, 0);
        // Read here because the click below closes the dialog.
        positionAfterScroll = SymbolSet().scrollPosition;
        LPARAM at = 0;
        clicked = Layout(dialog).columns + 2;  // the first row shown after one line down
        // Uses the new scroll position, so it must come after the line down.
        Point(dialog, clicked, at);
        // A click chooses and closes in one step; no OK follows.
        SendMessageW(dialog, WM_LBUTTONDOWN, MK_LBUTTON, at);
    });
    EXPECT_EQ(1, PickSymbol(nullptr, PickMode::Name, &name));
    EXPECT_TRUE(scrollBar);
    EXPECT_GT(positionAfterScroll, 0);
    EXPECT_EQ(clicked, SymbolSet().highlight);
    const PoiSymbol *expected = SymbolSet().Shown(SymbolSet().highlight);
    ASSERT_NE(nullptr, expected);
    EXPECT_EQ(expected->name, name);
    EXPECT_NE("GeoCache", name);
}

TEST_F(Picker, ScreenshotOfTheShippedSymbols)
{
    ScanSymbolsIn(BinFolder() + L"POI\\", nullptr);
    SymbolSet().highlight = 2;
    DialogDriver driver;
    std::wstring saved;
    COLORREF frame = 0;
    driver.On(IDD_SELECT_POI, [&](HWND dialog) {
        // The highlighted cell's black frame, in the client area's picture.
        const PickerLayout l = Layout(dialog);
        // Column 2 of row 0 is the cell of symbol 2, highlighted above before the dialog opens.
        const PickerRect cell = PickerCellRect(l, 1, 2, 0);
        // One pixel in from the left edge and 20 down, on the frame's side and clear of its
        // corners.
        POINT at{cell.left + 1, cell.top + 20};
        frame = ClientPixel(dialog, at);
        saved = SaveWindowPicture(dialog, L"symbol_picker");
        SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    PickSymbol(nullptr, PickMode::Name, nullptr);
    // Also shows that the script ran, which the colour cannot tell because it starts out as black.
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(RGB(0, 0, 0), frame);
}

}  // namespace
