// GPX import: the reader thread feeds the file to the GPX reader in chunks and writes each
// waypoint into the target cache list as soon as it ends.
#include <windows.h>

#include <string>

#include "base/message.h"
#include "tours/gpx_reader.h"
#include "tours/import_job.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"

namespace {

// Joins the two ends of an import: as an ImportRun it feeds the source to the parser, and as the
// GpxSink of the reader it receives the waypoints and the file's description while the feeding is
// still going on.
class GpxImport final : public ImportRun, private GpxSink {
public:
    GpxImport(std::unique_ptr<OpenTour> target, const std::wstring &source)
        : ImportRun(std::move(target), source)
    {
    }

private:
    void Read() override
    {
        // The current time serves waypoints that come before any time in the file; after that the
        // reader carries the last time it read forward.
        GpxReader reader(*this, CurrentTourTime());
        // Set only while the local reader exists, since TakeWaypoint asks it for the position.
        reader_ = &reader;
        if (FeedSource(reader.Parser(), kGpxChunkBytes) == FeedEnd::Failed) {
            ReportError(reader);
            ErrorSaid();
        }
        reader_ = nullptr;
    }

    static void ReportError(const GpxReader &reader)
    {
        const GpxError e = reader.Error();
        ui::ShowMessageText(ui::FormatText(L"Error GPS file!\r\nLine=%d Column=%d, err=%d, %s", static_cast<int>(e.line),
                                           static_cast<int>(e.column), e.code, e.text.c_str()),
                            L"Tour Import", MB_OK | MB_ICONEXCLAMATION);
    }

    void Waypoint(const GpxWaypoint &w) override
    {
        // TakeWaypoint wants a waypoint it may change, so the constant one is copied.
        GpxWaypoint copy = w;
        TakeWaypoint(copy);
    }

    void TakeWaypoint(GpxWaypoint &w) override
    {
        // Traces each new longest description: lengths 10, 8 and 25 give output for 10 and 25.
        if (w.description.size() > maxDescLength_) {
            maxDescLength_ = w.description.size();
            const std::wstring line = L"TourGPXImport::end max len " + w.name + L"\r\n";
            OutputDebugStringW(line.c_str());
        }
        const TourPointRecord record = GpxPointRecord(w);
        QueueWaypointTexts(record, kPointPoiExtra | kPointIsolated, w.symbol, w.name, w.description);
        const int64_t at = reader_ ? reader_->ByteIndex() : -1;
        // A negative index means no known position and is not reported, as the cast would turn it
        // into a huge number.
        if (at >= 0)
            Progress(static_cast<uint64_t>(at));
    }

    void FileDescription(const std::wstring &text) override
    {
        // After the waypoints before it, which the writer may still hold.
        DrainWaypoints();
        if (TOURMAP *item = TargetItem())
            SetTourNote(item, text.c_str());
    }

    const GpxReader *reader_ = nullptr;
    size_t maxDescLength_ = 0;
};

}  // namespace

std::unique_ptr<ImportRun> NewGpxImport(std::unique_ptr<OpenTour> target, const std::wstring &source)
{
    return std::make_unique<GpxImport>(std::move(target), source);
}
