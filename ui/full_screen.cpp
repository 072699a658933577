#include "ui/full_screen.h"

#include "base/app_state.h"
#include "ui/toolbar.h"
#include "views/host_windows.h"
#include "views/navigation_view.h"
#include "views/view_registry.h"

namespace {

// The main menu, remembered the first time full screen is switched: the window gives it
// up while full screen and gets it back afterwards.
struct RememberedMenu {
    HWND window = nullptr;
    HMENU menu = nullptr;
};

RememberedMenu &Remembered()
{
    static RememberedMenu remembered;
    return remembered;
}

}  // namespace

void SetFullScreen(bool on)
{
    AppState &app = GetAppState();
    HWND main = app.mainWindow;
    if (!main)
        return;
    // Once per main window (a program has one; tests make several).
    if (Remembered().window != main)
        Remembered() = {main, GetMenu(main)};
    app.fullScreen = on ? 1 : 0;
    LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
    if (on) {
        RemoveToolbar(main);
        SetWindowLongPtrW(main, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CAPTION));
        SetMenu(main, nullptr);
    } else {
        RebuildToolbar(main);
        SetMenu(main, Remembered().menu);
        SetWindowLongPtrW(main, GWL_STYLE, style | WS_CAPTION | WS_THICKFRAME);
    }
    SetWindowPos(main, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    LayoutViews();
}

void ToggleFullScreen()
{
    SetFullScreen(GetAppState().fullScreen == 0);
}

void RegisterFullScreenToggle()
{
    SetFullScreenToggle([] { ToggleFullScreen(); });
    // A column click or a double click in the roadbook leaves full screen.
    SetLeaveFullScreen([] { SetFullScreen(false); });
}
