/*
 * Keeps one guidance record, built on first use and changed through free functions. Selecting a
 * list also makes it the navigated one, lets the views rebuild what depends on it through their
 * hooks, leaves it without a destination and then rebuilds the window title. The record holds bare
 * MAP pointers, so two functions that clear them stay registered for as long as the record exists.
 */
#include "manager/guidance_state.h"

#include "base/settings.h"

#include <windows.h>

#include <memory>

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "geo/catalogue.h"
#include "geo/coord_text.h"
#include "gps/nmea.h"
#include "resources/resource_ids.h"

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

GuidanceViewHooks &Hooks()
{
    static GuidanceViewHooks hooks;
    return hooks;
}

constexpr UINT kTextProductName = IDS_APP_NAME;
constexpr UINT kTextFirstViewName = IDS_TRACKING_VIEW;  // + view index

// The file name with its extension of a list, from its path.
std::wstring ListFileName(const MAP &item)
{
    // A list without a path is named by its name. "C:\Tours\a.gpx" gives "a.gpx"; text without a
    // separator is returned whole.
    const std::wstring &path = item.path.empty() ? item.name : item.path;
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring DefaultSoundPath()
{
    std::wstring dir = RawAppConfig().moduleDirectory;
    if (!dir.empty() && dir.back() == L'\\')
        dir.pop_back();
    return dir + L"\\Sound\\GeoCache.wav";
}

// Dereferences the record without creating it, so it may run only while the record exists. The
// same holds for DropSelected.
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
        // The pointer must be filled before SetDestination runs below: that calls GetGuidanceState
        // again, which would otherwise enter this block a second time.
        p = std::make_unique<GuidanceState>();
        TourPointRecord empty;
        empty.time = Now();
        // A destination stored by an earlier version or by hand is taken over.
        ReadDestination(empty.latitude, empty.longitude);
        p->pointSoundPath = p->defaultSoundPath = DefaultSoundPath();
        // This can turn hasDestination on, so the test of the coordinates has to follow it.
        SetDestination(empty, true);
        // Nothing stored: no destination rather than one at 0 N 0 E.
        p->hasDestination = empty.latitude != 0 || empty.longitude != 0;
        SetItemReferenceHooks({DropNavigated, DropSelected});
    }
    return *p;
}

void DestroyGuidanceState()
{
    // Unregistered before the record goes, because both functions dereference it.
    SetItemReferenceHooks({});
    StatePtr().reset();
}

void SetDestination(const TourPointRecord &point, bool withText)
{
    GuidanceState &g = GetGuidanceState();
    // A point with flags -1 leaves the kept destination alone, yet its coordinates still go into
    // the text when withText is set.
    if (point.flags != -1) {
        g.destination = point;
        g.hasDestination = true;
    }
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

void SetGuidanceViewHooks(GuidanceViewHooks hooks)
{
    Hooks() = std::move(hooks);
}

void SelectList(MAP *item)
{
    GuidanceState &g = GetGuidanceState();
    g.selectedList = item;
    TourPointRecord destination;
    destination.time = Now();
    // SetDestination inside this call can turn hasDestination on, so the flag and the texts are
    // cleared only afterwards.
    SetNavigatedList(item, destination);
    // The list's own targets come with the next fix; the last list's text is not theirs.
    g.hasDestination = false;
    g.destinationText.clear();
    g.destinationTextCopy.clear();
    if (Hooks().refreshNavigationView)
        Hooks().refreshNavigationView();
    UpdateTitle();
}

void SetNavigatedList(MAP *item, const TourPointRecord &destination)
{
    GuidanceState &g = GetGuidanceState();
    if (item && Hooks().clearPin)
        Hooks().clearPin();
    g.navigatedList = item;
    // With no item the previous list stays remembered here while navigatedList becomes null.
    if (item)
        g.lastNavigatedList = item;
    // Without the hook the old target list pointer is kept. The rebuild comes before the row
    // reset, so the reset already finds the new list.
    if (Hooks().rebuildTargetList)
        g.targetList = Hooks().rebuildTargetList(item);
    if (Hooks().resetNavigationRow)
        Hooks().resetNavigationRow();
    SetDestination(destination, false);
}

uint32_t StoredViewIndex(uint32_t viewFlags)
{
    // Example: 0x18000000 has bits 27 and 28 set, so the result is 3.
    return (viewFlags >> 27) & 7;
}

std::wstring MainTitleText(uint32_t viewIndex, const std::wstring &listFileName)
{
    std::wstring title = LoadText(kTextProductName);
    title += L" (";
    title += LoadText(kTextFirstViewName + viewIndex);
    title += L")";
    // With a list the title reads like "Product (View) - [a.gpx]"; without one it ends after the
    // closing bracket of the view name.
    if (!listFileName.empty()) {
        title += L" - [";
        title += listFileName;
        title += L"]";
    }
    return title;
}

void UpdateTitle()
{
    const AppState &app = GetAppState();
    const GuidanceState &g = GetGuidanceState();
    std::wstring list = g.selectedList ? ListFileName(*g.selectedList) : std::wstring();
    std::wstring title = MainTitleText(StoredViewIndex(app.viewFlags), list);
    if (app.mainWindow)
        SetWindowTextW(app.mainWindow, title.c_str());
}

void ToggleDestinationGuide()
{
    AppState &app = GetAppState();
    app.viewFlags ^= opt::kViewDestinationGuide;
    GuidanceState &g = GetGuidanceState();
    // The flag has already been flipped, so a clear bit means the guide was just switched off. The
    // text is saved before it is emptied, and comes back only if no newer text has been set and a
    // destination still exists.
    if (!(app.viewFlags & opt::kViewDestinationGuide)) {
        g.destinationTextCopy = g.destinationText;
        g.destinationText.clear();
    } else if (g.destinationText.empty() && g.hasDestination) {
        g.destinationText = g.destinationTextCopy;
    }
}
