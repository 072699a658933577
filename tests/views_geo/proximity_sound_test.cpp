// The proximity sound, driven tick by tick: the timers are recorded, never run.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "views/proximity_sound.h"

namespace {

class Sound : public testing::Test {
protected:
    Sound()
        : sound({[this](unsigned id, unsigned period) { timers[id] = period; starts.push_back({id, period}); },
                 [this](unsigned id) { timers.erase(id); stops.push_back(id); },
                 [this](const std::wstring &path) {
                     played.push_back(path);
                     return path != L"missing.wav";
                 },
                 [this] { return distance; }, [this] { return point; }, [] { return std::wstring(L"default.wav"); }})
    {
    }

    // Enters `metres` as a GPS event would.
    void At(uint32_t metres, bool on = true)
    {
        distance = metres;
        sound.Update(metres, on);
    }
    // Runs the tick of every running timer once, like WM_TIMER would.
    void TickAll()
    {
        const auto running = timers;
        for (const auto &t : running)
            sound.Tick(t.first);
    }
    // Counts the sounds of `id` over `ms` of timer periods (each tick jumps to the next).
    int SoundsWithin(unsigned id, unsigned ms)
    {
        const size_t before = played.size();
        unsigned elapsed = 0;
        while (timers.count(id) && elapsed + timers[id] <= ms) {
            elapsed += timers[id];
            sound.Tick(id);
        }
        return static_cast<int>(played.size() - before);
    }

    uint32_t distance = 1000;
    std::wstring point = L"point.wav";
    std::map<unsigned, unsigned> timers;
    std::vector<std::pair<unsigned, unsigned>> starts;
    std::vector<unsigned> stops;
    std::vector<std::wstring> played;
    ProximitySound sound;
};

}  // namespace

TEST_F(Sound, EnteringABandStartsItsBurstAtOnce)
{
    struct Case {
        uint32_t metres;
        unsigned timer;
    } cases[] = {{95, 200}, {100, 200}, {105, 200}, {45, 201}, {55, 201}, {10, 202}, {20, 202}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.metres);
        ProximitySound fresh({[this](unsigned id, unsigned p) { timers[id] = p; }, [](unsigned) {},
                              [](const std::wstring &) { return true; }, [] { return 0u; },
                              [] { return std::wstring(); }, [] { return std::wstring(); }});
        timers.clear();
        fresh.Update(c.metres, true);
        ASSERT_EQ(timers.size(), 1u);
        EXPECT_EQ(timers.begin()->first, c.timer);
        EXPECT_EQ(timers.begin()->second, 1u);
        EXPECT_TRUE(fresh.Band(c.timer)->active);
    }
}

TEST_F(Sound, OutsideTheBandsNothingStarts)
{
    for (uint32_t m : {0u, 9u, 21u, 44u, 56u, 94u, 106u, 5000u})
        At(m);
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(played.empty());
}

TEST_F(Sound, BurstsAndPausesOfEachBand)
{
    struct Case {
        uint32_t metres;
        unsigned timer;
        std::vector<unsigned> periods;  // after the first 1 ms tick, one burst and the next start
    } cases[] = {
        {100, 200, {10000, 10000}},
        {50, 201, {1000, 9000, 1000}},
        {15, 202, {1000, 1000, 8000, 1000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.metres);
        starts.clear();
        played.clear();
        At(c.metres);
        for (size_t i = 0; i < c.periods.size(); ++i)
            sound.Tick(c.timer);
        ASSERT_EQ(starts.size(), c.periods.size() + 1);
        EXPECT_EQ(starts[0], std::make_pair(c.timer, 1u));
        for (size_t i = 0; i < c.periods.size(); ++i)
            EXPECT_EQ(starts[i + 1], std::make_pair(c.timer, c.periods[i])) << i;
        EXPECT_EQ(played.size(), c.periods.size());
        At(1000, false);
    }
}

TEST_F(Sound, SoundsPerTenSecondsInEachBand)
{
    At(100);
    EXPECT_EQ(SoundsWithin(200, 10001), 2);  // at 1 ms and 10001 ms
    At(1000, false);
    At(50);
    EXPECT_EQ(SoundsWithin(201, 1 + 1000 + 9000 - 1), 2);
    At(1000, false);
    At(15);
    EXPECT_EQ(SoundsWithin(202, 1 + 1000 + 1000 + 8000 - 1), 3);
}

TEST_F(Sound, AnActiveBandIsNotRestartedByTheNextFix)
{
    At(100);
    sound.Tick(200);
    At(101);
    At(99);
    EXPECT_EQ(starts.size(), 2u);  // the 1 ms start and the pause after the one-sound burst
}

TEST_F(Sound, LeavingABandStopsItAtItsNextTick)
{
    At(50);
    sound.Tick(201);
    sound.Tick(201);  // burst done, 9 s pause
    ASSERT_EQ(played.size(), 2u);
    At(40);  // walked on, between the bands
    EXPECT_TRUE(timers.count(201));
    sound.Tick(201);
    EXPECT_FALSE(timers.count(201));
    EXPECT_FALSE(sound.Band(201)->active);
    EXPECT_EQ(played.size(), 2u);
    // Back in the band later: a new burst starts.
    At(50);
    EXPECT_EQ(timers[201], 1u);
}

TEST_F(Sound, ABurstIsFinishedEvenAfterLeaving)
{
    At(15);
    sound.Tick(202);
    At(25);
    sound.Tick(202);
    sound.Tick(202);
    EXPECT_EQ(played.size(), 3u);
    sound.Tick(202);
    EXPECT_FALSE(timers.count(202));
}

TEST_F(Sound, WithTheOptionOffNoTimerRuns)
{
    At(100, false);
    At(50, false);
    At(15, false);
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(timers.empty());
    // Switching it off while a band sounds stops all three.
    stops.clear();
    At(100);
    At(1000, false);
    EXPECT_TRUE(timers.empty());
    EXPECT_EQ(stops, (std::vector<unsigned>{200, 201, 202}));
    // And on again inside the band: it starts anew rather than staying marked as sounding.
    At(100);
    EXPECT_EQ(timers[200], 1u);
}

TEST_F(Sound, PointSoundFirstDefaultWhenItFails)
{
    At(100);
    sound.Tick(200);
    ASSERT_EQ(played, (std::vector<std::wstring>{L"point.wav"}));
    point = L"missing.wav";
    sound.Tick(200);
    EXPECT_EQ(played, (std::vector<std::wstring>{L"point.wav", L"missing.wav", L"default.wav"}));
}

TEST(ProximityTimers, TheThreeIdsOfTheMainWindow)
{
    EXPECT_FALSE(IsProximityTimer(1));
    EXPECT_FALSE(IsProximityTimer(199));
    EXPECT_TRUE(IsProximityTimer(200));
    EXPECT_TRUE(IsProximityTimer(201));
    EXPECT_TRUE(IsProximityTimer(202));
    EXPECT_FALSE(IsProximityTimer(203));
}
