// The manager: a modal property sheet with the cache-list tree ("GeoCache") and the
// "Settings" page (search paths, language, local time).
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <string>

struct ManagerState {
    HWND sheet = nullptr;
    int pageNesting = 0;
    bool positionKnown = false;
    POINT position{};
    bool open = false;
    std::wstring searchPathCopy;  // the search paths joined by ";" when the sheet opened
    HWND swedishButton = nullptr;
};
ManagerState &GetManagerState();

// The Settings page's state; it outlives the page.
struct SettingsPageState {
    int selectedSlot = 0;
    bool editPending = false;
};
SettingsPageState &GetSettingsPageState();

// Opens the sheet (page 0 the tree, 1 the settings) unless it is open; returns when it closed.
void OpenManager(HWND owner, int startPage);
// Closes the open sheet as its OK button does (posted, so it also works from its own pages).
void CloseManagerAsOk();

// What closing the manager refreshes above this room: toolbar, layout and views.
void SetManagerClosedHook(std::function<void()> hook);

// The search paths joined by ";" as the settings store keeps them.
std::wstring JoinedSearchPaths();
// The combo box entries joined: entry 0 as it is, every later non-empty entry after ";".
std::wstring JoinSearchPathEntries(const std::array<std::wstring, 9> &entries);
// A combo box entry without its display prefix ("*3|" or "3|").
std::wstring WithoutDisplayPrefix(const std::wstring &text);

// Puts a folder typed or chosen on the Settings page into the selected slot of the combo box
// and the search paths. Strict: a folder already covered by another slot's path is ignored.
void ApplySearchPathText(HWND combo, const std::wstring &text, bool strict);
