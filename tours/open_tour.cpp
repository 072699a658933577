// Tour recording: the open tour and the append path shared with the importers.
//
// File order of a recording: RecordingStart, (header when the file is new), Version 9, then
// per point: Cell when the point leaves the current cell, TimeMark every 600 s and FixInfo
// before the first point, the point itself, and after a POI its PoiExtra. Only whole records
// are appended, so a file cut at any record boundary stays readable.
#include "tours/open_tour.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "base/app_state.h"
#include "base/file_dialog.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tour_parser_variants.h"
#include "tours/tour_settings.h"
#include "tours/track_recording.h"

namespace {
std::atomic<TourTime> g_lastTimeMark{0};
double g_tourDistance = 0.0;

std::unique_ptr<OpenTour> &OpenTourPtr()
{
    static std::unique_ptr<OpenTour> tour;
    return tour;
}

// A write that fails while the item's lock is held is said once the outermost operation on
// the tour has let go of the lock: a message box waits for the user, and every thread that
// walks the list (the views, an import) would wait with it.
void SayWriteError(const std::wstring &file)
{
    ui::ShowMessage(IDS_WRITE_ERROR, IDS_TOUR_FILE, MB_OK | MB_ICONEXCLAMATION, file.c_str());
}

// Declared before the lock guard of an operation, so that it ends after the guard.
class WriteErrorScope {
public:
    explicit WriteErrorScope(OpenTour &tour) : tour_(tour) { ++tour_.writeScopes; }
    ~WriteErrorScope()
    {
        if (--tour_.writeScopes > 0)
            return;
        std::vector<std::wstring> pending;
        pending.swap(tour_.pendingWriteErrors);
        for (const std::wstring &file : pending)
            SayWriteError(file);
    }
    WriteErrorScope(const WriteErrorScope &) = delete;
    WriteErrorScope &operator=(const WriteErrorScope &) = delete;

private:
    OpenTour &tour_;
};

void ShowWriteError(OpenTour &tour, const std::wstring &file)
{
    if (tour.writeScopes > 0)
        tour.pendingWriteErrors.push_back(file);
    else
        SayWriteError(file);
}

// Import targets (no GPS source) never are; their reader threads must not read the
// program's open-tour pointer, which the user-interface thread replaces.
bool IsProgramTour(const OpenTour &tour)
{
    return tour.source && CurrentOpenTour() == &tour;
}

// "TourPoint", "Duration" and "Distance" belong to the program's open tour alone; an import
// target writing them would overwrite the persisted state of a running recording.
void StoreCounters(const OpenTour &tour)
{
    if (!tour.source || !IsProgramTour(tour))
        return;
    SettingsStore &store = TourSettings();
    store.WriteWord(L"TourPoint", tour.state.pointCounter);
    store.WriteWord(L"Duration", tour.state.startTime);
    store.WriteWord(L"Distance", tour.state.distance);
}

bool AppendWords(OpenTour &tour, const TourBytes &bytes)
{
    if (TourAppend(tour.item->file.get(), bytes) < 0) {
        ShowWriteError(tour, tour.item->path);
        return false;
    }
    return true;
}

void AppendWordRecordTo(OpenTour &tour, int32_t tag, int32_t value)
{
    TourBytes bytes;
    AppendWordRecord(bytes, tag, value);
    AppendWords(tour, bytes);
}

// Starts a new cell for the position: finishes the length of the current one, widens the
// box and rewrites it in the header.
void StartCell(OpenTour &tour, int32_t longitude, int32_t latitude)
{
    void *h = tour.item->file.get();
    WriteOutPoints(tour);
    int64_t end = TourFileSize(h);
    if (end < 0)
        return;
    if (tour.cellOffset >= 1)
        TourWriteWordAt(h, tour.cellOffset + 20, static_cast<int32_t>(end - tour.cellOffset - kCellRecordBytes));
    TourCell cell = CellOf(longitude, latitude);
    WidenBox(tour.item->boundingBox, cell);
    tour.cellOffset = static_cast<int32_t>(end);
    tour.cellLeft = cell.left;
    tour.cellTop = cell.top;
    tour.cellRight = cell.right;
    tour.cellBottom = cell.bottom;
    TourBytes bytes;
    AppendCellRecord(bytes, cell, 0);
    AppendWords(tour, bytes);
    WriteTourBox(tour.item, h);
    TourSeekEnd(h);
}

bool InCurrentCell(const OpenTour &tour, int32_t longitude, int32_t latitude)
{
    return tour.cellOffset >= 1 && longitude >= tour.cellLeft && longitude <= tour.cellRight &&
           latitude >= tour.cellBottom && latitude <= tour.cellTop;
}

// Steps after the position check, with the lock held.
void AppendPointLocked(OpenTour &tour, int32_t longitude, int32_t latitude, int32_t altitude,
                       int32_t speed, bool poi, uint32_t extraFlags, const TourPointRecord *sourceRecord,
                       bool flush)
{
    if (!InCurrentCell(tour, longitude, latitude))
        StartCell(tour, longitude, latitude);

    TourTime now = CurrentTourTime();
    TourPointRecord point;
    uint32_t word0 = (tour.state.pointCounter & kPointNumberMask) | extraFlags;
    if (poi)
        word0 |= kPointPoiExtra;
    point.longitude = longitude;
    point.latitude = latitude;
    if (sourceRecord) {
        point.altitude = sourceRecord->altitude;
        point.speedFixSats = (sourceRecord->speedFixSats & 0xFF000000u) | (3u << 16) |
                             (sourceRecord->speedFixSats & 0xFFFFu);
        point.time = sourceRecord->time;
    } else {
        point.altitude = altitude;
        point.speedFixSats = static_cast<uint32_t>(speed) & 0xFFFFu;
        if (tour.source) {
            const GpsPositionBlock &fix = tour.source->position;
            point.speedFixSats |= (static_cast<uint32_t>(fix.fixMode) & 0xFFu) << 16;
            point.speedFixSats |= (static_cast<uint32_t>(fix.satellitesUsed) & 0xFFu) << 24;
            if (fix.satellitesUsed == 0)
                word0 |= kPointNoSatellites;
        }
        point.time = now;
    }
    point.flags = static_cast<int32_t>(word0);
    FillPointUtm(point);

    // Marks go before the point they describe.
    if (!poi && tour.timeMarks) {
        if (now > g_lastTimeMark.load() + kTimeMarkInterval) {
            WriteOutPoints(tour);
            AppendWordRecordTo(tour, kTagTimeMark, static_cast<int32_t>(now));
            g_lastTimeMark.store(now);
        }
        if (tour.source && tour.state.pointCounter == 0) {
            WriteOutPoints(tour);
            AppendWordRecordTo(tour, kTagFixInfo, tour.source->position.fixMode);
        }
    }

    TourBytes bytes;
    AppendPointRecord(bytes, point);
    std::memcpy(tour.pointBuffer + 4 * tour.bufferedWords, bytes.data(), bytes.size());
    tour.bufferedWords += 9;
    // A POI goes out at once: its caller appends the PoiExtra straight after it in the file.
    if (tour.bufferedWords * 4 >= kPointBufferBytes - 36 || flush || (poi && !tour.holdPoi))
        WriteOutPoints(tour);

    // A recording syncs its file every 25 points. Buffered points go out first, so that the
    // file on disk holds every point the stored counter accounts for. Import targets are
    // synced once at the end of the import instead.
    if (tour.source && tour.state.pointCounter % kCounterSaveInterval == 0) {
        WriteOutPoints(tour);
        FlushFileBuffers(tour.item->file.get());
        StoreCounters(tour);
    }
    tour.state.pointCounter += 1;
}

void AppendRecordingEnd(OpenTour &tour)
{
    TourTime now = CurrentTourTime();
    TourBytes bytes;
    ::AppendRecordingEnd(bytes, tour.state.distance, now - tour.state.startTime, now);
    AppendWords(tour, bytes);
}

bool IsTourFile(const std::wstring &file)
{
    FileHandle h(OpenTourPath(file, TourFileMode::ReadOnly));
    int32_t first = 0;
    return h.valid() && TourReadWordAt(h.get(), 0, first) && first == kTagRecordingStart;
}

void ReleaseRecordingItem(OpenTour &tour)
{
    if (CatalogueExists() && GetCatalogue().recordingItem == tour.item)
        GetCatalogue().recordingItem = nullptr;
}

// The catalogue is about to destroy the item of the open tour.
void RecordingItemRemoved(MAP *item, bool catalogueDestroyed)
{
    OpenTour *tour = CurrentOpenTour();
    if (!tour || tour->item != item)
        return;
    if (catalogueDestroyed) {
        // As at exit: the tour is continued at the next start.
        StoreAndCloseTourAtShutdown();
        return;
    }
    // The list left the manager, so its recording ends. A file deleted with it is not made
    // anew just to hold the end of the recording.
    if (IsTourFile(tour->item->path)) {
        CloseTour(*tour);
    } else {
        tour->bufferedWords = 0;
        tour->item->file.Close();
        SaveCurrentTour(L"", nullptr, TourSettings());
    }
    SetPaused(false);
    DiscardOpenTour();
    g_tourDistance = 0.0;
}
}  // namespace

OpenTour::~OpenTour() = default;

double TourDistance()
{
    return g_tourDistance;
}

void SetTourDistance(double metres)
{
    g_tourDistance = metres;
}

TourTime LastTimeMark()
{
    return g_lastTimeMark.load();
}

void SetLastTimeMark(TourTime time)
{
    g_lastTimeMark.store(time);
}

const GpsFix *RecordingSource()
{
    return &GpsSnapshot();
}

int DefaultTrackColourIndex()
{
    return static_cast<int>(GetAppState().navigationOptions & 0xF);
}

std::wstring DefaultTourName(const std::wstring &prefix, const std::wstring &extension)
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    bool poi = prefix.size() >= 3 && path::SameText(prefix.substr(0, 3), L"POI");
    if (poi)
        return ui::FormatText(L"%ls%4.4d-%2.2d-%2.2d_%2.2d-%2.2d-%2.2d%ls", prefix.c_str(), t.wYear, t.wMonth,
                              t.wDay, t.wHour, t.wMinute, t.wSecond, extension.c_str());
    return ui::FormatText(L"%ls%4.4d-%2.2d-%2.2d_%2.2d-%2.2d%ls", prefix.c_str(), t.wYear, t.wMonth, t.wDay,
                          t.wHour, t.wMinute, extension.c_str());
}

OpenTour *CurrentOpenTour()
{
    return OpenTourPtr().get();
}

void SetCurrentOpenTour(std::unique_ptr<OpenTour> tour)
{
    SetRecordingRemovalObserver(RecordingItemRemoved);
    if (OpenTourPtr())
        ReleaseRecordingItem(*OpenTourPtr());
    OpenTourPtr() = std::move(tour);
    if (OpenTourPtr() && OpenTourPtr()->item && CatalogueExists())
        GetCatalogue().recordingItem = OpenTourPtr()->item;
}

void DiscardOpenTour()
{
    SetCurrentOpenTour(nullptr);
}

void SetPaused(bool on)
{
    uint32_t &flags = GetAppState().viewFlags;
    flags = on ? (flags | opt::kViewRecordingPaused) : (flags & ~opt::kViewRecordingPaused);
}

bool IsPaused()
{
    return (GetAppState().viewFlags & opt::kViewRecordingPaused) != 0;
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<OpenTour> OpenTourFile(const GpsFix *source, const std::wstring &filePath, int colourIndex,
                                       int type, Catalogue *catalogue)
{
    auto tour = std::make_unique<OpenTour>();
    tour->source = source;
    tour->ownedItem = std::make_unique<TOURMAP>();
    tour->item = tour->ownedItem.get();
    TOURMAP *item = tour->item;

    tour->existed = !filePath.empty() && GetFileAttributesW(filePath.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (path::HasExtension(filePath, L"TUR")) {
        tour->pathStem = path::WithoutExtension(filePath);
    } else {
        tour->pathStem = filePath;
        tour->existed = 0;
    }

    bool headerRead = false;
    if (tour->existed) {
        item->path = filePath;
        headerRead = ReadTourHeader(item, false);
    }
    if (!headerRead)
        item->type = static_cast<uint8_t>(type);
    if (colourIndex >= 0 && colourIndex < kPaletteSize)
        item->colourIndex = colourIndex;

    if (source) {
        RecordingState stored;
        std::wstring current;
        LoadTourProgress(stored, current, TourSettings());
        if (!current.empty()) {
            tour->pathStem = path::WithoutExtension(current);
            tour->state = stored;
        } else {
            // A new recording: its RecordingEnd duration counts from now.
            tour->state.startTime = CurrentTourTime();
        }
        tour->state.active = 1;
    } else {
        tour->state.startTime = CurrentTourTime();
        tour->state.distance = 0;
        tour->state.pointCounter = 0;
    }

    item->path = tour->pathStem + L".TUR";
    tour->state.path = item->path;
    WriteErrorScope scope(*tour);
    TourLock guard(item->lock, std::defer_lock);
    if (source || tour->existed) {
        item->OpenFile(TourFileMode::OpenOrCreate);
        guard.lock();
        TourSeekEnd(item->file.get());
    } else {
        CreateFolders(path::FolderOf(item->path));
        item->OpenFile(TourFileMode::CreateNew);
    }
    if (!item->file.valid()) {
        item->name = L"&error";
        ShowWriteError(*tour, item->path);
        return tour;
    }

    item->dateText = NowDateTimeText();
    item->name = path::FileStem(item->path);
    item->SetVisible(true, true);
    item->displaySlots[0] = kDisplayKeyDefault;

    if (!tour->existed) {
        if (!guard.owns_lock())
            guard.lock();
        void *h = item->file.get();
        TourSeekEnd(h);
        int64_t start = TourTell(h);
        AppendWordRecordTo(*tour, kTagRecordingStart, static_cast<int32_t>(CurrentTourTime()));
        if (start == 0) {
            WriteTourHeader(item, false, true);
        } else {
            ReadTourHeader(item, true);
            TourSeekEnd(h);
        }
        AppendWordRecordTo(*tour, kTagVersion, static_cast<int32_t>(kWriterVersion));
        FlushFileBuffers(h);
    }
    if (source || tour->existed) {
        item->file.Close();
        guard.unlock();
    } else if (guard.owns_lock()) {
        guard.unlock();
    }

    if (ReadTourHeader(item, true))
        WriteTourHeader(item, true, false);

    if (catalogue) {
        auto *listed = static_cast<TOURMAP *>(catalogue->FindByPath(item->type, item->path));
        if (listed && listed != item) {
            // Only an open handle is handed over; the listed item may hold its own.
            if (item->file.valid())
                listed->file = std::move(item->file);
            tour->ownedItem.reset();
            tour->item = listed;
        } else {
            catalogue->InsertItem(tour->ownedItem.release(), true);
        }
    }
    return tour;
}

OpenTour *ContinueTour(TOURMAP *item)
{
    if (!item)
        return nullptr;
    auto tour = std::make_unique<OpenTour>();
    tour->item = item;
    tour->source = RecordingSource();
    tour->pathStem = path::WithoutExtension(item->path);
    tour->state.startTime = CurrentTourTime();
    tour->state.path = item->path;

    if (!item->OpenFile(TourFileMode::OpenOrCreate)) {
        SayWriteError(item->path);
        return nullptr;
    }
    {
        WriteErrorScope scope(*tour);
        auto guard = item->Lock();
        TourSeekEnd(item->file.get());
        AppendWordRecordTo(*tour, kTagRecordingStart, static_cast<int32_t>(CurrentTourTime()));
        AppendWordRecordTo(*tour, kTagVersion, static_cast<int32_t>(kWriterVersion));
        FlushFileBuffers(item->file.get());
    }
    RecordingState stored;
    std::wstring current;
    LoadTourProgress(stored, current, TourSettings());
    tour->state.pointCounter = stored.pointCounter;
    tour->state.startTime = stored.startTime;
    tour->state.distance = stored.distance;
    tour->state.active = 1;

    SetCurrentOpenTour(std::move(tour));
    return CurrentOpenTour();
}

int AppendPoint(OpenTour &tour, int32_t longitude, int32_t latitude, int32_t altitude, int32_t speed,
                bool poi, uint32_t extraFlags, const TourPointRecord *sourceRecord, bool flush)
{
    WriteErrorScope scope(tour);
    if (!tour.item)
        return 0;
    if (sourceRecord) {
        longitude = sourceRecord->longitude;
        latitude = sourceRecord->latitude;
    }
    if (longitude == 0 && latitude == 0 && !poi)
        return 0;
    // The handle is checked under the lock: a walk on another thread replaces it.
    auto guard = tour.item->Lock();
    if (!tour.item->file.valid())
        return 0;
    AppendPointLocked(tour, longitude, latitude, altitude, speed, poi, extraFlags, sourceRecord, flush);
    return 1;
}

TourBytes TakeBufferedPoints(OpenTour &tour)
{
    TourBytes bytes;
    if (tour.bufferedWords > 0)
        bytes.assign(tour.pointBuffer, tour.pointBuffer + 4 * tour.bufferedWords);
    tour.bufferedWords = 0;
    return bytes;
}

void WriteOutPoints(OpenTour &tour)
{
    WriteErrorScope scope(tour);
    if (tour.bufferedWords <= 0 || !tour.item) {
        tour.bufferedWords = 0;
        return;
    }
    auto guard = tour.item->Lock();
    uint32_t bytes = static_cast<uint32_t>(tour.bufferedWords) * 4;
    tour.bufferedWords = 0;
    if (!tour.item->file.valid() || TourAppend(tour.item->file.get(), tour.pointBuffer, bytes) < 0)
        ShowWriteError(tour, tour.item->path);
}

namespace {

// What is buffered goes out; a recording with the GPS source then gets its last position, as
// the track takes it (only with a fix, its way counted), and RecordingEnd; the file is synced
// and closed.
void EndRecordingAndCloseFile(OpenTour &tour, bool recording)
{
    WriteOutPoints(tour);
    TOURMAP *item = tour.item;
    auto guard = item->Lock();
    if (recording && tour.source && !IsPaused()) {
        if (!item->file.valid())
            item->OpenFile(TourFileMode::OpenOrCreate);
        if (item->file.valid()) {
            TourSeekEnd(item->file.get());
            const GpsFix &fix = *tour.source;
            if (TrackFixUsable(fix)) {
                FinishTrack(tour, fix.smoothedLongitude, fix.smoothedLatitude);
                AppendPointLocked(tour, fix.smoothedLongitude, fix.smoothedLatitude, fix.smoothedAltitude,
                                  fix.smoothedSpeed * 36 / 100, false, 0, nullptr, true);
            }
            WriteOutPoints(tour);
            AppendRecordingEnd(tour);
        }
    }
    if (item->file.valid())
        FlushFileBuffers(item->file.get());
    item->file.Close();
}

}  // namespace

void CloseTour(OpenTour &tour)
{
    WriteErrorScope scope(tour);
    if (!tour.item)
        return;
    EndRecordingAndCloseFile(tour, true);
    tour.state.active = 0;
    if (IsProgramTour(tour)) {
        tour.state.path.clear();
        SaveCurrentTour(L"", &tour.state, TourSettings());
        ReleaseRecordingItem(tour);
    }
}

bool AskCloseTour(HWND window)
{
    (void)window;
    OpenTour *tour = CurrentOpenTour();
    if (!tour)
        return true;
    int answer = ui::ShowMessage(IDS_ASK_CLOSE_TOUR, IDS_CLOSE, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION,
                                 tour->item ? tour->item->name.c_str() : L"");
    if (answer != IDYES)
        return false;
    CloseTour(*tour);
    SetPaused(false);
    DiscardOpenTour();
    g_tourDistance = 0.0;
    return true;
}

bool StartNewTour(HWND owner)
{
    if (!AskCloseTour(owner))
        return false;
    std::wstring folder = GetAppConfig().folderCount > 0 ? GetAppConfig().folders[0] : std::wstring();
    std::wstring chosen = ui::ChooseSaveFile(owner, LoadText(IDS_NEW_TOUR), LoadText(IDS_TOUR_FILTER),
                                             DefaultTourName(L"CL", L".TUR"), folder);
    if (chosen.empty())
        return false;
    return StartTourAt(chosen);
}

std::wstring DefaultNewTourPath()
{
    const AppConfig &config = GetAppConfig();
    std::wstring folder = config.folderCount > 0 ? config.folders[0] : config.moduleDirectory;
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder + DefaultTourName(L"CL", L".TUR");
}

bool StartTourAt(const std::wstring &chosen)
{
    if (chosen.empty() || CurrentOpenTour())
        return false;
    CreateFolders(path::FolderOf(chosen));
    // No tour is open here, so a "CurTour" still stored is one that start-up could not
    // continue; it must not take the place of the file the user just chose.
    RecordingState stale;
    std::wstring stalePath;
    LoadTourProgress(stale, stalePath, TourSettings());
    if (!stalePath.empty())
        SaveCurrentTour(L"", nullptr, TourSettings());
    int colour = DefaultTrackColourIndex();
    std::unique_ptr<OpenTour> tour = OpenTourFile(RecordingSource(), chosen, colour, kItemCacheList, &GetCatalogue());
    // Nothing was written into a file that could not be opened; closing it would only
    // create a headless file.
    if (tour->item->name == L"&error")
        return false;
    if (colour < kPaletteSize)
        tour->item->colourIndex = colour;
    SaveCurrentTour(tour->item->path, &tour->state, TourSettings());
    g_tourDistance = tour->state.distance;
    SetCurrentOpenTour(std::move(tour));
    return true;
}

namespace {

int64_t AppendPoiRecord(std::string_view symbolName, int32_t longitude, int32_t latitude, int32_t altitude,
                        int32_t speed)
{
    OpenTour *tour = CurrentOpenTour();
    if (!tour || !tour->item)
        return -1;
    TOURMAP *item = tour->item;
    WriteErrorScope scope(*tour);
    auto guard = item->Lock();
    bool opened = false;
    if (!item->file.valid())
        opened = item->OpenFile(TourFileMode::OpenOrCreate);
    if (!item->file.valid())
        return -1;
    TourSeekEnd(item->file.get());
    WriteOutPoints(*tour);
    int64_t pointOffset = TourFileSize(item->file.get());
    if (!AppendPoint(*tour, longitude, latitude, altitude, speed, true, 0, nullptr, true)) {
        pointOffset = -1;
    } else {
        // The point may have opened a new cell before it.
        pointOffset = TourFileSize(item->file.get()) - static_cast<int64_t>(sizeof(TourPointRecord));
        AppendPoiExtra(item, symbolName, 0, 0, 0);
    }
    (void)opened;
    item->file.Close();
    return pointOffset;
}

}  // namespace

int64_t AppendPoiAtCurrentPosition(std::string_view symbolName)
{
    if (!CurrentOpenTour())
        return -1;
    const GpsFix &fix = *RecordingSource();
    return AppendPoiRecord(symbolName, fix.smoothedLongitude, fix.smoothedLatitude, fix.smoothedAltitude,
                           fix.smoothedSpeed * 36 / 100);
}

int64_t AppendPoiAt(std::string_view symbolName, int32_t longitude, int32_t latitude)
{
    return AppendPoiRecord(symbolName, longitude, latitude, kNoAltitude, 0);
}

bool AddTimeStamp()
{
    return AppendPoiAtCurrentPosition(" TimeStamp") >= 0;
}

void TourFileMoved(TOURMAP *item)
{
    OpenTour *tour = CurrentOpenTour();
    if (!item || !tour || tour->item != item)
        return;
    tour->state.path = item->path;
    tour->pathStem = path::WithoutExtension(item->path);
    SaveCurrentTour(item->path, &tour->state, TourSettings());
}

// ---------------------------------------------------------------------------------------------

OpenTour *ContinueTourAtStartup()
{
    RecordingState stored;
    std::wstring current;
    LoadTourProgress(stored, current, TourSettings());
    if (current.empty())
        return nullptr;
    Catalogue &catalogue = GetCatalogue();
    auto *item = static_cast<TOURMAP *>(catalogue.FindByPath(kItemTour, current));
    if (!item)
        item = static_cast<TOURMAP *>(catalogue.FindByPath(kItemCacheList, current));
    // A missing file (or one that is no tour) is not continued: appending would make a
    // file without header.
    if (!IsTourFile(current))
        return nullptr;
    if (!item) {
        // Not catalogued (no scan yet, or the file lies outside the search folders): an item
        // made from the path itself.
        auto fresh = std::make_unique<TOURMAP>(path::FileStem(current), current);
        ReadTourHeader(fresh.get(), false);
        item = fresh.get();
        catalogue.InsertItem(fresh.release(), true);
    }
    // The repair runs before anything is appended: a record torn by an interruption is cut
    // off first, so the new RecordingStart cannot complete it into a bogus record. Stale cell
    // lengths are repaired on the way; the next cell patches the last one.
    int32_t lastCell = 0;
    std::wstring cutFile;
    {
        TourParserTFH repair(item);
        lastCell = repair.lastCellOffset;
        item->tourLength = static_cast<int32_t>(repair.distance);
        cutFile = repair.cutFile;
    }
    if (!cutFile.empty())
        ui::ShowMessageCaption(IDS_TOUR_REPAIRED, item->name, MB_OK | MB_ICONINFORMATION, item->path.c_str(),
                               cutFile.c_str());
    OpenTour *tour = ContinueTour(item);
    if (!tour)
        return nullptr;
    tour->cellOffset = lastCell;
    g_tourDistance = tour->state.distance;
    if (IsPaused())
        ui::ShowMessageCaption(IDS_RECORDING_PAUSED, item->name, MB_OK | MB_ICONINFORMATION);
    return tour;
}

void StoreAndCloseTourAtShutdown()
{
    OpenTour *tour = CurrentOpenTour();
    if (!tour || !tour->item)
        return;
    WriteErrorScope scope(*tour);
    EndRecordingAndCloseFile(*tour, tour->state.active != 0);
    SaveCurrentTour(tour->item->path, &tour->state, TourSettings());
    DiscardOpenTour();
    g_tourDistance = 0.0;
}
