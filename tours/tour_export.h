// Tour export: writers that walk a tour and write it as GPX, KML, LOC or TXT.
//
// Constructing a writer creates the output file (the folder, the tour file's name without
// folder and extension, and ".GPX", ".KML", ".LOC" or ".TXT"; an existing file is replaced),
// writes the head and walks the tour; destroying it writes the tail, closes the file and
// shows the count message (IDS_EXPORT_COUNT) unless quiet. An output file that
// cannot be created, or a write that fails, is reported with IDS_WRITE_ERROR instead (also when
// quiet); nothing is counted then.
//
// The XML writers write the waypoints in a first walk and then, in a second walk, the track:
// every point that is neither a stand-alone point nor carries a waypoint part. A tour without
// such points (a cache list) gets no track elements at all. The track gets a new segment (GPX)
// or line (KML) at each recording start and at each point with the segment-start flag. count
// holds every waypoint and track point written; the TXT writer counts every point.
//
// Times with a "Z" are UTC: the writers convert the program's local times with the time-zone
// rule of their own date (the time rule is in tours/tour_types.h). TXT writes stored times.
//
// Points of files before version 7 are written in the units of today's files (centimetres,
// 0.1 km/h) and without a time, which those files do not hold. An export of the tour being
// recorded first hands the recorder's buffered points to the file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geo/catalogue.h"
#include "tours/export_text.h"
#include "tours/tour_parser.h"

class TOURMAP;

// The XML writers' base, itself the KML writer.
class TourParserKMLExport : public TourParser_base {
public:
    TourParserKMLExport(const std::wstring &folder, TOURMAP *tour, bool quiet = false);
    ~TourParserKMLExport() override;

    void OnPoint(const int32_t *record) override;
    int OnPoi(const int32_t *words) override;
    void OnRecordingStart(const int32_t *words) override;
    void OnTimeMark(const int32_t *words) override;
    void OnFixInfo(const int32_t *words) override;

    // Whether creating or writing the output file failed (the failure was reported).
    bool Failed() const { return createFailed_ || writeFailed_; }
    const std::wstring &OutputPath() const { return outputPath_; }

    FileHandle file;
    int32_t pass = 1;  // 1: walk writing waypoints, 0: walk writing track points, 2: walk
                       // finding which recordings were recorded and which imported
    int32_t bufferSize = 4096;
    int32_t count = 0;
    double lastLongitude = 0.0;  // degrees
    double lastLatitude = 0.0;
    int32_t lastAltitude = 0;  // cm
    uint32_t showMessage = 1;
    std::string buffer;  // grows past bufferSize for a longer element; flushed below it

protected:
    // Creates the output file only; the most derived constructor calls Run().
    TourParserKMLExport(const std::wstring &folder, TOURMAP *tour, bool quiet,
                        const wchar_t *extension);
    // Head, the waypoint walk and the track walk.
    void Run();
    // Tail, flush, close and the message; once. Called by the most derived destructor.
    void Finish();

    virtual std::string Head();
    virtual std::string Waypoint(const ExportWaypoint &waypoint);
    virtual std::string Tail();
    // Track output; a writer without a track returns false from HasTrack.
    virtual bool HasTrack() const { return true; }
    virtual std::string TrackStart();
    virtual std::string SegmentBreak();
    virtual std::string TrackPoint(const ExportTrackPoint &point);
    virtual std::string TrackEnd();
    // Bytes left free in the buffer at which track points are written out.
    virtual int TrackFlushMargin() const { return 64; }

    // Appends to the buffer; Flush writes it out.
    void Put(const std::string &text);
    void Flush();

    std::wstring outputPath_;

private:
    void WriteTrackPoint(const int32_t *record);
    // Whether the recording being walked was recorded (its times are local).
    bool InRecordedRecording() const;
    // UTC of a local time of the recording being walked, never before the one before it.
    TourTime RecordingUtc(TourTime local);

    bool createFailed_ = false;
    bool writeFailed_ = false;
    bool finished_ = false;
    bool trackOpen_ = false;
    bool recordingStarted_ = false;  // a recording start since the last track point
    std::vector<bool> recorded_;     // per recording of the file, from the walk with pass 2
    size_t recording_ = 0;           // recordings started so far in this walk
    TourTime lastTime_ = kNoPointTime;  // time of the last point met (pass 1)
    TourTime recordingUtc_ = 0;         // the latest UTC time of this recording so far
};

class TourParserGPXExport : public TourParserKMLExport {
public:
    TourParserGPXExport(const std::wstring &folder, TOURMAP *tour);
    ~TourParserGPXExport() override;

protected:
    std::string Head() override;
    std::string Waypoint(const ExportWaypoint &waypoint) override;
    std::string Tail() override;
    std::string TrackStart() override;
    std::string SegmentBreak() override;
    std::string TrackPoint(const ExportTrackPoint &point) override;
    std::string TrackEnd() override;
    int TrackFlushMargin() const override { return 256; }


private:
    char version_;
    bool speedTag_;
};

class TourParserLOCExport : public TourParserKMLExport {
public:
    TourParserLOCExport(const std::wstring &folder, TOURMAP *tour);
    ~TourParserLOCExport() override;

protected:
    std::string Head() override;
    std::string Waypoint(const ExportWaypoint &waypoint) override;
    std::string Tail() override;
    bool HasTrack() const override { return false; }
};

// The TXT writer: one line per point, the texts of a POI appended to its point's line.
class TourParserExport : public TourParser_base {
public:
    TourParserExport(const std::wstring &folder, TOURMAP *tour, bool quiet = false);
    ~TourParserExport() override;

    void OnPoint(const int32_t *record) override;
    int OnPoi(const int32_t *words) override;

    bool Failed() const { return createFailed_ || writeFailed_; }
    const std::wstring &OutputPath() const { return outputPath_; }

    FileHandle file;
    int32_t bufferSize = 4096;
    std::string buffer;
    int32_t count = 0;
    uint32_t showMessage = 1;

private:
    void Flush();

    std::wstring outputPath_;
    bool createFailed_ = false;
    bool writeFailed_ = false;
};

// The manager's folder export of one tour: into targetRoot plus the tour's folder below
// sourceRoot (created when missing), GPX (with its count message), KML and TXT (quiet), each
// when chosen.
void ExportTourTree(const std::wstring &targetRoot, const std::wstring &sourceRoot, TOURMAP *tour,
                    bool gpx, bool kml, bool txt);

// The UTC time of a time of the program's local clock, with the time-zone rule of its own
// date. In the hour the clocks go back, which the local clock shows twice, it is the earlier
// reading unless that comes before notBefore (the time before it along a recording): then
// the later one, so that time never runs backwards. kNoPointTime stays.
TourTime LocalToUtc(TourTime local, TourTime notBefore = 0);

// Writes export files; tests replace it to make writes fail. Returns whether all bytes were
// written. An empty hook restores the real writes.
using ExportWriteHook = std::function<bool(void *handle, const char *data, size_t bytes)>;
void SetExportWriteHook(ExportWriteHook hook);
