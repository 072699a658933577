#include "views/view_set.h"

#include "base/app_state.h"
#include "geo/catalogue.h"
#include "manager/guidance_state.h"
#include "tours/import_job.h"
#include "tours/tourmap.h"
#include "views/geocaching_view.h"
#include "views/host_windows.h"
#include "views/navigation_view.h"
#include "views/nmea_view.h"
#include "views/roadbook.h"
#include "views/roadbook_loader.h"
#include "views/satellites_view.h"
#include "views/profile_view.h"
#include "views/small_info_view.h"
#include "views/tracking_view.h"
#include "views/view.h"
#include "views/view_select.h"

namespace {

std::function<DataViews(HWND, HWND)> &Factory()
{
    static std::function<DataViews(HWND, HWND)> factory;
    return factory;
}

// The guidance's target list: the navigated list in roadbook order.
RoadbookList &TargetList()
{
    static RoadbookList list;
    return list;
}

// Read on a worker; the list stays empty (no automatic choice) until it is read.
RoadbookList *RebuildTargetList(MAP *item)
{
    auto *tour = dynamic_cast<TOURMAP *>(item);
    auto *navigation = dynamic_cast<NavigationView *>(Views().navigation);
    // In the order of the roadbook that is about to show it, so that neither is sorted here.
    const int sortKey = navigation && IsViewActive(navigation) ? navigation->sortKey : 0;
    RequestRoadbook(RoadbookSlot::Targets, tour, GetGuidanceState().destination, sortKey, TargetList(),
                    [](RoadbookList &arrived) {
                        SwapRoadbooks(TargetList(), arrived);
                        // The roadbook follows in its order again before its next row.
                        if (Views().resetNavigationRow)
                            Views().resetNavigationRow();
                    });
    return &TargetList();
}

const RoadbookEntry *EntryAt(const RoadbookList *list, const TourPointRecord &where)
{
    for (const RoadbookEntry *e = list ? list->head : nullptr; e; e = e->next)
        if (e->position.latitude == where.latitude && e->position.longitude == where.longitude)
            return e;
    return nullptr;
}

// The entry of the current destination: the one the guidance follows, found by its place
// in the target list (a user standing at a cache has no automatic choice, and the roadbook
// no current row, but still a destination), else in the roadbook's list.
const RoadbookEntry *DestinationEntry(const NavigationView &navigation)
{
    const GuidanceState &guidance = GetGuidanceState();
    if (!guidance.hasDestination)
        return nullptr;
    if (const RoadbookEntry *entry = EntryAt(guidance.targetList, guidance.destination))
        return entry;
    return EntryAt(&navigation.list, guidance.destination);
}

// A POI deleted from the first cache list: the roadbook shows that list's points again.
void RebuildRoadbookAfterPoiChange(TOURMAP *firstCacheList)
{
    if (auto *navigation = dynamic_cast<NavigationView *>(Views().navigation))
        navigation->Rebuild(firstCacheList);
}

}  // namespace

void HookGuidanceToViews()
{
    GuidanceViewHooks hooks;
    hooks.rebuildTargetList = RebuildTargetList;
    hooks.clearPin = [] {
        if (Views().clearPin)
            Views().clearPin();
    };
    hooks.resetNavigationRow = [] {
        if (Views().resetNavigationRow)
            Views().resetNavigationRow();
    };
    hooks.forgetList = [](MAP *item) {
        if (auto *tour = dynamic_cast<TOURMAP *>(item))
            ForgetRoadbookTour(tour);
    };
    hooks.refreshNavigationView = [] {
        if (IsViewActive(Views().navigation) && Views().refreshNavigationView)
            Views().refreshNavigationView();
        // Another list: the compass no longer shows the last one's target.
        InvalidateViewIfActive(Views().geoCaching);
    };
    SetGuidanceViewHooks(std::move(hooks));
    SetRoadbookRebuildHook(RebuildRoadbookAfterPoiChange);
    SetImportTargetReleaseHook([](const std::wstring &targetPath) {
        if (auto *tour = dynamic_cast<TOURMAP *>(GetCatalogue().FindByPath(kItemCacheList, targetPath)))
            ForgetRoadbookTour(tour);
    });
}

DataViews CreateDataViews(HWND childWindow, HWND infoWindow)
{
    // Registered later in this order; each view is owned by the registry from then on.
    auto *info = new SmallInfoView(infoWindow);
    auto *nmea = new NMEAView(childWindow);
    auto *satellites = new VisSatView(childWindow);
    auto *navigation = new NavigationView(childWindow);
    auto *compass = new GeoCachingView(childWindow);
    auto *map = new TrackingView(childWindow);
    auto *profile = new ProfileView(childWindow);

    DataViews views;
    views.infoBar = info;
    views.nmea = nmea;
    views.satellites = satellites;
    views.navigation = navigation;
    views.geoCaching = compass;
    views.tracking = map;
    views.profile = profile;
    profile->SetMapDrawer([map](HDC target, int w, int h) { map->DrawMap(target, w, h); });
    views.profileMapPart = [profile](const RECT *part) { profile->SetMapPart(part ? *part : RECT{0, 0, 0, 0}); };

    views.nmeaPaused = [nmea] { return nmea->IsPaused(); };
    views.setNmeaPaused = [nmea](bool paused) { nmea->SetPaused(paused); };
    views.nmeaButton = [nmea] { nmea->OnButton(); };
    views.nmeaScroll = [nmea](WPARAM wParam, LPARAM) { nmea->OnHorizontalScroll(wParam); };

    AddNavigationView(views, navigation);

    views.pinHit = [compass](POINT at) { return compass->PinHit(at); };
    views.togglePin = [compass] {
        // The view paints the pin from its buffer: no erase first.
        compass->SetPinned(compass->pinned == 0, true);
    };
    views.clearPin = [compass] { compass->SetPinned(false, false); };
    views.mapMessage = [map](HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result) {
        return map->OnMessage(window, message, wParam, lParam, result);
    };
    views.mapKey = [map](WPARAM key) { return map->OnKey(key); };
    views.mapFix = [map] { map->OnFix(); };
    views.mapFollowing = [map] { return map->Following(); };
    views.toggleMapFollow = [map] { map->SetFollow(!map->Following()); };
    views.textClick = [compass, navigation](POINT at) {
        compass->OnClickReleased(at, DestinationEntry(*navigation));
    };
    return views;
}

void AddNavigationView(DataViews &views, NavigationView *navigation)
{
    views.navigation = navigation;
    views.navigationList = [navigation] { return navigation->Active() ? navigation->ListControl() : nullptr; };
    views.navigationNotify = [navigation](const NMHDR *header) -> LRESULT {
        return header ? navigation->OnNotify(*header) : 0;
    };
    views.resetNavigationRow = [navigation] { navigation->OnNavigatedListChanged(); };
    views.refreshNavigationView = [navigation] {
        navigation->Rebuild(dynamic_cast<TOURMAP *>(GetGuidanceState().selectedList));
    };
}

void SetDataViewFactory(std::function<DataViews(HWND, HWND)> factory)
{
    Factory() = std::move(factory);
}

// The scale has two steps: 96 and 120 dpi give 1, 121 and 144 dpi give 2.
uint32_t DrawScaleForDpi(int dpi)
{
    return dpi >= 121 ? 2 : 1;
}

bool StartViews(HWND mainWindow, MainWindowLink link)
{
    SetMainWindowLink(std::move(link));
    AppState &app = GetAppState();
    if (HDC screen = GetDC(nullptr)) {
        app.screenDpi = static_cast<uint32_t>(GetDeviceCaps(screen, LOGPIXELSX));
        ReleaseDC(nullptr, screen);
        app.drawScale = DrawScaleForDpi(static_cast<int>(app.screenDpi));
    }
    HWND viewArea = nullptr;
    HWND infoBar = nullptr;
    if (!CreateHostWindows(mainWindow, viewArea, infoBar))
        return false;
    SetHostWindows(viewArea, infoBar);
    DataViews views = Factory() ? Factory()(viewArea, infoBar) : CreateDataViews(viewArea, infoBar);
    for (View *view : {views.infoBar, views.nmea, views.satellites, views.navigation, views.geoCaching, views.tracking, views.profile})
        RegisterView(view);
    SetViews(std::move(views));
    HookGuidanceToViews();
    SelectStartView();
    return true;
}

void EndViews()
{
    SetGuidanceViewHooks({});
    SetRoadbookRebuildHook(nullptr);
    SetImportTargetReleaseHook({});
    ForgetRoadbookTour(nullptr);
    GuidanceState &g = GetGuidanceState();
    g.targetList = nullptr;
    ClearRoadbook(TargetList());
    DestroyViews();
    SetHostWindows(nullptr, nullptr);
    SetMainWindowLink({});
}
