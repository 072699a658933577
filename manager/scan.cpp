/*
 * Fills the catalogue from the TUR files in the configured search folders and from the tour
 * entries in the registry. ScanCatalogue drops what an earlier scan listed, walks each folder
 * through ScanFolder and AddTourFile, then puts back the selection and the stored tree states.
 * ScanAtStartup runs that first, adds the registry tours, rewrites headerless files and only then
 * restores the selection stored at the last exit. A later device change repeats ScanCatalogue
 * alone. The recursive folder walk shares one progress window in g_scan, and it runs on the
 * user-interface thread, which it holds until it is done.
 */
#include "manager/scan.h"

#include <algorithm>
#include <vector>

#include "base/app_state.h"
#include "base/message.h"
#include "base/progress.h"
#include "base/resource_instance.h"
#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "manager/guidance_state.h"
#include "manager/tree_state.h"
#include "resources/resource_ids.h"
#include "tours/import_job.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tour_parser_variants.h"
#include "tours/tourmap.h"

namespace {

constexpr size_t kTreeStateBytes = 2048;
constexpr DWORD kUpgradeBlock = 10240;
// Ceiling on the size of an upgraded file in bytes, its new header included; 0 means no ceiling. A
// copy that reaches it stops as a short write would.
uint64_t g_upgradeCopyLimit = 0;

// The progress window of the outermost ScanFolder call.
struct ScanProgress {
    // Open only while a ScanFolder call is running, and empty if none could be opened, so its
    // users test both the pointer and the window handle.
    std::shared_ptr<ProgressWindow> window;
    uint32_t percent = 0;
    // Number of ScanFolder calls now on the stack. The call that finds 0 opens the window and
    // closes it again; nested calls only draw in it.
    int depth = 0;
};
ScanProgress g_scan;

void ShowScanText(const std::wstring &text)
{
    if (!g_scan.window || !g_scan.window->window)
        return;
    g_scan.window->text = text.substr(0, 259);
    InvalidateRect(g_scan.window->window, nullptr, TRUE);
    UpdateWindow(g_scan.window->window);
}

// Compares at most the first three characters, ignoring case, so "osm" and "OSMdata" match. A
// shorter name such as "OS" is compared at its own length and does not match.
bool IsOsmFolder(const wchar_t *name)
{
    return CompareStringOrdinal(name, std::min<int>(3, static_cast<int>(wcslen(name))), L"OSM", 3, TRUE) == CSTR_EQUAL;
}

// The format version of a file with the current header, from its first bytes: the first
// Version record after the header blocks (none there: the oldest files, read as version 5).
uint32_t HeaderVersion(const uint8_t *head, size_t bytes)
{
    // Each record starts with its tag at +0 and a length at +8, with the payload from +12. A
    // Version record carries its number at +4, so 8 bytes are enough to read it, while stepping
    // over a block needs 12.
    size_t at = kOffsetAttributes;
    for (int records = 0; records < 4 && at + 8 <= bytes; ++records) {
        const int32_t tag = ReadWordLE(head + at);
        if (tag == kTagVersion)
            return static_cast<uint32_t>(ReadWordLE(head + at + 4));
        if ((tag != kTagDataBlock && tag != kTagNoteBlock) || at + 12 > bytes)
            return kReaderStartVersion;
        const int32_t length = ReadWordLE(head + at + 8);
        // The bounds keep a damaged length from moving the position backwards or far out of range.
        // With at most four records of up to 1 MB each, the sum cannot overflow.
        if (length < 0 || length > 1 << 20)
            return kReaderStartVersion;
        at += 12 + static_cast<size_t>(length);
    }
    // Beyond the bytes read: a current file (the writers' header is 120 bytes long).
    return at >= bytes ? kWriterVersion : kReaderStartVersion;
}

bool HasCurrentHeader(const uint8_t *head, size_t bytes)
{
    // The size test must stay first: the two reads after it rely on those bytes having been read.
    // The payload may be longer than kAttributePayload but not shorter.
    return bytes >= static_cast<size_t>(kOffsetBox) && ReadWordLE(head + kOffsetAttributes) == kTagDataBlock &&
           ReadWordLE(head + kOffsetAttributes + 8) >= static_cast<int32_t>(kAttributePayload);
}

// What ReadTourHeader takes from the file, from the bytes already read.
void ApplyHeader(TOURMAP &item, const uint8_t *head, size_t bytes)
{
    const TourAttributes a = DecodeAttributes(head + kOffsetAttributes + 12);
    item.SetColour(a.colour);
    // The low byte of the flags is visibility and the next byte marks a cache list. For example,
    // 0x0100 is a hidden cache list and 0x0001 a visible tour.
    item.SetVisible((a.flags & 0xFF) != 0, true);
    if (a.flags & 0xFF00)
        item.type = kItemCacheList;
    item.dateText = a.dateText;
    // Box and note offset are optional. Each is taken only if enough bytes were read and its block
    // carries the expected tag; the note is looked at only behind a valid box. Otherwise the item
    // keeps its own values.
    if (bytes >= static_cast<size_t>(kOffsetNoteBlock) && ReadWordLE(head + kOffsetBox) == kTagDataBlock) {
        item.boundingBox = DecodeBox(head + kOffsetBox + 12);
        if (bytes >= static_cast<size_t>(kOffsetFirstVersion) && ReadWordLE(head + kOffsetNoteBlock) == kTagNoteBlock)
            item.noteOffset = ReadWordLE(head + kOffsetNoteOffset);
    }
}

// Whether the header block as the item would write it differs from the file's.
bool HeaderDiffers(TOURMAP &item, const uint8_t *head)
{
    // Builds the block in memory from the item's present values and compares it byte for byte with
    // the file's. The caller must have checked HasCurrentHeader, since the comparison reads the
    // whole block from head.
    TourAttributes a;
    a.colour = item.Colour();
    a.defaultVisible = item.defaultVisible;
    a.flags = item.type == kItemCacheList ? kHeaderCacheListFlag : 0;
    a.dateText = item.dateText;
    TourBytes block;
    AppendAttributeBlock(block, a);
    return !std::equal(block.begin(), block.end(), head + kOffsetAttributes);
}

// Gives the creation time in local time as day/month/year, for example 05/03/2020 for 5 March.
// Empty if any of the conversions fails, which the caller takes as "keep the date already set".
std::wstring CreationDateText(HANDLE file)
{
    FILETIME created{}, local{};
    SYSTEMTIME t{};
    if (!GetFileTime(file, &created, nullptr, nullptr) || !FileTimeToLocalFileTime(&created, &local) ||
        !FileTimeToSystemTime(&local, &t))
        return {};
    return ui::FormatText(L"%2.2d/%2.2d/%4.4d", t.wDay, t.wMonth, t.wYear);
}

MAP *ListedUnderPath(Catalogue &catalogue, const std::wstring &path)
{
    if (MAP *item = catalogue.FindByPath(kItemCacheList, path))
        return item;
    return catalogue.FindByPath(kItemTour, path);
}

// Copies the old file behind the new header; false on any short read or write.
bool CopyRest(HANDLE from, HANDLE to, uint64_t &written)
{
    std::vector<uint8_t> block(kUpgradeBlock);
    LARGE_INTEGER at{};
    // Everything from the attribute offset on is copied unchanged. The bytes before it are already
    // in the new file as the start of its header.
    at.QuadPart = kOffsetAttributes;
    if (!SetFilePointerEx(from, at, nullptr, FILE_BEGIN))
        return false;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(from, block.data(), kUpgradeBlock, &got, nullptr))
            return false;
        if (got == 0)
            return true;
        DWORD put = got;
        // With a limit of 100, 68 bytes written and 500 read, only 32 are written. That differs
        // from the 500 read, so the copy ends with false.
        if (g_upgradeCopyLimit && written + put > g_upgradeCopyLimit)
            put = static_cast<DWORD>(g_upgradeCopyLimit - std::min(written, g_upgradeCopyLimit));
        DWORD done = 0;
        if (put && !WriteFile(to, block.data(), put, &done, nullptr))
            return false;
        written += done;
        if (done != got)
            return false;
    }
}

// Inserts an attribute block into a file that has none. The new file is built beside the old one
// and takes its name only once its size is proved right; the old one stays under the name with
// "_orig" added. Until the renames, a failure leaves the original untouched.
void UpgradeOne(Catalogue &catalogue, TOURMAP &item)
{
    auto guard = item.Lock();
    HANDLE old = CreateFileW(item.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (old == INVALID_HANDLE_VALUE)
        return;
    uint8_t head[20] = {};
    DWORD got = 0;
    LARGE_INTEGER size{};
    bool readable = ReadFile(old, head, sizeof head, &got, nullptr) && got == sizeof head &&
                    GetFileSizeEx(old, &size);
    // Too short to be a tour, or already current.
    if (!readable || ReadWordLE(head + kOffsetAttributes) == kTagDataBlock) {
        CloseHandle(old);
        return;
    }
    // The suffix is added after the extension, so "a.tur" becomes "a.turtmp". CREATE_ALWAYS
    // overwrites one left by an earlier attempt.
    const std::wstring temporary = item.path + L"tmp";
    HANDLE out = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(old);
        return;
    }
    TourBytes header(head, head + 8);
    PutWord(header, kTagDataBlock);
    PutWord(header, 0);
    PutWord(header, static_cast<int32_t>(kAttributePayload));
    PutWord(header, static_cast<int32_t>(catalogue.ItemColour(&item)));
    header.push_back(item.defaultVisible);
    header.push_back(0);  // not a cache list
    std::wstring date = item.dateText.substr(0, kDateTextChars);
    // Padding with zeros gives the date field a fixed length whatever the text. The size check
    // further down depends on that.
    date.resize(kDateTextChars, L'\0');
    for (wchar_t c : date) {
        header.push_back(static_cast<uint8_t>(c & 0xFF));
        header.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    header.push_back(0);
    header.push_back(0);
    DWORD done = 0;
    uint64_t written = 0;
    bool ok = WriteFile(out, header.data(), static_cast<DWORD>(header.size()), &done, nullptr) &&
              done == header.size();
    written = done;
    // The result is not needed here: a copy that stopped early leaves the new file too short, and
    // the size comparison catches it.
    if (ok)
        CopyRest(old, out, written);
    LARGE_INTEGER newSize{};
    GetFileSizeEx(out, &newSize);
    // Both handles must be closed before the renames, because neither was opened with delete
    // sharing and Windows would refuse to move the files.
    CloseHandle(out);
    CloseHandle(old);
    // The inserted block is 60 bytes, so an old file of 1000 bytes must give exactly 1060. A
    // failed size query leaves newSize at 0 and ends here too.
    if (newSize.QuadPart != size.QuadPart + 60)
        return;  // both files stay; the next start tries again
    const std::wstring original = item.path + L"_orig";
    if (!MoveFileW(item.path.c_str(), original.c_str()))
        return;
    // If the new file cannot take the name, the old one gets it back, so the item's path does not
    // stay without a file.
    if (!MoveFileW(temporary.c_str(), item.path.c_str()))
        MoveFileW(original.c_str(), item.path.c_str());
}

}  // namespace

void SetUpgradeCopyLimit(uint64_t bytes)
{
    g_upgradeCopyLimit = bytes;
}

std::wstring ReadTreeState(const wchar_t *valueName, SettingsStore &store)
{
    std::wstring text;
    if (!store.ReadText(valueName, kTreeStateBytes, text))
        return {};
    return text;
}

bool WriteTreeState(const wchar_t *valueName, const std::wstring &text, SettingsStore &store)
{
    return store.WriteText(valueName, text);
}

// Returns the item already listed under this path without touching the file, or a new one. Null
// means only that the file could not be opened, for instance because another program has it open.
// An unreadable or headerless file is still listed, but hidden.
MAP *AddTourFile(const std::wstring &path, Catalogue &catalogue)
{
    if (MAP *listed = ListedUnderPath(catalogue, path))
        return listed;
    // One exclusive open serves the checks, the header and the creation date.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    uint8_t head[kNewTourBytes] = {};
    DWORD got = 0;
    if (!ReadFile(file, head, sizeof head, &got, nullptr))
        got = 0;
    // Read before any conversion below, so the date is that of the file as it was found.
    std::wstring created = CreationDateText(file);
    CloseHandle(file);
    bool current = HasCurrentHeader(head, got);
    // Files of an older version are rewritten as the current one before they are listed.
    if (current && HeaderVersion(head, got) < kWriterVersion) {
        {
            // The inner block ends the converter's life before the file is opened again to read
            // its new header.
            TourParserConvert convert(path);
        }
        got = 0;
        HANDLE converted = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (converted != INVALID_HANDLE_VALUE) {
            if (!ReadFile(converted, head, sizeof head, &got, nullptr))
                got = 0;
            CloseHandle(converted);
        }
        current = HasCurrentHeader(head, got);
    }

    auto *item = new TOURMAP(path::FileStem(path), path);
    // A scanned item is the file's picture: the next rescan drops it and reads the file anew.
    item->kept = 0;
    if (current) {
        ApplyHeader(*item, head, got);
    } else {
        item->dateText = L"today";
        item->visible = 0;
        item->defaultVisible = 0;
    }
    item->filePresent = 1;
    item->displaySlots[0] = kDisplayKeyDefault;
    item->file.reset();
    catalogue.InsertItem(item, false);
    // The header block goes back into the file; unchanged bytes need no write.
    if (current && HeaderDiffers(*item, head) && !WriteTourHeader(item, true, false))
        item->filePresent = 0;
    // Must follow the header comparison. Set earlier, the creation date would make the header
    // differ and be written into the file in place of the stored date.
    if (!created.empty())
        item->dateText = created;
    return item;
}

std::wstring ScanFolderBase(const std::wstring &folder)
{
    // An empty folder would become a lone backslash, the root of the current drive; ScanCatalogue
    // skips empty entries before they get here.
    return !folder.empty() && folder.back() == L'\\' ? folder : folder + L"\\";
}

// The bar moves while the scan runs: the scan holds the user-interface thread, so a posted
// position would only be drawn after it.
static void MoveScanBar(uint32_t percent)
{
    if (!g_scan.window || !g_scan.window->window)
        return;
    if (HWND bar = GetDlgItem(g_scan.window->window, IDC_PROGRESS_BAR)) {
        SendMessageW(bar, PBM_SETPOS, std::min<uint32_t>(percent, 100), 0);
        UpdateWindow(bar);
    }
}

// Depth-first walk in which every level keeps its own search handle open while it descends. Only
// the outermost call uses the owner, as parent of the progress window.
void ScanFolder(Catalogue &catalogue, const std::wstring &folder, HWND owner)
{
    const std::wstring base = ScanFolderBase(folder);
    const bool outermost = g_scan.depth == 0;
    if (outermost) {
        g_scan.percent = 0;
        g_scan.window = OpenProgress(LoadText(IDS_SCANNING_TOURS), owner);
    }
    ++g_scan.depth;
    ShowScanText(ui::FormatString(IDS_SCANNING_FOLDER, base.c_str()));

    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((base + L"*.*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring full = base + found.cFileName;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // A link or junction is not followed: a loop would never end and what it
                // points at would be listed twice.
                if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0 ||
                    IsOsmFolder(found.cFileName) || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    continue;
                ScanFolder(catalogue, full, owner);
            } else if (path::HasExtension(found.cFileName, L"TUR")) {
                // The number of files is not known beforehand, so each tour file adds 4 and the
                // bar is full after 25, where it stays.
                g_scan.percent = std::min<uint32_t>(100, g_scan.percent + 4);
                MoveScanBar(g_scan.percent);
                AddTourFile(full, catalogue);
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }

    --g_scan.depth;
    if (outermost && g_scan.window) {
        if (g_scan.window->window)
            SendMessageW(g_scan.window->window, UM_CLOSEPROGRESS, 0, 0);
        g_scan.window.reset();
    }
}

void CanonicalSearchPaths(AppConfig &config)
{
    for (int i = 0; i < config.folderCount && i < kMaxFolders; ++i)
        if (!config.folders[i].empty())
            config.folders[i] = path::CanonicalFolder(config.folders[i]);
}

// What the rescan reads anew goes; the recording and the lists imports are writing stay.
static void DropScannedItems(Catalogue &catalogue)
{
    // Taken first: a run missing here has already kept its list (it does so before it ends).
    const std::vector<std::wstring> writing = ImportTargets();
    auto beingWritten = [&](const MAP *item) {
        return std::any_of(writing.begin(), writing.end(),
                           [&](const std::wstring &target) { return path::SameText(item->path, target); });
    };
    for (int type : {kItemCacheList, kItemTour, kItemMap}) {
        const int list = CatalogueListOf(type);
        // Collected first and removed afterwards, because removing an item during the walk would
        // pull away the link the loop follows.
        std::vector<MAP *> drop;
        for (MAP *item = catalogue.heads[list]; item; item = item->next)
            if (!beingWritten(item) && !item->kept && item != catalogue.recordingItem)
                drop.push_back(item);
        for (MAP *item : drop)
            catalogue.RemoveItem(item);
    }
}

// Makes sure a rescan will find the list again: if no search folder contains it, its folder goes
// into the first free slot and is saved. The user is told when a folder is added or when there is
// no room.
void KeepListReachable(const std::wstring &listPath)
{
    AppConfig &config = GetAppConfig();
    CanonicalSearchPaths(config);
    const std::wstring list = path::CanonicalFolder(listPath);
    const std::wstring folder = path::CanonicalFolder(path::FolderOf(list));
    int freeSlot = -1;
    for (int i = 0; i < kMaxFolders; ++i) {
        // Slots from folderCount up count as empty whatever they still hold, so they can be
        // reused.
        const std::wstring &searched = i < config.folderCount ? config.folders[i] : std::wstring();
        if (searched.empty()) {
            if (freeSlot < 0)
                freeSlot = i;
            continue;
        }
        if (path::IsInsideFolder(list, searched))
            return;
    }
    if (freeSlot < 0) {
        // Remembers the folders already reported while the program runs, so several imports into
        // one folder give one message.
        static std::vector<std::wstring> told;
        if (std::none_of(told.begin(), told.end(), [&](const std::wstring &t) { return path::SameText(t, folder); })) {
            told.push_back(folder);
            ui::ShowMessage(IDS_IMPORT_FOLDER_NOT_SEARCHED, IDS_TOUR_IMPORT, MB_OK | MB_ICONINFORMATION, folder.c_str());
        }
        return;
    }
    config.folders[freeSlot] = folder;
    // Filling a gap leaves the count alone, while appending raises it: slot 1 of 4 keeps 4, slot 4
    // after 4 gives 5.
    config.folderCount = std::max(config.folderCount, freeSlot + 1);
    SaveFolders(config);
    ui::ShowMessage(IDS_IMPORT_FOLDER_ADDED, IDS_TOUR_IMPORT, MB_OK | MB_ICONINFORMATION, folder.c_str());
}

void ScanCatalogue(Catalogue &catalogue, HWND owner)
{
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    GuidanceState &guidance = GetGuidanceState();
    // Copied as text because the selected item may be dropped by the rescan, which then lists the
    // same file as a new object. The name is what finds it again.
    const std::wstring selectedName = guidance.selectedList ? guidance.selectedList->name : std::wstring();

    DropScannedItems(catalogue);

    AppConfig &config = GetAppConfig();
    CanonicalSearchPaths(config);
    for (int i = 0; i < config.folderCount && i < kMaxFolders; ++i)
        if (!config.folders[i].empty())
            ScanFolder(catalogue, config.folders[i], owner);

    if (!selectedName.empty()) {
        MAP *again = catalogue.FindByName(kItemTour, selectedName);
        if (!again)
            again = catalogue.FindByName(kItemCacheList, selectedName);
        if (again && again != guidance.selectedList)
            SelectList(again);
    }

    // Applied after the folders are scanned, so that the newly created items are in the catalogue
    // when their stored state is read.
    ApplyTreeState(catalogue, ReadTreeState(L"TMan"), kItemTour);
    ApplyTreeState(catalogue, ReadTreeState(L"MMan"), kItemMap);
    ApplyTreeState(catalogue, ReadTreeState(L"PMan"), kItemCacheList);
    AddWorldMapItem(catalogue, RawAppConfig().moduleDirectory);

    // SetCursor returns null if there was no cursor before; the arrow is then shown instead of
    // none.
    SetCursor(previous ? previous : LoadCursorW(nullptr, IDC_ARROW));
    catalogue.scanned = 1;
}

// Adds the tours stored as subkeys of the settings key. A name the scan has already listed keeps
// its scanned values, and only its file is checked again. A tour whose file is gone is still
// listed, marked as not present.
void LoadRegistryTours(Catalogue &catalogue)
{
    const std::wstring toursKey = std::wstring(kSettingsKeyPath) + L"\\" + LoadText(IDS_TOUR);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, toursKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        // Must be set anew on each turn, since RegEnumKeyExW overwrites it with the length of the
        // name found. Key names have at most 255 characters, so 256 leaves room for the
        // terminator.
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        RegistryStore entry(toursKey + L"\\" + name);
        std::wstring file;
        entry.ReadText(L"Filename", 260, file);
        MAP *item = catalogue.FindByName(kItemTour, name);
        if (!item) {
            auto *tour = new TOURMAP(name, file);
            std::wstring date;
            if (entry.ReadText(L"Date", 40, date))
                tour->dateText = date;
            uint32_t visible = 0, colour = 0;
            if (entry.ReadWord(L"Visible", visible))
                tour->SetVisible((visible & 0xFF) != 0, true);
            if (entry.ReadWord(L"Colour", colour))
                tour->SetColour(colour);
            tour->file.reset();
            catalogue.InsertItem(tour, false);
            item = tour;
        }
        // Opened only to see whether it exists. Sharing read and write lets a file that another
        // program is writing count as present.
        HANDLE h = item->path.empty() ? INVALID_HANDLE_VALUE
                                      : CreateFileW(item->path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        item->filePresent = h != INVALID_HANDLE_VALUE ? 1 : 0;
        if (h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
    RegCloseKey(key);
}

// Covers tours only, which is why UpgradeOne can write the cache-list byte as 0.
void UpgradeOldTours(Catalogue &catalogue)
{
    for (MAP *item = catalogue.heads[kItemTour]; item; item = item->next)
        if (item->type == kItemTour)
            if (auto *tour = dynamic_cast<TOURMAP *>(item))
                UpgradeOne(catalogue, *tour);
}

void ScanAtStartup(Catalogue &catalogue, HWND owner)
{
    ScanCatalogue(catalogue, owner);
    // Comes after the scan so that names found on disk are not added twice, and before the upgrade
    // so that registry tours are upgraded as well.
    LoadRegistryTours(catalogue);
    UpgradeOldTours(catalogue);
    // The list selected at the last exit is selected again.
    // A name not found now (a card not inserted) stays stored until the user selects another.
    if (!GetGuidanceState().selectedList) {
        const std::wstring name = LoadSelectedListName();
        MAP *item = catalogue.FindByName(kItemTour, name);
        if (!item)
            item = catalogue.FindByName(kItemCacheList, name);
        if (item) {
            SelectList(item);
            StoreSelectionFromManager();
        }
    }
}

void StoreSelectionFromManager()
{
    // The function looks up the selection each time it is called and captures nothing, so it
    // follows later changes. Without a selection it gives an empty name.
    SetSelectedListNameSource([] {
        MAP *selected = GetGuidanceState().selectedList;
        return selected ? selected->name : std::wstring();
    });
}

// Waits settleMs, blocking the calling thread, then rescans. Returns false at once, without
// scanning, if a rescan is already running. The caller owns the flag, a plain word, so all calls
// sharing it belong on one thread.
bool RescanAfterDeviceChange(Catalogue &catalogue, HWND owner, uint32_t &rescanRunning, DWORD settleMs,
                             const std::function<void()> &afterScan)
{
    if (rescanRunning)
        return false;
    rescanRunning = 1;
    Sleep(settleMs);
    ScanCatalogue(catalogue, owner);
    // Runs while the flag is still set, so a device change arriving during the callback does not
    // start a second scan.
    if (afterScan)
        afterScan();
    rescanRunning = 0;
    return true;
}
