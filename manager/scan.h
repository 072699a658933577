// Filling the catalogue from the search paths, the folder state of the manager trees in the
// settings key, and the start-up migration (registry tours, old file layouts).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "base/app_state.h"
#include "base/settings.h"

class Catalogue;
class MAP;
class TOURMAP;

// The full rescan: drops what no one keeps, scans every search path, selects the previously
// selected list again, applies "TMan", "MMan" and "PMan", adds the world map.
void ScanCatalogue(Catalogue &catalogue, HWND owner);

// Makes every search path canonical (no "." or "..", UNC roots whole) as the scan takes them.
void CanonicalSearchPaths(AppConfig &config);

// An imported list outside every search folder would be gone after a restart: its folder
// becomes a search path when a slot is free (stored, and said), else the user is told once
// that it will not be listed. Nothing for a list inside a search folder.
void KeepListReachable(const std::wstring &listPath);

// Scans one folder and its sub-folders (folders whose name begins with "OSM" are skipped);
// the outermost call shows the progress window.
void ScanFolder(Catalogue &catalogue, const std::wstring &folder, HWND owner);

// The folder as the scan joins entry names to it: with a trailing "\" unless it is "\".
std::wstring ScanFolderBase(const std::wstring &folder);

// Makes and lists the item of one .TUR file; null when the file cannot be opened exclusively.
// A file already listed under its path keeps its item (which is returned).
MAP *AddTourFile(const std::wstring &path, Catalogue &catalogue);

// The three tree-state values: "MMan" (maps), "TMan" (tours), "PMan" (cache lists). A missing
// or unreadable value reads as empty.
std::wstring ReadTreeState(const wchar_t *valueName, SettingsStore &store = SettingsRegistry());
bool WriteTreeState(const wchar_t *valueName, const std::wstring &text,
                    SettingsStore &store = SettingsRegistry());

// Merges the tours listed under the settings key's subkey "Tour".
void LoadRegistryTours(Catalogue &catalogue);

// Gives tour files of the old layout the attribute header (60 bytes more); the old file
// stays beside it as "<path>_orig".
void UpgradeOldTours(Catalogue &catalogue);

// The start-up step of the main window: the scan, then the tidy of the stored entries.
void ScanAtStartup(Catalogue &catalogue, HWND owner);

// From now on the full save stores the selected list's name as "SelTour" (empty when none).
void StoreSelectionFromManager();

// After a storage device arrived or went: unless a rescan runs (the flag), waits a second
// for the device to settle and rescans, then runs `afterScan` (the symbols reload on an
// arrival) while the flag still keeps a second rescan out. Returns whether it rescanned.
bool RescanAfterDeviceChange(Catalogue &catalogue, HWND owner, uint32_t &rescanRunning,
                             DWORD settleMs = 1000, const std::function<void()> &afterScan = {});

// For tests: the copy of an upgrade stops after this many bytes (0: no limit), as a full
// disk would stop it.
void SetUpgradeCopyLimit(uint64_t bytes);
