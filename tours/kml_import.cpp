// The KML importer: three passes of the reader over the file, writing into the target.
#include <windows.h>

#include <climits>
#include <string>

#include "base/message.h"
#include "base/resource_instance.h"
#include "resources/resource_ids.h"
#include "tours/import_job.h"
#include "tours/kml_reader.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"

namespace {

class KmlImport final : public ImportRun, private KmlSink {
public:
    using ImportRun::ImportRun;

private:
    void Read() override;
    std::wstring NothingReadReason() override;
    // The three passes, then the placemarks no line reached; stops early on an error or a cancel.
    void ReadPasses(KmlReader &reader);
    // Feeds the whole file to the reader; false on a parser error.
    bool RunPass(KmlReader &reader, int pass);

    KmlTextOffsets StoreTexts(std::wstring_view name, std::wstring_view description) override;
    void StoreTourNote(std::wstring_view note) override;
    bool WritePoi(const KmlPlacemark &placemark, uint32_t pointFlags) override;
    void Progress(uint64_t byteIndex) override { ImportRun::Progress(byteIndex); }
    TourTime Now() override { return CurrentTourTime(); }

    // Appends a text block whose link word is its own offset: the point it belongs to
    // is not written yet. 0 when the text is empty or could not be written.
    int64_t AppendText(int32_t tag, std::wstring_view text);

    int32_t outsideFolder_ = 0;
};

void KmlImport::Read()
{
    KmlReader reader(*this);
    ReadPasses(reader);
    // However the reading ended (a cancel in pass 3 too), the count is of the POIs written.
    waypoints = reader.Waypoints();
    outsideFolder_ = reader.PlacemarksOutsideFolder();
}

std::wstring KmlImport::NothingReadReason()
{
    return outsideFolder_ > 0 ? LoadText(IDS_REASON_KML_NO_FOLDER) : std::wstring();
}

void KmlImport::ReadPasses(KmlReader &reader)
{
    for (int pass = 1; pass <= 3 && !Cancelled(); ++pass) {
        if (RunPass(reader, pass))
            continue;
        if (Cancelled())
            return;
        ErrorSaid();
        if (pass == 1) {
            const KmlParseError e = reader.Error();
            ui::ShowMessageText(ui::FormatText(L"Error 0x%X, line %d, byte %d", e.code, static_cast<int>(e.line),
                                               static_cast<int>(e.byteIndex)),
                                L"KML Import", MB_OK);
            // A file cut short keeps the placemarks read before the cut (their texts are
            // written already), each at its own position, as the other kinds keep theirs.
            reader.WriteRemaining();
            return;
        }
        ui::ShowMessageText(L"Error KML file", LoadText(IDS_TOUR_IMPORT), MB_OK);
    }
    if (Cancelled())
        return;
    reader.WriteRemaining();
}

bool KmlImport::RunPass(KmlReader &reader, int pass)
{
    if ((pass > 1 && !RewindSource()) || !reader.BeginPass(pass))
        return false;
    return FeedSource(reader.Parser(), kKmlChunkBytes) == FeedEnd::Done;
}

int64_t KmlImport::AppendText(int32_t tag, std::wstring_view text)
{
    TOURMAP *item = TargetItem();
    if (text.empty() || !item)
        return 0;
    auto guard = item->Lock();
    void *handle = item->file.get();
    if (!item->file.valid())
        return 0;
    const int64_t at = TourFileSize(handle);
    // Offsets of texts are words in the file.
    if (at <= 0 || at > INT32_MAX)
        return 0;
    TourBytes block;
    AppendTextBlock(block, tag, static_cast<int32_t>(at), text);
    return TourAppend(handle, block) == at ? at : 0;
}

KmlTextOffsets KmlImport::StoreTexts(std::wstring_view name, std::wstring_view description)
{
    TOURMAP *item = TargetItem();
    if (!item)
        return {};
    auto guard = item->Lock();
    KmlTextOffsets offsets;
    offsets.name = AppendText(kTagDataBlock, name);
    offsets.description = AppendText(kTagNoteBlock, description);
    return offsets;
}

void KmlImport::StoreTourNote(std::wstring_view note)
{
    if (TOURMAP *item = TargetItem())
        SetTourNote(item, std::wstring(note).c_str());
}

bool KmlImport::WritePoi(const KmlPlacemark &placemark, uint32_t pointFlags)
{
    TOURMAP *item = TargetItem();
    if (!item)
        return false;
    // The point and its PoiExtra belong together: nothing may come between them.
    auto guard = item->Lock();
    const uint32_t extra = pointFlags & ~(kPointPoiExtra | kPointNumberMask);
    // The point and its PoiExtra in one write. The texts lie before the point: their offsets
    // relative to it are negative.
    auto trailer = [&placemark](int64_t pointOffset) {
        auto relative = [pointOffset](int64_t offset) {
            return offset == 0 ? 0 : static_cast<int32_t>(offset - pointOffset);
        };
        const std::vector<int32_t> words = BuildPoiExtra(SymbolText(placemark.symbol), 0, relative(placemark.nameOffset),
                                                         relative(placemark.descriptionOffset), CurrentTourTime());
        TourBytes out;
        PutWords(out, words.data(), words.size());
        return out;
    };
    return AppendPoint(Target(), placemark.point.longitude, placemark.point.latitude, placemark.point.altitude, 0,
                       true, extra, &placemark.point, true, trailer) != 0;
}

}  // namespace

std::unique_ptr<ImportRun> NewKmlImport(std::unique_ptr<OpenTour> target, const std::wstring &source)
{
    if (!target)
        return nullptr;
    return std::make_unique<KmlImport>(std::move(target), source);
}
