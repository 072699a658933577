/*
 * Paints the sky plot into a back buffer and copies it to the screen in one step. Draw gathers the
 * fix, the receiver's state and the scale, and DrawPlot paints from these and the view's size. Its
 * order matters, since the shapes are filled: background, rings, texts, then markers on top.
 */
#include "views/satellites_view.h"

#include <cwchar>

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "views/sky_plot.h"

namespace {

constexpr COLORREF kMarkerPen = RGB(7, 0, 0);
constexpr COLORREF kUsedFill = RGB(0, 223, 0);

// The rectangle is taken by value, so callers can pass a temporary although DrawTextW wants a
// writable one.
void Text(HDC dc, const wchar_t *text, RECT r, UINT format)
{
    DrawTextW(dc, text, -1, &r, format);
}

}  // namespace

VisSatView::VisSatView(HWND host) : View(host) {}

void VisSatView::Draw(const RECT &paintRect, HWND window)
{
    (void)paintRect;
    (void)window;
    if (!dc || width <= 0 || height <= 0)
        return;
    // Not looked at afterwards, because DrawPlot repaints the whole area each time.
    bool fresh = false;
    HDC memory = buffer_.Prepare(dc, width, height, fresh);
    if (!memory)
        return;
    // The shared pointer keeps the receiver alive while it is asked for its state.
    std::shared_ptr<GpsReceiver> receiver = CurrentReceiver();
    DrawPlot(memory, GpsSnapshot(), receiver && receiver->Running(), static_cast<int>(GetAppState().drawScale));
    buffer_.BlitTo(dc, 0, 0, width, height);
}

void VisSatView::DrawPlot(HDC target, const GpsFix &fix, bool receiverRunning, int drawScale)
{
    RECT all = {0, 0, width, height};
    HBRUSH background = HostBackgroundBrush(hostWindow);
    FillRect(target, &all, background ? background : static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));

    // The rings with the DC's own pen and brush, as the screen DC would draw them.
    SelectObject(target, GetStockObject(BLACK_PEN));
    SelectObject(target, GetStockObject(WHITE_BRUSH));
    const SkyPlotGeometry g = SkyPlotLayout(width, height);
    // From the largest to the smallest: each circle is filled white and would cover a smaller one
    // drawn before it.
    for (int r : {g.outerRadius, g.middleRadius, g.innerRadius})
        Ellipse(target, g.cx - r, g.cy - r, g.cx + r, g.cy + r);
    // The right and bottom edges are excluded, which leaves a dot of 2 by 2 pixels at the centre.
    Rectangle(target, g.cx - 1, g.cy - 1, g.cx + 1, g.cy + 1);
    SetBkMode(target, TRANSPARENT);
    SetTextColor(target, RGB(0, 0, 0));

    if (receiverRunning) {
        const GpsSatelliteBlock &s = fix.satellites;
        wchar_t line[64];
        // The rectangle has no height, so the lines depend on DT_NOCLIP; top moves down by the
        // height DrawTextW returned for the first line.
        RECT r = {2, 2, 100, 2};
        // The values are in tenths: 14 prints as 1.4.
        std::swprintf(line, 64, L"HDOP: %d.%d", s.hdop / 10, s.hdop % 10);
        const int lineHeight = DrawTextW(target, line, -1, &r, DT_SINGLELINE | DT_NOCLIP);
        r.top += lineHeight;
        std::swprintf(line, 64, L"VDOP: %d.%d", s.vdop / 10, s.vdop % 10);
        DrawTextW(target, line, -1, &r, DT_SINGLELINE | DT_NOCLIP);
        r.top += lineHeight;
        std::swprintf(line, 64, L"PDOP: %d.%d", s.pdop / 10, s.pdop % 10);
        DrawTextW(target, line, -1, &r, DT_SINGLELINE | DT_NOCLIP);
        r.top += lineHeight;
        std::wstring dimension;
        // Zero means no fix; another mode is printed as a dimension, 3 as 3D.
        if (fix.position.fixMode == 0) {
            dimension = LoadText(IDS_NO_FIX);
        } else {
            std::swprintf(line, 64, L"%dD", fix.position.fixMode);
            dimension = line;
        }
        DrawTextW(target, dimension.c_str(), -1, &r, DT_SINGLELINE | DT_NOCLIP);
    }

    const UINT label = DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOCLIP;
    Text(target, L"N", {g.cx - 30, g.cy - g.outerRadius - 20, g.cx + 30, g.cy - g.outerRadius - 4},
         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    Text(target, L"90\u00b0", {g.cx - 30, g.cy + 3, g.cx + 30, g.cy + 20 * drawScale + 1}, label);
    // Elevation falls from 90 degrees at the centre to 0 at the outer ring; each label starts 2
    // pixels below its ring.
    const struct {
        int radius;
        const wchar_t *text;
    } rings[] = {{g.innerRadius, L"60\u00b0"}, {g.middleRadius, L"30\u00b0"}, {g.outerRadius, L"0\u00b0"}};
    for (const auto &ring : rings)
        Text(target, ring.text, {g.cx - 30, g.cy + ring.radius + 2, g.cx + 30, g.cy + ring.radius + 20 * drawScale}, label);

    HPEN pen = CreatePen(PS_SOLID, 2 * drawScale, kMarkerPen);
    HBRUSH used = CreateSolidBrush(kUsedFill);
    HGDIOBJ oldPen = SelectObject(target, pen);
    const int n = SatellitesShown(fix.satellites);
    for (int i = 0; i < n; ++i) {
        const GpsSatellite &sat = fix.satellites.satellites[i];
        const bool isUsed = SatelliteUsed(fix.channels, sat);
        // Used satellites are green, the others white; the number is then centred on the filled
        // marker.
        SelectObject(target, isUsed ? static_cast<HGDIOBJ>(used) : GetStockObject(WHITE_BRUSH));
        const SkyPoint p = SatellitePosition(g, sat.azimuth, sat.elevation);
        const int s = g.markerRadius;
        Ellipse(target, p.x - s, p.y - s, p.x + s, p.y + s);
        wchar_t prn[16];
        std::swprintf(prn, 16, L"%d", sat.prn);
        Text(target, prn, {p.x - s, p.y - s, p.x + s, p.y + s}, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    }
    // The pen and the green brush must leave the DC before they are deleted. The last marker may
    // have left the green brush selected, so a stock brush replaces it.
    SelectObject(target, oldPen);
    SelectObject(target, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(used);
}
