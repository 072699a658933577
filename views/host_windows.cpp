/*
 * Registers and creates the two child windows that host the views, and routes their messages.
 * Painting goes to PaintViews, while clicks, scrolling and list notifications go to the callbacks
 * in Views(), which may be empty and are tested before each call. Keys and commands meant for the
 * program are sent on to the main window. AreaState carries what must survive between messages:
 * the first paint, a click waiting for its timer and a double click in progress. The full-screen
 * toggle has to be set from outside through SetFullScreenToggle; until then double clicks toggle
 * nothing.
 */
#include "views/host_windows.h"

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "gps/gps_messages.h"
#include "resources/resource_ids.h"
#include "views/field_note_menu.h"
#include "views/layout.h"
#include "views/roadbook.h"
#include "views/tracking_view.h"
#include "views/view.h"
#include "views/view_registry.h"

namespace {

constexpr UINT kIconViews = IDI_VIEW;
constexpr UINT kCommandExit = IDM_EXIT;

struct ViewAreaState {
    bool painted = false;  // the first paint of the run happened
    POINT press = {0, 0};  // where the last left button press was
    POINT textClick = {0, 0};  // a click on the compass text waiting for a second click
    bool doubleClicked = false;  // the next button-up ends a double click, no click of its own
};

// In full screen a click on the compass text waits for the double-click time: a double
// click there leaves full screen and opens no sheet.
constexpr UINT_PTR kTextClickTimer = 0x5443;

ViewAreaState &AreaState()
{
    static ViewAreaState state;
    return state;
}

std::function<void()> &FullScreenToggle()
{
    static std::function<void()> toggle;
    return toggle;
}

void ToggleFullScreen()
{
    if (FullScreenToggle())
        FullScreenToggle()();
}

// Falls back to the parent while the application state holds no main window.
HWND MainWindowOf(HWND host)
{
    HWND main = GetAppState().mainWindow;
    return main ? main : GetParent(host);
}

// The casts through short keep the sign: 0xFFFF becomes -1. Screen points left of or above the
// primary monitor are negative, and the keyboard's context menu reports -1, -1.
POINT PointOf(LPARAM lParam)
{
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

bool NmeaPaused()
{
    return Views().nmeaPaused && Views().nmeaPaused();
}

void SetNmeaPaused(bool paused)
{
    if (Views().setNmeaPaused)
        Views().setNmeaPaused(paused);
}

bool IsMappedDeviceButton(WPARAM key)
{
    return DeviceButtonAction(GetAppState(), static_cast<unsigned>(key)) >= 1;
}

bool IsNavigationKey(WPARAM key)
{
    switch (key) {
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        return true;
    default:
        return false;
    }
}

// --- "ChildWindow" ---

void OnViewAreaPaint(HWND window)
{
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even when nothing is drawn, because they validate the update
    // region; without them Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(window, &ps);
    if (StartupPending()) {
        EndPaint(window, &ps);
        return;
    }
    const DataViews &views = Views();
    const bool nmeaFrozen = views.nmea && views.nmea->hostWindow == window && IsViewActive(views.nmea) &&
                            NmeaPaused();
    if (!nmeaFrozen)
        PaintViews(window, dc, ps.rcPaint);
    EndPaint(window, &ps);

    const uint32_t split = layout_bits::kSplitViewOnTop | layout_bits::kSplitViewLeft;
    if (!IsViewActive(views.geoCaching) && !(GetAppState().displayOptions & split))
        SendMessageW(MainWindowOf(window), UM_GPSFIX, 0, 0);
    if (!AreaState().painted) {
        // Set before the layout, so that a paint arriving while the views are laid out does not
        // start the layout again.
        AreaState().painted = true;
        LayoutViews();
        InvalidateActiveViews();
    }
}

void OnViewAreaKeyDown(HWND window, WPARAM key, LPARAM lParam)
{
    const DataViews &views = Views();
    // While the navigation view is active its list gets each key, Tab included, and nothing
    // reaches the main window from here. Without a list the key is dropped.
    if (IsViewActive(views.navigation)) {
        if (HWND list = views.navigationList ? views.navigationList() : nullptr)
            SendMessageW(list, WM_KEYDOWN, key, lParam);
        return;
    }
    // Tab pauses the NMEA list until WM_KEYUP; key repeat just sets the same state again.
    if (key == VK_TAB) {
        SetNmeaPaused(true);
        return;
    }
    if (ViewAreaForwardsKey(key))
        SendMessageW(MainWindowOf(window), WM_KEYDOWN, key, lParam);
}

void OnViewAreaCommand(HWND window, WPARAM wParam, LPARAM lParam)
{
    // The command id is in the low word. Ids other than the NMEA button and Exit are ignored.
    const UINT id = LOWORD(wParam);
    if (id == kNmeaButtonId) {
        if (Views().nmeaButton)
            Views().nmeaButton();
    } else if (id == kCommandExit) {
        SendMessageW(MainWindowOf(window), WM_COMMAND, wParam, lParam);
    }
}

// Windows reports a double click as down, up, double click, up. The last button-up is swallowed
// here, so a double click on the pin toggles it once, with the first release. The pin acts at once
// even in full screen; only the text click waits.
void OnViewAreaButtonUp(HWND window, POINT at)
{
    const DataViews &views = Views();
    if (AreaState().doubleClicked) {
        AreaState().doubleClicked = false;
        return;
    }
    if (!IsViewActive(views.geoCaching))
        return;
    if (views.pinHit && views.pinHit(at)) {
        if (views.togglePin)
            views.togglePin();
    } else if (views.textClick) {
        if (GetAppState().fullScreen) {
            AreaState().textClick = at;
            // Setting a timer with the same id restarts it, so at most one text click is pending,
            // the latest.
            SetTimer(window, kTextClickTimer, GetDoubleClickTime(), nullptr);
        } else {
            views.textClick(at);
        }
    }
}

// The compass text's menu logs a visit of the destination's cache.
void OnViewAreaContextMenu(HWND window, LPARAM lParam)
{
    if (!IsViewActive(Views().geoCaching))
        return;
    const RoadbookEntry *entry = DestinationEntry();
    if (!entry)
        return;
    POINT at = PointOf(lParam);
    // A menu opened by key has no mouse position, so it goes to the top left corner of the view
    // area.
    if (at.x == -1 && at.y == -1) {  // from the keyboard
        at = {0, 0};
        ClientToScreen(window, &at);
    }
    OfferFieldNoteMenu(window, at, *entry->name);
}

void OnViewAreaTimer(HWND window, WPARAM id)
{
    if (id != kTextClickTimer)
        return;
    // A window timer repeats until it is killed. The active view is tested again because it may
    // have changed during the wait.
    KillTimer(window, kTextClickTimer);
    const DataViews &views = Views();
    if (IsViewActive(views.geoCaching) && views.textClick)
        views.textClick(AreaState().textClick);
}

// Killing the timer drops the first click of the pair, so no details open after the switch. On the
// pin the full-screen state is left alone.
void OnViewAreaDoubleClick(HWND window, POINT at)
{
    KillTimer(window, kTextClickTimer);
    AreaState().doubleClicked = true;
    const DataViews &views = Views();
    const bool onPin = IsViewActive(views.geoCaching) && views.pinHit && views.pinHit(at);
    if (!onPin)
        ToggleFullScreen();
    InvalidateActiveViews();
}

// --- "InfoWindow" ---

void OnInfoBarPaint(HWND window)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    if (StartupPending())
        SetForegroundWindow(MainWindowOf(window));
    else
        PaintViews(window, dc, ps.rcPaint);
    EndPaint(window, &ps);
}

bool RegisterHostClass(const wchar_t *name, WNDPROC proc, HBRUSH background)
{
    WNDCLASSW wc{};
    // Without CS_DBLCLKS the windows would get no WM_LBUTTONDBLCLK, and the full-screen switch
    // depends on it.
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(ResourceInstance(), MAKEINTRESOURCEW(kIconViews));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    if (RegisterClassW(&wc))
        return true;
    // An existing class counts as success, so the host windows can be created more than once in a
    // process.
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

// Decides which keys leave the view area for the main window. The digits are those of the main
// keyboard row, as the numeric keypad has its own key codes with Num Lock on. Device buttons count
// only when they are mapped to an action.
bool ViewAreaForwardsKey(WPARAM key)
{
    if (IsNavigationKey(key))
        return true;
    if (key >= '1' && key <= '6')
        return true;
    if (key == 'A' || key == 'S')
        return true;
    if (FieldNoteKeyCommand(key))
        return true;
    return IsMappedDeviceButton(key);
}

bool InfoBarForwardsKey(WPARAM key)
{
    return key == VK_RETURN || IsNavigationKey(key);
}

void SetFullScreenToggle(std::function<void()> toggle)
{
    FullScreenToggle() = std::move(toggle);
}

// The next paint of the view area then lays out and invalidates the views as on the first run.
void ResetFirstViewAreaPaint()
{
    AreaState().painted = false;
}

LRESULT CALLBACK ChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The map takes its mouse and tile messages first while it is shown (above the profile: tiles only).
    const bool mapShown = IsViewActive(Views().tracking) || (message == UM_MAPTILES && IsViewActive(Views().profile));
    // WM_PAINT is held back from the map callback so that it always takes the common paint path.
    // When the callback returns false the message goes on to the switch below.
    if (message != WM_PAINT && Views().mapMessage && mapShown) {
        LRESULT result = 0;
        if (Views().mapMessage(window, message, wParam, lParam, result))
            return result;
    }
    switch (message) {
    case WM_PAINT:
        OnViewAreaPaint(window);
        return 0;
    case WM_NOTIFY:
        if (Views().navigationNotify)
            return Views().navigationNotify(reinterpret_cast<const NMHDR *>(lParam));
        return 0;
    case WM_KEYDOWN:
        OnViewAreaKeyDown(window, wParam, lParam);
        return 0;
    case WM_KEYUP:
        // Holding Tab freezes the NMEA list.
        if (wParam == VK_TAB)
            SetNmeaPaused(false);
        return 0;
    case WM_COMMAND:
        OnViewAreaCommand(window, wParam, lParam);
        return 0;
    case WM_HSCROLL:
        // Scrolling counts only while the NMEA view is active and hosted by this very window.
        if (Views().nmea && Views().nmea->hostWindow == window && IsViewActive(Views().nmea) &&
            Views().nmeaScroll)
            Views().nmeaScroll(wParam, lParam);
        return 0;
    case WM_LBUTTONDOWN:
        AreaState().press = PointOf(lParam);
        // A new press clears a mark left over when the button-up of a double click never arrived
        // here, which would otherwise swallow this click.
        AreaState().doubleClicked = false;
        return 0;
    case WM_LBUTTONUP:
        OnViewAreaButtonUp(window, PointOf(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnViewAreaDoubleClick(window, PointOf(lParam));
        return 0;
    case WM_CONTEXTMENU:
        OnViewAreaContextMenu(window, lParam);
        return 0;
    case WM_TIMER:
        OnViewAreaTimer(window, wParam);
        return 0;
    case WM_DESTROY:
    case WM_ACTIVATE:
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Forwards the keys accepted by InfoBarForwardsKey and each command to the main window. A double
// click anywhere on the bar toggles full screen.
LRESULT CALLBACK InfoWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        OnInfoBarPaint(window);
        return 0;
    case WM_KEYDOWN:
        if (InfoBarForwardsKey(wParam))
            SendMessageW(MainWindowOf(window), WM_KEYDOWN, wParam, lParam);
        return 0;
    case WM_COMMAND:
        SendMessageW(MainWindowOf(window), WM_COMMAND, wParam, lParam);
        return 0;
    case WM_LBUTTONDBLCLK:
        ToggleFullScreen();
        return 0;
    case WM_CREATE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_HSCROLL:
    case WM_VSCROLL:
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool CreateHostWindows(HWND main, HWND &viewArea, HWND &infoBar)
{
    // The window class goes on using this brush, so it is made once and not deleted here.
    static HBRUSH viewAreaBrush = CreateSolidBrush(RGB(224, 224, 224));
    if (!RegisterHostClass(L"InfoWindow", InfoWindowProc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))) ||
        !RegisterHostClass(L"ChildWindow", ChildWindowProc, viewAreaBrush))
        return false;
    RECT client;
    GetClientRect(main, &client);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    // For a child window the menu argument carries the control id, hence the cast.
    infoBar = CreateWindowExW(0, L"InfoWindow", L"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0,
                              client.right, kInfoWindowHeight, main,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(kInfoWindowId)), instance, nullptr);
    // The roadbook's list lies in the view area; a redraw of the area must not paint over it.
    viewArea = CreateWindowExW(0, L"ChildWindow", L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, client.right,
                               client.bottom, main,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kChildWindowId)), instance, nullptr);
    return infoBar && viewArea;
}
