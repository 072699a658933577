// Helpers of the manager tests: tour files on disk, a clean catalogue and settings key,
// and waiting on the user-interface thread's messages.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/app_state.h"
#include "base/message.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "manager/guidance_state.h"
#include "manager/manager_tree.h"
#include "tests/support/files.h"
#include "tests/support/pump.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"

namespace mgrtest {

// A current-layout list file with a few waypoints; `cacheList` sets the header flag.
inline TourBytes ListFile(bool cacheList, bool visible, const std::wstring &date = L"2026/12/01", int points = 2)
{
    TourImage image;
    TourAttributes a;
    a.dateText = date;
    a.defaultVisible = visible ? 1 : 0;
    a.flags = static_cast<uint16_t>((visible ? 1 : 0) | (cacheList ? kHeaderCacheListFlag : 0));
    image.Start(1000, a);
    for (int i = 0; i < points; ++i) {
        TourPointRecord p;
        p.flags = i;
        p.longitude = 20000000 + i * 1000;
        p.latitude = 80000000 + i * 1000;
        p.altitude = 50000;
        p.time = 900000000 + static_cast<TourTime>(i);
        image.AddPoint(p);
    }
    image.StoreBox();
    return image.bytes;
}

// Writes a list file, creating its folders.
inline void MakeList(const std::wstring &path, bool cacheList = true, bool visible = true,
                     const std::wstring &date = L"2026/12/01")
{
    CreateFolders(path.substr(0, path.find_last_of(L'\\')));
    WriteBytes(path, ListFile(cacheList, visible, date));
}

// A top-level window that hosts a manager tree and hands its notifications to it.
inline HWND CreateTreeHost()
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == WM_NOTIFY)
                return HandleTreeNotify(reinterpret_cast<const NMHDR *>(lp));
            return DefWindowProcW(w, m, wp, lp);
        };
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TreeHost";
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowExW(0, L"TreeHost", L"Tree", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 500, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

inline void DeleteSettingsKey()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
    RegDeleteKeyW(HKEY_CURRENT_USER, kSettingsKeyPath);
}


// A clean program state: empty catalogue and guidance, no settings key, the search paths
// given, every message box recorded and answered with `answer`.
class ManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        DeleteSettingsKey();
        DestroyCatalogue();
        SelectList(nullptr);
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            messages.push_back(m);
            return answer;
        });
    }
    void TearDown() override
    {
        ui::SetMessageHook({});
        SetSelectedListNameSource(nullptr);
        SelectList(nullptr);
        DestroyCatalogue();
        DeleteSettingsKey();
        AppConfig &config = GetAppConfig();
        config.folderCount = 0;
        for (auto &f : config.folders)
            f.clear();
    }
    void SetSearchPaths(std::initializer_list<std::wstring> paths)
    {
        AppConfig &config = GetAppConfig();
        config.folderCount = 0;
        for (auto &f : config.folders)
            f.clear();
        for (const std::wstring &p : paths)
            config.folders[config.folderCount++] = p;
    }
    MAP *CacheList(const std::wstring &name) { return GetCatalogue().FindByName(kItemCacheList, name); }

    std::vector<ui::MessageRecord> messages;
    int answer = IDOK;
    TempFolder dir;
};

}  // namespace mgrtest
