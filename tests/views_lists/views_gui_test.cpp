// The three views on a host window of the test's own: the sky plot, the NMEA rows and the
// roadbook list, each drawn at drawScale 1 and 2 into a picture that is kept as a PNG and
// probed where the layout maths puts things.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "base/settings_values.h"
#include "gps/gps_receiver.h"
#include "gps/line_framer.h"
#include "gps/nmea.h"
#include "gps/receiver_slot.h"
#include "gps/serial_port.h"
#include "manager/guidance_state.h"
#include "tests/recording/recording_support.h"
#include "tests/tours/tour_test_util.h"
#include "tests/views_lists/picture.h"
#include "views/navigation_view.h"
#include "views/nmea_view.h"
#include "views/point_details.h"
#include "views/satellites_view.h"
#include "views/sky_plot.h"
#include "views/target_choice.h"

using namespace tourtest;

namespace {

// The pictures are compared with these colours exactly, without tolerance. kGrey is also the
// background brush of the host window class.
constexpr COLORREF kGrey = RGB(224, 224, 224);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 223, 0);

View *g_painted = nullptr;
int g_erases = 0;  // background erases of the host
NavigationView *g_navigation = nullptr;
NMEAView *g_nmea = nullptr;

// The view area of the program does the same: paint the active view, route notifications.
LRESULT CALLBACK HostProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (g_painted && !(g_nmea && g_painted == g_nmea && g_nmea->IsPaused())) {
            g_painted->SetDC(dc);
            g_painted->Draw(ps.rcPaint, w);
        }
        EndPaint(w, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        ++g_erases;
        return DefWindowProcW(w, m, wp, lp);
    case WM_NOTIFY:
        if (g_navigation)
            return g_navigation->OnNotify(*reinterpret_cast<NMHDR *>(lp));
        return 0;
    case WM_COMMAND:
        if (LOWORD(wp) == kNmeaButtonId && g_nmea)
            g_nmea->OnButton();
        return 0;
    case WM_HSCROLL:
        if (g_nmea)
            g_nmea->OnHorizontalScroll(wp);
        return 0;
    default:
        return DefWindowProcW(w, m, wp, lp);
    }
}

class HostWindow {
public:
    HostWindow(int width, int height)
    {
        // The static initializer runs once per process, however many hosts the tests create,
        // because registering the same class name again would fail. The common control classes are
        // set up there too, so they are ready before a view creates its controls.
        static const bool registered = [] {
            INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
            InitCommonControlsEx(&icc);
            WNDCLASSW wc = {};
            wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
            wc.lpfnWndProc = HostProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
            wc.hbrBackground = CreateSolidBrush(kGrey);
            wc.lpszClassName = L"VlistsHost";
            return RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        // A popup without a border has a client area of exactly width by height, so the layout
        // maths of the tests can use the same numbers.
        hwnd = CreateWindowExW(0, L"VlistsHost", L"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    }
    ~HostWindow()
    {
        // Views are declared after their host and are therefore destroyed before it. The pointers
        // are cleared before DestroyWindow, because that call sends messages through HostProc,
        // which would otherwise reach a view that no longer exists.
        g_painted = nullptr;
        g_navigation = nullptr;
        g_nmea = nullptr;
        DestroyWindow(hwnd);
    }
    HWND hwnd = nullptr;
};

// Handles what is waiting and returns as soon as the queue is empty; it does not wait for messages
// still to come.
void Pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::wstring Scaled(const wchar_t *name, int scale)
{
    // The scale in the name keeps the two runs of a test from writing over each other's picture.
    return std::wstring(name) + L"_scale" + std::to_wstring(scale);
}

// A port that sends what the test gives it, in one piece per Read.
struct ScriptedLine {
    // Guards incoming, which the test fills while the receiver takes from it on its own thread.
    std::mutex m;
    std::string incoming;
};

// The port shares ownership of the script with the test and with the opener that creates it, so
// the text stays valid whichever of them goes first.
class ScriptedPort : public ReceiverPort {
public:
    explicit ScriptedPort(std::shared_ptr<ScriptedLine> line) : line_(std::move(line)) {}
    bool Read(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        std::lock_guard<std::mutex> g(line_->m);
        // Hands out as much as fits and removes it, so the rest waits for the next call: 26
        // waiting bytes and a buffer of 10 give 10, 10 and 6. With nothing waiting, got is 0 and
        // the result is still true, which makes a quiet line different from a failed read.
        got = std::min<uint32_t>(size, static_cast<uint32_t>(line_->incoming.size()));
        std::copy(line_->incoming.begin(), line_->incoming.begin() + got, buffer);
        line_->incoming.erase(0, got);
        return true;
    }
    bool Write(const void *, uint32_t) override { return true; }
    bool SetBaudRate(uint32_t) override { return true; }
    // Read does not wait for data, so there is no pending call to break off.
    void Cancel() override {}

private:
    std::shared_ptr<ScriptedLine> line_;
};

class ScaleTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // drawScale is shared program state, so it is set before the test body creates a view, and
        // TearDown puts it back to 1 for the tests that do not set a scale.
        GetAppState().drawScale = static_cast<uint32_t>(GetParam());
        scale = GetParam();
    }
    void TearDown() override { GetAppState().drawScale = 1; }
    int scale = 1;
};

}  // namespace

// ---- the sky plot ---------------------------------------------------------------------

class SatellitesPicture : public ScaleTest {};

TEST_P(SatellitesPicture, ZenithHorizonAndEastMarkers)
{
    const int w = 640 * scale, h = 480 * scale;
    HostWindow host(w, h);
    VisSatView view(host.hwnd);
    EXPECT_STREQ(view.GetName(), L"Visible Satellite View");

    GpsFix &fix = GpsSnapshot();
    // The snapshot is shared between tests, so it is emptied before the values are filled in.
    fix = GpsFix{};
    fix.satellites.satellitesInView = 3;
    // The fields are number, azimuth and elevation, the angles in ten-thousandths of a radian:
    // 15708 is a quarter turn. In the channel slots the flags come first and the satellite number
    // second. Satellite 5 has flags 5, which contains bit 0x4; satellite 20 has flags 1, which
    // does not; satellite 12 has no slot at all.
    fix.satellites.satellites[0] = {5, 0, 15708};   // zenith, used
    fix.satellites.satellites[1] = {12, 0, 0};      // north on the horizon
    fix.satellites.satellites[2] = {20, 15708, 0};  // east on the horizon, listed without bit 0x4
    fix.channels.slots[0] = {5, 5, 0};
    fix.channels.slots[1] = {1, 20, 0};
    fix.satellites.hdop = 9;
    fix.satellites.vdop = 15;
    fix.satellites.pdop = 17;
    fix.position.fixMode = 0;

    Picture pic(w, h);
    view.SetDC(pic.dc());
    RECT all = {0, 0, w, h};
    // DrawPlot takes the fix and the running state as arguments, so the plot can be tested without
    // a receiver.
    view.DrawPlot(pic.dc(), fix, true, scale);
    pic.Save(Scaled(L"satellites_markers", scale));

    const SkyPlotGeometry g = SkyPlotLayout(w, h);
    // Marker positions are centres, and s is the distance from there to the marker's edge. The
    // colour probes sit 4 * scale pixels inside that edge to stay clear of the number in the
    // middle.
    const int s = g.markerRadius;
    const SkyPoint zenith = SatellitePosition(g, 0, 15708);
    const SkyPoint north = SatellitePosition(g, 0, 0);
    const SkyPoint east = SatellitePosition(g, 15708, 0);
    EXPECT_EQ(zenith.x, g.cx);
    EXPECT_EQ(zenith.y, g.cy);
    // The margin of 3 allows for the whole-number maths, which can land a little short of the
    // ring: in a 400 x 300 view the east marker is at 374, not 250 + 125 = 375.
    EXPECT_GT(east.x, g.cx + g.outerRadius - 3);
    // Probe inside each marker beside its number: green for the used one, white otherwise.
    EXPECT_EQ(pic.At(zenith.x - s + 4 * scale, zenith.y), kGreen);
    EXPECT_EQ(pic.At(north.x - s + 4 * scale, north.y), kWhite);
    EXPECT_EQ(pic.At(east.x + s - 4 * scale, east.y), kWhite) << "bit 0x4 clear: not used";
    // The marker outline in RGB(7, 0, 0).
    EXPECT_TRUE(pic.Contains({zenith.x - s - 2, zenith.y - 1, zenith.x - s + 2 * scale + 1, zenith.y + 1}, RGB(7, 0, 0)));
    // Rings: white between the middle and outer ring (left of the centre, clear of the
    // markers), grey outside the plot, the outer ring's outline black.
    EXPECT_EQ(pic.At(g.cx - (g.outerRadius + g.middleRadius) / 2, g.cy), kWhite);
    EXPECT_EQ(pic.At(2, h - 2), kGrey);
    EXPECT_TRUE(pic.Contains({g.cx - g.outerRadius - 1, g.cy - 1, g.cx - g.outerRadius + 2, g.cy + 1}, RGB(0, 0, 0)));
    // The four DOP lines at the top left (text pixels), and "No Fix" for dimension 0.
    EXPECT_TRUE(pic.Contains({2, 2, 100, 18}, RGB(0, 0, 0)));
    EXPECT_TRUE(pic.Contains({2, 40, 100, 80}, RGB(0, 0, 0)));

    // Without a running receiver and satellites: rings and labels but no DOP lines.
    Picture bare(w, h);
    view.DrawPlot(bare.dc(), GpsFix{}, false, scale);
    bare.Save(Scaled(L"satellites_no_receiver", scale));
    // The same corner held black text in the first picture, so finding none here shows that the
    // DOP lines depend on the receiver state and the fix, while the checks below show that the
    // labels do not.
    EXPECT_FALSE(bare.Contains({2, 2, 100, 60}, RGB(0, 0, 0)));
    EXPECT_TRUE(bare.Contains({g.cx - 30, g.cy - g.outerRadius - 20, g.cx + 30, g.cy - g.outerRadius - 4}, RGB(0, 0, 0)))
        << "the N above the outer ring";
    EXPECT_TRUE(bare.Contains({g.cx - 30, g.cy + 3, g.cx + 30, g.cy + 20 * scale + 1}, RGB(0, 0, 0))) << "90°";
    (void)all;
}

// A satellites message repaints from the full buffer without erasing the host first.
TEST_P(SatellitesPicture, ASatellitesMessageDoesNotEraseFirst)
{
    const int w = 400 * scale, h = 300 * scale;
    HostWindow host(w, h);
    VisSatView view(host.hwnd);
    view.SetPlacement({0, 0, w, h});
    g_painted = &view;
    UpdateWindow(host.hwnd);
    g_erases = 0;
    view.Invalidate(1);
    UpdateWindow(host.hwnd);
    EXPECT_EQ(g_erases, 0);
}

TEST_P(SatellitesPicture, DrawBlitsTheWholeViewOnce)
{
    const int w = 400 * scale, h = 300 * scale;
    HostWindow host(w, h);
    VisSatView view(host.hwnd);
    GpsSnapshot() = GpsFix{};
    Picture pic(w, h);  // black until drawn
    view.SetDC(pic.dc());
    // The picture starts black, so grey at two opposite corners shows that the drawing covered the
    // view from end to end. The ring probe then shows that the plot itself was copied, not just a
    // background.
    view.Draw({0, 0, w, h}, host.hwnd);
    EXPECT_EQ(pic.At(1, 1), kGrey);
    EXPECT_EQ(pic.At(w - 1, h - 1), kGrey);
    const SkyPlotGeometry g = SkyPlotLayout(w, h);
    EXPECT_EQ(pic.At(g.cx - (g.outerRadius + g.middleRadius) / 2, g.cy), kWhite);
}

// The fourth line as drawn for a fix mode: a GSA "no fix" and a GGA without quality read like
// no fix at all, 2D and 3D differ.
TEST_P(SatellitesPicture, FixDimensionLine)
{
    const int w = 400 * scale, h = 300 * scale;
    HostWindow host(w, h);
    VisSatView view(host.hwnd);
    auto line = [&](uint16_t mode) {
        GpsFix fix;
        fix.position.fixMode = mode;
        Picture pic(w, h);
        view.SetDC(pic.dc());
        view.DrawPlot(pic.dc(), fix, true, scale);
        std::vector<COLORREF> pixels;
        for (int y = 2; y < 2 + 5 * 16 * scale; ++y)
            for (int x = 2; x < 100; ++x)
                pixels.push_back(pic.At(x, y));
        return pixels;
    };
    const auto noFix = line(0);
    EXPECT_EQ(line(1), noFix) << "GSA no fix";
    EXPECT_EQ(line(100), noFix) << "GGA without quality";
    EXPECT_NE(line(2), noFix);
    EXPECT_NE(line(3), noFix);
    EXPECT_NE(line(2), line(3));
}

// A combined-GNSS table: nine satellites each of GPS, GLONASS, Galileo and BeiDou, all drawn,
// each outlined in its constellation's colour and explained by the legend.
TEST_P(SatellitesPicture, FourConstellationsWithLettersColoursAndALegend)
{
    const int w = 640 * scale, h = 480 * scale;
    HostWindow host(w, h);
    VisSatView view(host.hwnd);
    struct System {
        GnssSystem system;
        int firstPrn;
        COLORREF pen;
    };
    const System systems[] = {{GnssSystem::Gps, 1, RGB(7, 0, 0)},
                              {GnssSystem::Glonass, 65, RGB(210, 0, 0)},
                              {GnssSystem::Galileo, 1, RGB(0, 70, 220)},
                              {GnssSystem::BeiDou, 1, RGB(230, 130, 0)}};
    GpsFix fix;
    fix.satellites.satellitesInView = 36;
    int used = 0;
    for (int c = 0; c < 4; ++c) {
        for (int k = 0; k < 9; ++k) {
            const int i = c * 9 + k;
            GpsSatellite &sat = fix.satellites.satellites[i];
            sat.prn = static_cast<uint16_t>(systems[c].firstPrn + k);
            sat.system = systems[c].system;
            // Around the sky in 10-degree steps; past 180 degrees stored negative, as the parser does.
            const int degrees = i * 10 <= 180 ? i * 10 : i * 10 - 360;
            sat.azimuth = static_cast<int16_t>(degrees * 174.533);
            sat.elevation = static_cast<int16_t>((5 + (k % 3) * 25) * 174.533);
            if (k % 2 == 0)
                fix.channels.slots[used++] = {5, sat.prn, 0, sat.system};
        }
    }
    // The last one alone at the zenith: far beyond the twelve a GPS table holds.
    fix.satellites.satellites[35].elevation = 15708;
    fix.channels.slots[used++] = {5, fix.satellites.satellites[35].prn, 0, GnssSystem::BeiDou};
    fix.satellites.hdop = 7;
    fix.satellites.vdop = 10;
    fix.satellites.pdop = 12;
    fix.position.fixMode = 3;

    Picture pic(w, h);
    view.SetDC(pic.dc());
    view.DrawPlot(pic.dc(), fix, true, scale);
    pic.Save(Scaled(L"satellites_four_constellations", scale));

    const SkyPlotGeometry g = SkyPlotLayout(w, h);
    const int s = g.markerRadius;
    // The 36th satellite: at the centre, BeiDou's outline, filled green as used.
    EXPECT_TRUE(pic.Contains({g.cx - s - 2, g.cy - 1, g.cx - s + 2 * scale + 1, g.cy + 1}, RGB(230, 130, 0)));
    EXPECT_EQ(pic.At(g.cx - s + 4 * scale, g.cy), kGreen);
    // Every constellation's outline in the plot, and once more in the legend at the bottom left.
    const RECT plot = {g.cx - g.outerRadius - s, g.cy - g.outerRadius - s, g.cx + g.outerRadius + s,
                       g.cy + g.outerRadius + s};
    const RECT legend = {0, h - 100 * scale, 30 * scale, h};
    for (const System &sys : systems) {
        EXPECT_TRUE(pic.Contains(plot, sys.pen)) << GnssSystemLetter(sys.system);
        EXPECT_TRUE(pic.Contains(legend, sys.pen)) << GnssSystemLetter(sys.system);
    }
    // The legend's names beside their marks.
    EXPECT_TRUE(pic.Contains({30 * scale, h - 100 * scale, 120 * scale, h}, RGB(0, 0, 0)));

    // A GPS-only table keeps the plain markers and has no legend.
    GpsFix gps = fix;
    for (GpsSatellite &sat : gps.satellites.satellites)
        sat.system = GnssSystem::Gps;
    for (GpsChannel &slot : gps.channels.slots)
        slot.system = GnssSystem::Gps;
    Picture plain(w, h);
    view.DrawPlot(plain.dc(), gps, true, scale);
    EXPECT_TRUE(plain.Contains({g.cx - s - 2, g.cy - 1, g.cx - s + 2 * scale + 1, g.cy + 1}, RGB(7, 0, 0)));
    EXPECT_FALSE(plain.Contains(legend, RGB(7, 0, 0)));
}

INSTANTIATE_TEST_SUITE_P(Scales, SatellitesPicture, ::testing::Values(1, 2));

// ---- the NMEA view ----------------------------------------------------------------------

namespace {

NmeaLine Line(const char *text)
{
    NmeaLine l;
    l.length = static_cast<uint32_t>(strlen(text));
    memcpy(l.text, text, l.length + 1);
    return l;
}

// The order matters: the three GSV parts must follow one another to get neighbouring rows, and the
// scrolling test picks the bad line by its index, 4.
const char *const kNmeaLines[] = {
    "$GPGSV,3,1,12,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*7F",
    "$GPGSV,3,2,12,15,08,100,30,17,51,191,44,19,23,122,40,22,35,052,42*75",
    "$GPGSV,3,3,12,24,06,010,28,25,60,300,47,31,12,260,33,32,45,160,43*75",
    "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47",
    "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*99",  // bad checksum
};

}  // namespace

class NmeaPicture : public ScaleTest {};

TEST_P(NmeaPicture, ThreeGsvRowsOneGgaRowAndARedBadLine)
{
    const int w = 640 * scale, h = 240 * scale;
    HostWindow host(w, h);
    NMEAView view(host.hwnd);
    // Needed for scroll and button messages, which HostProc passes on only through this pointer.
    // Activate then creates the button and marks the NMEA view as active; Deactivate undoes both.
    g_nmea = &view;
    view.Activate();
    ASSERT_NE(view.Button(), nullptr);
    EXPECT_TRUE(NmeaViewActive());

    // A text of the test's own is drawn directly, so the picture does not depend on a receiver or
    // on timing.
    CaptureText text;
    text.Reset();
    for (const char *s : kNmeaLines)
        text.Append(Line(s), NmeaLineRejected(s));
    Picture pic(w, h);
    view.SetDC(pic.dc());
    view.DrawSentences(text);
    // The button is a child window: print it on its own and copy it where it sits (a themed
    // button erases through its parent, which would cover the rows).
    RECT b;
    GetWindowRect(view.Button(), &b);
    // Converts the rectangle from screen to host coordinates, treating its two corners as two
    // points.
    MapWindowPoints(nullptr, host.hwnd, reinterpret_cast<POINT *>(&b), 2);
    // Clipped to the button: a themed button paints its parent's background first, which
    // would cover the rows.
    const int saved = SaveDC(pic.dc());
    // The clip is set before the origin moves, because it is given in the picture's coordinates;
    // after the move the same numbers would be shifted by the button's position a second time.
    // RestoreDC brings back both clip and origin.
    IntersectClipRect(pic.dc(), b.left, b.top, b.right, b.bottom);
    SetViewportOrgEx(pic.dc(), b.left, b.top, nullptr);
    SendMessageW(view.Button(), WM_PRINT, reinterpret_cast<WPARAM>(pic.dc()), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
    RestoreDC(pic.dc(), saved);
    pic.Save(Scaled(L"nmea_rows", scale));

    const int line = 16 * scale;
    // The table belongs to the program and keeps its rows from one test to the next, so the rows
    // are looked up instead of being taken as 0 to 4. Only the GSV parts can be expected side by
    // side, as they first appeared in sequence.
    SentenceTypeTable &types = NmeaSentenceTypes();
    const int gsv1 = types.Find(L"$GPGSV,3,1"), gsv3 = types.Find(L"$GPGSV,3,3");
    const int gga = types.Find(L"$GPGGA"), rmc = types.Find(L"$GPRMC");
    ASSERT_GE(gsv1, 0);
    ASSERT_EQ(types.Find(L"$GPGSV,3,2"), gsv1 + 1);
    ASSERT_EQ(gsv3, gsv1 + 2);
    ASSERT_GE(gga, 0);
    ASSERT_GE(rmc, 0);
    // The bad line: a light red row with red text; good rows: grey with black text.
    EXPECT_EQ(pic.At(w - 20, rmc * line + line / 2), RGB(255, 200, 200));
    EXPECT_TRUE(pic.Contains({0, rmc * line, w / 2, (rmc + 1) * line}, RGB(192, 0, 0)));
    // The probe at w - 20 lies to the right of the text and sees the row's background, while the
    // left half must contain the text colour. For row 3 at scale 1 the probe is at y = 3 * 16 + 8
    // = 56.
    for (int row : {gsv1, gsv1 + 1, gsv3, gga}) {
        EXPECT_EQ(pic.At(w - 20, row * line + line / 2), kGrey) << row;
        EXPECT_TRUE(pic.Contains({0, row * line, w / 2, (row + 1) * line}, RGB(0, 0, 0))) << row;
    }
    // The button sits at the lower right, labelled "Stop".
    EXPECT_EQ(b.right - b.left, 80 * scale);
    // The button's width grows with the scale but its margin does not: the left edge is at 640 -
    // 80 - 5 = 555 at scale 1 and at 1280 - 160 - 5 = 1115 at scale 2.
    EXPECT_EQ(b.left, w - 80 * scale - 5);
    wchar_t label[32];
    GetWindowTextW(view.Button(), label, 32);
    EXPECT_EQ(std::wstring(label), LoadText(40065));

    view.Deactivate();
    EXPECT_EQ(view.Button(), nullptr);
    EXPECT_FALSE(NmeaViewActive());
}

TEST_P(NmeaPicture, ScrolledFarRightShiftsTheRowsLeft)
{
    const int w = 640 * scale, h = 200 * scale;
    HostWindow host(w, h);
    NMEAView view(host.hwnd);
    g_nmea = &view;
    view.Activate();
    CaptureText text;
    text.Reset();
    // The rejected mark is passed in directly, so the row is red without running the check.
    text.Append(Line(kNmeaLines[4]), true);
    Picture pic(w, h);
    view.SetDC(pic.dc());
    // More steps than the range has: the position stops at 99 and the remaining messages change
    // nothing. SendMessageW returns after the view has handled each step, so the position can be
    // read straight away.
    for (int i = 0; i < 120; ++i)
        SendMessageW(host.hwnd, WM_HSCROLL, SB_LINERIGHT, 0);
    EXPECT_EQ(view.scrollPos, 99);
    view.DrawSentences(text);
    pic.Save(Scaled(L"nmea_scrolled", scale));
    const int row = NmeaSentenceTypes().Find(L"$GPRMC");
    const int line = 16 * scale;
    // The row now spans -99 % of the width .. 1 %: red on the left, background after it.
    EXPECT_EQ(pic.At(1, row * line + line / 2), RGB(255, 200, 200));
    EXPECT_EQ(pic.At(w / 2, row * line + line / 2), kGrey);
    view.Deactivate();
}

INSTANTIATE_TEST_SUITE_P(Scales, NmeaPicture, ::testing::Values(1, 2));

class NmeaButtonFont : public ScaleTest {};

// The button gets the view's font, grown with the draw scale like the button itself.
TEST_P(NmeaButtonFont, GrowsWithTheScale)
{
    HostWindow host(400 * scale, 300 * scale);
    NMEAView view(host.hwnd);
    view.SetPlacement({0, 0, 400 * scale, 300 * scale});
    view.Activate();
    const auto font = reinterpret_cast<HFONT>(SendMessageW(view.Button(), WM_GETFONT, 0, 0));
    ASSERT_NE(font, nullptr);
    LOGFONTW lf = {};
    ASSERT_GT(GetObjectW(font, sizeof lf, &lf), 0);
    EXPECT_EQ(lf.lfHeight, -13 * scale);
    view.Deactivate();
}

INSTANTIATE_TEST_SUITE_P(Scales, NmeaButtonFont, ::testing::Values(1, 2));

TEST(NmeaView, ButtonAndTabPause)
{
    HostWindow host(400, 300);
    NMEAView view(host.hwnd);
    g_nmea = &view;
    view.Activate();
    wchar_t label[32];
    // Sends what a click on the button would send to its parent, so the route through HostProc is
    // tested too. Each click flips the pause state and the label together; SetPaused below sets
    // the state without a click.
    SendMessageW(host.hwnd, WM_COMMAND, MAKEWPARAM(kNmeaButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(view.Button()));
    EXPECT_TRUE(view.IsPaused());
    GetWindowTextW(view.Button(), label, 32);
    EXPECT_EQ(std::wstring(label), LoadText(40064));
    SendMessageW(host.hwnd, WM_COMMAND, MAKEWPARAM(kNmeaButtonId, BN_CLICKED), reinterpret_cast<LPARAM>(view.Button()));
    EXPECT_FALSE(view.IsPaused());
    GetWindowTextW(view.Button(), label, 32);
    EXPECT_EQ(std::wstring(label), LoadText(40065)) << "twice returns to Stop";
    view.SetPaused(true);
    EXPECT_TRUE(view.IsPaused());
    view.SetPaused(false);
    view.Deactivate();
}

// A restarted receiver captures text at once while the NMEA view is active, and the lines
// it captures carry the rejected mark.
TEST(NmeaView, RestartedReceiverCapturesForTheActiveView)
{
    auto line = std::make_shared<ScriptedLine>();
    // Replaces the way ports are opened, so the restart below gets the scripted port and needs no
    // real COM port. The lambda holds its own reference to the script.
    SetPortOpener([line](const std::wstring &, uint32_t) -> std::unique_ptr<ReceiverPort> {
        return std::make_unique<ScriptedPort>(line);
    });
    HostWindow host(400, 300);
    {
        NMEAView view(host.hwnd);
        // The view must be active before the restart: the new receiver then starts with
        // captureText at 1, and no later message has to switch it on.
        view.Activate();
        ReceiverRestart(host.hwnd, 4800, L"COM6:", ProgramReceiverSettings());
        std::shared_ptr<GpsReceiver> r = CurrentReceiver();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->captureText.load(), 1u);

        {
            std::lock_guard<std::mutex> g(line->m);
            // Both lines are put in under one lock, so the reader cannot see the first without the
            // second. The checksum 4F fits the text and 40 does not.
            line->incoming = "$GPVTG,1*4F\r\n$GPVTG,1*40\r\n";
        }
        // The reader posts UM_NMEATEXT after a round that captured text.
        MSG msg;
        bool seen = false;
        const DWORD until = GetTickCount() + 10000;
        while (!seen && GetTickCount() < until) {
            // Sleeps for at most 100 ms at a time, then looks in the queue itself, so a message
            // that came earlier is found as well. The filter takes only 0x507 for this window and
            // removes it without dispatching it. The limit of 10 seconds keeps a silent receiver
            // from hanging the test.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE);
            while (PeekMessageW(&msg, host.hwnd, 0x507, 0x507, PM_REMOVE))
                seen = true;
        }
        ASSERT_TRUE(seen);
        const CaptureText &text = r->Text();
        EXPECT_EQ(std::wstring(text.text), L"$GPVTG,1*4F");
        EXPECT_FALSE(text.RejectedAt(0));
        // Marks are looked up by the offset at which a line starts. The first line has 11
        // characters and a terminator, so the second starts at 12; that terminator is also why the
        // comparison above sees the first line alone.
        EXPECT_TRUE(text.RejectedAt(12));
        view.Deactivate();
        // Gives up the test's own hold on the old receiver before it is replaced. The reference
        // text points into that receiver and must not be used from here on.
        r.reset();
        ReceiverRestart(host.hwnd, 4800, L"COM6:", ProgramReceiverSettings());
        r = CurrentReceiver();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->captureText.load(), 0u) << "no active NMEA view: no capture";
    }
    // The receiver is shut down while the host window it was given still exists, and the normal
    // way of opening ports is put back only afterwards.
    ShutdownReceiver();
    SetPortOpener({});
}

// ---- the roadbook ---------------------------------------------------------------------------

namespace {

class RoadbookFixture : public ScaleTest {
protected:
    void SetUp() override
    {
        // The base class sets the scale first. The column descriptors are then reset to their
        // defaults, because they are shared state and another test sets them all to 0.
        ScaleTest::SetUp();
        for (size_t i = 0; i < kColumnDescriptors; ++i)
            GetAppState().columns[i] = DefaultColumnDescriptor(i);
        path = dir.File(L"Innenstadt.TUR");
        TourImage image = NewImage();
        image.AddPoint(MakePoint(0, 100000, 100000));
        // AddPoi returns the place of the record in the file, which the click test compares with
        // the offset the view asks for. The plain point before it becomes no row, so the list has
        // three.
        offsets.push_back(AddPoi(image, MakePoint(1, 200000, 200000, 52349), "Geocache", L"Kirche", L"Am Turm"));
        offsets.push_back(AddPoi(image, MakePoint(2, 300000, 300000, kNoAltitude), "Multi", L"alte Brücke", L""));
        offsets.push_back(AddPoi(image, MakePoint(3, 400000, 400000, 1000), "Parking", L"Markt", L""));
        WriteBytes(path, image.bytes);
        item = std::make_unique<TOURMAP>(L"Innenstadt", path);
        GuidanceState &g = GetGuidanceState();
        // The guidance state gets plain pointers to objects owned by this fixture. TearDown must
        // clear them before the members are destroyed.
        g.selectedList = item.get();
        g.navigatedList = item.get();
        BuildRoadbook(item.get(), targets);
        g.targetList = &targets;
    }
    void TearDown() override
    {
        GuidanceState &g = GetGuidanceState();
        g.selectedList = g.navigatedList = nullptr;
        g.targetList = nullptr;
        // The opener set by a test refers to that test's local variables, so it must not outlive
        // the test.
        SetPointDetailsOpener({});
        ScaleTest::TearDown();
    }
    std::wstring Cell(HWND list, int row, int column)
    {
        wchar_t buffer[256] = {};
        ListView_GetItemText(list, row, column, buffer, 256);
        return buffer;
    }
    std::wstring Header(HWND list, int column)
    {
        wchar_t buffer[128] = {};
        LVCOLUMNW col = {};
        col.mask = LVCF_TEXT;
        col.pszText = buffer;
        col.cchTextMax = 128;
        ListView_GetColumn(list, column, &col);
        return buffer;
    }
    // Builds the notification a list view sends for a header click, with iItem at -1 because no
    // row is involved, and sends it to the host so that it takes the normal route to the view.
    void ClickColumn(HWND host, HWND list, int column)
    {
        NMLISTVIEW n = {};
        n.hdr.hwndFrom = list;
        n.hdr.idFrom = kRoadbookListId;
        n.hdr.code = LVN_COLUMNCLICK;
        n.iItem = -1;
        n.iSubItem = column;
        SendMessageW(host, WM_NOTIFY, kRoadbookListId, reinterpret_cast<LPARAM>(&n));
    }

    // Declared first and so destroyed last, after the list item that refers to a file in the
    // folder.
    TempFolder dir;
    std::wstring path;
    std::vector<size_t> offsets;
    std::unique_ptr<TOURMAP> item;
    RoadbookList targets;
};

}  // namespace

TEST_P(RoadbookFixture, ColumnsTextsSortingClicksAndTheFollowedTarget)
{
    const int w = 480 * scale, h = 320 * scale;
    HostWindow host(w, h);
    NavigationView view(host.hwnd);
    rectest::MemoryStore columns;
    view.columnStore = &columns;
    g_navigation = &view;
    g_painted = &view;
    view.Activate();
    HWND list = view.ListControl();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(GetDlgCtrlID(list), kRoadbookListId);

    // Default descriptors: S, the list's name in place of "Name", H.
    HWND header = ListView_GetHeader(list);
    ASSERT_EQ(Header_GetItemCount(header), 3);
    EXPECT_EQ(Header(list, 0), L"S");
    EXPECT_EQ(Header(list, 1), L"Innenstadt");
    EXPECT_EQ(Header(list, 2), L"H");
    ASSERT_EQ(ListView_GetItemCount(list), 3);
    EXPECT_EQ(Cell(list, 0, 0), L"Geocache");
    EXPECT_EQ(Cell(list, 0, 1), L"Kirche");
    EXPECT_EQ(Cell(list, 0, 2), L"523m");
    EXPECT_EQ(Cell(list, 1, 2), L"") << "no height";
    EXPECT_EQ(Cell(list, 2, 2), L"10m");

    // The name header sorts descending, then ascending; the target list follows.
    ClickColumn(host.hwnd, list, 1);
    EXPECT_EQ(view.sortKey, 2);
    EXPECT_EQ(Cell(list, 0, 1), L"Markt");
    EXPECT_EQ(Cell(list, 1, 1), L"Kirche");
    EXPECT_EQ(Cell(list, 2, 1), L"alte Brücke");
    EXPECT_EQ(*targets.head->name, L"Markt");
    ClickColumn(host.hwnd, list, 1);
    EXPECT_EQ(view.sortKey, 1);
    EXPECT_EQ(Cell(list, 0, 1), L"alte Brücke");
    EXPECT_EQ(*targets.head->name, L"alte Brücke");
    // Another column sorts nothing.
    ClickColumn(host.hwnd, list, 0);
    EXPECT_EQ(view.sortKey, 1);

    // A row click reads the point record from the file and hands it to the POI sheet.
    struct Request {
        HWND owner;
        TOURMAP *source;
        int32_t offset;
        TourPointRecord point;
    };
    std::vector<Request> requests;
    SetPointDetailsOpener([&](HWND owner, TOURMAP *source, int32_t offset, const TourPointRecord &point) {
        requests.push_back({owner, source, offset, point});
    });
    NMITEMACTIVATE click = {};
    click.hdr.hwndFrom = list;
    click.hdr.code = NM_CLICK;
    click.iItem = 1;  // Kirche in ascending order
    SendMessageW(host.hwnd, WM_NOTIFY, kRoadbookListId, reinterpret_cast<LPARAM>(&click));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].source, item.get());
    EXPECT_EQ(requests[0].owner, host.hwnd);
    EXPECT_EQ(requests[0].offset, static_cast<int32_t>(offsets[0]));
    EXPECT_EQ(requests[0].point.longitude, 200000);
    EXPECT_EQ(requests[0].point.altitude, 52349);
    EXPECT_EQ(view.userClicked, 1u);

    // The guidance chose row 2: it becomes the destination and the focused, green row.
    TourPointRecord chosen = RoadbookEntryAt(targets, 2)->position;
    chosen.flags = 0;
    view.FollowTarget(2, chosen);
    EXPECT_EQ(view.userClicked, 0u);
    EXPECT_EQ(view.currentIndex, -1) << "a clicked row keeps the current index";
    view.FollowTarget(2, chosen);
    EXPECT_EQ(view.currentIndex, 2);
    EXPECT_EQ(chosen.flags, 1);
    EXPECT_EQ(GetGuidanceState().destination.longitude, 400000);
    EXPECT_EQ(item->destination.longitude, 400000) << "stored as the list's destination";
    EXPECT_TRUE(ListView_GetItemState(list, 2, LVIS_FOCUSED) & LVIS_FOCUSED);

    // The picture: list and header as they paint themselves.
    UpdateWindow(host.hwnd);
    Pump();
    Picture pic(w, h);
    RECT whole = {0, 0, w, h};
    FillRect(pic.dc(), &whole, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SendMessageW(list, WM_PRINT, reinterpret_cast<WPARAM>(pic.dc()), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
    RECT hr;
    GetWindowRect(header, &hr);
    MapWindowPoints(nullptr, list, reinterpret_cast<POINT *>(&hr), 2);
    POINT old;
    const int border = GetSystemMetrics(SM_CXBORDER);
    SetViewportOrgEx(pic.dc(), hr.left + border, hr.top + border, &old);
    SendMessageW(header, WM_PRINT, reinterpret_cast<WPARAM>(pic.dc()), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
    SetViewportOrgEx(pic.dc(), old.x, old.y, nullptr);
    pic.Save(Scaled(L"roadbook_columns", scale));

    RECT row2 = {}, row0 = {};
    ListView_GetItemRect(list, 2, &row2, LVIR_BOUNDS);
    ListView_GetItemRect(list, 0, &row0, LVIR_BOUNDS);
    // The small images set the row height (the grid line may add a pixel).
    EXPECT_GE(row0.bottom - row0.top, 24 * scale);
    EXPECT_LE(row0.bottom - row0.top, 24 * scale + 1);
    const int mid2 = (row2.top + row2.bottom) / 2 + border;
    EXPECT_EQ(pic.At(row2.right - 10, mid2), RGB(0, 128, 0)) << "the focused row on green";
    EXPECT_TRUE(pic.Contains({row2.left, row2.top + border, row2.right, row2.bottom + border}, kWhite));
    const int mid0 = (row0.top + row0.bottom) / 2 + border;
    EXPECT_NE(pic.At(row0.right - 10, mid0), RGB(0, 128, 0));
    EXPECT_TRUE(pic.Contains({row0.left, row0.top + border, row0.right, row0.bottom + border}, RGB(0, 0, 0)));

    // A header item change saves the layout in display order at once.
    NMHEADERW changed = {};
    changed.hdr.hwndFrom = header;
    changed.hdr.code = HDN_ITEMCHANGEDW;
    SendMessageW(host.hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&changed));
    EXPECT_EQ(columns.Word(L"cfg10") & 0xF, 3u);
    EXPECT_EQ(columns.Word(L"cfg11") & 0xF, 4u);
    EXPECT_EQ((columns.Word(L"cfg11") >> 4) & 0xFFF, 140u);
    EXPECT_EQ(columns.Word(L"cfg12") & 0xF, 5u);

    view.Deactivate();
    EXPECT_EQ(view.ListControl(), nullptr);
    EXPECT_EQ(view.list.count, 3) << "the roadbook survives deactivation";
}

// Another list selected while the sorted roadbook shows (in the manager, or by a finished
// import): the guidance's choice is the focused row, and the header names the new list.
TEST_P(RoadbookFixture, AChangeOfListKeepsTheFocusOnTheChosenTarget)
{
    const std::wstring otherPath = dir.File(L"Altstadt.TUR");
    TourImage image = NewImage();
    image.AddPoint(MakePoint(0, 100000, 100000));
    AddPoi(image, MakePoint(1, 5000000, 5000000, 0), "Geocache", L"Kirche", L"An old linden tree");
    AddPoi(image, MakePoint(2, 5100000, 5100000), "Geocache", L"Markt", L"The fountain");
    AddPoi(image, MakePoint(3, 5200000, 5200000), "Multi", L"Brunnen", L"Bridge View");
    WriteBytes(otherPath, image.bytes);
    TOURMAP other(L"Altstadt", otherPath);

    const int w = 480 * scale, h = 320 * scale;
    HostWindow host(w, h);
    NavigationView view(host.hwnd);
    rectest::MemoryStore columns;
    view.columnStore = &columns;
    g_navigation = &view;
    // What the view set installs: the target list rebuilt, the row reset, the shown roadbook
    // rebuilt.
    GuidanceViewHooks hooks;
    hooks.rebuildTargetList = [this](MAP *m) {
        BuildRoadbook(dynamic_cast<TOURMAP *>(m), targets);
        return &targets;
    };
    hooks.resetNavigationRow = [&view] { view.OnNavigatedListChanged(); };
    hooks.refreshNavigationView = [&view] {
        view.Rebuild(dynamic_cast<TOURMAP *>(GetGuidanceState().selectedList));
    };
    SetGuidanceViewHooks(hooks);
    view.Activate();
    HWND list = view.ListControl();
    ASSERT_NE(list, nullptr);
    ClickColumn(host.hwnd, list, 1);  // names descending
    ASSERT_EQ(view.sortKey, 2);

    SelectList(&other);
    EXPECT_EQ(Header(list, 1), L"Altstadt");
    ASSERT_EQ(ListView_GetItemCount(list), 3);
    EXPECT_EQ(Cell(list, 0, 1), L"Markt");
    EXPECT_EQ(Cell(list, 1, 1), L"Kirche");
    EXPECT_EQ(Cell(list, 2, 1), L"Brunnen");
    EXPECT_EQ(Cell(list, 1, 2), L"") << "a height of 0: unknown";

    // The user stands at Kirche: the guidance chooses it.
    TourPointRecord destination = GetGuidanceState().destination;
    const int t = ChooseNextTarget(targets, 5000000, 5000000, destination, L"Dest: ");
    ASSERT_GE(t, 0);
    view.FollowTarget(t, destination);
    const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
    ASSERT_GE(focused, 0);
    EXPECT_EQ(Cell(list, focused, 1), L"Kirche");
    EXPECT_EQ(GetGuidanceState().destinationText, L"Dest: An old linden tree");
    EXPECT_EQ(GetGuidanceState().destination.longitude, 5000000);

    SetGuidanceViewHooks({});
    view.Deactivate();
}

// The symbol and height columns at their default width show their texts; a width the user
// set stays. The list's image list belongs to the view alone.
TEST_P(RoadbookFixture, DefaultColumnsFitTheirTextsAndTheImageListIsShared)
{
    const int w = 480 * scale, h = 320 * scale;
    HostWindow host(w, h);
    NavigationView view(host.hwnd);
    g_navigation = &view;
    view.Activate();
    HWND list = view.ListControl();
    ASSERT_NE(list, nullptr);
    HDC dc = GetDC(list);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
    auto widthOf = [dc](const wchar_t *text) {
        SIZE size = {};
        GetTextExtentPoint32W(dc, text, static_cast<int>(wcslen(text)), &size);
        return static_cast<int>(size.cx);
    };
    EXPECT_GT(ListView_GetColumnWidth(list, 0), widthOf(L"Geocache"));
    EXPECT_GT(ListView_GetColumnWidth(list, 2), widthOf(L"523m"));
    EXPECT_LT(ListView_GetColumnWidth(list, 2), widthOf(L"523m") + 40 * scale);
    SelectObject(dc, old);
    ReleaseDC(list, dc);

    EXPECT_TRUE(GetWindowLongPtrW(list, GWL_STYLE) & LVS_SHAREIMAGELISTS);
    HIMAGELIST images = ListView_GetImageList(list, LVSIL_SMALL);
    ASSERT_NE(images, nullptr);
    int cx = 0, cy = 0;
    DestroyWindow(list);  // as Deactivate does first
    EXPECT_TRUE(ImageList_GetIconSize(images, &cx, &cy)) << "the control did not take the list with it";
    EXPECT_EQ(cy, 24 * scale);
    view.Deactivate();

    // A width the user gave the symbol column is kept.
    GetAppState().columns[2] = 3 | 50u << 4;
    NavigationView again(host.hwnd);
    g_navigation = &again;
    again.Activate();
    EXPECT_EQ(ListView_GetColumnWidth(again.ListControl(), 0), 50 * scale);
    again.Deactivate();
}

INSTANTIATE_TEST_SUITE_P(Scales, RoadbookFixture, ::testing::Values(1, 2));

TEST(Roadbook, NoSelectedListAndNoColumns)
{
    // A descriptor of 0 stands for no column. The list control must still be created, with an
    // empty header and no rows.
    for (size_t i = 0; i < kColumnDescriptors; ++i)
        GetAppState().columns[i] = 0;
    GetGuidanceState().selectedList = nullptr;
    HostWindow host(300, 200);
    NavigationView view(host.hwnd);
    g_navigation = &view;
    view.Activate();
    ASSERT_NE(view.ListControl(), nullptr);
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(view.ListControl())), 0);
    EXPECT_EQ(ListView_GetItemCount(view.ListControl()), 0);
    EXPECT_EQ(view.list.count, 0);
    TourPointRecord d;
    // A row of -1 means no target, and it must be accepted with an empty list, leaving the current
    // index at -1.
    view.FollowTarget(-1, d);
    EXPECT_EQ(view.currentIndex, -1);
    view.Deactivate();
}
