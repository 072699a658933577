#include "app/main_window.h"

#include <commctrl.h>
#include <dbt.h>

#include <memory>
#include <mutex>
#include <vector>

#include "app/gps_event.h"
#include "base/app_state.h"
#include "base/language.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "geo/poi_symbol_set.h"
#include "manager/guidance_state.h"
#include "manager/manager_sheet.h"
#include "manager/manager_tree.h"
#include "manager/scan.h"
#include "gps/gps_messages.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_notice.h"
#include "gps/nmea_log_file.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "tours/import_entry.h"
#include "tours/import_job.h"
#include "tours/open_tour.h"
#include "tours/tourmap.h"
#include "ui/commands.h"
#include "ui/language_dialog.h"
#include "ui/manager_link.h"
#include "ui/poi_sheet.h"
#include "ui/splash.h"
#include "ui/full_screen.h"
#include "ui/toolbar.h"
#include "views/proximity_sound.h"
#include "views/view_registry.h"
#include "views/view_set.h"

namespace {

void RescanAfterSettling(HWND window, bool arrival)
{
    MainWindowContext *context = MainContext(window);
    if (!context)
        return;
    std::function<void()> symbols;
    if (arrival)
        symbols = [window] { ScanSymbols(window); };
    RescanAfterDeviceChange(GetCatalogue(), window, context->rescanRunning, 0, symbols);
}

std::function<void(HWND, bool)> &RescanStarter()
{
    static std::function<void(HWND, bool)> starter = RescanAfterSettling;
    return starter;
}

// Tick starts a receiver restart through this function object, so that SetReceiverRestartStarter
// can put another action in its place.
std::function<void(HWND)> &RestartStarter()
{
    static std::function<void(HWND)> starter = [](HWND w) { StartReceiverRestart(w); };
    return starter;
}

// WM_NCCREATE: the window takes the context that CreateMainWindow handed over.
void AttachContext(HWND window, const CREATESTRUCTW *create)
{
    // The creation parameter is the address of the creator's unique_ptr. Releasing it moves
    // ownership to the window, and the pointer left empty tells that the window took it. A window
    // created without one gets a fresh context.
    auto *handed = create ? static_cast<std::unique_ptr<MainWindowContext> *>(create->lpCreateParams) : nullptr;
    MainWindowContext *context = handed && *handed ? handed->release() : new MainWindowContext;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(context));
}

void DetachContext(HWND window)
{
    MainWindowContext *context = MainContext(window);
    if (context && context->accelerators)
        DestroyAcceleratorTable(context->accelerators);
    delete context;
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
}

// A fresh program asks for its language before anything is shown, in the language of the
// user's Windows, which is marked (unless a language was stored before, as an installer may);
// the chosen language applies at once, so the window takes its texts again from its library.
void ChooseLanguageAtFirstStart(HWND window)
{
    if (!SettingsRegistry().HasValue(L"LAN")) {
        GetAppConfig().languageCode = UserInterfaceLanguageCode();
        LanguageRecord().code = GetAppConfig().languageCode;
        ApplyLanguage(LanguageRecord());
    }
    RunLanguageDialog(window);
    ApplyLanguageToWindow(window);
}

// The installer's marker, or no settings at all: nothing was chosen here yet.
bool FirstStart()
{
    return InstallMarkerPresent() || !SettingsRegistry().Exists();
}

// What the views read of this window's context.
MainWindowLink LinkOf(HWND window)
{
    // Both functions capture the window and look the context up at each call. A view that asks
    // after the context is gone gets false or null.
    MainWindowLink link;
    link.startupPending = [window] {
        const MainWindowContext *c = MainContext(window);
        return c && c->startupPending != 0;
    };
    link.toolbar = [window] {
        const MainWindowContext *c = MainContext(window);
        return c ? c->toolbar : nullptr;
    };
    return link;
}

// Lists whose import has ended, handed over by the reader threads.
struct ImportedLists {
    // Guards the paths, which reader threads append and the window's thread takes out.
    std::mutex lock;
    std::vector<std::wstring> paths;
};

ImportedLists &Imported()
{
    static ImportedLists lists;
    return lists;
}

void HookImportedLists(HWND window)
{
    SetImportedListHook([window](const std::wstring &path) {
        {
            std::lock_guard<std::mutex> guard(Imported().lock);
            Imported().paths.push_back(path);
        }
        // Posted rather than sent, so the reader thread does not wait for the window's thread,
        // which may itself be waiting for the imports in OnDestroy.
        PostMessageW(window, UM_LISTIMPORTED, 0, 0);
    });
}

// A finished import's list becomes the selected list, and so the one the guidance follows.
void OnListImported()
{
    std::vector<std::wstring> paths;
    {
        std::lock_guard<std::mutex> guard(Imported().lock);
        paths.swap(Imported().paths);
    }
    for (const std::wstring &path : paths)
        if (MAP *item = GetCatalogue().FindByPath(kItemCacheList, path)) {
            SelectListInManager(item);
            KeepListReachable(path);
        }
}

// Space and device action 13 reach the modal sheet through its OK button: the sheet's own
// closing step then rescans, saves, applies the language and refreshes the window.
ManagerLink ManagerSheetLink()
{
    ManagerLink link;
    link.isOpen = [] { return GetManagerState().open; };
    link.open = [](HWND owner) { OpenManager(owner, 0); };
    link.close = CloseManagerAsOk;
    return link;
}

// Creation step of the main window.
void OnCreate(HWND window, MainWindowContext &context)
{
    INITCOMMONCONTROLSEX icc{sizeof(icc), 0x527};
    InitCommonControlsEx(&icc);
    if (FirstStart())
        ChooseLanguageAtFirstStart(window);
    context.accelerators = LoadAcceleratorsW(ResourceInstance(), MAKEINTRESOURCEW(IDR_ACCELERATORS));
    context.creationComplete = 1;
    GetAppState().mainWindow = window;
    SetToolbarSlot([](HWND w) -> HWND * {
        MainWindowContext *c = MainContext(w);
        return c ? &c->toolbar : nullptr;
    });
    context.toolbar = CreateToolbar(window);
    RegisterFullScreenToggle();
    StartViews(window, LinkOf(window));
    SetManagerViewRefreshHook(InvalidateActiveViews);
    SetManagerClosedHook([window] { ApplyLanguageToWindow(window); });
    SetManagerLink(ManagerSheetLink());
    ScanAtStartup(GetCatalogue(), window);
    ConsumeInstallMarker(context.creationComplete != 0);
    SetTimer(window, kTickTimer, kTickPeriodMs, nullptr);
    SetForegroundWindow(window);
    SendMessageW(window, UM_GPSFIX, 0, 0);
    RestoreWindowRect();
    RegisterImporters();
    HookImportedLists(window);
}

void OnDestroy(HWND window, MainWindowContext &context)
{
    if (!context.creationComplete)
        return;
    KillTimer(window, kTickTimer);
    SaveAll(GetAppConfig());
    RefuseNewImports(true);
    SetImportedListHook({});
    // The recording first: whatever an import does, the tour ends whole.
    StoreAndCloseTourAtShutdown();
    // Running imports write items of the catalogue: they end before it goes. A read of a
    // stalled source is left behind, so they end at once; should one not, the catalogue
    // stays for it and the process ends regardless.
    AbortImports(true);
    const bool importsEnded = WaitForImports(kImportExitWaitMs);
    // A handset device-control handle is never opened on a desktop system.
    ShutdownReceiver();
    StopNmeaLog();
    if (importsEnded)
        DestroyCatalogue();
    SaveWindowRect();
    EndViews();
    FreeSymbols();
    if (context.handsetLibrary) {
        FreeLibrary(context.handsetLibrary);
        context.handsetLibrary = nullptr;
    }
    DestroyAppState();
}

// Files handed over by second instances (user-interface thread only). They are imported
// after the hand-over is answered: a message of the import must not keep the second
// instance waiting, which would then take the silence for a refusal.
std::vector<std::wstring> &HandedOverFiles()
{
    static std::vector<std::wstring> files;
    return files;
}

LRESULT OnCopyData(HWND window, const COPYDATASTRUCT *data)
{
    if (!data || data->dwData != kCopyDataImport)
        return 0;
    // While this instance closes it imports nothing: the second start then runs on its own.
    if (NewImportsRefused())
        return kHandOverRefused;
    if (data->cbData == 0 || !data->lpData)
        return 0;
    // Bounded by cbData: a hand-over without its terminator must not be read past.
    const wchar_t *text = static_cast<const wchar_t *>(data->lpData);
    size_t n = data->cbData / sizeof(wchar_t);
    size_t len = 0;
    while (len < n && text[len])
        ++len;
    HandedOverFiles().emplace_back(text, len);
    PostMessageW(window, UM_HANDEDOVER, 0, 0);
    return 1;
}

void OnHandedOver()
{
    std::vector<std::wstring> files;
    files.swap(HandedOverFiles());
    for (const std::wstring &file : files)
        ImportFile(file);
}

// The "Dim" menu item is owner-drawn: a bitmap followed by its text.
LRESULT OnDrawItem(const DRAWITEMSTRUCT *item)
{
    if (!item || item->itemID != IDM_DIM)
        return 0;
    // Changes of selection or focus are reported as handled but draw nothing, so the item looks
    // the same when highlighted.
    if (item->itemAction != ODA_DRAWENTIRE)
        return 1;
    const AppState &app = GetAppState();
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(item->hDC, &item->rcItem, grey);
    DeleteObject(grey);
    bool dimmed = static_cast<uint32_t>(app.brightnessLevel()) == app.dimLevel;
    HBITMAP bitmap = LoadBitmapW(ResourceInstance(), MAKEINTRESOURCEW(dimmed ? IDB_DIM_ON : IDB_DIM));
    // Stays zero when the bitmap cannot be loaded; the text then starts at the left edge.
    BITMAP info{};
    if (bitmap)
        GetObjectW(bitmap, sizeof(info), &info);
    RECT text = item->rcItem;
    text.left = info.bmWidth;
    std::wstring label = LoadText(IDS_DIM);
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
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back in first.
        SelectObject(memory, old);
        DeleteDC(memory);
        DeleteObject(bitmap);
    }
    return 1;
}

LRESULT OnMeasureItem(MEASUREITEMSTRUCT *item)
{
    if (!item || item->itemID != IDM_DIM)
        return 0;
    item->itemWidth = 30;
    item->itemHeight = 20;
    return 1;
}

// The toolbar shows the local time on the button slot around x = 400.
LRESULT OnNotify(const NMHDR *header, const MainWindowContext &context)
{
    // Only custom-draw notifications of this window's own toolbar are of interest; before it
    // exists there is nothing to compare with.
    if (!header || !context.toolbar || header->hwndFrom != context.toolbar ||
        header->code != static_cast<UINT>(NM_CUSTOMDRAW))
        return 0;
    const auto *draw = reinterpret_cast<const NMTBCUSTOMDRAW *>(header);
    // Asks the toolbar to notify for each button; without this answer the item stage below would
    // not arrive.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    // The slot is recognised by its position, a left edge from 371 to 449, not by its command.
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw->nmcd.rc.left > 370 &&
        draw->nmcd.rc.left < 450) {
        SYSTEMTIME now;
        GetLocalTime(&now);
        std::wstring clock = ui::FormatText(L"%2.2d:%2.2d", now.wHour, now.wMinute);
        RECT r = draw->nmcd.rc;
        DrawTextW(draw->nmcd.hdc, clock.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER);
        // Keeps the toolbar from drawing its own button over the time. Tick invalidates the
        // toolbar when the minute changes, which brings the drawing back here.
        return CDRF_SKIPDEFAULT;
    }
    return 0;
}

// The device settles on a one-shot timer, not in a wait of this thread; a change while a
// rescan is pending or running starts none of its own.
void OnDeviceChange(HWND window, WPARAM event)
{
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE)
        return;
    if (MainWindowContext *context = MainContext(window)) {
        if (event == DBT_DEVICEARRIVAL)
            context->deviceArrived = 1;
        if (!context->rescanRunning) {
            context->rescanRunning = 1;
            SetTimer(window, kDeviceSettleTimer, kDeviceSettleMs, nullptr);
        }
    }
    InvalidateActiveViews();
}

// Esc held when a menu loop ends is the key that ended it.
void OnExitMenuLoop(MainWindowContext &context)
{
    context.escapeEndedMenu = (GetKeyState(VK_ESCAPE) & 0x8000) != 0;
}

void OnKeyDown(HWND window, WPARAM key, MainWindowContext &context)
{
    const bool endedMenu = context.escapeEndedMenu;
    context.escapeEndedMenu = false;
    if (key == VK_ESCAPE && endedMenu)
        return;
    if (!GetAppState().keySuppress)
        HandleKeyDown(key, window);
    GetAppState().keySuppress = 0;
}

void OnDeviceSettled(HWND window, MainWindowContext &context)
{
    KillTimer(window, kDeviceSettleTimer);
    const bool arrival = context.deviceArrived != 0;
    context.deviceArrived = 0;
    context.rescanRunning = 0;  // the rescan sets it again while it runs
    RescanStarter()(window, arrival);
    InvalidateActiveViews();
}

}  // namespace

void CheckViewItems(HMENU menu, UINT current)
{
    // The radio mark runs over the view items this menu holds: some are removed, and a
    // range that starts at a removed item marks nothing.
    UINT first = 0;
    UINT last = 0;
    bool currentThere = false;
    for (UINT id = IDM_VIEW_TRACKING; id <= IDM_VIEW_NMEA; ++id) {
        if (GetMenuState(menu, id, MF_BYCOMMAND) == static_cast<UINT>(-1))
            continue;
        if (!first)
            first = id;
        last = id;
        currentThere = currentThere || id == current;
    }
    if (!first)
        return;
    if (currentThere) {
        CheckMenuRadioItem(menu, first, last, current, MF_BYCOMMAND);
        return;
    }
    for (UINT id = first; id <= last; ++id)
        CheckMenuItem(menu, id, MF_BYCOMMAND | MF_UNCHECKED);
}

void ApplyLanguageToWindow(HWND window)
{
    MainWindowContext *context = MainContext(window);
    if (!context)
        return;
    if (HMENU menu = LoadMenuW(ResourceInstance(), MAKEINTRESOURCEW(IDR_MAIN_MENU))) {
        AdjustMenu(menu, *context);
        if (HMENU old = ReplaceMainMenu(window, menu); old && old != menu)
            DestroyMenu(old);
    }
    if (HACCEL table = LoadAcceleratorsW(ResourceInstance(), MAKEINTRESOURCEW(IDR_ACCELERATORS))) {
        if (context->accelerators)
            DestroyAcceleratorTable(context->accelerators);
        context->accelerators = table;
    }
    // Before the creation step has built them there is no toolbar, caption or view yet.
    if (!context->creationComplete)
        return;
    // Full screen shows no toolbar: it is built when full screen ends.
    if (!GetAppState().fullScreen)
        RebuildToolbar(window);
    UpdateTitle();
    LayoutViews();
    InvalidateActiveViews();
}

void SetDeviceRescanStarter(std::function<void(HWND, bool)> starter)
{
    RescanStarter() = starter ? std::move(starter) : RescanAfterSettling;
}

void SetReceiverRestartStarter(std::function<void(HWND)> starter)
{
    // An empty function restores the default restart.
    RestartStarter() = starter ? std::move(starter) : [](HWND w) { StartReceiverRestart(w); };
}

// Returns null for a window of another class, for one already destroyed and for ours before
// WM_NCCREATE or after WM_NCDESTROY, so callers have to test the result.
MainWindowContext *MainContext(HWND window)
{
    // Only a window of our class keeps a context in its user data.
    if (!window || GetClassLongPtrW(window, GCLP_WNDPROC) != reinterpret_cast<ULONG_PTR>(MainWindowProc))
        return nullptr;
    return reinterpret_cast<MainWindowContext *>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void AdjustMenu(HMENU menu, const MainWindowContext &context)
{
    static const UINT removed[] = {IDM_KEY_CTRL_G,     IDM_DESTINATION_GUIDE,
                                   IDM_ENTER_POSITION, IDM_RESERVED_220, IDM_RESERVED_40232, IDM_RESERVED_40183};
    for (UINT id : removed)
        DeleteMenu(menu, id, MF_BYCOMMAND);
    if (CompareStringOrdinal(GetAppConfig().storageRoot.c_str(), -1, L"\\", -1, TRUE) != CSTR_EQUAL)
        DeleteMenu(menu, IDM_GPS_SETTINGS, MF_BYCOMMAND);
    const AppState &app = GetAppState();
    CheckViewItems(menu, app.currentViewCommand);
    CheckMenuItem(menu, IDM_KEY_ENTER, MF_BYCOMMAND | MF_UNCHECKED);
    const bool following = Views().mapFollowing && Views().mapFollowing();
    CheckMenuItem(menu, IDM_MAP_FOLLOW, MF_BYCOMMAND | (following ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, IDM_DESTINATION_GUIDE,
                  MF_BYCOMMAND | ((app.viewFlags & opt::kViewDestinationGuide) ? MF_CHECKED : MF_UNCHECKED));
    bool dimmed = static_cast<uint32_t>(app.brightnessLevel()) == app.dimLevel;
    CheckMenuItem(menu, IDM_DIM, MF_BYCOMMAND | (dimmed ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, IDM_RESERVED_2079, MF_BYCOMMAND | (context.command2079 ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, IDM_RECORD_NMEA_LOG, MF_BYCOMMAND | (NmeaLogRecording() ? MF_CHECKED : MF_UNCHECKED));
    OpenTour *tour = CurrentOpenTour();
    EnableMenuItem(menu, IDM_CLOSE_CACHE_LIST, MF_BYCOMMAND | (tour ? MF_ENABLED : MF_GRAYED));
    bool recording = tour && tour->state.active;
    std::wstring label = LoadText(recording ? IDS_CLOSE_CACHE_LIST : IDS_NEW_CACHE_LIST);
    ModifyMenuW(menu, IDM_NEW_OR_CLOSE_CACHE_LIST, MF_BYCOMMAND | MF_STRING, IDM_NEW_OR_CLOSE_CACHE_LIST,
                label.c_str());
    EnableMenuItem(menu, IDM_ADD_GEOCACHE, MF_BYCOMMAND | (recording ? MF_ENABLED : MF_GRAYED));
}

void Tick(HWND window)
{
    AppState &app = GetAppState();
    app.oneTickFlag = 0;

    SYSTEMTIME now;
    GetLocalTime(&now);
    MainWindowContext *context = MainContext(window);
    // Compares the minute with the one last shown, so the toolbar is redrawn once a minute and not
    // at every tick. A virtual screen of 320 pixels or less is left alone.
    if (context && now.wMinute != context->shownMinute && GetSystemMetrics(SM_CXVIRTUALSCREEN) > 320) {
        context->shownHour = now.wHour;
        context->shownMinute = now.wMinute;
        if (context->toolbar)
            InvalidateRect(context->toolbar, nullptr, TRUE);
    }

    // Without a sentence from the receiver, the satellite counts and the speed in the shared
    // snapshot are set to zero and a GPS event is sent, so that views do not go on showing old
    // values. This repeats at every tick until a sentence arrives.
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
        // After 32 ticks in silence the receiver is restarted. The count starts over first, so
        // another restart needs a further 32 ticks.
        if (g_silenceTicks >= 32) {
            g_silenceTicks = 0;
            RestartStarter()(window);
        }
    }
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        AttachContext(window, reinterpret_cast<const CREATESTRUCTW *>(lParam));
    MainWindowContext *context = MainContext(window);
    // Before WM_NCCREATE (WM_GETMINMAXINFO) there is nothing of ours to do.
    if (!context)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_NCDESTROY: {
        LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        DetachContext(window);
        return result;
    }
    case WM_CREATE:
        OnCreate(window, *context);
        return 0;
    case WM_DESTROY:
        OnDestroy(window, *context);
        PostQuitMessage(0);
        return 0;
    case WM_SIZE:
        FitToolbar(window);
        if (context->toolbar)
            SendMessageW(context->toolbar, TB_AUTOSIZE, 0, 0);
        LayoutViews();
        return 0;
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETTINGCHANGE:
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        PaintViews(window, dc, ps.rcPaint);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_DRAWITEM:
        return OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT *>(lParam));
    case WM_MEASUREITEM:
        return OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT *>(lParam));
    case WM_COPYDATA:
        return OnCopyData(window, reinterpret_cast<const COPYDATASTRUCT *>(lParam));
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<const NMHDR *>(lParam), *context);
    case WM_MOUSEWHEEL:
        // The wheel reaches the focused main window; the map in the view area zooms with it.
        if (HWND area = ViewAreaWindow())
            return SendMessageW(area, message, wParam, lParam);
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(window, wParam, *context);
        return 0;
    case WM_EXITMENULOOP:
        OnExitMenuLoop(*context);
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
        else if (wParam == kDeviceSettleTimer)
            OnDeviceSettled(window, *context);
        else if (IsProximityTimer(static_cast<unsigned>(wParam)))
            ProximitySoundTick(static_cast<unsigned>(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        AdjustMenu(reinterpret_cast<HMENU>(wParam), *context);
        return 0;
    case WM_DEVICECHANGE:
        OnDeviceChange(window, wParam);
        return 0;
    case UM_GPSFIX:
        HandleGpsEvent();
        context->startupPending = 0;
        return 0;
    case UM_GPSSATELLITES:
        OnSatellitesMessage();
        return 0;
    case UM_NMEATEXT:
        OnNmeaTextMessage();
        return 0;
    case UM_LISTIMPORTED:
        OnListImported();
        return 0;
    case UM_RECEIVERNOTICE:
        ServeReceiverNotice(message, wParam, lParam);
        return 0;
    case UM_HANDEDOVER:
        OnHandedOver();
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterMainWindowClass(HINSTANCE instance)
{
    static std::wstring className;
    // The application name serves as class name, and CreateMainWindow and
    // HandOverToRunningInstance load the same text. If one of them used another, the window could
    // not be created or a running instance would not be found.
    className = LoadText(IDS_APP_NAME);
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = MainWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(ResourceInstance(), MAKEINTRESOURCEW(IDI_PROGRAM));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
    wc.lpszClassName = className.c_str();
    if (RegisterClassW(&wc))
        return true;
    // A class left from an earlier call is as good as a new one.
    return GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

bool CreateMainWindow(int showCommand, const std::wstring &commandLine)
{
    HINSTANCE instance = ProgramInstance();
    GetCatalogue();
    InitSymbolSet(instance);
    InstallPoiSheet();
    RegisterMainWindowClass(instance);
    std::wstring title = LoadText(IDS_APP_NAME);
    // The menu comes from the resource instance, which may be a language library.
    HMENU menu = LoadMenuW(ResourceInstance(), MAKEINTRESOURCEW(IDR_MAIN_MENU));
    // The window takes the context at WM_NCCREATE; it stays here only when that never came.
    auto context = std::make_unique<MainWindowContext>();
    context->startupPending = 1;
    HWND window = CreateWindowExW(0, title.c_str(), title.c_str(),
                                  WS_VISIBLE | WS_CLIPCHILDREN | WS_SYSMENU | WS_THICKFRAME |
                                      WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  nullptr, menu, instance, &context);
    if (!window) {
        DWORD error = GetLastError();
        if (menu)
            DestroyMenu(menu);
        ui::ShowMessageText(ui::FormatText(L"Error 0x%X", static_cast<unsigned>(error)), L"Error", MB_OK);
        return false;
    }
    ShowSplash(window, 2000);
    // The handset vendor library is optional; on a desktop it is absent.
    MainContext(window)->handsetLibrary = LoadLibraryW(L"HTCAPI.dll");
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    ScanSymbols(window);

    ContinueTourAtStartup();
    if (!ReceiverExists() && !InstallMarkerPresent())
        CreateStartupReceiver(window);

    // A file named on the first instance's own command line is imported as well.
    std::wstring file = FileNameFromCommandLine(commandLine);
    if (!file.empty())
        ImportFile(file);
    return true;
}
