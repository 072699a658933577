// The settings key exists without the installer's marker: a main window made by a test
// starts without the first start's language choice.
#pragma once

#include <windows.h>

inline void SettingsOfAnEarlierStart()
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\Torvane\\Halvern", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
        RegDeleteValueW(key, L"Install");
        RegCloseKey(key);
    }
}
