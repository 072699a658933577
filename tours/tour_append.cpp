// Tour recording: the append path shared with the importers.
//
// File order of a recording: RecordingStart, (header when the file is new), Version 9, then
// per point: Cell when the point leaves the current cell, TimeMark every 600 s and FixInfo
// before the first point, the point itself, and after a POI its PoiExtra. Only whole records
// are appended, so a file cut at any record boundary stays readable; a write that fails leaves
// the file and the tour's offsets and counters as they were.
#include "tours/tour_append.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "base/message.h"
#include "base/settings.h"
#include "resources/resource_ids.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tour_settings.h"

namespace {
std::atomic<TourTime> g_lastTimeMark{0};
}  // namespace

void SayWriteError(const std::wstring &file)
{
    ui::ShowMessage(IDS_WRITE_ERROR, IDS_TOUR_FILE, MB_OK | MB_ICONEXCLAMATION, file.c_str());
}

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

// Import targets (no GPS source) never are: their reader threads must not read the
// program's open-tour pointer, which the user-interface thread replaces.
bool IsProgramTour(const OpenTour &tour)
{
    return tour.source && CurrentOpenTour() == &tour;
}

WriteErrorScope::~WriteErrorScope()
{
    if (--tour_.writeScopes > 0)
        return;
    std::vector<std::wstring> pending;
    pending.swap(tour_.pendingWriteErrors);
    for (const std::wstring &file : pending)
        SayWriteError(file);
}

namespace {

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

// The tour, or the cells of a run of points not yet written.
template <class Cells>
bool InCurrentCell(const Cells &tour, int32_t longitude, int32_t latitude)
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

}  // namespace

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

size_t AppendPoisLocked(OpenTour &tour, TourBytes &out, const TourPointRecord *const *records,
                        const uint32_t *extraFlags, size_t count, const PoiTrailerAppender &trailer)
{
    TOURMAP *item = tour.item;
    if (count == 0 || !item || !item->file.valid())
        return 0;
    if (tour.bufferedWords > 0 && !WriteOutPoints(tour))
        return 0;
    void *h = item->file.get();
    const int64_t base = TourFileSize(h);
    if (base < 0) {
        ShowWriteError(tour, item->path);
        return 0;
    }
    // The cells as they stand after each point; the tour's own change only once all is written.
    struct {
        int32_t cellOffset, cellLeft, cellTop, cellRight, cellBottom;
    } cells{tour.cellOffset, tour.cellLeft, tour.cellTop, tour.cellRight, tour.cellBottom};
    TourBox box = item->boundingBox;
    bool boxWidened = false;
    bool earlierCellEnds = false;
    int32_t earlierCellLength = 0;
    const uint32_t firstNumber = tour.state.pointCounter;

    out.clear();
    size_t written = 0;
    for (; written < count; ++written) {
        const TourPointRecord &source = *records[written];
        if (!InCurrentCell(cells, source.longitude, source.latitude)) {
            const int64_t at = base + static_cast<int64_t>(out.size());
            if (at > INT32_MAX)
                break;
            if (cells.cellOffset >= 1) {
                const int32_t length = static_cast<int32_t>(at - cells.cellOffset - kCellRecordBytes);
                if (cells.cellOffset >= base) {
                    PatchWord(out, static_cast<size_t>(cells.cellOffset - base) + 20, length);
                } else {
                    earlierCellEnds = true;
                    earlierCellLength = length;
                }
            }
            const TourCell cell = CellOf(source.longitude, source.latitude);
            AppendCellRecord(out, cell, 0);
            WidenBox(box, cell);
            boxWidened = true;
            cells.cellOffset = static_cast<int32_t>(at);
            cells.cellLeft = cell.left;
            cells.cellTop = cell.top;
            cells.cellRight = cell.right;
            cells.cellBottom = cell.bottom;
        }
        const int64_t pointOffset = base + static_cast<int64_t>(out.size());
        if (pointOffset > INT32_MAX)
            break;
        TourPointRecord point;
        point.longitude = source.longitude;
        point.latitude = source.latitude;
        point.altitude = source.altitude;
        point.speedFixSats = (source.speedFixSats & 0xFF000000u) | (3u << 16) | (source.speedFixSats & 0xFFFFu);
        point.time = source.time;
        const uint32_t number = firstNumber + static_cast<uint32_t>(written);
        point.flags = static_cast<int32_t>((number & kPointNumberMask) | extraFlags[written] | kPointPoiExtra);
        FillPointUtm(point);
        AppendPointRecord(out, point);
        trailer(written, pointOffset, out);
    }
    if (written == 0)
        return 0;

    bool ok;
    {
        TourWriteBatch batch(h);
        ok = batch.start() == base && batch.Append(out) == base;
        if (ok && earlierCellEnds)
            ok = batch.WriteWordAt(tour.cellOffset + 20, earlierCellLength);
        if (ok && boxWidened && item->formatVersion >= 8 && TourHasBoxBlock(h)) {
            TourBytes boxBytes;
            AppendBoxBlock(boxBytes, box);
            ok = batch.WriteAt(kOffsetBox, boxBytes.data(), static_cast<uint32_t>(boxBytes.size()));
        }
        ok = ok && batch.Commit();
    }
    TourSeekEnd(h);
    if (!ok) {
        ShowWriteError(tour, item->path);
        return 0;
    }
    item->boundingBox = box;
    tour.cellOffset = cells.cellOffset;
    tour.cellLeft = cells.cellLeft;
    tour.cellTop = cells.cellTop;
    tour.cellRight = cells.cellRight;
    tour.cellBottom = cells.cellBottom;
    tour.state.pointCounter = firstNumber + static_cast<uint32_t>(written);
    tour.lastPointOffset = -1;
    return written;
}

TourTime LastTimeMark()
{
    return g_lastTimeMark.load();
}

void SetLastTimeMark(TourTime time)
{
    g_lastTimeMark.store(time);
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

