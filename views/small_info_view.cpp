/*
 * Formats speed, course, height and satellite counts as short texts and lays them out in a bar of
 * up to two rows. Draw prepares a buffer, paints the enabled rows from top to bottom, then the
 * large number and the guidance arrow, and copies the result to the screen. The members bufferDc,
 * rowTop and rowHeight carry the state between these steps: the row methods read rowTop as the top
 * of their row, while the number and the arrow read it afterwards as the height of all rows drawn.
 * Bar width, draw scale and active guidance decide which texts get a place.
 */
#include "views/small_info_view.h"

#include <cwchar>

#include "base/app_state.h"
#include "geo/coord_text.h"
#include "geo/utm.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "tours/open_tour.h"
#include "views/arrow.h"
#include "views/geocaching_layout.h"
#include "views/geocaching_view.h"
#include "views/view_registry.h"

namespace {

constexpr UINT kRowText = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOCLIP | DT_NOPREFIX;
constexpr COLORREF kGuideGreen = RGB(0, 128, 0);
constexpr COLORREF kRecRed = RGB(255, 0, 0);

std::wstring Printf(const wchar_t *format, int a, int b)
{
    wchar_t text[64];
    std::swprintf(text, 64, format, a, b);
    return text;
}

struct UnitSteps {
    int64_t per;    // metres per hour in one unit per hour
    int64_t tenth;  // the same for a tenth, cut
    double tenthExact;
    int64_t half;
    const wchar_t *name;
};

const UnitSteps &Steps(int unit)
{
    static const UnitSteps metric = {1000, 100, 100.0, 500, L"km/h"};
    static const UnitSteps imperial = {1609, 160, 160.9344, 804, L"mph"};
    static const UnitSteps nautical = {1852, 185, 185.2, 926, L"kn"};
    switch (unit) {
    case kMetric: return metric;
    case kImperial: return imperial;
    // Every unit other than metric and imperial is treated as nautical, so a valid reference comes
    // back for any value.
    default: return nautical;
    }
}

std::wstring SpeedText(int64_t v, int unit, bool withUnit)
{
    const UnitSteps &s = Steps(unit);
    // Below ten units the text has one decimal, cut rather than rounded; from ten on it is a whole
    // number, rounded. In metric 9990 gives 99 tenths and "9.9", 10000 gives "10" and 10500 gives
    // "11".
    const bool tenths = unit == kMetric ? v / s.tenth < 100 : v / s.tenthExact < 100;
    std::wstring text = tenths ? Printf(L"%d.%d", static_cast<int>(v / s.per), static_cast<int>((v / s.tenth) % 10))
                               : std::to_wstring(static_cast<int>((v + s.half) / s.per));
    if (withUnit)
        text += std::wstring(L" ") + s.name;
    return text;
}

int Scale()
{
    return static_cast<int>(GetAppState().drawScale);
}

// The row font lives between draws; it is made anew for another screen width or scale.
struct RowFont {
    HFONT font = nullptr;
    int screenWidth = -1;
    int scale = 0;
};

HFONT CurrentRowFont()
{
    static RowFont row;
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    const int scale = Scale();
    // Deleting the old font here relies on Draw having selected it out of the buffer's DC at the
    // end of the previous paint.
    if (!row.font || row.screenWidth != screen || row.scale != scale) {
        if (row.font)
            DeleteObject(row.font);
        // A negative height asks for the character height instead of the cell height. Screens at
        // least 320 pixels wide get the larger font.
        const int h = (screen >= 320 ? -18 : -13) * scale;
        row.font = CreateFontW(h, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
        row.screenWidth = screen;
        row.scale = scale;
    }
    return row.font;
}

bool GeoCachingViewActive()
{
    return IsViewActive(Views().geoCaching);
}

int CurrentUnit()
{
    return CurrentCoordTextSettings().distanceUnit;
}

int TextWidth(HDC dc, const std::wstring &text)
{
    SIZE size = {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size.cx;
}

void RowText(HDC dc, const std::wstring &text, RECT r)
{
    DrawTextW(dc, text.c_str(), -1, &r, kRowText);
}

}  // namespace

std::wstring InfoSpeedNumber(int64_t metresPerHour, int distanceUnit)
{
    return SpeedText(metresPerHour, distanceUnit, false);
}

std::wstring InfoSpeedWithUnit(int64_t metresPerHour, int distanceUnit)
{
    return SpeedText(metresPerHour, distanceUnit, true);
}

std::wstring InfoCourseText(int64_t milliradians)
{
    // One milliradian is about 0.0573 degrees, so 1571 gives 900183 / 10000 = 90. Adding 720 keeps
    // the remainder from going negative for courses down to two turns below zero: -1571 becomes
    // -90 + 720 = 630, shown as 270.
    const int64_t c = milliradians * 573;
    return std::to_wstring(static_cast<int>((c / 10000 + 720) % 360)) + L"\u00b0";
}

std::wstring InfoSatellitesText(int used, int inView)
{
    // A count of zero is shown as a dash.
    const std::wstring u = used ? std::to_wstring(used) : L"-";
    const std::wstring v = inView ? std::to_wstring(inView) : L"-";
    return L"S " + u + L"/" + v;
}

std::wstring InfoHeightText(int32_t centimetres, int distanceUnit)
{
    if (distanceUnit == kMetric)
        return L"H " + std::to_wstring(centimetres / 100) + L"m";
    // A foot is taken as 30 centimetres: 12300 gives 410.
    return L"H " + std::to_wstring(centimetres / 30) + L"ft";
}

bool RecLabelShown(bool recording, bool blinking, int second)
{
    return recording && !(blinking && (second & 1));
}

SmallInfoView::SmallInfoView(HWND host) : View(host)
{
    smallArrow_.greenMode = 1;
}

SmallInfoView::~SmallInfoView()
{
    if (largeFont_)
        DeleteObject(largeFont_);
}

void SmallInfoView::Invalidate(int erase)
{
    (void)erase;
    if (hostWindow)
        InvalidateRect(hostWindow, &clientRect, FALSE);
}

void SmallInfoView::Draw(const RECT &paintRect, HWND window)
{
    (void)paintRect;
    (void)window;
    if (!dc || width <= 0 || height <= 0)
        return;
    // One buffer for the life of the bar: a bitmap and a DC per fix cost more than the drawing.
    bool fresh = false;
    // The row methods paint through this member, so it is valid only until the end of Draw, which
    // clears it again.
    bufferDc = buffer_.Prepare(dc, width, height, fresh);
    if (!bufferDc)
        return;
    HGDIOBJ oldPen = SelectObject(bufferDc, GetStockObject(WHITE_PEN));
    HGDIOBJ oldBrush = SelectObject(bufferDc, GetStockObject(WHITE_BRUSH));
    // White pen and white brush together wipe the whole buffer, which still holds the previous
    // picture when it is reused.
    Rectangle(bufferDc, 0, 0, width, height);

    const AppState &app = GetAppState();
    const int h = 18 * Scale();
    rowHeight = h;
    rowTop = 0;
    HGDIOBJ oldFont = SelectObject(bufferDc, CurrentRowFont());
    SetBkMode(bufferDc, TRANSPARENT);
    SetTextColor(bufferDc, RGB(0, 0, 0));
    SetBkColor(bufferDc, RGB(255, 255, 255));

    // Without a destination there is no distance and nothing to point at.
    const bool guideInBar = (app.viewFlags & opt::kViewDestinationGuide) && !GeoCachingViewActive() &&
                            GetGuidanceState().hasDestination;
    const bool upper = (app.displayOptions & kInfoUpperRow) != 0;
    const bool lower = (app.displayOptions & kInfoLowerRow) != 0;
    // The lower row moves up to the top when the upper one is off, because rowTop only advances
    // past rows that are drawn.
    if (upper) {
        DrawUpperRow(guideInBar);
        rowTop += h;
    }
    if (lower) {
        DrawLowerRow(guideInBar);
        rowTop += h;
    }
    // Has to follow both rows: the number is centred over the height that rowTop has reached by
    // now.
    if (upper || lower)
        DrawLargeNumber(upper && lower);
    if (guideInBar) {
        CompassArrow &small = smallArrow_;
        if (small.penWidth != Scale())
            small.SetPenWidth(Scale());
        const int W = width;
        // The arrow fills eight tenths of the rows' height: two rows of 18 give 36 * 8 / 10 = 28.
        // In bars under 600 pixels it stands at a twelfth of the width, and the rows leave the
        // first sixth free for it; in wider ones it stands in the middle.
        const int L = rowTop * 8 / 10;
        const GpsFix &fix = GpsSnapshot();
        const bool slow = SlowMarkWanted(app.guidanceOptions, fix.smoothedSpeed, fix.position.speed);
        small.Draw(bufferDc, {W < 600 ? W / 12 : W / 2, rowTop / 2 - 2}, static_cast<int16_t>(L),
                   GetGuidanceState().arrowAngle, L / 2, slow);
    }

    // Besides restoring the DC, this releases the row font, so that CurrentRowFont can delete it
    // when the scale or screen width changes.
    SelectObject(bufferDc, oldFont);
    SelectObject(bufferDc, oldBrush);
    SelectObject(bufferDc, oldPen);
    buffer_.BlitTo(dc, 0, 0, width, height);
    bufferDc = nullptr;
}

void SmallInfoView::DrawUpperRow(bool guideInBar)
{
    const AppState &app = GetAppState();
    const GpsFix &fix = GpsSnapshot();
    const int W = width;
    const int h = rowHeight;
    const int y0 = rowTop - 1;
    const int unit = CurrentUnit();
    // Beside the arrow a narrow bar has room for the height only; position and speed are left out.
    if (guideInBar && W < 600) {
        RowText(bufferDc, InfoHeightText(fix.position.altitude, unit), {W / 6 + 5, y0, W / 3 + 5, y0 + h});
        return;
    }
    const bool course = (app.infoBarOptions & kInfoCourseOverGround) != 0;
    int nextLeft = 9;
    // With the course as the large number, a narrow bar gives up the position and the speed starts
    // at the left edge. A wide bar shows both, the speed following the measured end of the
    // position text.
    if (!(course && W < 600)) {
        const int x0 = 10 * Scale() - 1;
        if (app.displayOptions & kUtmDisplay) {
            const cUTM utm(fix.position.latitude, fix.position.longitude);  // computes once
            const std::wstring text = FormatUtm(utm);
            RowText(bufferDc, text, {x0 + 5, y0, W, y0 + h});
            nextLeft = x0 + 5 + TextWidth(bufferDc, text) + 5 + 10;
        } else {
            const std::wstring lat = FormatLatitude(fix.position.latitude, 3);
            const std::wstring lon = FormatLongitude(fix.position.longitude, 3);
            RowText(bufferDc, lat, {x0 + 5, y0, x0 + W / 3 + 5, y0 + h});
            // The gap grows with the font, or the two run together at scale 2.
            const int lonLeft = x0 + 5 + TextWidth(bufferDc, lat) + 5 * Scale();
            RowText(bufferDc, lon, {lonLeft, y0, W, y0 + h});
            nextLeft = lonLeft + TextWidth(bufferDc, lon) + 5 + 10;
        }
    }
    if (course) {
        // The factor 36 turns centimetres per second into metres per hour: 100 becomes 3600, shown
        // as 3.6 km/h. The cast comes first so that the product is formed in 64 bits.
        const int64_t v = static_cast<int64_t>(fix.position.speed) * 36;
        RowText(bufferDc, InfoSpeedWithUnit(v, unit), {nextLeft, y0, W, y0 + h});
    }
}

void SmallInfoView::DrawDistanceLabel(RECT r, bool withHeight)
{
    const GuidanceState &guidance = GetGuidanceState();
    const CoordTextSettings coords = CurrentCoordTextSettings();
    // Opaque mode paints the green behind the text, which is why the format has a space on both
    // sides of the number.
    SetBkMode(bufferDc, OPAQUE);
    SetBkColor(bufferDc, kGuideGreen);
    SetTextColor(bufferDc, RGB(255, 255, 255));
    RowText(bufferDc, FormatDistance(L" %.3fuu ", guidance.distance, coords), r);
    // The marker value for "no difference" has to be tested before the division by 100, which
    // would change it.
    if (withHeight && guidance.heightDifference != kNoHeightDifference) {
        const int W = width;
        RowText(bufferDc, FormatHeight(guidance.heightDifference / 100, coords),
                {r.left + W / 4, r.top, r.right + W / 4, r.bottom});
    }
    // The texts drawn after the label expect transparent mode and black on white, so the label
    // puts them back.
    SetBkMode(bufferDc, TRANSPARENT);
    SetTextColor(bufferDc, RGB(0, 0, 0));
    SetBkColor(bufferDc, RGB(255, 255, 255));
}

void SmallInfoView::DrawRecLabel(RECT r)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    // The blink has no timer of its own: the label changes only when the bar is painted in a
    // second of the other parity.
    const bool blinking = (GetAppState().viewFlags & opt::kViewRecordingPaused) != 0;
    if (!RecLabelShown(CurrentOpenTour() != nullptr, blinking, now.wSecond))
        return;
    SetBkMode(bufferDc, OPAQUE);
    SetBkColor(bufferDc, kRecRed);
    SetTextColor(bufferDc, RGB(255, 255, 255));
    RowText(bufferDc, L"Rec", r);
    SetBkMode(bufferDc, TRANSPARENT);
    SetTextColor(bufferDc, RGB(0, 0, 0));
    SetBkColor(bufferDc, RGB(255, 255, 255));
}

void SmallInfoView::DrawLowerRow(bool guideInBar)
{
    const GpsFix &fix = GpsSnapshot();
    const GuidanceState &guidance = GetGuidanceState();
    const int W = width;
    const int h = rowHeight;
    const int y0 = rowTop - 1;
    const bool recording = CurrentOpenTour() != nullptr;

    RECT r = {5, y0, W / 4 + 5, y0 + h};
    if (guideInBar && W < 600) {
        // The height has moved to this column in the upper row, so the satellites take its place
        // here, clear of the arrow.
        r = {W / 6 + 5, y0, W / 3 + 5, y0 + h};
    } else {
        RowText(bufferDc, InfoHeightText(fix.position.altitude, CurrentUnit()), r);
        r = {r.right, y0, r.right + W / 6, y0 + h};
    }
    RowText(bufferDc, InfoSatellitesText(fix.position.satellitesUsed, fix.satellites.satellitesInView), r);

    // The next column starts a small gap after the satellites; left must be set first, as it needs
    // the old right edge. At a width of 320 without guidance the satellites end at 138, so this
    // column runs from 148 to 228.
    r.left = r.right + W / 32;
    r.right = r.left + W / 4;
    // Only one label fits here, and the distance goes before "Rec".
    if (W < 320 * Scale()) {
        if (guideInBar)
            DrawDistanceLabel(r, false);
        else if (recording)
            DrawRecLabel(r);
        return;
    }
    r.left -= W / 16;
    // The same quarter-width shift that DrawDistanceLabel gives the height difference, so "Rec"
    // may use this place only when there is no such difference.
    const RECT second = {r.left + W / 4, r.top, r.right + W / 4, r.bottom};
    if (guideInBar && W < 600) {
        DrawDistanceLabel(r, true);
        if (guidance.heightDifference == kNoHeightDifference && recording)
            DrawRecLabel(second);
    } else if (recording) {
        DrawRecLabel(r);
    }
    // In a wide bar the arrow stands at half the width; the distance starts 40 pixels to the right
    // of that point, leaving the earlier column to "Rec".
    if (guideInBar && W >= 600)
        DrawDistanceLabel({W / 2 + 40, y0, W / 2 + W / 4 + 40, y0 + h}, false);
}

void SmallInfoView::DrawLargeNumber(bool bothRows)
{
    const AppState &app = GetAppState();
    const GpsFix &fix = GpsSnapshot();
    // At scale 1 two rows give -41 and a single row (-41 - 1) / 2 = -21.
    const int full = -41 * Scale();
    // Half of it, rounded toward minus infinity.
    const int fontHeight = bothRows ? full : (full - 1) / 2;
    // The font is kept until its height changes. It can be deleted here because each call selects
    // it out again before returning.
    if (!largeFont_ || largeFontHeight_ != fontHeight) {
        if (largeFont_)
            DeleteObject(largeFont_);
        largeFont_ = CreateFontW(fontHeight, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
        largeFontHeight_ = fontHeight;
    }
    std::wstring text;
    if (app.infoBarOptions & kInfoCourseOverGround) {
        int64_t course = fix.position.course;
        if (app.guidanceOptions & 0x80) {
            // The averaged course comes from the receiver; when there is none, the fix's own
            // course stays in use.
            if (std::shared_ptr<GpsReceiver> receiver = CurrentReceiver())
                course = receiver->Reading().courseAverage;
        }
        text = InfoCourseText(course);
    } else {
        text = InfoSpeedNumber(static_cast<int64_t>(fix.position.speed) * 36, CurrentUnit());
    }
    HGDIOBJ old = SelectObject(bufferDc, largeFont_);
    const int s = Scale();
    // The box ends 2 scaled pixels from the right edge and covers all rows. With right alignment
    // and no clipping, a text wider than the box grows to the left.
    RECT r = {width - 62 * s, 0, width - 2 * s, rowTop};
    DrawTextW(bufferDc, text.c_str(), -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX);
    SelectObject(bufferDc, old);
}
