/*
 * Keeps the table of data views and decides which of them are drawn, placed and repainted. The
 * table lives in the app state and is filled from the front, so walks over it stop at the first
 * empty entry. Registering adds a view, activating switches between the views of one host window,
 * and painting and invalidating then follow the active flags. Layout measures the main window,
 * lets PlanLayout decide and applies the plan to the host windows, so the hosts and the main
 * window link have to be set before it runs.
 */
#include "views/view_registry.h"

#include <algorithm>

#include "base/app_state.h"
#include "views/layout.h"
#include "views/view.h"

namespace {

constexpr int kMaxViews = 9;

DataViews &ViewPointers()
{
    // Built on first use, so it is ready whichever caller comes first.
    static DataViews views;
    return views;
}

struct Hosts {
    HWND viewArea = nullptr;
    HWND infoBar = nullptr;
};

Hosts &HostHandles()
{
    static Hosts hosts;
    return hosts;
}

MainWindowLink &Link()
{
    static MainWindowLink link;
    return link;
}

ViewRegistryEntry *Registry()
{
    return GetAppState().viewRegistry;
}

// The callback gets the entry itself, not a copy, and may change its active flag.
template <typename F>
void ForEachEntry(F f)
{
    ViewRegistryEntry *entries = Registry();
    for (int i = 0; i < kMaxViews && entries[i].view; ++i)
        f(entries[i]);
}

LayoutRect ToLayout(const RECT &r)
{
    return {r.left, r.top, r.right, r.bottom};
}

RECT ToRect(const LayoutRect &r)
{
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

void SetMainWindowLink(MainWindowLink link)
{
    Link() = std::move(link);
}

// False as long as no link or no such callback is set.
bool StartupPending()
{
    return Link().startupPending && Link().startupPending();
}

const DataViews &Views()
{
    return ViewPointers();
}

void SetViews(DataViews views)
{
    ViewPointers() = std::move(views);
}

HWND ViewAreaWindow()
{
    return HostHandles().viewArea;
}

HWND InfoBarWindow()
{
    return HostHandles().infoBar;
}

void SetHostWindows(HWND viewArea, HWND infoBar)
{
    HostHandles() = {viewArea, infoBar};
}

// A view that finds room becomes the sole active entry across all hosts, not just its own;
// ActivateView then sorts out each host.
void RegisterView(View *view)
{
    if (!view)
        return;
    view->UpdateSize();
    ViewRegistryEntry *entries = Registry();
    int n = 0;
    while (n < kMaxViews && entries[n].view)
        entries[n++].active = 0;
    if (n == kMaxViews)
        return;
    entries[n] = {view, 1};
}

// A null or unregistered view counts as inactive.
bool IsViewActive(const View *view)
{
    if (!view)
        return false;
    bool active = false;
    ForEachEntry([&](const ViewRegistryEntry &e) {
        if (e.view == view)
            active = e.active != 0;
    });
    return active;
}

// Flags change only within the view's own host, so views of different hosts can be active
// together.
void ActivateView(View *view)
{
    if (!view)
        return;
    HWND host = view->hostWindow;
    const UINT behind = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    // Other hosts go behind this one; the other views of this host are switched off first,
    // so that a list control or button of theirs is gone before the new view makes its own.
    ForEachEntry([&](ViewRegistryEntry &e) {
        if (e.view->hostWindow != host) {
            SetWindowPos(e.view->hostWindow, host, 0, 0, 0, 0, behind);
        } else if (e.view != view) {
            e.active = 0;
            // This also reaches views that were already inactive, so Deactivate must bear repeated
            // calls.
            e.view->Deactivate();
        }
    });
    ForEachEntry([&](ViewRegistryEntry &e) {
        if (e.view->hostWindow != host) {
            SetWindowPos(e.view->hostWindow, host, 0, 0, 0, 0, behind);
        } else if (e.view == view) {
            e.active = 1;
            // The size comes first, so that Activate and the repaint work with the host's current
            // client rectangle.
            view->UpdateSize();
            view->Activate();
            view->Invalidate(1);
        }
    });
}

void PaintViews(HWND window, HDC dc, const RECT &paintRect)
{
    ForEachEntry([&](ViewRegistryEntry &e) {
        if (!e.active)
            return;
        HWND host = e.view->hostWindow;
        // A view is drawn when its host is the painted window or a direct child of it.
        if (host != window && GetParent(host) != window)
            return;
        e.view->SetDC(dc);
        e.view->Draw(paintRect, window);
    });
}

void InvalidateActiveViews()
{
    ForEachEntry([](ViewRegistryEntry &e) {
        if (e.active)
            e.view->Invalidate(1);
    });
}

void InvalidateViewIfActive(View *view)
{
    if (IsViewActive(view))
        view->Invalidate(1);
}

void PlaceViewsOfWindow(HWND window, const RECT &rect)
{
    ForEachEntry([&](ViewRegistryEntry &e) {
        if (e.view->hostWindow == window)
            e.view->SetPlacement(rect);
    });
}

void LayoutViews(bool profileSelection)
{
    AppState &app = GetAppState();
    HWND main = app.mainWindow;
    if (!main)
        return;
    LayoutInput in;
    RECT client;
    GetClientRect(main, &client);
    in.client = ToLayout(client);
    if (HWND toolbar = Link().toolbar ? Link().toolbar() : nullptr) {
        RECT tb;
        GetWindowRect(toolbar, &tb);
        in.toolbarHeight = tb.bottom - tb.top;
    }
    in.displayOptions = app.displayOptions;
    in.drawScale = app.drawScale;
    in.profileSelection = profileSelection;
    const LayoutPlan plan = PlanLayout(in);
    // The plan may alter the options, and the next layout starts from what is stored here.
    app.displayOptions = plan.displayOptions;

    HWND info = InfoBarWindow();
    HWND area = ViewAreaWindow();
    if (plan.infoBar == InfoBarAction::Show && info) {
        ShowWindow(info, SW_SHOWNA);
        PlaceViewsOfWindow(info, ToRect(plan.infoBarRect));
        ActivateView(Views().infoBar);
    } else if (plan.infoBar == InfoBarAction::Hide && info) {
        ShowWindow(info, SW_HIDE);
    }
    if (plan.moveViewHostFirst && area) {
        const LayoutRect &r = plan.viewHostRect;
        SetWindowPos(area, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
    const bool profileUnderMap = plan.kind == LayoutKind::Profile && Views().profileMapPart;
    if (area && profileUnderMap) {
        // The profile takes both panes and draws the map in the first one itself.
        const LayoutRect &a = plan.viewArea, &b = plan.secondPane;
        // The smallest rectangle around both panes: {0,40,500,300} and {0,300,500,600} give
        // {0,40,500,600}.
        const RECT both = {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                           std::max(a.bottom, b.bottom)};
        PlaceViewsOfWindow(area, both);
        // The map's pane relative to the host's corner, as the host now starts at the joint
        // rectangle; in the example above {0,0,500,260}.
        const RECT mapPart = {a.left - both.left, a.top - both.top, a.right - both.left, a.bottom - both.top};
        Views().profileMapPart(&mapPart);
    } else if (area) {
        PlaceViewsOfWindow(area, ToRect(plan.viewArea));
        // Null withdraws the map part when the profile does not hold both panes.
        if (Views().profileMapPart)
            Views().profileMapPart(nullptr);
    }
    if (plan.bringMainToFront)
        SetForegroundWindow(main);
}

void DestroyViews()
{
    // The table owns its views, but it can only be reached while the app state exists.
    if (AppStateExists()) {
        ViewRegistryEntry *entries = Registry();
        for (int i = 0; i < kMaxViews && entries[i].view; ++i)
            delete entries[i].view;
        for (ViewRegistryEntry &e : GetAppState().viewRegistry)
            e = {};
    }
    // Cleared in either case, so that no pointer to a deleted view stays behind.
    ViewPointers() = {};
}
