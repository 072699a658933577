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

// Said once per operation, however many of its writes failed.
void ShowWriteError(OpenTour &tour, const std::wstring &file)
{
    if (tour.writeScopes <= 0) {
        SayWriteError(file);
        return;
    }
    for (const std::wstring &pending : tour.pendingWriteErrors)
        if (pending == file)
            return;
    tour.pendingWriteErrors.push_back(file);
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

bool InCurrentCell(const OpenTour &tour, int32_t longitude, int32_t latitude)
{
    return tour.cellOffset >= 1 && longitude >= tour.cellLeft && longitude <= tour.cellRight &&
           latitude >= tour.cellBottom && latitude <= tour.cellTop;
}

// What a write of records brings with it: a cell it starts (its record first in the bytes)
// and a time mark.
struct RecordsEffect {
    bool newCell = false;
    TourCell cell;
    bool timeMark = false;
    TourTime markTime = 0;
};

// Appends records as one write; then the header words that follow from them (the finished
// length of the last cell, the widened box). Only when all of it is in the file do the
// tour's offsets and box change; otherwise the file ends where it ended and the error is said.
int64_t WriteRecords(OpenTour &tour, const TourBytes &bytes, const RecordsEffect &effect)
{
    TOURMAP *item = tour.item;
    void *h = item->file.get();
    TourBox box = item->boundingBox;
    int64_t at;
    {
        TourWriteBatch batch(h);
        at = batch.Append(bytes);
        if (at >= 0 && effect.newCell) {
            if (at > INT32_MAX) {
                at = -1;
            } else {
                if (tour.cellOffset >= 1)
                    batch.WriteWordAt(tour.cellOffset + 20,
                                      static_cast<int32_t>(at - tour.cellOffset - kCellRecordBytes));
                WidenBox(box, effect.cell);
                if (item->formatVersion >= 8 && TourHasBoxBlock(h)) {
                    TourBytes boxBytes;
                    AppendBoxBlock(boxBytes, box);
                    batch.WriteAt(kOffsetBox, boxBytes.data(), static_cast<uint32_t>(boxBytes.size()));
                }
            }
        }
        if (at >= 0 && !batch.Commit())
            at = -1;
    }
    TourSeekEnd(h);
    if (at < 0) {
        ShowWriteError(tour, item->path);
        return -1;
    }
    if (effect.newCell) {
        item->boundingBox = box;
        tour.cellOffset = static_cast<int32_t>(at);
        tour.cellLeft = effect.cell.left;
        tour.cellTop = effect.cell.top;
        tour.cellRight = effect.cell.right;
        tour.cellBottom = effect.cell.bottom;
    }
    if (effect.timeMark)
        g_lastTimeMark.store(effect.markTime);
    return at;
}

bool AppendWords(OpenTour &tour, const TourBytes &bytes)
{
    return WriteRecords(tour, bytes, {}) >= 0;
}

// Steps after the position check, with the lock held. A recorded tour hands every point (with
// the cell and marks before it, and a POI's trailer after it) to the file in one write; an
// import target buffers its track points. False when the point did not reach the file or the
// buffer; then nothing of it was written and the counters are as they were.
bool AppendPointLocked(OpenTour &tour, int32_t longitude, int32_t latitude, int32_t altitude, int32_t speed,
                       bool poi, uint32_t extraFlags, const TourPointRecord *sourceRecord, bool flush,
                       const PoiTrailerMaker &trailer)
{
    TourTime now = CurrentTourTime();
    RecordsEffect effect;
    effect.newCell = !InCurrentCell(tour, longitude, latitude);
    // Marks go before the point they describe.
    effect.timeMark = !poi && tour.timeMarks && now > g_lastTimeMark.load() + kTimeMarkInterval;
    effect.markTime = now;
    const bool fixInfo = !poi && tour.timeMarks && tour.source && tour.state.pointCounter == 0;

    TourBytes prefix;
    if (effect.newCell) {
        effect.cell = CellOf(longitude, latitude);
        AppendCellRecord(prefix, effect.cell, 0);
    }
    if (effect.timeMark)
        AppendWordRecord(prefix, kTagTimeMark, static_cast<int32_t>(now));
    if (fixInfo)
        AppendWordRecord(prefix, kTagFixInfo, tour.source->position.fixMode);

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
    TourBytes pointBytes;
    AppendPointRecord(pointBytes, point);

    // What was buffered goes out before anything that is written at once.
    const bool direct = tour.source || flush || trailer || (poi && !tour.holdPoi);
    if ((direct || !prefix.empty()) && !WriteOutPoints(tour))
        return false;
    if (direct) {
        // A recorded point is handed to the operating system at once: what it has taken
        // survives a killed program.
        TourBytes out = prefix;
        out.insert(out.end(), pointBytes.begin(), pointBytes.end());
        if (trailer) {
            const int64_t end = TourFileSize(tour.item->file.get());
            if (end < 0)
                return false;
            const TourBytes after = trailer(end + static_cast<int64_t>(prefix.size()));
            out.insert(out.end(), after.begin(), after.end());
        }
        const int64_t at = WriteRecords(tour, out, effect);
        if (at < 0)
            return false;
        tour.lastPointOffset = at + static_cast<int64_t>(prefix.size());
    } else {
        if (!prefix.empty() && WriteRecords(tour, prefix, effect) < 0)
            return false;
        if (tour.bufferedWords * 4 + pointBytes.size() > kPointBufferBytes && !WriteOutPoints(tour))
            return false;
        std::memcpy(tour.pointBuffer + 4 * tour.bufferedWords, pointBytes.data(), pointBytes.size());
        tour.bufferedWords += 9;
        tour.lastPointOffset = -1;
    }
    if (!direct && tour.bufferedWords * 4 >= kPointBufferBytes - 36 && !tour.holdPoi)
        WriteOutPoints(tour);

    // A recording syncs its file every 25 points and stores the counters with it (a flush per
    // point would wear cards). Import targets are synced once at the end of the import instead.
    if (tour.source && tour.state.pointCounter % kCounterSaveInterval == 0) {
        FlushFileBuffers(tour.item->file.get());
        StoreCounters(tour);
    }
    tour.state.pointCounter += 1;
    return true;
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
        const int64_t start = TourTell(h);
        if (start != 0) {
            ReadTourHeader(item, true);
            TourSeekEnd(h);
        }
        // The start of a recording (with the header of a new file) in one write.
        TourBytes bytes;
        AppendWordRecord(bytes, kTagRecordingStart, static_cast<int32_t>(CurrentTourTime()));
        if (start == 0) {
            const TourBytes header = TourHeaderBytes(item);
            bytes.insert(bytes.end(), header.begin(), header.end());
        }
        AppendWordRecord(bytes, kTagVersion, static_cast<int32_t>(kWriterVersion));
        AppendWords(*tour, bytes);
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
        TourBytes bytes;
        AppendWordRecord(bytes, kTagRecordingStart, static_cast<int32_t>(CurrentTourTime()));
        AppendWordRecord(bytes, kTagVersion, static_cast<int32_t>(kWriterVersion));
        AppendWords(*tour, bytes);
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
                bool poi, uint32_t extraFlags, const TourPointRecord *sourceRecord, bool flush,
                const PoiTrailerMaker &trailer)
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
    return AppendPointLocked(tour, longitude, latitude, altitude, speed, poi, extraFlags, sourceRecord, flush,
                             trailer)
               ? 1
               : 0;
}

TourBytes TakeBufferedPoints(OpenTour &tour)
{
    TourBytes bytes;
    if (tour.bufferedWords > 0)
        bytes.assign(tour.pointBuffer, tour.pointBuffer + 4 * tour.bufferedWords);
    tour.bufferedWords = 0;
    return bytes;
}

bool WriteOutPoints(OpenTour &tour)
{
    WriteErrorScope scope(tour);
    if (tour.bufferedWords <= 0 || !tour.item) {
        tour.bufferedWords = 0;
        return true;
    }
    auto guard = tour.item->Lock();
    const uint32_t bytes = static_cast<uint32_t>(tour.bufferedWords) * 4;
    tour.bufferedWords = 0;
    if (tour.item->file.valid() && TourAppend(tour.item->file.get(), tour.pointBuffer, bytes) >= 0)
        return true;
    // The points are gone: their numbers are given again.
    tour.state.pointCounter -= bytes / sizeof(TourPointRecord);
    ShowWriteError(tour, tour.item->path);
    return false;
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
            GpsFix fix;
            if (LastTrackFix(tour, fix)) {
                // The point carries the fix mode and satellites of the fix it is made from.
                const GpsFix *source = tour.source;
                tour.source = &fix;
                FinishTrack(tour, fix.smoothedLongitude, fix.smoothedLatitude);
                AppendPointLocked(tour, fix.smoothedLongitude, fix.smoothedLatitude, fix.smoothedAltitude,
                                  fix.smoothedSpeed * 36 / 100, false, 0, nullptr, true, {});
                tour.source = source;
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

int64_t AppendPoiAtCurrentPosition(std::string_view symbolName)
{
    OpenTour *tour = CurrentOpenTour();
    if (!tour || !tour->item)
        return -1;
    TOURMAP *item = tour->item;
    const GpsFix &fix = *RecordingSource();
    WriteErrorScope scope(*tour);
    auto guard = item->Lock();
    bool opened = false;
    if (!item->file.valid())
        opened = item->OpenFile(TourFileMode::OpenOrCreate);
    if (!item->file.valid())
        return -1;
    TourSeekEnd(item->file.get());
    // The point and its PoiExtra in one write: a reader never meets one without the other.
    const TourBytes trailer = PoiTrailer(symbolName, item->formatVersion, {}, {});
    int64_t pointOffset = -1;
    if (AppendPoint(*tour, fix.smoothedLongitude, fix.smoothedLatitude, fix.smoothedAltitude,
                    fix.smoothedSpeed * 36 / 100, true, 0, nullptr, true,
                    [&trailer](int64_t) { return trailer; })) {
        pointOffset = tour->lastPointOffset;
        FlushFileBuffers(item->file.get());
    }
    (void)opened;
    item->file.Close();
    return pointOffset;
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
    int64_t tornBytes = 0;
    bool numbered = false;
    uint32_t highestNumber = 0;
    double metresNotCounted = 0.0;
    {
        TourParserTFH repair(item, stored.pointCounter);
        lastCell = repair.lastCellOffset;
        item->tourLength = static_cast<int32_t>(repair.distance);
        cutFile = repair.cutFile;
        tornBytes = repair.tornBytes;
        numbered = repair.hasNumberedPoint;
        highestNumber = repair.highestPointNumber;
        if (repair.countedPointFound)
            metresNotCounted = repair.metresAfterCounted;
    }
    if (!cutFile.empty()) {
        // The length walked included what was cut.
        TourParser_base length(item);
        if (Walk(&length))
            item->tourLength = static_cast<int32_t>(length.distance);
        ui::ShowMessageCaption(IDS_TOUR_REPAIRED, item->name, MB_OK | MB_ICONINFORMATION, item->path.c_str(),
                               cutFile.c_str());
    } else if (tornBytes > 0) {
        // Too much to cut safely, and whatever is appended after it could never be read: the
        // file stays as it is and a new tour is recorded instead.
        ui::ShowMessageCaption(IDS_TOUR_NOT_REPAIRED, item->name, MB_OK | MB_ICONEXCLAMATION, item->path.c_str(),
                               static_cast<int>(tornBytes));
        SaveCurrentTour(L"", nullptr, TourSettings());
        return nullptr;
    }
    OpenTour *tour = ContinueTour(item);
    if (!tour)
        return nullptr;
    // A killed program stored its counters some points ago: they continue from what the
    // file holds, so that no number is given twice and no way is lost.
    if (numbered && highestNumber + 1 > tour->state.pointCounter)
        tour->state.pointCounter = highestNumber + 1;
    tour->state.distance += static_cast<uint32_t>(metresNotCounted);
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
