#include "views/view_set.h"

#include "base/app_state.h"
#include "geo/catalogue.h"
#include "manager/guidance_state.h"
#include "tours/tourmap.h"
#include "views/host_windows.h"
#include "views/roadbook.h"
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

RoadbookList *RebuildTargetList(MAP *item)
{
    BuildRoadbook(dynamic_cast<TOURMAP *>(item), TargetList());
    return &TargetList();
}

void HookGuidance()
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
    hooks.refreshNavigationView = [] {
        if (IsViewActive(Views().navigation) && Views().refreshNavigationView)
            Views().refreshNavigationView();
    };
    SetGuidanceViewHooks(std::move(hooks));
}

}  // namespace

DataViews CreateDataViews(HWND childWindow, HWND infoWindow)
{
    // The data view classes join here as they land: the info bar on infoWindow; NMEA,
    // GeoCaching, Satellites and Roadbook-Navi on childWindow. Until then the host windows
    // stay empty and every framework operation skips the missing views.
    (void)childWindow;
    (void)infoWindow;
    return {};
}

void SetDataViewFactory(std::function<DataViews(HWND, HWND)> factory)
{
    Factory() = std::move(factory);
}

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
    for (View *view : {views.infoBar, views.nmea, views.satellites, views.navigation, views.geoCaching})
        RegisterView(view);
    SetViews(std::move(views));
    HookGuidance();
    SelectStartView();
    return true;
}

void EndViews()
{
    SetGuidanceViewHooks({});
    GuidanceState &g = GetGuidanceState();
    g.targetList = nullptr;
    ClearRoadbook(TargetList());
    DestroyViews();
    SetHostWindows(nullptr, nullptr);
    SetMainWindowLink({});
}
