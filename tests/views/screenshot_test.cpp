/*
 * Shows the main window with a text strip as info bar and a list and tree in the view area, then
 * saves a picture for each combination of scale and row count. The Screenshots fixture swaps two
 * of the plain recording views for the richer ones while the views are being made. The test sets
 * scale and options, selects the view, pumps the messages, captures and then probes single pixels.
 * The probes catch a wrong layout or missing text; the PNG files are for judging the rest by eye.
 */
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include "tests/views/screenshot.h"
#include "tests/views/view_fixture.h"
#include "views/layout.h"
#include "views/view_select.h"

namespace {

// The probes compare exact values, so this colour must differ from kAreaColour and from the white
// of the controls.
constexpr COLORREF kInfoColour = RGB(255, 255, 200);
constexpr COLORREF kAreaColour = RGB(40, 90, 160);

// An info bar stand-in: a coloured strip with a line of text as large as the scale makes it.
class TextView : public RecordingView {
public:
    using RecordingView::RecordingView;
    // The base call logs the draw and fills the background, so it has to come before the text.
    void Draw(const RECT &paintRect, HWND window) override
    {
        RecordingView::Draw(paintRect, window);
        // A negative height asks for the character height in pixels: 14 at scale 1, 28 at scale 2.
        HFONT font = CreateFontW(-14 * static_cast<int>(GetAppState().drawScale), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                                 DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        RECT r = clientRect;
        r.left += 4;
        DrawTextW(dc, L"N 52\u00b031.123'  E 013\u00b024.456'  48 m  5 km/h", -1, &r, DT_SINGLELINE | DT_TOP);
        // A font still selected into a DC cannot be deleted, so the old one goes back first.
        SelectObject(dc, old);
        DeleteObject(font);
    }
};

// A view with a report list and a tree on its left and right half, the controls the data
// views and the manager use.
class ControlsView : public RecordingView {
public:
    using RecordingView::RecordingView;
    // The controls live from here to Deactivate. They are sized from the view's current width and
    // height, and SetPlacement moves them later.
    void Activate() override
    {
        RecordingView::Activate();
        list_ = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, 0, 0,
                                width / 2, height, hostWindow, nullptr, GetModuleHandleW(nullptr), nullptr);
        ListView_SetExtendedListViewStyle(list_, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
        const wchar_t *headers[] = {L"S", L"Name", L"H"};
        const int widths[] = {60, 160, 60};
        for (int i = 0; i < 3; ++i) {
            LVCOLUMNW c{};
            c.mask = LVCF_TEXT | LVCF_WIDTH;
            c.pszText = const_cast<wchar_t *>(headers[i]);
            c.cx = widths[i];
            ListView_InsertColumn(list_, i, &c);
        }
        const wchar_t *rows[][3] = {{L"Tradi", L"Old Mill", L"523m"}, {L"Multi", L"Ridge Walk", L"611m"},
                                    {L"-", L"Parking", L"-"}};
        for (int r = 0; r < 3; ++r) {
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = r;
            item.pszText = const_cast<wchar_t *>(rows[r][0]);
            // The row must exist before the texts of its other columns can be set, so column 0
            // goes in with the insert.
            ListView_InsertItem(list_, &item);
            for (int s = 1; s < 3; ++s)
                ListView_SetItemText(list_, r, s, const_cast<wchar_t *>(rows[r][s]));
        }
        // The tree takes the rest of the width, not another half: a width of 625 gives 312 for the
        // list and 313 for the tree, with no gap.
        tree_ = CreateWindowExW(0, WC_TREEVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                                width / 2, 0, width - width / 2, height, hostWindow, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        TVINSERTSTRUCTW ins{};
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT;
        ins.item.pszText = const_cast<wchar_t *>(L"C:  (1.23GB/9.99GB)");
        HTREEITEM root = TreeView_InsertItem(tree_, &ins);
        ins.hParent = root;
        ins.item.pszText = const_cast<wchar_t *>(L"*Caches");
        TreeView_InsertItem(tree_, &ins);
        // Expanding works once the root has a child, so it follows the second insert.
        TreeView_Expand(tree_, root, TVE_EXPAND);
    }
    // A view that was never activated can be deactivated too when another view of its host is
    // activated; both handles are then null and DestroyWindow merely fails.
    void Deactivate() override
    {
        RecordingView::Deactivate();
        DestroyWindow(list_);
        DestroyWindow(tree_);
        list_ = tree_ = nullptr;
    }
    // The base call comes first because the lines below use the new width and height. Inactive
    // views are placed as well, hence the null checks.
    void SetPlacement(const RECT &rect) override
    {
        RecordingView::SetPlacement(rect);
        if (list_)
            MoveWindow(list_, 0, 0, width / 2, height, TRUE);
        if (tree_)
            MoveWindow(tree_, width / 2, 0, width - width / 2, height, TRUE);
    }
    HWND list_ = nullptr;
    HWND tree_ = nullptr;
};

class Screenshots : public ViewFixture {
protected:
    // The two replaced views are deleted here because nobody else will own them, and infoBar_ and
    // geo_ are pointed at the new ones. The "destroyed" entries this leaves in the log are cleared
    // at the end of SetUp.
    DataViews MakeViews(HWND area, HWND info) override
    {
        DataViews v = ViewFixture::MakeViews(area, info);
        delete v.infoBar;
        delete v.geoCaching;
        v.infoBar = infoBar_ = new TextView(info, L"info", log_, kInfoColour);
        v.geoCaching = geo_ = controls_ = new ControlsView(area, L"geo", log_, kAreaColour);
        return v;
    }
    // The same object as geo_, kept with its own type so that the test can reach list_.
    ControlsView *controls_ = nullptr;
};

bool IsColour(COLORREF c, COLORREF want)
{
    return c == want;
}

TEST_F(Screenshots, MainWindowWithInfoBarAndControlsAtBothScales)
{
    struct Case {
        const wchar_t *file;
        uint32_t scale;
        uint32_t rows;
    };
    const Case cases[] = {
        {L"frame_scale1_one_row", 1, layout_bits::kUpperInfoRow},
        {L"frame_scale1_two_rows", 1, layout_bits::kUpperInfoRow | layout_bits::kLowerInfoRow},
        {L"frame_scale2_one_row", 2, layout_bits::kUpperInfoRow},
        {L"frame_scale2_two_rows", 2, layout_bits::kUpperInfoRow | layout_bits::kLowerInfoRow},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.rows);
        AppState &app = GetAppState();
        app.drawScale = c.scale;
        app.displayOptions = 0x30000 | c.rows;
        SelectView(40006, false);
        // Lets the messages caused by the new layout and selection run before the picture is
        // taken.
        Pump();
        Picture pic = CaptureClient(main_);
        EXPECT_FALSE(SavePng(pic, c.file).empty());

        // With one row at scale 1 this is 18, so the probes sit at y 15 inside the bar and at y 20
        // below it.
        const int info = InfoBarHeight(app.displayOptions, c.scale);
        // Inside the info bar (within its one-pixel border) its colour; the line below is the view area.
        EXPECT_TRUE(IsColour(pic.At(pic.width - 5, info - 3), kInfoColour)) << "info bar bottom";
        EXPECT_FALSE(IsColour(pic.At(pic.width - 5, info + 2), kInfoColour)) << "below the info bar";
        // The list fills the left half of the view area, the tree the right half: both white inside.
        const int listBottom = pic.height - 8;
        EXPECT_EQ(pic.At(pic.width / 4, listBottom), RGB(255, 255, 255)) << "list background";
        EXPECT_EQ(pic.At(pic.width * 3 / 4, listBottom), RGB(255, 255, 255)) << "tree background";
        // The list draws its text: some dark pixels on the first row below its header.
        HWND header = ListView_GetHeader(controls_->list_);
        RECT h;
        // Screen coordinates are good enough here, since just the difference, the header's height,
        // is used.
        GetWindowRect(header, &h);
        int dark = 0;
        // The first column is 60 pixels wide, so x from 60 to 199 falls on the names in the second
        // one. The band is 18 pixels high and starts 2 below the header.
        for (int y = info + (h.bottom - h.top) + 2; y < info + (h.bottom - h.top) + 20; ++y)
            for (int x = 60; x < 200; ++x)
                dark += GetRValue(pic.At(x, y)) < 100;
        EXPECT_GT(dark, 10) << "row text";
    }
}

}  // namespace
