// The commands of the main window on the real window, its views and its toolbar: every id of
// the command table, every key of the key table, the device buttons and their actions, full
// screen, the menu adjustment, the toolbar and the open dialog's extra box.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "base/app_state.h"
#include "base/file_dialog.h"
#include "base/language.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "base/settings_values.h"
#include "geo/catalogue.h"
#include "manager/guidance_state.h"
#include "resources/resource_ids.h"
#include "tests/recording/recording_support.h"
#include "tests/support/earlier_start.h"
#include "tests/support/pump.h"
#include "tests/support/screenshot_png.h"
#include "tools/process_windows.h"
#include "tours/open_tour.h"
#include "ui/commands.h"
#include "ui/full_screen.h"
#include "ui/manager_link.h"
#include "ui/open_dialog.h"
#include "ui/toolbar.h"
#include "views/geocaching_view.h"
#include "views/layout.h"
#include "views/navigation_view.h"
#include "views/satellites_view.h"
#include "views/view_registry.h"
#include "views/view_select.h"
#include "views/view_set.h"

using namespace rectest;

namespace {

// Bits 27 to 29 of viewFlags hold the stored view index, 0 to 7. SetUp() writes 3u << 27 there,
// and StoredIndex() masks and shifts it back to 3.
constexpr uint32_t kViewIndexMask = 7u << 27;

// What the test's Manager sheet was asked to do.
struct FakeManager {
    int openCalls = 0;
    int closeCalls = 0;
    bool open = false;

    // The closures keep a pointer to this object, so the link has to be taken back before the
    // object goes; TearDown() does that. Opening and closing also move the open flag, so isOpen
    // answers the next command as a real sheet would.
    ManagerLink Link()
    {
        ManagerLink link;
        link.isOpen = [this] { return open; };
        link.open = [this](HWND) {
            ++openCalls;
            open = true;
        };
        link.close = [this] {
            ++closeCalls;
            open = false;
        };
        return link;
    }
};

// A key sent to the stroke sink: up is false for the press and true for the release. The defaulted
// comparison lets a test compare a whole sequence, order included.
struct Stroke {
    BYTE key;
    bool up;
    bool operator==(const Stroke &) const = default;
};

// The main window records the commands and closes that reach it, then runs as usual
// (closing it is left to the test).
std::vector<UINT> g_commands;
// These are globals because a window procedure is a plain function without access to the fixture.
// SetUp() clears the counts for each test.
int g_closes = 0;
// The window's own procedure, taken when SetUp() installs Recorder. Recorder forwards to it and
// TearDown() puts it back.
WNDPROC g_mainProc = nullptr;

LRESULT CALLBACK Recorder(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    // The id is noted before the message is forwarded, so a command sent while another is being
    // handled appears after it. The low word of wParam is the id; the high word only tells menu,
    // accelerator or control apart.
    if (m == WM_COMMAND)
        g_commands.push_back(LOWORD(wp));
    if (m == WM_CLOSE) {
        // Not forwarded: the default handling of WM_CLOSE destroys the window, which the check and
        // TearDown() still need.
        ++g_closes;
        return 0;
    }
    return CallWindowProcW(g_mainProc, w, m, wp, lp);
}

// Runs a test against a real main window with new application state. SetUp() replaces what leads
// out of the window (Manager, key strokes, POI handler, file dialog, message boxes) by recorders
// kept in the members, and the tests then send messages and read state, records and window back.
// Unless a test changes it, the start is the GeoCaching view, index 3, with the destination guide
// on, no list open and no full screen.
class Commands : public ::testing::Test {
public:
    void SetUp() override
    {
        // State of an earlier test goes first, so that the options and flags below are written
        // into a new object.
        DestroyAppState();
        ResetRecording(store, 7);
        // The virtual call reaches GermanCommands here because gtest runs SetUp() after the whole
        // object is built; in a constructor it would not. The language has to be applied before
        // the window is created, as the menu is loaded from its resources.
        LanguageRecord().code = Language();
        ApplyLanguage(LanguageRecord());
        AppState &app = GetAppState();
        app.displayOptions = 0x30000 | 0x40000;  // normal layout, one info row
        app.viewFlags = (3u << 27) | opt::kViewDestinationGuide;  // GeoCaching
        // With the temporary folder as the only configured one, a list created without asking for
        // a name lands there.
        GetAppConfig().folderCount = 1;
        GetAppConfig().folders[0] = folder.Path();
        SettingsOfAnEarlierStart();
        ASSERT_TRUE(RegisterMainWindowClass(GetModuleHandleW(nullptr)));
        // The menu of the language, as the program's start loads it.
        window_ = CreateWindowExW(0, L"Halvern", L"Halvern", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                                  nullptr, LoadMenuW(ResourceInstance(), MAKEINTRESOURCEW(IDR_MAIN_MENU)),
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // The tests drive the window themselves; a tick handled during Pump() could change what
        // they are about to compare.
        KillTimer(window_, kTickTimer);
        // Installed after creation, so the messages of creation itself are not recorded. The call
        // returns the former procedure, which Recorder needs from its first message on.
        g_mainProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Recorder)));
        SetManagerLink(manager.Link());
        SetKeyStrokeSink([this](BYTE key, bool up) { strokes.push_back({key, up}); });
        SetAddPoiKeyHandler([this](HWND) { ++poiKeys; });
        // The hook reads answer when a dialog is asked for, not now, so a test can fill it later.
        // Each request is kept for the checks.
        ui::SetFileDialogHook([this](const ui::FileDialogRequest &r) {
            requests.push_back(r);
            return answer;
        });
        // Messages left over from creation are handled first and the records cleared after that.
        // In the other order a late command would be counted as the test's own.
        Pump();
        g_commands.clear();
        g_closes = 0;
        // Cleared last, so that the 1 expected by the table tests comes from their own command or
        // key.
        app.userActivity = 0;
    }
    void TearDown() override
    {
        // The link and the two handlers hold closures over this fixture. They go before the window
        // does, so nothing in its shutdown can call into them.
        SetManagerLink({});
        SetKeyStrokeSink({});
        SetAddPoiKeyHandler({});
        EndRecording();
        if (MainWindowContext *c = MainContext(window_))
            c->creationComplete = 0;  // the shutdown step would store the test's state
        EndViews();
        // The window's own procedure is back before the window is destroyed, so the shutdown runs
        // without the recorder.
        SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_mainProc));
        DestroyWindow(window_);
        // Takes out what the destruction left in the thread's queue, which the next test uses too.
        Pump();
        // The configuration outlives the fixture and must not keep naming its temporary folder.
        GetAppConfig().folderCount = 0;
        DestroyGuidanceState();
        DestroyAppState();
        // Undoes a language set by GermanCommands or by a test body, so the next test does not
        // inherit it.
        LanguageRecord().code.clear();
        ApplyLanguage(LanguageRecord());
    }
    virtual std::wstring Language() const { return L""; }
    static void Pump() { DrainMessages(); }
    // Sent, not posted: the handler has finished when this returns, so checks can follow without
    // Pump(). A high word of 0 marks the command as one from a menu.
    void Command(UINT id) { SendMessageW(window_, WM_COMMAND, id, 0); }
    // Goes straight to the main window, whatever has the focus. The 1 in lParam is a repeat count
    // of one key press.
    void Key(WPARAM vk) { SendMessageW(window_, WM_KEYDOWN, vk, 1); }
    // A recording tour in the test folder.
    OpenTour *Recording(const wchar_t *name = L"rec.TUR")
    {
        // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
        // After a failure the returned pointer may be null.
        EXPECT_TRUE(StartTourAt(folder.File(name)));
        return CurrentOpenTour();
    }
    // False also when there is no GeoCaching view or it is of another type, so a true result
    // proves both.
    bool Pinned() const
    {
        auto *compass = dynamic_cast<GeoCachingView *>(Views().geoCaching);
        return compass && compass->pinned;
    }
    // The index kept in the flags is separate from currentViewCommand: device actions 10 to 12
    // change the command and leave this alone, so the tests compare both.
    uint32_t StoredIndex() const { return (GetAppState().viewFlags & kViewIndexMask) >> 27; }
    std::wstring Caption() const
    {
        wchar_t text[256] = {};
        GetWindowTextW(window_, text, 256);
        return text;
    }

    MemoryStore store;
    TempFolder folder;
    // Message boxes are answered with Yes unless a test calls Answer(); the rows that close a list
    // rely on this.
    MessageRecorder messages{IDYES};
    FakeManager manager;
    std::vector<Stroke> strokes;
    int poiKeys = 0;
    std::vector<ui::FileDialogRequest> requests;
    // The paths the file dialog hook returns. Left empty, the dialog yields no file, which is
    // enough for tests that only look at the request.
    std::vector<std::wstring> answer;
    HWND window_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The command table: one row per id, with what must follow.

struct CommandCase {
    const char *name;
    UINT id;
    // May be null. It prepares the state by direct calls rather than by sending commands or keys,
    // so the recorded ones belong to the step under test.
    std::function<void(Commands &)> before;
    // Must be set, as the test calls it without asking. It is a std::function so that a row can
    // capture values such as the id in ViewCase().
    std::function<void(Commands &)> check;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring a second ::testing::Test
// base beside the one Commands already has.
class CommandTable : public Commands, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandTable, EachCommandReachesItsOperation)
{
    const CommandCase &c = GetParam();
    // An empty std::function throws when called, so rows without preparation have to be skipped
    // here.
    if (c.before)
        c.before(*this);
    Command(c.id);
    EXPECT_EQ(1u, GetAppState().userActivity) << "every command counts as activity";
    c.check(*this);
}

// Builds a row that expects command, stored index and caption to agree, all derived from the
// distance to IDM_VIEW_TRACKING. For GeoCaching the distance is 3, so index 3 and text 253 are
// expected. This holds only while the view commands and their texts are numbered in the same
// order.
CommandCase ViewCase(const char *name, UINT id)
{
    return {name, id, nullptr, [id](Commands &t) {
                EXPECT_EQ(id, GetAppState().currentViewCommand);
                EXPECT_EQ(id - IDM_VIEW_TRACKING, t.StoredIndex());
                EXPECT_NE(std::wstring::npos, t.Caption().find(LoadText(250 + id - IDM_VIEW_TRACKING)));
            }};
}

// Ids without an operation reach the default window procedure and change nothing.
CommandCase Unhandled(const char *name, UINT id)
{
    return {name, id, nullptr, [](Commands &t) {
                // The expected values are those SetUp() leaves behind: GeoCaching with index 3, no
                // full screen, no list, no dialog and no close. A change to the start state has to
                // be repeated here.
                EXPECT_EQ(IDM_VIEW_GEOCACHING, GetAppState().currentViewCommand);
                EXPECT_EQ(3u, t.StoredIndex());
                EXPECT_EQ(0u, GetAppState().fullScreen);
                EXPECT_EQ(nullptr, CurrentOpenTour());
                EXPECT_TRUE(t.requests.empty());
                EXPECT_EQ(0, g_closes);
            }};
}

// Each row runs as a test of its own with a new window, so rows do not depend on their order. The
// table is built before main() runs, so resource texts may be loaded only inside the lambdas,
// which run later.
const CommandCase kCommandCases[] = {
    ViewCase("Tracking", IDM_VIEW_TRACKING),
    ViewCase("Profile", IDM_VIEW_PROFILE),
    ViewCase("RoadbookNavi", IDM_VIEW_ROADBOOK),
    ViewCase("GeoCaching", IDM_VIEW_GEOCACHING),
    ViewCase("Satellites", IDM_VIEW_SATELLITES),
    ViewCase("Nmea", IDM_VIEW_NMEA),
    {"DestinationGuideOffEmptiesTheText", IDM_DESTINATION_GUIDE,
     [](Commands &) { GetGuidanceState().destinationText = L"Dest: N 48"; },
     [](Commands &) {
         EXPECT_FALSE(GetAppState().viewFlags & opt::kViewDestinationGuide);
         EXPECT_TRUE(GetGuidanceState().destinationText.empty());
     }},
    {"DestinationGuideOn", IDM_DESTINATION_GUIDE,
     [](Commands &) {
         // SetUp() starts with the guide on, so it is turned off first. The command then turns it
         // on again and must leave the text alone, whereas turning it off empties the text.
         GetAppState().viewFlags &= ~opt::kViewDestinationGuide;
         GetGuidanceState().destinationText = L"Dest: N 48";
     },
     [](Commands &) {
         EXPECT_TRUE(GetAppState().viewFlags & opt::kViewDestinationGuide);
         EXPECT_EQ(L"Dest: N 48", GetGuidanceState().destinationText);
     }},
    {"TogglePin", IDM_TOGGLE_PIN, nullptr, [](Commands &t) { EXPECT_TRUE(t.Pinned()); }},
    {"Exit", IDM_EXIT, nullptr, [](Commands &) { EXPECT_EQ(1, g_closes); }},
    {"CreateCacheListAsksForTheFile", IDM_CREATE_CACHE_LIST,
     [](Commands &t) { t.answer = {t.folder.File(L"chosen.TUR")}; },
     [](Commands &t) {
         // A failed ASSERT leaves only this lambda, but that is enough to keep the lines below
         // from indexing an empty vector or following a null pointer.
         ASSERT_EQ(1u, t.requests.size());
         EXPECT_TRUE(t.requests[0].save);
         ASSERT_NE(nullptr, CurrentOpenTour());
         EXPECT_EQ(t.folder.File(L"chosen.TUR"), CurrentOpenTour()->item->path);
         EXPECT_TRUE(FileExists(t.folder.File(L"chosen.TUR")));
     }},
    {"NewCacheListWithoutAskingWhenNoneIsOpen", IDM_NEW_OR_CLOSE_CACHE_LIST, nullptr,
     [](Commands &t) {
         // No dialog this time: the path is made up by the program. Finding the prefix at position
         // 0 shows that the file lies directly in the configured folder and that its name begins
         // with CL.
         EXPECT_TRUE(t.requests.empty());
         ASSERT_NE(nullptr, CurrentOpenTour());
         const std::wstring &path = CurrentOpenTour()->item->path;
         EXPECT_EQ(0u, path.find(t.folder.Path() + L"\\CL")) << testing::PrintToString(path);
         EXPECT_TRUE(FileExists(path));
     }},
    {"NewOrCloseClosesTheRecordingAfterAsking", IDM_NEW_OR_CLOSE_CACHE_LIST,
     [](Commands &t) { t.Recording(); },
     [](Commands &t) {
         // The question was answered with Yes by the recorder's default, so the same command that
         // creates a list has closed this one.
         EXPECT_EQ(nullptr, CurrentOpenTour());
         ASSERT_EQ(1u, t.messages.messages.size());
         EXPECT_EQ(LoadText(IDS_CLOSE), t.messages.messages[0].caption);
     }},
    {"CloseCacheListOnYes", IDM_CLOSE_CACHE_LIST, [](Commands &t) { t.Recording(); },
     [](Commands &t) {
         EXPECT_EQ(nullptr, CurrentOpenTour());
         // Closing also empties the stored entry for the current tour, not only the pointer in
         // memory.
         EXPECT_EQ(L"", t.store.texts[L"CurTour"]);
     }},
    {"CloseCacheListKeepsItOnNo", IDM_CLOSE_CACHE_LIST,
     [](Commands &t) {
         t.Recording();
         // Replaces the default Yes, so the question is asked but refused and the list has to stay
         // open.
         t.messages.Answer(IDNO);
     },
     [](Commands &) { EXPECT_NE(nullptr, CurrentOpenTour()); }},
    {"OpenTourOrMapSelectsTheTour", IDM_OPEN_TOUR_OR_MAP,
     [](Commands &t) {
         const std::wstring file = t.folder.File(L"opened.TUR");
         OpenTourFile(nullptr, file, 0, kItemCacheList, nullptr);
         t.answer = {file};
     },
     [](Commands &t) {
         ASSERT_EQ(1u, t.requests.size());
         const ui::FileDialogRequest &r = t.requests[0];
         EXPECT_FALSE(r.save);
         EXPECT_TRUE(r.multiSelect);
         EXPECT_EQ(LoadText(IDS_OPEN_TOUR_OR_MAP), r.caption);
         EXPECT_EQ(UINT{IDD_OPEN_TOUR_EXTRA}, r.templateId);
         EXPECT_EQ(&OpenDialogHook, r.hook);
         // The filter text alternates description and pattern, separated by line breaks. Position
         // 0 demands that the tour and text filters come first; what follows them is left open.
         EXPECT_EQ(0u, r.filter.find(L"TUR files\n*.tur\nTXT files\n*.txt\n"));
         ASSERT_NE(nullptr, GetGuidanceState().selectedList);
         EXPECT_EQ(t.folder.File(L"opened.TUR"), GetGuidanceState().selectedList->path);
         // The remembered folder ends in a backslash, and the next dialog gets it in this form as
         // its initial folder.
         EXPECT_EQ(t.folder.Path() + L"\\", RememberedOpenDialog().folder);
         // The remembered values are not part of the fixture. Without this reset the next open
         // dialog would start with this test's folder.
         RememberedOpenDialog() = {};
     }},
    {"ImportCacheListAsksForFiles", IDM_IMPORT_CACHE_LIST, nullptr,
     [](Commands &t) {
         ASSERT_EQ(1u, t.requests.size());
         EXPECT_FALSE(t.requests[0].save);
     }},
    Unhandled("SaveCacheList", IDM_SAVE_CACHE_LIST),
    Unhandled("CtrlF", IDM_KEY_CTRL_F),
    Unhandled("CtrlG", IDM_KEY_CTRL_G),
    Unhandled("CtrlJ", IDM_KEY_CTRL_J),
    Unhandled("Enter", IDM_KEY_ENTER),
};

// The three tables share the prefix Commands and are told apart by their suite, as in
// Commands/CommandTable.EachCommandReachesItsOperation/Tracking. The last part is the row's name,
// which must therefore be unique within its table and free of spaces.
INSTANTIATE_TEST_SUITE_P(Commands, CommandTable, ::testing::ValuesIn(kCommandCases),
                         [](const ::testing::TestParamInfo<CommandCase> &info) { return std::string(info.param.name); });

TEST_F(Commands, OpenDialogRemembersFilterAndFolderAndNamesWhatItCannotRead)
{
    const std::wstring map = folder.File(L"alps.gmm");
    // The file exists but does not hold a readable map, so opening it has to end in a message that
    // names its path.
    WriteBytes(map, TourBytes(16, 1));
    ui::SetFileDialogHook([&](const ui::FileDialogRequest &r) {
        requests.push_back(r);
        // The pointer is optional in a request. Writing 6 plays a user who picks the sixth filter
        // before choosing the file.
        if (r.chosenFilterIndex)
            *r.chosenFilterIndex = 6;
        return std::vector<std::wstring>{map};
    });
    Command(IDM_OPEN_TOUR_OR_MAP);
    ASSERT_EQ(1u, messages.messages.size());
    EXPECT_NE(std::wstring::npos, messages.messages[0].text.find(map));
    // What was remembered shows only in the next request, so the command runs twice and
    // requests[1] is checked: filter 6 from the first run, and the folder of the chosen file.
    Command(IDM_OPEN_TOUR_OR_MAP);
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(6u, requests[1].filterIndex);
    EXPECT_EQ(folder.Path() + L"\\", requests[1].initialFolder);
    RememberedOpenDialog() = {};
}

// ---------------------------------------------------------------------------------------------
// The key table, after the device buttons.

struct KeyCase {
    const char *name;
    WPARAM key;
    // Null when the start state of SetUp() will do, as in the command table.
    std::function<void(Commands &)> before;
    std::function<void(Commands &)> check;
};

class KeyTable : public Commands, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, EachKeyReachesItsOperation)
{
    const KeyCase &c = GetParam();
    if (c.before)
        c.before(*this);
    Key(c.key);
    // Must be 1 also for keys that work by sending a command, such as Enter.
    EXPECT_EQ(1u, GetAppState().userActivity);
    c.check(*this);
}

// Comparing the whole vector demands exactly one command: the key must neither send it twice nor
// add another.
KeyCase EnterKey(const char *name, WPARAM key)
{
    return {name, key, nullptr,
            [](Commands &) { EXPECT_EQ(g_commands, std::vector<UINT>{IDM_KEY_ENTER}); }};
}

// These keys have two meanings, chosen by whether a list is open. Without one they toggle full
// screen and the POI handler must stay uncalled; PoiKeyWithList() expects the reverse for the same
// keys.
KeyCase PoiKeyWithoutList(const char *name, WPARAM key)
{
    return {name, key, nullptr, [](Commands &t) {
                EXPECT_EQ(1u, GetAppState().fullScreen) << "no list open: full screen";
                EXPECT_EQ(0, t.poiKeys);
            }};
}

// The recording is opened first, which is all that differs from PoiKeyWithoutList(). Exactly one
// call of the handler is expected, and full screen stays off.
KeyCase PoiKeyWithList(const char *name, WPARAM key)
{
    return {name, key, [](Commands &t) { t.Recording(); }, [](Commands &t) {
                EXPECT_EQ(1, t.poiKeys);
                EXPECT_EQ(0u, GetAppState().fullScreen);
            }};
}

// Rows start in GeoCaching, index 3, which fixes what the neighbours are: A goes back to
// RoadbookNavi, index 2, and S goes on to Satellites. The checks run straight after the key, so
// each effect must be complete when the message returns.
const KeyCase kKeyCases[] = {
    {"TabPausesTheNmeaListInTheViewArea", VK_TAB, nullptr,
     [](Commands &) { EXPECT_TRUE(Views().nmeaPaused && Views().nmeaPaused()); }},
    EnterKey("Enter", VK_RETURN),
    EnterKey("Four", '4'),
    EnterKey("L", 'L'),
    PoiKeyWithoutList("EscapeWithoutAListTogglesFullScreen", VK_ESCAPE),
    PoiKeyWithoutList("ThreeWithoutAList", '3'),
    PoiKeyWithoutList("PWithoutAList", 'P'),
    PoiKeyWithoutList("C4WithoutAList", 0xC4),
    PoiKeyWithList("EscapeWithAListAddsAPoi", VK_ESCAPE),
    PoiKeyWithList("ThreeWithAList", '3'),
    PoiKeyWithList("PWithAList", 'P'),
    PoiKeyWithList("C4WithAList", 0xC4),
    {"C3TogglesFullScreen", 0xC3, [](Commands &) { SetFullScreen(true); },
     [](Commands &) { EXPECT_EQ(0u, GetAppState().fullScreen); }},
    {"SpaceOpensTheManager", VK_SPACE, nullptr, [](Commands &t) { EXPECT_EQ(1, t.manager.openCalls); }},
    {"SpaceClosesTheOpenManager", VK_SPACE, [](Commands &t) { t.manager.open = true; },
     [](Commands &t) {
         // The flag was set directly, without a call of open, so openCalls must still be 0 and the
         // single close comes from the key.
         EXPECT_EQ(0, t.manager.openCalls);
         EXPECT_EQ(1, t.manager.closeCalls);
     }},
    {"ZeroAddsATimeStampToTheOpenList", '0', [](Commands &t) { t.Recording(); },
     [](Commands &t) {
         // The file is read back while the list is still open, so the time stamp must already have
         // been written. It appears as exactly one Poi event.
         EventWalker w(t.folder.File(L"rec.TUR"));
         ASSERT_EQ(1, Walk(&w));
         std::vector<Event::Kind> kinds = w.Kinds();
         EXPECT_EQ(1, std::count(kinds.begin(), kinds.end(), Event::Poi));
     }},
    {"ZeroWithoutAListDoesNothing", '0', nullptr, [](Commands &) { EXPECT_EQ(nullptr, CurrentOpenTour()); }},
    {"EightRedrawsTheViews", '8', [](Commands &) { ValidateRect(ViewAreaWindow(), nullptr); },
     [](Commands &) {
         // The preparation validated the whole view area, which empties its update region.
         // GetUpdateRect is then nonzero only if the key invalidated something.
         RECT r{};
         EXPECT_TRUE(GetUpdateRect(ViewAreaWindow(), &r, FALSE));
     }},
    {"NineTogglesThePin", '9', nullptr, [](Commands &t) { EXPECT_TRUE(t.Pinned()); }},
    {"APreviousView", 'A', nullptr,
     [](Commands &) { EXPECT_EQ(UINT{IDM_VIEW_ROADBOOK}, GetAppState().currentViewCommand); }},
    {"SNextView", 'S', nullptr,
     [](Commands &) { EXPECT_EQ(UINT{IDM_VIEW_SATELLITES}, GetAppState().currentViewCommand); }},
    {"C5OpensTheOptions", 0xC5, nullptr, [](Commands &) { EXPECT_EQ(g_commands, std::vector<UINT>{IDM_OPTIONS}); }},
    {"AnyKeyIsRememberedByTheShownSatellitesView", 'Z', [](Commands &) { SelectView(IDM_VIEW_SATELLITES, true); },
     [](Commands &) {
         // The pointer is null if the view is missing or of another type, so it is checked before
         // lastKey is read.
         auto *sats = dynamic_cast<VisSatView *>(Views().satellites);
         ASSERT_NE(nullptr, sats);
         EXPECT_EQ(WPARAM{'Z'}, sats->lastKey);
     }},
};

INSTANTIATE_TEST_SUITE_P(Commands, KeyTable, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });


// ---------------------------------------------------------------------------------------------
// Device buttons and their actions.

TEST_F(Commands, AKeyBoundToADeviceButtonNeverReachesTheKeyTable)
{
    AppState &app = GetAppState();
    app.deviceButtons[0] = {VK_SPACE, 5};  // an action outside 7..17
    app.deviceButtons[1] = {'9', 0};
    app.deviceButtonCount = 2;
    Key(VK_SPACE);
    // Action 5 does nothing, yet the key is used up: any pair with an action other than 0 keeps it
    // from the key table.
    EXPECT_EQ(0, manager.openCalls) << "Space is the device button's";
    Key('9');
    EXPECT_TRUE(Pinned()) << "a pair with action 0 leaves the key to the table";

    // The last pair of a key counts.
    app.deviceButtons[2] = {VK_SPACE, 0};
    // Only the first deviceButtonCount pairs count, so the new pair takes effect here. Space now
    // has actions 5 and 0; the later 0 wins, the key reaches the table and the Manager opens once.
    app.deviceButtonCount = 3;
    Key(VK_SPACE);
    EXPECT_EQ(1, manager.openCalls);
}

// Going on from the last view does not return to Tracking, index 0, but to RoadbookNavi, index 2.
// Unlike actions 10 to 12, action 16 also moves the stored index, so command, index and active
// view must all agree.
TEST_F(Commands, DeviceButtonNextViewFromNmeaGoesToRoadbookNavi)
{
    SelectView(IDM_VIEW_NMEA, true);
    AppState &app = GetAppState();
    app.deviceButtons[0] = {VK_F5, 16};
    app.deviceButtonCount = 1;
    Key(VK_F5);
    EXPECT_EQ(UINT{IDM_VIEW_ROADBOOK}, app.currentViewCommand);
    EXPECT_EQ(2u, StoredIndex());
    EXPECT_TRUE(IsViewActive(Views().navigation));
}

struct ActionCase {
    const char *name;
    int action;
    std::function<void(Commands &)> before;
    // The return value expected of PerformDeviceAction: false only for an action that does
    // nothing, such as 8.
    bool handled;
    std::function<void(Commands &)> check;
};

// Calls the actions directly, without a bound key. How a key finds its action is covered by the
// two device button tests above.
class DeviceActions : public Commands, public ::testing::WithParamInterface<ActionCase> {};

TEST_P(DeviceActions, EachActionDoesItsPart)
{
    const ActionCase &c = GetParam();
    if (c.before)
        c.before(*this);
    EXPECT_EQ(c.handled, PerformDeviceAction(c.action, window_));
    c.check(*this);
}

// 10, 11, 12: the selection alone, without the stored index or the caption.
ActionCase SelectionAction(const char *name, int action, UINT command)
{
    return {name, action, nullptr, true, [command](Commands &t) {
                EXPECT_EQ(command, GetAppState().currentViewCommand);
                // Still the index from SetUp(). After action 12, for example, the current command
                // is RoadbookNavi while index 3 and the GeoCaching caption remain.
                EXPECT_EQ(3u, t.StoredIndex());
                EXPECT_NE(std::wstring::npos, t.Caption().find(LoadText(IDS_GEOCACHING_VIEW)));
            }};
}

// Covers actions 7 to 17 from the start state of SetUp(). Action 14 has two rows because its
// effect depends on full screen: going in sends no keys, coming out also opens the Tools menu.
const ActionCase kActionCases[] = {
    {"SevenFullScreen", 7, nullptr, true, [](Commands &) { EXPECT_EQ(1u, GetAppState().fullScreen); }},
    {"EightNothing", 8, nullptr, false,
     [](Commands &t) {
         // Besides returning false, the action must leave no trace in full screen, commands or key
         // strokes.
         EXPECT_EQ(0u, GetAppState().fullScreen);
         EXPECT_TRUE(g_commands.empty());
         EXPECT_TRUE(t.strokes.empty());
     }},
    {"NineOptions", 9, nullptr, true, [](Commands &) { EXPECT_EQ(g_commands, std::vector<UINT>{IDM_OPTIONS}); }},
    SelectionAction("TenTracking", 10, IDM_VIEW_TRACKING),
    SelectionAction("ElevenProfile", 11, IDM_VIEW_PROFILE),
    SelectionAction("TwelveRoadbookNavi", 12, IDM_VIEW_ROADBOOK),
    {"ThirteenManager", 13, nullptr, true, [](Commands &t) { EXPECT_EQ(1, t.manager.openCalls); }},
    {"FourteenIntoFullScreenWithoutKeys", 14, nullptr, true,
     [](Commands &t) {
         EXPECT_EQ(1u, GetAppState().fullScreen);
         EXPECT_TRUE(t.strokes.empty());
     }},
    {"FourteenOutOfFullScreenOpensTheToolsMenu", 14, [](Commands &) { SetFullScreen(true); }, true,
     [](Commands &t) {
         EXPECT_EQ(0u, GetAppState().fullScreen);
         // The order matters: Alt has to be down before T and released after it, or T would be an
         // ordinary key and not the menu's letter.
         EXPECT_EQ(t.strokes, (std::vector<Stroke>{{VK_MENU, false}, {'T', false}, {'T', true}, {VK_MENU, true}}));
     }},
    {"FifteenTab", 15, nullptr, true,
     [](Commands &t) { EXPECT_EQ(t.strokes, (std::vector<Stroke>{{VK_TAB, false}, {VK_TAB, true}})); }},
    {"SixteenNextViewWraps", 16, [](Commands &) { SelectView(IDM_VIEW_NMEA, true); }, true,
     [](Commands &) { EXPECT_EQ(UINT{IDM_VIEW_ROADBOOK}, GetAppState().currentViewCommand); }},
    {"SixteenNextView", 16, nullptr, true,
     [](Commands &) { EXPECT_EQ(UINT{IDM_VIEW_SATELLITES}, GetAppState().currentViewCommand); }},
    {"SeventeenEnter", 17, nullptr, true,
     [](Commands &) { EXPECT_EQ(g_commands, std::vector<UINT>{IDM_KEY_ENTER}); }},
};

INSTANTIATE_TEST_SUITE_P(Commands, DeviceActions, ::testing::ValuesIn(kActionCases),
                         [](const ::testing::TestParamInfo<ActionCase> &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Full screen, the menu adjustment, the toolbar.

RECT ChildRect(HWND child, HWND parent)
{
    RECT r;
    GetWindowRect(child, &r);
    // Turns the screen rectangle into client coordinates of the parent by mapping its two corners.
    // The results can then be compared across full screen, as removing caption and menu moves the
    // client area on the screen but not its origin.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT *>(&r), 2);
    return r;
}

TEST_F(Commands, FullScreenTakesToolbarCaptionAndMenuAndGivesThemBack)
{
    // Kept to show later that the very same menu comes back and not a newly loaded one.
    const HMENU menu = GetMenu(window_);
    ASSERT_NE(nullptr, menu);
    HWND toolbar = MainToolbar(window_);
    ASSERT_NE(nullptr, toolbar);
    // The toolbar starts at the top of the client area, so its bottom edge is its height.
    const int toolbarHeight = ChildRect(toolbar, window_).bottom;
    const int info = InfoBarHeight(GetAppState().displayOptions, GetAppState().drawScale);
    EXPECT_EQ(toolbarHeight + info, ChildRect(ViewAreaWindow(), window_).top) << "room for the toolbar";

    SetFullScreen(true);
    EXPECT_EQ(nullptr, MainToolbar(window_));
    // The old handle must be dead: the toolbar is destroyed for full screen and not merely hidden,
    // so nobody may keep its handle across the switch.
    EXPECT_FALSE(IsWindow(toolbar));
    EXPECT_EQ(nullptr, GetMenu(window_));
    // WS_CAPTION consists of two bits, WS_BORDER and WS_DLGFRAME. Comparing with the full mask
    // asks whether both are set, where a plain test for nonzero would also accept one of them.
    EXPECT_FALSE((GetWindowLongPtrW(window_, GWL_STYLE) & WS_CAPTION) == WS_CAPTION);
    EXPECT_EQ(info, ChildRect(ViewAreaWindow(), window_).top) << "the views move up";

    // A double click in the view area switches back.
    SendMessageW(ViewAreaWindow(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, 2));
    EXPECT_EQ(0u, GetAppState().fullScreen);
    EXPECT_NE(nullptr, MainToolbar(window_));
    EXPECT_EQ(menu, GetMenu(window_));
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    EXPECT_EQ(WS_CAPTION, style & WS_CAPTION);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_EQ(toolbarHeight + info, ChildRect(ViewAreaWindow(), window_).top);
}

// In the roadbook a double click, or a click on a column that sorts nothing, leaves full screen.
TEST_F(Commands, TheRoadbookLeavesFullScreen)
{
    // The default columns are set before the view is shown, since the search further down needs a
    // symbol column among the first six.
    for (size_t i = 0; i < kColumnDescriptors; ++i)
        GetAppState().columns[i] = DefaultColumnDescriptor(i);
    SelectView(IDM_VIEW_ROADBOOK, true);
    auto *roadbook = dynamic_cast<NavigationView *>(Views().navigation);
    ASSERT_NE(roadbook, nullptr);
    HWND list = roadbook->ListControl();
    ASSERT_NE(list, nullptr);
    SetFullScreen(true);
    // The notification is built by hand and sent to the view area, as the list would do after a
    // real double click. The id appears both in the header and in wParam.
    NMHDR dbl = {list, static_cast<UINT_PTR>(kRoadbookListId), static_cast<UINT>(NM_DBLCLK)};
    SendMessageW(ViewAreaWindow(), WM_NOTIFY, kRoadbookListId, reinterpret_cast<LPARAM>(&dbl));
    EXPECT_EQ(0u, GetAppState().fullScreen) << "double click";

    // Stays -1 if no column has the symbol kind, which the ASSERT below catches. The loop ends at
    // the first match.
    int symbolColumn = -1;
    for (int c = 0; c < 6 && symbolColumn < 0; ++c)
        if (roadbook->KindOfColumn(c) == kColumnSymbol)
            symbolColumn = c;
    ASSERT_GE(symbolColumn, 0);
    // The double click has ended full screen, so it is switched on again for the second way out.
    SetFullScreen(true);
    NMLISTVIEW click = {};
    click.hdr = {list, static_cast<UINT_PTR>(kRoadbookListId), static_cast<UINT>(LVN_COLUMNCLICK)};
    // A column click carries no item, so iItem is -1 and the column number travels in iSubItem.
    click.iItem = -1;
    click.iSubItem = symbolColumn;
    SendMessageW(ViewAreaWindow(), WM_NOTIFY, kRoadbookListId, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(0u, GetAppState().fullScreen) << "column click";
}

// Reads a title of the menu bar by position, because popups have no command id. The ampersand that
// marks the access letter stays in the text.
std::wstring BarTitle(HWND window, int position)
{
    wchar_t text[64] = {};
    GetMenuStringW(GetMenu(window), position, text, 64, MF_BYPOSITION);
    return text;
}

// The Manager's end while full screen (Esc, Space, Esc): the language reaches the menu that
// comes back, and no toolbar is built while none is shown.
TEST_F(Commands, LanguageChangeInFullScreenWaitsForItsEnd)
{
    SetFullScreen(true);
    // Three steps in this order: the record names the language, ApplyLanguage() makes its texts
    // current, and ApplyLanguageToWindow() carries them to the window. In full screen the last
    // step must not build a toolbar or set a menu.
    LanguageRecord().code = L"DEU";
    ApplyLanguage(LanguageRecord());
    ApplyLanguageToWindow(window_);
    EXPECT_EQ(nullptr, MainToolbar(window_)) << "no toolbar without caption and menu";
    EXPECT_EQ(nullptr, GetMenu(window_));

    SetFullScreen(false);
    // Compared with a literal on purpose: a comparison with LoadText() alone would also hold if
    // the language had never changed.
    EXPECT_EQ(L"&Ansicht", BarTitle(window_, 0)) << "the new language's menu comes back";
    HWND toolbar = MainToolbar(window_);
    ASSERT_NE(nullptr, toolbar);
    wchar_t tip[128] = {};
    SendMessageW(toolbar, TB_GETBUTTONTEXTW, IDM_CREATE_CACHE_LIST, reinterpret_cast<LPARAM>(tip));
    EXPECT_EQ(LoadText(IDS_TIP_CREATE_CACHE_LIST), tip);
    EXPECT_NE(std::wstring::npos, Caption().find(L"GeoCaching-Ansicht")) << "the caption too";

    // Out of full screen the change shows at once.
    LanguageRecord().code = L"";
    ApplyLanguage(LanguageRecord());
    ApplyLanguageToWindow(window_);
    EXPECT_EQ(L"&View", BarTitle(window_, 0));
    EXPECT_NE(nullptr, MainToolbar(window_));
}

// The Esc that ends a menu loop closes the menu and does nothing else; the next Esc is a key.
TEST_F(Commands, EscapeThatEndsAMenuLoopIsNoCommand)
{
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    // The high bit, 0x80, marks the key as held down. It is set before the menu loop messages, so
    // the loop ends while Esc is down, as when Esc itself closes the menu.
    keys[VK_ESCAPE] = 0x80;
    SetKeyboardState(keys);
    SendMessageW(window_, WM_ENTERMENULOOP, FALSE, 0);
    SendMessageW(window_, WM_EXITMENULOOP, FALSE, 0);
    Key(VK_ESCAPE);
    EXPECT_EQ(0u, GetAppState().fullScreen) << "the menu's Esc";
    keys[VK_ESCAPE] = 0;
    SetKeyboardState(keys);
    // With the key released, the same message counts again. No list is open, so Esc switches to
    // full screen.
    Key(VK_ESCAPE);
    EXPECT_EQ(1u, GetAppState().fullScreen) << "a later Esc";
    SetFullScreen(false);

    // A menu closed by a click leaves Esc alone.
    SendMessageW(window_, WM_ENTERMENULOOP, FALSE, 0);
    // This time the loop ends with Esc up, so the next Esc must not be swallowed.
    SendMessageW(window_, WM_EXITMENULOOP, FALSE, 0);
    Key(VK_ESCAPE);
    EXPECT_EQ(1u, GetAppState().fullScreen);
    SetFullScreen(false);
}

// The stored view index of a first start (0) may start another view than its own; the
// caption names the one that is shown.
TEST_F(Commands, CaptionNamesTheViewThatIsShown)
{
    // Clears only the three index bits, which makes the stored index 0 and keeps the other flags.
    GetAppState().viewFlags &= ~kViewIndexMask;
    SelectStartView();
    // Read back instead of assumed, because the start may choose another view than the stored one.
    const UINT shown = GetAppState().currentViewCommand;
    // The text id is found by the same distance as the command id. The parentheses make sure the
    // view's whole name is matched and not a part of another text.
    EXPECT_NE(std::wstring::npos, Caption().find(L"(" + LoadText(IDS_TRACKING_VIEW + (shown - IDM_VIEW_TRACKING)) + L")"))
        << "caption of view " << shown;
    Command(IDM_VIEW_SATELLITES);
    EXPECT_NE(std::wstring::npos, Caption().find(L"(" + LoadText(IDS_SATELLITES_VIEW) + L")"));
}

TEST_F(Commands, OpeningAPopupAdjustsIt)
{
    HMENU view = GetSubMenu(GetMenu(window_), 0);
    ASSERT_NE(nullptr, view);
    Command(IDM_VIEW_SATELLITES);
    // Sent by hand in place of opening the menu; wParam is the popup and lParam its position in
    // the bar.
    SendMessageW(window_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 0);
    // GetMenuState returns -1 when the item does not exist, so this asks only whether the item is
    // still there, not whether it is enabled.
    EXPECT_NE(static_cast<UINT>(-1), GetMenuState(view, IDM_VIEW_TRACKING, MF_BYCOMMAND)) << "the map stays";
    EXPECT_NE(static_cast<UINT>(-1), GetMenuState(view, IDM_VIEW_PROFILE, MF_BYCOMMAND)) << "the profile stays";
    EXPECT_TRUE(GetMenuState(view, IDM_VIEW_SATELLITES, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(view, IDM_VIEW_NMEA, MF_BYCOMMAND) & MF_CHECKED);
    // Ctrl+1 still selects Tracking.
    Command(IDM_VIEW_TRACKING);
    EXPECT_EQ(UINT{IDM_VIEW_TRACKING}, GetAppState().currentViewCommand);

    HMENU cache = GetSubMenu(GetMenu(window_), 2);
    SendMessageW(window_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(cache), 2);
    // Adding a cache needs an open list, so the item is grey until Recording() opens one.
    EXPECT_TRUE(GetMenuState(cache, IDM_ADD_GEOCACHE, MF_BYCOMMAND) & MF_GRAYED);
    Recording();
    // The popup is adjusted when it opens, so the message has to be sent again for the open list
    // to show.
    SendMessageW(window_, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(cache), 2);
    EXPECT_FALSE(GetMenuState(cache, IDM_ADD_GEOCACHE, MF_BYCOMMAND) & MF_GRAYED);
    wchar_t text[64] = {};
    GetMenuStringW(cache, IDM_NEW_OR_CLOSE_CACHE_LIST, text, 64, MF_BYCOMMAND);
    // One command id serves for creating and closing a list; its text must follow what the command
    // would do now.
    EXPECT_EQ(LoadText(IDS_CLOSE_CACHE_LIST), text);
}

// TB_GETBUTTONTEXTW takes no buffer length, so the array has to be large enough for the longest
// tip. For an unknown id nothing is written and the result is empty.
std::wstring ButtonText(HWND toolbar, UINT id)
{
    wchar_t text[128] = {};
    SendMessageW(toolbar, TB_GETBUTTONTEXTW, id, reinterpret_cast<LPARAM>(text));
    return text;
}


TEST_F(Commands, ToolbarHoldsItsButtonsTipsImagesAndTheClockItem)
{
    HWND toolbar = MainToolbar(window_);
    ASSERT_NE(nullptr, toolbar);
    // Image numbers run over one joint list, our own images first. With 19 of those and
    // STD_FILENEW being 6, the first button has image 25, while 13 and 14 are images of our own.
    const struct {
        UINT id;
        int image;
        UINT tip;
    } buttons[] = {
        {IDM_CREATE_CACHE_LIST, kOwnToolbarImages + STD_FILENEW, IDS_TIP_CREATE_CACHE_LIST},
        {IDM_OPEN_TOUR_OR_MAP, kOwnToolbarImages + STD_FILEOPEN, IDS_TIP_OPEN_CACHE_LIST},
        {IDM_CLOSE_CACHE_LIST, 13, IDS_TIP_CLOSE_CACHE_LIST},
        {IDM_SAVE_CACHE_LIST, kOwnToolbarImages + STD_FILESAVE, IDS_TIP_SAVE_CACHE_LIST},
        {0, 0, 0},  // separator
        {IDM_MANAGER, 14, IDS_TIP_MANAGER},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        TBBUTTON b{};
        ASSERT_TRUE(SendMessageW(toolbar, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b)));
        // Id 0 marks the separator row; it has no command, image or tip to compare, only its
        // style.
        if (!buttons[i].id) {
            EXPECT_TRUE(b.fsStyle & BTNS_SEP);
            continue;
        }
        EXPECT_EQ(static_cast<int>(buttons[i].id), b.idCommand);
        EXPECT_EQ(buttons[i].image, b.iBitmap);
        EXPECT_TRUE(b.fsState & TBSTATE_ENABLED);
        EXPECT_EQ(LoadText(buttons[i].tip), ButtonText(toolbar, buttons[i].id));
    }
    // What the tool tip shows when it asks the toolbar.
    HWND tips = reinterpret_cast<HWND>(SendMessageW(toolbar, TB_GETTOOLTIPS, 0, 0));
    ASSERT_NE(nullptr, tips);
    NMTTDISPINFOW ask{};
    ask.hdr.hwndFrom = tips;
    ask.hdr.idFrom = IDM_OPEN_TOUR_OR_MAP;
    ask.hdr.code = TTN_GETDISPINFOW;
    ask.lpszText = ask.szText;  // as the tool tip asks
    SendMessageW(toolbar, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&ask));
    // The answer may come as a pointer to a text, as a resource number packed into the pointer, or
    // in the szText buffer. A resource number must not be read as a text, hence the test before
    // the pointer is used.
    const std::wstring shown = ask.lpszText && !IS_INTRESOURCE(ask.lpszText) ? ask.lpszText : ask.szText;
    EXPECT_EQ(LoadText(IDS_TIP_OPEN_CACHE_LIST), shown);

    auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(toolbar, TB_GETIMAGELIST, 0, 0));
    ASSERT_NE(nullptr, images);
    // STD_FILESAVE is 8, the highest standard image used, so at least 19 + 8 + 1 = 28 images are
    // needed.
    EXPECT_GE(ImageList_GetImageCount(images), kOwnToolbarImages + STD_FILESAVE + 1)
        << "our 19 images, then the standard ones";
    int cx = 0, cy = 0;
    ImageList_GetIconSize(images, &cx, &cy);
    EXPECT_EQ(16, cx);
    ASSERT_NE(nullptr, GetAppState().toolbarImages);
    // A second list, kept in the application state, holds the same number of own images at 32
    // pixels and none of the standard ones.
    ImageList_GetIconSize(GetAppState().toolbarImages, &cx, &cy);
    EXPECT_EQ(32, cx);
    EXPECT_EQ(kOwnToolbarImages, ImageList_GetImageCount(GetAppState().toolbarImages));

    // The clock item starts where the main window draws the time.
    const int index = static_cast<int>(SendMessageW(toolbar, TB_COMMANDTOINDEX, kClockItemId, 0));
    RECT clock{};
    ASSERT_TRUE(SendMessageW(toolbar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&clock)));
    EXPECT_GT(clock.left, 370);
    EXPECT_LT(clock.left, 450);

    // A click on the Manager button sends its command to the main window.
    RECT r{};
    SendMessageW(toolbar, TB_GETRECT, IDM_MANAGER, reinterpret_cast<LPARAM>(&r));
    // The toolbar reports a click on release, so both halves are sent, at the centre of the
    // button.
    SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    SendMessageW(toolbar, WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    Pump();
    // The vector holds this one entry only because nothing earlier in the test has sent a command.
    EXPECT_EQ(g_commands, std::vector<UINT>{IDM_MANAGER});

    SetForegroundWindow(window_);
    EXPECT_FALSE(screenshots::SaveWindow(window_, L"toolbar_main_window").empty());

    // A window too narrow for the clock keeps the buttons in one row and shows no clock; wide
    // again, the clock is back where it was.
    RECT row{};
    GetWindowRect(toolbar, &row);
    const int oneRow = row.bottom - row.top;
    // At a width of 300 the clock, which starts beyond 370, cannot fit. The row height is compared
    // to make sure the toolbar has not wrapped its buttons instead.
    SetWindowPos(window_, nullptr, 0, 0, 300, 300, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(toolbar, &row);
    EXPECT_EQ(oneRow, row.bottom - row.top);
    EXPECT_TRUE(SendMessageW(toolbar, TB_ISBUTTONHIDDEN, kClockItemId, 0));
    SetWindowPos(window_, nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(toolbar, &row);
    EXPECT_EQ(oneRow, row.bottom - row.top);
    EXPECT_FALSE(SendMessageW(toolbar, TB_ISBUTTONHIDDEN, kClockItemId, 0));
    // The index from before is still valid, since the clock item was hidden and not removed.
    SendMessageW(toolbar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&clock));
    EXPECT_EQ(kClockItemLeft, clock.left);
}

// Runs the same fixture with German set before the window exists, so toolbar and menu are built in
// that language from the start instead of being switched later.
class GermanCommands : public Commands {
public:
    std::wstring Language() const override { return L"DEU"; }
};

TEST_F(GermanCommands, ToolbarTipsAndMenuComeFromTheLanguage)
{
    HWND toolbar = MainToolbar(window_);
    ASSERT_NE(nullptr, toolbar);
    // The literal proves that the German texts are loaded; the next line only proves that toolbar
    // and resources agree.
    EXPECT_EQ(L"Cache-Liste anlegen", ButtonText(toolbar, IDM_CREATE_CACHE_LIST));
    EXPECT_EQ(LoadText(IDS_TIP_MANAGER), ButtonText(toolbar, IDM_MANAGER));
    wchar_t text[64] = {};
    GetMenuStringW(GetMenu(window_), 1, text, 64, MF_BYPOSITION);
    EXPECT_STREQ(L"Ex&tras", text);
    SetForegroundWindow(window_);
    EXPECT_FALSE(screenshots::SaveWindow(window_, L"toolbar_main_window_de").empty());
}

// The real dialog of command 40274 (no test hook): its title and the "Save GMM" box of our
// template inside it; the user cancels.
struct SeenDialog {
    bool found = false;
    bool box = false;
    std::wstring boxText;
};
// Global because a timer callback gets no pointer of the caller's. The test clears it before
// starting the timer.
SeenDialog g_dialog;

// Runs inside the message loop of the open dialog, while the test itself is still waiting in
// Command(). A tick that comes before the dialog exists returns, and the next one tries again 100
// milliseconds later.
void CALLBACK CancelOpenDialog(HWND, UINT, UINT_PTR, DWORD)
{
    // #32770 is the window class of system dialogs. With the title and the process id it singles
    // out our dialog.
    HWND dialog = FindProcessWindow(GetCurrentProcessId(), L"#32770", LoadText(IDS_OPEN_TOUR_OR_MAP).c_str());
    if (!dialog)
        return;
    g_dialog.found = true;
    // The enumeration also visits children of children, which is needed because the box sits in
    // our template's own window inside the dialog. Returning TRUE keeps it going.
    EnumChildWindows(
        dialog,
        [](HWND child, LPARAM) -> BOOL {
            if (GetDlgCtrlID(child) == IDC_SAVE_GMM) {
                wchar_t text[64] = {};
                GetWindowTextW(child, text, 64);
                g_dialog.box = true;
                g_dialog.boxText = text;
            }
            return TRUE;
        },
        0);
    // Posted and not sent, so this callback returns before the dialog begins to close.
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
}

TEST_F(Commands, TheRealOpenDialogCarriesTheSaveGmmBox)
{
    // Without a hook the command opens the system's dialog.
    ui::SetFileDialogHook({});
    g_dialog = {};
    // The timer has to run before the command, which does not return until the dialog is closed.
    // Without a window the system chooses the id, and KillTimer needs that returned value.
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, CancelOpenDialog);
    Command(IDM_OPEN_TOUR_OR_MAP);
    KillTimer(nullptr, timer);
    EXPECT_TRUE(g_dialog.found) << "the dialog opened with its title";
    EXPECT_TRUE(g_dialog.box) << "template 2152 is in it";
    EXPECT_EQ(L"Save GMM", g_dialog.boxText);
    EXPECT_EQ(nullptr, GetGuidanceState().selectedList) << "cancelled: nothing opened";
}

TEST(OpenDialogBox, SaveGmmBoxChangesItsFlag)
{
    HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
    // OpenDialogHook serves directly as the dialog procedure here, so the box can be tested
    // without opening a file dialog.
    HWND box = CreateDialogParamW(ResourceInstance(), MAKEINTRESOURCEW(IDD_OPEN_TOUR_EXTRA), parent,
                                  reinterpret_cast<DLGPROC>(OpenDialogHook), 0);
    ASSERT_NE(nullptr, box);
    HWND check = GetDlgItem(box, IDC_SAVE_GMM);
    ASSERT_NE(nullptr, check);
    // The flag's start value is not assumed. The first click must change it and the second must
    // bring it back, which also leaves it as it was found.
    const bool before = SaveGmmChecked();
    SendMessageW(check, BM_CLICK, 0, 0);
    EXPECT_NE(before, SaveGmmChecked());
    SendMessageW(check, BM_CLICK, 0, 0);
    EXPECT_EQ(before, SaveGmmChecked());
    DestroyWindow(box);
    DestroyWindow(parent);
}

// Device action 14 presses Alt+T: the Tools popup answers to T in both languages.
TEST(ToolsMenu, OpensWithTInEveryLanguage)
{
    const std::wstring german = RunningProgramFolder() + L"HLVDEU.DLL";
    // Loaded as a data file: its resources can be read, but none of its code runs.
    HMODULE library = LoadLibraryExW(german.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, library) << "HLVDEU.DLL beside the test";
    // The null handle stands for the program itself, whose resources hold the default menu. Only
    // the library is released at the end, as GetModuleHandleW takes no reference.
    for (HINSTANCE module : {GetModuleHandleW(nullptr), static_cast<HINSTANCE>(library)}) {
        HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(IDR_MAIN_MENU));
        ASSERT_NE(nullptr, menu);
        wchar_t text[64] = {};
        GetMenuStringW(menu, 1, text, 64, MF_BYPOSITION);
        std::wstring label = text;
        const size_t amp = label.find(L'&');
        ASSERT_NE(std::wstring::npos, amp) << testing::PrintToString(label);
        // The letter after the ampersand opens the popup. In "Ex&tras" the ampersand is at 2 and
        // the letter at 3 is t, which becomes T.
        EXPECT_EQ(L'T', towupper(label[amp + 1])) << testing::PrintToString(label);
        // Makes sure that position 1 is the intended popup, by its first item, and not another one
        // that happens to answer to T.
        EXPECT_EQ(IDM_MANAGER, static_cast<int>(GetMenuItemID(GetSubMenu(menu, 1), 0))) << "the Tools popup";
        // A menu that belongs to no window is not freed by the system while the program runs, so
        // the test destroys it.
        DestroyMenu(menu);
    }
    FreeLibrary(library);
}

}  // namespace
