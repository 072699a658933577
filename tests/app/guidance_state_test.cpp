#include <windows.h>
#include <gtest/gtest.h>

#include "base/settings.h"
#include "manager/guidance_state.h"

namespace {

class StoredDestination : public ::testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath); }
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        DestroyGuidanceState();
    }
    static void Write(const wchar_t *name, DWORD value)
    {
        RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKeyPath, name, REG_DWORD, &value, sizeof(value));
    }
};

TEST_F(StoredDestination, IsTakenIntoANewGuidanceRecord)
{
    Write(L"DestLat", 83980531);
    Write(L"DestLon", 20100374);
    DestroyGuidanceState();
    const GuidanceState &g = GetGuidanceState();
    EXPECT_EQ(g.destination.latitude, 83980531);
    EXPECT_EQ(g.destination.longitude, 20100374);
    EXPECT_EQ(g.destination.altitude, -100000);
    EXPECT_EQ(g.heightDifference, 2147483647);
}

TEST_F(StoredDestination, MissingValuesLeaveTheEmptyDestination)
{
    Write(L"DestLat", 1745329);
    DestroyGuidanceState();
    const GuidanceState &g = GetGuidanceState();
    EXPECT_EQ(g.destination.latitude, 1745329);
    EXPECT_EQ(g.destination.longitude, 0);
}

}  // namespace
