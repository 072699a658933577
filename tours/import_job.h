// The import job: which importer a file goes to, its target cache list, the reader thread
// every importer runs on, and the end of an import (counts message, kept flag, closing the
// target, the "TourImportFinished" event).
//
// An import is started on the user-interface thread; its reader thread runs the parser and
// writes the target under the item's lock. Imports may overlap; each keeps its own state.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tours/tour_types.h"

class OpenTour;
class TOURMAP;
class XmlParser;
struct QueuedWaypoint;
struct ProgressWindow;

// Chunk sizes the readers feed their parsers with.
constexpr uint32_t kGpxChunkBytes = 300000;
constexpr uint32_t kKmlChunkBytes = 131072;

// Base of the four importers. A derived importer implements Read(), which runs on the
// reader thread and uses the helpers below; the base does the rest.
class ImportRun {
public:
    ImportRun(std::unique_ptr<OpenTour> target, std::wstring sourcePath);
    ImportRun(const ImportRun &) = delete;
    ImportRun &operator=(const ImportRun &) = delete;
    virtual ~ImportRun();

    const std::wstring &SourcePath() const { return sourcePath_; }
    const std::wstring &TargetPath() const;
    // Asks the reader to stop at the next chunk or line; the import then ends as usual. A
    // read that does not return (a stalled share or pipe) is left behind.
    void Cancel(bool quiet);

    int32_t trackPoints = 0;
    int32_t waypoints = 0;
    uint64_t fileSize = 0;

protected:
    // The reader thread's work: read the source and write the target.
    virtual void Read() = 0;

    // Reads up to `bytes` from the source at its current position: the count read, 0 at
    // the end, -1 on a read error.
    // A read left behind by a cancel counts as an error.
    int64_t ReadSource(void *buffer, uint32_t bytes);
    bool RewindSource();
    bool Cancelled() const { return cancelled_; }

    // Feeds the source from where it stands to the parser in chunks, the last call marked
    // final. A read error ends the file there: the parser then says whether it was whole.
    enum class FeedEnd { Done, Failed, Cancelled };
    FeedEnd FeedSource(XmlParser &parser, uint32_t chunkBytes);

    // Moves the progress bar to done × 100 / fileSize percent.
    void Progress(uint64_t done);

    // Why nothing was read from a source that held no point this kind understands (said
    // when the import replaces a list and keeps it); empty for the general reason.
    virtual std::wstring NothingReadReason() { return {}; }
    // Set by a reader that has already said why the file could not be read.
    void ErrorSaid() { errorSaid_ = true; }

    OpenTour &Target() { return *target_; }
    TOURMAP *TargetItem();

    // Appends a waypoint: the point record as source record (written at once), a PoiExtra
    // for the symbol, then the name and description when either is not empty. pointFlags
    // are added to the point number (with kPointPoiExtra at least). Returns the point's file
    // offset, or -1 when nothing was written. A failed write also stops the reader.
    int64_t WriteWaypoint(const TourPointRecord &record, uint32_t pointFlags, std::wstring_view symbol,
                          std::wstring_view name, std::wstring_view description);
    // The same, on a writer thread of the run while the reader parses on: the waypoints are
    // written in the order given, each as WriteWaypoint writes it, and counted in
    // `waypoints` once written. The reader drains them before it writes anything itself.
    void QueueWaypoint(const TourPointRecord &record, uint32_t pointFlags, std::wstring_view symbol,
                       std::wstring_view name, std::wstring_view description);
    // The same, taking the texts: the strings handed in come back holding others' left-overs.
    void QueueWaypointTexts(const TourPointRecord &record, uint32_t pointFlags, std::wstring &symbol,
                            std::wstring &name, std::wstring &description);
    void DrainWaypoints();

private:
    friend bool StartImportRun(std::unique_ptr<ImportRun> run, const wchar_t *progressText);
    friend bool StartImport(const std::wstring &path);
    static DWORD WINAPI ThreadMain(void *parameter);
    void Finish();
    // The end of an import that writes a list beside the one it replaces: the new list
    // takes the old one's place, or the old one stays as it was and the reason is said.
    void ReplaceOrKeep();
    bool SourceIsLocalFile() const;
    bool OpenSourceReads();
    void CloseSource();
    std::wstring WhyNothingWasRead();
    void StopWriter();
    void HandOverWaypoints();
    bool WaitForRead();
    FeedEnd FeedChunks(XmlParser &parser, uint32_t chunkBytes);
    bool StartWriter();
    QueuedWaypoint &NextQueuedWaypoint();
    void QueuedWaypointFilled();
    void WriteWaypoints(const QueuedWaypoint *batch, size_t count);
    static DWORD WINAPI WriterMain(void *parameter);

    std::unique_ptr<OpenTour> target_;
    std::wstring sourcePath_;
    std::wstring targetPath_;
    HANDLE source_ = INVALID_HANDLE_VALUE;
    // The reads of the source run on a thread of their own that a cancel can leave behind
    // (but for a file on a local fixed disk).
    std::shared_ptr<struct SourceReads> reads_;
    HANDLE cancelEvent_ = nullptr;
    // Where the list is written when it replaces an existing one (empty: written in place).
    std::wstring writePath_;
    bool replaces_ = false;
    bool errorSaid_ = false;
    bool readAhead_ = false;  // inside FeedSource
    // The queued waypoints: the batch being filled (reader) and those handed to the writer.
    std::unique_ptr<struct WaypointWrites> writes_;
    std::shared_ptr<ProgressWindow> progress_;
    uint32_t shownPercent_ = 0xFFFFFFFF;
    bool writeFailed_ = false;  // the thread that writes the waypoints
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> quiet_{false};
};

// Opens the source (for reading, not shared), the progress window with the text and starts
// the reader thread at the lowest priority; the run then owns itself. When the source cannot
// be opened a message names it, the target is closed (it stays, empty) and false returned.
bool StartImportRun(std::unique_ptr<ImportRun> run, const wchar_t *progressText);

// The readers of the format table's rows (each in its own file).
std::unique_ptr<ImportRun> NewGpxImport(std::unique_ptr<OpenTour> target, const std::wstring &source);
std::unique_ptr<ImportRun> NewKmlImport(std::unique_ptr<OpenTour> target, const std::wstring &source);
std::unique_ptr<ImportRun> NewLocImport(std::unique_ptr<OpenTour> target, const std::wstring &source);
std::unique_ptr<ImportRun> NewTxtImport(std::unique_ptr<OpenTour> target, const std::wstring &source);

// The symbol text of a waypoint as tour files store it: at most 32 characters, 8-bit.
std::string SymbolText(std::wstring_view symbol);

// ---- the job ------------------------------------------------------------------------

struct ImportJob {
    HANDLE finishedEvent = nullptr;  // "TourImportFinished", auto-reset
    uint32_t filterIndex = 1;
};
ImportJob &GetImportJob();

// Command "Import": the open-file dialog, then StartImport for each chosen file.
void ImportFiles(HWND owner);

// Target rules and start of the importer for one file of a kind of the format table; false
// when nothing was started.
bool StartImport(const std::wstring &path);

// Puts StartImport into the program's import entry for every row of the format table.
void RegisterImporters();

// Stops every running import; each then ends as usual. Quiet (at exit): without the counts
// message, which would keep the reader waiting for a click.
void AbortImports(bool quiet = false);

// Called with the target list's path when an import has ended with its list closed and kept
// (on the reader thread) and when a cache list file was registered as it stands (on the
// caller's); the list then becomes the selected one. Not called for imports stopped at exit.
void SetImportedListHook(std::function<void(const std::wstring &targetPath)> hook);

// Called on the caller's thread before an import checks the list it would replace: the
// program's own reads of that list stop, so that they do not hold its file.
void SetImportTargetReleaseHook(std::function<void(const std::wstring &targetPath)> hook);

// Number of imports whose reader threads have not ended.
int RunningImports();

// The target paths of the imports whose reader threads have not ended. A target's catalogue
// item must not be removed, moved or renamed while its path is listed here. Any thread.
std::vector<std::wstring> ImportTargets();

// Waits (handling this thread's messages) until no import runs; false on time-out.
bool WaitForImports(DWORD timeoutMs);

// Set by the main window when the program exits: StartImport then starts nothing, since the
// exit waits for the imports it has stopped while it handles messages (a file handed over
// meanwhile would start one that nobody stops). Any thread.
void RefuseNewImports(bool refuse);
bool NewImportsRefused();

// Whether QueueWaypoint writes on a thread of its own (the default) or at once; for tests
// that compare the two.
void SetImportWriteOverlap(bool on);

// The file beside a list that an import writes before it replaces the list.
std::wstring ImportWritePath(const std::wstring &targetPath);

// Why a file cannot be used, for a message: the reason text for a Win32 error code.
std::wstring FileErrorReason(DWORD error);
