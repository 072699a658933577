/*
 * Tests how the guidance record takes its destination from the registry, how selecting and
 * navigating lists change it, and how the main window's title is built. The record is shared by
 * the whole process, so the fixtures destroy it to make the next GetGuidanceState start afresh.
 * The list tests replace the view hooks with recorders and read the title back from a real, hidden
 * window.
 */
#include <windows.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "manager/guidance_state.h"
#include "resources/resource_ids.h"

namespace {

class StoredDestination : public ::testing::Test {
protected:
    // Clears the whole settings key of the current user, so that values from an earlier test
    // cannot be read. A missing key is no problem, as the result is ignored.
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath); }
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        DestroyGuidanceState();
    }
    // SetUp has deleted the key, so this call must create it along with the value. A failed write
    // shows up only in the test's expectations.
    static void Write(const wchar_t *name, DWORD value)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKeyPath, name, REG_DWORD, &value, sizeof(value));
    }
};

TEST_F(StoredDestination, IsTakenIntoANewGuidanceRecord)
{
    Write(L"DestLat", 83980531);
    Write(L"DestLon", 20100374);
    // Drops any record made before the values were written; the next GetGuidanceState builds one
    // that reads them.
    DestroyGuidanceState();
    const GuidanceState &g = GetGuidanceState();
    EXPECT_EQ(g.destination.latitude, 83980531);
    EXPECT_EQ(g.destination.longitude, 20100374);
    // Neither height was stored, so these are the values a new record starts with.
    EXPECT_EQ(g.destination.altitude, -100000);
    EXPECT_EQ(g.heightDifference, 2147483647);
}

// Each coordinate is read on its own: the stored latitude is kept although the longitude is
// missing and stays 0.
TEST_F(StoredDestination, MissingValuesLeaveTheEmptyDestination)
{
    Write(L"DestLat", 1745329);
    DestroyGuidanceState();
    const GuidanceState &g = GetGuidanceState();
    EXPECT_EQ(g.destination.latitude, 1745329);
    EXPECT_EQ(g.destination.longitude, 0);
}

// The least that makes a list object; the tests use only its name and path.
struct TestList : MAP {
    std::wstring InfoText() override { return L""; }
    void Hook(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override {}
};

// The lists of the guidance with the view hooks recorded.
class GuidanceLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        DestroyGuidanceState();
        window_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        GetAppState().mainWindow = window_;
        // Index 3 in the bits that StoredViewIndex reads, matching IDM_VIEW_GEOCACHING, which is
        // IDM_VIEW_TRACKING + 3.
        GetAppState().viewFlags = 3u << 27;
        GetAppState().currentViewCommand = IDM_VIEW_GEOCACHING;  // the view shown, named in the caption
        GuidanceViewHooks hooks;
        // The returned pointer must turn up as targetList, which shows that the hook's result is
        // stored. The hooks capture this fixture.
        hooks.rebuildTargetList = [this](MAP *item) {
            calls_.push_back(L"rebuild " + (item ? item->name : std::wstring(L"none")));
            return target_;
        };
        hooks.clearPin = [this] { calls_.push_back(L"clearPin"); };
        hooks.resetNavigationRow = [this] { calls_.push_back(L"resetRow"); };
        hooks.refreshNavigationView = [this] { calls_.push_back(L"refresh"); };
        SetGuidanceViewHooks(std::move(hooks));
        list_.name = L"Caches";
        list_.path = L"C:\\Lists\\Caches.TUR";
        other_.name = L"Other";
        other_.path = L"C:\\Lists\\Other.TUR";
    }
    void TearDown() override
    {
        // The hooks go first, so that nothing called during the rest of the teardown reaches this
        // fixture.
        SetGuidanceViewHooks({});
        DestroyGuidanceState();
        DestroyWindow(window_);
        DestroyAppState();
    }
    std::wstring Title() const
    {
        wchar_t text[256] = {};
        GetWindowTextW(window_, text, 256);
        return text;
    }

    HWND window_ = nullptr;
    std::vector<std::wstring> calls_;
    // The address of calls_ merely serves as a distinct non-null value; no RoadbookList lives
    // there, so it must not be dereferenced.
    RoadbookList *target_ = reinterpret_cast<RoadbookList *>(&calls_);  // only compared
    TestList list_;
    TestList other_;
};

TEST_F(GuidanceLists, SelectingAListNavigatesItWithAFreshDestinationAndTitlesIt)
{
    // Fills the destination with values that differ from a fresh one, so that the checks below can
    // tell whether it was replaced.
    TourPointRecord old;
    old.flags = 1;
    old.latitude = 123;
    old.altitude = 4500;
    SetDestination(old, false);
    SelectList(&list_);
    // The reference is used again after the second SelectList, so the record must be changed in
    // place.
    const GuidanceState &g = GetGuidanceState();
    EXPECT_EQ(g.selectedList, &list_);
    EXPECT_EQ(g.navigatedList, &list_);
    EXPECT_EQ(g.lastNavigatedList, &list_);
    EXPECT_EQ(g.targetList, reinterpret_cast<RoadbookList *>(&calls_));
    EXPECT_EQ(g.destination.flags, 0);
    EXPECT_EQ(g.destination.latitude, 0);
    EXPECT_EQ(g.destination.altitude, -100000);
    EXPECT_NE(g.destination.time, 0u);
    // The list is not cleared after SetDestination, so this is the full hook order for both calls
    // together.
    EXPECT_EQ(calls_, (std::vector<std::wstring>{L"clearPin", L"rebuild Caches", L"resetRow", L"refresh"}));
    // The title shows the file name from the path, while the rebuild hook above saw the list's
    // name.
    EXPECT_EQ(Title(), L"Halvern (GeoCaching View) - [Caches.TUR]");

    calls_.clear();
    SelectList(nullptr);
    EXPECT_EQ(g.selectedList, nullptr);
    EXPECT_EQ(g.navigatedList, nullptr);
    EXPECT_EQ(g.lastNavigatedList, &list_) << "the last navigated list stays";
    EXPECT_EQ(calls_, (std::vector<std::wstring>{L"rebuild none", L"resetRow", L"refresh"})) << "no pin change";
    EXPECT_EQ(Title(), L"Halvern (GeoCaching View)");
}

TEST_F(GuidanceLists, NavigatingAListTakesItsDestinationUnlessTheRecordIsMarkedUnchanged)
{
    TourPointRecord target;
    target.flags = 1;
    target.latitude = 1745;
    SetNavigatedList(&other_, target);
    const GuidanceState &g = GetGuidanceState();
    EXPECT_EQ(g.navigatedList, &other_);
    EXPECT_EQ(g.selectedList, nullptr) << "navigating is not selecting";
    EXPECT_EQ(g.destination.latitude, 1745);
    const std::wstring text = g.destinationText;

    TourPointRecord unchanged;
    // A flags value of -1 keeps the old destination while the list still changes; latitude 99
    // would show if the record were taken.
    unchanged.flags = -1;
    unchanged.latitude = 99;
    SetNavigatedList(&list_, unchanged);
    EXPECT_EQ(g.navigatedList, &list_);
    EXPECT_EQ(g.lastNavigatedList, &list_);
    EXPECT_EQ(g.destination.latitude, 1745);
    EXPECT_EQ(g.destinationText, text) << "the text is not rebuilt";
}

TEST(MainTitleText, NamesTheViewOfTheIndexAndTheList)
{
    // An empty list name leaves out the dash and brackets.
    EXPECT_EQ(MainTitleText(0, L""), L"Halvern (Tracking View)");
    EXPECT_EQ(MainTitleText(5, L"A.TUR"), L"Halvern (NMEA View) - [A.TUR]");
    // The index lies in three bits from bit 27 up: 0x38000000 is 7 << 27, and 0x07FFFFFF fills
    // only the bits below.
    EXPECT_EQ(StoredViewIndex(0x38000000u), 7u);
    EXPECT_EQ(StoredViewIndex(0x07FFFFFFu), 0u);
}

}  // namespace
