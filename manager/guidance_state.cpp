#include "manager/guidance_state.h"

#include "base/settings.h"

#include <windows.h>

#include <memory>

#include "base/app_state.h"
#include "geo/catalogue.h"
#include "geo/coord_text.h"
#include "gps/nmea.h"

namespace {

std::unique_ptr<GuidanceState> &StatePtr()
{
    static std::unique_ptr<GuidanceState> state;
    return state;
}

TourTime Now()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return TimeCount(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

std::wstring DefaultSoundPath()
{
    std::wstring dir = RawAppConfig().moduleDirectory;
    if (!dir.empty() && dir.back() == L'\\')
        dir.pop_back();
    return dir + L"\\Sound\\GeoCache.wav";
}

void DropNavigated(MAP *item)
{
    GuidanceState &guidance = *StatePtr();
    if (guidance.navigatedList == item)
        guidance.navigatedList = nullptr;
    if (guidance.lastNavigatedList == item)
        guidance.lastNavigatedList = nullptr;
}

void DropSelected(MAP *item)
{
    GuidanceState &guidance = *StatePtr();
    if (guidance.selectedList == item)
        guidance.selectedList = nullptr;
}

}  // namespace

GuidanceState &GetGuidanceState()
{
    auto &p = StatePtr();
    if (!p) {
        p = std::make_unique<GuidanceState>();
        TourPointRecord empty;
        empty.time = Now();
        // A destination stored by an earlier version or by hand is taken over.
        ReadDestination(empty.latitude, empty.longitude);
        p->pointSoundPath = p->defaultSoundPath = DefaultSoundPath();
        SetDestination(empty, true);
        SetItemReferenceHooks({DropNavigated, DropSelected});
    }
    return *p;
}

void DestroyGuidanceState()
{
    SetItemReferenceHooks({});
    StatePtr().reset();
}

void SetDestination(const TourPointRecord &point, bool withText)
{
    GuidanceState &g = GetGuidanceState();
    if (point.flags != -1)
        g.destination = point;
    if (withText) {
        GeoPosition pos;
        pos.latitude = point.latitude;
        pos.longitude = point.longitude;
        g.destinationText = FormatDestinationLine(pos);
        g.destinationTextCopy = g.destinationText;
    }
}

void ReadDestination(GuidanceState &guidance, SettingsStore &store)
{
    ReadDestination(guidance.destination.latitude, guidance.destination.longitude, store);
}
