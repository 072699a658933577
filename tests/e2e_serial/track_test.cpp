// The track of an open tour, recorded by the real program from the simulated receiver on
// COM6: a walk along a known route with the receiver losing its fix for a while, an exit, a
// restart and a second walk. The tour file is read back afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "geo/geo_distance.h"
#include "gps/nmea_walk.h"
#include "gps/receiver_slot.h"
#include "tests/e2e/program.h"
#include "tests/e2e_serial/e2e_env.h"
#include "tests/recording/recording_support.h"
#include "tours/open_tour.h"
#include "tours/tourmap.h"

using namespace rectest;

namespace {

using e2eenv::WinePath;

constexpr double kKnots = 6.0;          // 3.09 m per simulated second
constexpr int kIntervalMs = 200;        // five simulated seconds per real second
constexpr int kHold = 8;                // steps standing at the start
constexpr uint32_t kTrackDistance = 10;  // metres
constexpr uint32_t kTrackInterval = 60;  // seconds: longer than the stand at the start
constexpr double kMetresPerDegree = 111194.93;

int32_t Units(double degrees)
{
    return static_cast<int32_t>(std::lround(degrees * 1745329.2519943295));
}

double Metres(const RoutePoint &a, const RoutePoint &b)
{
    return GeoDistance(GeoPosition{Units(a.latitude), Units(a.longitude)},
                       GeoPosition{Units(b.latitude), Units(b.longitude)});
}

// One walk of the simulator: where it starts, the route and when it has no fix.
struct WalkPlan {
    RoutePoint start;
    std::vector<RoutePoint> route;
    int noFixFrom = -1;
    int noFixSteps = 0;

    WalkSettings Settings() const
    {
        WalkSettings s;
        s.latitude = start.latitude;
        s.longitude = start.longitude;
        s.speedKnots = kKnots;
        s.holdSteps = kHold;
        s.noFixFrom = noFixFrom;
        s.noFixSteps = noFixSteps;
        return s;
    }
    double Length() const
    {
        double metres = 0;
        RoutePoint at = start;
        for (const RoutePoint &p : route) {
            metres += Metres(at, p);
            at = p;
        }
        return metres;
    }
    // Enough steps to walk the route and stand a while at its end.
    int Steps() const { return kHold + static_cast<int>(Length() / (kKnots * 1852 / 3600)) + 10; }
    // The position of every step, as the simulator sends it.
    std::vector<RoutePoint> StepPositions() const
    {
        NmeaWalk walk(Settings());
        walk.FollowRoute(route, false);
        std::vector<RoutePoint> out;
        for (int i = 0; i < Steps(); ++i) {
            out.push_back({walk.latitude(), walk.longitude()});
            walk.Step();
        }
        return out;
    }
};

class Simulator {
public:
    bool Run(const WalkPlan &plan, const std::wstring &routeFile)
    {
        std::ofstream out(Narrow(routeFile));
        out.precision(9);
        for (const RoutePoint &p : plan.route)
            out << p.latitude << " " << p.longitude << "\n";
        out.close();
        wchar_t args[512];
        swprintf(args, 512, L"--out COM7: --interval-ms %d --lat %.7f --lon %.7f --speed %.1f --hold %d --count %d",
                 kIntervalMs, plan.start.latitude, plan.start.longitude, kKnots, kHold, plan.Steps());
        std::wstring cmd = std::wstring(args) + L" --route \"" + routeFile + L"\"";
        if (plan.noFixSteps > 0)
            cmd += L" --nofix " + std::to_wstring(plan.noFixFrom) + L":" + std::to_wstring(plan.noFixSteps);
        // The walk ends when the simulator has sent its last step.
        e2eenv::SimulatorProcess process;
        return process.Start(cmd) && process.Finish(120000);
    }

private:
    static std::string Narrow(const std::wstring &w)
    {
        // Z:\path -> /path
        std::string s;
        for (size_t i = 2; i < w.size(); ++i)
            s += w[i] == L'\\' ? '/' : static_cast<char>(w[i]);
        return s;
    }
};

// One run of the whole program while the simulator walks `plan`.
void RunProgram(const WalkPlan &plan, const std::wstring &routeFile)
{
    e2e::Program program;
    ASSERT_TRUE(program.Start());
    ASSERT_NE(nullptr, program.WaitForWindow());
    Simulator sim;
    EXPECT_TRUE(sim.Run(plan, routeFile)) << "run through run_serial_e2e.sh";
    program.Close();
    EXPECT_EQ(0, program.WaitForExit(30000));
}

// The step a recorded point was taken at: the nearest position of the walk.
int StepOf(const TourPointRecord &p, const std::vector<RoutePoint> &steps, double &metres)
{
    int best = -1;
    metres = 1e9;
    for (size_t i = 0; i < steps.size(); ++i) {
        const double d = GeoDistance(GeoPosition{p.latitude, p.longitude},
                                     GeoPosition{Units(steps[i].latitude), Units(steps[i].longitude)});
        if (d < metres) {
            metres = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// The events of one recording of the file: from its RecordingStart to its RecordingEnd.
struct Recording {
    std::vector<Event> points;
    int32_t endDistance = -1;
};

void ExpectTrackOfRun(const Recording &run, const WalkPlan &plan, const char *which)
{
    SCOPED_TRACE(which);
    const std::vector<RoutePoint> steps = plan.StepPositions();
    ASSERT_GE(run.points.size(), 10u);
    double metres = 0;
    for (size_t i = 0; i < run.points.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        const TourPointRecord &p = run.points[i].point;
        EXPECT_EQ(0, p.flags & static_cast<int32_t>(kPointNoSatellites)) << "no point without satellites";
        EXPECT_EQ(3u, (p.speedFixSats >> 16) & 0xFF) << "3-D fix";
        EXPECT_GT((p.speedFixSats >> 24) & 0xFF, 0u);
        const int step = StepOf(p, steps, metres);
        EXPECT_LT(metres, 1.0) << "on the walk";
        EXPECT_FALSE(step >= plan.noFixFrom && step < plan.noFixFrom + plan.noFixSteps)
            << "step " << step << " had no fix";
        // The rule between track points; the last one is the position at exit.
        if (i > 0 && i + 1 < run.points.size()) {
            const TourPointRecord &q = run.points[i - 1].point;
            EXPECT_TRUE(GeoDistance(q, p) >= kTrackDistance - 0.01 || p.time - q.time >= kTrackInterval)
                << GeoDistance(q, p) << " m in " << p.time - q.time << " s";
        }
    }
    const TourPointRecord &first = run.points.front().point;
    const TourPointRecord &last = run.points.back().point;
    EXPECT_LT(GeoDistance(first, GeoPosition{Units(plan.start.latitude), Units(plan.start.longitude)}), 1.0)
        << "the first fix is the start";
    const RoutePoint &end = plan.route.back();
    EXPECT_LT(GeoDistance(last, GeoPosition{Units(end.latitude), Units(end.longitude)}), 1.0)
        << "the last position is the end of the walk";
}

TEST(TrackRecording, TheOpenTourRecordsTheWalkAndTheNextStartContinuesIt)
{
    const char *bin = std::getenv("HALVERN_BIN");
    ASSERT_NE(bin, nullptr);
    const std::wstring folder = WinePath(bin) + L"\\..\\e2e_serial";
    const std::wstring tourFile = folder + L"\\track.TUR";
    const std::wstring routeFile = folder + L"\\track_route.txt";
    DeleteFileW(tourFile.c_str());

    // An L-shaped walk of 500 m, without a fix for 10 s on its first leg; then 200 m south.
    const RoutePoint start{48.1, 11.5};
    const RoutePoint corner{48.1 + 300 / kMetresPerDegree, 11.5};
    const RoutePoint end1{corner.latitude, 11.5 + 200 / (kMetresPerDegree * std::cos(corner.latitude * 3.14159265358979 / 180))};
    const RoutePoint end2{end1.latitude - 200 / kMetresPerDegree, end1.longitude};
    WalkPlan first{start, {corner, end1}, kHold + 20, 10};
    WalkPlan second{end1, {end2}};

    // The tour the user opened before: its file and "CurTour" with fresh counters.
    {
        MemoryStore none;
        SetTourSettings(&none);
        std::unique_ptr<OpenTour> tour = OpenTourFile(&GpsSnapshot(), tourFile, 0, kItemCacheList, nullptr);
        ASSERT_NE(L"&error", tour->item->name);
        e2e::DeleteSettings();
        e2e::WriteText(L"LAN", L"");
        e2e::WriteText(L"COM Port", L"COM6:");
        e2e::WriteDword(L"Baudrate", 4800);
        e2e::WriteDword(L"cfg5", 0);  // no position averaging: every point lies on the walk
        e2e::WriteDword(L"TrackDistance", kTrackDistance);
        e2e::WriteDword(L"TrackInterval", kTrackInterval);
        e2e::WriteText(L"CurTour", tourFile);
        e2e::WriteDword(L"TourPoint", 0);
        e2e::WriteDword(L"Duration", tour->state.startTime);
        e2e::WriteDword(L"Distance", 0);
        SetTourSettings(nullptr);
    }

    RunProgram(first, routeFile);
    DWORD distance = 0;
    ASSERT_TRUE(e2e::ReadDword(L"Distance", distance));
    std::wstring current;
    ASSERT_TRUE(e2e::ReadText(L"CurTour", current));
    EXPECT_EQ(tourFile, current) << "the tour stays open for the next start";
    RunProgram(second, routeFile);

    EventWalker walker(tourFile);
    ASSERT_EQ(1, Walk(&walker));
    // RecordingStart and Version of the file, of the first run and of the second run.
    std::vector<Recording> runs;
    std::vector<Event::Kind> outline;
    for (const Event &e : walker.events) {
        if (e.kind == Event::RecordingStart) {
            runs.emplace_back();
            outline.push_back(e.kind);
        } else if (e.kind == Event::RecordingEnd) {
            ASSERT_FALSE(runs.empty());
            runs.back().endDistance = e.a;
            outline.push_back(e.kind);
        } else if (e.kind == Event::Point) {
            ASSERT_FALSE(runs.empty());
            ASSERT_EQ(-1, runs.back().endDistance) << "a point after the end of its recording";
            runs.back().points.push_back(e);
        }
    }
    ASSERT_EQ(outline, (std::vector<Event::Kind>{Event::RecordingStart, Event::RecordingStart, Event::RecordingEnd,
                                                 Event::RecordingStart, Event::RecordingEnd}));
    ASSERT_EQ(3u, runs.size());
    EXPECT_TRUE(runs[0].points.empty());

    // The first run ends with its last position and RecordingEnd before the second starts.
    const std::vector<Event> &events = walker.events;
    for (size_t i = 0; i + 1 < events.size(); ++i)
        if (events[i].kind == Event::RecordingEnd && i + 2 < events.size()) {
            EXPECT_EQ(Event::Point, events[i - 1].kind) << "the last position before RecordingEnd";
            EXPECT_EQ(Event::RecordingStart, events[i + 1].kind);
        }
    ExpectTrackOfRun(runs[1], first, "first run");
    ExpectTrackOfRun(runs[2], second, "second run");

    const double walked1 = first.Length();
    const double walked2 = second.Length();
    std::printf("track: %zu and %zu points; walked %.1f m and %.1f m, counted %d m and %d m\n", runs[1].points.size(),
                runs[2].points.size(), walked1, walked2, runs[1].endDistance, runs[2].endDistance);
    EXPECT_NEAR(walked1, runs[1].endDistance, walked1 * 0.02) << "distance counter of the first run";
    EXPECT_EQ(distance, static_cast<DWORD>(runs[1].endDistance)) << "the stored counter";
    EXPECT_NEAR(walked1 + walked2, runs[2].endDistance, (walked1 + walked2) * 0.02)
        << "the second run counts on";
    ASSERT_TRUE(e2e::ReadDword(L"Distance", distance));
    EXPECT_EQ(distance, static_cast<DWORD>(runs[2].endDistance));
    e2e::DeleteSettings();
}

// The program killed again and again while it records: every point it recorded is in the file
// when it dies, every restart continues the file, and no point number is given twice.
TEST(TrackRecording, AKilledProgramLosesNoRecordedPoint)
{
    const char *bin = std::getenv("HALVERN_BIN");
    ASSERT_NE(bin, nullptr);
    const std::wstring folder = WinePath(bin) + L"\\..\\e2e_serial";
    const std::wstring tourFile = folder + L"\\killed.TUR";
    DeleteFileW(tourFile.c_str());
    {
        MemoryStore none;
        SetTourSettings(&none);
        std::unique_ptr<OpenTour> tour = OpenTourFile(&GpsSnapshot(), tourFile, 0, kItemCacheList, nullptr);
        ASSERT_NE(L"&error", tour->item->name);
        e2e::DeleteSettings();
        e2e::WriteText(L"LAN", L"");
        e2e::WriteText(L"COM Port", L"COM6:");
        e2e::WriteDword(L"Baudrate", 4800);
        e2e::WriteDword(L"cfg5", 0);
        e2e::WriteDword(L"TrackDistance", 1);
        e2e::WriteDword(L"TrackInterval", kTrackInterval);
        e2e::WriteText(L"CurTour", tourFile);
        e2e::WriteDword(L"TourPoint", 0);
        e2e::WriteDword(L"Duration", tour->state.startTime);
        e2e::WriteDword(L"Distance", 0);
        SetTourSettings(nullptr);
    }
    // The points of the file, per recording.
    auto recordings = [&] {
        EventWalker walker(tourFile);
        EXPECT_EQ(1, Walk(&walker));
        std::vector<std::vector<Event>> out;
        for (const Event &e : walker.events) {
            if (e.kind == Event::RecordingStart)
                out.emplace_back();
            else if (e.kind == Event::Point && !out.empty())
                out.back().push_back(e);
        }
        return out;
    };

    std::mt19937 random(22);
    std::uniform_int_distribution<int> stepsOf(5, 40);
    std::uniform_int_distribution<int> delayOf(0, 300);
    size_t recorded = 0;
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        // Each run walks a line of its own, north at 6 knots: every fix is a track point.
        WalkSettings walk;
        walk.latitude = 48.1 + 0.002 * run;
        walk.longitude = 11.5;
        walk.speedKnots = kKnots;
        walk.courseDegrees = 0;
        // A few steps standing first: sentences sent before the port is read are not the
        // recording's to keep, and the start is sent again.
        walk.holdSteps = 4;
        const int steps = walk.holdSteps + stepsOf(random);
        std::vector<RoutePoint> positions;
        {
            NmeaWalk w(walk);
            for (int i = 0; i < steps; ++i) {
                if (positions.empty() || positions.back().latitude != w.latitude())
                    positions.push_back({w.latitude(), w.longitude()});
                w.Step();
            }
        }
        e2e::Program program;
        ASSERT_TRUE(program.Start());
        ASSERT_NE(nullptr, program.WaitForWindow());
        wchar_t args[256];
        swprintf(args, 256,
                 L"--out COM7: --interval-ms 150 --lat %.7f --lon %.7f --speed %.1f --course 0 --hold %d --count %d",
                 walk.latitude, walk.longitude, kKnots, walk.holdSteps, steps);
        e2eenv::SimulatorProcess sim;
        ASSERT_TRUE(sim.Start(args));
        ASSERT_TRUE(sim.Finish(60000));
        // Until the point of the last fix is in the file (handed over, not synced), then the kill.
        const RoutePoint &lastStep = positions.back();
        bool landed = false;
        for (int waited = 0; waited < 20000 && !landed; waited += 20) {
            const auto now = recordings();
            landed = !now.empty() && !now.back().empty() &&
                     GeoDistance(now.back().back().point,
                                 GeoPosition{Units(lastStep.latitude), Units(lastStep.longitude)}) < 1.0;
            if (!landed)
                Sleep(20);
        }
        ASSERT_TRUE(landed) << "the last fix never reached the file";
        Sleep(static_cast<DWORD>(delayOf(random)));
        program.Kill();
        EXPECT_EQ(99, program.WaitForExit(5000));

        const auto after = recordings();
        ASSERT_FALSE(after.empty());
        const std::vector<Event> &points = after.back();
        ASSERT_EQ(positions.size(), points.size())
            << "every fix of the run is a point of the file; the first lies "
            << GeoDistance(points.front().point,
                           GeoPosition{Units(positions.front().latitude), Units(positions.front().longitude)})
            << " m from the start";
        for (size_t i = 0; i < points.size(); ++i)
            EXPECT_LT(GeoDistance(points[i].point,
                                  GeoPosition{Units(positions[i].latitude), Units(positions[i].longitude)}),
                      1.0)
                << "point " << i;
        recorded += points.size();
    }

    // A last start repairs and continues the file once more, and an exit ends it.
    {
        e2e::Program program;
        ASSERT_TRUE(program.Start());
        ASSERT_NE(nullptr, program.WaitForWindow());
        program.Close();
        EXPECT_EQ(0, program.WaitForExit(30000));
    }
    std::vector<int32_t> numbers;
    for (const auto &r : recordings())
        for (const Event &e : r)
            numbers.push_back(e.a & static_cast<int32_t>(kPointNumberMask));
    ASSERT_EQ(recorded, numbers.size()) << "no point lost at any restart";
    for (size_t i = 0; i < numbers.size(); ++i)
        EXPECT_EQ(static_cast<int32_t>(i), numbers[i]) << "numbers continue, none twice";
    std::printf("kills: %zu points in 10 runs, all kept\n", recorded);
    e2e::DeleteSettings();
}

}  // namespace
