// The real serial reader on a COM port that a pty pair connects to the NMEA simulator.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/gps_event.h"
#include "app/main_window.h"
#include "base/app_state.h"
#include "gps/gps_messages.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_slot.h"
#include "geo/geo_distance.h"
#include "gps/nmea_walk.h"
#include "tests/e2e_serial/e2e_env.h"
#include "tests/recording/recording_support.h"
#include "tests/support/pump.h"
#include "tours/open_tour.h"

namespace {

int g_fixMessages = 0;
int g_satelliteMessages = 0;
int g_textMessages = 0;

LRESULT CALLBACK TestWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    switch (m) {
    case UM_GPSFIX:
        ++g_fixMessages;
        HandleGpsEvent();
        return 0;
    case UM_NMEATEXT:
        ++g_textMessages;
        return 0;
    case UM_GPSSATELLITES:
        ++g_satelliteMessages;
        OnGpsSatellites();
        return 0;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// The simulator writing to the other end of the pty pair.
class Simulator {
public:
    void Start(const std::wstring &args = L" --lat 48.1173 --lon 11.5167 --satellites 9")
    {
        ASSERT_TRUE(process_.Start(L"--out COM7: --interval-ms 100" + args)) << "run through run_serial_e2e.sh";
    }
    void Stop() { process_.Stop(); }

private:
    e2eenv::SimulatorProcess process_;
};

class SerialEndToEnd : public testing::Test {
protected:
    void SetUp() override
    {
        GetAppConfig();
        RawAppConfig().comPort = L"COM6:";
        RawAppConfig().baudRate = 4800;
        GetAppState().viewFlags = 0;
        WNDCLASSW wc{};
        wc.lpfnWndProc = TestWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"HalvernSerialTest";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                                 nullptr);
        ASSERT_NE(window, nullptr);
        g_fixMessages = g_satelliteMessages = g_textMessages = 0;
    }
    void TearDown() override
    {
        sim.Stop();
        ShutdownReceiver();
        DestroyWindow(window);
    }

    HWND window = nullptr;
    Simulator sim;
};

TEST_F(SerialEndToEnd, PositionsArriveInTheSnapshot)
{
    sim.Start();
    CreateStartupReceiver(window);
    ASSERT_TRUE(ReceiverExists()) << "COM6 could not be opened";
    ASSERT_TRUE(PumpUntil([] { return g_fixMessages >= 3 && g_satelliteMessages > 0; }, 20000));
    const GpsFix &s = GpsSnapshot();
    // 48.1173 N 11.5167 E and a few metres of walking.
    EXPECT_NEAR(s.position.latitude, 48.1173 * 1745329.2519943295, 20000);
    EXPECT_NEAR(s.position.longitude, 11.5167 * 1745329.2519943295, 20000);
    EXPECT_EQ(s.position.altitude, 54540);
    EXPECT_EQ(s.position.satellitesUsed, 8);
    EXPECT_EQ(s.satellites.satellitesInView, 9);
    EXPECT_EQ(s.newPosition, 0u);  // cleared after each event
    EXPECT_TRUE(ReceiverSentenceSeen());
    EXPECT_EQ(CurrentReceiver()->RejectedSentences(), 0u);

    // With text capture on (the NMEA view), each read round announces its lines.
    EXPECT_EQ(g_textMessages, 0);
    CurrentReceiver()->captureText = 1;
    ASSERT_TRUE(PumpUntil([] { return g_textMessages > 0; }, 5000));
    EXPECT_EQ(std::wstring(CurrentReceiver()->Text().text).rfind(L"$GP", 0), 0u);
}

int CountOf(const GpsSatelliteBlock &table, GnssSystem system)
{
    int n = 0;
    for (int i = 0; i < SatellitesShown(table); ++i)
        n += table.satellites[i].system == system;
    return n;
}

TEST_F(SerialEndToEnd, CombinedGnssStreamGivesFixesOnlyWithTheSwitchOn)
{
    RawAppConfig().combinedGnss = false;
    // Standing still at 48 07.0380 N 011 31.0020 E; nine satellites in each of four constellations.
    sim.Start(L" --combined --speed 0 --lat 48.1173 --lon 11.5167 --satellites 9");
    CreateStartupReceiver(window);
    ASSERT_TRUE(ReceiverExists()) << "COM6 could not be opened";
    CurrentReceiver()->captureText = 1;
    // Each announced read round holds at least one line: 60 of them cover three seconds of
    // the receiver, GN position sentences included. Its GPS satellites come under GP.
    ASSERT_TRUE(PumpUntil([] { return g_textMessages >= 60 && g_satelliteMessages > 0; }, 30000));
    EXPECT_EQ(g_fixMessages, 0);
    EXPECT_EQ(GpsSnapshot().position.latitude, 0);
    EXPECT_EQ(GpsSnapshot().position.longitude, 0);
    EXPECT_EQ(GpsSnapshot().satellites.satellitesInView, 9);

    // The switch goes to the running receiver through its settings.
    RawAppConfig().combinedGnss = true;
    ApplyReceiverSettings();
    ASSERT_TRUE(PumpUntil(
        [] { return g_fixMessages >= 3 && GpsSnapshot().satellites.satellitesInView >= 36; }, 20000));
    const GpsFix &s = GpsSnapshot();
    // The GGA text's own angles: trunc(48 * 1745329.2519943295) + trunc(7.038 * 29088.820866572158)
    // and trunc(11 * 1745329.2519943295) + trunc(31.002 * 29088.820866572158).
    EXPECT_EQ(s.position.latitude, 83980531);
    EXPECT_EQ(s.position.longitude, 20100432);
    EXPECT_EQ(s.position.altitude, 54540);
    EXPECT_EQ(s.position.satellitesUsed, 20);
    EXPECT_EQ(s.satellites.satellitesInView, 36);
    for (GnssSystem system : {GnssSystem::Gps, GnssSystem::Glonass, GnssSystem::Galileo, GnssSystem::BeiDou})
        EXPECT_EQ(CountOf(s.satellites, system), 9) << GnssSystemLetter(system);
    // One used list from the four GSA sentences, and their DOP.
    int used = 0;
    for (int i = 0; i < SatellitesShown(s.satellites); ++i)
        used += SatelliteUsed(s.channels, s.satellites.satellites[i]);
    EXPECT_EQ(used, 20);
    EXPECT_EQ(s.satellites.pdop, 12);
    EXPECT_EQ(s.satellites.hdop, 7);
    EXPECT_EQ(s.satellites.vdop, 10);
    EXPECT_EQ(s.position.fixMode, 3);
    EXPECT_EQ(CurrentReceiver()->RejectedSentences(), 0u);
    RawAppConfig().combinedGnss = false;
}

TEST_F(SerialEndToEnd, SilentPortIsReplacedOnTheTickWithReconnectionOn)
{
    CreateStartupReceiver(window);
    std::shared_ptr<GpsReceiver> first = CurrentReceiver();
    ASSERT_TRUE(first);

    GetAppState().viewFlags = opt::kViewAutoReconnect;
    for (int i = 0; i < 31; ++i)
        Tick(window);
    PumpUntil([] { return false; }, 300);
    EXPECT_EQ(CurrentReceiver(), first);  // 31 silent ticks are not enough
    Tick(window);
    ASSERT_TRUE(PumpUntil([&] { return CurrentReceiver() && CurrentReceiver() != first; }, 15000));
    EXPECT_FALSE(first->PortValid());
    EXPECT_TRUE(CurrentReceiver()->PortValid());

    // The new receiver reads the port again.
    sim.Start();
    EXPECT_TRUE(PumpUntil([] { return ReceiverSentenceSeen(); }, 20000));
    GetAppState().viewFlags = 0;
}

TEST_F(SerialEndToEnd, StopOnAReaderWaitingInAReadReturnsAndFreesThePort)
{
    CreateStartupReceiver(window);
    std::shared_ptr<GpsReceiver> r = TakeReceiver();
    ASSERT_TRUE(r);
    Sleep(300);  // the reader now waits for bytes that do not come
    auto start = std::chrono::steady_clock::now();
    r->Stop();
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 10.5);
    EXPECT_FALSE(r->PortValid());
    // The port was not shared; it can be opened again only when it was closed.
    HANDLE h = CreateFileW(L"COM6:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
}

// A fast walk (25 fixes a second) into the open tour, then the port falls silent, the tick
// replaces the receiver and the snapshot loses its fix: the exit still ends the tour at the
// exact last GGA, which came too soon after the last track point for the track itself.
TEST_F(SerialEndToEnd, TheExitAfterAReconnectionEndsTheTourAtTheLastFix)
{
    rectest::MemoryStore store;
    rectest::ResetRecording(store, 0);
    const char *bin = std::getenv("HALVERN_BIN");
    ASSERT_NE(bin, nullptr);
    const std::wstring file = e2eenv::WinePath(bin) + L"\\..\\e2e_serial\\replug.TUR";
    DeleteFileW(file.c_str());
    const uint32_t trackDistance = GetAppConfig().trackDistance;
    GetAppConfig().trackDistance = 10;
    ASSERT_TRUE(StartTourAt(file));
    CreateStartupReceiver(window);
    std::shared_ptr<GpsReceiver> first = CurrentReceiver();
    ASSERT_TRUE(first);
    GetAppState().viewFlags = opt::kViewAutoReconnect;

    WalkSettings walk;
    walk.speedKnots = 6.0;  // 3 m a step: a track point every fourth fix
    const int steps = 63;
    NmeaWalk positions(walk);
    for (int i = 1; i < steps; ++i)
        positions.Step();
    const GeoPosition last{static_cast<int32_t>(std::lround(positions.latitude() * 1745329.2519943295)),
                           static_cast<int32_t>(std::lround(positions.longitude() * 1745329.2519943295))};
    e2eenv::SimulatorProcess walker;
    ASSERT_TRUE(walker.Start(L"--out COM7: --interval-ms 40 --speed 6 --count " + std::to_wstring(steps)));
    // The fixes are taken as they come, as the main window's loop takes them.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const GpsFix &s = GpsSnapshot();
            return GeoDistance(GeoPosition{s.smoothedLatitude, s.smoothedLongitude}, last) < 0.5;
        },
        20000))
        << "the last fix reached the snapshot";
    ASSERT_TRUE(walker.Finish(10000));

    for (int i = 0; i < 32 && CurrentReceiver() == first; ++i)
        Tick(window);
    ASSERT_TRUE(PumpUntil([&] { return CurrentReceiver() && CurrentReceiver() != first; }, 15000));
    Tick(window);  // the new receiver has seen nothing yet
    EXPECT_EQ(0, GpsSnapshot().position.satellitesUsed);

    StoreAndCloseTourAtShutdown();
    rectest::EventWalker walked(file);
    ASSERT_EQ(1, Walk(&walked));
    const std::vector<rectest::Event> points = walked.Points();
    ASSERT_GE(points.size(), 10u);
    EXPECT_LT(GeoDistance(points.back().point, last), 0.5) << "the exact last GGA";
    EXPECT_EQ(rectest::Event::RecordingEnd, walked.events.back().kind);
    GetAppState().viewFlags = 0;
    GetAppConfig().trackDistance = trackDistance;
    rectest::EndRecording();
}

}  // namespace
