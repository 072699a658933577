// The automatic choice of the next target from the navigated cache list: the nearest
// waypoint that the user is approaching.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "geo/coord_text.h"
#include "tours/tour_types.h"

struct RoadbookList;
struct RoadbookEntry;

// Position units (1e-8 rad) the user must move before the reference position follows.
constexpr int32_t kReferenceStep = 160;

struct TargetChoiceOptions {
    CoordTextSettings coords;
    bool coordinatesInsteadOfDescription = false;  // navigationOptions 0x20
    std::wstring programFolder;                    // with or without its trailing backslash
    TourTime now = 0;
    // Codes of the caches already found: they are never chosen. Null: every cache counts.
    const std::set<std::wstring> *found = nullptr;
};

struct TargetChoice {
    int index = -1;
    TourPointRecord destination;  // the chosen entry's position (untouched when none)
    std::wstring destinationText;
    std::wstring pointSoundPath;
};

// Examines every entry against the list's reference position, moves the reference
// position when the user has moved more than kReferenceStep, and remembers the result in
// the list. `result.destination` keeps what the caller put there when nothing is chosen.
void ChooseNextTarget(RoadbookList &targetList, int32_t longitude, int32_t latitude,
                      std::wstring_view prefix, const TargetChoiceOptions &options, TargetChoice &result);

// The form the GPS event calls: options from the program's settings; a chosen entry's
// position goes to outDestination, its sound path and (when it changed) its destination
// text to the guidance record. Returns the entry's index or -1.
int ChooseNextTarget(RoadbookList &targetList, int32_t longitude, int32_t latitude,
                     TourPointRecord &outDestination, std::wstring_view prefix);

// The prefix followed by the entry's description, or by its coordinates when it has none
// or the options ask for coordinates.
std::wstring TargetDestinationText(std::wstring_view prefix, const RoadbookEntry &entry,
                                   const TargetChoiceOptions &options);
// programFolder + "\Sound\<sound name>.wav"; an entry without a symbol gets the default.
std::wstring PointSoundPath(const std::wstring &programFolder, const RoadbookEntry &entry);
std::wstring DefaultSoundPathIn(const std::wstring &programFolder);
