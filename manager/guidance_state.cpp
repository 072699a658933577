#include "manager/guidance_state.h"

#include "app/settings.h"

#include <windows.h>

#include <memory>

#include "app/app_state.h"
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
    }
    return *p;
}

void DestroyGuidanceState()
{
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
