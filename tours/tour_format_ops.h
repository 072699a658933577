// Operations on the file of a tour item: header, note, POI texts and POI conversion.
//
// Every operation takes the item's lock for its whole duration. Offsets are byte offsets in
// the file. Reads and writes at a given offset leave the file position where it was, so the
// recorder's handle stays at the end of the file; appends leave it at the end.
//
// Uses from TOURMAP (tours/tourmap.h): lock / Lock(), file, path, formatVersion,
// boundingBox, noteOffset, type, dateText, defaultVisible, SetVisible, Colour, SetColour.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tours/tour_format.h"
#include "tours/tourmap.h"

// ---- positioned access to an open file (a Win32 HANDLE) ---------------------------

// Every write below is whole or nothing: a write that fails or comes up short is undone (the
// bytes it replaced put back, the file cut back to its previous end) before the call returns.
int64_t TourFileSize(void *handle);
// Reads up to `bytes` at `offset`; returns the count read (0 at or past the end, -1 on error).
int64_t TourReadAt(void *handle, int64_t offset, void *buffer, uint32_t bytes);
bool TourWriteAt(void *handle, int64_t offset, const void *buffer, uint32_t bytes);
// Appends at the end of the file and leaves the position there; returns the offset the
// data starts at, or -1 (the file then ends where it ended before).
int64_t TourAppend(void *handle, const void *buffer, uint32_t bytes);
inline int64_t TourAppend(void *handle, const TourBytes &bytes)
{
    return TourAppend(handle, bytes.data(), static_cast<uint32_t>(bytes.size()));
}
bool TourReadWordAt(void *handle, int64_t offset, int32_t &word);
bool TourWriteWordAt(void *handle, int64_t offset, int32_t word);
int64_t TourTell(void *handle);
bool TourSeek(void *handle, int64_t offset);
bool TourSeekEnd(void *handle);
// Cuts the file back to `end` and leaves the position there.
bool TourCutBack(void *handle, int64_t end);

// Tests make writes fail: the hook is asked before every write of tour data with the bytes
// asked for and answers how many of them reach the file (fewer: a short write) or -1 (the
// write fails, nothing written). An empty hook restores plain writes.
using TourWriteHook = std::function<int64_t(uint32_t bytes)>;
void SetTourWriteHook(TourWriteHook hook);

// Appends and word changes that stand or fall together: a record with its extra and texts,
// then the header words that point at it. The first write that fails undoes every one before
// it (the words put back, the file cut back to where it ended); so does an end without Commit.
class TourWriteBatch {
public:
    explicit TourWriteBatch(void *handle);
    ~TourWriteBatch();
    TourWriteBatch(const TourWriteBatch &) = delete;
    TourWriteBatch &operator=(const TourWriteBatch &) = delete;

    // The offset the bytes start at, or -1.
    int64_t Append(const TourBytes &bytes);
    bool WriteAt(int64_t offset, const void *buffer, uint32_t bytes);
    bool WriteWordAt(int64_t offset, int32_t word);
    bool ok() const { return !failed_; }
    // Where the file ended when the batch began.
    int64_t start() const { return start_; }
    // Keeps what was written; false (and everything undone) when a write failed.
    bool Commit();

private:
    void Undo();
    struct Saved {
        int64_t offset;
        std::vector<uint8_t> bytes;
    };
    void *handle_;
    int64_t start_;
    bool failed_ = false;
    bool done_ = false;
    std::vector<Saved> saved_;
};

// The local wall clock as a TourTime.
TourTime CurrentTourTime();
// Tests of the track put a clock of their own in its place; null restores the wall clock.
void SetTourClock(TourTime (*clock)());

// ---- header -----------------------------------------------------------------------

// The attribute block from the item; with `withBox` also the box (version 8 and later) and
// the note-offset block. With `reopen` the file is opened, written at offset 8 and closed;
// else the item's open handle is used at its current position.
bool WriteTourHeader(TOURMAP *item, bool reopen, bool withBox);
// The box block at offset 68 from the item's box (version 8 and later; only into a file
// that has a box block there).
bool WriteTourBox(TOURMAP *item, void *handle);
// Attributes (unless boxOnly), box and note offset into the item. False when the file cannot
// be opened or has no attribute block at offset 8; the item is then unchanged.
bool ReadTourHeader(TOURMAP *item, bool boxOnly);
// Whether the file has the box block at offset 68 that WriteTourBox rewrites.
bool TourHasBoxBlock(void *handle);
// The header blocks of a new file (attributes, box from version 8, note offset), as they
// follow its first RecordingStart.
TourBytes TourHeaderBytes(TOURMAP *item);
// Appends the note as a DataBlock and stores its offset in the header and the item.
bool SetTourNote(TOURMAP *item, const wchar_t *text);
// The tour note, at most 4096 bytes of it; empty when there is none.
std::wstring GetTourNote(TOURMAP *item);

// The text of the DataBlock or NoteBlock at `offset`, at most maxBytes of payload and never
// beyond the end of the file; empty when no block is there.
std::wstring ReadTextBlock(void *handle, int64_t offset, uint32_t maxBytes);

// ---- POI texts --------------------------------------------------------------------

// Append a name (DataBlock) or description (NoteBlock) for the point at pointOffset;
// return the block's offset relative to the point, or 0 when it could not be written.
int32_t AppendPoiName(int32_t pointOffset, std::wstring_view text, void *handle);
int32_t AppendPoiNote(int32_t pointOffset, std::wstring_view text, void *handle);
// The name and description of the POI at pointOffset; false when its PoiExtra cannot be read.
bool ReadPoiTexts(TOURMAP *item, int32_t pointOffset, std::wstring &name,
                  std::wstring &description);
// The 36-byte point record at pointOffset; false when the file cannot be read there.
bool ReadPointRecordAt(TOURMAP *item, int32_t pointOffset, TourPointRecord &point);
// Replaces both texts: old blocks are unlinked, new ones appended (an empty text stores 0).
bool ChangePoiTexts(TOURMAP *item, int32_t pointOffset, std::wstring_view name,
                    std::wstring_view description);
// The same as part of a batch on an open handle (committed by the caller).
bool ChangePoiTexts(TourWriteBatch &batch, void *handle, uint32_t version, int32_t pointOffset,
                    std::wstring_view name, std::wstring_view description);

// ---- POI conversion and PoiExtra --------------------------------------------------

// Turns the track point at pointOffset into a waypoint: the record becomes a reference to a
// copy appended at the end, followed by a PoiExtra built from the symbol name. Needs the
// item's file open; restores the file position.
bool ConvertToPoi(TOURMAP *item, int32_t pointOffset, std::string_view symbolName);
// A POI's PoiExtra built from the symbol name with its name and description blocks behind it,
// as they follow the point record in one write (offsets relative to the point, which stands
// 36 bytes before them). Empty texts get no block.
TourBytes PoiTrailer(std::string_view symbolName, uint32_t version, std::wstring_view name,
                     std::wstring_view description);
// Appends a PoiExtra built from the symbol name and flushes the file. Needs the file open.
// An import target passes syncToDisk false: its file is synced once at the end of the import,
// not after every waypoint.
bool AppendPoiExtra(TOURMAP *item, std::string_view symbolName, int32_t firstOwnWord,
                    int32_t nameOffset, int32_t descriptionOffset, bool syncToDisk = true);

// Bytes of the PoiExtra (symbol word plus offsets) of the point at pointOffset: the offset
// of its symbol word, or -1 when the record there is not a point with a PoiExtra.
int64_t PoiExtraOffset(void *handle, int64_t pointOffset, uint32_t version);
