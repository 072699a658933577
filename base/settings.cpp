/*
 * Fills the AppConfig and AppState records from a SettingsStore and writes them back. The first
 * GetAppConfig call runs LoadSettings, which sets defaults, applies the edition's start-up rules,
 * reads the stored values and then settles the folder list and the import paths that depend on it.
 * The order matters: the installer migration saves in the middle of loading, so what SaveAll
 * writes must have been read by then. SaveAll covers the option words, clock offset, language,
 * selected list and import paths; port, folders, track, map, window and column settings have save
 * functions of their own.
 */
#include "base/settings.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "base/code_page.h"
#include "base/language.h"
#include "base/reg_text.h"
#include "base/resource_instance.h"
#include "base/settings_values.h"
#include "resources/resource_ids.h"

namespace {

// Byte limits of the stored texts, terminator included.
constexpr size_t kFoldersBytes = 4096;
// With two-byte characters this is 15 characters and the terminator.
constexpr size_t kPortBytes = 32;
// Five characters for "FILE:", 32767 for the path and one for the terminator.
constexpr size_t kReplayPortBytes = (5 + 32767 + 1) * sizeof(wchar_t);
// 22 characters and the terminator, which is also the longest code that language.cpp lets into a
// library name.
constexpr size_t kLanguageBytes = 46;
constexpr size_t kWindowBytes = 64;
constexpr size_t kNumberBytes = 128;  // "%f" of any float
// Paths the program writes itself are up to 260 characters long, so they are read back
// in full.
constexpr size_t kPathBytes = 260 * sizeof(wchar_t);

constexpr uint32_t kDefaultDisplayOptions = 0xa3af0030;
constexpr uint32_t kDefaultViewFlags = 0x65800;
constexpr uint32_t kDefaultInfoBarOptions = 0x8285;
constexpr uint32_t kDefaultGuidanceOptions = 0x28000284;
constexpr uint32_t kDefaultNavigationOptions = 0xc800;
constexpr uint32_t kDefaultBacklightOptions = 0x56001e00;
constexpr uint32_t kInstallerMarker = 0x4017bfc3;
// LoadSettings sets these bits at every start, whatever the stored word says.
constexpr uint32_t kDisplayStartBits = 0x30000;

constexpr const wchar_t *kDefaultPort = L"COM6:";
constexpr uint32_t kDefaultBaudRate = 4800;
constexpr const wchar_t *kDefaultLanguage = L"DEU";
constexpr const wchar_t *kDefaultSelectedList = L"Tour Innenstadt";
constexpr float kClockOff = 255.0f;
// The names from here on are shared by a load and a save function; changing one would orphan the
// values already stored under it.
constexpr const wchar_t *kCombinedGnssValue = L"CombinedGNSS";
constexpr const wchar_t *kMapTileFolderValue = L"MapTileFolder";
constexpr size_t kMapTileFolderBytes = 2 * 260;
constexpr const wchar_t *kTileServerValue = L"TileServer";
constexpr size_t kTileServerBytes = 2 * 1024;
constexpr const wchar_t *kTrackDistanceValue = L"TrackDistance";
constexpr const wchar_t *kSkipFoundValue = L"SkipFound";
constexpr const wchar_t *kTrackIntervalValue = L"TrackInterval";

// The list name that SaveAll stores: the source supplies the current one once it is installed, and
// until then the name read at start is written back unchanged.
struct SelectedListName {
    std::function<std::wstring()> source;
    std::wstring atStart = kDefaultSelectedList;
};

SelectedListName &SelectedList()
{
    static SelectedListName selected;
    return selected;
}

// A missing value and one of another type both give the fallback, because ReadWord fails on
// either.
uint32_t WordOr(SettingsStore &store, const wchar_t *name, uint32_t fallback)
{
    uint32_t value = 0;
    return store.ReadWord(name, value) ? value : fallback;
}

std::wstring CommonDocumentsFolder()
{
    wchar_t path[MAX_PATH] = L"";
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path)))
        return {};
    return path;
}

// A desktop's first search folder: "Halvern" in the user's documents, made when missing.
// Empty when the documents folder is not known.
std::wstring DesktopSearchFolder()
{
    PWSTR documents = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, KF_FLAG_CREATE, nullptr, &documents)) && documents)
        folder = std::wstring(documents) + L"\\Halvern";
    // The shell allocates the path and the caller frees it; CoTaskMemFree accepts null, so the
    // failure path needs no branch.
    CoTaskMemFree(documents);
    // The result is ignored because the call also fails when the folder is already there.
    if (!folder.empty())
        CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

// Removes a folder with everything in it; links are removed, never followed, so nothing
// outside the folder is touched, even when the folder itself is a link.
void RemoveFolderTree(const std::wstring &folder)
{
    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    // RemoveDirectoryW on a link removes the link itself and leaves its target alone.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveDirectoryW(folder.c_str());
        return;
    }
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = found.cFileName;
            // Following these two entries would recurse into the folder itself and into its
            // parent.
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
                    RemoveDirectoryW(path.c_str());
                else
                    RemoveFolderTree(path);
            } else {
                // DeleteFileW refuses read-only files, so the attribute is cleared first.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            }
        } while (FindNextFileW(find, &found));
        // The search handle is closed first, since an open one can keep the emptied folder from
        // disappearing.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// The handheld edition cleans up after its installer and keeps its data on the card.
void ApplyEditionStartup(AppConfig &config)
{
    // The root "\" tells LoadSettings to keep the folder list it has read; the handheld root set
    // below replaces that list.
    if (!IsHandheldEdition(config.deviceName)) {
        config.storageRoot = L"\\";
        return;
    }
    const wchar_t *installer = L"\\Ostrel SD Card\\-installer.exe";
    // The old program folder is removed only while the installer file is still there; once that is
    // deleted, later starts skip the whole step.
    if (GetFileAttributesW(installer) != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesW(installer, FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(installer);
        RemoveFolderTree(L"\\Ostrel SD Card\\TWOstrel");
    }
    config.storageRoot = L"\\Ostrel SD Card\\Halvern;\\Ostrel\\Halvern";
}

void LoadFolders(AppConfig &config, SettingsStore &store)
{
    std::wstring text;
    // A missing or overlong value gives two default folders, the second being the program's own
    // without its trailing backslash: "C:\App\" becomes "C:\App".
    if (!store.ReadText(L"Folders", kFoldersBytes, text)) {
        std::wstring program = config.moduleDirectory;
        if (!program.empty() && program.back() == L'\\')
            program.pop_back();
        text = CommonDocumentsFolder() + L"\\Trekwise;" + program;
    }
    SetFolderList(config, text);
}

void LoadPortAndLanguage(AppConfig &config, SettingsStore &store)
{
    // A replayed log ("FILE:<path>") may be as long as a path; a real port name keeps its bound.
    std::wstring port;
    // The text is read with the large limit and then measured: 15 characters take 32 bytes and
    // pass, 16 take 34 and fall back to the default port unless they begin with "FILE:" in upper
    // or lower case.
    if (store.ReadText(L"COM Port", kReplayPortBytes, port) &&
        ((port.size() + 1) * sizeof(wchar_t) <= kPortBytes || _wcsnicmp(port.c_str(), L"FILE:", 5) == 0))
        config.comPort = port;
    else
        config.comPort = kDefaultPort;
    config.baudRate = WordOr(store, L"Baudrate", kDefaultBaudRate);
    config.combinedGnss = WordOr(store, kCombinedGnssValue, 0) != 0;
    LoadTrackSettings(config, store);
    LoadMapTileFolder(config, store);
    LoadTileServer(config, store);

    std::wstring language;
    // An empty stored code is valid and means English; only a missing value or a code outside the
    // table gives the default. The code is merely recorded here, and ApplyLanguage does the
    // loading.
    if (!store.ReadText(L"LAN", kLanguageBytes, language) || !IsLanguageCode(language))
        language = kDefaultLanguage;
    config.languageCode = language;

    std::wstring offset;
    std::optional<float> hours;
    if (store.ReadText(L"GPSSyncTime", kNumberBytes, offset))
        hours = ParseClockOffset(offset);
    // 255 stands for no offset, both when nothing is stored and when the text cannot be parsed.
    config.clockOffset = hours ? *hours : kClockOff;
}

void LoadOptionWords(AppState &app, SettingsStore &store)
{
    app.displayOptions = WordOr(store, L"cfg1", kDefaultDisplayOptions);
    // Guidance is on and recording is not paused at every start.
    app.viewFlags = (WordOr(store, L"cfg4", kDefaultViewFlags) | opt::kViewDestinationGuide) &
                    ~opt::kViewRecordingPaused;
    app.infoBarOptions = WordOr(store, L"cfg5", kDefaultInfoBarOptions);
    app.guidanceOptions = WordOr(store, L"cfg6", kDefaultGuidanceOptions);
    app.navigationOptions = WordOr(store, L"cfg7", kDefaultNavigationOptions);
    uint32_t backlight = 0;
    // Only a stored word goes through the clamp; the default is taken as it is.
    app.backlightOptions =
        store.ReadWord(L"cfg8", backlight) ? ClampBacklightLevels(backlight) : kDefaultBacklightOptions;
    // Column words are stored from "cfg10" upwards, index 0 in "cfg10" and index 1 in "cfg11",
    // matching SaveColumns. A missing word is derived from the one already in the record.
    for (size_t i = 0; i < kColumnDescriptors; ++i) {
        std::wstring name = L"cfg" + std::to_wstring(10 + i);
        uint32_t word = 0;
        app.columns[i] = store.ReadWord(name.c_str(), word) ? word : ApplyColumnDefault(app.columns[i], i);
    }
}

// The installer leaves its marker in "cfg3"; the first start after it sets the file type up
// and resets the display options.
void MigrateInstallerMarker(const AppConfig &config, AppState &app, SettingsStore &store)
{
    uint32_t marker = 0;
    // The marker goes when SaveAll overwrites "cfg3" with the display options. If the file type is
    // already registered, the function returns before that and the marker stays in the store.
    if (!store.ReadWord(L"cfg3", marker) || marker != kInstallerMarker)
        return;
    app.displayOptions &= ~0x400000u;
    if (FileTypeRegistered(L".tur"))
        return;
    RegisterFileTypeForUser(L".tur", L"turfile", L"map/tour");
    // The low three bits survive, so bit 0 still agrees with sirfStaticNavigation, which
    // LoadSettings took from it earlier. Low bits of 5 give 0x83af001d.
    app.displayOptions = ((app.displayOptions & 7) | 0x83ef0018u) & ~0x400000u;
    SaveAll(config, store);
}

void WriteFolderTexts(const AppConfig &config, SettingsStore &store)
{
    // An empty import path is stored as the default one, worked out from the folder list as it
    // stands at this moment.
    std::wstring fallback = DefaultImportPath(config);
    store.WriteText(L"TPath", config.tourImportPath.empty() ? fallback : config.tourImportPath);
    store.WriteText(L"PPath", config.poiImportPath.empty() ? fallback : config.poiImportPath);
}

}  // namespace

SettingsStore &SettingsRegistry()
{
    static RegistryStore store(kSettingsKeyPath);
    return store;
}

AppConfig &GetAppConfig()
{
    // The flag is set before loading, so a GetAppConfig call made during LoadSettings gets the
    // record as filled so far instead of starting another load. The device name and module
    // directory must be in the record before the first call, because loading depends on both.
    static bool loaded = false;
    AppConfig &config = RawAppConfig();
    if (!loaded) {
        loaded = true;
        LoadSettings(config);
    }
    return config;
}

void SetFolderList(AppConfig &config, const std::wstring &text)
{
    // Slots past the last parsed folder are emptied, so a shorter list leaves nothing behind from
    // a longer one.
    std::vector<std::wstring> folders = ParseFolderList(text);
    for (int i = 0; i < kMaxFolders; ++i)
        config.folders[i] = i < static_cast<int>(folders.size()) ? folders[i] : std::wstring();
    config.folderCount = static_cast<int>(folders.size());
}

void LoadSettings(AppConfig &config, SettingsStore &store)
{
    AppState &app = GetAppState();
    // These defaults also serve a start without a settings key. In that case the language code,
    // clock offset, tile settings and option words are not touched here and keep what the records
    // hold.
    config.comPort = kDefaultPort;
    config.baudRate = kDefaultBaudRate;
    config.combinedGnss = false;
    config.trackDistance = kDefaultTrackDistance;
    config.trackInterval = kDefaultTrackInterval;
    config.skipFoundCaches = true;
    for (std::wstring &path : config.programPaths)
        path = config.moduleDirectory;
    ApplyEditionStartup(config);

    // LoadImportPaths leaves its arguments alone when nothing is stored, so after this an empty
    // path means "not stored" and is filled in at the end.
    config.tourImportPath.clear();
    config.poiImportPath.clear();
    SelectedList().atStart = kDefaultSelectedList;
    if (!store.Exists()) {
        // The handheld paths of string 58 mean nothing on a desktop.
        const std::wstring desktop = IsDesktop(config.deviceName) ? DesktopSearchFolder() : std::wstring();
        SetFolderList(config, desktop.empty() ? LoadText(IDS_DEFAULT_SEARCH_PATHS) : desktop);
    } else {
        LoadFolders(config, store);
        LoadPortAndLanguage(config, store);
        LoadOptionWords(app, store);
        // Bit 0 of the display options is the stored form of this setting.
        config.sirfStaticNavigation = app.displayOptions & 1;
        // Read before the migration's full save, which would otherwise overwrite them.
        LoadImportPaths(config.tourImportPath, config.poiImportPath, store);
        SelectedList().atStart = LoadSelectedListName(store);
        MigrateInstallerMarker(config, app, store);
    }
    app.displayOptions |= kDisplayStartBits;

    // Only the handheld edition has another root than "\"; its two folders then override whatever
    // list was read or defaulted above.
    if (CompareStringOrdinal(config.storageRoot.c_str(), -1, L"\\", -1, TRUE) != CSTR_EQUAL)
        SetFolderList(config, config.storageRoot);

    // The keypad input method exists only on the handheld edition.
    if (IsHandheldEdition(config.deviceName))
        ImportRegText(KeypadRegText(NarrowText(config.moduleDirectory, CP_UTF8)));

    // The default folder follows the final folder list.
    if (config.tourImportPath.empty())
        config.tourImportPath = DefaultImportPath(config);
    if (config.poiImportPath.empty())
        config.poiImportPath = DefaultImportPath(config);
}

void SaveAll(const AppConfig &config, SettingsStore &store)
{
    const AppState &app = GetAppState();
    store.WriteText(L"GPSSyncTime", FormatClockOffset(config.clockOffset));
    store.WriteWord(L"cfg1", app.displayOptions);
    store.WriteWord(L"cfg8", app.backlightOptions);
    store.WriteWord(L"cfg7", app.navigationOptions);
    store.WriteWord(L"cfg6", app.guidanceOptions);
    store.WriteWord(L"cfg5", app.infoBarOptions);
    store.WriteWord(L"cfg4", app.viewFlags);
    // The same word as "cfg1"; writing it here also wipes the installer's marker, so the migration
    // does not run again.
    store.WriteWord(L"cfg3", app.displayOptions);
    SaveLanguage(config, store);
    const SelectedListName &selected = SelectedList();
    // During the migration's save no source may be installed yet, which is why the start name has
    // to be loaded before it.
    store.WriteText(L"SelTour", selected.source ? selected.source() : selected.atStart);
    WriteFolderTexts(config, store);
}

void SavePort(const AppConfig &config, SettingsStore &store)
{
    store.WriteText(L"COM Port", config.comPort);
    store.WriteWord(L"Baudrate", config.baudRate);
}

void SaveCombinedGnss(const AppConfig &config, SettingsStore &store)
{
    store.WriteWord(kCombinedGnssValue, config.combinedGnss ? 1 : 0);
}

void LoadTrackSettings(AppConfig &config, SettingsStore &store)
{
    uint32_t distance = WordOr(store, kTrackDistanceValue, kDefaultTrackDistance);
    uint32_t interval = WordOr(store, kTrackIntervalValue, kDefaultTrackInterval);
    // The fallback above covers a missing value, this check a stored one outside the accepted
    // range.
    config.trackDistance = TrackDistanceValid(distance) ? distance : kDefaultTrackDistance;
    config.trackInterval = TrackIntervalValid(interval) ? interval : kDefaultTrackInterval;
    // Skipping is on unless a zero is stored.
    config.skipFoundCaches = WordOr(store, kSkipFoundValue, 1) != 0;
}

void SaveTrackSettings(const AppConfig &config, SettingsStore &store)
{
    store.WriteWord(kTrackDistanceValue, config.trackDistance);
    store.WriteWord(kTrackIntervalValue, config.trackInterval);
    store.WriteWord(kSkipFoundValue, config.skipFoundCaches ? 1 : 0);
}

void LoadMapTileFolder(AppConfig &config, SettingsStore &store)
{
    // The limit is 259 characters and the terminator. Clearing on failure keeps a folder from an
    // earlier load from staying in the record.
    if (!store.ReadText(kMapTileFolderValue, kMapTileFolderBytes, config.mapTileFolder))
        config.mapTileFolder.clear();
}

void SaveMapTileFolder(const AppConfig &config, SettingsStore &store)
{
    store.WriteText(kMapTileFolderValue, config.mapTileFolder);
}

void LoadTileServer(AppConfig &config, SettingsStore &store)
{
    // Up to 1023 characters are read; a longer text counts as missing and leaves the server empty.
    if (!store.ReadText(kTileServerValue, kTileServerBytes, config.tileServer))
        config.tileServer.clear();
}

void SaveTileServer(const AppConfig &config, SettingsStore &store)
{
    store.WriteText(kTileServerValue, config.tileServer);
}

void SaveLanguage(const AppConfig &config, SettingsStore &store)
{
    store.WriteText(L"LAN", config.languageCode);
}

void SaveFolders(const AppConfig &config, SettingsStore &store)
{
    // A negative count would turn into a huge size_t, so it is taken as zero.
    size_t count = config.folderCount < 0 ? 0 : static_cast<size_t>(config.folderCount);
    store.WriteText(L"Folders", JoinFolderList(config.folders, count));
}

void SaveWindowRect(SettingsStore &store)
{
    if (!AppStateExists())
        return;
    HWND window = GetAppState().mainWindow;
    RECT r;
    // Without a window or a readable rectangle the stored position stays as it was.
    if (!window || !GetWindowRect(window, &r))
        return;
    store.WriteText(L"Wnd", FormatWindowRect({r.left, r.top, r.right, r.bottom}));
}

void RestoreWindowRect(SettingsStore &store)
{
    HWND window = GetAppState().mainWindow;
    std::wstring text;
    if (!window || !store.ReadText(L"Wnd", kWindowBytes, text))
        return;
    // Text that does not parse leaves the window where it is.
    std::optional<WindowRect> r = ParseWindowRect(text);
    if (!r)
        return;
    // The store holds edges while SetWindowPos takes a size: left 100 and right 740 give a width
    // of 640. SWP_NOZORDER makes the null second argument irrelevant.
    SetWindowPos(window, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Walks the columns from left to right as the user arranged them, turns each into a kind and an
// unscaled width, and stores the resulting descriptor words. A null list control counts as having
// no columns.
void SaveColumns(HWND listControl, const std::function<int(int column)> &kindOfColumn, SettingsStore &store)
{
    HWND header = listControl ? ListView_GetHeader(listControl) : nullptr;
    int count = header ? Header_GetItemCount(header) : 0;
    if (count < 0)
        count = 0;
    std::vector<int> order(static_cast<size_t>(count));
    // The array gives the column index at each display position; if it cannot be read, the columns
    // are taken in index order.
    if (count > 0 && !ListView_GetColumnOrderArray(listControl, count, order.data())) {
        for (int i = 0; i < count; ++i)
            order[static_cast<size_t>(i)] = i;
    }
    // Stored widths are those of draw scale 1, whatever the scale they were shown at.
    AppState &app = GetAppState();
    // A width of 180 shown at scale 2 is stored as 90, and 151 as 75, since the division drops the
    // remainder. A scale below 1 counts as 1, which also rules out dividing by zero.
    const int scale = app.drawScale > 1 ? static_cast<int>(app.drawScale) : 1;
    std::vector<ShownColumn> shown;
    for (int i = 0; i < count && shown.size() < kColumnDescriptors; ++i) {
        int column = order[static_cast<size_t>(i)];
        shown.push_back({kindOfColumn ? kindOfColumn(column) : 0, ListView_GetColumnWidth(listControl, column) / scale});
    }
    // The words are updated in the application state first, and only as many as were composed are
    // written; later "cfg" values keep their stored contents.
    size_t written = ComposeColumnDescriptors(shown, app.columns);
    for (size_t i = 0; i < written; ++i) {
        std::wstring name = L"cfg" + std::to_wstring(10 + i);
        store.WriteWord(name.c_str(), app.columns[i]);
    }
}

void LoadImportPaths(std::wstring &tourPath, std::wstring &poiPath, SettingsStore &store)
{
    // Each path is replaced only after its own read succeeds, so callers can preset a value that
    // survives a missing entry.
    std::wstring text;
    if (store.ReadText(L"TPath", kPathBytes, text))
        tourPath = text;
    if (store.ReadText(L"PPath", kPathBytes, text))
        poiPath = text;
}

std::wstring DefaultImportPath(const AppConfig &config)
{
    // Without folders the result begins with the backslash. The last part comes from the current
    // resource instance, so it can differ between languages.
    std::wstring first = config.folderCount > 0 ? config.folders[0] : std::wstring();
    return first + L"\\" + LoadText(IDS_GEOCACHES);
}

void ReadDestination(int32_t &latitude, int32_t &longitude, SettingsStore &store)
{
    // The signed coordinates are stored as unsigned words with the same bits: 0xffffffff reads
    // back as -1. Each one keeps the caller's value when its own entry is missing.
    uint32_t word = 0;
    if (store.ReadWord(L"DestLon", word))
        longitude = static_cast<int32_t>(word);
    if (store.ReadWord(L"DestLat", word))
        latitude = static_cast<int32_t>(word);
}

std::wstring LoadSelectedListName(SettingsStore &store)
{
    std::wstring name;
    return store.ReadText(L"SelTour", kPathBytes, name) ? name : std::wstring(kDefaultSelectedList);
}

void SetSelectedListNameSource(std::function<std::wstring()> source)
{
    // SaveAll calls the source each time it runs, so whatever the function captures must live as
    // long as saves can happen. An empty function brings back the name read at start.
    SelectedList().source = std::move(source);
}

bool InstallMarkerPresent(SettingsStore &store)
{
    return store.HasValue(L"Install");
}

bool ConsumeInstallMarker(bool creationComplete, SettingsStore &store)
{
    // Presence is noted before the deletion, so the caller learns of the marker in the very call
    // that removes it. While creation is incomplete the marker stays, and a later call reports it
    // again.
    bool present = store.HasValue(L"Install");
    if (present && creationComplete)
        store.DeleteValue(L"Install");
    return present;
}

bool DeleteSubkey(const std::wstring &name, SettingsStore &store)
{
    return store.DeleteSubkey(name.c_str());
}
