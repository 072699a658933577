#include "tours/import_job.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstring>
#include <cwctype>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "base/app_state.h"
#include "base/code_page.h"
#include "base/file_dialog.h"
#include "base/message.h"
#include "base/progress.h"
#include "base/resource_instance.h"
#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "resources/resource_ids.h"
#include "tours/formats.h"
#include "tours/import_entry.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_append.h"
#include "tours/tour_format_ops.h"
#include "tours/xml_parser.h"

namespace {

// Runs whose reader threads have not ended, for aborting and waiting. The user-interface
// thread adds and cancels; a reader removes its own run as its very last step.
struct Running {
    Running() : idle(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
    std::mutex lock;
    std::vector<ImportRun *> runs;
    HANDLE idle;  // manual-reset, set while no import runs
};

Running &RunningImportsList()
{
    static Running running;
    return running;
}

void AddRunning(ImportRun *run)
{
    Running &r = RunningImportsList();
    std::lock_guard<std::mutex> guard(r.lock);
    r.runs.push_back(run);
    ResetEvent(r.idle);
}

void RemoveRunning(ImportRun *run)
{
    Running &r = RunningImportsList();
    std::lock_guard<std::mutex> guard(r.lock);
    r.runs.erase(std::remove(r.runs.begin(), r.runs.end(), run), r.runs.end());
    if (r.runs.empty())
        SetEvent(r.idle);
}

// A running import already writes this target: a second one would replace the file (and
// its catalogue item) under the first one's feet.
bool TargetInUse(const std::wstring &targetPath)
{
    Running &r = RunningImportsList();
    std::lock_guard<std::mutex> guard(r.lock);
    for (ImportRun *run : r.runs)
        if (path::SameText(run->TargetPath(), targetPath))
            return true;
    return false;
}

HWND ProgressOwner()
{
    return AppStateExists() ? GetAppState().mainWindow : nullptr;
}

// Names Windows keeps for devices, whatever their extension ("nul.gpx", "aux.loc").
bool IsDeviceName(const std::wstring &file)
{
    std::wstring stem = path::FileName(file);
    stem = stem.substr(0, stem.find(L'.'));
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    for (auto &c : stem)
        c = static_cast<wchar_t>(std::towupper(c));
    if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL" || stem == L"CONIN$" ||
        stem == L"CONOUT$")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
           stem[3] >= L'0' && stem[3] <= L'9';
}

// An import that is not started says what was refused and why.
void SayRefusal(const std::wstring &source, const std::wstring &reason, const std::wstring &target, bool kept)
{
    if (kept)
        ui::ShowMessage(IDS_IMPORT_REFUSED_KEPT, IDS_TOUR_IMPORT, MB_OK | MB_ICONEXCLAMATION, source.c_str(),
                        reason.c_str(), target.c_str());
    else
        ui::ShowMessage(IDS_IMPORT_REFUSED, IDS_TOUR_IMPORT, MB_OK | MB_ICONEXCLAMATION, source.c_str(),
                        reason.c_str());
}

// A file that stands for a moment beside the list: a name no other file has.
std::wstring FreshListName(const std::wstring &target)
{
    const std::wstring stem = path::WithoutExtension(target);
    for (unsigned n = 0;; ++n) {
        const std::wstring name = stem + ui::FormatText(L".import-%lx-%lx-%u.TUR", GetCurrentProcessId(),
                                                        static_cast<unsigned long>(GetTickCount64()), n);
        if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
            return name;
    }
}

}  // namespace

// The reads of one import's source, on a thread of their own. The import's reader waits
// for each read or for its cancel; a read that does not return is left to this record, which
// the read thread keeps until it ends.
struct SourceReads {
    SourceReads()
        : request(CreateEventW(nullptr, FALSE, FALSE, nullptr)), done(CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
    }
    ~SourceReads()
    {
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        CloseHandle(request);
        CloseHandle(done);
    }
    SourceReads(const SourceReads &) = delete;
    SourceReads &operator=(const SourceReads &) = delete;

    static DWORD WINAPI Main(void *parameter)
    {
        auto *own = static_cast<std::shared_ptr<SourceReads> *>(parameter);
        SourceReads &r = **own;
        for (;;) {
            WaitForSingleObject(r.request, INFINITE);
            if (r.quit)
                break;
            if (r.buffer.size() < r.want)
                r.buffer.resize(r.want);
            DWORD got = 0;
            r.got = ReadFile(r.file, r.buffer.data(), r.want, &got, nullptr) ? static_cast<int64_t>(got) : -1;
            SetEvent(r.done);
        }
        delete own;
        return 0;
    }

    HANDLE file = INVALID_HANDLE_VALUE;
    HANDLE request;
    HANDLE done;
    HANDLE thread = nullptr;
    std::vector<char> buffer;
    uint32_t want = 0;
    int64_t got = 0;
    std::atomic<bool> quit{false};
    bool abandoned = false;  // the import's reader only
    bool pending = false;    // a read asked for and not yet taken (the import's reader only)
};

// ---- ImportRun ------------------------------------------------------------------------

namespace {

std::atomic<bool> &WriteOverlap()
{
    static std::atomic<bool> on{true};
    return on;
}

}  // namespace

void SetImportWriteOverlap(bool on)
{
    WriteOverlap() = on;
}

struct QueuedWaypoint {
    TourPointRecord record;
    uint32_t flags = 0;
    std::wstring symbol, name, description;
};

// A batch of waypoints; its slots past `count` are left from an earlier use, their texts'
// memory kept for the next ones.
struct WaypointBatch {
    std::vector<QueuedWaypoint> slots;
    size_t count = 0;
};

// Batches of waypoints from the reader to the writer, a few at a time so that memory stays
// flat however fast the parser is. Written batches come back to the reader, so that the texts
// go round without a copy or an allocation each.
struct WaypointWrites {
    static constexpr size_t kBatch = 64;
    static constexpr int64_t kSyncBytes = 8 << 20;
    static constexpr size_t kBatchesQueued = 8;
    static constexpr size_t kBatchesSpare = 2;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<WaypointBatch> batches;
    std::vector<WaypointBatch> spare;
    size_t unwritten = 0;  // batches queued or being written
    bool closing = false;
    HANDLE thread = nullptr;
    WaypointBatch filling;  // the reader's
    // The writer's: the bytes of a batch, and what it wrote since the file was last synced.
    TourBytes bytes;
    int64_t unsynced = 0;
};

ImportRun::ImportRun(std::unique_ptr<OpenTour> target, std::wstring sourcePath)
    : target_(std::move(target)), sourcePath_(std::move(sourcePath)),
      cancelEvent_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    if (target_ && target_->item)
        targetPath_ = target_->item->path;
}

ImportRun::~ImportRun()
{
    StopWriter();
    CloseSource();
    if (source_ != INVALID_HANDLE_VALUE)
        CloseHandle(source_);
    if (cancelEvent_)
        CloseHandle(cancelEvent_);
}

void ImportRun::Cancel(bool quiet)
{
    quiet_ = quiet_ || quiet;
    cancelled_ = true;
    if (cancelEvent_)
        SetEvent(cancelEvent_);
}

// A file on a local fixed disk is read on the reader thread itself: its reads do not stall,
// and the hand-over between two threads costs a wait and a copy per chunk.
bool ImportRun::SourceIsLocalFile() const
{
    if (GetFileType(source_) != FILE_TYPE_DISK || sourcePath_.size() < 3 || sourcePath_[1] != L':' ||
        (sourcePath_[2] != L'\\' && sourcePath_[2] != L'/'))
        return false;
    const wchar_t root[4] = {sourcePath_[0], L':', L'\\', 0};
    return GetDriveTypeW(root) == DRIVE_FIXED;
}

bool ImportRun::OpenSourceReads()
{
    if (SourceIsLocalFile())
        return true;
    auto reads = std::make_shared<SourceReads>();
    if (!reads->request || !reads->done || !cancelEvent_)
        return false;
    auto *own = new std::shared_ptr<SourceReads>(reads);
    reads->thread = CreateThread(nullptr, 0, &SourceReads::Main, own, CREATE_SUSPENDED, nullptr);
    if (!reads->thread) {
        delete own;
        return false;
    }
    reads->file = source_;
    source_ = INVALID_HANDLE_VALUE;
    reads_ = std::move(reads);
    ResumeThread(reads_->thread);
    return true;
}

namespace {
constexpr DWORD kAbandonedReadGraceMs = 300;
}  // namespace

void ImportRun::CloseSource()
{
    if (!reads_)
        return;
    SourceReads &r = *reads_;
    r.quit = true;
    SetEvent(r.request);
    if (r.abandoned) {
        // Unblocks the read where the system can; otherwise it ends with the stall or the process.
        // A read that was only slow ends within the grace and closes the source, so the same
        // file can be imported again at once.
        CancelIoEx(r.file, nullptr);
        WaitForSingleObject(r.thread, kAbandonedReadGraceMs);
    } else {
        // Idle: it ends at once and closes the source.
        WaitForSingleObject(r.thread, INFINITE);
    }
    CloseHandle(r.thread);
    r.thread = nullptr;
    reads_.reset();
}

const std::wstring &ImportRun::TargetPath() const
{
    return targetPath_;
}

TOURMAP *ImportRun::TargetItem()
{
    return target_ ? target_->item : nullptr;
}

int64_t ImportRun::ReadSource(void *buffer, uint32_t bytes)
{
    // What was parsed goes to the writer before a read that may take long.
    HandOverWaypoints();
    if (!reads_) {
        DWORD got = 0;
        if (!ReadFile(source_, buffer, bytes, &got, nullptr))
            return -1;
        return got;
    }
    SourceReads &r = *reads_;
    if (r.abandoned || Cancelled())
        return -1;
    // What was read ahead is a chunk of this size (FeedSource's).
    if (!r.pending) {
        r.want = bytes;
        SetEvent(r.request);
        r.pending = true;
    }
    if (!WaitForRead())
        return -1;
    const int64_t got = r.got;
    if (got > 0)
        std::memcpy(buffer, r.buffer.data(), static_cast<size_t>(got));
    // While the parser takes this chunk the next one is read.
    if (readAhead_ && got == bytes) {
        SetEvent(r.request);
        r.pending = true;
    }
    return got;
}

bool ImportRun::WaitForRead()
{
    SourceReads &r = *reads_;
    if (!r.pending)
        return !r.abandoned;
    HANDLE waits[2] = {r.done, cancelEvent_};
    if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
        r.abandoned = true;
        return false;
    }
    r.pending = false;
    return true;
}

bool ImportRun::RewindSource()
{
    // A chunk read ahead is dropped: the file starts again.
    if (reads_ && reads_->pending)
        WaitForRead();
    HANDLE file = reads_ ? reads_->file : source_;
    if (reads_ && reads_->abandoned)
        return false;
    LARGE_INTEGER zero{};
    return SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) != FALSE;
}

ImportRun::FeedEnd ImportRun::FeedSource(XmlParser &parser, uint32_t chunkBytes)
{
    readAhead_ = true;
    const FeedEnd end = FeedChunks(parser, chunkBytes);
    readAhead_ = false;
    // A chunk read ahead that is not wanted any more is left behind: the source may stall.
    if (reads_ && reads_->pending) {
        reads_->abandoned = true;
        reads_->pending = false;
    }
    return end;
}

ImportRun::FeedEnd ImportRun::FeedChunks(XmlParser &parser, uint32_t chunkBytes)
{
    for (;;) {
        if (Cancelled())
            return FeedEnd::Cancelled;
        void *buffer = parser.Buffer(static_cast<int>(chunkBytes));
        if (!buffer)
            return FeedEnd::Failed;
        int64_t got = ReadSource(buffer, chunkBytes);
        if (got < 0 && Cancelled())
            return FeedEnd::Cancelled;
        if (got < 0)
            got = 0;
        if (!parser.Parse(static_cast<int>(got), got == 0))
            return FeedEnd::Failed;
        if (got == 0)
            return FeedEnd::Done;
    }
}

void ImportRun::Progress(uint64_t done)
{
    if (!progress_ || fileSize == 0)
        return;
    // Readers report per waypoint; the bar only hears of a new percentage.
    const uint32_t percent = static_cast<uint32_t>(std::min<uint64_t>(done, fileSize) * 100 / fileSize);
    if (percent == shownPercent_)
        return;
    shownPercent_ = percent;
    SetProgress(percent, *progress_);
}

namespace {

// The PoiExtra of a waypoint with its texts straight behind it: the same bytes as appending the
// PoiExtra and then changing its texts, at a fraction of the calls. Offsets are relative to
// the point, which stands 36 bytes before the PoiExtra at pointOffset.
void AppendWaypointTrailer(TourBytes &out, int64_t pointOffset, uint32_t version, std::wstring_view symbol,
                           std::wstring_view name, std::wstring_view description)
{
    const size_t extraAt = out.size();
    const std::vector<int32_t> words = BuildPoiExtra(SymbolText(symbol), 0, 0, 0, CurrentTourTime());
    PutWords(out, words.data(), words.size());
    const struct {
        int index;
        int32_t tag;
        std::wstring_view text;
    } texts[2] = {{PoiNameOffsetIndex(static_cast<uint32_t>(words[0]), version), kTagDataBlock, name},
                  {PoiNoteOffsetIndex(static_cast<uint32_t>(words[0]), version), kTagNoteBlock, description}};
    for (const auto &t : texts) {
        if (t.index < 0 || t.text.empty())
            continue;
        const int64_t relative = 36 + static_cast<int64_t>(out.size() - extraAt);
        if (pointOffset + relative > INT32_MAX)
            break;
        PatchWord(out, extraAt + 4 * static_cast<size_t>(t.index), static_cast<int32_t>(relative));
        AppendTextBlock(out, t.tag, static_cast<int32_t>(relative), t.text);
    }
}

}  // namespace

int64_t ImportRun::WriteWaypoint(const TourPointRecord &record, uint32_t pointFlags, std::wstring_view symbol,
                                 std::wstring_view name, std::wstring_view description)
{
    TOURMAP *item = TargetItem();
    if (!item || writeFailed_)
        return -1;
    // Point, PoiExtra and texts belong together: nothing else may be appended between them.
    auto guard = item->Lock();
    // A target that can no longer be written (a full disk, a drive gone) ends the import at
    // its first failed write: it has said so once, not once for every waypoint left.
    auto failed = [this] {
        writeFailed_ = true;
        Cancel(false);
        return int64_t{-1};
    };
    const int64_t before = item->file.valid() ? TourFileSize(item->file.get()) : -1;
    const uint32_t extra = pointFlags & ~(kPointPoiExtra | kPointNumberMask);
    // The point stays in the buffer and goes out in one write with its PoiExtra and texts.
    target_->holdPoi = true;
    const int appended =
        before < 0 ? 0 : AppendPoint(*target_, record.longitude, record.latitude, record.altitude, 0, true, extra,
                                     &record, false);
    target_->holdPoi = false;
    if (!appended)
        return failed();
    void *handle = item->file.get();
    TourBytes out = TakeBufferedPoints(*target_);
    const int64_t end = TourFileSize(handle);
    const int64_t pointOffset = end + static_cast<int64_t>(out.size()) - 36;
    if (end < before || pointOffset < before)
        return failed();  // the point itself was not written
    if (pointOffset > INT32_MAX)
        return -1;
    AppendWaypointTrailer(out, pointOffset, item->formatVersion, symbol, name, description);
    if (TourAppend(handle, out) < 0) {
        // Said once, and not while the list's lock is held.
        guard.unlock();
        ui::ShowMessage(IDS_WRITE_ERROR, IDS_TOUR_FILE, MB_OK | MB_ICONEXCLAMATION, item->path.c_str());
        return failed();
    }
    return pointOffset;
}

bool ImportRun::StartWriter()
{
    if (!writes_ && WriteOverlap()) {
        auto writes = std::make_unique<WaypointWrites>();
        writes->thread = CreateThread(nullptr, 0, &ImportRun::WriterMain, this, CREATE_SUSPENDED, nullptr);
        if (writes->thread) {
            SetThreadPriority(writes->thread, THREAD_PRIORITY_LOWEST);
            writes_ = std::move(writes);
            ResumeThread(writes_->thread);
        }
    }
    return writes_ != nullptr;
}

QueuedWaypoint &ImportRun::NextQueuedWaypoint()
{
    WaypointBatch &b = writes_->filling;
    if (b.count == b.slots.size())
        b.slots.emplace_back();
    return b.slots[b.count++];
}

void ImportRun::QueuedWaypointFilled()
{
    if (writes_->filling.count >= WaypointWrites::kBatch)
        HandOverWaypoints();
}

void ImportRun::QueueWaypoint(const TourPointRecord &record, uint32_t pointFlags, std::wstring_view symbol,
                              std::wstring_view name, std::wstring_view description)
{
    if (!StartWriter()) {
        if (WriteWaypoint(record, pointFlags, symbol, name, description) >= 0)
            waypoints += 1;
        return;
    }
    QueuedWaypoint &q = NextQueuedWaypoint();
    q.record = record;
    q.flags = pointFlags;
    q.symbol.assign(symbol);
    q.name.assign(name);
    q.description.assign(description);
    QueuedWaypointFilled();
}

void ImportRun::QueueWaypointTexts(const TourPointRecord &record, uint32_t pointFlags, std::wstring &symbol,
                                   std::wstring &name, std::wstring &description)
{
    if (!StartWriter()) {
        if (WriteWaypoint(record, pointFlags, symbol, name, description) >= 0)
            waypoints += 1;
        return;
    }
    QueuedWaypoint &q = NextQueuedWaypoint();
    q.record = record;
    q.flags = pointFlags;
    q.symbol.swap(symbol);
    q.name.swap(name);
    q.description.swap(description);
    QueuedWaypointFilled();
}

void ImportRun::HandOverWaypoints()
{
    if (!writes_ || writes_->filling.count == 0)
        return;
    WaypointWrites &w = *writes_;
    std::unique_lock<std::mutex> guard(w.lock);
    w.changed.wait(guard, [&w] { return w.batches.size() < WaypointWrites::kBatchesQueued; });
    w.batches.push_back(std::move(w.filling));
    ++w.unwritten;
    w.filling = WaypointBatch{};
    if (!w.spare.empty()) {
        w.filling = std::move(w.spare.back());
        w.spare.pop_back();
    } else {
        w.filling.slots.reserve(WaypointWrites::kBatch);
    }
    w.changed.notify_all();
}

void ImportRun::DrainWaypoints()
{
    if (!writes_)
        return;
    WaypointWrites &w = *writes_;
    std::unique_lock<std::mutex> guard(w.lock);
    if (w.filling.count > 0) {
        w.batches.push_back(std::move(w.filling));
        ++w.unwritten;
        w.filling = WaypointBatch{};
        w.changed.notify_all();
    }
    w.changed.wait(guard, [&w] { return w.unwritten == 0; });
}

void ImportRun::StopWriter()
{
    if (!writes_)
        return;
    DrainWaypoints();
    {
        std::lock_guard<std::mutex> guard(writes_->lock);
        writes_->closing = true;
        writes_->changed.notify_all();
    }
    WaitForSingleObject(writes_->thread, INFINITE);
    CloseHandle(writes_->thread);
    writes_.reset();
}

// A batch as WriteWaypoint writes its waypoints one by one, in one write: the same bytes, a
// few calls per batch instead of a dozen per waypoint.
void ImportRun::WriteWaypoints(const QueuedWaypoint *batch, size_t count)
{
    TOURMAP *item = TargetItem();
    if (!item || writeFailed_ || count == 0)
        return;
    std::vector<const TourPointRecord *> records;
    std::vector<uint32_t> extras;
    records.reserve(count);
    extras.reserve(count);
    for (const QueuedWaypoint &q : std::span(batch, count)) {
        records.push_back(&q.record);
        extras.push_back(q.flags & ~(kPointPoiExtra | kPointNumberMask));
    }
    size_t written = 0;
    {
        WriteErrorScope scope(*target_);
        auto guard = item->Lock();
        const uint32_t version = item->formatVersion;
        WaypointWrites &w = *writes_;
        written = AppendPoisLocked(*target_, w.bytes, records.data(), extras.data(), count,
                                   [&](size_t i, int64_t pointOffset, TourBytes &out) {
                                       const QueuedWaypoint &q = batch[i];
                                       AppendWaypointTrailer(out, pointOffset, version, q.symbol, q.name,
                                                             q.description);
                                   });
        // The sync at the end of the import goes faster when most of the list is on the disk
        // already; meanwhile the parser reads on.
        w.unsynced += static_cast<int64_t>(w.bytes.size());
        if (written > 0 && w.unsynced >= WaypointWrites::kSyncBytes) {
            FlushFileBuffers(item->file.get());
            w.unsynced = 0;
        }
    }
    waypoints += static_cast<int32_t>(written);
    if (written < count) {
        // A list that can no longer be written (a full disk, a drive gone) or that would pass
        // 2 GB ends the import here.
        writeFailed_ = written == 0;
        Cancel(false);
    }
}

DWORD WINAPI ImportRun::WriterMain(void *parameter)
{
    auto *run = static_cast<ImportRun *>(parameter);
    WaypointWrites &w = *run->writes_;
    for (;;) {
        WaypointBatch batch;
        {
            std::unique_lock<std::mutex> guard(w.lock);
            w.changed.wait(guard, [&w] { return w.closing || !w.batches.empty(); });
            if (w.batches.empty())
                return 0;
            batch = std::move(w.batches.front());
            w.batches.pop_front();
            w.changed.notify_all();
        }
        run->WriteWaypoints(batch.slots.data(), batch.count);
        std::lock_guard<std::mutex> guard(w.lock);
        --w.unwritten;
        if (w.spare.size() < WaypointWrites::kBatchesSpare) {
            batch.count = 0;
            w.spare.push_back(std::move(batch));
        }
        w.changed.notify_all();
    }
}

DWORD WINAPI ImportRun::ThreadMain(void *parameter)
{
    auto *run = static_cast<ImportRun *>(parameter);
    LARGE_INTEGER size{};
    if (GetFileSizeEx(run->source_, &size))
        run->fileSize = static_cast<uint64_t>(size.QuadPart);
    run->OpenSourceReads();
    run->Read();
    // Every waypoint read is written before the end: a cancel keeps what was read.
    run->StopWriter();
    run->Finish();
    RemoveRunning(run);
    delete run;
    return 0;
}

static std::atomic<bool> &ImportsRefused()
{
    static std::atomic<bool> refused{false};
    return refused;
}

// Set on the user-interface thread, called on the readers'.
struct ImportedListHookSlot {
    std::mutex lock;
    std::function<void(const std::wstring &)> hook;
};

static std::function<void(const std::wstring &)> &TargetReleaseHook()
{
    static std::function<void(const std::wstring &)> hook;
    return hook;
}

static ImportedListHookSlot &ImportedListHook()
{
    static ImportedListHookSlot slot;
    return slot;
}

static void ReportImportedList(const std::wstring &targetPath)
{
    if (ImportsRefused())
        return;
    ImportedListHookSlot &slot = ImportedListHook();
    std::lock_guard<std::mutex> guard(slot.lock);
    if (slot.hook)
        slot.hook(targetPath);
}

std::wstring ImportRun::WhyNothingWasRead()
{
    if (writeFailed_)
        return LoadText(IDS_REASON_WRITE_FAILED);
    if (cancelled_)
        return LoadText(IDS_REASON_CANCELLED);
    if (errorSaid_)
        return LoadText(IDS_REASON_DAMAGED);
    std::wstring reason = NothingReadReason();
    return reason.empty() ? LoadText(IDS_REASON_NO_POINTS) : reason;
}

void ImportRun::ReplaceOrKeep()
{
    TOURMAP *item = TargetItem();
    const bool haveNew = !writeFailed_ && (waypoints > 0 || trackPoints > 0);
    if (haveNew) {
        // A program that glances at the old list (a virus scanner, a sync client) may hold it
        // for a moment.
        DWORD error = ERROR_SUCCESS;
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (MoveFileExW(writePath_.c_str(), targetPath_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                error = ERROR_SUCCESS;
                break;
            }
            error = GetLastError();
            Sleep(50);
        }
        if (error == ERROR_SUCCESS)
            return;
        DeleteFileW(writePath_.c_str());
        ReadTourHeader(item, false);
        if (!quiet_)
            ui::ShowMessage(IDS_IMPORT_NOT_REPLACED, IDS_TOUR_IMPORT, MB_OK | MB_ICONEXCLAMATION, targetPath_.c_str(),
                            sourcePath_.c_str(), FileErrorReason(error).c_str());
        return;
    }
    DeleteFileW(writePath_.c_str());
    // The item shows the list that stays.
    ReadTourHeader(item, false);
    if (!quiet_)
        ui::ShowMessage(IDS_IMPORT_NOTHING_READ_KEPT, IDS_TOUR_IMPORT, MB_OK | MB_ICONEXCLAMATION, sourcePath_.c_str(),
                        WhyNothingWasRead().c_str(), targetPath_.c_str());
}

void ImportRun::Finish()
{
    if (progress_)
        CloseProgress(*progress_);
    CloseSource();
    if (source_ != INVALID_HANDLE_VALUE) {
        CloseHandle(source_);
        source_ = INVALID_HANDLE_VALUE;
    }
    // A list cut short (a failed write, its list gone) never reads as a complete import.
    const bool cutShort = writeFailed_ || !TargetItem();
    std::wstring imported;
    if (TOURMAP *item = TargetItem()) {
        item->kept = 1;
        // The one sync of the import: CloseTour hands the file to the disk before closing it.
        CloseTour(*target_);
        if (replaces_)
            ReplaceOrKeep();
        imported = item->path;
    }
    // A new list that holds nothing says why, when the reader knows (an old list that stays
    // has been said above).
    if (!quiet_ && !replaces_ && !errorSaid_ && !cancelled_ && !writeFailed_ && waypoints == 0 && trackPoints == 0) {
        const std::wstring reason = NothingReadReason();
        if (!reason.empty())
            ui::ShowMessage(IDS_IMPORT_NOTHING_READ, IDS_TOUR_IMPORT, MB_OK | MB_ICONEXCLAMATION, sourcePath_.c_str(),
                            reason.c_str());
    }
    // Last, after any error: the list is in place while the message waits for its click.
    if (!quiet_)
        ui::ShowMessage(cutShort ? IDS_IMPORT_CUT_SHORT : IDS_IMPORT_COUNT, IDS_TOUR_IMPORT, MB_OK,
                        static_cast<long>(trackPoints), static_cast<long>(waypoints));
    target_.reset();
    if (!imported.empty())
        ReportImportedList(imported);
    SetEvent(GetImportJob().finishedEvent);
}

bool StartImportRun(std::unique_ptr<ImportRun> run, const wchar_t *progressText)
{
    if (!run || !run->target_)
        return false;
    if (run->source_ == INVALID_HANDLE_VALUE)
        run->source_ = CreateFileW(run->sourcePath_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (run->source_ == INVALID_HANDLE_VALUE) {
        // The target stays as created (an empty list); its handle must not stay open.
        ui::ShowMessage(IDS_CANNOT_READ, IDS_TOUR_IMPORT, MB_OK | MB_ICONEXCLAMATION, run->sourcePath_.c_str());
        CloseTour(*run->target_);
        return false;
    }
    run->progress_ = OpenProgress(progressText, ProgressOwner());
    run->progress_->onCancel = [] { AbortImports(); };

    ImportRun *raw = run.release();
    AddRunning(raw);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &ImportRun::ThreadMain, raw, CREATE_SUSPENDED, &id);
    if (!thread) {
        // Finish as if the file were empty, on this thread.
        raw->Finish();
        RemoveRunning(raw);
        delete raw;
        return false;
    }
    SetThreadPriority(thread, THREAD_PRIORITY_LOWEST);
    ResumeThread(thread);
    CloseHandle(thread);
    return true;
}

std::string SymbolText(std::wstring_view symbol)
{
    std::string out = NarrowText(symbol.substr(0, 32), CP_ACP);
    // A multi-byte code page may need more bytes than characters; the PoiExtra keeps 31.
    if (out.size() > 32)
        out.resize(32);
    return out;
}

// ---- the job ------------------------------------------------------------------------

ImportJob &GetImportJob()
{
    static ImportJob job = [] {
        ImportJob j;
        j.finishedEvent = CreateEventW(nullptr, FALSE, FALSE, L"TourImportFinished");
        return j;
    }();
    return job;
}

void ImportFiles(HWND owner)
{
    ImportJob &job = GetImportJob();
    ui::FileDialogRequest request;
    request.owner = owner;
    request.multiSelect = true;
    request.caption = LoadText(IDS_SELECT_FILE);
    request.filter = LoadText(IDS_IMPORT_FILTER);
    request.filterIndex = job.filterIndex;
    DWORD chosenFilter = job.filterIndex;
    request.chosenFilterIndex = &chosenFilter;
    std::vector<std::wstring> files = ui::ShowFileDialog(request);
    if (files.empty())
        return;
    job.filterIndex = chosenFilter;
    HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    for (const std::wstring &file : files)
        StartImport(file);
    SetCursor(previous);
}

bool StartImport(const std::wstring &file)
{
    const FileFormat *format = FindFileFormat(ImportExtension(file));
    if (!format)
        return false;
    // A kind without a reader is a cache list itself: registered as it stands.
    const bool ownList = format->reader == nullptr;
    // The exit waits for the imports it has stopped, handling messages meanwhile: a file
    // handed over then would start an import that is not stopped, and the exit would wait
    // for all of it and its counts message.
    if (ImportsRefused())
        return false;
    GetImportJob();

    const std::wstring target = path::WithoutExtension(file) + L".TUR";
    // Such a reader starts nothing for a file named only by its extension; its target must
    // then not be replaced by an empty list either.
    if (format->bareNameStartsNothing && path::SameText(path::FileName(target), L".TUR")) {
        SayRefusal(file, LoadText(IDS_REASON_NO_NAME), target, GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES);
        return false;
    }
    if (ownList) {
        // A list is only registered from its file: a missing one would be made anew, empty.
        const DWORD attributes = GetFileAttributesW(file.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            ui::ShowMessage(IDS_CANNOT_READ, IDS_TOUR_IMPORT, MB_OK | MB_ICONEXCLAMATION, file.c_str());
            return false;
        }
    }
    OpenTour *recording = CurrentOpenTour();
    const bool isRecording = recording && recording->item && path::SameText(recording->item->path, target);
    if (isRecording) {
        // The recording's own file: registered already; replacing it would lose the tour.
        if (!ownList)
            ui::ShowMessage(IDS_TARGET_IS_RECORDING, IDS_TOUR_IMPORT, MB_OK | MB_ICONEXCLAMATION, target.c_str());
        return false;
    }
    if (TargetInUse(target)) {
        ui::ShowMessage(IDS_TARGET_IN_USE, IDS_TOUR_IMPORT, MB_OK | MB_ICONEXCLAMATION, target.c_str());
        return false;
    }
    Catalogue &catalogue = GetCatalogue();
    auto unlist = [&catalogue, &target] {
        for (int type : {kItemTour, kItemCacheList})
            while (MAP *listed = catalogue.FindByPath(type, target))
                catalogue.RemoveItem(listed);
    };
    if (ownList) {
        unlist();
        std::unique_ptr<OpenTour> tour = OpenTourFile(nullptr, target, kKeepColour, kItemCacheList, &catalogue);
        if (!tour || !tour->item)
            return false;
        ReportImportedList(target);  // registered; it becomes the selected list
        return true;
    }

    // Everything that can refuse the import is asked before the old list is touched.
    const DWORD targetAttributes = GetFileAttributesW(target.c_str());
    const bool replaces = targetAttributes != INVALID_FILE_ATTRIBUTES;
    if (IsDeviceName(file) || IsDeviceName(target)) {
        SayRefusal(file, LoadText(IDS_REASON_DEVICE_NAME), target, false);
        return false;
    }
    HANDLE source = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (source == INVALID_HANDLE_VALUE) {
        SayRefusal(file, FileErrorReason(GetLastError()), target, replaces);
        return false;
    }
    auto refuse = [&](const std::wstring &reason) {
        CloseHandle(source);
        SayRefusal(file, reason, target, replaces);
        return false;
    };
    if (GetFileType(source) == FILE_TYPE_CHAR)
        return refuse(LoadText(IDS_REASON_DEVICE_NAME));
    if (replaces) {
        if (targetAttributes & FILE_ATTRIBUTE_DIRECTORY)
            return refuse(LoadText(IDS_REASON_FOLDER));
        if (targetAttributes & FILE_ATTRIBUTE_READONLY)
            return refuse(LoadText(IDS_REASON_READ_ONLY));
        // Our own reads of the list (the roadbook of a list just selected) let go of it first.
        if (TargetReleaseHook())
            TargetReleaseHook()(target);
        // Held by a program that would not let it be replaced at the end.
        HANDLE probe = CreateFileW(target.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
        if (probe == INVALID_HANDLE_VALUE)
            return refuse(FileErrorReason(GetLastError()));
        CloseHandle(probe);
    }

    // Every reader writes its list anew (an earlier import's file continued would list the
    // caches twice): beside the old list, which it replaces only at its end.
    const int colour = DefaultTrackColourIndex();
    const std::wstring writePath = replaces ? ImportWritePath(target) : target;
    const std::wstring created = replaces ? FreshListName(target) : target;
    std::unique_ptr<OpenTour> tour = OpenTourFile(nullptr, created, colour, kItemCacheList, nullptr);
    if (!tour || !tour->item || !tour->item->file.valid()) {
        CloseHandle(source);
        return false;  // the open tour has reported the file it could not create
    }
    TOURMAP *item = tour->item;
    if (replaces) {
        // Made under a name of its own and moved aside, where no scan lists it.
        item->file.Close();
        const bool moved = MoveFileExW(created.c_str(), writePath.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
        const DWORD error = GetLastError();
        if (moved)
            item->file.reset(OpenTourPath(writePath, TourFileMode::OpenOrCreate));
        if (!item->file.valid()) {
            DeleteFileW(moved ? writePath.c_str() : created.c_str());
            return refuse(FileErrorReason(moved ? GetLastError() : error));
        }
        TourSeekEnd(item->file.get());
        item->path = target;
        item->name = path::FileStem(target);
        tour->pathStem = path::WithoutExtension(target);
        tour->state.path = target;
    }
    tour->timeMarks = 0;
    unlist();
    tour->item = item;
    catalogue.InsertItem(tour->ownedItem.release(), true);

    std::unique_ptr<ImportRun> run = format->reader(std::move(tour), file);
    if (!run) {
        CloseHandle(source);
        auto guard = item->Lock();
        item->file.Close();
        if (replaces) {
            DeleteFileW(writePath.c_str());
            ReadTourHeader(item, false);
        }
        return false;
    }
    run->source_ = source;
    run->replaces_ = replaces;
    run->writePath_ = writePath;
    return StartImportRun(std::move(run), format->progressText);
}

void SetImportTargetReleaseHook(std::function<void(const std::wstring &)> hook)
{
    TargetReleaseHook() = std::move(hook);
}

void SetImportedListHook(std::function<void(const std::wstring &)> hook)
{
    ImportedListHookSlot &slot = ImportedListHook();
    std::lock_guard<std::mutex> guard(slot.lock);
    slot.hook = std::move(hook);
}

void RegisterImporters()
{
    for (const FileFormat &format : FileFormats())
        RegisterImporter(format.extension, [](const std::wstring &file) { StartImport(file); });
}

void AbortImports(bool quiet)
{
    Running &r = RunningImportsList();
    std::lock_guard<std::mutex> guard(r.lock);
    for (ImportRun *run : r.runs)
        run->Cancel(quiet);
}

std::vector<std::wstring> ImportTargets()
{
    Running &r = RunningImportsList();
    std::lock_guard<std::mutex> guard(r.lock);
    std::vector<std::wstring> targets;
    for (ImportRun *run : r.runs)
        targets.push_back(run->TargetPath());
    return targets;
}

int RunningImports()
{
    Running &r = RunningImportsList();
    std::lock_guard<std::mutex> guard(r.lock);
    return static_cast<int>(r.runs.size());
}

bool WaitForImports(DWORD timeoutMs)
{
    HANDLE idle = RunningImportsList().idle;
    // A quit met while waiting belongs to the caller's message loop: it is posted again at
    // the end instead of being dispatched and lost.
    bool quit = false;
    WPARAM quitCode = 0;
    auto pump = [&] {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    };
    const ULONGLONG start = GetTickCount64();
    bool ended = true;
    for (;;) {
        const ULONGLONG spent = GetTickCount64() - start;
        if (timeoutMs != INFINITE && spent >= timeoutMs) {
            ended = WaitForSingleObject(idle, 0) == WAIT_OBJECT_0;
            break;
        }
        DWORD r = MsgWaitForMultipleObjects(1, &idle, FALSE,
                                            timeoutMs == INFINITE ? INFINITE : static_cast<DWORD>(timeoutMs - spent),
                                            QS_ALLINPUT);
        if (r == WAIT_OBJECT_0)
            break;
        pump();
    }
    // Let the progress windows see their close messages.
    if (ended)
        pump();
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
    return ended;
}

void RefuseNewImports(bool refuse)
{
    ImportsRefused() = refuse;
}

bool NewImportsRefused()
{
    return ImportsRefused();
}

std::wstring ImportWritePath(const std::wstring &targetPath)
{
    return targetPath + L".part";
}

std::wstring FileErrorReason(DWORD error)
{
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return LoadText(IDS_REASON_IN_USE);
    case ERROR_ACCESS_DENIED:
        return LoadText(IDS_REASON_ACCESS_DENIED);
    case ERROR_WRITE_PROTECT:
        return LoadText(IDS_REASON_READ_ONLY);
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return LoadText(IDS_REASON_NOT_FOUND);
    default:
        return ui::FormatText(LoadText(IDS_REASON_ERROR).c_str(), static_cast<unsigned long>(error));
    }
}
