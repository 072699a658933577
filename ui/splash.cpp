/*
 * Shows a picture window with a fitted title and composes the About box. ShowSplash creates the
 * single CSplashScreen or reuses it, sets its timer and dispatches the window's waiting messages
 * so that it gets painted. Timer, click, key and CloseSplash all destroy the window, and its
 * WM_NCDESTROY then clears the shared pointer and deletes the object. Whatever is needed from the
 * object, such as its owner, must therefore be read before the window is destroyed.
 */
#include "ui/splash.h"

#include <cstdlib>
#include <cstring>

#include "base/app_state.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "resources/resource_ids.h"

namespace {

constexpr const wchar_t *kSplashClass = L"SplashScreen";
constexpr UINT_PTR kSplashTimer = 1;

// The one splash object and its window.
struct SplashState {
    CSplashScreen *splash = nullptr;
    UINT timeoutMs = 0;
    // Outlives the splash object, so a later splash reuses the size found by the first paint.
    int titlePoints = -1;  // fitted once
};

SplashState &Splash()
{
    static SplashState state;
    return state;
}

// Repaints the area the splash uncovered at once. The owner may have been destroyed in the
// meantime, hence IsWindow.
void UpdateOwner(HWND owner)
{
    if (owner && IsWindow(owner))
        UpdateWindow(owner);
}

HFONT CreateTahoma(HDC dc, int points)
{
    LOGFONTW font{};
    // A negative height asks for the character height without internal leading. A point is 1/72
    // inch, so 12 points at 96 dpi give -16.
    font.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = ANTIALIASED_QUALITY;
    wcscpy_s(font.lfFaceName, L"Tahoma");
    return CreateFontIndirectW(&font);
}

bool TitleFits(HDC dc, const std::wstring &text, int points, int maxWidth, int maxHeight)
{
    HFONT font = CreateTahoma(dc, points);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures: it widens the empty rectangle to the text's size and draws
    // nothing.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
    return r.right <= maxWidth && r.bottom <= maxHeight;
}

// The owner is fetched first, because DestroyWindow deletes the splash object before it returns.
void CloseSplashWindowOnInput(HWND window)
{
    HWND owner = nullptr;
    if (CSplashScreen *splash = Splash().splash)
        owner = splash->Owner();
    DestroyWindow(window);
    UpdateOwner(owner);
}

LRESULT CALLBACK SplashProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_NCCREATE has stored the pointer, and again after the destructor has cleared
    // it, so each use below checks it.
    auto *splash = reinterpret_cast<CSplashScreen *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE:
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams));
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        if (splash)
            splash->Paint(dc);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kSplashTimer) {
            CloseSplash();
            return 0;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCXBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        CloseSplashWindowOnInput(window);
        return 0;
    // The last message the window receives. ForgetWindow keeps the destructor from destroying the
    // window a second time. During a failed creation the shared pointer is not set yet, so the
    // object survives here and ShowSplash deletes it.
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // A window that failed during its creation leaves its object to the creator.
        if (splash) {
            splash->ForgetWindow();
            if (Splash().splash == splash) {
                Splash().splash = nullptr;
                delete splash;
            }
        }
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterSplashClass(HINSTANCE instance)
{
    static bool registered = false;
    if (registered)
        return true;
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = SplashProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // Class brushes given as a system colour are the colour index plus one, so that zero can mean
    // no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kSplashClass;
    // A class that already exists counts as success; a real failure is tried again on the next
    // call.
    registered = RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    return registered;
}

// Must directly follow the failing call, since other calls may change the last error. The format
// needs one %d.
void ShowSplashError(const wchar_t *format)
{
    ui::ShowMessageText(ui::FormatText(format, static_cast<int>(GetLastError())), L"Error", MB_OK | MB_ICONERROR);
}

}  // namespace

CSplashScreen::CSplashScreen(HWND ownerWindow, HINSTANCE moduleInstance) : owner(ownerWindow), instance(moduleInstance)
{
    std::wstring text = LoadText(IDS_APP_VERSION);
    wcsncpy_s(title, text.c_str(), _TRUNCATE);
}

CSplashScreen::~CSplashScreen()
{
    if (window_ && IsWindow(window_)) {
        // Cleared first, so that the WM_NCDESTROY raised by the next call does not find this
        // object and delete it again.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
    if (picture)
        DeleteObject(picture);
}

// A picture that cannot be loaded does not fail the creation; the size then stays 0 x 0. Only the
// class registration or the window itself can make it return false.
bool CSplashScreen::Create()
{
    picture = static_cast<HBITMAP>(LoadImageW(instance, MAKEINTRESOURCEW(IDB_SPLASH), IMAGE_BITMAP, 0, 0, 0));
    BITMAP info{};
    if (picture && GetObjectW(picture, sizeof info, &info)) {
        width_ = info.bmWidth;
        height_ = info.bmHeight;
    }
    HINSTANCE program = ProgramInstance();
    if (!RegisterSplashClass(program)) {
        ShowSplashError(L"Failed to register class - error %d");
        return false;
    }
    RECT around{};
    if (owner)
        GetWindowRect(owner, &around);
    else
        GetWindowRect(GetDesktopWindow(), &around);
    // Centres the picture: for an owner from 100 to 900 and a width of 300, x is 100 + (800 - 300)
    // / 2 = 350.
    const int x = around.left + (around.right - around.left - width_) / 2;
    const int y = around.top + (around.bottom - around.top - height_) / 2;
    // Passing this lets WM_NCCREATE attach the object. window_ is assigned only when the call
    // returns, so Window() is still null during creation.
    window_ = CreateWindowExW(owner ? 0 : WS_EX_TOPMOST, kSplashClass, L"", WS_POPUP | WS_BORDER | WS_VISIBLE, x, y,
                              width_, height_, owner, nullptr, program, this);
    if (!window_) {
        ShowSplashError(L"Failed to create window- error %d");
        return false;
    }
    // Without an owner it stays above every window.
    if (!owner)
        SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return true;
}

void CSplashScreen::Paint(HDC dc) const
{
    if (picture) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(dc, 0, 0, width_, height_, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    const std::wstring text = title;
    int &points = Splash().titlePoints;
    // The size tested must match the rectangle drawn below: from 10 to width_ - 200 is width_ -
    // 210 pixels, and from 5 to 35 is 30.
    if (points < 0)
        points = FitTitlePoints(dc, text, width_ - 210, 30);
    HFONT font = CreateTahoma(dc, points);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, RGB(64, 64, 64));
    SetBkMode(dc, TRANSPARENT);
    RECT r{10, 5, width_ - 200, 35};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(font);
}

// Tests the next size before stepping to it: if 10 and 12 fit and 14 does not, the result is 12.
// The starting size 8 is returned even when it does not fit.
int FitTitlePoints(HDC dc, const std::wstring &text, int maxWidth, int maxHeight)
{
    int points = 8;
    // Bounded: no title is hundreds of points high.
    while (points < 400 && TitleFits(dc, text, points + 2, maxWidth, maxHeight))
        points += 2;
    return points;
}

void ShowSplash(HWND owner, UINT timeoutMs)
{
    SplashState &state = Splash();
    state.timeoutMs = timeoutMs;
    // A splash already open is reused with its first owner; only the timeout changes.
    if (!state.splash) {
        auto *splash = new CSplashScreen(owner, ResourceInstance());
        if (splash->Create())
            state.splash = splash;
        else
            delete splash;
    }
    UpdateOwner(owner);
    if (!state.splash)
        return;
    HWND window = state.splash->Window();
    // Setting a timer with the same id replaces the running one, so the time counts from this
    // call. A zero timeout must stop a timer left by an earlier call.
    if (timeoutMs)
        SetTimer(window, kSplashTimer, timeoutMs, nullptr);
    else
        KillTimer(window, kSplashTimer);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    InvalidateRect(window, nullptr, FALSE);
    MSG msg;
    // Takes only this window's messages. One of them may be a key or click that destroys it, so
    // IsWindow is checked before each round, and the splash object must not be used after the
    // loop.
    while (IsWindow(window) && PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CloseSplash()
{
    CSplashScreen *splash = Splash().splash;
    if (!splash)
        return;
    HWND owner = splash->Owner();
    // The window's destruction deletes the object.
    if (HWND window = splash->Window(); window && IsWindow(window))
        DestroyWindow(window);
    else {
        Splash().splash = nullptr;
        delete splash;
    }
    UpdateOwner(owner);
}

bool CloseSplashOnInput(const MSG &msg)
{
    if (!Splash().splash)
        return false;
    // The same ten messages as in SplashProc; the two lists should stay in step.
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_NCXBUTTONDOWN:
        CloseSplash();
        return true;
    default:
        return false;
    }
}

HWND SplashWindow()
{
    return Splash().splash ? Splash().splash->Window() : nullptr;
}

// 744 is 31 * 24, so months do not overlap: 31 January 23:00 gives 767 and 1 February 00:00 gives
// 768. "Nov 16 2009" and "07:25:37" give 10 * 744 + 16 * 24 + 7 = 7831. The year is not counted,
// so the numbers repeat each year. A null date or time adds 0.
int BuildNumber(const char *date, const char *time)
{
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int month = 0;
    for (int i = 0; i < 12; ++i)
        if (date && std::strncmp(date, kMonths[i], 3) == 0)
            month = i;
    // The day starts after the month and a space; atoi skips the extra blank that pads a one-digit
    // day.
    const int day = date && std::strlen(date) > 4 ? std::atoi(date + 4) : 0;
    const int hour = time ? std::atoi(time) : 0;
    return month * 744 + day * 24 + hour;
}

std::wstring AboutText(int buildNumber, int screenWidth, int screenHeight, const std::wstring &lastLine)
{
    // String 261 is the one place the version is written.
    std::wstring text = LoadText(IDS_APP_VERSION) + ui::FormatText(L" (%d)", buildNumber);
    text += L"\nWindows";
    text += ui::FormatText(L"\n%dx%d", screenWidth, screenHeight);
    text += L"\n" + lastLine;
    return text;
}

void ShowAbout(HWND owner, bool fromSplash)
{
    (void)owner;  // the message box is owned by the main window, as every one of the program
    const std::wstring caption = LoadText(IDS_APP_NAME) + L" Windows PC";
    const std::wstring last = fromSplash ? LoadText(IDS_SAMPLE_MAP_CREDIT) : GetAppConfig().moduleDirectory;
    // The date and time are those of compiling this source file. The virtual screen spans all
    // monitors: two of 1920x1080 side by side show as 3840x1080.
    const std::wstring text = AboutText(BuildNumber(__DATE__, __TIME__), GetSystemMetrics(SM_CXVIRTUALSCREEN),
                                        GetSystemMetrics(SM_CYVIRTUALSCREEN), last);
    ui::ShowMessageText(text, caption, MB_OK | MB_ICONINFORMATION | MB_TOPMOST);
}

void OnAboutWithSplash(HWND window)
{
    // A start-up splash still shown would take its timer along and vanish under the box.
    CloseSplash();
    // No owner and no timeout: the splash is topmost and stays until the box is closed.
    ShowSplash(nullptr, 0);
    ShowAbout(window, true);
    // Does nothing if a key or click has already closed the splash.
    CloseSplash();
}

void OnInfo(HWND window)
{
    ShowAbout(window, false);
}
