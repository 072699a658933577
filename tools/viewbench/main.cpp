// Benchmark: one paint of the Satellites, NMEA and Roadbook-Navi views at 1280 x 1024.
//
//   viewbench [--rounds N]     (default 200; prints the mean time of one paint per view)
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/app_state.h"
#include "gps/gps_fix.h"
#include "gps/line_framer.h"
#include "gps/nmea.h"
#include "gps/receiver_slot.h"
#include "tools/bench_clock.h"
#include "views/navigation_view.h"
#include "views/nmea_view.h"
#include "views/satellites_view.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;
// The view that answers the list's notifications. It is set only while the navigation view is
// being measured; when null, HostProc leaves WM_NOTIFY to the default handling.
NavigationView *g_navigation = nullptr;

// Item texts come to the host, as in the view area.
LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // The view's answer is returned as the result of the message, because some list notifications
    // act on it.
    if (m == WM_NOTIFY && g_navigation)
        return g_navigation->OnNotify(*reinterpret_cast<NMHDR *>(lp));
    return DefWindowProcW(w, m, wp, lp);
}

// A popup without a frame has a client area of exactly kWidth x kHeight. It must be visible, since
// a hidden window gets no WM_PAINT and the list measurement would time nothing.
HWND MakeHost()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = CreateSolidBrush(RGB(224, 224, 224));
    wc.lpszClassName = L"ViewBenchHost";
    RegisterClassW(&wc);
    return CreateWindowExW(0, L"ViewBenchHost", L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

// Fills twelve satellites numbered 1 to 12. Their second value runs from -30000 to 25000 and their
// third from 0 to 14300, so the plot has them spread out; the channel slots alternate between 0
// and 5.
void FillFix(GpsFix &fix)
{
    fix.satellites.satellitesInView = 12;
    for (int i = 0; i < 12; ++i) {
        fix.satellites.satellites[i] = {static_cast<uint16_t>(i + 1), static_cast<int16_t>(i * 5000 - 30000),
                                        static_cast<int16_t>(i * 1300)};
        fix.channels.slots[i] = {static_cast<uint16_t>(i % 2 ? 5 : 0), static_cast<uint16_t>(i + 1), 0};
    }
    fix.position.fixMode = 3;
}

void FillText(CaptureText &text)
{
    text.Reset();
    const char *lines[] = {
        "$GPGSV,3,1,12,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*7F",
        "$GPGSV,3,2,12,15,08,100,30,17,51,191,44,19,23,122,40,22,35,052,42*75",
        "$GPGSV,3,3,12,24,06,010,28,25,60,300,47,31,12,260,33,32,45,160,43*75",
        "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
        "$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39",
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A",
    };
    for (const char *s : lines) {
        NmeaLine l;
        l.length = static_cast<uint32_t>(std::strlen(s));
        // The extra byte copies the terminating zero along with the text.
        std::memcpy(l.text, s, l.length + 1);
        // The rejected mark comes from the program's own check of the sentence, not from a fixed
        // value.
        text.Append(l, NmeaLineRejected(s));
    }
}

// Calls paint once untimed and then rounds times. The count must be above 0, as it is the divisor;
// main refuses other values before it gets here.
template <typename F>
double MeanMilliseconds(int rounds, F paint)
{
    paint();  // warm: buffers and fonts
    const double start = Seconds();
    for (int i = 0; i < rounds; ++i)
        paint();
    return (Seconds() - start) * 1000.0 / rounds;
}

}  // namespace

int main(int argc, char **argv)
{
    int rounds = 200;
    // Only the exact form with two arguments is read; any other number of arguments keeps 200. A
    // text that atoi cannot read gives 0 and ends in the usage message.
    if (argc == 3 && !std::strcmp(argv[1], "--rounds"))
        rounds = std::atoi(argv[2]);
    if (rounds <= 0) {
        std::fprintf(stderr, "usage: viewbench [--rounds N]\n");
        return 2;
    }
    // The list view class must be registered before the navigation view can create its list
    // control.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    HWND host = MakeHost();
    HDC dc = GetDC(host);

    VisSatView satellites(host);
    FillFix(GpsSnapshot());
    const double sat = MeanMilliseconds(rounds, [&] {
        satellites.SetDC(dc);
        satellites.DrawPlot(dc, GpsSnapshot(), true, 1);
    });
    // Draw adds the back buffer and its blit to the plot.
    const double satBlit = MeanMilliseconds(rounds, [&] {
        satellites.SetDC(dc);
        satellites.Draw({0, 0, kWidth, kHeight}, host);
    });

    NMEAView nmea(host);
    CaptureText text;
    FillText(text);
    const double nmeaMs = MeanMilliseconds(rounds, [&] {
        nmea.SetDC(dc);
        nmea.DrawSentences(text);
    });

    // The list paints itself: one full repaint of the control with 60 rows.
    for (size_t i = 0; i < 6; ++i)
        GetAppState().columns[i] = (i == 3 ? 4u | 300u << 4 : i == 2 ? 3u | 120u << 4 : i == 4 ? 5u | 80u << 4 : 0u);
    NavigationView navigation(host);
    // Set before Activate, so notifications sent while the list is being set up already reach the
    // view.
    g_navigation = &navigation;
    navigation.Activate();
    for (int i = 0; i < 60; ++i) {
        auto *e = new RoadbookEntry;
        e->symbolName = "Geocache";
        e->name = L"GC" + std::to_wstring(1000 + i) + L" Kirche am Markt";
        e->position.altitude = 50000 + i * 100;
        AppendRoadbookEntry(navigation.list, e);
    }
    HWND list = navigation.ListControl();
    // The control is told only the number of rows; it asks for their texts through WM_NOTIFY while
    // it paints, so that cost is part of the measurement.
    ListView_SetItemCountEx(list, navigation.list.count, 0);
    const double listMs = MeanMilliseconds(rounds, [&] {
        // Invalidating only marks the area. UpdateWindow then sends WM_PAINT at once, which is
        // needed because no message loop runs here.
        InvalidateRect(list, nullptr, TRUE);
        UpdateWindow(list);
    });
    navigation.Deactivate();
    // Cleared only after Deactivate, so the view still hears its list until then, while messages
    // from DestroyWindow below no longer reach it.
    g_navigation = nullptr;

    ReleaseDC(host, dc);
    DestroyWindow(host);
    std::printf("one paint at %dx%d, mean of %d:\n", kWidth, kHeight, rounds);
    std::printf("  Satellites (plot)          %8.3f ms\n", sat);
    std::printf("  Satellites (Draw + blit)   %8.3f ms\n", satBlit);
    std::printf("  NMEA (6 rows + blit)       %8.3f ms\n", nmeaMs);
    std::printf("  Roadbook-Navi (list)       %8.3f ms\n", listMs);
    return 0;
}
