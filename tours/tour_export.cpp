#include "tours/tour_export.h"

#include <windows.h>

#include <algorithm>

#include "base/code_page.h"
#include "base/message.h"
#include "base/resource_instance.h"
#include "geo/poi_types.h"
#include "resources/resource_ids.h"
#include "tours/export_run.h"
#include "tours/open_tour.h"
#include "tours/tour_format.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

namespace {

// A POI text is read whole; the block's length and the file's end bound it.
constexpr uint32_t kWholeText = 0x7FFFFFFF;

ExportWriteHook &WriteHook()
{
    static ExportWriteHook hook;
    return hook;
}

bool WriteAll(void *handle, const std::string &data)
{
    if (WriteHook())
        return WriteHook()(handle, data.data(), data.size());
    size_t done = 0;
    while (done < data.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 20));
        DWORD put = 0;
        if (!WriteFile(static_cast<HANDLE>(handle), data.data() + done, chunk, &put, nullptr) ||
            put == 0)
            return false;
        done += put;
    }
    return true;
}

void *CreateOutput(const std::wstring &path)
{
    return CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

void ReportWriteError(const std::wstring &path)
{
    ui::ShowMessage(IDS_WRITE_ERROR, IDS_TOUR_EXPORT, MB_OK | MB_ICONERROR, path.c_str());
}

void ReportCount(int32_t count, const std::wstring &path)
{
    ui::ShowMessage(IDS_EXPORT_COUNT, IDS_TOUR_EXPORT, MB_OK, static_cast<long>(count), path.c_str());
}

// The end of every writer: the file closed, then the failure or (unless quiet) the count.
void CloseAndReport(FileHandle &file, bool writeFailed, bool showMessage, int32_t count, const std::wstring &path)
{
    file.Close();
    if (writeFailed)
        ReportWriteError(path);
    else if (showMessage)
        ReportCount(count, path);
}

// The wait cursor while a writer walks the tour.
class WaitCursor {
public:
    WaitCursor() { SetCursor(LoadCursorW(nullptr, IDC_WAIT)); }
    ~WaitCursor() { SetCursor(LoadCursorW(nullptr, IDC_ARROW)); }
};

std::wstring FromCodePage(const std::string &text)
{
    if (text.empty())
        return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    std::wstring out(static_cast<size_t>(std::max(n, 0)), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The symbol name a writer gives a POI: its own name for a named symbol, the table's name of
// the code, or the generic name for codes the table does not know. None for a time mark.
std::string SymbolNameOf(const int32_t *words, uint32_t version)
{
    const uint32_t number = static_cast<uint32_t>(words[0]) & kSymbolNumberMask;
    if (number == kSymbolDatemark)
        return {};
    if (number == kSymbolNamed)
        return PoiSymbolName(words, version);
    const char *name = TypeName(number);
    return name ? name : kDefaultSymbolName;
}

// The time word of a time mark's PoiExtra.
TourTime DatemarkTime(const int32_t *words, uint32_t version)
{
    const uint32_t symbol = static_cast<uint32_t>(words[0]);
    int index = 1;
    if (version >= 6)
        index += ((symbol & kSymbolHasName) ? 1 : 0) + ((symbol & kSymbolHasNote) ? 1 : 0);
    return static_cast<TourTime>(words[index]);
}

// The name and description of the POI whose point record is at pointOffset.
void ReadWaypointTexts(void *handle, int32_t pointOffset, const int32_t *words, uint32_t version,
                  std::wstring &name, std::wstring &description)
{
    const uint32_t symbol = static_cast<uint32_t>(words[0]);
    const int ni = PoiNameOffsetIndex(symbol, version);
    const int di = PoiNoteOffsetIndex(symbol, version);
    if (ni > 0 && words[ni] != 0)
        name = ReadTextBlock(handle, static_cast<int64_t>(pointOffset) + words[ni], kWholeText);
    if (di > 0 && words[di] != 0)
        description =
            ReadTextBlock(handle, static_cast<int64_t>(pointOffset) + words[di], kWholeText);
}

// Altitude of a point in centimetres: files before version 7 hold whole metres.
int32_t AltitudeOf(const int32_t *record, uint32_t version)
{
    if (version >= 7)
        return record[3];
    const int64_t cm = static_cast<int64_t>(record[3]) * 100;
    return static_cast<int32_t>(std::clamp<int64_t>(cm, INT32_MIN, INT32_MAX));
}

ExportTrackPoint TrackPointOf(const int32_t *record, uint32_t version)
{
    const TourPointRecord p = PointFromWords(record);
    ExportTrackPoint t;
    t.latitude = UnitsToDegrees(p.latitude);
    t.longitude = UnitsToDegrees(p.longitude);
    t.altitude = AltitudeOf(record, version);
    t.speed = p.speedFixSats & 0xFFFF;
    t.fixMode = static_cast<int>((p.speedFixSats >> 16) & 0xFF);
    t.satellites = static_cast<int>(p.speedFixSats >> 24);
    t.time = p.time;
    if (version < 7) {
        // Older points have speed in whole km/h and no time word: what follows them in the
        // file is the next record, not a time.
        t.speed *= 10;
        t.time = kNoPointTime;
    }
    return t;
}

// The recorder keeps the last points in its buffer; an export of the tour being recorded
// writes them to the file first, so that it holds every point recorded so far.
void WriteOutRecording(TOURMAP *tour)
{
    OpenTour *open = CurrentOpenTour();
    if (open && open->item == tour && tour->file.valid())
        WriteOutPoints(*open);
}

// A point of the track line: not a stand-alone point and without a waypoint part. A point
// that was turned into a POI is reported as its copy and stays part of the line.
bool IsTrackPoint(int32_t word0)
{
    if (word0 == kTagPoiCopy)
        return true;
    return !(static_cast<uint32_t>(word0) & (kPointIsolated | kPointPoiExtra));
}

SYSTEMTIME ToSystemTime(TourTime time)
{
    const TourCalendar c = TourTimeToCalendar(time);
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(c.year);
    t.wMonth = static_cast<WORD>(c.month);
    t.wDay = static_cast<WORD>(c.day);
    t.wHour = static_cast<WORD>(c.hour);
    t.wMinute = static_cast<WORD>(c.minute);
    t.wSecond = static_cast<WORD>(c.second);
    return t;
}

TourTime FromSystemTime(const SYSTEMTIME &t)
{
    if (t.wYear < 1980)
        return 0;  // the first hours of the count east of Greenwich
    return TourTimeFromCalendar(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// Whether the UTC time shows as that local time on the clock of the zone.
bool ShowsAs(const TIME_ZONE_INFORMATION &zone, int64_t utc, TourTime local)
{
    if (utc < 0 || utc > static_cast<int64_t>(0xFFFFFFFEu))
        return false;
    const SYSTEMTIME u = ToSystemTime(static_cast<TourTime>(utc));
    SYSTEMTIME wall{};
    return SystemTimeToTzSpecificLocalTime(&zone, &u, &wall) && FromSystemTime(wall) == local;
}

}  // namespace

TourTime LocalToUtc(TourTime local, TourTime notBefore)
{
    if (local == kNoPointTime)
        return local;
    const SYSTEMTIME wall = ToSystemTime(local);
    // The rule of the year is read from the registry: not for every point of an export, but
    // anew after a second, so that a zone the user changed is soon followed.
    thread_local struct {
        int year = -1;
        ULONGLONG read = 0;
        bool found = false;
        TIME_ZONE_INFORMATION zone{};
    } rule;
    const ULONGLONG now = GetTickCount64();
    if (rule.year != wall.wYear || now - rule.read > 1000) {
        rule.year = wall.wYear;
        rule.read = now;
        rule.found = GetTimeZoneInformationForYear(wall.wYear, nullptr, &rule.zone) != 0;
    }
    const TIME_ZONE_INFORMATION &zone = rule.zone;
    SYSTEMTIME utc{};
    if (!rule.found || !TzSpecificLocalTimeToSystemTime(&zone, &wall, &utc))
        return local;
    const int64_t found = FromSystemTime(utc);
    // The hour the clocks go back shows twice: the other reading lies one change of the
    // clock (the difference of the two biases) before or after the one found.
    const int64_t shift = static_cast<int64_t>(zone.StandardBias - zone.DaylightBias) * 60;
    int64_t earlier = found, later = found;
    if (shift != 0) {
        for (const int64_t other : {found - shift, found + shift}) {
            if (!ShowsAs(zone, other, local))
                continue;
            earlier = std::min(earlier, other);
            later = std::max(later, other);
        }
    }
    // Along a recording time goes forward: the earlier reading unless it would step back.
    return static_cast<TourTime>(earlier < static_cast<int64_t>(notBefore) ? later : earlier);
}

namespace {

std::wstring TourName(const TOURMAP *tour)
{
    return tour ? tour->name : std::wstring();
}

}  // namespace

void SetExportWriteHook(ExportWriteHook hook)
{
    WriteHook() = std::move(hook);
}

// ---- XML writers ------------------------------------------------------------------

TourParserKMLExport::TourParserKMLExport(const std::wstring &folder, TOURMAP *tour, bool quiet)
    : TourParserKMLExport(folder, tour, quiet, L".KML")
{
    Run();
}

TourParserKMLExport::TourParserKMLExport(const std::wstring &folder, TOURMAP *tour, bool quiet,
                                         const wchar_t *extension)
    : TourParser_base(tour)
{
    showMessage = quiet ? 0 : 1;
    pass = 1;
    if (!tour) {
        createFailed_ = true;  // nothing to export, nothing created
        return;
    }
    outputPath_ = ExportFilePath(folder, tour->path, extension);
    file.reset(CreateOutput(outputPath_));
    if (!file.valid()) {
        createFailed_ = true;
        ReportWriteError(outputPath_);
    }
}

TourParserKMLExport::~TourParserKMLExport()
{
    Finish();
}

void TourParserKMLExport::Run()
{
    if (Failed())
        return;
    WriteOutRecording(item);
    Put(Head());
    Flush();
    WaitCursor wait;
    pass = 2;
    recorded_.clear();
    recording_ = 0;
    Walk(this);
    // Imports write a list anew, so a recording after a recorded one is recorded too (one
    // continued within ten minutes of the last mark has no mark of its own).
    for (size_t i = 1; i < recorded_.size(); ++i)
        if (recorded_[i - 1])
            recorded_[i] = true;
    pass = 1;
    recording_ = 0;
    recordingUtc_ = 0;
    Walk(this);
    if (HasTrack() && !Failed()) {
        pass = 0;
        recording_ = 0;
        recordingStarted_ = false;
        recordingUtc_ = 0;
        Walk(this);
        if (trackOpen_)
            Put(TrackEnd());
        trackOpen_ = false;
        Flush();
    }
}

void TourParserKMLExport::Finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (createFailed_)
        return;
    Put(Tail());
    Flush();
    CloseAndReport(file, writeFailed_, showMessage, count, outputPath_);
}

void TourParserKMLExport::Put(const std::string &text)
{
    buffer += text;
}

void TourParserKMLExport::Flush()
{
    if (!buffer.empty() && !writeFailed_ && file.valid() && !WriteAll(file.get(), buffer)) {
        writeFailed_ = true;
        running = 0;  // nothing more can reach the file
    }
    buffer.clear();
}

void TourParserKMLExport::OnRecordingStart(const int32_t *)
{
    ++recording_;
    recordingStarted_ = true;
    recordingUtc_ = 0;
    if (pass == 2)
        recorded_.push_back(false);
}

// A recording from the receiver writes a FixInfo before a new tour's first point and a
// TimeMark every ten minutes; an import target writes neither.
void TourParserKMLExport::OnTimeMark(const int32_t *)
{
    if (pass == 2 && !recorded_.empty())
        recorded_.back() = true;
}

void TourParserKMLExport::OnFixInfo(const int32_t *)
{
    if (pass == 2 && !recorded_.empty())
        recorded_.back() = true;
}

TourTime TourParserKMLExport::RecordingUtc(TourTime local)
{
    const TourTime utc = LocalToUtc(local, recordingUtc_);
    if (utc != kNoPointTime)
        recordingUtc_ = std::max(recordingUtc_, utc);
    return utc;
}

bool TourParserKMLExport::InRecordedRecording() const
{
    // Points before any recording start belong to no import either.
    return recording_ == 0 || recording_ > recorded_.size() || recorded_[recording_ - 1];
}

void TourParserKMLExport::OnPoint(const int32_t *record)
{
    if (pass == 2)
        return;
    if (pass == 0) {
        WriteTrackPoint(record);
        return;
    }
    const TourPointRecord p = PointFromWords(record);
    lastLongitude = UnitsToDegrees(p.longitude);
    lastLatitude = UnitsToDegrees(p.latitude);
    lastAltitude = AltitudeOf(record, version);
    lastTime_ = TrackPointOf(record, version).time;
    // Local times move the recording's clock on, so that a time mark after them resolves
    // the repeated autumn hour as they did.
    if (lastTime_ != kNoPointTime && (IsTrackPoint(record[0]) || InRecordedRecording()))
        RecordingUtc(lastTime_);
}

void TourParserKMLExport::WriteTrackPoint(const int32_t *record)
{
    if (!IsTrackPoint(record[0]))
        return;
    if (!trackOpen_) {
        Put(TrackStart());
        trackOpen_ = true;
    } else if (recordingStarted_ || (record[0] != kTagPoiCopy &&
                                     (static_cast<uint32_t>(record[0]) & kPointSegmentStart))) {
        // A new recording is not joined to the one before: days apart, no straight line.
        Put(SegmentBreak());
    }
    recordingStarted_ = false;
    ExportTrackPoint point = TrackPointOf(record, version);
    // Track points carry the program's clock: recorded from the receiver, or given the
    // import's clock or the times of our own text files by the importers.
    point.time = RecordingUtc(point.time);
    Put(TrackPoint(point));
    ++count;
    if (bufferSize - static_cast<int64_t>(buffer.size()) <= TrackFlushMargin())
        Flush();
}

int TourParserKMLExport::OnPoi(const int32_t *words)
{
    const int used = TourParser_base::OnPoi(words);
    if (pass != 1 || version < 6)
        return used;
    ExportWaypoint w;
    w.latitude = lastLatitude;
    w.longitude = lastLongitude;
    w.altitude = lastAltitude;
    const uint32_t number = static_cast<uint32_t>(words[0]) & kSymbolNumberMask;
    if (number == kSymbolDatemark) {
        w.datemark = true;
        w.markClock = DatemarkTime(words, version);
        // A recorded mark has the local clock's time. An import gives the mark its own clock
        // and keeps the time the file named, in UTC, as the point's time.
        if (InRecordedRecording())
            w.markTime = RecordingUtc(w.markClock);
        else
            w.markTime = lastTime_ != kNoPointTime ? lastTime_ : LocalToUtc(w.markClock);
    }
    w.symbol = FromCodePage(SymbolNameOf(words, version));
    ReadWaypointTexts(WalkHandle(), recordOffset, words, version, w.name, w.description);
    Put(Waypoint(w));
    ++count;
    Flush();
    return used;
}

std::string TourParserKMLExport::Head()
{
    return KmlHead(LoadText(IDS_APP_NAME), TourName(item), GetTourNote(item));
}

std::string TourParserKMLExport::Waypoint(const ExportWaypoint &waypoint)
{
    return KmlWaypoint(waypoint);
}

std::string TourParserKMLExport::Tail()
{
    return kKmlTail;
}

std::string TourParserKMLExport::TrackStart()
{
    return KmlTrackStart(TourName(item));
}

std::string TourParserKMLExport::SegmentBreak()
{
    return kKmlTrackEnd + KmlTrackStart(TourName(item));
}

std::string TourParserKMLExport::TrackPoint(const ExportTrackPoint &point)
{
    return KmlTrackPoint(point);
}

std::string TourParserKMLExport::TrackEnd()
{
    return kKmlTrackEnd;
}

// ---- GPX --------------------------------------------------------------------------

TourParserGPXExport::TourParserGPXExport(const std::wstring &folder, TOURMAP *tour)
    : TourParserKMLExport(folder, tour, false, L".GPX"),
      version_(GetExportOptions().gpxVersion == '0' ? '0' : '1'),
      speedTag_(GetExportOptions().speedTag != 0)
{
    Run();
}

TourParserGPXExport::~TourParserGPXExport()
{
    Finish();
}

std::string TourParserGPXExport::Head()
{
    return GpxHead(version_, TourName(item), GetTourNote(item));
}

std::string TourParserGPXExport::Waypoint(const ExportWaypoint &waypoint)
{
    return GpxWaypoint(waypoint);
}

std::string TourParserGPXExport::Tail()
{
    return kGpxTail;
}

std::string TourParserGPXExport::TrackStart()
{
    return GpxTrackStart(TourName(item)) + kGpxSegmentStart;
}

std::string TourParserGPXExport::SegmentBreak()
{
    return std::string(kGpxSegmentEnd) + kGpxSegmentStart;
}

std::string TourParserGPXExport::TrackPoint(const ExportTrackPoint &point)
{
    return GpxTrackPoint(point, version_, speedTag_);
}

std::string TourParserGPXExport::TrackEnd()
{
    return std::string(kGpxSegmentEnd) + kGpxTrackEnd;
}

// ---- LOC --------------------------------------------------------------------------

TourParserLOCExport::TourParserLOCExport(const std::wstring &folder, TOURMAP *tour)
    : TourParserKMLExport(folder, tour, false, L".LOC")
{
    Run();
}

TourParserLOCExport::~TourParserLOCExport()
{
    Finish();
}

std::string TourParserLOCExport::Head()
{
    return LocHead();
}

std::string TourParserLOCExport::Waypoint(const ExportWaypoint &waypoint)
{
    return LocWaypoint(waypoint);
}

std::string TourParserLOCExport::Tail()
{
    return kLocTail;
}

// ---- TXT --------------------------------------------------------------------------

TourParserExport::TourParserExport(const std::wstring &folder, TOURMAP *tour, bool quiet)
    : TourParser_base(tour)
{
    showMessage = quiet ? 0 : 1;
    if (!tour) {
        createFailed_ = true;
        return;
    }
    outputPath_ = ExportFilePath(folder, tour->path, L".TXT");
    file.reset(CreateOutput(outputPath_));
    if (!file.valid()) {
        createFailed_ = true;
        ReportWriteError(outputPath_);
        return;
    }
    WriteOutRecording(tour);
    buffer = TxtHead(NarrowText(tour->name, CP_ACP), NarrowText(tour->dateText, CP_ACP));
    Flush();
    WaitCursor wait;
    Walk(this);
    buffer += kTxtTail;
    Flush();
}

TourParserExport::~TourParserExport()
{
    if (createFailed_)
        return;
    Flush();
    CloseAndReport(file, writeFailed_, showMessage, count, outputPath_);
}

void TourParserExport::Flush()
{
    if (!buffer.empty() && !writeFailed_ && file.valid() && !WriteAll(file.get(), buffer)) {
        writeFailed_ = true;
        running = 0;
    }
    buffer.clear();
}

void TourParserExport::OnPoint(const int32_t *record)
{
    // The POI part of a waypoint follows on the same line.
    const bool waypoint = record[0] != kTagPoiCopy && (static_cast<uint32_t>(record[0]) & kPointPoiExtra) != 0;
    buffer += TxtPoint(TrackPointOf(record, version), waypoint);
    ++count;
    if (bufferSize - static_cast<int64_t>(buffer.size()) <= 256)
        Flush();
}

int TourParserExport::OnPoi(const int32_t *words)
{
    const int used = TourParser_base::OnPoi(words);
    std::wstring name, description;
    if (version >= 6)
        ReadWaypointTexts(WalkHandle(), recordOffset, words, version, name, description);
    buffer += TxtPoiPart(SymbolNameOf(words, version), NarrowText(name, CP_ACP), NarrowText(description, CP_ACP));
    if (bufferSize - static_cast<int64_t>(buffer.size()) <= 256)
        Flush();
    return used;
}

// ---- folder export ----------------------------------------------------------------

void ExportTourTree(const std::wstring &targetRoot, const std::wstring &sourceRoot, TOURMAP *tour,
                    bool gpx, bool kml, bool txt)
{
    if (!tour)
        return;
    const std::wstring folder = ExportTreeFolder(targetRoot, sourceRoot, tour->path);
    CreateFolders(folder);
    if (gpx)
        TourParserGPXExport writer(folder, tour);
    if (kml)
        TourParserKMLExport writer(folder, tour, true);
    if (txt)
        TourParserExport writer(folder, tour, true);
}
