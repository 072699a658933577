/*
 * Feeds client rectangles, toolbar heights, option bits and scales to PlanLayout and InfoBarHeight
 * and compares the results with numbers worked out by hand. The tests walk tables of cases, and a
 * trace line tells which row failed. No window is created, so the expected values depend on
 * arithmetic alone. Rectangles hold edges, with right and bottom just outside the area, so
 * neighbouring areas share an edge value.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "views/layout.h"

// Failures print the rectangles.
std::ostream &operator<<(std::ostream &out, const LayoutRect &r)
{
    // The last two numbers are edges, not a size: (0, 28, 640, 46) is 18 pixels high.
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace {

using namespace layout_bits;

// Either row bit alone counts as one row, and no row bit gives 0 at both scales. Both rows at
// scale 2 give 2 * 18 * 2 = 72.
TEST(InfoBarHeight, EighteenPixelsPerRowTimesTheScale)
{
    struct Case {
        uint32_t options;
        uint32_t scale;
        int32_t height;
    };
    const Case cases[] = {
        {0, 1, 0},
        {kUpperInfoRow, 1, 18},
        {kLowerInfoRow, 1, 18},
        {kUpperInfoRow | kLowerInfoRow, 1, 36},
        {0, 2, 0},
        {kUpperInfoRow, 2, 36},
        {kUpperInfoRow | kLowerInfoRow, 2, 72},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.options << " scale " << c.scale);
        EXPECT_EQ(InfoBarHeight(c.options, c.scale), c.height);
    }
}

// The areas follow each other downwards: a toolbar of 28 and one row of 18 put the view area's top
// at 46. A split gives the view area 40 percent of what is left, in height or in width: 640 * 40 /
// 100 = 256 for the left pane.
TEST(PlanLayout, NormalLayoutStacksToolbarInfoBarAndViewArea)
{
    struct Case {
        const char *name;
        uint32_t options;
        uint32_t scale;
        int32_t toolbar;
        InfoBarAction infoBar;
        LayoutRect infoRect;
        bool split;
        LayoutRect viewArea;
        LayoutRect secondPane;
    };
    const LayoutRect client{0, 0, 640, 480};
    const Case cases[] = {
        {"no info rows: the view area starts below the toolbar", kNormal, 1, 28, InfoBarAction::Hide,
         {0, 28, 640, 28}, false, {0, 28, 640, 480}, {0, 28, 640, 480}},
        {"one row", kNormal | kUpperInfoRow, 1, 28, InfoBarAction::Show, {0, 28, 640, 46}, false,
         {0, 46, 640, 480}, {0, 46, 640, 480}},
        {"two rows", kNormal | kUpperInfoRow | kLowerInfoRow, 1, 28, InfoBarAction::Show,
         {0, 28, 640, 64}, false, {0, 64, 640, 480}, {0, 64, 640, 480}},
        {"one row at scale 2", kNormal | kLowerInfoRow, 2, 28, InfoBarAction::Show, {0, 28, 640, 64},
         false, {0, 64, 640, 480}, {0, 64, 640, 480}},
        {"two rows at scale 2, no toolbar", kNormal | kUpperInfoRow | kLowerInfoRow, 2, 0,
         InfoBarAction::Show, {0, 0, 640, 72}, false, {0, 72, 640, 480}, {0, 72, 640, 480}},
        // 64 + (480 - 64) * 40 / 100 = 64 + 166
        {"split with the view area on top", kNormal | kUpperInfoRow | kLowerInfoRow | kSplitViewOnTop, 1,
         28, InfoBarAction::Show, {0, 28, 640, 64}, true, {0, 64, 640, 230}, {0, 230, 640, 480}},
        {"split with the view area on the left", kNormal | kSplitViewLeft, 1, 0, InfoBarAction::Hide,
         {0, 0, 640, 0}, true, {0, 0, 256, 480}, {256, 0, 640, 480}},
        {"both split bits: on top wins", kNormal | kSplitViewOnTop | kSplitViewLeft, 1, 0,
         InfoBarAction::Hide, {0, 0, 640, 0}, true, {0, 0, 640, 192}, {0, 192, 640, 480}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LayoutInput in{client, c.toolbar, c.options, c.scale, false};
        LayoutPlan p = PlanLayout(in);
        EXPECT_EQ(p.kind, LayoutKind::Normal);
        EXPECT_EQ(p.infoBar, c.infoBar);
        // The rectangle matters just for a bar that is shown; for hidden bars the table's value is
        // not compared.
        if (c.infoBar == InfoBarAction::Show) {
            EXPECT_EQ(p.infoBarRect, c.infoRect);
        }
        EXPECT_EQ(p.split, c.split);
        EXPECT_EQ(p.viewArea, c.viewArea);
        // Compared without a split too: the second pane then has to equal the view area.
        EXPECT_EQ(p.secondPane, c.secondPane);
        EXPECT_FALSE(p.moveViewHostFirst);
        EXPECT_EQ(p.displayOptions, c.options);
    }
}

// Without the kNormal bit the host starts 30 pixels from the left and an eighth of the client
// height plus 26 from the top, and reaches the right and bottom edges. The views get the same size
// moved to the origin: 640 - 30 = 610 wide and 480 - 86 = 394 high.
TEST(PlanLayout, InsetLayoutPlacesTheHostThenGivesTheViewsItsOwnClientRectangle)
{
    struct Case {
        const char *name;
        LayoutRect client;
        uint32_t options;
        InfoBarAction infoBar;
        LayoutRect host;
        LayoutRect views;
    };
    const Case cases[] = {
        // 480 / 8 + 26 = 86
        {"640 x 480", {0, 0, 640, 480}, 0, InfoBarAction::Hide, {30, 86, 640, 480}, {0, 0, 610, 394}},
        {"info bar kept in front", {0, 0, 640, 480}, kInfoBarInFront | kUpperInfoRow, InfoBarAction::Leave,
         {30, 86, 640, 480}, {0, 0, 610, 394}},
        // 203 / 8 = 25 (integer division), + 26 = 51
        {"odd height", {0, 0, 320, 203}, kSplitViewOnTop, InfoBarAction::Hide, {30, 51, 320, 203},
         {0, 0, 290, 152}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The toolbar height of 28 is passed but must not show in the result: the host's top is 60
        // + 26 = 86 with nothing added.
        LayoutPlan p = PlanLayout({c.client, 28, c.options, 1, false});
        EXPECT_EQ(p.kind, LayoutKind::Inset);
        EXPECT_EQ(p.infoBar, c.infoBar);
        EXPECT_TRUE(p.moveViewHostFirst);
        EXPECT_EQ(p.viewHostRect, c.host);
        EXPECT_EQ(p.viewArea, c.views);
        EXPECT_EQ(p.displayOptions & kNormal, 0u);
    }
}

// The profile layout needs both the kProfile bit and the profile selection; it does not need
// kNormal, as the case of height 241 shows. Up to a height of 240 the panes stand side by side and
// ignore the toolbar, with the split at 640 - 240 = 400. From 241 on they are stacked at half the
// height, 241 / 2 = 120, so the lower pane gets the odd pixel.
TEST(PlanLayout, ProfileLayoutOnlyForTheProfileSelectionWithItsBit)
{
    struct Case {
        const char *name;
        LayoutRect client;
        uint32_t options;
        bool profileSelection;
        LayoutKind kind;
        LayoutRect viewArea;
        LayoutRect secondPane;
    };
    const Case cases[] = {
        {"tall: upper half below the toolbar", {0, 0, 640, 480}, kNormal | kProfile, true, LayoutKind::Profile,
         {0, 28, 640, 240}, {0, 240, 640, 480}},
        {"240 high: the right 240 pixels are the second pane", {0, 0, 640, 240}, kNormal | kProfile, true,
         LayoutKind::Profile, {0, 0, 400, 240}, {400, 0, 640, 240}},
        {"241 high is tall", {0, 0, 640, 241}, kProfile, true, LayoutKind::Profile, {0, 28, 640, 120},
         {0, 120, 640, 241}},
        {"without the bit the normal layout runs", {0, 0, 640, 480}, kNormal, true, LayoutKind::Normal,
         {0, 28, 640, 480}, {0, 28, 640, 480}},
        {"another view with the bit gets the normal layout", {0, 0, 640, 480}, kNormal | kProfile, false,
         LayoutKind::Normal, {0, 28, 640, 480}, {0, 28, 640, 480}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LayoutPlan p = PlanLayout({c.client, 28, c.options, 1, c.profileSelection});
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.viewArea, c.viewArea);
        EXPECT_EQ(p.secondPane, c.secondPane);
        // The main window is to be raised for the profile layout and for neither of the fallbacks
        // to the normal one.
        EXPECT_EQ(p.bringMainToFront, c.kind == LayoutKind::Profile);
    }
}

}  // namespace
