// The settings key HKEY_CURRENT_USER\SOFTWARE\Torvane\Halvern: loading the configuration at
// start-up and the small writers that store a setting when it changes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/app_state.h"
#include "base/registry_store.h"

constexpr const wchar_t *kSettingsKeyPath = L"SOFTWARE\\Torvane\\Halvern";

// The real settings key.
SettingsStore &SettingsRegistry();

// Fills `config` and the option words of GetAppState() from the store. Without the key only
// port, baud rate, folders and displayOptions 0x30000 are set; the defaults of the single
// values apply to values missing from an existing key.
void LoadSettings(AppConfig &config, SettingsStore &store = SettingsRegistry());

// The full save: "GPSSyncTime", "cfg1", "cfg8", "cfg7", "cfg6", "cfg5", "cfg4", "cfg3",
// "LAN", "SelTour", "TPath", "PPath", in this order.
void SaveAll(const AppConfig &config, SettingsStore &store = SettingsRegistry());

// "COM Port" and "Baudrate".
void SavePort(const AppConfig &config, SettingsStore &store = SettingsRegistry());
// "CombinedGNSS" (1 on, 0 off), a value of our own; the GPS settings write it when it changes.
void SaveCombinedGnss(const AppConfig &config, SettingsStore &store = SettingsRegistry());
// "TrackDistance" (metres) and "TrackInterval" (seconds), our own: the open tour's track rule.
// A stored value outside its range reads as the default. With them "SkipFound" (1 on, the
// default): the automatic target choice passes over found caches.
constexpr bool TrackDistanceValid(uint32_t metres) { return metres >= 1 && metres <= kMaxTrackDistance; }
constexpr bool TrackIntervalValid(uint32_t seconds) { return seconds >= 1 && seconds <= kMaxTrackInterval; }
void LoadTrackSettings(AppConfig &config, SettingsStore &store = SettingsRegistry());
void SaveTrackSettings(const AppConfig &config, SettingsStore &store = SettingsRegistry());
// "MapTileFolder", our own: the map's tile folder of the user's choice (none when missing).
void LoadMapTileFolder(AppConfig &config, SettingsStore &store = SettingsRegistry());
void SaveMapTileFolder(const AppConfig &config, SettingsStore &store = SettingsRegistry());
// "TileServer", our own: the tile server's address template (none when missing).
void LoadTileServer(AppConfig &config, SettingsStore &store = SettingsRegistry());
void SaveTileServer(const AppConfig &config, SettingsStore &store = SettingsRegistry());
// "LAN": the language code alone (the first-start choice stores it at once).
void SaveLanguage(const AppConfig &config, SettingsStore &store = SettingsRegistry());
// "Folders": the folder list joined by ";".
void SaveFolders(const AppConfig &config, SettingsStore &store = SettingsRegistry());

// "Wnd" from and to GetAppState().mainWindow.
void SaveWindowRect(SettingsStore &store = SettingsRegistry());
void RestoreWindowRect(SettingsStore &store = SettingsRegistry());

// Stores the navigation list's columns in display order (widths at draw scale 1) as cfg10
// onwards (one value per shown column, at most 6) and in GetAppState().columns.
// `kindOfColumn` gives the kind of a column by its column index.
void SaveColumns(HWND listControl, const std::function<int(int column)> &kindOfColumn,
                 SettingsStore &store = SettingsRegistry());

// "TPath" and "PPath"; each is left unchanged when missing.
void LoadImportPaths(std::wstring &tourPath, std::wstring &poiPath, SettingsStore &store = SettingsRegistry());
// The folder an import starts in when none was stored: the first folder + "\GeoCaches".
std::wstring DefaultImportPath(const AppConfig &config);

// "DestLat" and "DestLon" (1e-8 rad); each is left unchanged when missing.
void ReadDestination(int32_t &latitude, int32_t &longitude, SettingsStore &store = SettingsRegistry());

// "SelTour": the name of the selected cache list at start-up ("Tour Innenstadt" when missing).
std::wstring LoadSelectedListName(SettingsStore &store = SettingsRegistry());
// Where the full save takes the selected list's name from (empty when none is selected).
// Until one is set, the full save writes back the name found at start-up.
void SetSelectedListNameSource(std::function<std::wstring()> source);

// The installer's marker "Install" (any type).
bool InstallMarkerPresent(SettingsStore &store = SettingsRegistry());
// Returns whether the marker is present and deletes it when the main window's creation
// step has completed (`creationComplete`).
bool ConsumeInstallMarker(bool creationComplete, SettingsStore &store = SettingsRegistry());

// Removes a subkey of the settings key (a catalogue entry under "Tour", for instance).
bool DeleteSubkey(const std::wstring &name, SettingsStore &store = SettingsRegistry());

// Parses `text` into the folder list of `config`.
void SetFolderList(AppConfig &config, const std::wstring &text);
