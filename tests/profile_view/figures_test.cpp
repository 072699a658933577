// The profile's figures from generated tracks: distance, heights, gaps, ascent and descent with
// noise, and the axis steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tours/tour_types.h"
#include "views/profile_figures.h"

namespace {

// 10 m northwards per point (1e-8 rad), near Ulm.
constexpr int32_t kStep = 157;
// Angles are in units of 1e-8 rad: 84470000 is 0.8447 rad, about 48.4 degrees north, and 17438000
// is about 10 degrees east.
constexpr int32_t kStartLat = 84470000;
constexpr int32_t kStartLon = 17438000;

// Uniform noise in [-amplitude, amplitude] metres, the same on every run.
class Noise {
public:
    // A linear congruential generator that relies on unsigned wrap-around. The shift drops the low
    // bits, which repeat after short periods; the remainder 0..20000 is then mapped to -1.0..1.0
    // and scaled.
    double operator()(double amplitude)
    {
        state_ = state_ * 1103515245u + 12345u;
        return ((state_ >> 8) % 20001 / 10000.0 - 1.0) * amplitude;
    }

private:
    uint32_t state_ = 7;
};

// Builds a straight track northwards, one kStep per point, with the height in metres that the
// callback gives for each index. NaN from the callback makes a point without altitude.
std::vector<ProfilePoint> Track(int count, const std::function<double(int)> &height)
{
    std::vector<ProfilePoint> points;
    for (int i = 0; i < count; ++i) {
        const double h = height(i);
        // Altitudes are stored in whole centimetres, so 104.9 m becomes 10490. Rounding matters
        // because the product may fall just below the whole number, and a plain cast would then
        // lose a centimetre.
        const int32_t altitude = std::isnan(h) ? kNoAltitude : static_cast<int32_t>(std::lround(h * 100.0));
        points.push_back({kStartLat + i * kStep, kStartLon, altitude, false});
    }
    return points;
}

// Counts the drawn stretches by their first samples: a sample with a height that is not joined to
// the one before it opens a new stretch.
int Runs(const ProfileFigures &f)
{
    int runs = 0;
    for (const ProfileSample &s : f.samples)
        if (s.hasHeight && !s.joined)
            ++runs;
    return runs;
}

// A track and the figures expected from it. Noisy tracks get a range for each figure, exact ones
// the same value as minimum and maximum. The entries are filled by position, so the order of the
// fields matters.
struct TrackCase {
    const char *name;
    std::function<std::vector<ProfilePoint>()> make;
    double ascentMin, ascentMax;
    double descentMin, descentMax;
    double highestMin, highestMax;
    double lowestMin, lowestMax;
    int runs;           // stretches drawn as one line each
    int withoutHeight;  // samples drawn as gap
};

// GoogleTest finds this overload by the argument's type and prints the case's name instead of its
// raw bytes.
void PrintTo(const TrackCase &c, std::ostream *os)
{
    *os << c.name;
}

const double kNaN = std::nan("");

// The two swing cases fix the band at 5 m: swings of 4.9 m count nothing, while 100, 105, 100,
// 105, 100 gives two climbs and two descents of 5 m, so 10 each. In the gap case points 30-49 and
// 70-74 have no height, 25 in all, yet the climb across the gaps still counts towards the 100 m.
const TrackCase kTracks[] = {
    {"FlatWithNoise",
     [] {
         Noise n;
         return Track(300, [&](int) { return 400.0 + n(2.0); });
     },
     0, 0, 0, 0, 398, 402, 398, 402, 1, 0},
    {"OneClimbWithNoise",
     [] {
         Noise n;
         // The climb is 100 m and each end may be off by 1.5 m, hence 97 to 103 for the ascent.
         return Track(101, [&](int i) { return 400.0 + i + n(1.5); });
     },
     97, 103, 0, 0, 498.5, 501.5, 398.5, 401.5, 1, 0},
    {"ClimbThenDescent",
     [] {
         Noise n;
         return Track(161, [&](int i) { return (i <= 100 ? 400.0 + i : 500.0 - (i - 100)) + n(1.0); });
     },
     98, 102, 58, 62, 499, 501, 399, 401, 1, 0},
    {"GapsWithoutAltitude",
     [] { return Track(101, [](int i) { return (i >= 30 && i < 50) || (i >= 70 && i < 75) ? kNaN : 400.0 + i; }); },
     100, 100, 0, 0, 500, 500, 400, 400, 3, 25},
    {"NoHeightsAtAll", [] { return Track(20, [](int) { return kNaN; }); }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20},
    {"SwingsBelowTheBand", [] { return Track(40, [](int i) { return i % 2 ? 104.9 : 100.0; }); }, 0, 0, 0, 0, 104.9,
     104.9, 100, 100, 1, 0},
    {"SwingsOfTheBand", [] { return Track(5, [](int i) { return i % 2 ? 105.0 : 100.0; }); }, 10, 10, 10, 10, 105, 105,
     100, 100, 1, 0},
    // A steady climb in 1 m steps counts in full, not in steps of the band.
    {"SmallStepsOfASteadyClimb", [] { return Track(23, [](int i) { return 200.0 + i; }); }, 22, 22, 0, 0, 222, 222, 200,
     200, 1, 0},
    {"SecondRecordingIsNotJoined",
     [] {
         auto points = Track(20, [](int i) { return 300.0 + i; });
         // The new segment breaks the line into two runs, but the metre climbed between points 9
         // and 10 still counts: 319 - 300 = 19.
         points[10].segmentStart = true;
         return points;
     },
     19, 19, 0, 0, 319, 319, 300, 300, 2, 0},
};

class ProfileTracks : public ::testing::TestWithParam<TrackCase> {};

TEST_P(ProfileTracks, Figures)
{
    const TrackCase &c = GetParam();
    const std::vector<ProfilePoint> points = c.make();
    const ProfileFigures f = ComputeProfile(points);
    ASSERT_EQ(points.size(), f.samples.size());
    // Needs at least one point, as the unsigned size would wrap at zero. Stretches without heights
    // and segment starts count towards the distance too. The tolerance is 0.3 % plus 1 cm, so 3.01
    // m for 101 points.
    const double expected = 10.0 * static_cast<double>(points.size() - 1);
    EXPECT_NEAR(expected, f.totalDistance, 0.003 * expected + 0.01);
    EXPECT_DOUBLE_EQ(f.totalDistance, f.samples.back().distance);
    EXPECT_GE(f.ascent, c.ascentMin - 1e-9);
    EXPECT_LE(f.ascent, c.ascentMax + 1e-9);
    EXPECT_GE(f.descent, c.descentMin - 1e-9);
    EXPECT_LE(f.descent, c.descentMax + 1e-9);
    EXPECT_EQ(c.runs, Runs(f));
    int without = 0;
    for (const ProfileSample &s : f.samples)
        without += s.hasHeight ? 0 : 1;
    EXPECT_EQ(c.withoutHeight, without);
    // Without heights both indices are -1, so the test has to end before they are used to read
    // samples.
    if (c.runs == 0) {
        EXPECT_FALSE(f.hasHeights);
        EXPECT_EQ(-1, f.highest);
        EXPECT_EQ(-1, f.lowest);
        return;
    }
    ASSERT_TRUE(f.hasHeights);
    ASSERT_GE(f.highest, 0);
    ASSERT_GE(f.lowest, 0);
    const double highest = f.samples[f.highest].height, lowest = f.samples[f.lowest].height;
    EXPECT_GE(highest, c.highestMin - 1e-9);
    EXPECT_LE(highest, c.highestMax + 1e-9);
    EXPECT_GE(lowest, c.lowestMin - 1e-9);
    EXPECT_LE(lowest, c.lowestMax + 1e-9);
    for (const ProfileSample &s : f.samples)
        if (s.hasHeight) {
            EXPECT_LE(s.height, highest);
            EXPECT_GE(s.height, lowest);
        }
}

INSTANTIATE_TEST_SUITE_P(Generated, ProfileTracks, ::testing::ValuesIn(kTracks),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ProfileFigures, GapsEndTheLineAndTheNextHeightStartsAnother)
{
    // Sample 5 is the first with a height after the gap and so is not joined, just like sample 0,
    // which has nothing before it.
    const auto points = Track(8, [](int i) { return i == 3 || i == 4 ? kNaN : 100.0 + i; });
    const ProfileFigures f = ComputeProfile(points);
    const bool joined[] = {false, true, true, false, false, false, true, true};
    for (size_t i = 0; i < f.samples.size(); ++i)
        EXPECT_EQ(joined[i], f.samples[i].joined) << i;
}

TEST(ProfileFigures, EmptyAndSinglePointTracks)
{
    const ProfileFigures none = ComputeProfile({});
    EXPECT_TRUE(none.samples.empty());
    EXPECT_FALSE(none.hasHeights);
    EXPECT_EQ(-1, NearestSample(none, kStartLat, kStartLon));

    const ProfileFigures one = ComputeProfile(Track(1, [](int) { return 512.0; }));
    ASSERT_EQ(1u, one.samples.size());
    EXPECT_EQ(0, one.highest);
    EXPECT_EQ(0, one.lowest);
    EXPECT_EQ(0.0, one.totalDistance);
    EXPECT_EQ(0.0, one.ascent);
}

TEST(ProfileFigures, NearestSampleIsTheClosestPoint)
{
    const ProfileFigures f = ComputeProfile(Track(50, [](int i) { return 100.0 + i; }));
    EXPECT_EQ(0, NearestSample(f, kStartLat - 1000, kStartLon));
    EXPECT_EQ(49, NearestSample(f, kStartLat + 100 * kStep, kStartLon));
    // The point lies 40 of 157 units past point 20, nearer to it than to point 21. The offset to
    // the east is the same for the whole track and does not change the choice.
    EXPECT_EQ(20, NearestSample(f, kStartLat + 20 * kStep + 40, kStartLon + 300));
}

struct AxisCase {
    const char *name;
    double minimum, maximum;
    int maxTicks;
    double lo, hi, step;
};

// The step grows until the widened range fits the tick limit. For 398..502 a step of 20 would need
// 380..520, seven steps, so 50 is taken with four. For 5..14.9 with one tick, a step of 10 would
// need two steps from 0 to 20, so the step becomes 20.
const AxisCase kAxes[] = {
    {"KilometresOfAWalk", 0.0, 2.37, 5, 0.0, 2.5, 0.5},
    {"HeightsOfAHill", 398.0, 502.0, 5, 350.0, 550.0, 50.0},
    {"OneHeight", 5.0, 5.0, 4, 4.0, 6.0, 0.5},
    {"FeetOfAMountain", 1210.0, 9480.0, 8, 0.0, 10000.0, 2000.0},
    {"BelowSeaLevel", -12.0, 3.0, 4, -15.0, 5.0, 5.0},
    {"NoRoomForTicks", 0.0, 7.0, 0, 0.0, 10.0, 10.0},
    {"OneTickAcrossABoundary", 5.0, 14.9, 1, 0.0, 20.0, 20.0},
};

class ProfileAxes : public ::testing::TestWithParam<AxisCase> {};

TEST_P(ProfileAxes, NiceSteps)
{
    const AxisCase &c = GetParam();
    const ProfileAxis a = NiceAxis(c.minimum, c.maximum, c.maxTicks);
    EXPECT_DOUBLE_EQ(c.lo, a.lo);
    EXPECT_DOUBLE_EQ(c.hi, a.hi);
    EXPECT_DOUBLE_EQ(c.step, a.step);
    EXPECT_LE(a.lo, c.minimum);
    EXPECT_GE(a.hi, c.maximum);
    // maxTicks limits the number of steps, not of labels. A limit of 0 still allows one step, and
    // rounding absorbs an inexact quotient.
    EXPECT_LE(std::lround((a.hi - a.lo) / a.step), std::max(1, c.maxTicks));
}

INSTANTIATE_TEST_SUITE_P(Ranges, ProfileAxes, ::testing::ValuesIn(kAxes),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ProfileFigures, UnitsFollowTheDistanceSetting)
{
    const ProfileUnits metric = UnitsOfSystem(0), imperial = UnitsOfSystem(1), nautical = UnitsOfSystem(2);
    EXPECT_EQ(std::wstring(L"km"), metric.distanceName);
    EXPECT_EQ(std::wstring(L"m"), metric.heightName);
    EXPECT_EQ(std::wstring(L"mi"), imperial.distanceName);
    EXPECT_EQ(std::wstring(L"ft"), imperial.heightName);
    EXPECT_DOUBLE_EQ(1609.344, imperial.metresPerDistanceUnit);
    EXPECT_EQ(std::wstring(L"nm"), nautical.distanceName);
    EXPECT_DOUBLE_EQ(1852.0, nautical.metresPerDistanceUnit);
    EXPECT_DOUBLE_EQ(0.3048, nautical.metresPerHeightUnit);
    // A value past the three known systems gives the nautical units.
    EXPECT_EQ(std::wstring(L"nm"), UnitsOfSystem(3).distanceName);
}

}  // namespace
