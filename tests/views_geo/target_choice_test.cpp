// The automatic choice of the next target and the texts it gives the guidance.
#include <gtest/gtest.h>

#include <cmath>

#include "views/roadbook.h"
#include "views/target_choice.h"

namespace {

// Coordinates are radians times 1e8. One degree is about 1,745,329 units, and 180 degrees gives
// 314,159,265, which still fits an int32_t.
constexpr double kUnitsPerDegree = 3.14159265358979323846 / 180.0 * 1e8;
// Derived from an earth radius of 6,378,137 m: one metre along a meridian is about 15.68 units, so
// 100 m is 1568 units.
constexpr double kUnitsPerMetre = 1e8 / 6378137.0;

int32_t Units(double degrees)
{
    return static_cast<int32_t>(std::lround(degrees * kUnitsPerDegree));
}

// Holds for north-south distances. An eastward distance has to be divided by the cosine of the
// latitude afterwards, as Fill and MoveTo do.
int32_t Metres(double m)
{
    return static_cast<int32_t>(std::lround(m * kUnitsPerMetre));
}

// The start lies away from longitude zero on purpose, since a reference longitude of zero makes
// the choice skip the entries.
const int32_t kLat = Units(48.5);
const int32_t kLon = Units(12.3);

// A null symbol or description leaves that field of the entry unset, which is not the same as
// setting an empty text.
struct Waypoint {
    double north, east;  // metres from the start position
    const char *symbol = nullptr;
    const wchar_t *description = nullptr;
};

// A target list in the given order; the reference position is at the start position.
class TargetList : public testing::Test {
protected:
    // Appends to what the list already holds, so a second call continues the indices. It also puts
    // the reference back to the start position, undoing an earlier move.
    void Fill(std::initializer_list<Waypoint> points)
    {
        for (const Waypoint &w : points) {
            auto *e = new RoadbookEntry;
            e->position.latitude = kLat + Metres(w.north);
            // Meridians converge, so a metre to the east covers more longitude than a metre to the
            // north covers latitude. At 48.5 degrees the cosine is about 0.6626: 600 m is 9407
            // units northward, but 14196 units of longitude.
            e->position.longitude = kLon + static_cast<int32_t>(Metres(w.east) / std::cos(48.5 * 3.14159265358979 / 180));
            e->position.altitude = 51200;
            if (w.symbol)
                e->symbolName = w.symbol;
            if (w.description)
                e->description = w.description;
            AppendRoadbookEntry(list, e);
        }
        list.referencePosition.latitude = kLat;
        list.referencePosition.longitude = kLon;
    }
    // Moves to (north, east) metres from the start position and chooses.
    int MoveTo(double north, double east = 0)
    {
        // A fresh result keeps an index or text of the previous move from passing for this one's.
        // The list is not reset: its reference position carries over from move to move.
        result = TargetChoice{};
        // ChooseNextTarget takes the longitude before the latitude, the reverse of MoveTo's own
        // order.
        ChooseNextTarget(list, kLon + static_cast<int32_t>(Metres(east) / std::cos(48.5 * 3.14159265358979 / 180)),
                         kLat + Metres(north), L"Dest: ", options, result);
        return result.index;
    }

    RoadbookList list;
    // The last value is the time that comes back in the reference position after a choice.
    TargetChoiceOptions options{{}, false, L"C:\\Halvern\\", 1234};
    TargetChoice result;
};

}  // namespace

TEST_F(TargetList, EmptyListChoosesNothingAndKeepsTheReference)
{
    list.referencePosition.latitude = 7;
    list.referencePosition.longitude = 9;
    EXPECT_EQ(MoveTo(500), -1);
    EXPECT_EQ(list.referencePosition.latitude, 7);
    EXPECT_EQ(list.referencePosition.longitude, 9);
}

TEST_F(TargetList, FirstChoiceAfterAResetIsTheNearestEntry)
{
    // The distances are 900, 300 and 600 m, so the entry at index 1 is the nearest.
    Fill({{900, 0}, {-300, 0}, {0, 600}});
    // After a reset no approach is needed: MoveTo(0) does not move at all, and an entry is still
    // chosen.
    ResetReferencePosition(list);
    EXPECT_EQ(MoveTo(0), 1);
    EXPECT_EQ(result.destination.latitude, list.head->next->position.latitude);
    EXPECT_EQ(result.destination.altitude, 51200);
    EXPECT_EQ(list.lastChoice, 1);
    // The reference has moved to where the user is.
    EXPECT_EQ(list.referencePosition.latitude, kLat);
    EXPECT_EQ(list.referencePosition.longitude, kLon);
    EXPECT_EQ(list.referencePosition.altitude, kNoAltitude);
    EXPECT_EQ(list.referencePosition.time, 1234u);
}

TEST_F(TargetList, ApproachingChoosesTheEntryAheadNotTheNearer)
{
    // The south point is nearer, but the user walks north, away from it.
    Fill({{-200, 0}, {1000, 0}, {0, 2000}});
    // The 50 m step brings the north point from 1000 to 950 m. The south point goes from 200 to
    // 250 m, and the east point from 2000 to about 2000.6 m, so index 1 is the one approached.
    EXPECT_EQ(MoveTo(50), 1);
    EXPECT_EQ(list.lastChoice, 1);
}

TEST_F(TargetList, MovingAwayFromEveryEntryChoosesNothing)
{
    Fill({{-500, 0}, {-800, 100}});
    // Both distances grow: 500 to 560 m, and about 806 to 866 m.
    EXPECT_EQ(MoveTo(60), -1);
    EXPECT_EQ(list.lastChoice, -1);
    // The walk went on: the reference follows.
    EXPECT_EQ(list.referencePosition.latitude, kLat + Metres(60));
}

TEST_F(TargetList, StandingStillKeepsTheReferenceSoSmallStepsAddUp)
{
    Fill({{1000, 0}});
    // Receiver jitter of at most 150 units (under 5 m of approach) around the start: the
    // reference stays and nothing is chosen.
    result = TargetChoice{};
    // Calls the function directly because these steps are given in units, not metres. 60 units are
    // about 3.8 m.
    ChooseNextTarget(list, kLon, kLat + 60, L"Dest: ", options, result);
    EXPECT_EQ(result.index, -1);
    EXPECT_EQ(list.referencePosition.latitude, kLat);
    ChooseNextTarget(list, kLon + 150, kLat + 70, L"Dest: ", options, result);
    EXPECT_EQ(result.index, -1);
    EXPECT_EQ(list.referencePosition.latitude, kLat);
    EXPECT_EQ(list.referencePosition.longitude, kLon);
    // One more step: now 170 units (about 11 m) from the kept reference.
    ChooseNextTarget(list, kLon, kLat + 170, L"Dest: ", options, result);
    // Counted from the previous position, this step is just 100 units north. It succeeds because
    // it is measured from the reference that stayed at the start.
    EXPECT_EQ(result.index, 0);
    EXPECT_EQ(list.referencePosition.latitude, kLat + 170);
}

TEST_F(TargetList, EqualDistancesTakeTheFirstAndANearerOneLaterWins)
{
    // Rounding and the cast are symmetric around zero, so the two east offsets mirror each other
    // exactly and the distances tie.
    Fill({{1000, 300}, {1000, -300}});
    EXPECT_EQ(MoveTo(100), 0);
    list.referencePosition.latitude = kLat;
    // Becomes index 2. From 100 m north it is 300 m away, against about 949 m for the first two.
    Fill({{400, 0}});
    EXPECT_EQ(MoveTo(100), 2);
}

TEST_F(TargetList, NoEntryIsExaminedWhileTheReferenceLongitudeIsZero)
{
    Fill({{1000, 0}});
    list.referencePosition.longitude = 0;
    EXPECT_EQ(MoveTo(300), -1);
    // The reference is stored although no entry was examined, so the next move has a usable start
    // and can choose.
    EXPECT_EQ(list.referencePosition.longitude, kLon);
    EXPECT_EQ(MoveTo(600), 0);
}

TEST_F(TargetList, NothingChosenLeavesTheCallersDestinationAlone)
{
    Fill({{-1000, 0}});
    // MoveTo is not used here because it would replace the result and wipe the marker value 42.
    result = TargetChoice{};
    result.destination.latitude = 42;
    ChooseNextTarget(list, kLon, kLat + Metres(100), L"Dest: ", options, result);
    EXPECT_EQ(result.index, -1);
    EXPECT_EQ(result.destination.latitude, 42);
    EXPECT_TRUE(result.destinationText.empty());
}

TEST_F(TargetList, SoundPathFromTheSymbolNameOrTheDefault)
{
    Fill({{1000, 0, "Geocache"}, {2000, 0}});
    EXPECT_EQ(MoveTo(100), 0);
    EXPECT_EQ(result.pointSoundPath, L"C:\\Halvern\\Sound\\Geocache.wav");
    RoadbookEntry bare;
    // An entry without a symbol gets the default file, recognisable by its capital C. The folder
    // has no trailing backslash here, yet the path comes out with one separator.
    EXPECT_EQ(PointSoundPath(L"C:\\Halvern", bare), L"C:\\Halvern\\Sound\\GeoCache.wav");
    EXPECT_EQ(DefaultSoundPathIn(L"D:\\"), L"D:\\Sound\\GeoCache.wav");
}

TEST(DestinationText, DescriptionOrCoordinates)
{
    RoadbookEntry e;
    e.position.latitude = Units(48.5);
    e.position.longitude = Units(12.3);
    TargetChoiceOptions o;
    o.coords.coordinateFormat = kDegreesMinutes;

    struct Case {
        const char *name;
        const wchar_t *description;
        bool coordinatesOption;
        bool utm;
        const wchar_t *text;
    } cases[] = {
        {"description", L"Old mill by the weir", false, false, L"Dest: Old mill by the weir"},
        {"description, UTM on", L"Old mill by the weir", false, true, L"Dest: Old mill by the weir"},
        {"no description", nullptr, false, false, L"Dest: 48\u00b030.000'N 12\u00b018.000'E"},
        {"empty description", L"", false, false, L"Dest: 48\u00b030.000'N 12\u00b018.000'E"},
        {"no description, UTM on", nullptr, false, true, L"Dest: 33U, 300555, 5375396"},
        {"coordinates option", L"Old mill", true, false, L"Dest: 48\u00b030.000'N 12\u00b018.000'E"},
        {"coordinates option, UTM", L"Old mill", true, true, L"Dest: 33U, 300555, 5375396"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The entry is shared by the cases, so without the reset a description would leak into the
        // next row that has none.
        e.description.reset();
        if (c.description)
            e.description = c.description;
        o.coordinatesInsteadOfDescription = c.coordinatesOption;
        o.coords.utmDisplay = c.utm;
        EXPECT_EQ(TargetDestinationText(L"Dest: ", e, o), c.text);
    }
}

TEST_F(TargetList, FoundCachesAreSkippedWhenTheOptionsNameThem)
{
    Fill({{400, 0}, {900, 0}});
    // The found set holds just "GC100" while the name goes on after it, so the match must not need
    // the whole name.
    list.head->name = L"GC100 Near";
    list.head->next->name = L"GC200 Far";
    const std::set<std::wstring> found{L"GC100"};
    // The options keep a pointer to a local set, which has to stay alive while choices are made.
    options.found = &found;
    EXPECT_EQ(MoveTo(100), 1);
    options.found = nullptr;
    // Without this the second MoveTo(100) would start where the first one ended and be no movement
    // at all.
    list.referencePosition.latitude = kLat;
    EXPECT_EQ(MoveTo(100), 0);
}
