/*
 * Drives SelectView and the stepping functions and checks what each leaves behind: the active
 * view, currentViewCommand, the index in bits 27 to 29 of viewFlags and the main window's caption.
 * The stored index is the command less 40003, so 40007 is kept as 4. The fixture has no Tracking
 * or Profile view, so those two commands leave the earlier view active. The start view is settled
 * while the views are made, which is why the stored indexes run as a parameterised suite with a
 * fresh start for each.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include "geo/catalogue.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_slot.h"
#include "tests/views/view_fixture.h"
#include "views/view_select.h"

namespace {

using Selection = ViewFixture;

TEST_F(Selection, EveryViewCommandShowsItsViewStoresItsIndexAndNamesItInTheCaption)
{
    struct Case {
        uint32_t command;
        const wchar_t *visible;  // the view shown afterwards; Tracking and Profile keep the last
        uint32_t index;
        const wchar_t *caption;
    };
    // Each case starts from the GeoCaching view being shown.
    const Case cases[] = {
        {40003, L"geo", 0, L"Halvern (Tracking View)"},
        {40004, L"geo", 1, L"Halvern (Profile View)"},
        {40005, L"navi", 2, L"Halvern (Roadbook-Navi View)"},
        {40006, L"geo", 3, L"Halvern (GeoCaching View)"},
        {40007, L"sats", 4, L"Halvern (Satellites View)"},
        {40008, L"nmea", 5, L"Halvern (NMEA View)"},
    };
    RecordingView *views[] = {nmea_, satellites_, navigation_, geo_};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        SelectView(40006, false);
        // Cleared after the preparing selection, so a bit found set at the end can only come from
        // the command under test.
        GetAppState().viewFlags &= ~opt::kViewDestinationGuide;
        SelectView(c.command, false);
        EXPECT_EQ(GetAppState().currentViewCommand, c.command);
        EXPECT_EQ(StoredIndex(), c.index);
        EXPECT_EQ(Caption(), c.caption);
        for (RecordingView *v : views)
            EXPECT_EQ(IsViewActive(v), v->GetName() == std::wstring(c.visible)) << v->GetName();
        EXPECT_EQ(GetAppState().viewFlags & opt::kViewDestinationGuide, 0u) << "not from the user";
    }
}

TEST_F(Selection, OnlyTheUsersGeoCachingSelectionSwitchesTheDestinationGuideOn)
{
    for (uint32_t command = 40003; command <= 40008; ++command) {
        // Clears the guide bit along with the stored index, so no command inherits the guide from
        // the one before it.
        GetAppState().viewFlags = 0;
        SelectView(command, true);
        EXPECT_EQ((GetAppState().viewFlags & opt::kViewDestinationGuide) != 0, command == 40006) << command;
    }
}

TEST_F(Selection, AnIdOutsideTheViewCommandsChangesNoViewButStoresItsLowBits)
{
    SelectView(40007, false);
    log_.Clear();
    // 40009 less 40003 is 6, which still fits the three bits and is stored although no view
    // belongs to it.
    SelectView(40009, false);  // 6
    EXPECT_TRUE(IsViewActive(satellites_));
    EXPECT_EQ(GetAppState().currentViewCommand, 40007u);
    EXPECT_EQ(StoredIndex(), 6u);
    EXPECT_TRUE(log_.calls.empty());
    SelectView(40002, false);  // -1: the low three bits are 7
    EXPECT_EQ(StoredIndex(), 7u);
    EXPECT_TRUE(IsViewActive(satellites_));
}

TEST_F(Selection, TheSelectedListIsNamedInTheCaption)
{
    struct List : MAP {
        std::wstring InfoText() override { return L""; }
        void Hook(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override {}
    } list;
    list.name = L"Caches";
    // Name and path differ on purpose: the caption must show the last part of the path, with its
    // extension, and not the name.
    list.path = L"\\Storage Card\\Halvern\\Caches.TUR";
    GetGuidanceState().selectedList = &list;
    SelectView(40006, false);
    EXPECT_EQ(Caption(), L"Halvern (GeoCaching View) - [Caches.TUR]");
    // The list is a local object, so the global pointer to it must be cleared before the test
    // ends.
    GetGuidanceState().selectedList = nullptr;
    SelectView(40006, false);
    EXPECT_EQ(Caption(), L"Halvern (GeoCaching View)");
}

TEST_F(Selection, ProfileWithItsBitTakesTheProfileLayout)
{
    GetAppState().displayOptions = 0x10000 | 0x100000;
    SelectView(40006, false);
    RECT client;
    GetClientRect(main_, &client);
    SelectView(40004, false);
    ASSERT_GT(client.bottom, 240);
    EXPECT_TRUE(IsViewActive(geo_));
    // With no Profile view registered, the GeoCaching view stays active and its frame shows the
    // layout. Integer division: a client height of 441 would give 220.
    EXPECT_EQ(geo_->frame.bottom, client.bottom / 2);
    SelectView(40006, false);
    EXPECT_EQ(geo_->frame.bottom, client.bottom) << "another view takes the normal layout again";
}

TEST_F(Selection, CyclingStopsAtTheEndsAndStillReselects)
{
    struct Case {
        const char *name;
        void (*step)();
        uint32_t from;
        uint32_t to;
        bool guideOn;  // a user selection of GeoCaching switches the guide on
    };
    // Previous and next stop at 0 and 5 and count as the user's selection. The device button goes
    // from 5 or above back to 2, and does not switch the guide on even when it reaches GeoCaching.
    const Case cases[] = {
        {"previous at the first", SelectPreviousView, 0, 0, false},
        {"previous", SelectPreviousView, 4, 3, true},
        {"next", SelectNextView, 2, 3, true},
        {"next at NMEA", SelectNextView, 5, 5, false},
        {"next from 4", SelectNextView, 4, 5, false},
        {"device button next", DeviceButtonNextView, 2, 3, false},
        {"device button wraps from NMEA to Roadbook-Navi", DeviceButtonNextView, 5, 2, false},
        {"device button wraps from 6 and above", DeviceButtonNextView, 7, 2, false},
        {"device button from Profile", DeviceButtonNextView, 1, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GetAppState().viewFlags = c.from << 27;
        // Set to a value no step selects, so the check below proves that a selection ran even
        // where the index stays, as with 5 to 5.
        GetAppState().currentViewCommand = 0;
        c.step();
        EXPECT_EQ(StoredIndex(), c.to);
        EXPECT_EQ(GetAppState().currentViewCommand, 40003 + c.to) << "the selection runs";
        EXPECT_EQ((GetAppState().viewFlags & opt::kViewDestinationGuide) != 0, c.guideOn);
    }
}

TEST_F(Selection, OnlyTheNmeaViewHasTheReceiverCaptureItsSentences)
{
    // A receiver on a port that is not there: its reader ends, the record stays.
    auto receiver = GpsReceiver::Create(nullptr, 4800, L"COM97:", ProgramReceiverSettings());
    ASSERT_NE(receiver, nullptr);
    // Waits until the attempt to open the port is over, so it cannot overlap the switching below.
    receiver->WaitForOpenAttempt();
    InstallReceiver(receiver);
    // NMEA comes before Tracking, Roadbook-Navi and Profile in turn, so each of these has to
    // switch the capture off; the last two commands check that it stays off.
    for (uint32_t command : {40008u, 40003u, 40008u, 40005u, 40008u, 40004u, 40006u, 40007u}) {
        SelectView(command, false);
        EXPECT_EQ(receiver->captureText.load(), command == 40008 ? 1u : 0u) << command;
    }
    // Taken out of the slot as well as stopped, so a later test does not find this receiver
    // installed.
    if (auto r = TakeReceiver())
        r->Stop();
}

TEST_F(Selection, TrackingWithTheInfoBarInFrontShowsTheViewAreaBehindIt)
{
    GetAppState().displayOptions = 0x30000 | 0x40000;
    SelectView(40007, false);
    // Hidden by hand, so only the Tracking selection can make it visible again.
    ShowWindow(area_, SW_HIDE);
    SelectView(40003, false);
    EXPECT_TRUE(IsWindowVisible(area_));
    // GW_HWNDNEXT is the next window down in the z-order: the view area must lie directly below
    // the info bar.
    EXPECT_EQ(GetWindow(info_, GW_HWNDNEXT), area_);
    EXPECT_TRUE(IsViewActive(satellites_));
}

TEST(StartViewCommand, EveryStoredIndex)
{
    // Index 1 (Profile) starts with 40005, the Roadbook-Navi view, and not with 40004; 6 and 7
    // give 0, meaning no command.
    const uint32_t expected[8] = {40003, 40005, 40005, 40006, 40007, 40008, 0, 0};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(StartViewCommand(i), expected[i]) << i;
}

// The start view is chosen while the views are made, so each stored index needs a start of its own.
class StartView : public ViewFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    // SetUp calls this before StartViews. The base sets the display options; the flags are then
    // replaced whole by the index under test.
    void Configure(AppState &app) override
    {
        ViewFixture::Configure(app);
        app.viewFlags = GetParam() << 27;
    }
};

TEST_P(StartView, ShowsTheViewOfTheStoredIndexWithoutStoringItAgain)
{
    const uint32_t index = GetParam();
    // Index 0 is the map, which the fixture leaves out: the last view registered stays active.
    const wchar_t *expected[8] = {L"geo", L"navi", L"navi", L"geo", L"sats", L"nmea", L"geo", L"geo"};
    RecordingView *views[] = {nmea_, satellites_, navigation_, geo_};
    for (RecordingView *v : views)
        EXPECT_EQ(IsViewActive(v), v->GetName() == std::wstring(expected[index])) << v->GetName();
    // Index 1 shows why this matters: the Roadbook-Navi view is started, yet 1 must not turn into
    // 2.
    EXPECT_EQ(StoredIndex(), index);
    const uint32_t command[8] = {40003, 40005, 40005, 40006, 40007, 40008, 40003, 40003};
    EXPECT_EQ(GetAppState().currentViewCommand, command[index]) << "6 and 7 select nothing";
    // Without a selection the caption keeps the bare title the window was made with; otherwise
    // rfind from position 0 tests for the prefix.
    if (index >= 6)
        EXPECT_EQ(Caption(), L"Halvern");
    else
        EXPECT_EQ(Caption().rfind(L"Halvern (", 0), 0u);
}

// The end of Range is left out, so this runs 0 to 7, all that three bits can hold.
INSTANTIATE_TEST_SUITE_P(EveryIndex, StartView, ::testing::Range(0u, 8u));

}  // namespace
