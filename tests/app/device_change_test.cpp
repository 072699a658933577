// A storage device that arrives or goes: the rescan waits for it to settle on a one-shot timer
// of the main window, and changes inside that wait start no rescan of their own.
#include <windows.h>
#include <dbt.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/main_window.h"
#include "tests/support/earlier_start.h"
#include "tests/support/pump.h"

namespace {

class DeviceChangeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsOfAnEarlierStart();
        ASSERT_TRUE(RegisterMainWindowClass(GetModuleHandleW(nullptr)));
        window_ = CreateWindowExW(0, L"Halvern", L"Halvern", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        SetDeviceRescanStarter([this](HWND, bool arrival) {
            rescans_.push_back(arrival);
            flagAtRescan_ = MainContext(window_)->rescanRunning;
        });
    }
    void TearDown() override
    {
        SetDeviceRescanStarter(nullptr);
        MainContext(window_)->creationComplete = 0;
        DestroyWindow(window_);
        DrainMessages();
    }
    void Change(WPARAM event) { SendMessageW(window_, WM_DEVICECHANGE, event, 0); }

    HWND window_ = nullptr;
    std::vector<bool> rescans_;
    uint32_t flagAtRescan_ = 7;
};

TEST_F(DeviceChangeTest, TwoChanges200MsApartStartOneRescan)
{
    Change(DBT_DEVICEREMOVECOMPLETE);
    // The handler returned without waiting: the rescan is still ahead, the flag set.
    EXPECT_TRUE(rescans_.empty());
    EXPECT_EQ(MainContext(window_)->rescanRunning, 1u);
    const DWORD first = GetTickCount();
    ASSERT_FALSE(PumpUntil([&] { return !rescans_.empty(); }, 200)) << "the device settles for a second";
    EXPECT_GE(GetTickCount() - first, 200u);
    Change(DBT_DEVICEARRIVAL);
    ASSERT_TRUE(PumpUntil([&] { return !rescans_.empty(); }, 5000));
    // One rescan; the arrival inside the wait has the symbols reloaded after it.
    EXPECT_EQ(rescans_, std::vector<bool>{true});
    EXPECT_EQ(flagAtRescan_, 0u) << "the flag is the rescan's own while it runs";
    EXPECT_FALSE(KillTimer(window_, kDeviceSettleTimer)) << "no second rescan is pending";
    EXPECT_EQ(MainContext(window_)->rescanRunning, 0u);

    // Other device events start nothing; a change after the rescan starts the next one.
    Change(DBT_DEVICEQUERYREMOVE);
    EXPECT_EQ(MainContext(window_)->rescanRunning, 0u);
    Change(DBT_DEVICEREMOVECOMPLETE);
    ASSERT_TRUE(PumpUntil([&] { return rescans_.size() == 2; }, 5000));
    EXPECT_FALSE(rescans_[1]) << "a removal alone reloads no symbols";
}

}  // namespace
