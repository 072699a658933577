/*
 * Stores the open tour's path and three counters as separate named values and reads them back,
 * each falling back by itself when it is missing. Loading hands the path out through pathOut and
 * leaves the state's own path and active fields untouched.
 */
#include "tours/tour_settings.h"

namespace {

// Counted in bytes, not characters: 260 two-byte characters make 520.
constexpr size_t kPathBytes = 260 * sizeof(wchar_t);

uint32_t WordOr(SettingsStore &store, const wchar_t *name, uint32_t fallback)
{
    uint32_t value = 0;
    return store.ReadWord(name, value) ? value : fallback;
}

}  // namespace

void SaveCurrentTour(const std::wstring &path, const RecordingState *state, SettingsStore &store)
{
    store.WriteText(L"CurTour", path);
    store.WriteWord(L"TourPoint", state ? state->pointCounter : 0);
    store.WriteWord(L"Duration", state ? state->startTime : 0);
    store.WriteWord(L"Distance", state ? state->distance : 0);
}

void LoadTourProgress(RecordingState &state, std::wstring &pathOut, SettingsStore &store)
{
    if (!store.ReadText(L"CurTour", kPathBytes, pathOut))
        pathOut.clear();
    state.pointCounter = WordOr(store, L"TourPoint", 0);
    state.startTime = WordOr(store, L"Duration", 0);
    state.distance = WordOr(store, L"Distance", 0);
}

