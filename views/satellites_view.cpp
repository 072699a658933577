/*
 * Paints the sky plot as one complete picture per draw: Draw fetches the current fix, DrawPlot
 * renders it into a memory buffer, and the buffer is copied to the screen. Nothing is kept from
 * the previous picture, so DrawPlot starts with the background and paints rings, texts, markers
 * and legend over each other in that order. The table of constellation marks ties markers and
 * legend together: both take their outline colour from it, and the pens made for the markers share
 * its indices.
 */
#include "views/satellites_view.h"

#include <cwchar>
#include <iterator>

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "views/sky_plot.h"

namespace {

constexpr COLORREF kMarkerPen = RGB(7, 0, 0);
constexpr COLORREF kUsedFill = RGB(0, 223, 0);

// Constellation marks: GPS keeps the plain marker; the others get an outline colour of
// their own, and every marker its letter before the number.
struct SystemMark {
    GnssSystem system;
    COLORREF pen;
    const wchar_t *name;
};
// The Unknown row has to stay last, because MarkOf falls back to the last row for a system it
// doesn't find.
constexpr SystemMark kSystemMarks[] = {
    {GnssSystem::Gps, kMarkerPen, L"GPS"},          {GnssSystem::Glonass, RGB(210, 0, 0), L"GLONASS"},
    {GnssSystem::Galileo, RGB(0, 70, 220), L"Galileo"}, {GnssSystem::BeiDou, RGB(230, 130, 0), L"BeiDou"},
    {GnssSystem::Qzss, RGB(150, 0, 170), L"QZSS"},      {GnssSystem::NavIC, RGB(0, 140, 140), L"NavIC"},
    {GnssSystem::Unknown, RGB(128, 128, 128), L"?"},
};

// Returns a reference into kSystemMarks itself, not a copy; DrawPlot subtracts the table's start
// from its address to get the row's index.
const SystemMark &MarkOf(GnssSystem system)
{
    for (const SystemMark &m : kSystemMarks)
        if (m.system == system)
            return m;
    return kSystemMarks[std::size(kSystemMarks) - 1];
}

// The marks only appear when satellites of another constellation than GPS are in the
// table: a GPS receiver's plot stays as it always was.
bool ShowsConstellations(const GpsSatelliteBlock &satellites)
{
    for (int i = 0; i < SatellitesShown(satellites); ++i) {
        const GnssSystem s = satellites.satellites[i].system;
        if (s != GnssSystem::Gps && s != GnssSystem::Unknown)
            return true;
    }
    return false;
}

// One line per constellation in the table, at the bottom left: its outline, letter and name.
void DrawLegend(HDC target, const GpsSatelliteBlock &satellites, int height, int drawScale)
{
    // One bit per constellation, so several satellites of one system still make a single line. The
    // shift needs enum values below 32.
    uint32_t present = 0;
    for (int i = 0; i < SatellitesShown(satellites); ++i)
        present |= 1u << static_cast<unsigned>(satellites.satellites[i].system);
    TEXTMETRICW tm{};
    GetTextMetricsW(target, &tm);
    const int line = tm.tmHeight + 2 * drawScale;
    int lines = 0;
    for (const SystemMark &m : kSystemMarks)
        lines += (present >> static_cast<unsigned>(m.system)) & 1u;
    // The lines are counted first so that the block can end 2 pixels above the bottom edge: with a
    // text height of 16 at scale 1 a line is 18 high, and two lines in a view 240 high start at
    // 240 - 36 - 2 = 202.
    int y = height - lines * line - 2;
    for (const SystemMark &m : kSystemMarks) {
        if (!((present >> static_cast<unsigned>(m.system)) & 1u))
            continue;
        HPEN pen = CreatePen(PS_SOLID, 2 * drawScale, m.pen);
        HGDIOBJ old = SelectObject(target, pen);
        SelectObject(target, GetStockObject(WHITE_BRUSH));
        const int r = tm.tmHeight / 2;
        Ellipse(target, 2 + drawScale, y + line / 2 - r, 2 + drawScale + 2 * r, y + line / 2 + r);
        // A pen can't be deleted properly while it is selected, so the old one goes back first.
        // The white brush is a stock object and needs no deletion.
        SelectObject(target, old);
        DeleteObject(pen);
        wchar_t text[32];
        std::swprintf(text, 32, L"%c  %ls", static_cast<wchar_t>(GnssSystemLetter(m.system)), m.name);
        RECT rect = {2 + 2 * r + 6 * drawScale, y, 200 * drawScale, y + line};
        DrawTextW(target, text, -1, &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        y += line;
    }
}

void Text(HDC dc, const wchar_t *text, RECT r, UINT format)
{
    DrawTextW(dc, text, -1, &r, format);
}

}  // namespace

VisSatView::VisSatView(HWND host) : View(host) {}

void VisSatView::Invalidate(int erase)
{
    (void)erase;
    View::Invalidate(0);
}

void VisSatView::Draw(const RECT &paintRect, HWND window)
{
    (void)paintRect;
    (void)window;
    // An empty view has no picture to make, and without a DC there is nowhere to copy it.
    if (!dc || width <= 0 || height <= 0)
        return;
    bool fresh = false;
    HDC memory = buffer_.Prepare(dc, width, height, fresh);
    if (!memory)
        return;
    // The shared pointer keeps the receiver alive while it is asked whether it runs; with no
    // receiver the text block is left out.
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
    // Largest ring first: each ellipse is filled white and would cover a smaller one drawn before
    // it.
    for (int r : {g.outerRadius, g.middleRadius, g.innerRadius})
        Ellipse(target, g.cx - r, g.cy - r, g.cx + r, g.cy + r);
    Rectangle(target, g.cx - 1, g.cy - 1, g.cx + 1, g.cy + 1);
    // Texts from here on, the legend's included, rely on this transparent mode and black colour.
    SetBkMode(target, TRANSPARENT);
    SetTextColor(target, RGB(0, 0, 0));

    if (receiverRunning) {
        const GpsSatelliteBlock &s = fix.satellites;
        wchar_t line[64];
        // The rectangle has no height of its own; DT_NOCLIP lets the text show anyway, and
        // DrawTextW returns the text height by which each following line moves down.
        RECT r = {2, 2, 100, 2};
        // The dilution values are whole tenths: 12 is shown as "1.2".
        std::swprintf(line, 64, L"HDOP: %d.%d", s.hdop / 10, s.hdop % 10);
        const int lineHeight = DrawTextW(target, line, -1, &r, DT_SINGLELINE | DT_NOCLIP);
        r.top += lineHeight;
        std::swprintf(line, 64, L"VDOP: %d.%d", s.vdop / 10, s.vdop % 10);
        DrawTextW(target, line, -1, &r, DT_SINGLELINE | DT_NOCLIP);
        r.top += lineHeight;
        std::swprintf(line, 64, L"PDOP: %d.%d", s.pdop / 10, s.pdop % 10);
        DrawTextW(target, line, -1, &r, DT_SINGLELINE | DT_NOCLIP);
        r.top += lineHeight;
        const std::wstring dimension = FixDimensionText(fix.position.fixMode, LoadText(IDS_NO_FIX));
        DrawTextW(target, dimension.c_str(), -1, &r, DT_SINGLELINE | DT_NOCLIP);
    }

    // The label boxes grow with the draw scale like everything else in the plot.
    const int s = drawScale;
    const UINT label = DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOCLIP;
    Text(target, L"N", {g.cx - 30 * s, g.cy - g.outerRadius - 20 * s, g.cx + 30 * s, g.cy - g.outerRadius - 4 * s},
         DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    Text(target, L"90\u00b0", {g.cx - 30 * s, g.cy + 3 * s, g.cx + 30 * s, g.cy + 20 * s + 1}, label);
    const struct {
        int radius;
        const wchar_t *text;
    } rings[] = {{g.innerRadius, L"60\u00b0"}, {g.middleRadius, L"30\u00b0"}, {g.outerRadius, L"0\u00b0"}};
    // Each label hangs just below the lowest point of its ring, centred on the plot's vertical
    // axis.
    for (const auto &ring : rings)
        Text(target, ring.text, {g.cx - 30 * s, g.cy + ring.radius + 2 * s, g.cx + 30 * s, g.cy + ring.radius + 20 * s},
             label);

    const bool marks = ShowsConstellations(fix.satellites);
    HPEN pens[std::size(kSystemMarks)] = {};
    // Without marks all pens are alike, so the loop below can pick by constellation in both cases
    // and the outlines still look the same.
    for (size_t i = 0; i < std::size(kSystemMarks); ++i)
        pens[i] = CreatePen(PS_SOLID, 2 * drawScale, marks ? kSystemMarks[i].pen : kMarkerPen);
    HBRUSH used = CreateSolidBrush(kUsedFill);
    HGDIOBJ oldPen = SelectObject(target, pens[0]);
    const int n = SatellitesShown(fix.satellites);
    for (int i = 0; i < n; ++i) {
        const GpsSatellite &sat = fix.satellites.satellites[i];
        const bool isUsed = SatelliteUsed(fix.channels, sat);
        // The address difference is the table row, which is also the index of the pen made for it.
        SelectObject(target, pens[&MarkOf(sat.system) - kSystemMarks]);
        SelectObject(target, isUsed ? static_cast<HGDIOBJ>(used) : GetStockObject(WHITE_BRUSH));
        const SkyPoint p = SatellitePosition(g, sat.azimuth, sat.elevation);
        // This `s` hides the outer one: here it is the marker's radius, not the draw scale.
        const int s = g.markerRadius;
        Ellipse(target, p.x - s, p.y - s, p.x + s, p.y + s);
        wchar_t prn[16];
        if (marks)
            std::swprintf(prn, 16, L"%c%d", static_cast<wchar_t>(GnssSystemLetter(sat.system)), sat.prn);
        else
            std::swprintf(prn, 16, L"%d", sat.prn);
        // The box is the marker's own square; DT_NOCLIP lets a number wider than the marker run
        // over its edge instead of being cut.
        Text(target, prn, {p.x - s, p.y - s, p.x + s, p.y + s}, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    }
    // The pens and the green brush must be out of the DC before they are deleted, hence the old
    // pen and a stock brush here.
    SelectObject(target, oldPen);
    SelectObject(target, GetStockObject(WHITE_BRUSH));
    for (HPEN pen : pens)
        DeleteObject(pen);
    DeleteObject(used);
    if (marks)
        DrawLegend(target, fix.satellites, height, drawScale);
}
