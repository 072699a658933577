// The open tour: starting, continuing, appending points, pausing and closing a recording.
// Importers use the same OpenTour and AppendPoint for their target files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <string_view>

#include <windows.h>

#include "gps/gps_fix.h"
#include "tours/tour_format.h"
#include "tours/tour_types.h"
#include "tours/tourmap.h"

class Catalogue;

// Makes the bytes that follow a POI's point in the same write, given the point's offset.
using PoiTrailerMaker = std::function<TourBytes(int64_t pointOffset)>;

constexpr int kPointBufferBytes = 4096;
constexpr TourTime kTimeMarkInterval = 600;
constexpr uint32_t kCounterSaveInterval = 25;
// Colour index that keeps the file's own colour.
constexpr int kKeepColour = 255;

class OpenTour {
public:
    OpenTour() = default;
    OpenTour(const OpenTour &) = delete;
    OpenTour &operator=(const OpenTour &) = delete;
    ~OpenTour();

    TOURMAP *item = nullptr;
    // The GPS snapshot for a recorded tour; null for an import target.
    const GpsFix *source = nullptr;
    int32_t cellOffset = 0;  // 0 or less: no cell yet
    int32_t cellLeft = 0, cellTop = 0, cellRight = 0, cellBottom = 0;
    uint8_t pointBuffer[kPointBufferBytes] = {};
    int32_t bufferedWords = 0;
    uint32_t timeMarks = 1;
    uint32_t existed = 0;
    // Set by a writer that appends a POI's PoiExtra itself: the POI stays in the buffer, and
    // the writer takes it (TakeBufferedPoints) to write it together with what follows it.
    bool holdPoi = false;
    // The offset of the point the last AppendPoint wrote to the file (-1: it was buffered).
    int64_t lastPointOffset = -1;
    std::wstring pathStem;
    RecordingState state;
    // Write failures met while the item's lock is held, said once it is free again.
    int writeScopes = 0;
    std::vector<std::wstring> pendingWriteErrors;

    // The item while no catalogue holds it (an item that failed to open, or an import
    // target opened without a catalogue). Null once the catalogue owns `item`.
    std::unique_ptr<TOURMAP> ownedItem;
};

// Default name of a new tour: prefix + local date and time + extension; a prefix that
// begins with "POI" also gets the seconds.
std::wstring DefaultTourName(const std::wstring &prefix, const std::wstring &extension);

// Prepares an OpenTour for a path (see the recording notes in open_tour.cpp). With a
// catalogue the item is entered into it (or the catalogue's own item of that path is used);
// without one the OpenTour keeps owning the item. On failure the item is named "&error".
std::unique_ptr<OpenTour> OpenTourFile(const GpsFix *source, const std::wstring &path,
                                       int colourIndex, int type, Catalogue *catalogue);

// Makes the item the open tour and appends a new recording (RecordingStart, Version) to it.
// Returns the open tour, or null when the file cannot be opened (after the message).
OpenTour *ContinueTour(TOURMAP *item);

// Appends one point record. Returns 1 when a point was appended, else 0 (closed file, no
// position and no POI flag, or a failed write, which is said and leaves file and counters as
// they were). speed is in 0.1 km/h. A recorded point goes to the file at once; so does a POI,
// whose trailer (PoiTrailer: its PoiExtra and texts) goes in the same write.
int AppendPoint(OpenTour &tour, int32_t longitude, int32_t latitude, int32_t altitude,
                int32_t speed, bool poi, uint32_t extraFlags, const TourPointRecord *sourceRecord,
                bool flush, const PoiTrailerMaker &trailer = {});

// The buffered points as bytes, taken out of the buffer (the caller writes them).
TourBytes TakeBufferedPoints(OpenTour &tour);

// Hands the buffered points to the file. A write that fails is reported and the points
// are dropped (false).
bool WriteOutPoints(OpenTour &tour);

// Appends a last point and RecordingEnd (recorded tours that are not paused), closes the
// file. For the program's open tour also clears "CurTour".
void CloseTour(OpenTour &tour);

// When a tour is open: asks whether to close it; on Yes closes and discards it and
// returns true, on No returns false. True when no tour is open.
bool AskCloseTour(HWND window);

// The "New Tour" command: save dialog, then a fresh open tour. True when one was opened.
bool StartNewTour(HWND owner);

// The steps after the "New Tour" dialog for a chosen path: a fresh open tour recorded from
// the GPS snapshot. False when a tour is already open or the file cannot be opened.
bool StartTourAt(const std::wstring &path);
// Where a new cache list goes without asking: the first search folder (else the program's
// folder) and the default name.
std::wstring DefaultNewTourPath();

// The paused flag (bit 7 of viewFlags).
void SetPaused(bool on);
bool IsPaused();

// Key "0": a time stamp POI at the current position of the GPS snapshot.
bool AddTimeStamp();
// A POI with the given symbol at the current position of the GPS snapshot; returns the
// file offset of its point record, or -1.
int64_t AppendPoiAtCurrentPosition(std::string_view symbolName);
// The same at a place of the user's choice (the map's "Add POI here"): no altitude, no speed.
int64_t AppendPoiAt(std::string_view symbolName, int32_t longitude, int32_t latitude);

// The program's open tour (null when none) and its replacement.
OpenTour *CurrentOpenTour();
void SetCurrentOpenTour(std::unique_ptr<OpenTour> tour);
// Discards the open tour without writing anything.
void DiscardOpenTour();

// The open tour's distance counter (metres) for the views; 0 while no tour is open.
double TourDistance();
// The track adds to it; the recording state holds it in whole metres.
void SetTourDistance(double metres);

// Time of the last TimeMark, shared by all writers.
TourTime LastTimeMark();
void SetLastTimeMark(TourTime time);

// The default track colour index of new tours (from the settings' option words).
int DefaultTrackColourIndex();

// The GPS snapshot that recorded tours take their points from.
const GpsFix *RecordingSource();

// After the item's file was renamed or moved: when it is the open tour, its stored path
// ("CurTour") follows, so that the next start still finds it.
void TourFileMoved(TOURMAP *item);

// Start-up: continues the tour named by "CurTour". Returns the open tour or null.
OpenTour *ContinueTourAtStartup();
// Shutdown: ends the recording of the open tour as closing it does (the buffer written out,
// the last position when the receiver has a fix, RecordingEnd) but keeps "CurTour" and
// stores the counters, so that the next start continues the same file.
void StoreAndCloseTourAtShutdown();
