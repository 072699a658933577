/*
 * Draws direction arrows with GDI from points that the geometry functions compute. Arrow strokes a
 * closed outline with its own pen; CompassArrow fills two halves and a tail in separate colours
 * and may add a cross and a round mark. Both Draw methods compute the points, store bounds and
 * stop there when the dc is null. The pens belong to the object and are replaced when width or
 * colour changes. In CompassArrow each real draw also advances the blink phase, so the number of
 * draws decides the colour.
 */
#include "views/arrow.h"

#include <algorithm>

#include "base/app_state.h"

namespace {

int Scale()
{
    return static_cast<int>(GetAppState().drawScale);
}

POINT ToPoint(ArrowPoint p)
{
    return {p.x, p.y};
}

// The list must not be empty, as the box starts from its first point. Points (10, 20) and (30, 5)
// widened by 2 give left 8, top 3, right 32, bottom 22.
RECT BoxOf(std::initializer_list<ArrowPoint> points, int widen)
{
    RECT r = {points.begin()->x, points.begin()->y, points.begin()->x, points.begin()->y};
    for (const ArrowPoint &p : points) {
        r.left = std::min<LONG>(r.left, p.x);
        r.top = std::min<LONG>(r.top, p.y);
        r.right = std::max<LONG>(r.right, p.x);
        r.bottom = std::max<LONG>(r.bottom, p.y);
    }
    InflateRect(&r, widen, widen);
    return r;
}

// Polygon closes the figure, fills it with the brush and outlines it with the pen the caller has
// selected. The old brush goes back so that the caller can delete its own.
void FillTriangleOrQuad(HDC dc, HBRUSH brush, const POINT *points, int count)
{
    HGDIOBJ old = SelectObject(dc, brush);
    Polygon(dc, points, count);
    SelectObject(dc, old);
}

}  // namespace

// The pens are made in the body, when the default colours from the class are already set.
Arrow::Arrow() : penWidth(Scale()), outlineWidth(3 * Scale())
{
    pen = CreatePen(PS_SOLID, penWidth, colour);
    outlinePen = CreatePen(PS_SOLID, outlineWidth, outlineColour);
}

Arrow::~Arrow()
{
    if (pen)
        DeleteObject(pen);
    if (outlinePen)
        DeleteObject(outlinePen);
}

// A GDI pen cannot change its width, so a new one is made in the current colour. The old pen must
// not be selected in a dc at this moment; Draw ensures that by putting the former pen back before
// it returns.
void Arrow::SetPenWidth(int width)
{
    penWidth = width;
    if (pen)
        DeleteObject(pen);
    pen = CreatePen(PS_SOLID, penWidth, colour);
}

void Arrow::SetColour(COLORREF newColour)
{
    colour = newColour;
    if (pen)
        DeleteObject(pen);
    pen = CreatePen(PS_SOLID, penWidth, colour);
}

void Arrow::Draw(HDC dc, POINT at, int16_t length, int16_t angle, int offset, bool slowMark)
{
    (void)offset;
    (void)slowMark;
    const auto p = OutlineArrowPoints({at.x, at.y}, length, angle);
    // Head, barbs and tail corners span the box; the two shaft points and the repeated head are
    // left out.
    bounds = BoxOf({p[0], p[1], p[6], p[3], p[4]}, penWidth / 2);
    if (!dc)
        return;
    POINT points[8];
    for (int i = 0; i < 8; ++i)
        points[i] = ToPoint(p[i]);
    savedPen = static_cast<HPEN>(SelectObject(dc, pen));
    Polyline(dc, points, 8);
    SelectObject(dc, savedPen);
}

CompassArrow::CompassArrow()
{
    SetPenWidth(Scale());
}

// Has no access to the slowMark argument and does not look at noData, so room for cross and mark
// is included whether or not they get drawn. It leaves bounds alone.
RECT CompassArrow::Extent(POINT centre, int16_t length, int16_t angle, int offset) const
{
    const CompassArrowShape s = CompassArrowPoints({centre.x, centre.y}, length, angle, offset);
    const ArrowPoint cross = CompassCrossCentre(s);
    const ArrowPoint mark = CompassSlowMarkCentre(s);
    // Half the size of the cross plus 2 pixels for its pen, and the same for the mark: length 60
    // gives 6 + 2 = 8 and 10 + 2 = 12.
    const int cr = length / 10 + 2;
    const int mr = length / 6 + 2;
    RECT r = BoxOf({ArrowPoint{centre.x, centre.y}, s.leftBack, s.rightBack, s.tip, s.notch1, s.notch2,
                    ArrowPoint{cross.x - cr, cross.y - cr}, ArrowPoint{cross.x + cr, cross.y + cr},
                    ArrowPoint{mark.x - mr, mark.y - mr}, ArrowPoint{mark.x + mr, mark.y + mr}},
                   penWidth + 2);
    return r;
}

void CompassArrow::Draw(HDC dc, POINT centre, int16_t length, int16_t angle, int offset, bool slowMark)
{
    const CompassArrowShape s = CompassArrowPoints({centre.x, centre.y}, length, angle, offset);
    // Smaller than Extent: only the centre and the back corners, widened by half the pen rounded
    // up, so a pen of 3 adds 2.
    bounds = BoxOf({ArrowPoint{centre.x, centre.y}, s.leftBack, s.rightBack}, (penWidth + 1) / 2);
    if (!dc)
        return;

    COLORREF left, right, tail;
    // Green mode wins over blinking. Without it, yellow needs the bright phase and valid data;
    // with noData set the arrow stays red in both phases.
    if (greenMode) {
        left = RGB(0, 160, 0);
        right = RGB(0, 128, 0);
        tail = RGB(0, 96, 0);
    } else if (blinkPhase && !noData) {
        left = RGB(255, 255, 0);
        right = RGB(192, 192, 0);
        tail = RGB(160, 160, 0);
    } else {
        left = RGB(255, 0, 0);
        right = RGB(192, 0, 0);
        tail = RGB(160, 0, 0);
    }
    HBRUSH leftBrush = CreateSolidBrush(left);
    HBRUSH rightBrush = CreateSolidBrush(right);
    HBRUSH tailBrush = CreateSolidBrush(tail);

    savedPen = static_cast<HPEN>(SelectObject(dc, pen));
    const POINT leftHalf[3] = {ToPoint(s.leftBack), ToPoint(s.tip), ToPoint(s.notch1)};
    const POINT rightHalf[3] = {ToPoint(s.rightBack), ToPoint(s.notch1), ToPoint(s.tip)};
    // The corners go around the tail in turn; listing both notches next to each other would make
    // the figure cross itself.
    const POINT tailPart[4] = {ToPoint(s.notch1), ToPoint(s.leftBack), ToPoint(s.notch2), ToPoint(s.rightBack)};
    FillTriangleOrQuad(dc, leftBrush, leftHalf, 3);
    FillTriangleOrQuad(dc, rightBrush, rightHalf, 3);
    FillTriangleOrQuad(dc, tailBrush, tailPart, 4);

    // Flipped after the colours are chosen: with data and phase 0 the first draw is red, the
    // second yellow, the third red. A call with a null dc has returned by now and does not count.
    if (blinkEnabled)
        blinkPhase = !blinkPhase;

    const int L = length;
    // Arrows of length 32 or less get no cross, and green mode suppresses it. At length 60 the
    // arms reach 6 pixels each way from the centre.
    if (noData && !greenMode && L > 32) {
        HPEN crossPen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
        HGDIOBJ old = SelectObject(dc, crossPen);
        const ArrowPoint c = CompassCrossCentre(s);
        const int a = L / 10;
        MoveToEx(dc, c.x - a, c.y - a, nullptr);
        LineTo(dc, c.x + a, c.y + a);
        MoveToEx(dc, c.x - a, c.y + a, nullptr);
        LineTo(dc, c.x + a, c.y - a);
        SelectObject(dc, old);
        DeleteObject(crossPen);
    }

    if (slowMark) {
        HPEN markPen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
        HGDIOBJ oldPen = SelectObject(dc, markPen);
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
        const ArrowPoint c = CompassSlowMarkCentre(s);
        const int r = L / 6;
        Ellipse(dc, c.x - r, c.y - r, c.x + r, c.y + r);
        // A pen must be out of the dc before it is deleted; the black brush is a stock object and
        // needs no deletion.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(markPen);
    }

    SelectObject(dc, savedPen);
    DeleteObject(leftBrush);
    DeleteObject(rightBrush);
    DeleteObject(tailBrush);
}
