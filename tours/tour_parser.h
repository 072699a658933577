// TourParser_base: the one reader of tour files. A walk reads the record stream block by
// block and calls a virtual operation for each record; derived walkers override what they
// need. The base computes the tour statistics.
//
// A walk never reads outside the file and always ends: lengths are checked against the file
// size, a record that reaches beyond the end ends the walk, references are followed one step
// only and a cell's "go back" is honoured at most once per target.
//
// From TOURMAP (tours/tourmap.h) the walker uses: Lock(), OpenFile(), file, path,
// formatVersion, and AttachWalkerFile() when constructed from an item.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tours/tour_format.h"
#include "tours/tour_types.h"

class TOURMAP;

// Why a walk stopped reading.
enum class WalkEnd {
    None,         // not walked
    EndOfData,    // every whole record was read
    TornRecord,   // the last record reaches beyond the end of the file
    Corrupt,      // a record with an impossible length
    Stopped,      // a callback cleared `running`
};

class TourParser_base {
public:
    // Walks the item's file; opens it when its handle is invalid (and closes it when done).
    explicit TourParser_base(TOURMAP *item);
    // Makes an own item for the file at path.
    explicit TourParser_base(const std::wstring &path);
    TourParser_base(const TourParser_base &) = delete;
    TourParser_base &operator=(const TourParser_base &) = delete;

    // Virtual operations in slot order. `words` start after the tag word.
    virtual ~TourParser_base();
    virtual void OnPoint(const int32_t *record);
    virtual void OnTimeMark(const int32_t *words);
    virtual void OnRecordingStart(const int32_t *words);
    virtual void OnRecordingEnd(const int32_t *words);
    virtual void OnVersion(const int32_t *words);
    virtual void OnFixInfo(const int32_t *words);
    // Returns the words used: the PoiExtra length.
    virtual int OnPoi(const int32_t *words);
    virtual void OnExtraWord(int32_t word);
    // `available` words follow the tag in the buffer; returns the words used (link, length
    // and payload). A walker that needs a block longer than the buffer reads it from the file.
    virtual int OnDataBlock(const int32_t *words, int available);
    virtual int OnNoteBlock(const int32_t *words, int available);
    // 0: skip the cell by its length, 1: read it, 2: go back to the previous cell's content.
    virtual int OnCell(const int32_t *words, int32_t cellOffset);

    uint32_t version = kReaderStartVersion;
    int32_t recordOffset = 0;
    TOURMAP *item = nullptr;
    int32_t pointCount = 0;
    double distance = 0.0;
    int32_t minAltitude = INT32_MAX;
    int32_t maxAltitude = kNoAltitude;
    int32_t minSpeed = INT32_MAX;
    int32_t maxSpeed = 0;
    int32_t descent = 0;
    int32_t ascent = 0;
    double lastStep = 0.0;
    uint32_t ownsHandle = 0;
    uint32_t running = 0;
    TourPointRecord current;
    TourPointRecord previous;
    int32_t climbReference = 0;

    // How the last walk ended, and the file offset it stopped at (the end of the last whole
    // record for EndOfData and TornRecord).
    WalkEnd walkEnd = WalkEnd::None;
    int64_t stopOffset = 0;
    // Size of the file when the walk began.
    int64_t fileSize = 0;

protected:
    // The item's open handle during a walk (for callbacks that read texts or patch words).
    void *WalkHandle() const;
    // Reads `bytes` at `offset` through the walk's handle; false when not all could be read.
    bool ReadFileAt(int64_t offset, void *buffer, uint32_t bytes) const;

private:
    friend int Walk(TourParser_base *walker);
    std::unique_ptr<TOURMAP> ownItem_;
    bool firstPoint_ = true;
};

// Walks the walker's item: 1 when the file was walked (also when a callback stopped it),
// 0 when there is no item, the file cannot be opened or is not a tour file.
int Walk(TourParser_base *walker);

// Words a walk keeps in its buffer and the look-ahead it keeps before handling a record.
constexpr int kWalkBufferWords = 10240;
constexpr int kWalkLookAhead = 21;
