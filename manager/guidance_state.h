// The program-wide guidance record: the selected and the navigated list and the current
// destination with the values computed for it on every position.
#pragma once

#include <cstdint>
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
