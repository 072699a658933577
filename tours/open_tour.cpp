// Tour recording: the open tour, starting, continuing, closing it. The append path it shares
// with the importers is in tour_append.cpp.
#include "tours/open_tour.h"

#include "base/app_state.h"
#include "base/file_dialog.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "gps/receiver_slot.h"
#include "resources/resource_ids.h"
#include "tours/tour_append.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tour_parser_variants.h"
#include "tours/tour_settings.h"
#include "tours/track_recording.h"

namespace {
double g_tourDistance = 0.0;

std::unique_ptr<OpenTour> &OpenTourPtr()
{
    static std::unique_ptr<OpenTour> tour;
    return tour;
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
    // The point and its PoiExtra in one write: a reader never meets one without the other.
    const TourBytes trailer = PoiTrailer(symbolName, item->formatVersion, {}, {});
    int64_t pointOffset = -1;
    if (AppendPoint(*tour, longitude, latitude, altitude, speed, true, 0, nullptr, true,
                    [&trailer](int64_t) { return trailer; })) {
        pointOffset = tour->lastPointOffset;
        FlushFileBuffers(item->file.get());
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
