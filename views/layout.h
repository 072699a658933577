// Where the host windows and the views go for the layout option bits: pure rectangle maths,
// applied to the windows by LayoutViews.
#pragma once

#include <cstdint>

// displayOptions bits that choose the layout.
namespace layout_bits {
constexpr uint32_t kSplitViewOnTop = 0x2;
constexpr uint32_t kSplitViewLeft = 0x4;
constexpr uint32_t kNormal = 0x10000;
constexpr uint32_t kInfoBarInFront = 0x20000;
constexpr uint32_t kUpperInfoRow = 0x40000;
constexpr uint32_t kLowerInfoRow = 0x80000;
constexpr uint32_t kProfile = 0x100000;
}  // namespace layout_bits

struct LayoutRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const LayoutRect &) const = default;
};

enum class LayoutKind { Normal, Inset, Profile };
enum class InfoBarAction { Leave, Show, Hide };

struct LayoutInput {
    LayoutRect client;          // the main window's client rectangle
    int32_t toolbarHeight = 0;  // 0 without a toolbar
    uint32_t displayOptions = 0;
    uint32_t drawScale = 1;
    bool profileSelection = false;  // the Profile view command is being selected
};

struct LayoutPlan {
    LayoutKind kind = LayoutKind::Normal;
    bool split = false;
    InfoBarAction infoBar = InfoBarAction::Leave;
    LayoutRect infoBarRect;  // normal layout: where the info bar goes when shown
    // Inset layout only: where the view area's host is put before its views are placed.
    bool moveViewHostFirst = false;
    LayoutRect viewHostRect;
    LayoutRect viewArea;    // what every view of the view area gets
    LayoutRect secondPane;  // no view uses it yet
    uint32_t displayOptions = 0;  // the option word after the layout (inset clears kNormal)
    bool bringMainToFront = false;
};

// Info bar height: 18 pixels per row switched on, times drawScale.
int32_t InfoBarHeight(uint32_t displayOptions, uint32_t drawScale);

LayoutPlan PlanLayout(const LayoutInput &in);
