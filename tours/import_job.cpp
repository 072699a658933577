#include "tours/import_job.h"

#include <algorithm>
#include <atomic>
#include <mutex>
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

}  // namespace

// ---- ImportRun ------------------------------------------------------------------------

ImportRun::ImportRun(std::unique_ptr<OpenTour> target, std::wstring sourcePath)
    : target_(std::move(target)), sourcePath_(std::move(sourcePath))
{
    if (target_ && target_->item)
        targetPath_ = target_->item->path;
}

ImportRun::~ImportRun()
{
    if (source_ != INVALID_HANDLE_VALUE)
        CloseHandle(source_);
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
    DWORD got = 0;
    if (!ReadFile(source_, buffer, bytes, &got, nullptr))
        return -1;
    return got;
}

bool ImportRun::RewindSource()
{
    LARGE_INTEGER zero{};
    return SetFilePointerEx(source_, zero, nullptr, FILE_BEGIN) != FALSE;
}

ImportRun::FeedEnd ImportRun::FeedSource(XmlParser &parser, uint32_t chunkBytes)
{
    for (;;) {
        if (Cancelled())
            return FeedEnd::Cancelled;
        void *buffer = parser.Buffer(static_cast<int>(chunkBytes));
        if (!buffer)
            return FeedEnd::Failed;
        int64_t got = ReadSource(buffer, chunkBytes);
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
    const size_t extraAt = out.size();

    // The PoiExtra with its texts straight behind it: the same bytes as appending the
    // PoiExtra and then changing its texts, at a fraction of the calls.
    const std::vector<int32_t> words = BuildPoiExtra(SymbolText(symbol), 0, 0, 0, CurrentTourTime());
    PutWords(out, words.data(), words.size());
    const uint32_t version = item->formatVersion;
    const struct {
        int index;
        int32_t tag;
        std::wstring_view text;
    } texts[2] = {{PoiNameOffsetIndex(static_cast<uint32_t>(words[0]), version), kTagDataBlock, name},
                  {PoiNoteOffsetIndex(static_cast<uint32_t>(words[0]), version), kTagNoteBlock, description}};
    for (const auto &t : texts) {
        if (t.index < 0 || t.text.empty())
            continue;
        // Relative to the point, which stands 36 bytes before the PoiExtra.
        const int64_t relative = 36 + static_cast<int64_t>(out.size() - extraAt);
        if (pointOffset + relative > INT32_MAX)
            break;
        PatchWord(out, extraAt + 4 * static_cast<size_t>(t.index), static_cast<int32_t>(relative));
        AppendTextBlock(out, t.tag, static_cast<int32_t>(relative), t.text);
    }
    if (TourAppend(handle, out) < 0) {
        // Said once, and not while the list's lock is held.
        guard.unlock();
        ui::ShowMessage(IDS_WRITE_ERROR, IDS_TOUR_FILE, MB_OK | MB_ICONEXCLAMATION, item->path.c_str());
        return failed();
    }
    return pointOffset;
}

DWORD WINAPI ImportRun::ThreadMain(void *parameter)
{
    auto *run = static_cast<ImportRun *>(parameter);
    LARGE_INTEGER size{};
    if (GetFileSizeEx(run->source_, &size))
        run->fileSize = static_cast<uint64_t>(size.QuadPart);
    run->Read();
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

void ImportRun::Finish()
{
    if (progress_)
        CloseProgress(*progress_);
    if (source_ != INVALID_HANDLE_VALUE) {
        CloseHandle(source_);
        source_ = INVALID_HANDLE_VALUE;
    }
    // A list cut short (a failed write, its list gone) never reads as a complete import.
    const bool cutShort = writeFailed_ || !TargetItem();
    if (!quiet_)
        ui::ShowMessage(cutShort ? IDS_IMPORT_CUT_SHORT : IDS_IMPORT_COUNT, IDS_TOUR_IMPORT, MB_OK,
                        static_cast<long>(trackPoints), static_cast<long>(waypoints));
    std::wstring imported;
    if (TOURMAP *item = TargetItem()) {
        item->kept = 1;
        // The one sync of the import: CloseTour hands the file to the disk before closing it.
        CloseTour(*target_);
        imported = item->path;
    }
    target_.reset();
    if (!imported.empty())
        ReportImportedList(imported);
    SetEvent(GetImportJob().finishedEvent);
}

bool StartImportRun(std::unique_ptr<ImportRun> run, const wchar_t *progressText)
{
    if (!run || !run->target_)
        return false;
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
    if (format->bareNameStartsNothing && path::SameText(path::FileName(target), L".TUR"))
        return false;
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
    for (int type : {kItemTour, kItemCacheList})
        while (MAP *listed = catalogue.FindByPath(type, target))
            catalogue.RemoveItem(listed);

    // Every reader writes its list anew: an earlier import's file would otherwise be
    // continued and the caches listed twice.
    if (!ownList)
        DeleteFileW(target.c_str());
    const int colour = ownList ? kKeepColour : DefaultTrackColourIndex();
    std::unique_ptr<OpenTour> tour = OpenTourFile(nullptr, target, colour, kItemCacheList, &catalogue);
    if (!tour || !tour->item)
        return false;
    tour->timeMarks = 0;
    if (ownList) {
        ReportImportedList(target);  // registered; it becomes the selected list
        return true;
    }
    if (!tour->item->file.valid())
        return false;  // the open tour has reported the file it could not create

    TOURMAP *item = tour->item;
    std::unique_ptr<ImportRun> run = format->reader(std::move(tour), file);
    if (!run) {
        auto guard = item->Lock();
        item->file.Close();
        return false;
    }
    return StartImportRun(std::move(run), format->progressText);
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
