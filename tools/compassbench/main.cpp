// Time to paint the compass view and the info bar once at 1280 x 1024, as one fix does.
//   compassbench [paints]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/app_state.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "tools/bench_clock.h"
#include "views/geocaching_view.h"
#include "views/small_info_view.h"

namespace {

// Measures how long the compass view and the info bar take to paint, using fixed guidance and GPS
// data. main fills the shared state first, since the views are painted from it, then creates a
// plain host window for each view. TimePaints runs three times: for the whole compass, for the
// part one fix changes, and for the bar. The last printed figure adds the second and third means.
// The window procedure leaves all messages to the system.
LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The class is registered on the first call only, as registering the same name again would fail. A
// popup without a border makes the client area exactly width by height.
HWND MakeHost(int width, int height)
{
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = HostProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ViewBenchHost";
        RegisterClassW(&wc);
        registered = true;
    }
    return CreateWindowExW(0, L"ViewBenchHost", L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Mean milliseconds of one Draw of `area` into the host's own dc.
double TimePaints(View &view, HWND host, int paints, const RECT &all)
{
    HDC dc = GetDC(host);
    view.SetDC(dc);
    view.Draw(all, host);  // fonts and bitmap made once, as after the first fix
    const double start = Seconds();
    for (int i = 0; i < paints; ++i) {
        GetGuidanceState().arrowAngle = static_cast<int16_t>(i * 7);
        // Runs from 5000 down to 1 and starts again, so the unsigned value never drops below zero:
        // pass 4999 gives 1, pass 5000 gives 5000.
        GetGuidanceState().distance = 5000 - static_cast<uint32_t>(i % 5000);
        view.SetDC(dc);
        view.Draw(all, host);
    }
    // GDI may batch drawing calls; flushing before the clock is read counts those still waiting.
    GdiFlush();
    const double elapsed = Seconds() - start;
    ReleaseDC(host, dc);
    return elapsed * 1000.0 / paints;
}

}  // namespace

int main(int argc, char **argv)
{
    // Text that is not a number reads as 0 and is raised to 1, which also keeps TimePaints from
    // dividing by zero.
    const int paints = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
    AppState &app = GetAppState();
    app.viewFlags |= opt::kViewDestinationGuide;
    app.displayOptions = kInfoUpperRow | kInfoLowerRow;
    GuidanceState &g = GetGuidanceState();
    g.destinationText = L"Dest: The old mill by the weir, behind the second bridge on the left";
    g.hasDestination = true;
    g.heightDifference = -2350;
    GpsFix &fix = GpsSnapshot();
    fix.position.latitude = 84648469;
    fix.position.longitude = 21467550;
    fix.position.altitude = 51230;
    fix.position.speed = 1000;
    fix.position.satellitesUsed = 7;
    fix.satellites.satellitesInView = 11;

    HWND viewArea = MakeHost(1280, 1024 - 36);
    GeoCachingView compass(viewArea);
    compass.SetPlacement({0, 36, 1280, 1024});
    const double compassMs = TimePaints(compass, viewArea, paints, {0, 0, compass.width, compass.height});
    // What a fix repaints: the arrow where it was and where it goes (here turned from 40 to
    // 50 degrees, a diagonal, its widest box) and the distance band, in one paint.
    const CompassLayout layout = ComputeCompassLayout(compass.width, compass.height, 1);
    const auto arrowBox = [&](int16_t angle) {
        return compass.arrow.Extent({layout.arrowX, layout.arrowY}, static_cast<int16_t>(layout.arrowLength),
                                    angle, layout.arrowLength / 2);
    };
    // UnionRect yields the smallest rectangle around both, so the painted area also takes in
    // whatever lies between the arrow and the band. The size printed below is that of this box.
    RECT before = arrowBox(40), after = arrowBox(50), perFix;
    UnionRect(&perFix, &before, &after);
    UnionRect(&perFix, &perFix, &compass.distanceRect);
    const double perFixMs = TimePaints(compass, viewArea, paints, perFix);

    HWND bar = MakeHost(1280, 36);
    SmallInfoView info(bar);
    info.SetPlacement({0, 0, 1280, 36});
    const double barMs = TimePaints(info, bar, paints, {0, 0, info.width, info.height});

    std::printf("paints: %d\n", paints);
    std::printf("GeoCaching view 1280x988, whole view: %.3f ms per paint\n", compassMs);
    std::printf("GeoCaching view, one fix: arrow and distance band (%ldx%ld): %.3f ms per paint\n",
                perFix.right - perFix.left, perFix.bottom - perFix.top, perFixMs);
    std::printf("info bar 1280x36 (two rows, guide in bar): %.3f ms per paint\n", barMs);
    std::printf("one fix (arrow, band and bar): %.3f ms\n", perFixMs + barMs);
    DestroyWindow(bar);
    DestroyWindow(viewArea);
    return 0;
}
