// The compass as the program repaints it on a fix: HandleGpsEvent chooses the target,
// computes the arrow and invalidates the view; the partial repaint that follows must look
// like a whole paint of the same state, pixel for pixel. Also what the view shows without a
// destination and with the guide switched off.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/gps_event.h"
#include "base/app_state.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_slot.h"
#include "gps/serial_port.h"
#include "manager/guidance_state.h"
#include "tests/views_geo/screenshot.h"
#include "tours/tourmap.h"
#include "views/geocaching_view.h"
#include "views/proximity_sound.h"
#include "views/roadbook.h"
#include "views/view_registry.h"

namespace {

constexpr COLORREF kBackground = RGB(224, 224, 224);

// A receiver that is there but says nothing: the snapshot stays what the test puts there.
class SilentPort : public ReceiverPort {
public:
    bool Read(uint8_t *, uint32_t, uint32_t &got) override
    {
        got = 0;
        Sleep(2);  // a real port waits for bytes too
        return true;
    }
    bool Write(const void *, uint32_t) override { return true; }
    bool SetBaudRate(uint32_t) override { return true; }
    void Cancel() override {}
};

// Positions in 1e-8 rad around a place near the equator; metres north and east of it.
constexpr double kLatitude = 0.1, kLongitude = 0.2;
constexpr double kUnitsPerMetre = 1e8 / 6378137.0;

TourPointRecord At(double north, double east)
{
    TourPointRecord p;
    p.latitude = static_cast<int32_t>(kLatitude * 1e8 + north * kUnitsPerMetre);
    p.longitude = static_cast<int32_t>(kLongitude * 1e8 + east * kUnitsPerMetre / std::cos(kLatitude));
    return p;
}

struct Cache {
    double north, east;
    const wchar_t *description;
};

struct FixCase {
    const char *name;
    std::vector<Cache> caches;
    double fromNorth, fromEast;  // the first fix
    double toNorth, toEast;      // the next one
    bool targetChanges;
};

void PrintTo(const FixCase &c, std::ostream *os)
{
    *os << c.name;
}

// The program's compass on a visible host window, registered as the GeoCaching view and
// active, with a silent receiver and a navigated list of its own.
class CompassHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        DestroyAppState();
        DestroyGuidanceState();
        AppState &app = GetAppState();
        app.viewFlags = opt::kViewDestinationGuide;
        app.guidanceOptions = 0;  // the arrow follows every fix
        app.navigationOptions = 0;
        SetPortOpener([](const std::wstring &, uint32_t) -> std::unique_ptr<ReceiverPort> {
            return std::make_unique<SilentPort>();
        });
        ReceiverRestart(nullptr, 4800, L"COM6:", ProgramReceiverSettings());
        ASSERT_TRUE(CurrentReceiver());
        host_ = std::make_unique<TestHost>(400, 240, true);
        view_ = new GeoCachingView(host_->hwnd());
        host_->SetView(view_);
        view_->SetPlacement(host_->Placement());
        RegisterView(view_);
        DataViews views;
        views.geoCaching = view_;
        SetViews(views);
        ActivateView(view_);
        GuidanceState &g = GetGuidanceState();
        g.navigatedList = &list_;
        g.targetList = &targets_;
    }
    void TearDown() override
    {
        GuidanceState &g = GetGuidanceState();
        g.navigatedList = nullptr;
        g.targetList = nullptr;
        DestroyViews();
        host_.reset();
        ShutdownReceiver();
        SetPortOpener({});
        DestroyGuidanceState();
        DestroyAppState();
    }

    void Fill(const std::vector<Cache> &caches)
    {
        ClearRoadbook(targets_);
        for (const Cache &c : caches) {
            auto *e = new RoadbookEntry;
            e->position = At(c.north, c.east);
            e->description = c.description;
            e->name = c.description;
            AppendRoadbookEntry(targets_, e);
        }
        ResetReferencePosition(targets_);
    }
    void Fix(double north, double east)
    {
        GpsFix &s = GpsSnapshot();
        const TourPointRecord p = At(north, east);
        s.smoothedLatitude = p.latitude;
        s.smoothedLongitude = p.longitude;
        HandleGpsEvent();
    }
    // Paints what is invalid now, as the message loop would.
    Pixels Repaint()
    {
        UpdateWindow(host_->hwnd());
        return host_->Capture();
    }
    Pixels WholePaint()
    {
        InvalidateRect(host_->hwnd(), nullptr, FALSE);
        return Repaint();
    }

    std::unique_ptr<TestHost> host_;
    GeoCachingView *view_ = nullptr;  // owned by the registry
    TOURMAP list_{L"caches"};
    RoadbookList targets_;
};

class CompassFix : public CompassHarness, public ::testing::WithParamInterface<FixCase> {};

std::vector<FixCase> Cases()
{
    const Cache linden{0, 0, L"An old linden tree by the church wall"};
    const Cache bridge{0, 400, L"Bridge View"};
    return {
        {"SmallTurn", {linden}, -300, -40, -250, 20, false},
        {"HalfTurnPastTheCache", {linden}, -60, -10, 30, 40, false},
        {"QuarterTurn", {linden}, -200, 0, -150, -150, false},
        {"AcrossNorth", {linden}, -300, 30, -250, -30, false},
        {"ToTheNextCache", {linden, bridge}, -30, -10, 30, 150, true},
        {"BackToTheFirstCache", {bridge, linden}, 30, 350, 20, 150, true},
    };
}

}  // namespace

TEST_P(CompassFix, APartialRepaintLooksLikeAWholePaint)
{
    const FixCase &c = GetParam();
    Fill(c.caches);
    Fix(c.fromNorth, c.fromEast);
    ASSERT_TRUE(GetGuidanceState().hasDestination) << "the first fix chose a cache";
    const TourPointRecord first = GetGuidanceState().destination;
    const int16_t firstAngle = GetGuidanceState().arrowAngle;
    WholePaint();

    Fix(c.toNorth, c.toEast);
    const GuidanceState &g = GetGuidanceState();
    EXPECT_EQ(g.destination.longitude != first.longitude, c.targetChanges);
    EXPECT_NE(g.arrowAngle, firstAngle) << "the arrow turned";
    const Pixels part = Repaint();
    const Pixels whole = WholePaint();
    SavePng(part, std::string("compass_fix_") + c.name + "_partial");
    ASSERT_EQ(part.data.size(), whole.data.size());
    int differing = 0;
    for (size_t i = 0; i < part.data.size(); ++i)
        differing += part.data[i] != whole.data[i];
    EXPECT_EQ(differing, 0) << "angle " << firstAngle << " -> " << g.arrowAngle;
}

INSTANTIATE_TEST_SUITE_P(Views, CompassFix, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<FixCase> &i) { return std::string(i.param.name); });

namespace {

class CompassGuide : public CompassHarness {};

}  // namespace

// An empty list: no text of the last list, no distance, no arrow; the view says so. The
// guide switched off: no text, no distance, and the beeps end at their next tick.
TEST_F(CompassGuide, NoStaleDestination)
{
    Fill({{0, 0, L"An old linden tree by the church wall"}});
    Fix(-80, 0);
    ASSERT_TRUE(GetGuidanceState().hasDestination);
    const Pixels guided = WholePaint();
    const CompassLayout l = ComputeCompassLayout(400, 240, 1);
    const RECT band = {l.distance.left, l.distance.top, l.distance.right, l.distance.bottom};
    const RECT ring = {l.ring.left + 8, l.ring.top + 8, l.ring.right - 8, l.ring.bottom - 8};
    EXPECT_GT(guided.CountDark(band), 20);
    EXPECT_GT(guided.CountColour(ring, RGB(0, 160, 0)), 20);

    // Another list with no waypoints is selected (an import that found none).
    TOURMAP empty(L"empty");
    ClearRoadbook(targets_);
    SelectList(&empty);
    GetGuidanceState().targetList = &targets_;
    EXPECT_FALSE(GetGuidanceState().hasDestination);
    EXPECT_TRUE(GetGuidanceState().destinationText.empty());
    Fix(-70, 0);
    EXPECT_EQ(GetGuidanceState().distance, 0u);
    const Pixels none = Repaint();
    SavePng(none, "compass_no_destination");
    EXPECT_EQ(none.CountDark(band), 0) << "no distance";
    EXPECT_EQ(none.CountColour(ring, RGB(0, 160, 0)), 0) << "no arrow";
    const RECT text = {l.text.left, l.text.top, l.text.right, l.distance.top};
    EXPECT_GT(none.CountDark(text), 20) << "the view says there is no destination";
    const Pixels wholeNone = WholePaint();
    EXPECT_EQ(none.data, wholeNone.data);

    // Back on a list with a cache, then the guide goes off (Ctrl+D).
    Fill({{0, 0, L"An old linden tree by the church wall"}});
    Fix(-60, 0);
    ASSERT_TRUE(GetGuidanceState().hasDestination);
    WholePaint();
    ToggleDestinationGuide();
    InvalidateActiveViews();
    const Pixels off = Repaint();
    SavePng(off, "compass_guide_off");
    EXPECT_EQ(off.CountDark(text), 0) << "no description";
    EXPECT_EQ(off.CountDark(band), 0) << "no distance";
    EXPECT_EQ(off.data, WholePaint().data);
    // On again: the same destination's text comes back.
    ToggleDestinationGuide();
    InvalidateActiveViews();
    EXPECT_GT(Repaint().CountDark(text), 20);

    // The beeps on the main window's timers: a band that sounds while guiding ends at its
    // next tick once the guide is off, without another sound.
    HWND main = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    GetAppState().mainWindow = main;
    GetAppState().navigationOptions = kNavigationSound;
    GetGuidanceState().distance = 50;
    UpdateProximitySound(50);
    ProximitySoundTick(kProximityTimerMiddle);  // the first sound; the timer runs on
    ToggleDestinationGuide();
    ProximitySoundTick(kProximityTimerMiddle);
    EXPECT_FALSE(KillTimer(main, kProximityTimerMiddle)) << "the band's timer was stopped";
    GetAppState().mainWindow = nullptr;
    DestroyWindow(main);
}

TEST(ProximitySoundGuide, NothingGuidedEndsABurstAtItsNextTick)
{
    std::vector<std::wstring> played;
    std::vector<unsigned> stopped;
    uint32_t distance = 50;
    ProximitySound sound({[](unsigned, unsigned) {}, [&](unsigned id) { stopped.push_back(id); },
                          [&](const std::wstring &p) {
                              played.push_back(p);
                              return true;
                          },
                          [&] { return distance; }, [] { return std::wstring(L"point.wav"); },
                          [] { return std::wstring(L"default.wav"); }});
    sound.Update(50, true);
    sound.Tick(kProximityTimerMiddle);
    ASSERT_EQ(played.size(), 1u) << "the first of two sounds";
    distance = kNoProximityDistance;  // the guide went off
    sound.Tick(kProximityTimerMiddle);
    EXPECT_EQ(played.size(), 1u) << "the second sound of the burst is not played";
    EXPECT_EQ(stopped, std::vector<unsigned>{kProximityTimerMiddle});
    EXPECT_FALSE(sound.Band(kProximityTimerMiddle)->active);
}
