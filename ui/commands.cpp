#include "ui/commands.h"

#include <map>

#include "base/app_state.h"
#include "manager/manager_sheet.h"
#include "resources/resource_ids.h"
#include "tours/import_job.h"
#include "views/view_select.h"

namespace {

using CommandHandler = void (*)(HWND window);

void Exit(HWND window)
{
    SendMessageW(window, WM_CLOSE, 0, 0);
}

// One row per command; each feature adds its own rows as it lands.
const std::map<UINT, CommandHandler> &Commands()
{
    static const std::map<UINT, CommandHandler> table = {
        {IDM_VIEW_TRACKING, [](HWND) { SelectView(IDM_VIEW_TRACKING, true); }},
        {IDM_VIEW_PROFILE, [](HWND) { SelectView(IDM_VIEW_PROFILE, true); }},
        {IDM_VIEW_ROADBOOK, [](HWND) { SelectView(IDM_VIEW_ROADBOOK, true); }},
        {IDM_VIEW_GEOCACHING, [](HWND) { SelectView(IDM_VIEW_GEOCACHING, true); }},
        {IDM_VIEW_SATELLITES, [](HWND) { SelectView(IDM_VIEW_SATELLITES, true); }},
        {IDM_VIEW_NMEA, [](HWND) { SelectView(IDM_VIEW_NMEA, true); }},
        {IDM_EXIT, Exit},
        {IDM_IMPORT_CACHE_LIST, ImportFiles},
        {IDM_MANAGER, [](HWND window) { OpenManager(window, 0); }},
    };
    return table;
}

}  // namespace

void DispatchCommand(UINT id, HWND window, WPARAM wParam, LPARAM lParam)
{
    GetAppState().userActivity = 1;
    auto it = Commands().find(id);
    if (it == Commands().end()) {
        DefWindowProcW(window, WM_COMMAND, wParam, lParam);
        return;
    }
    it->second(window);
}

void HandleKeyDown(WPARAM virtualKey, HWND window)
{
    AppState &app = GetAppState();
    app.userActivity = 1;
    // A key bound to a device button never reaches the key table; the last binding wins.
    int action = 0;
    for (uint32_t i = 0; i < app.deviceButtonCount && i < 16; ++i)
        if (app.deviceButtons[i].keyCode == static_cast<uint8_t>(virtualKey))
            action = app.deviceButtons[i].action;
    if (action >= 1)
        return;
    (void)window;
}
