// Program-wide state records and their accessors.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>
#endif

#include "resources/resource_ids.h"

class View;
class GpsReceiver;
class OpenTour;

struct ViewRegistryEntry {
    View *view = nullptr;
    uint32_t active = 0;
};

struct DeviceButton {
    uint8_t keyCode = 0;
    uint8_t action = 0;
};

// Option-word bits used across the program.
namespace opt {
constexpr uint32_t kViewRecordingPaused = 0x80;
constexpr uint32_t kViewDestinationGuide = 0x400;
constexpr uint32_t kViewAutoReconnect = 0x400000;
}  // namespace opt

struct AppState {
    ViewRegistryEntry viewRegistry[10] = {};
    uint32_t currentViewCommand = IDM_VIEW_TRACKING;
    uint32_t userActivity = 0;
    uint32_t drawScale = 1;
    uint32_t screenDpi = 96;
#ifdef _WIN32
    HWND mainWindow = nullptr;
    HIMAGELIST toolbarImages = nullptr;
#else
    void *mainWindow = nullptr;
    void *toolbarImages = nullptr;
#endif
    uint32_t fullScreen = 0;
    // Persisted option words ("cfg1", "cfg4" .. "cfg8"). They start at 0; the settings
    // store fills in its defaults only for values missing from an existing key.
    uint32_t displayOptions = 0;
    uint32_t viewFlags = 0;
    uint32_t infoBarOptions = 0;
    uint32_t guidanceOptions = 0;
    uint32_t navigationOptions = 0;
    uint32_t backlightOptions = 0;
    uint32_t dimLevel = 0;
    uint32_t keySuppress = 0;
    DeviceButton deviceButtons[16] = {};
    uint32_t deviceButtonCount = 0;
    // Navigation list column descriptors (cfg10 .. cfg15).
    uint32_t columns[6] = {};
    // Backlight description from the device profile (-1 = none / never given).
    int32_t backlightCapability = -1;
    int32_t backlightMinimum = -1;
    int32_t backlightRegister = -1;
    uint32_t backlightRegisterValue = 0;
    std::wstring backlightFunction;
    // Set by the GeoCaching view, cleared by every tick.
    uint32_t oneTickFlag = 0;

    int brightnessLevel() const { return (backlightOptions >> 24) & 0xF; }
    int dimmedLevel() const { return (backlightOptions >> 28) & 0xF; }
};

// A word that another thread writes; a copy of the record takes its value.
struct SharedWord {
    std::atomic<uint32_t> value{0};

    SharedWord() = default;
    SharedWord(const SharedWord &other) : value(other.value.load()) {}
    SharedWord &operator=(const SharedWord &other)
    {
        value = other.value.load();
        return *this;
    }
    SharedWord &operator=(uint32_t v)
    {
        value = v;
        return *this;
    }
    operator uint32_t() const { return value.load(); }
};

constexpr int kMaxFolders = 9;
constexpr int kFolderChars = 128;

// The open tour's track rule, settings of our own: defaults and the largest values a stored
// or typed number may have (the smallest is 1).
constexpr uint32_t kDefaultTrackDistance = 10;  // metres
constexpr uint32_t kMaxTrackDistance = 1000;
constexpr uint32_t kDefaultTrackInterval = 60;  // seconds
constexpr uint32_t kMaxTrackInterval = 3600;

struct AppConfig {
    std::wstring programPaths[3];
    std::wstring storageRoot = L"\\";
    std::wstring comPort = L"COM6:";
    uint32_t baudRate = 4800;
    // Our own switch "CombinedGNSS": read the GN and constellation talkers too. Off unless stored.
    bool combinedGnss = false;
    // Our own track settings "TrackDistance" (metres) and "TrackInterval" (seconds): an open
    // tour records a track point when the receiver has moved this far and this long has passed.
    uint32_t trackDistance = kDefaultTrackDistance;
    uint32_t trackInterval = kDefaultTrackInterval;
    // Our own "SkipFound": the automatic target choice passes over caches logged as found.
    bool skipFoundCaches = true;
    // Our own "MapTileFolder": a folder of map tiles beside the "OSMtiles" folders.
    std::wstring mapTileFolder;
    // Our own "TileServer": the address template of a tile server; empty = no network at all.
    std::wstring tileServer;
    float clockOffset = 255.0f;
    std::wstring languageCode = L"DEU";
    // Options property sheet state (served by the message loop).
    uint32_t optionsSheetOpen = 0;
    uint32_t optionsSheetPage = 0;
    uint32_t optionsSheetCloseRequest = 0;
    uint32_t optionsSheetStartPage = 0;
#ifdef _WIN32
    HWND optionsSheet = nullptr;
#endif
    std::wstring folders[kMaxFolders];
    int folderCount = 0;
    // SiRF static-navigation state: bit 0 of displayOptions at start, then the receiver's
    // reply (written by its reader thread).
    SharedWord sirfStaticNavigation;
    // Last folders of the tour and POI import.
    std::wstring tourImportPath;
    std::wstring poiImportPath;
    std::wstring deviceName = L"Windows PC";
    std::wstring moduleDirectory;  // with its trailing backslash, or empty
};

// Created on first access, destroyed by DestroyAppState at shutdown.
AppState &GetAppState();

// The action the device profile binds to the key (the last pair of the key wins); 0 for none.
int DeviceButtonAction(const AppState &app, unsigned virtualKey);
void DestroyAppState();
bool AppStateExists();

// Initialised (settings loaded) on first access.
AppConfig &GetAppConfig();
// The record without loading settings (tests, and the settings loader itself).
AppConfig &RawAppConfig();
