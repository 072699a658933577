/*
 * Picks, at a given position, the roadbook entry the user is getting closer to, and prepares what
 * guidance needs for it. The first ChooseNextTarget compares each entry's distance from here with
 * its distance from the list's reference position, then lets that reference follow the user, so
 * the choice rests on state kept in the list between calls. The second one gathers the options
 * from the program's settings, calls the first and copies a hit into the guidance record.
 */
#include "views/target_choice.h"

#include <windows.h>

#include <cstdlib>

#include "base/app_state.h"
#include "base/code_page.h"
#include "geo/geo_distance.h"
#include "manager/guidance_state.h"
#include "tours/field_notes_file.h"
#include "tours/tour_format_ops.h"
#include "views/roadbook.h"

namespace {

constexpr uint32_t kCoordinatesInsteadOfDescription = 0x20;  // navigationOptions

std::wstring WithoutTrailingBackslash(std::wstring folder)
{
    if (!folder.empty() && folder.back() == L'\\')
        folder.pop_back();
    return folder;
}

// Fractions are dropped, so ChooseNextTarget compares whole numbers: 12.9 counts as 12.
int64_t WholeMetres(const GeoPosition &a, const TourPointRecord &b)
{
    return static_cast<int64_t>(GeoDistance(a, GeoPosition{b.latitude, b.longitude}));
}

}  // namespace

std::wstring DefaultSoundPathIn(const std::wstring &programFolder)
{
    return WithoutTrailingBackslash(programFolder) + L"\\Sound\\GeoCache.wav";
}

std::wstring PointSoundPath(const std::wstring &programFolder, const RoadbookEntry &entry)
{
    if (!entry.symbolName)
        return DefaultSoundPathIn(programFolder);
    return WithoutTrailingBackslash(programFolder) + L"\\Sound\\" + WideText(*entry.symbolName, CP_ACP) + L".wav";
}

std::wstring TargetDestinationText(std::wstring_view prefix, const RoadbookEntry &entry,
                                   const TargetChoiceOptions &options)
{
    const std::optional<std::wstring> &description = RoadbookDescription(entry);
    if (description && !description->empty() && !options.coordinatesInsteadOfDescription)
        return std::wstring(prefix) + *description;
    return FormatDestinationLine(prefix, GeoPosition{entry.position.latitude, entry.position.longitude},
                                 options.coords);
}

void ChooseNextTarget(RoadbookList &list, int32_t longitude, int32_t latitude, std::wstring_view prefix,
                      const TargetChoiceOptions &options, TargetChoice &result)
{
    result.index = -1;
    // An empty list leaves here with index -1, before the reference position and lastChoice are
    // touched.
    if (list.count == 0 || !list.head)
        return;

    const GeoPosition here{latitude, longitude};
    TourPointRecord &ref = list.referencePosition;
    const RoadbookEntry *chosen = nullptr;
    int64_t best = 0;
    // A zero longitude counts as no reference yet: nothing is chosen, and this call can only set
    // the reference.
    if (ref.longitude != 0) {
        const GeoPosition reference{ref.latitude, ref.longitude};
        int i = 0;
        for (const RoadbookEntry *e = list.head; e; e = e->next, ++i) {
            if (options.found && e->name && IsFoundCache(*options.found, *e->name))
                continue;
            const int64_t toHere = WholeMetres(here, e->position);
            const int64_t toReference = WholeMetres(reference, e->position);
            // The entry must be at least 6 m closer than from the reference: 100 against 108
            // qualifies, 100 against 104 does not. Among those that qualify the nearest wins, and
            // on a tie the earlier entry stays.
            if (std::llabs(toHere - toReference) > 5 && toHere < toReference && (!chosen || toHere < best)) {
                chosen = e;
                best = toHere;
                result.index = i;
            }
        }
    }
    if (chosen) {
        result.destination = chosen->position;
        result.pointSoundPath = PointSoundPath(options.programFolder, *chosen);
        result.destinationText = TargetDestinationText(prefix, *chosen, options);
    }

    // This comes after the search, since a reference moved first would make both distances equal
    // and nothing could qualify. 160 units of 1e-8 rad are about 10 m of latitude.
    if (std::llabs(static_cast<int64_t>(longitude) - ref.longitude) > kReferenceStep ||
        std::llabs(static_cast<int64_t>(latitude) - ref.latitude) > kReferenceStep) {
        ref.longitude = longitude;
        ref.latitude = latitude;
        ref.altitude = kNoAltitude;
        ref.time = options.now;
    }
    list.lastChoice = result.index;
}

int ChooseNextTarget(RoadbookList &list, int32_t longitude, int32_t latitude, TourPointRecord &outDestination,
                     std::wstring_view prefix)
{
    const AppState &app = GetAppState();
    TargetChoiceOptions options;
    options.coords = CurrentCoordTextSettings();
    options.coordinatesInsteadOfDescription = (app.navigationOptions & kCoordinatesInsteadOfDescription) != 0;
    options.programFolder = RawAppConfig().moduleDirectory;
    options.now = CurrentTourTime();
    if (RawAppConfig().skipFoundCaches)
        options.found = &FoundCaches();
    TargetChoice choice;
    choice.destination = outDestination;
    ChooseNextTarget(list, longitude, latitude, prefix, options, choice);
    // Without a hit the guidance record keeps the sound and text it had.
    if (choice.index < 0)
        return -1;
    outDestination = choice.destination;
    GuidanceState &guidance = GetGuidanceState();
    guidance.pointSoundPath = choice.pointSoundPath;
    if (choice.destinationText != guidance.destinationText)
        guidance.destinationText = choice.destinationText;
    return choice.index;
}
