#include "app/main_window.h"

#include <commctrl.h>
#include <dbt.h>

#include "app/gps_event.h"
#include "base/app_state.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "gps/gps_messages.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_slot.h"
#include "tours/import_entry.h"
#include "tours/import_job.h"
#include "tours/open_tour.h"
#include "tours/tourmap.h"
#include "ui/commands.h"
#include "views/proximity_sound.h"

namespace {

std::function<void(HWND)> &RestartStarter()
{
    static std::function<void(HWND)> starter = [](HWND w) { StartReceiverRestart(w); };
    return starter;
}

// Creation step of the main window: what exists so far of the view framework.
void OnCreate(HWND window)
{
    INITCOMMONCONTROLSEX icc{sizeof(icc), 0x527};
    InitCommonControlsEx(&icc);
    MainFlags().creationComplete = 1;
    GetAppState().mainWindow = window;
    ConsumeInstallMarker();
    SetTimer(window, kTickTimer, kTickPeriodMs, nullptr);
    SetForegroundWindow(window);
    SendMessageW(window, UM_GPSFIX, 0, 0);
    RestoreWindowRect();
    RegisterImporters();
}

void OnDestroy(HWND window)
{
    if (!MainFlags().creationComplete)
        return;
    KillTimer(window, kTickTimer);
    SaveAll(GetAppConfig());
    MainFlags().shuttingDown = 1;
    // Running imports write items of the catalogue: they end before it goes.
    AbortImports(true);
    WaitForImports(INFINITE);
    // A handset device-control handle is never opened on a desktop system.
    StoreAndCloseTourAtShutdown();
    ShutdownReceiver();
    DestroyCatalogue();
    SaveWindowRect();
    if (MainFlags().handsetLibrary) {
        FreeLibrary(MainFlags().handsetLibrary);
        MainFlags().handsetLibrary = nullptr;
    }
    DestroyAppState();
}

LRESULT OnCopyData(const COPYDATASTRUCT *data)
{
    if (!data || data->dwData != kCopyDataImport || data->cbData == 0 || !data->lpData)
        return 0;
    // Bounded by cbData: a hand-over without its terminator must not be read past.
    const wchar_t *text = static_cast<const wchar_t *>(data->lpData);
    size_t n = data->cbData / sizeof(wchar_t);
    size_t len = 0;
    while (len < n && text[len])
        ++len;
    ImportFile(std::wstring(text, len));
    return 1;
}

// The "Dim" menu item is owner-drawn: a bitmap followed by its text.
LRESULT OnDrawItem(const DRAWITEMSTRUCT *item)
{
    if (!item || item->itemID != kDimItem)
        return 0;
    if (item->itemAction != ODA_DRAWENTIRE)
        return 1;
    const AppState &app = GetAppState();
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(item->hDC, &item->rcItem, grey);
    DeleteObject(grey);
    bool dimmed = static_cast<uint32_t>(app.brightnessLevel()) == app.dimLevel;
    HBITMAP bitmap = LoadBitmapW(ResourceInstance(), MAKEINTRESOURCEW(dimmed ? 227 : 226));
    BITMAP info{};
    if (bitmap)
        GetObjectW(bitmap, sizeof(info), &info);
    RECT text = item->rcItem;
    text.left = info.bmWidth;
    std::wstring label = LoadText(40221);
    int oldMode = SetBkMode(item->hDC, TRANSPARENT);
    DrawTextW(item->hDC, label.c_str(), static_cast<int>(label.size()), &text,
              DT_SINGLELINE | DT_VCENTER);
    SetBkMode(item->hDC, oldMode);
    if (bitmap) {
        HDC memory = CreateCompatibleDC(item->hDC);
        HGDIOBJ old = SelectObject(memory, bitmap);
        int scale = static_cast<int>(app.drawScale);
        StretchBlt(item->hDC, 0, item->rcItem.top, info.bmWidth * scale, info.bmHeight * scale,
                   memory, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
    }
    return 1;
}

LRESULT OnMeasureItem(MEASUREITEMSTRUCT *item)
{
    if (!item || item->itemID != kDimItem)
        return 0;
    item->itemWidth = 30;
    item->itemHeight = 20;
    return 1;
}

// The toolbar shows the local time on the button slot around x = 400.
LRESULT OnNotify(const NMHDR *header)
{
    if (!header || !MainFlags().toolbar || header->hwndFrom != MainFlags().toolbar ||
        header->code != static_cast<UINT>(NM_CUSTOMDRAW))
        return 0;
    const auto *draw = reinterpret_cast<const NMTBCUSTOMDRAW *>(header);
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw->nmcd.rc.left > 370 &&
        draw->nmcd.rc.left < 450) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        std::wstring clock = ui::FormatText(L"%2.2d:%2.2d", now.wHour, now.wMinute);
        RECT r = draw->nmcd.rc;
        DrawTextW(draw->nmcd.hdc, clock.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER);
        return CDRF_SKIPDEFAULT;
    }
    return 0;
}

void OnDeviceChange(HWND window, WPARAM event)
{
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
        return;
    // The catalogue rescan (guarded by rescanRunning) joins here once the catalogue
    // scanner exists; until then a device change has nothing to refresh.
    (void)window;
}

}  // namespace

void SetReceiverRestartStarter(std::function<void(HWND)> starter)
{
    RestartStarter() = starter ? std::move(starter) : [](HWND w) { StartReceiverRestart(w); };
}

void AdjustMenu(HMENU menu)
{
    static const UINT removed[] = {40003, 40004, 40027, 219, 229, 220, 40232, 40183};
    for (UINT id : removed)
        DeleteMenu(menu, id, MF_BYCOMMAND);
    if (CompareStringOrdinal(GetAppConfig().storageRoot.c_str(), -1, L"\\", -1, TRUE) != CSTR_EQUAL)
        DeleteMenu(menu, 40204, MF_BYCOMMAND);
    const AppState &app = GetAppState();
    CheckMenuRadioItem(menu, 40003, 40008, app.currentViewCommand, MF_BYCOMMAND);
    CheckMenuItem(menu, 40031, MF_BYCOMMAND | MF_UNCHECKED);
    CheckMenuItem(menu, 219, MF_BYCOMMAND | ((app.viewFlags & opt::kViewDestinationGuide) ? MF_CHECKED : MF_UNCHECKED));
    bool dimmed = static_cast<uint32_t>(app.brightnessLevel()) == app.dimLevel;
    CheckMenuItem(menu, kDimItem, MF_BYCOMMAND | (dimmed ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, 2079, MF_BYCOMMAND | (MainFlags().command2079 ? MF_CHECKED : MF_UNCHECKED));
    OpenTour *tour = CurrentOpenTour();
    EnableMenuItem(menu, 40017, MF_BYCOMMAND | (tour ? MF_ENABLED : MF_GRAYED));
    bool recording = tour && tour->state.active;
    std::wstring label = LoadText(recording ? 40253 : 40252);
    ModifyMenuW(menu, 40015, MF_BYCOMMAND | MF_STRING, 40015, label.c_str());
    EnableMenuItem(menu, 40141, MF_BYCOMMAND | (recording ? MF_ENABLED : MF_GRAYED));
}

void Tick(HWND window)
{
    AppState &app = GetAppState();
    app.oneTickFlag = 0;

    SYSTEMTIME now;
    GetLocalTime(&now);
    if (now.wMinute != MainFlags().shownMinute && GetSystemMetrics(SM_CXVIRTUALSCREEN) > 320) {
        MainFlags().shownHour = now.wHour;
        MainFlags().shownMinute = now.wMinute;
        if (MainFlags().toolbar)
            InvalidateRect(MainFlags().toolbar, nullptr, TRUE);
    }

    if (!ReceiverSentenceSeen()) {
        GpsFix &snapshot = GpsSnapshot();
        snapshot.position.satellitesUsed = 0;
        snapshot.satellites.satellitesInView = 0;
        snapshot.smoothedSpeed = 0;
        SendMessageW(window, UM_GPSFIX, 0, 0);
    }

    if (g_validSentenceFlag && (app.viewFlags & opt::kViewAutoReconnect)) {
        // One plain read and write: the reader thread may reset the count in between, which
        // only delays the restart by a tick.
        g_silenceTicks = g_silenceTicks + 1;
        if (g_silenceTicks >= 32) {
            g_silenceTicks = 0;
            RestartStarter()(window);
        }
    }
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        OnCreate(window);
        return 0;
    case WM_DESTROY:
        OnDestroy(window);
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        if (MainFlags().toolbar)
            SendMessageW(MainFlags().toolbar, TB_AUTOSIZE, 0, 0);
        return 0;
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETTINGCHANGE:
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_DRAWITEM:
        return OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
    case WM_MEASUREITEM:
        return OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT *>(lParam));
    case WM_COPYDATA:
        return OnCopyData(reinterpret_cast<const COPYDATASTRUCT *>(lParam));
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<const NMHDR *>(lParam));
    case WM_KEYDOWN:
        if (!GetAppState().keySuppress)
            HandleKeyDown(wParam, window);
        GetAppState().keySuppress = 0;
        return 0;
    case WM_KEYUP:
        if (wParam == VK_TAB || wParam == VK_RETURN) {
            if (HWND child = FindWindowExW(window, nullptr, L"ChildWindow", nullptr))
                SendMessageW(child, WM_KEYUP, wParam, lParam);
        }
        return 0;
    case WM_COMMAND:
        DispatchCommand(LOWORD(wParam), window, wParam, lParam);
        return 0;
    case WM_TIMER:
        if (wParam == kTickTimer)
            Tick(window);
        else if (IsProximityTimer(static_cast<unsigned>(wParam)))
            ProximitySoundTick(static_cast<unsigned>(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        AdjustMenu(reinterpret_cast<HMENU>(wParam));
        return 0;
    case WM_DEVICECHANGE:
        OnDeviceChange(window, wParam);
        return 0;
    case UM_GPSFIX:
        HandleGpsEvent();
        return 0;
    case UM_GPSSATELLITES:
        OnGpsSatellites();
        return 0;
    case UM_NMEATEXT:
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterMainWindowClass(HINSTANCE instance)
{
    static std::wstring className;
    className = LoadText(1);
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(ResourceInstance(), MAKEINTRESOURCEW(101));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = MAKEINTRESOURCEW(164);
    wc.lpszClassName = className.c_str();
    if (RegisterClassW(&wc))
        return true;
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CreateMainWindow(int showCommand, const std::wstring &commandLine)
{
    HINSTANCE instance = ProgramInstance();
    GetCatalogue();
    RegisterMainWindowClass(instance);
    std::wstring title = LoadText(1);
    // The menu comes from the resource instance, which may be a language library.
    HMENU menu = LoadMenuW(ResourceInstance(), MAKEINTRESOURCEW(164));
    HWND window = CreateWindowExW(0, title.c_str(), title.c_str(),
                                  WS_VISIBLE | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  nullptr, menu, instance, nullptr);
    if (!window) {
        DWORD error = GetLastError();
        if (menu)
            DestroyMenu(menu);
        ui::ShowMessageText(ui::FormatText(L"Error 0x%X", static_cast<unsigned>(error)), L"Error", MB_OK);
        return false;
    }
    // The handset vendor library is optional; on a desktop it is absent.
    MainFlags().handsetLibrary = LoadLibraryW(L"HTCAPI.dll");
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    ContinueTourAtStartup();
    if (!ReceiverExists() && !InstallMarkerPresent())
        CreateStartupReceiver(window);

    // A file named on the first instance's own command line is imported as well.
    std::wstring file = FileNameFromCommandLine(commandLine);
    if (!file.empty())
        ImportFile(file);
    return true;
}
