// The TXT importer: one point per line; lines with a symbol become POIs, the others track
// points of the target.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/code_page.h"
#include "geo/catalogue_path.h"
#include "tours/import_job.h"
#include "tours/import_units.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/txt_reader.h"

namespace {

constexpr uint32_t kTxtChunkBytes = 65536;
constexpr TourTime kNoTime = 0xFFFFFFFFu;
constexpr size_t kSymbolChars = 31;

// The time of a line that holds all six date and time fields and names a moment a tour
// time can hold; other lines' points have no time.
TourTime LineTime(const TxtLineFields &f)
{
    if (f.conversions < kTxtHasSecond)
        return kNoTime;
    if (f.year < 1980 || f.year > 2115 || f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31 || f.hour < 0 ||
        f.hour > 23 || f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 59)
        return kNoTime;
    return TourTimeFromCalendar(f.year, f.month, f.day, f.hour, f.minute, f.second);
}

class TxtImport final : public ImportRun {
public:
    using ImportRun::ImportRun;

private:
    void Read() override
    {
        StartRecording();
        TxtLineSplitter lines([this](std::string_view line, uint64_t consumed) { return Line(line, consumed); });
        std::vector<char> buffer(kTxtChunkBytes);
        bool whole = true;
        for (;;) {
            if (Cancelled()) {
                whole = false;
                break;
            }
            const int64_t got = ReadSource(buffer.data(), kTxtChunkBytes);
            if (got <= 0) {
                // A read error ends the import like the end of the file, after the lines read.
                break;
            }
            if (!lines.Feed(std::string_view(buffer.data(), static_cast<size_t>(got)))) {
                whole = false;
                break;
            }
        }
        if (whole)
            lines.Finish();
        WriteOutPoints(Target());
    }

    // Every import is a recording of its own in the target: RecordingStart and Version.
    void StartRecording()
    {
        TOURMAP *item = TargetItem();
        if (!item)
            return;
        auto guard = item->Lock();
        if (!item->file.valid())
            return;
        TourBytes bytes;
        AppendWordRecord(bytes, kTagRecordingStart, static_cast<int32_t>(CurrentTourTime()));
        AppendWordRecord(bytes, kTagVersion, static_cast<int32_t>(kWriterVersion));
        TourAppend(item->file.get(), bytes);
    }

    bool Line(std::string_view line, uint64_t consumed)
    {
        if (Cancelled())
            return false;
        if (fileSize > 0) {
            const uint32_t percent = static_cast<uint32_t>(std::min(consumed, fileSize) * 100 / fileSize);
            if (percent != lastPercent_) {
                lastPercent_ = percent;
                Progress(consumed);
            }
        }
        if (!line.empty() && line[0] == '#')
            return true;
        const TxtLineFields f = ReadTxtLine(line);
        const int n = f.conversions;
        if (n <= 0)
            return true;

        TourPointRecord record;
        record.latitude = DegreesToUnits(f.latitude);
        record.longitude = n >= 3 ? DegreesToUnits(f.longitude) : 0;
        // -1000 m, what the export writes for a point without altitude, is "no altitude".
        record.altitude = n >= 5 ? MetresToCentimetres(f.altitude) : kNoAltitude;
        // The speed word has 16 bits: higher speeds keep their low 16 bits.
        const uint32_t speed = n >= 7 ? static_cast<uint32_t>(RoundToInt64(f.speed * 10.0)) & 0xFFFFu : 0u;
        record.speedFixSats = speed | (3u << 16);
        record.time = LineTime(f);

        if (n >= kTxtHasPoi) {
            if (WritePoi(record, f)) {
                waypoints += 1;
                trackPoints += 1;
            }
        } else {
            trackPoints += AppendPoint(Target(), record.longitude, record.latitude, record.altitude,
                                       static_cast<int32_t>(speed), false, 0, &record, false);
        }
        return true;
    }

    bool WritePoi(const TourPointRecord &record, const TxtLineFields &f)
    {
        TOURMAP *item = TargetItem();
        if (!item)
            return false;
        // Point, PoiExtra and name belong together: nothing else may come between them.
        auto guard = item->Lock();
        if (!AppendPoint(Target(), record.longitude, record.latitude, record.altitude, 0, true, 0, &record, true))
            return false;
        const int64_t pointOffset = TourFileSize(item->file.get()) - 36;
        if (pointOffset < 0)
            return false;
        AppendPoiExtra(item, f.symbol.substr(0, kSymbolChars), 0, 0, 0, false);
        if (f.conversions >= kTxtHasNameField && !f.name.empty())
            ChangePoiTexts(item, static_cast<int32_t>(pointOffset), WideText(f.name, CP_ACP), L"");
        return true;
    }

    uint32_t lastPercent_ = 0;
};

}  // namespace

std::unique_ptr<ImportRun> NewTxtImport(std::unique_ptr<OpenTour> target, const std::wstring &source)
{
    if (!target || !target->item)
        return nullptr;
    // A file named only by its extension has no name for its list.
    if (path::SameText(path::FileName(target->item->path), L".TUR"))
        return nullptr;
    return std::make_unique<TxtImport>(std::move(target), source);
}
