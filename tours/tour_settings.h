// The open tour's entries in the settings key: "CurTour" and its recording counters.
#pragma once

#include <string>

#include "base/settings.h"
#include "tours/tour_types.h"

// "CurTour" = path, then "TourPoint", "Duration", "Distance" from `state`, or zeros without one.
void SaveCurrentTour(const std::wstring &path, const RecordingState *state,
                     SettingsStore &store = SettingsRegistry());
// "CurTour" into pathOut (empty when missing) and the counters into pointCounter, startTime
// and distance (0 when missing).
void LoadTourProgress(RecordingState &state, std::wstring &pathOut, SettingsStore &store = SettingsRegistry());
