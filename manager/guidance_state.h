// The program-wide guidance record: the selected and the navigated list and the current
// destination with the values computed for it on every position.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/settings.h"
#include "tours/tour_types.h"

class MAP;
struct RoadbookList;  // the roadbook list of the navigated cache list

constexpr int32_t kNoHeightDifference = 2147483647;

struct GuidanceState {
    MAP *selectedList = nullptr;
    std::wstring folderChoice;
    MAP *navigatedList = nullptr;
    MAP *lastNavigatedList = nullptr;
    std::wstring destinationText;
    std::wstring destinationTextCopy;
    int16_t arrowAngle = 0;           // degrees for the direction arrow
    uint32_t distance = 0;            // metres
    int32_t heightDifference = kNoHeightDifference;  // cm
    TourPointRecord destination;
    // False until a destination is set (a chosen target, a stored or a given point): a newly
    // selected list has none, and nothing is guided to 0 N 0 E.
    bool hasDestination = false;
    RoadbookList *targetList = nullptr;
    std::wstring pointSoundPath;
    std::wstring defaultSoundPath;
};

// Created with its initial values on first use.
GuidanceState &GetGuidanceState();
void DestroyGuidanceState();

// Unless the record's first word is -1 it becomes the destination; with `withText` the
// destination text ("Dest: " and the coordinates) is rebuilt and copied.
// "DestLat" and "DestLon" from the settings key into the destination; each is left
// unchanged when missing.
void ReadDestination(GuidanceState &guidance, SettingsStore &store = SettingsRegistry());

void SetDestination(const TourPointRecord &point, bool withText);

// What the lists and the title need of the views, which live in a room above this one; the
// views register it at start-up. Empty members are skipped.
struct GuidanceViewHooks {
    // Builds the target list (roadbook order) from the navigated list (none empties it) and
    // returns it.
    std::function<RoadbookList *(MAP *item)> rebuildTargetList;
    std::function<void()> clearPin;             // the GeoCaching view's pinned state
    std::function<void()> resetNavigationRow;   // no current row; re-sort when navigated
    std::function<void()> refreshNavigationView;  // when it is active
};
void SetGuidanceViewHooks(GuidanceViewHooks hooks);

// Makes item (or none) the selected list and the navigated one, with no destination yet.
void SelectList(MAP *item);
// Makes item (or none) the list that the guidance follows and takes destination.
void SetNavigatedList(MAP *item, const TourPointRecord &destination);
// Main window title: product name, " (" view name ")" and " - [" list file "]".
void UpdateTitle();
// The title text for a view index (0..7) and the selected list's file name (may be empty).
std::wstring MainTitleText(uint32_t viewIndex, const std::wstring &listFileName);
// The view index stored in bits 27..29 of viewFlags.
uint32_t StoredViewIndex(uint32_t viewFlags);

// Command 219: the destination guide (viewFlags 0x400) on or off; off empties the
// destination text, on brings the text of the kept destination back.
void ToggleDestinationGuide();
