/*
 * Routes menu commands, key presses and device-button actions to the functions that carry them
 * out. DispatchCommand looks the id up in the Commands table and leaves unknown ids to
 * DefWindowProcW. HandleKeyDown offers a key first to the device-button bindings, then to the map,
 * and last to its own switch; several keys and actions go back to the window as WM_COMMAND instead
 * of calling a function directly. StrokeSink and AddPoiKey hold replaceable functions, empty until
 * their setters fill them.
 */
#include "ui/commands.h"

#include <map>

#include "base/app_state.h"
#include "manager/guidance_state.h"
#include "manager/manager_sheet.h"
#include "resources/resource_ids.h"
#include "tours/import_job.h"
#include "tours/open_tour.h"
#include "tours/poi_editor.h"
#include "ui/full_screen.h"
#include "ui/gps_settings_dialog.h"
#include "ui/help.h"
#include "ui/manager_link.h"
#include "ui/open_dialog.h"
#include "ui/options_sheet.h"
#include "ui/poi_sheet.h"
#include "ui/position_entry.h"
#include "ui/splash.h"
#include "views/satellites_view.h"
#include "views/view_registry.h"
#include "views/view_select.h"

namespace {

using CommandHandler = void (*)(HWND window);

void Exit(HWND window)
{
    SendMessageW(window, WM_CLOSE, 0, 0);
}

void TogglePin(HWND)
{
    if (Views().togglePin)
        Views().togglePin();
}

// 40015: the list being recorded is closed (with its question), else a new one begins
// under the default name.
void NewOrCloseCacheList(HWND window)
{
    // Three cases: an active list is asked to close, no list at all starts a new one, and a list
    // that is open but not active is left as it is.
    OpenTour *tour = CurrentOpenTour();
    if (tour && tour->state.active) {
        AskCloseTour(window);
        return;
    }
    if (!tour)
        StartTourAt(DefaultNewTourPath());
}

// One row per command; each feature adds its own rows as it lands.
const std::map<UINT, CommandHandler> &Commands()
{
    // Built at the first call and only read afterwards. The rows are plain function pointers, so a
    // lambda here cannot capture anything.
    static const std::map<UINT, CommandHandler> table = {
        {IDM_VIEW_TRACKING, [](HWND) { SelectView(IDM_VIEW_TRACKING, true); }},
        {IDM_VIEW_PROFILE, [](HWND) { SelectView(IDM_VIEW_PROFILE, true); }},
        {IDM_VIEW_ROADBOOK, [](HWND) { SelectView(IDM_VIEW_ROADBOOK, true); }},
        {IDM_VIEW_GEOCACHING, [](HWND) { SelectView(IDM_VIEW_GEOCACHING, true); }},
        {IDM_VIEW_SATELLITES, [](HWND) { SelectView(IDM_VIEW_SATELLITES, true); }},
        {IDM_VIEW_NMEA, [](HWND) { SelectView(IDM_VIEW_NMEA, true); }},
        {IDM_MAP_FOLLOW, [](HWND) {
             if (Views().toggleMapFollow)
                 Views().toggleMapFollow();
         }},
        {IDM_EXIT, Exit},
        {IDM_IMPORT_CACHE_LIST, ImportFiles},
        {IDM_OPTIONS, OpenOptions},
        {IDM_ADD_GEOCACHE, AddGeoCache},
        {IDM_ENTER_POSITION, OpenEnterPosition},
        {IDM_GPS_SETTINGS, OpenGpsSettings},
        {IDM_CONTEXT_HELP, OnContextHelp},
        {IDM_USER_MANUAL, OnUserManual},
        {IDM_FORUM, OnForum},
        {IDM_WEB_PAGE, OnHomePage},
        {IDM_INFO, OnInfo},
        {IDM_ABOUT, OnAboutWithSplash},
        {IDM_DESTINATION_GUIDE, [](HWND) {
             ToggleDestinationGuide();
             InvalidateActiveViews();  // the text, distance and arrow of the guide
         }},
        {IDM_TOGGLE_PIN, TogglePin},
        {IDM_CREATE_CACHE_LIST, [](HWND w) { StartNewTour(w); }},
        {IDM_NEW_OR_CLOSE_CACHE_LIST, NewOrCloseCacheList},
        {IDM_CLOSE_CACHE_LIST, [](HWND w) { AskCloseTour(w); }},
        {IDM_OPEN_TOUR_OR_MAP, OpenToursOrMaps},
        {IDM_MANAGER, OpenManagerSheet},
    };
    return table;
}

KeyStrokeSink &StrokeSink()
{
    static KeyStrokeSink sink;
    return sink;
}

void Stroke(BYTE key, bool up)
{
    if (StrokeSink()) {
        StrokeSink()(key, up);
        return;
    }
    // Injected input goes through the system to whichever window has the keyboard focus, not
    // straight to ours.
    keybd_event(key, 0, up ? KEYEVENTF_KEYUP : 0, 0);
}

std::function<void(HWND)> &AddPoiKey()
{
    static std::function<void(HWND)> handler;
    return handler;
}

void SendCommand(HWND window, UINT id)
{
    // Sent rather than posted, so the window has handled the command when this returns.
    SendMessageW(window, WM_COMMAND, id, 0);
}

// Esc, "3", "P", 0xC4.
void PoiOrFullScreen(HWND window)
{
    // An open list is enough here; unlike in NewOrCloseCacheList it need not be active.
    if (CurrentOpenTour()) {
        if (AddPoiKey())
            AddPoiKey()(window);
        else
            AddPoi(nullptr, window);
        return;
    }
    ToggleFullScreen();
}

}  // namespace

void SetKeyStrokeSink(KeyStrokeSink sink)
{
    StrokeSink() = std::move(sink);
}

void SetAddPoiKeyHandler(std::function<void(HWND)> handler)
{
    AddPoiKey() = std::move(handler);
}

void DispatchCommand(UINT id, HWND window, WPARAM wParam, LPARAM lParam)
{
    // Set before the lookup, so an id without a row counts as activity too.
    GetAppState().userActivity = 1;
    auto it = Commands().find(id);
    if (it == Commands().end()) {
        // Passes wParam and lParam on as received, because the id alone would lose the
        // notification code and the control handle.
        DefWindowProcW(window, WM_COMMAND, wParam, lParam);
        return;
    }
    it->second(window);
}

bool PerformDeviceAction(int action, HWND window)
{
    switch (action) {
    case 7:
        ToggleFullScreen();
        return true;
    case 9:
        SendCommand(window, IDM_OPTIONS);
        return true;
    case 10:
        SelectViewWithoutStoring(IDM_VIEW_TRACKING);
        return true;
    case 11:
        SelectViewWithoutStoring(IDM_VIEW_PROFILE);
        return true;
    case 12:
        SelectViewWithoutStoring(IDM_VIEW_ROADBOOK);
        return true;
    case 13:
        OpenOrCloseManager(window);
        return true;
    case 14:
        ToggleFullScreen();
        // Read after the toggle: the menu opens when full screen has just been left, not when it
        // was entered. The keys are released in reverse order, so Alt is not left held down.
        if (!GetAppState().fullScreen) {
            // Alt+T opens the Tools menu.
            Stroke(VK_MENU, false);
            Stroke('T', false);
            Stroke('T', true);
            Stroke(VK_MENU, true);
        }
        return true;
    case 15:
        Stroke(VK_TAB, false);
        Stroke(VK_TAB, true);
        return true;
    case 16:
        DeviceButtonNextView();
        return true;
    case 17:
        SendCommand(window, IDM_KEY_ENTER);
        return true;
    default:
        return false;
    }
}

void HandleKeyDown(WPARAM virtualKey, HWND window)
{
    AppState &app = GetAppState();
    app.userActivity = 1;
    // dynamic_cast gives null for a missing or different view. The key is noted before the redraw
    // and still goes on to the checks below.
    if (auto *satellites = dynamic_cast<VisSatView *>(Views().satellites); satellites && IsViewActive(satellites)) {
        satellites->lastKey = virtualKey;
        InvalidateActiveViews();
    }
    // A key bound to a device button never reaches the key table; the last binding wins.
    const int action = DeviceButtonAction(app, static_cast<unsigned>(virtualKey));
    // An action from 1 up uses up the key even when it is not carried out: a key bound to 3 or 8
    // does nothing, while 0 lets it go on.
    if (action >= 7 && action <= 17)
        PerformDeviceAction(action, window);
    if (action >= 1)
        return;
    // Asked before the switch, so while the tracking view is active the map can take a key such as
    // "A" before it changes the view.
    if (Views().mapKey && IsViewActive(Views().tracking) && Views().mapKey(virtualKey))
        return;

    // Letter keys have the code of their capital, so "L" matches with or without Shift. Digits
    // match the main row; the numeric pad has codes of its own.
    switch (virtualKey) {
    case VK_TAB:
        if (HWND area = ViewAreaWindow())
            SendMessageW(area, WM_KEYDOWN, VK_TAB, 0);
        break;
    case VK_RETURN:
    case '4':
    case 'L':
        SendCommand(window, IDM_KEY_ENTER);
        break;
    case VK_ESCAPE:
    case '3':
    case 'P':
    case 0xC4:
        PoiOrFullScreen(window);
        break;
    case 0xC3:
        ToggleFullScreen();
        break;
    case VK_SPACE:
        OpenOrCloseManager(window);
        break;
    case '0':
        if (CurrentOpenTour())
            AddTimeStamp();
        break;
    case '8':
        InvalidateActiveViews();
        break;
    case '9':
        TogglePin(window);
        break;
    case 'A':
        SelectPreviousView();
        break;
    case 'S':
        SelectNextView();
        break;
    case 0xC5:
        PerformDeviceAction(9, window);
        break;
    default:
        break;
    }
}
