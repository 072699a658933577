/*
 * Draws the compass and turns clicks on it into pin changes or an entry's details. Invalidate
 * compares the current guidance with what was last shown and marks only the affected rectangles;
 * the paint that follows reaches Draw, which composes that area in a buffer and copies it to the
 * window. The part rectangles come from ComputeCompassLayout and are shared by drawing,
 * invalidation and hit tests. Fonts, decoded text and the fitted description are cached between
 * paints, and Activate marks them for renewal.
 */
#include "views/geocaching_view.h"

#include <algorithm>

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "geo/coord_text.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "views/description_text.h"
#include "views/key_blit.h"
#include "views/point_details.h"
#include "views/roadbook.h"

namespace {

constexpr size_t kDestinationPrefixChars = 6;  // "Dest: "

RECT ToRect(const CompassRect &r)
{
    return {r.left, r.top, r.right, r.bottom};
}

int Scale()
{
    return static_cast<int>(GetAppState().drawScale);
}

// A negative height asks for the character height, a positive one for the cell height. The caller
// owns the returned font.
HFONT ArialBold(int height)
{
    return CreateFontW(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
}

bool Touches(const RECT &a, const RECT &b)
{
    RECT r;
    return IntersectRect(&r, &a, &b) != FALSE;
}

}  // namespace

GeoCachingView::GeoCachingView(HWND host) : View(host)
{
    arrow.greenMode = 1;
    arrow.blinkEnabled = 0;
    arrow.noData = 0;
    PlaceParts();
}

GeoCachingView::~GeoCachingView()
{
    if (valueFont_)
        DeleteObject(valueFont_);
    if (descriptionFont_)
        DeleteObject(descriptionFont_);
    if (pushPin_)
        DeleteObject(pushPin_);
}

void GeoCachingView::PlaceParts()
{
    const CompassLayout l = ComputeCompassLayout(width, height, Scale());
    ringRect = ToRect(l.ring);
    textRect = ToRect(l.text);
    distanceRect = ToRect(l.distance);
    pinRect = ToRect(l.pin);
}

// Makes the next Invalidate repaint the text area whatever it holds. The fonts are not deleted
// here; DrawContent replaces them when it next draws with the guide on.
void GeoCachingView::Activate()
{
    shownDestination.clear();
    textShown_ = false;
    noDestination_.clear();  // the language may have changed
    fontsStale = 1;
}

bool GeoCachingView::Guiding() const
{
    return (GetAppState().viewFlags & opt::kViewDestinationGuide) != 0;
}

bool GeoCachingView::ArrowShown() const
{
    // Guiding without a destination there is nothing to point at.
    return !Guiding() || GetGuidanceState().hasDestination;
}

// Returns a reference to a cached string, which a later call may rewrite. The entities and tags
// are decoded again only when the destination text differs from the one decoded last, so calling
// this for each fix is cheap.
const std::wstring &GeoCachingView::CurrentText()
{
    static const std::wstring none;
    if (!Guiding())
        return none;
    const GuidanceState &g = GetGuidanceState();
    if (!g.hasDestination) {
        // An empty string means not loaded yet; Activate empties it.
        if (noDestination_.empty())
            noDestination_ = LoadText(IDS_NO_DESTINATION);
        return noDestination_;
    }
    if (g.destinationText != decodedFrom_) {
        decodedFrom_ = g.destinationText;
        const std::wstring_view all(decodedFrom_);
        // Skips the six leading characters: "Dest: Old mill" gives "Old mill". A text of six
        // characters or fewer has no description and gives an empty string, which also keeps
        // substr within range.
        decoded_ = DescriptionAsText(all.size() > kDestinationPrefixChars ? all.substr(kDestinationPrefixChars)
                                                                          : std::wstring_view());
    }
    return decoded_;
}

RECT GeoCachingView::DescriptionBox() const
{
    // Where the text and the distance band share columns (landscape), the text ends above the band.
    RECT box = textRect;
    // With the text area ending at 240 and the band starting at 200, the box ends at 200. The max
    // keeps the box from turning upside down when the band starts above it.
    if (box.right > distanceRect.left && box.left < distanceRect.right && box.bottom > distanceRect.top)
        box.bottom = std::max(box.top, distanceRect.top);
    return box;
}

// PlaceParts reads width and height, so it runs after the base class has handled the new
// rectangle.
void GeoCachingView::SetPlacement(const RECT &rect)
{
    Activate();
    View::SetPlacement(rect);
    PlaceParts();
}

void GeoCachingView::Invalidate(int erase)
{
    // Every part is drawn into a buffer and copied in one piece, so erasing first would
    // only make it flicker.
    (void)erase;
    if (!hostWindow)
        return;
    PlaceParts();
    // A changed text (an empty one too: the guide went off) is repainted with the distance
    // and the arrow of the same target.
    const std::wstring &text = CurrentText();
    // The flag is needed beside the comparison: after Activate shownDestination is empty, and an
    // empty new text would otherwise look already shown.
    if (!textShown_ || text != shownDestination) {
        shownDestination = text;
        textShown_ = true;
        InvalidateRect(hostWindow, &textRect, FALSE);
    }
    // The ring stays where it is: a fix repaints where the arrow was and where it goes.
    RECT area = drawnArrow_;
    if (ArrowShown()) {
        const CompassLayout layout = ComputeCompassLayout(width, height, Scale());
        const RECT next = arrow.Extent({layout.arrowX, layout.arrowY}, static_cast<int16_t>(layout.arrowLength),
                                       GetGuidanceState().arrowAngle, layout.arrowLength / 2);
        // UnionRect ignores an empty rectangle, so before the first arrow is drawn the area is
        // just the new extent.
        UnionRect(&area, &area, &next);
    }
    if (!IsRectEmpty(&area))
        InvalidateRect(hostWindow, &area, FALSE);
    InvalidateRect(hostWindow, &distanceRect, FALSE);
}

// Only a release by the user resets the reference position; a release by the program leaves the
// list as it is. The pin is repainted only when its state really changes.
void GeoCachingView::SetPinned(bool on, bool byUser)
{
    const bool changed = pinned != static_cast<uint32_t>(on);
    pinned = on;
    if (byUser && !on) {
        // The automatic choice starts again with the nearest entry of the list.
        if (RoadbookList *targets = GetGuidanceState().targetList)
            ResetReferencePosition(*targets);
    }
    if (changed && hostWindow)
        InvalidateRect(hostWindow, &pinRect, FALSE);
}

// All four edges count as a hit here, unlike PtInRect in TextHit, which leaves out the right and
// bottom edges.
bool GeoCachingView::PinHit(POINT p) const
{
    return p.x >= pinRect.left && p.x <= pinRect.right && p.y >= pinRect.top && p.y <= pinRect.bottom;
}

bool GeoCachingView::TextHit(POINT p) const
{
    return PtInRect(&textRect, p) != FALSE;
}

// The pin is tested first, so it wins where the two areas meet. A click on the text without an
// entry, or one whose details do not open, reports None.
GeoCachingView::Click GeoCachingView::OnClickReleased(POINT point, const RoadbookEntry *currentEntry)
{
    if (PinHit(point)) {
        SetPinned(!pinned, true);
        return Click::PinToggled;
    }
    if (currentEntry && TextHit(point) && OpenEntryDetails(hostWindow, *currentEntry))
        return Click::DetailsOpened;
    return Click::None;
}

void GeoCachingView::Draw(const RECT &paintRect, HWND window)
{
    (void)window;
    if (!dc || width <= 0 || height <= 0)
        return;
    // The buffer covers only the rectangle being painted; a fix repaints the arrow and the
    // distance band, not the whole view.
    const RECT all = {0, 0, width, height};
    RECT copy;
    if (!IntersectRect(&copy, &paintRect, &all))
        return;
    const int w = copy.right - copy.left;
    const int h = copy.bottom - copy.top;
    // One buffer for the life of the view: making a bitmap per fix costs more than drawing.
    bool fresh = false;
    HDC buffer = buffer_.Prepare(dc, w, h, fresh);
    if (!buffer)
        return;
    // Shifts the origin so that the drawing code can keep using view coordinates: with copy.left
    // at 100, view x 100 lands on buffer x 0. The origin is set back before the copy, which counts
    // from the buffer's own corner.
    SetViewportOrgEx(buffer, -copy.left, -copy.top, nullptr);
    HBRUSH background = CreateSolidBrush(kViewAreaBackground);
    FillRect(buffer, &copy, background);
    DeleteObject(background);

    DrawContent(buffer, copy);

    SetViewportOrgEx(buffer, 0, 0, nullptr);
    buffer_.BlitTo(dc, copy.left, copy.top, w, h);
}

// Fits the text to its box once and then draws from the cached font and lines. The fit depends on
// the text, the box and F, and it is repeated when one of them changes or the font was dropped.
void GeoCachingView::DrawDescription(HDC target, const std::wstring &text, int F)
{
    const UINT format = DT_WORDBREAK | DT_CENTER | DT_NOPREFIX;
    const RECT box = DescriptionBox();
    const bool fitted = descriptionFont_ && fittedText_ == text && EqualRect(&fittedRect_, &box) && fittedSize_ == F;
    if (!fitted) {
        // DT_CALCRECT widens the rectangle when a single word is wider than the box, so the width
        // is tested as well as the height.
        auto fits = [&](const std::wstring &t) {
            RECT measured = box;
            DrawTextW(target, t.c_str(), static_cast<int>(t.size()), &measured, format | DT_CALCRECT);
            return measured.right - measured.left <= box.right - box.left &&
                   measured.bottom - measured.top <= box.bottom - box.top;
        };
        // The largest of the sizes that holds the whole text; at the smallest, what fits
        // with an ellipsis.
        bool whole = false;
        // Goes from twice F down to half of F. With F at 40 the heights are 80, 53, 40, 32, 26, 22
        // and 20, and the loop stops at the first that holds the whole text.
        for (int d = 10; d <= 40 && !whole; d += 5) {
            if (descriptionFont_)
                DeleteObject(descriptionFont_);
            descriptionFont_ = ArialBold((-40 * F / d) / 2);
            HGDIOBJ old = SelectObject(target, descriptionFont_);
            whole = fits(text);
            // Runs while the smallest font is still selected, because the lambda measures with the
            // font in the target.
            if (!whole && d == 40)
                fittedLines_ = FitWithEllipsis(text, fits);
            SelectObject(target, old);
        }
        if (whole)
            fittedLines_ = text;
        fittedText_ = text;
        fittedRect_ = box;
        fittedSize_ = F;
    }
    HGDIOBJ old = SelectObject(target, descriptionFont_);
    RECT r = box;
    DrawTextW(target, fittedLines_.c_str(), static_cast<int>(fittedLines_.size()), &r, format);
    SelectObject(target, old);
}

// The bitmap is looked for in the resource module first and then in the program itself. Once
// loaded it is kept until the view is destroyed; after a failure the next paint tries again.
void GeoCachingView::DrawPushPin(HDC target)
{
    const int size = pinRect.right - pinRect.left;
    if (!pushPin_) {
        pushPin_ = LoadBitmapW(ResourceInstance(), MAKEINTRESOURCEW(IDB_PUSHPIN));
        if (!pushPin_)
            pushPin_ = LoadBitmapW(ProgramInstance(), MAKEINTRESOURCEW(IDB_PUSHPIN));
    }
    if (!pushPin_ || size <= 0)
        return;
    const RECT into{pinRect.left, pinRect.top, pinRect.left + size, pinRect.top + size};
    StretchWithKeyColour(target, pushPin_, kPushPinKey, into);
}

// Later parts cover earlier ones, so the order is text and values, arrow, pin, ring and finally
// the cross. The rectangles are taken from a fresh layout, which keeps the hit tests in line with
// what is on screen.
void GeoCachingView::DrawContent(HDC target, const RECT &paintRect)
{
    const AppState &app = GetAppState();
    const GuidanceState &guidance = GetGuidanceState();
    const int scale = Scale();
    const CompassLayout layout = ComputeCompassLayout(width, height, scale);
    ringRect = ToRect(layout.ring);
    textRect = ToRect(layout.text);
    distanceRect = ToRect(layout.distance);
    const int F = layout.fontSize;

    if (app.viewFlags & opt::kViewDestinationGuide) {
        // Clearing both handles after deletion matters: the null description font makes
        // DrawDescription fit again, and the destructor cannot delete a font twice.
        if (fontsStale) {
            if (valueFont_)
                DeleteObject(valueFont_);
            if (descriptionFont_)
                DeleteObject(descriptionFont_);
            valueFont_ = descriptionFont_ = nullptr;
            fontsStale = 0;
        }
        if (!valueFont_)
            valueFont_ = ArialBold(-F);
        SetBkMode(target, TRANSPARENT);
        SetTextColor(target, RGB(0, 0, 0));

        const std::wstring &text = CurrentText();
        // A fix often repaints only the arrow and the distance band; the text is then left out,
        // and with it a possible fit.
        if (!text.empty() && Touches(paintRect, textRect))
            DrawDescription(target, text, F);

        if (guidance.hasDestination) {
            HGDIOBJ old = SelectObject(target, valueFont_);
            const CoordTextSettings coords = CurrentCoordTextSettings();
            // Height and distance share one rectangle, the first aligned to its top and the second
            // to its bottom. Without a known height difference only the distance is drawn.
            if (guidance.heightDifference != kNoHeightDifference) {
                const std::wstring h = FormatHeight(guidance.heightDifference / 100, coords);
                RECT r = distanceRect;
                DrawTextW(target, h.c_str(), -1, &r, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
            }
            const std::wstring d = FormatDistance(L" %.3f uu ", guidance.distance, coords);
            RECT r = distanceRect;
            DrawTextW(target, d.c_str(), -1, &r, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
            SelectObject(target, old);
        }
    }

    const GpsFix &fix = GpsSnapshot();
    const bool slow = SlowMarkWanted(app.guidanceOptions, fix.smoothedSpeed, fix.position.speed);
    const int16_t length = static_cast<int16_t>(layout.arrowLength);
    RECT drawn = {0, 0, 0, 0};
    if (ArrowShown()) {
        arrow.Draw(target, {layout.arrowX, layout.arrowY}, length, guidance.arrowAngle, length / 2, slow);
        drawn = arrow.Extent({layout.arrowX, layout.arrowY}, length, guidance.arrowAngle, length / 2);
    }
    // What a partial paint leaves of an older arrow must be repainted with the next one.
    RECT covered;
    // The old extent is forgotten only when this paint contains it whole. If it spans x 40 to 80
    // and the paint ends at 60, the part from 60 to 80 is still on screen, so the old extent stays
    // in the union.
    if (!IsRectEmpty(&drawnArrow_) && !(IntersectRect(&covered, &drawnArrow_, &paintRect) && EqualRect(&covered, &drawnArrow_)))
        UnionRect(&drawn, &drawn, &drawnArrow_);
    drawnArrow_ = drawn;

    pinRect = ToRect(layout.pin);
    DrawPushPin(target);

    // The ring as the band between two ellipses: the same pixels as an ellipse outlined with
    // a wide pen, which costs many times more to draw.
    const int ringWidth = 5 * scale;
    const int out = ringWidth / 2;
    const int in = ringWidth - out;
    HRGN ring = CreateEllipticRgn(ringRect.left - out, ringRect.top - out, ringRect.right + in, ringRect.bottom + in);
    HRGN hole = CreateEllipticRgn(ringRect.left + in, ringRect.top + in, ringRect.right - out, ringRect.bottom - out);
    CombineRgn(ring, ring, hole, RGN_DIFF);
    FillRgn(target, ring, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    DeleteObject(hole);
    DeleteObject(ring);

    HPEN ringPen = CreatePen(PS_SOLID, ringWidth, RGB(0, 0, 0));
    HGDIOBJ oldPen = SelectObject(target, ringPen);
    HGDIOBJ oldBrush = SelectObject(target, GetStockObject(NULL_BRUSH));
    // A cross over the pin symbol shows that the destination is not pinned. It is inset by 2
    // pixels per scale step and uses the same pen width as the ring.
    if (!pinned) {
        RECT c = pinRect;
        InflateRect(&c, -2 * scale, -2 * scale);
        MoveToEx(target, c.left, c.top, nullptr);
        LineTo(target, c.right, c.bottom);
        MoveToEx(target, c.right, c.top, nullptr);
        LineTo(target, c.left, c.bottom);
    }
    // The old objects go back first, because a pen must not be deleted while it is selected into a
    // device context.
    SelectObject(target, oldBrush);
    SelectObject(target, oldPen);
    DeleteObject(ringPen);
}
