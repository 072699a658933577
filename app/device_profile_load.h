// Reading the device profile at start-up: the built-in profile, then "thisdev.xml" or
// "devcfg.xml" from the module directory. Every failure is silent; what was taken before
// it stays in effect.
#pragma once

#include <string>
#include <string_view>

#include "app/device_profile.h"
#include "base/settings.h"

// Once, after the settings are loaded and GetAppState() exists. A matching device stores
// its folders, port and all settings in `store` when it ends.
DeviceProfileState LoadDeviceProfile(AppConfig &config = GetAppConfig(), SettingsStore &store = SettingsRegistry());

// Where a backlight driver named in a profile is copied: the module directory and the
// driver's own file name. Empty for a name that could leave the module directory (a
// relative step "..", a drive or stream colon, no file name), or without a module directory.
std::wstring DriverCopyTarget(const std::wstring &moduleDirectory, std::wstring_view driverPath);
