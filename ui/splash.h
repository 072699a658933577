// The splash window (the product picture with its name and version) and the About box.
#pragma once

#include <windows.h>

#include <string>

// The borderless picture window; at most one exists, reached through ShowSplash/CloseSplash.
class CSplashScreen {
public:
    CSplashScreen(HWND owner, HINSTANCE instance);
    virtual ~CSplashScreen();
    CSplashScreen(const CSplashScreen &) = delete;
    CSplashScreen &operator=(const CSplashScreen &) = delete;

    // Creates the window over the owner (or the desktop); false when that failed.
    bool Create();
    void Paint(HDC dc) const;
    HWND Window() const { return window_; }
    HWND Owner() const { return owner; }
    // The window is being destroyed: the object no longer destroys it.
    void ForgetWindow() { window_ = nullptr; }

    HWND owner;
    HINSTANCE instance;
    HBITMAP picture = nullptr;
    wchar_t title[260] = L"";

private:
    HWND window_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Shows the splash over the owner (null: the desktop, on top of all windows); a non-zero
// timeout closes it after that many milliseconds. Returns once it has been drawn.
void ShowSplash(HWND owner, UINT timeoutMs);
// Destroys the splash window if there is one and updates its owner.
void CloseSplash();
// Any key or click in the program's windows closes the splash (the main window, not the
// splash, has the focus). True when it did: the input that closed it goes no further.
bool CloseSplashOnInput(const MSG &msg);
// The splash window, or null.
HWND SplashWindow();

// The title's Tahoma size in points: from 8 in steps of 2, the largest whose text fits
// maxWidth x maxHeight pixels in the device context.
int FitTitlePoints(HDC dc, const std::wstring &text, int maxWidth, int maxHeight);

// The build number of a build date and time as the compiler writes them ("Nov 16 2009",
// "07:25:37"): month index * 744 + day * 24 + hour.
int BuildNumber(const char *date, const char *time);
// The About box's text: name and version with the build number, the platform, the screen
// size and the last line (the sample-map credit, or the program folder).
std::wstring AboutText(int buildNumber, int screenWidth, int screenHeight, const std::wstring &lastLine);
// The About box; fromSplash when the About command shows it over the splash.
void ShowAbout(HWND owner, bool fromSplash);

// The commands: About with the splash behind it (40332), About alone (40002).
void OnAboutWithSplash(HWND window);
void OnInfo(HWND window);
