/*
 * Draws the height profile of the tour being recorded or, without one, of the selected list, and
 * can place a map picture beside or above it. Draw splits the back buffer between the two and
 * copies it to the window at the end. DrawProfile first calls Refresh, which reads the points
 * through ProfilePointsOf and stores the computed figures when the source has changed; axes,
 * curve, markers and position line are then all scaled from those figures. CurrentSample picks the
 * sample for the position line, either the recording's newest or the one nearest to the GPS fix.
 */
#include "views/profile_view.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "geo/catalogue.h"
#include "geo/coord_text.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "resources/resource_ids.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_parser.h"
#include "tours/tourmap.h"
#include "tours/track_recording.h"

namespace {

constexpr COLORREF kBackground = RGB(255, 255, 255);
constexpr COLORREF kGrid = RGB(218, 218, 218);
constexpr COLORREF kAxisText = RGB(64, 64, 64);
constexpr COLORREF kArea = RGB(200, 228, 190);
constexpr COLORREF kLine = RGB(40, 110, 40);
constexpr COLORREF kHighest = RGB(200, 30, 30);
constexpr COLORREF kLowest = RGB(30, 70, 200);
constexpr COLORREF kPosition = RGB(230, 0, 200);

// Collects the points of a list that belong to its line. The whole walk happens in the
// constructor, so the caller's vector is filled once the object exists; the walker holds only a
// reference to it.
class ProfileWalker : public TourParser_base {
public:
    ProfileWalker(TOURMAP *item, std::vector<ProfilePoint> &points) : TourParser_base(item), points_(points)
    {
        // Runs in the body, when points_ and segmentNext_ are initialised, because the callbacks
        // use both.
        Walk(this);
    }
    void OnPoint(const int32_t *record) override
    {
        TourParser_base::OnPoint(record);
        if (record[0] == kTagPoiCopy || (static_cast<uint32_t>(record[0]) & kPointIsolated))
            return;
        const TourPointRecord p = PointFromWords(record);
        // A point at exactly 0, 0 counts as having no position; it would add a huge false
        // distance. Skipped records leave segmentNext_ set, so the break moves to the next point
        // that is accepted.
        if (p.latitude == 0 && p.longitude == 0)
            return;
        points_.push_back({p.latitude, p.longitude, p.altitude, segmentNext_});
        segmentNext_ = false;
    }
    void OnRecordingStart(const int32_t *words) override
    {
        TourParser_base::OnRecordingStart(words);
        // Before the first point there is no line to interrupt.
        segmentNext_ = !points_.empty();
    }

private:
    std::vector<ProfilePoint> &points_;
    bool segmentNext_ = false;
};

// Where the profile's track comes from right now: the recording tour, else the selected list.
TOURMAP *ProfileSource(uint32_t &points)
{
    points = 0;
    OpenTour *tour = CurrentOpenTour();
    if (tour && tour->state.active && tour->item) {
        // The counter tells Refresh that the recording has grown. It stays 0 for a selected list,
        // which also lets CurrentSample tell the two apart.
        points = tour->state.pointCounter;
        return tour->item;
    }
    // Gives null when nothing is selected or the selected item is not a TOURMAP.
    return dynamic_cast<TOURMAP *>(GetGuidanceState().selectedList);
}

std::wstring Number(double value, int decimals)
{
    wchar_t text[48];
    swprintf(text, 48, L"%.*f", decimals, value);
    return text;
}

// Decimals that show an axis step without rounding it away.
int DecimalsOf(double step)
{
    // A step of 20 needs no decimals, 0.5 one and 0.05 two. The tolerance absorbs binary rounding,
    // and four decimals is the limit.
    int d = 0;
    while (d < 4 && std::fabs(step * std::pow(10.0, d) - std::round(step * std::pow(10.0, d))) > 1e-6)
        ++d;
    return d;
}

// Owns a GDI object for one scope: it is selected at once, and at the end the previous object is
// put back before this one is deleted. Several in one scope unwind in reverse order, so each
// restores what it found.
class Gdi {
public:
    Gdi(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
    ~Gdi()
    {
        SelectObject(dc_, old_);
        DeleteObject(object_);
    }
    Gdi(const Gdi &) = delete;
    Gdi &operator=(const Gdi &) = delete;

private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_;
};

// The tip lies at x, y. With up set, the body stands above it and points down; size 4 gives a
// triangle 8 pixels wide and 8 high.
void Marker(HDC dc, int x, int y, int size, bool up, COLORREF colour)
{
    Gdi brush(dc, CreateSolidBrush(colour));
    Gdi pen(dc, CreatePen(PS_SOLID, 1, colour));
    const POINT tri[3] = {
        {x - size, up ? y - 2 * size : y + 2 * size}, {x + size, up ? y - 2 * size : y + 2 * size}, {x, y}};
    Polygon(dc, tri, 3);
}

}  // namespace

std::vector<ProfilePoint> ProfilePointsOf(TOURMAP *item)
{
    std::vector<ProfilePoint> points;
    if (!item)
        return points;
    // Taken before the walk and held until return, so the list is read under one lock.
    auto guard = item->Lock();
    ProfileWalker walker(item, points);
    return points;
}

ProfileView::ProfileView(HWND host) : View(host) {}

bool ProfileView::Refresh()
{
    uint32_t points = 0;
    TOURMAP *source = ProfileSource(points);
    // A recording is computed again when its counter changes, a selected list when another one is
    // chosen. A null source never counts as unchanged; it yields empty figures.
    if (source == source_ && points == sourcePoints_ && source)
        return false;
    source_ = source;
    sourcePoints_ = points;
    figures_ = ComputeProfile(ProfilePointsOf(source));
    return true;
}

int ProfileView::CurrentSample() const
{
    if (figures_.samples.empty())
        return -1;
    uint32_t points = 0;
    // The counter is above 0 only for a recording, whose last sample is where the user is now, so
    // no search or fix is needed.
    if (ProfileSource(points) == source_ && points > 0)
        return static_cast<int>(figures_.samples.size()) - 1;  // the recording's newest point
    const GpsFix &fix = GpsSnapshot();
    if (!TrackFixUsable(fix))
        return -1;
    return NearestSample(figures_, fix.smoothedLatitude, fix.smoothedLongitude);
}

void ProfileView::Draw(const RECT &paintRect, HWND window)
{
    (void)paintRect;
    (void)window;
    if (!dc || width <= 0 || height <= 0)
        return;
    bool fresh = false;
    HDC memory = buffer_.Prepare(dc, width, height, fresh);
    if (!memory)
        return;
    RECT part = mapPart_;
    const bool withMap = drawMap_ && part.right > part.left && part.bottom > part.top;
    if (withMap) {
        const int saved = SaveDC(memory);
        // The origin moves first because IntersectClipRect takes logical coordinates. The map
        // callback can then draw from 0, 0, and RestoreDC undoes origin, clipping and whatever it
        // selected.
        SetViewportOrgEx(memory, part.left, part.top, nullptr);
        IntersectClipRect(memory, 0, 0, part.right - part.left, part.bottom - part.top);
        drawMap_(memory, part.right - part.left, part.bottom - part.top);
        RestoreDC(memory, saved);
    }
    // The profile takes the rest: below the map, or beside it when the map is on the left.
    RECT profile = {0, 0, width, height};
    if (withMap) {
        // In a view of 800 by 400, a map of 300 by 400 at the left leaves the profile 300 to 800
        // across. A map of 800 by 150 at the top leaves it 150 to 400 down.
        if (part.right < width && part.left == 0 && part.bottom >= height)
            profile.left = part.right;
        else
            profile.top = part.bottom;
    }
    const int saved = SaveDC(memory);
    SetViewportOrgEx(memory, profile.left, profile.top, nullptr);
    IntersectClipRect(memory, 0, 0, profile.right - profile.left, profile.bottom - profile.top);
    DrawProfile(memory, profile.right - profile.left, profile.bottom - profile.top);
    RestoreDC(memory, saved);
    buffer_.BlitTo(dc, 0, 0, width, height);
}

void ProfileView::DrawProfile(HDC target, int w, int h)
{
    // Must come before figures_ is used, so that all drawing below rests on the same samples.
    Refresh();
    // At least 1, since the scale also divides the plot size when ticks are counted.
    const int s = static_cast<int>(std::max<uint32_t>(1, GetAppState().drawScale));
    RECT all = {0, 0, w, h};
    {
        HBRUSH back = CreateSolidBrush(kBackground);
        FillRect(target, &all, back);
        DeleteObject(back);
    }
    Gdi font(target, CreateFontW(-12 * s, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                 CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"Tahoma"));
    SetBkMode(target, TRANSPARENT);
    SetTextColor(target, kAxisText);
    const ProfileFigures &f = figures_;
    // Without heights, highest and lowest are -1 and must not be used as indexes. The message
    // tells an empty track from one that has points but no heights.
    if (!f.hasHeights) {
        const std::wstring text = LoadText(f.samples.empty() ? IDS_PROFILE_NO_TRACK : IDS_PROFILE_NO_HEIGHTS);
        DrawTextW(target, text.c_str(), -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        return;
    }
    const ProfileUnits units = UnitsOfSystem(CurrentCoordTextSettings().distanceUnit);
    const double hu = units.metresPerHeightUnit;
    const double highest = f.samples[static_cast<size_t>(f.highest)].height;
    const double lowest = f.samples[static_cast<size_t>(f.lowest)].height;

    // The figures line above the plot.
    const std::wstring line =
        Number(f.totalDistance / units.metresPerDistanceUnit, 2) + L" " + units.distanceName + L"    " +
        LoadText(IDS_PROFILE_ASCENT) + L" " + Number(f.ascent / hu, 0) + L" " + units.heightName + L"    " +
        LoadText(IDS_PROFILE_DESCENT) + L" " + Number(f.descent / hu, 0) + L" " + units.heightName + L"    " +
        LoadText(IDS_PROFILE_HIGHEST) + L" " + Number(highest / hu, 0) + L" " + units.heightName + L"    " +
        LoadText(IDS_PROFILE_LOWEST) + L" " + Number(lowest / hu, 0) + L" " + units.heightName;
    RECT lineRect = {4 * s, 2 * s, w - 4 * s, 18 * s};
    DrawTextW(target, line.c_str(), -1, &lineRect, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);

    const RECT plot = {52 * s, 24 * s, w - 12 * s, h - 20 * s};
    // Too small for a plot; only the figures line is shown. This also keeps negative sizes out of
    // the scaling.
    if (plot.right - plot.left < 8 || plot.bottom - plot.top < 8)
        return;
    const int plotW = plot.right - plot.left, plotH = plot.bottom - plot.top;
    // Axes are built in display units, not metres. Each height step gets about 28 pixels at scale
    // 1, so a plot 280 pixels high allows 10 steps.
    const ProfileAxis ya = NiceAxis(lowest / hu, highest / hu, std::max(1, plotH / (28 * s)));
    const ProfileAxis xa =
        NiceAxis(0.0, std::max(f.totalDistance, 1.0) / units.metresPerDistanceUnit, std::max(1, plotW / (70 * s)));
    // On an axis from 0 to 10 km and 500 pixels wide, 2500 m lands 125 pixels right of the plot's
    // left edge. Y counts from the bottom, because GDI's y grows downwards.
    auto X = [&](double metres) {
        return plot.left +
               static_cast<int>(std::lround((metres / units.metresPerDistanceUnit - xa.lo) / (xa.hi - xa.lo) * plotW));
    };
    auto Y = [&](double metres) {
        return plot.bottom - static_cast<int>(std::lround((metres / hu - ya.lo) / (ya.hi - ya.lo) * plotH));
    };

    // Grid and axis labels.
    {
        Gdi pen(target, CreatePen(PS_SOLID, 1, kGrid));
        const int yd = DecimalsOf(ya.step), xd = DecimalsOf(xa.step);
        // Each value is computed from i rather than summed up, and the small tolerance keeps
        // rounding from dropping the line at the upper end.
        for (int i = 0; ya.lo + i * ya.step <= ya.hi + ya.step * 1e-6; ++i) {
            const double v = ya.lo + i * ya.step;
            // v is already in the height unit, so Y, which expects metres, cannot be used here.
            const int y = plot.bottom - static_cast<int>(std::lround((v - ya.lo) / (ya.hi - ya.lo) * plotH));
            MoveToEx(target, plot.left, y, nullptr);
            LineTo(target, plot.right, y);
            const std::wstring label = Number(v, yd) + L" " + units.heightName;
            RECT r = {0, y - 8 * s, plot.left - 4 * s, y + 8 * s};
            DrawTextW(target, label.c_str(), -1, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        for (int i = 0; xa.lo + i * xa.step <= xa.hi + xa.step * 1e-6; ++i) {
            const double v = xa.lo + i * xa.step;
            const int x = plot.left + static_cast<int>(std::lround((v - xa.lo) / (xa.hi - xa.lo) * plotW));
            MoveToEx(target, x, plot.top, nullptr);
            LineTo(target, x, plot.bottom);
            // The ends stay inside the view: the first label starts at its line, the last one (with
            // the unit) ends at it.
            const bool last = v + xa.step > xa.hi + xa.step * 1e-6;
            std::wstring label = Number(v, xd);
            UINT align = DT_CENTER;
            RECT r = {x - 40 * s, plot.bottom + 2 * s, x + 40 * s, h};
            if (last) {
                label += std::wstring(L" ") + units.distanceName;
                r = {x - 80 * s, plot.bottom + 2 * s, x + 10 * s, h};
                align = DT_RIGHT;
            } else if (i == 0) {
                r = {x - 2 * s, plot.bottom + 2 * s, x + 80 * s, h};
                align = DT_LEFT;
            }
            DrawTextW(target, label.c_str(), -1, &r, align | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        }
    }

    // Each run of joined samples: the area under it, then its line.
    std::vector<POINT> run;
    // Draws the collected run and empties it; an empty run does nothing. The two added corners
    // close the area down to the plot's bottom edge, and the line follows so that it lies on top.
    auto flush = [&] {
        if (run.empty())
            return;
        std::vector<POINT> area = run;
        area.push_back({run.back().x, plot.bottom});
        area.push_back({run.front().x, plot.bottom});
        {
            Gdi brush(target, CreateSolidBrush(kArea));
            Gdi pen(target, CreatePen(PS_SOLID, 1, kArea));
            Polygon(target, area.data(), static_cast<int>(area.size()));
        }
        Gdi pen(target, CreatePen(PS_SOLID, 2 * s, kLine));
        // A line through a single point would not show, so a short dash marks it. LineTo leaves
        // out its end pixel, hence the extra 1.
        if (run.size() == 1) {
            MoveToEx(target, run[0].x - s, run[0].y, nullptr);
            LineTo(target, run[0].x + s + 1, run[0].y);
        } else {
            Polyline(target, run.data(), static_cast<int>(run.size()));
        }
        run.clear();
    };
    for (const ProfileSample &sample : f.samples) {
        if (!sample.hasHeight) {
            flush();
            continue;
        }
        // The old run is drawn before this sample is added, so no line crosses a gap or the start
        // of a recording.
        if (!sample.joined)
            flush();
        run.push_back({X(sample.distance), Y(sample.height)});
    }
    // The loop draws a run only when the next one begins; the last run needs this call.
    flush();

    const ProfileSample &hi = f.samples[static_cast<size_t>(f.highest)];
    const ProfileSample &lo = f.samples[static_cast<size_t>(f.lowest)];
    Marker(target, X(hi.distance), Y(hi.height) - s, 4 * s, true, kHighest);
    Marker(target, X(lo.distance), Y(lo.height) + s, 4 * s, false, kLowest);

    const int current = CurrentSample();
    // The index fits f because CurrentSample reads the same figures_. A sample without height gets
    // the vertical line but no dot.
    if (current >= 0) {
        const ProfileSample &c = f.samples[static_cast<size_t>(current)];
        const int x = X(c.distance);
        Gdi pen(target, CreatePen(PS_SOLID, s, kPosition));
        MoveToEx(target, x, plot.top, nullptr);
        LineTo(target, x, plot.bottom);
        if (c.hasHeight) {
            Gdi brush(target, CreateSolidBrush(kPosition));
            const int y = Y(c.height), r = 4 * s;
            Ellipse(target, x - r, y - r, x + r + 1, y + r + 1);
        }
    }
}
