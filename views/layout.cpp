/*
 * Computes window and pane rectangles from the client size and option bits without touching any
 * window. PlanLayout picks one of three arrangements and the matching helper fills the plan, so
 * the result depends on the input alone.
 */
#include "views/layout.h"

using namespace layout_bits;

int32_t InfoBarHeight(uint32_t displayOptions, uint32_t drawScale)
{
    // At scale 2 a row is 36 pixels, so both rows together take 72 and none takes 0.
    const int32_t row = 18 * static_cast<int32_t>(drawScale);
    int32_t height = 0;
    if (displayOptions & kUpperInfoRow)
        height += row;
    if (displayOptions & kLowerInfoRow)
        height += row;
    return height;
}

namespace {

void Normal(const LayoutInput &in, LayoutPlan &plan)
{
    LayoutRect r = in.client;
    r.top += in.toolbarHeight;
    const int32_t info = InfoBarHeight(in.displayOptions, in.drawScale);
    plan.infoBarRect = {r.left, r.top, r.right, r.top + info};
    r.top += info;
    plan.infoBar = info > 0 ? InfoBarAction::Show : InfoBarAction::Hide;

    plan.viewArea = r;
    // Without a split both panes are the same rectangle; plan.split tells the cases apart. If both
    // split bits are set, the top split wins.
    plan.secondPane = r;
    if (in.displayOptions & kSplitViewOnTop) {
        const int32_t split = r.top + (r.bottom - r.top) * 40 / 100;
        plan.viewArea.bottom = split;
        plan.secondPane.top = split;
    } else if (in.displayOptions & kSplitViewLeft) {
        // Takes 40 percent of the right edge's coordinate, not of the width.
        const int32_t split = r.right * 40 / 100;
        plan.viewArea.right = split;
        plan.secondPane.left = split;
    }
}

void Inset(const LayoutInput &in, LayoutPlan &plan)
{
    plan.displayOptions &= ~kNormal;
    const int32_t w = in.client.right - in.client.left;
    const int32_t h = in.client.bottom - in.client.top;
    // A 320x240 client gives 240 / 8 + 26 = 56, so the host becomes {30, 56, 320, 240} and the
    // view area {0, 0, 290, 184}.
    const int32_t top = h / 8 + 26;
    plan.moveViewHostFirst = true;
    plan.viewHostRect = {30, top, 30 + (w - 30), top + (h - top)};
    // The views get the host's own client rectangle, which puts the host at the top left.
    plan.viewArea = {0, 0, w - 30, h - top};
    plan.secondPane = {};
    plan.infoBar = (in.displayOptions & kInfoBarInFront) ? InfoBarAction::Leave : InfoBarAction::Hide;
}

void Profile(const LayoutInput &in, LayoutPlan &plan)
{
    const int32_t t = in.client.top + in.toolbarHeight;
    const int32_t w = in.client.right;
    const int32_t h = in.client.bottom;
    // Low screens are split side by side with 240 pixels for the second pane, so 320x240 gives 80
    // and 240; taller ones are halved.
    if (h <= 240) {
        plan.viewArea = {0, 0, w - 240, h};
        plan.secondPane = {w - 240, 0, w, h};
    } else {
        plan.viewArea = {0, t, w, h / 2};
        plan.secondPane = {0, h / 2, w, h};
    }
    plan.bringMainToFront = true;
}

}  // namespace

LayoutPlan PlanLayout(const LayoutInput &in)
{
    LayoutPlan plan;
    plan.displayOptions = in.displayOptions;
    plan.split = (in.displayOptions & (kSplitViewOnTop | kSplitViewLeft)) != 0;
    // Tested first, so a profile selection overrides kNormal; without one the kProfile bit has no
    // effect.
    if (in.profileSelection && (in.displayOptions & kProfile)) {
        plan.kind = LayoutKind::Profile;
        Profile(in, plan);
    } else if (in.displayOptions & kNormal) {
        plan.kind = LayoutKind::Normal;
        Normal(in, plan);
    } else {
        plan.kind = LayoutKind::Inset;
        Inset(in, plan);
    }
    return plan;
}
