// The night the clocks go back (2026-10-25, Berlin: 03:00 summer time becomes 02:00 winter
// time): the local hour from 02:00 to 03:00 exists twice. A recording across it is exported
// with UTC times that never run backwards, for its track points and its time marks.
//
// The test runs with TZ=Europe/Berlin (see CMakeLists.txt).
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/export/export_support.h"

using namespace exporttest;

namespace {

TourTime Night(int day, int hour, int minute)
{
    return TourTimeFromCalendar(2026, 10, day, hour, minute, 0);
}

struct NightPoint {
    const char *legend;
    TourTime local;   // as the recording stamps it
    bool mark;        // a time mark (key "0") at that moment, else a track point
    const char *utc;  // what the export must write
};

// In the order they were recorded.
const NightPoint kNight[] = {
    {"summer time", Night(25, 1, 50), false, "2026-10-24T23:50:00Z"},
    {"first pass 02:10", Night(25, 2, 10), false, "2026-10-25T00:10:00Z"},
    {"first pass 02:50", Night(25, 2, 50), false, "2026-10-25T00:50:00Z"},
    {"mark in the first pass", Night(25, 2, 50), true, "2026-10-25T00:50:00Z"},
    // The clock has gone back: the earlier reading would step back, so the later one.
    {"second pass 02:10", Night(25, 2, 10), false, "2026-10-25T01:10:00Z"},
    {"mark in the second pass", Night(25, 2, 10), true, "2026-10-25T01:10:00Z"},
    {"second pass 02:50", Night(25, 2, 50), false, "2026-10-25T01:50:00Z"},
    {"winter time", Night(25, 3, 10), false, "2026-10-25T02:10:00Z"},
};

// What is between the tags, every time, in file order.
std::vector<std::string> Between(const std::string &text, const std::string &open, const std::string &close)
{
    std::vector<std::string> out;
    for (size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const size_t start = at + open.size();
        const size_t end = text.find(close, start);
        if (end == std::string::npos)
            break;
        out.push_back(text.substr(start, end - start));
    }
    return out;
}

TEST_F(ExportFixture, AutumnNightRecordingNeverRunsBackwardsInUtc)
{
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    ASSERT_EQ(zone.Bias, -60) << "the test expects Berlin time (TZ=Europe/Berlin)";

    // Recorded from the receiver: FixInfo and TimeMark before the first point.
    TourImage image = tourtest::NewImage();
    image.AddWordRecord(kTagTimeMark, static_cast<int32_t>(kNight[0].local));
    image.AddWordRecord(kTagFixInfo, 3);
    int32_t number = 1;
    // Waypoints come first in the file, then the track.
    std::vector<std::string> marks, track;
    for (const NightPoint &p : kNight) {
        const TourPointRecord r = tourtest::MakePoint(number, 20202186 + 1000 * number, 84015000, 50000, p.local);
        ++number;
        if (p.mark) {
            AddCodedPoi(image, r, kSymbolDatemark, L"", L"", static_cast<int32_t>(p.local));
            marks.push_back(std::string(p.utc) + " (" + p.legend + ")");
        } else {
            image.AddPoint(r);
            track.push_back(std::string(p.utc) + " (" + p.legend + ")");
        }
    }
    std::vector<std::string> expected = marks;
    expected.insert(expected.end(), track.begin(), track.end());
    image.StoreBox();
    auto tour = Tour(image, L"Night", L"Night");

    for (const char version : {'0', '1'}) {
        SCOPED_TRACE(std::string("GPX 1.") + version);
        GetExportOptions().gpxVersion = version;
        { TourParserGPXExport w(out, tour.get()); }
        const std::string gpx = ReadText(out + L"Night.GPX");
        const std::vector<std::string> times = Between(gpx, "<time>", "</time>");
        ASSERT_EQ(times.size(), expected.size()) << gpx;
        for (size_t i = 0; i < times.size(); ++i)
            EXPECT_EQ(times[i], expected[i].substr(0, times[i].size())) << expected[i];
    }
}

// The rule on single times: the earlier reading of the repeated hour, unless it would come
// before the time before it; times outside that hour have one reading whatever came before.
TEST(LocalToUtcTest, RepeatedHourResolvesForward)
{
    TIME_ZONE_INFORMATION zone{};
    GetTimeZoneInformation(&zone);
    ASSERT_EQ(zone.Bias, -60) << "the test expects Berlin time (TZ=Europe/Berlin)";
    const struct {
        const char *legend;
        TourTime local, notBefore, utc;
    } cases[] = {
        {"repeated hour, nothing before", Night(25, 2, 30), 0, Night(25, 0, 30)},
        {"repeated hour after its first reading", Night(25, 2, 30), Night(25, 0, 30), Night(25, 0, 30)},
        {"repeated hour after the first pass", Night(25, 2, 30), Night(25, 0, 50), Night(25, 1, 30)},
        {"repeated hour after the change", Night(25, 2, 0), Night(25, 1, 0), Night(25, 1, 0)},
        {"before the hour", Night(25, 1, 59), Night(25, 1, 30), Night(24, 23, 59)},
        {"after the hour", Night(25, 3, 0), Night(25, 1, 30), Night(25, 2, 0)},
        {"a summer day", Night(24, 2, 30), Night(24, 1, 0), Night(24, 0, 30)},
        {"no time stays none", kNoTime, Night(25, 1, 0), kNoTime},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalToUtc(c.local, c.notBefore), c.utc) << c.legend;
}

}  // namespace
