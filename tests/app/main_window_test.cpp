/*
 * Drives the main window with real Win32 messages and direct calls and checks the answers: ticks
 * that restart a silent receiver, custom drawing of toolbar and menu items, file names handed over
 * by WM_COPYDATA, and accelerator routing. The fixture makes one window per test and puts
 * recorders in the places of the receiver restart and the GPX importer, so a test reads a counter
 * or a list instead of touching a device or a file. The menu, path and command-line tests need no
 * window and call the functions directly. Application state, silence count and current tour are
 * process-wide, so the tests set what they depend on, and several restore it.
 */
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/entry.h"
#include "app/main_window.h"
#include "base/app_state.h"
#include "base/resource_instance.h"
#include "gps/gps_messages.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "tests/support/earlier_start.h"
#include "tours/import_entry.h"
#include "tours/import_job.h"
#include "tours/open_tour.h"

namespace {

// A main window without the start-up steps around it.
class MainWindowTest : public ::testing::Test {
protected:
    // The class has to be registered before CreateWindowExW can find it by name. A failed ASSERT
    // leaves SetUp early, and gtest then skips the test body.
    void SetUp() override
    {
        SettingsOfAnEarlierStart();
        ASSERT_TRUE(RegisterMainWindowClass(GetModuleHandleW(nullptr)));
        window_ = CreateWindowExW(0, L"Halvern", L"Halvern", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        restarts_ = 0;
        // Both lambdas capture the fixture, so they may stay installed only as long as it lives;
        // TearDown takes them back.
        SetReceiverRestartStarter([this](HWND) { ++restarts_; });
        // The importer only notes the name, so the paths used in the tests need not exist on disk.
        RegisterImporter(L"GPX", [this](const std::wstring &p) { imported_.push_back(p); });
    }
    // The hooks that point into the fixture are removed first; nothing handled while the window
    // goes down can then reach them.
    void TearDown() override
    {
        UnregisterImporter(L"GPX");
        SetReceiverRestartStarter(nullptr);
        KillTimer(window_, kTickTimer);
        // Skip the shutdown step: it would store the test's state in the registry.
        Context().creationComplete = 0;
        // The thread's queue outlives the window. Left-over messages are thrown away undispatched,
        // because an old WM_QUIT, for example, could end the message loop of a later test too
        // early.
        DestroyWindow(window_);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // Needs a live main window: MainContext answers null for anything else, and the result is
    // dereferenced unchecked.
    MainWindowContext &Context() { return *MainContext(window_); }
    // Sends the hand-over, then runs the window's queue until it is empty, so that imported_ is
    // complete when the caller looks at it. The size is separate from the data, which lets a test
    // announce fewer bytes than the buffer holds.
    LRESULT SendCopyData(ULONG_PTR tag, const void *data, DWORD bytes)
    {
        COPYDATASTRUCT cds{tag, bytes, const_cast<void *>(data)};
        const LRESULT answer = SendMessageW(window_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        // The file is imported after the answer, from the window's queue.
        MSG msg;
        // The filter takes messages for this window and its children and leaves those of other
        // windows in the queue.
        while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        return answer;
    }

    HWND window_ = nullptr;
    int restarts_ = 0;
    std::vector<std::wstring> imported_;
};

// Calls Tick directly, so no real time passes. 32 ticks make 16 s, which puts one tick at half a
// second.
TEST_F(MainWindowTest, SilentPortIsRestartedAfter32TicksOnlyWithReconnection)
{
    struct Case {
        const char *name;
        uint32_t viewFlags;
        uint32_t validSentence;
        int ticks;
        int restarts;
    };
    // The first two rows sit on either side of the limit. In the third the restart at tick 32 sets
    // the count back, so tick 64 brings the second one. The 100 ticks of the last two rows would
    // be enough for three restarts if the conditions were ignored.
    const Case cases[] = {
        {"31 ticks are not yet 16 s", opt::kViewAutoReconnect, 1, 31, 0},
        {"the 32nd tick restarts", opt::kViewAutoReconnect, 1, 32, 1},
        {"the count starts again after a restart", opt::kViewAutoReconnect, 1, 64, 2},
        {"without reconnection never", 0x400, 1, 100, 0},
        {"before any receiver was created never", opt::kViewAutoReconnect, 0, 100, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GetAppState().viewFlags = c.viewFlags;
        g_validSentenceFlag = c.validSentence;
        // The count is global and would carry over between rows: the 31 ticks of the first row
        // would make the very first tick of the second row restart the receiver.
        g_silenceTicks = 0;
        restarts_ = 0;
        for (int i = 0; i < c.ticks; ++i)
            Tick(window_);
        EXPECT_EQ(restarts_, c.restarts);
    }
    // The flag is global too; tests that follow start without a sentence received.
    g_validSentenceFlag = 0;
}

// Shows that the limit applies to an unbroken silence and not to the total number of ticks.
TEST_F(MainWindowTest, AcceptedSentenceResetsTheSilenceCount)
{
    GetAppState().viewFlags = opt::kViewAutoReconnect;
    g_validSentenceFlag = 1;
    g_silenceTicks = 0;
    for (int i = 0; i < 31; ++i)
        Tick(window_);
    g_silenceTicks = 0;  // what the reader does for every accepted sentence
    for (int i = 0; i < 31; ++i)
        Tick(window_);
    // 62 ticks have gone by, but neither run reached 32. The next tick is the 32nd since the reset
    // and must restart.
    EXPECT_EQ(restarts_, 0);
    Tick(window_);
    EXPECT_EQ(restarts_, 1);
    g_validSentenceFlag = 0;
}

// With no receiver, a tick has to replace the old fix by an empty one instead of leaving the last
// values on display. The numbers planted here are all non-zero, so a zero afterwards proves that
// the tick wrote it.
TEST_F(MainWindowTest, TickWithoutSentencesRefreshesWithAnEmptyFix)
{
    // The snapshot is emptied on the path without a receiver, so one left by another test would
    // make the checks below meaningless.
    ASSERT_FALSE(ReceiverExists());
    GpsFix &snapshot = GpsSnapshot();
    snapshot.position.satellitesUsed = 7;
    snapshot.satellites.satellitesInView = 11;
    snapshot.smoothedSpeed = 250;
    GetAppState().oneTickFlag = 1;
    Context().startupPending = 1;
    // No real minute is -1, so the tick must see a change whatever the time is.
    Context().shownMinute = -1;
    // The minute can change during the tick: with 59 before and 0 after, either value is right, so
    // both are accepted.
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    Tick(window_);
    GetLocalTime(&after);
    EXPECT_EQ(snapshot.position.satellitesUsed, 0);
    EXPECT_EQ(snapshot.satellites.satellitesInView, 0);
    EXPECT_EQ(snapshot.smoothedSpeed, 0);
    EXPECT_EQ(Context().startupPending, 0u) << "the refresh runs the GPS event";
    EXPECT_EQ(GetAppState().oneTickFlag, 0u);
    EXPECT_TRUE(Context().shownMinute == before.wMinute || Context().shownMinute == after.wMinute)
        << "the clock takes the new minute";
}

// The handler finds the clock's item by the left edge of its rectangle, from 371 to 449 inclusive;
// the rows test each limit and its outer neighbour. A plain STATIC window can play the toolbar
// because the sender is recognised by its handle.
TEST_F(MainWindowTest, ToolbarClockIsDrawnOnlyIntoItsItem)
{
    HWND toolbar = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 500, 24, window_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(toolbar, nullptr);
    Context().toolbar = toolbar;
    HDC dc = GetDC(window_);
    struct Case {
        const char *name;
        HWND from;
        DWORD stage;
        LONG left;
        LRESULT result;
    };
    // CDRF_NOTIFYITEMDRAW at the pre-paint stage is what makes a toolbar send the item stages at
    // all. CDRF_SKIPDEFAULT then keeps the control from painting over the clock. Left edge 400
    // would be inside the clock's range, so the last two rows fail on stage and sender alone.
    const Case cases[] = {
        {"pre-paint asks for the items", toolbar, CDDS_PREPAINT, 0, CDRF_NOTIFYITEMDRAW},
        {"item at 370 is drawn as usual", toolbar, CDDS_ITEMPREPAINT, 370, CDRF_DODEFAULT},
        {"item at 371 shows the clock", toolbar, CDDS_ITEMPREPAINT, 371, CDRF_SKIPDEFAULT},
        {"item at 449 shows the clock", toolbar, CDDS_ITEMPREPAINT, 449, CDRF_SKIPDEFAULT},
        {"item at 450 is drawn as usual", toolbar, CDDS_ITEMPREPAINT, 450, CDRF_DODEFAULT},
        {"post-paint", toolbar, CDDS_POSTPAINT, 400, 0},
        {"another control", window_, CDDS_ITEMPREPAINT, 400, 0},
    };
    for (const Case &c : cases) {
        NMTBCUSTOMDRAW draw{};
        draw.nmcd.hdr.hwndFrom = c.from;
        draw.nmcd.hdr.code = NM_CUSTOMDRAW;
        draw.nmcd.dwDrawStage = c.stage;
        draw.nmcd.hdc = dc;
        draw.nmcd.rc = {c.left, 0, c.left + 60, 24};
        EXPECT_EQ(SendMessageW(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw)), c.result) << c.name;
    }
    ReleaseDC(window_, dc);
    // The context must not keep the handle of a window that is about to be destroyed.
    Context().toolbar = nullptr;
    DestroyWindow(toolbar);
}

// Each main window keeps its own context: what one window's handlers change stays in it.
TEST_F(MainWindowTest, TwoMainWindowsDoNotShareTheirContext)
{
    HWND second = CreateWindowExW(0, L"Halvern", L"Halvern", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(second, nullptr);
    MainWindowContext *other = MainContext(second);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, &Context());
    EXPECT_EQ(MainContext(nullptr), nullptr);
    // This window carries a genuine context pointer in its user data, so a lookup that trusted the
    // user data alone would return it. The kind of window has to count.
    HWND plain = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 10, 10, window_, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(plain, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Context()));
    EXPECT_EQ(MainContext(plain), nullptr) << "only a main window has a context";
    DestroyWindow(plain);

    // Both contexts start from the same values; any difference after the tick comes from that
    // tick.
    Context().shownMinute = -1;
    other->shownMinute = -1;
    Context().startupPending = 1;
    other->startupPending = 1;
    Tick(window_);
    EXPECT_NE(Context().shownMinute, -1);
    EXPECT_EQ(Context().startupPending, 0u);
    EXPECT_EQ(other->shownMinute, -1) << "the tick of one window does not take the other's clock";
    EXPECT_EQ(other->startupPending, 1u);

    // The toolbar of one window is not the other's.
    HWND toolbar = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 500, 24, window_, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    Context().toolbar = toolbar;
    NMTBCUSTOMDRAW draw{};
    draw.nmcd.hdr.hwndFrom = toolbar;
    draw.nmcd.hdr.code = NM_CUSTOMDRAW;
    draw.nmcd.dwDrawStage = CDDS_PREPAINT;
    EXPECT_EQ(SendMessageW(window_, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw)), CDRF_NOTIFYITEMDRAW);
    // The same notification goes to both windows. For the second one the sender is a foreign
    // control, so it answers 0.
    EXPECT_EQ(SendMessageW(second, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&draw)), 0);
    Context().toolbar = nullptr;
    DestroyWindow(toolbar);

    // TearDown knows only window_, so the second window gets the same treatment here: timer
    // stopped, shutdown step skipped, window destroyed.
    KillTimer(second, kTickTimer);
    other->creationComplete = 0;
    DestroyWindow(second);
    EXPECT_NE(MainContext(window_), nullptr) << "the first window keeps its context";
}

// A bitmap can be selected into only one device context at a time. The caller must not have it
// selected elsewhere, and the old object goes back before the context is deleted, so the next call
// can select the bitmap again.
COLORREF BitmapPixel(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

// The owner-drawn "Dim" item shows bitmap 227 while the display is at the dim level, else 226.
TEST_F(MainWindowTest, DimItemIsMeasuredAndDrawnWithTheBitmapOfTheLevel)
{
    // Width and height go in as 0 and are filled in by the handler. The reply 1 means that it took
    // the message; for any other item, such as 40018, it answers 0.
    MEASUREITEMSTRUCT measure{ODT_MENU, 0, IDM_DIM, 0, 0, 0};
    EXPECT_EQ(SendMessageW(window_, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), 1);
    EXPECT_EQ(measure.itemWidth, 30u);
    EXPECT_EQ(measure.itemHeight, 20u);
    MEASUREITEMSTRUCT other{ODT_MENU, 0, 40018, 0, 0, 0};
    EXPECT_EQ(SendMessageW(window_, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&other)), 0);

    HBITMAP bright = LoadBitmapW(ResourceInstance(), MAKEINTRESOURCEW(226));
    HBITMAP dimmed = LoadBitmapW(ResourceInstance(), MAKEINTRESOURCEW(227));
    ASSERT_TRUE(bright && dimmed);
    BITMAP info{};
    GetObjectW(bright, sizeof info, &info);
    // Finds the first pixel, row by row, in which the two bitmaps differ. x = -1 means none found
    // yet, and both loops test it, so they stop at the first hit. A pixel equal in both would let
    // the drawing checks pass with the wrong bitmap.
    POINT differing{-1, -1};
    for (int y = 0; y < info.bmHeight && differing.x < 0; ++y)
        for (int x = 0; x < info.bmWidth && differing.x < 0; ++x)
            if (BitmapPixel(bright, x, y) != BitmapPixel(dimmed, x, y))
                differing = {x, y};
    ASSERT_GE(differing.x, 0) << "the two bitmaps must be told apart";

    struct Case {
        const char *name;
        UINT itemId;
        UINT action;
        uint32_t brightness;  // the dim level is 3
        LRESULT result;
        HBITMAP shown;        // null: nothing drawn
    };
    // A mere selection change is still answered with 1 although nothing is drawn; only a foreign
    // item gets 0.
    const Case cases[] = {
        {"at the dim level", IDM_DIM, ODA_DRAWENTIRE, 3, 1, dimmed},
        {"above the dim level", IDM_DIM, ODA_DRAWENTIRE, 6, 1, bright},
        {"selection change only", IDM_DIM, ODA_SELECT, 3, 1, nullptr},
        {"another item", 40018, ODA_DRAWENTIRE, 3, 0, nullptr},
    };
    AppState &app = GetAppState();
    // The whole state is copied and put back at the end, because the rows change settings that
    // other tests read.
    const AppState saved = app;
    app.dimLevel = 3;
    // At a scale of 1 the bitmap's pixel (x, y) lands on (x, y) of the canvas, so the two can be
    // compared directly.
    app.drawScale = 1;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the memory context, whose initial bitmap is
    // monochrome and would give a canvas without colours.
    HBITMAP canvas = CreateCompatibleBitmap(screen, 200, 40);
    HGDIOBJ old = SelectObject(dc, canvas);
    // A colour unlike the item's grey: if it is still there after the message, nothing was
    // painted.
    const COLORREF blank = RGB(1, 2, 3);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The level sits in the top byte of the options: level 3 is stored as 0x03000000.
        app.backlightOptions = c.brightness << 24;
        RECT all{0, 0, 200, 40};
        HBRUSH brush = CreateSolidBrush(blank);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        // The item covers 120 by 20 pixels at the canvas origin, so (119, 19), checked below, is
        // its last pixel.
        DRAWITEMSTRUCT draw{ODT_MENU, 0, c.itemId, c.action, 0, nullptr, dc, {0, 0, 120, 20}, 0};
        EXPECT_EQ(SendMessageW(window_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)), c.result);
        if (c.shown) {
            EXPECT_EQ(GetPixel(dc, differing.x, differing.y), BitmapPixel(c.shown, differing.x, differing.y));
            EXPECT_EQ(GetPixel(dc, 119, 19), RGB(192, 192, 192)) << "the item is filled grey";
        } else {
            EXPECT_EQ(GetPixel(dc, 119, 19), blank) << "nothing drawn";
        }
    }
    app = saved;
    // The canvas has to be deselected first; GDI does not delete a bitmap that is still selected
    // in a context.
    SelectObject(dc, old);
    DeleteObject(canvas);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    DeleteObject(bright);
    DeleteObject(dimmed);
}

// The announced size includes the terminator, yet the importer must get the bare name: a wstring
// with an extra NUL at its end would not compare equal to the literal.
TEST_F(MainWindowTest, CopyDataHandsTheFileNameToTheImporter)
{
    const wchar_t name[] = L"C:\\Caches\\Stadtwald.gpx";
    EXPECT_EQ(SendCopyData(kCopyDataImport, name, sizeof(name)), 1);
    ASSERT_EQ(imported_.size(), 1u);
    EXPECT_EQ(imported_[0], name);
}

// Three ways to fall through: a foreign tag with good data, the right tag with a size of 0, and no
// data at all. Each is answered with 0 and imports nothing.
TEST_F(MainWindowTest, CopyDataThatIsNotAHandOverIsIgnored)
{
    const wchar_t name[] = L"C:\\a.gpx";
    EXPECT_EQ(SendCopyData(12835, name, sizeof(name)), 0);
    EXPECT_EQ(SendCopyData(kCopyDataImport, name, 0), 0);
    EXPECT_EQ(SendCopyData(kCopyDataImport, nullptr, 0), 0);
    EXPECT_TRUE(imported_.empty());
}

TEST_F(MainWindowTest, ClosingWindowRefusesTheHandOver)
{
    const wchar_t name[] = L"C:\\a.gpx";
    // The refusal is not tied to one window, so it is lifted right after the message and later
    // tests can import again.
    RefuseNewImports(true);
    const LRESULT answer = SendCopyData(kCopyDataImport, name, sizeof(name));
    RefuseNewImports(false);
    EXPECT_EQ(answer, kHandOverRefused) << "the second start must hear that it runs on its own";
    EXPECT_TRUE(imported_.empty());
}

TEST_F(MainWindowTest, CopyDataWithoutTerminatorIsReadOnlyUpToItsSize)
{
    // Four characters, no terminator, followed by more text that must not be taken.
    const wchar_t buffer[] = L"x.gpxGARBAGE";
    // The size counts bytes: five wide characters at two bytes each make 10, which covers x.gpx
    // and ends before the G.
    EXPECT_EQ(SendCopyData(kCopyDataImport, buffer, 5 * sizeof(wchar_t)), 1);
    ASSERT_EQ(imported_.size(), 1u);
    EXPECT_EQ(imported_[0], L"x.gpx");
}

// A popup holding every item the menu adjustment touches.
HMENU AdjustablePopup()
{
    // The caller owns the menu and has to destroy it. The common text "item" lets a test see
    // whether a label was replaced.
    HMENU menu = CreatePopupMenu();
    const UINT ids[] = {40003, 40004, 40005, 40006, 40007, 40008, 40031, 219,   229,   220,  40232,
                        40183, 40204, 40220, 2079,  40017, 40015, 40141, 40054, 40056};
    for (UINT id : ids)
        AppendMenuW(menu, MF_STRING, id, L"item");
    return menu;
}

// GetMenuState reports a missing item as -1, which no existing item yields here.
bool HasItem(HMENU menu, UINT id)
{
    return GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

// The value for a missing item, -1, has every bit set; without the first test an absent item would
// count as checked.
bool Checked(HMENU menu, UINT id)
{
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED);
}

// Guards against -1 as Checked does. A missing item is reported as not grayed.
bool Grayed(HMENU menu, UINT id)
{
    UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
    return state != static_cast<UINT>(-1) && (state & MF_GRAYED);
}

// A missing item gives an empty string, since the buffer starts out zeroed; texts longer than 127
// characters are cut.
std::wstring ItemText(HMENU menu, UINT id)
{
    wchar_t text[128] = {};
    GetMenuStringW(menu, id, text, 128, MF_BYCOMMAND);
    return text;
}

// Each row sets up configuration, state and tour, builds a fresh popup and lets AdjustMenu work on
// it once. The context is a local object, so no main window is needed.
TEST(MenuAdjustment, FollowsTheProgramState)
{
    // None means that there is no tour object at all; Open and Recording both have one and differ
    // in its active flag.
    enum class Tour { None, Open, Recording };
    struct Case {
        const char *name;
        const wchar_t *storageRoot;
        uint32_t view;
        uint32_t viewFlags;
        uint32_t brightness;  // backlight level; the dim level is 4
        uint32_t flag2079;
        Tour tour;
    };
    const Case cases[] = {
        {"desktop, GeoCaching view, no tour", L"\\", 40006, 0, 6, 0, Tour::None},
        {"handheld storage root, NMEA view, open tour", L"\\Ostrel SD Card\\Halvern", 40008, 0x400, 4, 1, Tour::Open},
        {"Roadbook-Navi view, recording", L"\\", 40005, 0x400, 4, 0, Tour::Recording},
        {"Satellites view, dimmed, 2079 set", L"\\", 40007, 0, 4, 1, Tour::None},
    };
    AppConfig &config = GetAppConfig();
    const std::wstring savedRoot = config.storageRoot;
    const AppState savedState = GetAppState();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        config.storageRoot = c.storageRoot;
        AppState &app = GetAppState();
        app.currentViewCommand = c.view;
        app.viewFlags = c.viewFlags;
        app.backlightOptions = c.brightness << 24;
        app.dimLevel = 4;
        MainWindowContext context;
        context.command2079 = c.flag2079;
        if (c.tour != Tour::None) {
            auto tour = std::make_unique<OpenTour>();
            tour->state.active = c.tour == Tour::Recording;
            // Ownership passes to the current-tour slot. The discard at the end of the row empties
            // it again, so a following row with Tour::None really has no tour.
            SetCurrentOpenTour(std::move(tour));
        }
        HMENU menu = AdjustablePopup();
        // Marked beforehand, so that the check for an unmarked 40031 proves that the adjustment
        // took the mark away.
        CheckMenuItem(menu, 40031, MF_BYCOMMAND | MF_CHECKED);
        AdjustMenu(menu, context);

        for (UINT id : {40027u, 219u, 229u, 220u, 40232u, 40183u})
            EXPECT_FALSE(HasItem(menu, id)) << id << " is removed";
        EXPECT_TRUE(HasItem(menu, 40003)) << "the map stays in the menu";
        EXPECT_TRUE(HasItem(menu, 40004)) << "the profile stays in the menu";
        // The conversion to wstring compares the text; comparing the two pointers would only
        // compare addresses.
        EXPECT_EQ(HasItem(menu, 40204), std::wstring(c.storageRoot) == L"\\");
        // Checks all four view items, so a second mark shows up as well: with 40006 current,
        // 40005, 40007 and 40008 must be clear.
        for (UINT id = 40005; id <= 40008; ++id)
            EXPECT_EQ(Checked(menu, id), id == c.view) << id;
        EXPECT_FALSE(Checked(menu, 40031));
        EXPECT_EQ(Checked(menu, 40220), c.brightness == 4);
        EXPECT_EQ(Checked(menu, 2079), c.flag2079 != 0);
        // An open tour is enough for 40017, while 40141 below needs one that is being recorded.
        EXPECT_EQ(Grayed(menu, 40017), c.tour == Tour::None);
        EXPECT_EQ(ItemText(menu, 40015), LoadText(c.tour == Tour::Recording ? 40253 : 40252));
        EXPECT_NE(ItemText(menu, 40015).find(L'&'), std::wstring::npos) << "the mnemonic stays";
        EXPECT_EQ(Grayed(menu, 40141), c.tour != Tour::Recording);
        EXPECT_TRUE(HasItem(menu, 40054) && HasItem(menu, 40056)) << "other items stay";
        DestroyMenu(menu);
        DiscardOpenTour();
    }
    // Configuration and state are shared by the whole process, so later tests must find them as
    // they were.
    config.storageRoot = savedRoot;
    GetAppState() = savedState;
}

// The radio mark runs over whichever view items the menu holds: a range that starts at a
// removed item must still mark the current one, and only one.
TEST(MenuAdjustment, RadioMarkCoversTheViewItemsThatExist)
{
    struct Case {
        const char *name;
        std::vector<UINT> items;
        UINT current;
        UINT marked;  // 0: none
    };
    // The item lists leave out different view commands, so the current item comes first, in the
    // middle or not at all. In the last row even the old mark must go, with no new one set.
    const Case cases[] = {
        {"Tracking and Profile removed", {40005, 40006, 40007, 40008}, 40007, 40007},
        {"Tracking there again", {40003, 40005, 40006, 40007, 40008}, 40003, 40003},
        {"the first one that exists", {40005, 40006, 40007, 40008}, 40005, 40005},
        {"a view without an item marks none", {40005, 40006, 40007, 40008}, 40003, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HMENU menu = CreatePopupMenu();
        for (UINT id : c.items)
            AppendMenuW(menu, MF_STRING, id, L"view");
        // The last item is not the current one in any row, so this mark has to disappear each
        // time.
        CheckMenuItem(menu, c.items.back(), MF_BYCOMMAND | MF_CHECKED);  // left from before
        CheckViewItems(menu, c.current);
        for (UINT id : c.items) {
            // The radio shape is part of the item's type and the mark part of its state, so both
            // are asked for. GetMenuItemInfoW needs cbSize filled in.
            MENUITEMINFOW info{};
            info.cbSize = sizeof(info);
            info.fMask = MIIM_STATE | MIIM_FTYPE;
            GetMenuItemInfoW(menu, id, FALSE, &info);
            EXPECT_EQ((info.fState & MFS_CHECKED) != 0, id == c.marked) << id;
            // Only the marked item is asked for its shape; the type bit alone does not show a
            // mark.
            if (id == c.marked) {
                EXPECT_TRUE(info.fType & MFT_RADIOCHECK) << "a radio mark";
            }
        }
        DestroyMenu(menu);
    }
}

// Records the commands that reach a window, then hands the message on to the procedure kept
// in the window's property (the default procedure when there is none).
std::vector<std::pair<HWND, UINT>> g_commands;
constexpr wchar_t kNextProc[] = L"HalvernTestNextProc";

// Passing every message on keeps a subclassed window working as before while its commands are
// noted. The low word of wParam is the command id; for accelerators the high word holds 1.
LRESULT CALLBACK RecordCommands(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COMMAND)
        g_commands.emplace_back(w, LOWORD(wp));
    auto next = reinterpret_cast<WNDPROC>(GetPropW(w, kNextProc));
    return next ? CallWindowProcW(next, w, m, wp, lp) : DefWindowProcW(w, m, wp, lp);
}

TEST_F(MainWindowTest, AcceleratorsAreTranslatedForTheWindowOfTheMessage)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = RecordCommands;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"AcceleratorTarget";
    RegisterClassW(&wc);
    HWND other = CreateWindowExW(0, L"AcceleratorTarget", L"other", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(other, nullptr);
    WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window_, GWLP_WNDPROC));
    // The property must be in place before the procedure is exchanged: without it RecordCommands
    // would pass the main window's messages to the default procedure.
    SetPropW(window_, kNextProc, reinterpret_cast<HANDLE>(original));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordCommands));
    g_commands.clear();

    // The command goes to the window the key was pressed in; inside the main window (a control
    // in a host, like the roadbook's list) to the main window.
    HWND host = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 50, 50, window_, nullptr, nullptr, nullptr);
    HWND control = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD, 0, 0, 20, 20, host, nullptr, nullptr, nullptr);
    ASSERT_NE(control, nullptr);
    // Only FVIRTKEY is set, so F9 has to come without Ctrl, Shift or Alt.
    ACCEL accel{FVIRTKEY, VK_F9, 40099};
    HACCEL table = CreateAcceleratorTableW(&accel, 1);
    PostMessageW(other, WM_KEYDOWN, VK_F9, 1);
    PostMessageW(window_, WM_KEYDOWN, VK_F9, 1);
    PostMessageW(control, WM_KEYDOWN, VK_F9, 1);
    // WM_QUIT is delivered only when no posted messages are left, so the loop handles all three
    // keys before it returns.
    PostQuitMessage(0);
    RunMessageLoop(window_, table);

    EXPECT_EQ(g_commands,
              (std::vector<std::pair<HWND, UINT>>{{other, 40099}, {window_, 40099}, {window_, 40099}}));
    DestroyWindow(host);
    // Undone in reverse order: the original procedure returns first, then the property that
    // RecordCommands depends on goes.
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
    RemovePropW(window_, kNextProc);
    DestroyAcceleratorTable(table);
    DestroyWindow(other);
}

TEST(ImportEntry, AcceptsOnlyTheKnownKinds)
{
    struct Case {
        const wchar_t *path;
        bool accepted;
    };
    // Only what follows the last dot of the file name counts, in any case of letters: b.gpx.zip is
    // a zip, the dot in C:\a.gpx\b belongs to the folder, and "b." has an empty extension.
    const Case cases[] = {
        {L"C:\\a\\b.gpx", true},  {L"C:\\a\\b.GPX", true},   {L"b.Tur", true},
        {L"b.txt", true},         {L"b.kml", true},          {L"b.loc", true},
        {L"b.gpx.zip", false},    {L"C:\\a.gpx\\b", false}, {L"noext", false},
        {L"", false},             {L"b.", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsImportableFile(c.path), c.accepted) << std::string(c.path, c.path + wcslen(c.path));
}

// Blanks around the name and the enclosing quotes are removed, while blanks inside the quotes
// stay. A line of nothing but blanks gives no name.
TEST(ImportEntry, CommandLineFileName)
{
    EXPECT_EQ(FileNameFromCommandLine(L""), L"");
    EXPECT_EQ(FileNameFromCommandLine(L"   "), L"");
    EXPECT_EQ(FileNameFromCommandLine(L"C:\\a.gpx"), L"C:\\a.gpx");
    EXPECT_EQ(FileNameFromCommandLine(L"  \"C:\\My Caches\\a.gpx\" "), L"C:\\My Caches\\a.gpx");
}

// The trailing backslash is kept, so a file name can be appended as it is. A path without a
// backslash has no directory part and gives an empty string.
TEST(Entry, ModuleDirectory)
{
    EXPECT_EQ(ModuleDirectoryOf(L"C:\\Program Files\\Halvern\\Halvern.exe"), L"C:\\Program Files\\Halvern\\");
    EXPECT_EQ(ModuleDirectoryOf(L"Halvern.exe"), L"");
    EXPECT_EQ(ModuleDirectoryOf(L""), L"");
}

}  // namespace
