// Walkers of general use: the converter of old files and the repair
// of cell lengths after an interrupted recording.
//
// For the recorder: run TourParserTFH on a tour BEFORE anything is appended to continue it.
// It cuts a torn last record (an interrupted write); records appended after a torn record
// would be read as part of it. With the item's handle open, TFH leaves it open at the end of
// the file; with it closed, TFH opens and closes the file itself.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tours/tour_parser.h"

// Rewrites a file of an older version as version 9: the file moves to "<path>_old" and a
// new file is written at path. When the old file cannot be walked, it is moved back.
class TourParserConvert : public TourParser_base {
public:
    explicit TourParserConvert(const std::wstring &path);
    ~TourParserConvert() override;

    void OnPoint(const int32_t *record) override;
    void OnTimeMark(const int32_t *words) override;
    void OnRecordingStart(const int32_t *words) override;
    void OnRecordingEnd(const int32_t *words) override;
    void OnVersion(const int32_t *words) override;
    void OnFixInfo(const int32_t *words) override;
    int OnPoi(const int32_t *words) override;
    void OnExtraWord(int32_t word) override;
    int OnDataBlock(const int32_t *words, int available) override;
    int OnNoteBlock(const int32_t *words, int available) override;
    int OnCell(const int32_t *words, int32_t cellOffset) override;

    bool converted = false;  // the new file was written
    int32_t pointsConverted = 0;

private:
    static std::wstring MoveAside(const std::wstring &path);
    void FlushPoint();
    void CopyRecord(int32_t tag, const int32_t *words, int count);
    int CopyBlock(int32_t tag, const int32_t *words, int available);
    bool WriteOutput();

    std::wstring path_;
    TourImage out_;
    TourBytes pending_;  // the point being converted, with its extra word and PoiExtra
    bool pendingPoi_ = false;
    bool versionWritten_ = false;  // the output has a Version record before its points

    // Text offsets of current versions follow their blocks: records move in the new file
    // (a waypoint's copy takes the place of its reference, cells are rebuilt).
    struct TextLink {
        size_t wordAt;   // offset word in the output
        size_t pointAt;  // the point it is relative to, in the output
        int64_t target;  // the block's offset in the old file
    };
    std::vector<std::pair<size_t, int64_t>> pendingLinks_;  // word in pending_, old target
    std::vector<TextLink> links_;
    std::vector<std::pair<int64_t, size_t>> movedBlocks_;  // old offset, new offset
    void RelinkTexts();
};

// The synthetic clock of converted points; it runs for the whole program.
TourTime NextConvertedPointTime();

// Repairs the lengths of cells followed by another cell and finds the last cell, before a
// tour is continued. A torn last record (an interrupted write) is cut off, so that what is
// appended next starts on a record boundary. What is cut is first kept in a file of its
// own next to the tour (`<file>.cut`, then `.cut2` …, never one that exists); when that
// file cannot be written nothing is cut.
//
// A run of zero records at the end is torn too: zeros are what a power cut leaves at the end
// of a file. The walk also finds what the recording counters must continue from: the highest
// point number, and the way recorded after the point numbered `countedPoint` (the point the
// stored counters were saved with), which a killed program never added to them.
class TourParserTFH : public TourParser_base {
public:
    explicit TourParserTFH(TOURMAP *item, int64_t countedPoint = -1);
    void OnPoint(const int32_t *record) override;
    void OnRecordingStart(const int32_t *words) override;
    int OnCell(const int32_t *words, int32_t cellOffset) override;

    int walked = 0;
    int32_t lastCellOffset = 0;  // 0 when the file has no cell
    int repairedCells = 0;
    int64_t cutBytes = 0;  // length of a torn tail that was cut off
    std::wstring cutFile;  // where those bytes are kept
    int64_t tornBytes = 0;  // length of a torn tail found, cut or not
    bool hasNumberedPoint = false;
    uint32_t highestPointNumber = 0;
    // Metres along the track points after the last point numbered countedPoint (same runs only).
    double metresAfterCounted = 0.0;
    bool countedPointFound = false;

private:
    void CutTornTail();

    int32_t previousLength_ = 0;
    int64_t countedPoint_;
    int64_t zeroRunStart_ = -1;
    bool hasLast_ = false;
    int32_t lastLongitude_ = 0, lastLatitude_ = 0;
};

// A torn tail longer than this is not cut: it is more likely a damaged length word in the
// middle of the file than an interrupted write, and cutting would lose what follows.
constexpr int64_t kMaxTornTail = 1 << 20;
