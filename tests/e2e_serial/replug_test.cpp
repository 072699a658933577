// The receiver's plug pulled while the whole program records into its open tour, and put back
// in: with automatic reconnection on, the program opens the port again, a fast second walk goes
// into the same recording, and the exit 3 s after its last sentence ends the tour at that
// walk's last GGA. run_replug_e2e.sh owns the pty pair and replaces it when asked.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "geo/geo_distance.h"
#include "gps/nmea_walk.h"
#include "gps/receiver_slot.h"
#include "tests/e2e/program.h"
#include "tests/e2e_serial/e2e_env.h"
#include "tests/gps/nmea_test_support.h"
#include "tests/recording/recording_support.h"
#include "tours/open_tour.h"

using namespace rectest;

namespace {

constexpr uint32_t kTrackDistance = 10;  // metres: at 6 knots a track point every fourth fix
constexpr uint32_t kTrackInterval = 60;  // seconds: longer than the whole test
constexpr int kIntervalMs = 40;          // 25 fixes a second
constexpr uint32_t kDefaultViewFlags = 0x65800;  // the program's own, with the views it shows

std::wstring Folder()
{
    return e2eenv::Wide(std::getenv("HALVERN_REPLUG"));
}

bool Exists(const std::wstring &path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Waits up to `timeoutMs` for `done`, looking every 20 ms.
template <class Condition>
bool WaitFor(Condition done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        Sleep(20);
    }
    return true;
}

// The simulator's arguments for a walk north at 6 knots from `walk`.
std::wstring WalkArguments(const WalkSettings &walk, int count)
{
    wchar_t args[256];
    swprintf(args, 256, L"--out COM7: --interval-ms %d --lat %.7f --lon %.7f --speed %.1f --course %.1f --count %d",
             kIntervalMs, walk.latitude, walk.longitude, walk.speedKnots, walk.courseDegrees, count);
    return args;
}

WalkSettings WalkFrom(double latitude)
{
    WalkSettings walk;
    walk.latitude = latitude;
    walk.longitude = 11.5;
    walk.speedKnots = 6.0;
    walk.courseDegrees = 0;
    return walk;
}

// The points of the file's last recording so far (none when there is no recording).
std::vector<Event> LastRecording(const std::wstring &file)
{
    EventWalker walker(file);
    Walk(&walker);
    std::vector<Event> points;
    for (const Event &e : walker.events) {
        if (e.kind == Event::RecordingStart)
            points.clear();
        else if (e.kind == Event::Point)
            points.push_back(e);
    }
    return points;
}

TEST(Replug, TheExitAfterAReconnectionEndsTheTourAtTheLastGgaOfTheSecondWalk)
{
    ASSERT_FALSE(Folder().empty()) << "run through run_replug_e2e.sh";
    const std::wstring tourFile = Folder() + L"\\replug.TUR";
    const std::wstring unplug = Folder() + L"\\unplug";
    const std::wstring unplugged = Folder() + L"\\unplugged";
    const std::wstring replugged = Folder() + L"\\replugged";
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
        e2e::WriteDword(L"cfg4", kDefaultViewFlags | opt::kViewAutoReconnect);
        e2e::WriteDword(L"cfg5", 0);  // no position averaging: a point is a GGA's own position
        e2e::WriteDword(L"TrackDistance", kTrackDistance);
        e2e::WriteDword(L"TrackInterval", kTrackInterval);
        e2e::WriteText(L"CurTour", tourFile);
        e2e::WriteDword(L"TourPoint", 0);
        e2e::WriteDword(L"Duration", tour->state.startTime);
        e2e::WriteDword(L"Distance", 0);
        SetTourSettings(nullptr);
    }

    e2e::Program program;
    ASSERT_TRUE(program.Start());
    ASSERT_NE(nullptr, program.WaitForWindow());

    // The first walk goes on until the plug is pulled; a few of its points are in the file by then.
    const WalkSettings first = WalkFrom(48.1);
    {
        e2eenv::SimulatorProcess walk;
        ASSERT_TRUE(walk.Start(WalkArguments(first, 0)));
        ASSERT_TRUE(WaitFor([&] { return LastRecording(tourFile).size() >= 3; }, 20000))
            << "the first walk never reached the tour";
        HANDLE request = CreateFileW(unplug.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, request);
        CloseHandle(request);
        ASSERT_TRUE(WaitFor([&] { return Exists(unplugged); }, 10000)) << "the pty pair was not replaced";
        // Its port went away under it.
        EXPECT_TRUE(walk.Finish(10000));
    }
    // The new pair's simulator end appears once the program has opened the receiver's end again.
    ASSERT_TRUE(WaitFor([&] { return Exists(replugged); }, 60000)) << "no reconnection";
    const size_t firstPoints = LastRecording(tourFile).size();

    // The second walk, and where its last GGA puts the program: the same sentences through the
    // parser with the program's settings.
    const WalkSettings second = WalkFrom(48.11);
    const int steps = 63;  // read from its first fix on, the last one is no track point of its own
    NmeaSettings settings;
    settings.infoBarOptions = 0;
    ParserFixture parser(settings);
    {
        NmeaWalk walk(second);
        for (int i = 0; i < steps; ++i)
            for (std::string sentence : walk.Step()) {
                while (!sentence.empty() && (sentence.back() == '\n' || sentence.back() == '\r'))
                    sentence.pop_back();
                parser.Feed(sentence);
            }
    }
    const GpsFix &lastGga = parser.fix();
    ASSERT_NE(0, lastGga.position.latitude);
    ASSERT_EQ(lastGga.position.latitude, lastGga.smoothedLatitude) << "no averaging";
    {
        e2eenv::SimulatorProcess walk;
        ASSERT_TRUE(walk.Start(WalkArguments(second, steps)));
        ASSERT_TRUE(walk.Finish(30000)) << "the second walk was not sent whole";
    }
    Sleep(3000);  // the scenario's pause between the last sentence and the exit
    program.Close();
    EXPECT_EQ(0, program.WaitForExit(30000));

    EventWalker walker(tourFile);
    ASSERT_EQ(1, Walk(&walker));
    // The file's own start, then one recording over both walks: the replug starts none.
    std::vector<Event::Kind> outline;
    for (const Event &e : walker.events)
        if (e.kind == Event::RecordingStart || e.kind == Event::RecordingEnd)
            outline.push_back(e.kind);
    EXPECT_EQ(outline, (std::vector<Event::Kind>{Event::RecordingStart, Event::RecordingStart, Event::RecordingEnd}));
    ASSERT_EQ(Event::RecordingEnd, walker.events.back().kind);
    const std::vector<Event> points = LastRecording(tourFile);
    // The first walk's points, then the second's (it starts north of where the first ended).
    ASSERT_GE(points.size(), firstPoints + 10) << "the second walk went into the same recording";
    const int32_t secondStart = static_cast<int32_t>(second.latitude * 1745329.2519943295) - 100;
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(i >= firstPoints, points[i].point.latitude >= secondStart) << "point " << i;
    ASSERT_EQ(Event::Point, walker.events[walker.events.size() - 2].kind) << "the last point before its end";
    const TourPointRecord &last = points.back().point;
    EXPECT_EQ(lastGga.smoothedLatitude, last.latitude) << "the exact last GGA";
    EXPECT_EQ(lastGga.smoothedLongitude, last.longitude) << "the exact last GGA";
    std::printf("replug: %zu points before the replug, %zu after\n", firstPoints, points.size() - firstPoints);
    e2e::DeleteSettings();
}

}  // namespace
