/*
 * Follows the splash window from showing to closing, and the About and Info boxes that are built
 * around it. There is one splash at a time, reached through SplashWindow(), and a timer, input or
 * the closing of the About box ends it. Most box tests install a message hook, which runs in place
 * of the real box and so can look at the splash while the box would be open. The picture is
 * checked by reading the window's pixels and comparing them with the bitmap resource. The last
 * test shows the real box and answers it from a timer.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/language.h"
#include "base/message.h"
#include "resources/resource_ids.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot_png.h"
#include "ui/commands.h"
#include "ui/splash.h"

namespace {

// Keeps only the low byte of each character. That is good enough for the failure messages, which
// is all it is used for.
std::string Narrow(const std::wstring &s)
{
    return std::string(s.begin(), s.end());
}


// A window's own surface (with its frame when whole), whatever other windows lie over it.
struct Capture {
    // The pixel at (x, y) is element y * width + x.
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
Capture CaptureWindow(HWND window, bool whole)
{
    RECT r{};
    if (whole) {
        // Moved to the origin, the rectangle's right and bottom are the width and height. A window
        // from (50, 40) to (850, 640) becomes 800 by 600. A client rectangle starts at zero
        // already.
        GetWindowRect(window, &r);
        OffsetRect(&r, -r.left, -r.top);
    } else {
        GetClientRect(window, &r);
    }
    // The device context must match the rectangle chosen above: GetWindowDC has its origin at the
    // corner of the frame, GetDC at the corner of the client area.
    HDC source = whole ? GetWindowDC(window) : GetDC(window);
    Capture c{r.right, r.bottom, screenshots::GrabPixels(source, 0, 0, r.right, r.bottom)};
    ReleaseDC(window, source);
    return c;
}

// Pastes a capture into a larger one at (x, y).
void Paste(Capture &into, const Capture &piece, int x, int y)
{
    for (int row = 0; row < piece.height; ++row)
        for (int col = 0; col < piece.width; ++col) {
            const int tx = x + col, ty = y + row;
            // Parts that stick out are cut off. With x = -5, the first five columns of the piece
            // are dropped.
            if (tx >= 0 && ty >= 0 && tx < into.width && ty < into.height)
                into.pixels[static_cast<size_t>(ty) * into.width + tx] =
                    piece.pixels[static_cast<size_t>(row) * piece.width + col];
        }
}

// Bitmap `id` of the program as 32-bit pixels, top row first.
std::vector<uint32_t> BitmapPixels(UINT id, int width, int height)
{
    // LR_CREATEDIBSECTION keeps the colours as stored in the resource. Otherwise they would be
    // mapped to those of the display, and the comparison would depend on the screen.
    HBITMAP bitmap = static_cast<HBITMAP>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    BITMAPINFO info{};
    // The negative height asks for the rows from top to bottom; a positive one would deliver the
    // picture upside down.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC screen = GetDC(nullptr);
    // GetDIBits returns the number of rows copied. A missing bitmap or a short copy gives an empty
    // vector, which the caller notices by its size.
    if (!bitmap || GetDIBits(screen, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS) != height)
        pixels.clear();
    ReleaseDC(nullptr, screen);
    DeleteObject(bitmap);
    return pixels;
}

// Changes the state of the whole process, which is why TearDown goes back to the empty code.
void UseLanguage(const wchar_t *code)
{
    LanguageRecord().code = code;
    ApplyLanguage(LanguageRecord());
}

class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A real, visible window of known size, so that the splash has something to be centred on
        // and to be owned by.
        owner_ = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 40, 800, 600, nullptr,
                                 nullptr, nullptr, nullptr);
        ASSERT_NE(owner_, nullptr);
    }
    void TearDown() override
    {
        // The splash is closed before its owner, since Windows destroys owned windows along with
        // their owner. This also runs after tests in which the splash is already gone.
        CloseSplash();
        ui::SetMessageHook({});
        DestroyWindow(owner_);
        UseLanguage(L"");
        GetAppState().mainWindow = nullptr;
    }
    HWND owner_ = nullptr;
};

TEST_F(SplashTest, ShowsThePictureCentredOnItsOwnerWithTheTitle)
{
    // One minute is long enough that the timer plays no part in the test.
    ShowSplash(owner_, 60000);
    HWND splash = SplashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(IsWindowVisible(splash));
    EXPECT_EQ(GetWindow(splash, GW_OWNER), owner_);
    RECT r{}, o{};
    GetWindowRect(splash, &r);
    GetWindowRect(owner_, &o);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 440);
    // With the owner at (50, 40) and 800 by 600 in size, the splash belongs at 50 + (800 - 500) /
    // 2 = 200 and 40 + (600 - 440) / 2 = 120.
    EXPECT_EQ(r.left, o.left + (o.right - o.left - 500) / 2);
    EXPECT_EQ(r.top, o.top + (o.bottom - o.top - 440) / 2);
    wchar_t className[64] = L"";
    GetClassNameW(splash, className, 64);
    EXPECT_STREQ(className, L"SplashScreen");

    // The picture is bitmap 260 as it is; only the title, in dark grey, is drawn over it.
    UpdateWindow(splash);
    const Capture captured = CaptureWindow(splash, false);
    const std::vector<uint32_t> &shown = captured.pixels;
    std::vector<uint32_t> picture = BitmapPixels(IDB_SPLASH, 500, 440);
    ASSERT_EQ(picture.size(), 500u * 440u);
    const int w = captured.width, h = captured.height;
    int title = 0, changedOutside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            const size_t j = static_cast<size_t>(y) * 500 + x;
            // The title's box is 290 by 30 pixels, with its corner at (10, 5).
            const bool inTitle = x >= 10 && x < 300 && y >= 5 && y < 35;
            // The top byte carries no colour in these pixels and may differ, so it is masked out.
            if ((shown[i] & 0xFFFFFF) == (picture[j] & 0xFFFFFF))
                continue;
            // A changed pixel outside the box is an error. Inside it only the exact grey is
            // counted, and other shades are let pass.
            if (!inTitle)
                ++changedOutside;
            else if ((shown[i] & 0xFFFFFF) == 0x404040u)
                ++title;
        }
    EXPECT_GT(title, 100) << "the title's pixels";
    EXPECT_EQ(changedOutside, 0);
}

TEST_F(SplashTest, KeyOrClickClosesItBeforeItsTimeout)
{
    const UINT inputs[] = {WM_KEYDOWN, WM_SYSKEYDOWN, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN, WM_NCLBUTTONDOWN};
    for (UINT input : inputs) {
        SCOPED_TRACE(input);
        ShowSplash(owner_, 60000);
        HWND splash = SplashWindow();
        ASSERT_NE(splash, nullptr);
        // Sent straight to the splash, so its own window procedure is tested here, without a
        // message loop or CloseSplashOnInput.
        SendMessageW(splash, input, input == WM_KEYDOWN ? VK_SPACE : 0, 0);
        EXPECT_FALSE(IsWindow(splash));
        EXPECT_EQ(SplashWindow(), nullptr);
    }
    // A mouse move is no reason to go.
    ShowSplash(owner_, 60000);
    SendMessageW(SplashWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(10, 10));
    EXPECT_NE(SplashWindow(), nullptr);
}

// The main window, not the splash, has the focus at start-up: input to any of the program's
// windows closes the splash, and the key or click that did goes no further.
TEST_F(SplashTest, InputToAnyWindowOfTheProgramClosesIt)
{
    for (UINT input : {static_cast<UINT>(WM_KEYDOWN), static_cast<UINT>(WM_LBUTTONDOWN)}) {
        SCOPED_TRACE(input);
        ShowSplash(owner_, 60000);
        ASSERT_NE(SplashWindow(), nullptr);
        // The message is addressed to the owner and handed over as a message loop would do it. The
        // result true means that it has been used up and must not be dispatched.
        MSG other{owner_, WM_MOUSEMOVE, 0, 0, 0, {}};
        EXPECT_FALSE(CloseSplashOnInput(other));
        EXPECT_NE(SplashWindow(), nullptr);
        MSG msg{owner_, input, input == WM_KEYDOWN ? static_cast<WPARAM>(VK_ESCAPE) : 0, 0, 0, {}};
        EXPECT_TRUE(CloseSplashOnInput(msg));
        EXPECT_EQ(SplashWindow(), nullptr);
        EXPECT_FALSE(CloseSplashOnInput(msg)) << "without a splash input is input";
    }
}

// "About" right after the start does not take over the start-up splash and its timer: its
// splash stays until the box is closed.
TEST_F(SplashTest, AboutSoonAfterTheStartShowsASplashOfItsOwn)
{
    ShowSplash(owner_, 150);
    HWND startup = SplashWindow();
    ASSERT_NE(startup, nullptr);
    // Both flags start with the value that fails, so the test cannot pass if the hook is never
    // called.
    bool ownSplash = false;
    bool timed = true;
    // Called while the box would be open, which is the only time the About splash can be examined.
    ui::SetMessageHook([&](const ui::MessageRecord &) {
        HWND splash = SplashWindow();
        ownSplash = splash && splash != startup && !IsWindow(startup) && GetWindow(splash, GW_OWNER) == nullptr &&
                    IsWindowVisible(splash);
        // No timer of its own (KillTimer fails without one) that would end it under the box.
        timed = splash && KillTimer(splash, 1);
        return IDOK;
    });
    OnAboutWithSplash(owner_);
    EXPECT_FALSE(IsWindow(startup));
    EXPECT_TRUE(ownSplash) << "a splash of its own over everything";
    EXPECT_FALSE(timed) << "the splash stays while the box is open";
    EXPECT_EQ(SplashWindow(), nullptr) << "and goes with it";
}

TEST_F(SplashTest, TimeoutClosesItAndAShownSplashIsNotShownTwice)
{
    // The second call, with its much shorter time, must find the first window and keep it.
    ShowSplash(owner_, 60000);
    HWND first = SplashWindow();
    ShowSplash(owner_, 200);
    EXPECT_EQ(SplashWindow(), first) << "one splash at a time";
    // The timer is delivered as a message, so the wait has to pump messages; a plain sleep would
    // never see the splash close.
    EXPECT_TRUE(PumpUntil([] { return SplashWindow() == nullptr; })) << "the timer closes it";
    EXPECT_FALSE(IsWindow(first));
}

TEST(SplashTitle, IsTheLargestTahomaSizeThatFits)
{
    HDC dc = GetDC(nullptr);
    const std::wstring title = L"Halvern V1.2.2";
    // The same 290 by 30 box that the picture test reserves for the title. Sizes are expected to
    // be even and, where nothing fits, to stop at 8.
    const int points = FitTitlePoints(dc, title, 290, 30);
    EXPECT_GT(points, 8);
    EXPECT_EQ(points % 2, 0);
    EXPECT_LT(FitTitlePoints(dc, title, 290, 20), points) << "a lower box takes a smaller size";
    EXPECT_LT(FitTitlePoints(dc, title, 60, 30), points) << "a narrower box takes a smaller size";
    EXPECT_EQ(FitTitlePoints(dc, title, 5, 5), 8) << "8 points at least";
    ReleaseDC(nullptr, dc);
}

TEST(About, BuildNumberFromTheBuildDateAndTime)
{
    struct Case {
        const char *date, *time;
        int number;
    };
    // The number is month index * 744 + day * 24 + hour, where 744 is 31 days of 24 hours, so no
    // two months overlap. Nov 16 at 07:25:37 gives 10 * 744 + 16 * 24 + 7 = 7831. Year, minutes
    // and seconds have no influence, and a day below 10 is padded with a blank.
    const Case cases[] = {
        {"Nov 16 2009", "07:25:37", 7831},
        {"Jan  1 2020", "00:00:00", 24},
        {"Dec 31 2030", "23:59:59", 11 * 744 + 31 * 24 + 23},
        {"Jun  9 2026", "12:00:00", 5 * 744 + 9 * 24 + 12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BuildNumber(c.date, c.time), c.number) << c.date << " " << c.time;
    EXPECT_EQ(AboutText(7831, 1024, 768, L"C:\\Halvern\\"), L"Halvern V1.2.2 (7831)\nWindows\n1024x768\nC:\\Halvern\\");
}

TEST_F(SplashTest, AboutCommandsShowVersionPlatformScreenAndTheirLastLine)
{
    GetAppState().mainWindow = owner_;
    RawAppConfig().moduleDirectory = L"C:\\Halvern\\";
    // The virtual screen spans all monitors, so the expected size holds on machines with several
    // of them.
    const std::wstring screen = std::to_wstring(GetSystemMetrics(SM_CXVIRTUALSCREEN)) + L"x" +
                                std::to_wstring(GetSystemMetrics(SM_CYVIRTUALSCREEN));
    struct Case {
        const char *name;
        UINT command;
        const wchar_t *language;
        const wchar_t *lastLine;
        bool splashBehind;
    };
    const Case cases[] = {
        {"Info: the program folder", IDM_INFO, L"", L"C:\\Halvern\\", false},
        {"About: the credit line over the splash", IDM_ABOUT, L"", L"Pictures and sounds made by the Halvern team", true},
        {"About in German", IDM_ABOUT, L"DEU", L"Bilder und Töne vom Halvern-Team", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UseLanguage(c.language);
        std::vector<ui::MessageRecord> shown;
        // Filled in by the hook, because the splash is gone again by the time DispatchCommand
        // returns. For Info there is no splash and these stay null.
        HWND splashDuring = nullptr;
        HWND splashOwner = nullptr;
        LONG splashExStyle = 0;
        ui::SetMessageHook([&](const ui::MessageRecord &m) {
            shown.push_back(m);
            splashDuring = SplashWindow();
            splashOwner = GetWindow(splashDuring, GW_OWNER);
            splashExStyle = GetWindowLongW(splashDuring, GWL_EXSTYLE);
            return IDOK;
        });
        DispatchCommand(c.command, owner_, c.command, 0);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, L"Halvern Windows PC");
        EXPECT_EQ(shown[0].flags & (MB_ICONINFORMATION | MB_TOPMOST), UINT(MB_ICONINFORMATION | MB_TOPMOST));
        // The brackets around the build number are escaped, and the inner pair captures its
        // digits. The number depends on when the program was built, so it is only checked against
        // a range.
        const std::wstring expected = L"Halvern V1.2.2 \\((\\d+)\\)\nWindows\n" + screen + L"\n";
        std::wsmatch m;
        ASSERT_TRUE(std::regex_search(shown[0].text, m, std::wregex(L"^" + expected))) << Narrow(shown[0].text);
        const int build = std::stoi(m[1].str());
        // The limits are the numbers of the first hour of January 1 (24) and the last hour of
        // December 31 (8951).
        EXPECT_GE(build, 24);
        EXPECT_LE(build, 11 * 744 + 31 * 24 + 23);
        // The match starts at the beginning of the text, so its length is where the last line
        // starts. That line is compared literally, which keeps the backslashes of a path out of
        // the pattern.
        EXPECT_EQ(shown[0].text.substr(m.length()), c.lastLine);
        if (c.splashBehind) {
            ASSERT_NE(splashDuring, nullptr) << "the splash stays while the box is open";
            EXPECT_EQ(splashOwner, nullptr);
            EXPECT_TRUE(splashExStyle & WS_EX_TOPMOST) << "above every window";
        } else {
            EXPECT_EQ(splashDuring, nullptr);
        }
        EXPECT_EQ(SplashWindow(), nullptr) << "closed with the box";
    }
}

// Screenshots of the splash and of the real About box, in both languages.
TEST_F(SplashTest, ScreenshotsOfSplashAndAbout)
{
    GetAppState().mainWindow = owner_;
    for (const wchar_t *language : {L"", L"DEU"}) {
        UseLanguage(language);
        const std::wstring suffix = *language ? L"de" : L"en";
        ShowSplash(nullptr, 0);
        HWND splash = SplashWindow();
        ASSERT_NE(splash, nullptr);
        UpdateWindow(splash);
        const Capture picture = CaptureWindow(splash, true);
        EXPECT_FALSE(screenshots::SavePng(picture.width, picture.height, picture.pixels.data(), L"splash_" + suffix).empty());
        CloseSplash();

        // The About box as the About command shows it, answered once it has been drawn.
        static std::wstring s_name;
        // Static for the same reason as the name: neither the timer callback nor the enumeration
        // callback can capture locals.
        static bool s_saved;
        static int s_seen;
        s_seen = 0;
        s_name = L"about_" + suffix;
        s_saved = false;
        // No message hook is set in this test, so the real box appears and DispatchCommand waits
        // in it. The box's message loop delivers this timer, which comes back every 100 ms until
        // it is killed.
        const UINT_PTR timer = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
            EnumThreadWindows(
                GetCurrentThreadId(),
                [](HWND w, LPARAM) -> BOOL {
                    wchar_t cls[32] = L"";
                    GetClassNameW(w, cls, 32);
                    // #32770 is the window class of Windows dialogs, message boxes included.
                    // Returning TRUE moves on to the thread's next window, FALSE ends the search.
                    if (wcscmp(cls, L"#32770") != 0 || !IsWindowVisible(w))
                        return TRUE;
                    // Drawn once the box has been up for a tick.
                    if (++s_seen < 2)
                        return FALSE;
                    RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
                    // Over the splash behind it, as the user sees it.
                    Capture box = CaptureWindow(w, true);
                    Capture all = box;
                    RECT boxRect{}, splashRect{};
                    GetWindowRect(w, &boxRect);
                    splashRect = boxRect;
                    // Both rectangles are in screen coordinates, so their difference is the place
                    // of the box within the splash picture. Without a splash the box is saved
                    // alone.
                    if (HWND s = SplashWindow()) {
                        GetWindowRect(s, &splashRect);
                        all = CaptureWindow(s, true);
                        Paste(all, box, boxRect.left - splashRect.left, boxRect.top - splashRect.top);
                    }
                    s_saved = !screenshots::SavePng(all.width, all.height, all.pixels.data(), s_name).empty();
                    // Answers the box like a press of OK, which lets DispatchCommand return.
                    PostMessageW(w, WM_COMMAND, IDOK, 0);
                    return FALSE;
                },
                0);
        });
        DispatchCommand(IDM_ABOUT, owner_, IDM_ABOUT, 0);
        KillTimer(nullptr, timer);
        EXPECT_TRUE(s_saved);
        EXPECT_EQ(SplashWindow(), nullptr);
    }
}

}  // namespace
