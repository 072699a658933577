// The direction arrows: Arrow draws an outline arrow, CompassArrow the filled three-part
// arrow of the compass view and the info bar.
#pragma once

#include <windows.h>

#include <cstdint>

#include "views/arrow_geometry.h"

class Arrow {
public:
    Arrow();
    Arrow(const Arrow &) = delete;
    Arrow &operator=(const Arrow &) = delete;
    virtual ~Arrow();

    // An outline arrow with its head at `at`; offset and slowMark are not used. A null dc
    // computes only bounds.
    virtual void Draw(HDC dc, POINT at, int16_t length, int16_t angle, int offset, bool slowMark);
    virtual void SetPenWidth(int width);
    virtual void SetColour(COLORREF colour);

    int32_t penWidth = 1;
    int32_t outlineWidth = 3;
    COLORREF colour = RGB(128, 64, 0);
    COLORREF outlineColour = RGB(0, 0, 0);
    RECT bounds = {0, 0, 0, 0};
    HPEN pen = nullptr;
    HPEN savedPen = nullptr;
    uint32_t blinkPhase = 0;
    uint32_t blinkEnabled = 1;
    uint32_t noData = 1;
    HPEN outlinePen = nullptr;
    int32_t furtherState[5] = {0, 0, 0, 0, -1};
};

class CompassArrow : public Arrow {
public:
    CompassArrow();
    // The filled arrow around `centre`: green, or yellow (bright blink phase) and red.
    void Draw(HDC dc, POINT centre, int16_t length, int16_t angle, int offset, bool slowMark) override;
    // Every pixel Draw may touch for these arguments: the shape, its pen, the cross and the
    // slow mark.
    RECT Extent(POINT centre, int16_t length, int16_t angle, int offset) const;

    uint32_t greenMode = 0;
};
