// Tour file records: tags, lengths, cells, header blocks and their byte encodings.
// Pure code: no file access here (see tour_format_ops.h for the operations on an item).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tours/tour_types.h"
#include "tours/tourmap.h"  // TourBox

// Record tags.
constexpr int32_t kTagRecordingEnd = -1;
constexpr int32_t kTagTimeMark = -2;
constexpr int32_t kTagRecordingStart = -3;
constexpr int32_t kTagFixInfo = -4;
constexpr int32_t kTagVersion = -5;
constexpr int32_t kTagCell = -6;
constexpr int32_t kTagDataBlock = -7;
constexpr int32_t kTagNoteBlock = -8;
constexpr int32_t kTagPoiCopy = -9;

// Word 0 of a point.
constexpr uint32_t kPointNumberMask = 0x03FFFFFF;
constexpr uint32_t kPointIsolated = 0x04000000;
constexpr uint32_t kPointSegmentStart = 0x08000000;
constexpr uint32_t kPointReferencing = 0x10000000;
constexpr uint32_t kPointExtraWord = 0x20000000;
constexpr uint32_t kPointPoiExtra = 0x40000000;
constexpr uint32_t kPointNoSatellites = 0x80000000;

// Symbol word of a PoiExtra.
constexpr uint32_t kSymbolNumberMask = 0x1FFFFFFF;
constexpr uint32_t kSymbolDeleted = 0x20000000;
constexpr uint32_t kSymbolHasNote = 0x40000000;
constexpr uint32_t kSymbolHasName = 0x80000000;
constexpr uint32_t kSymbolText = 521;
constexpr uint32_t kSymbolBild = 522;
constexpr uint32_t kSymbolDatemark = 535;
constexpr uint32_t kSymbolNamed = 4095;
constexpr size_t kSymbolNameBytes = 32;

// Fixed header offsets.
constexpr int32_t kOffsetAttributes = 8;
constexpr int32_t kOffsetBox = 68;
constexpr int32_t kOffsetNoteBlock = 96;
constexpr int32_t kOffsetNoteOffset = 108;
constexpr int32_t kOffsetFirstVersion = 112;
constexpr int32_t kNewTourBytes = 120;  // header records plus the first Version
constexpr uint32_t kAttributePayload = 48;
constexpr size_t kDateTextChars = 20;

constexpr uint32_t kWriterVersion = 9;
constexpr uint32_t kReaderStartVersion = 5;

constexpr int32_t kCellSpan = 116356;  // 4 arc minutes in 1e-8 rad, rounded up
constexpr int32_t kCellRecordBytes = 24;

// ---- words ------------------------------------------------------------------------

inline int32_t ReadWordLE(const uint8_t *p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) |
                                (static_cast<uint32_t>(p[3]) << 24));
}

using TourBytes = std::vector<uint8_t>;

void PutWord(TourBytes &out, int32_t word);
void PutWords(TourBytes &out, const int32_t *words, size_t count);
// Overwrites a word already in the buffer.
void PatchWord(TourBytes &out, size_t offset, int32_t word);

// ---- record lengths ---------------------------------------------------------------

// The pattern of a deleted point: -10 with bits 29 and 30 free.
inline bool IsDeletedPointWord(int32_t word)
{
    return (static_cast<uint32_t>(word) & 0x9FFFFFFFu) == 0x9FFFFFF6u;
}

// Words of a point record in the given format version.
inline int PointWords(uint32_t version)
{
    return version < 5 ? 5 : (version < 7 ? 8 : 9);
}

// Words of the point of a PoiCopy: 8 before version 7, also where points have 5.
inline int PoiCopyWords(uint32_t version)
{
    return version < 7 ? 8 : 9;
}

// Own words that follow the offset words of a PoiExtra.
int SymbolOwnWords(uint32_t symbolNumber);
// Length in words of a PoiExtra starting with this symbol word.
int PoiExtraWords(uint32_t symbolWord, uint32_t version);

// Payload bytes of a text of `chars` UTF-16 code units: terminator included, whole words.
inline uint32_t TextPayloadBytes(size_t chars)
{
    return static_cast<uint32_t>((2 * chars + 5) & ~static_cast<size_t>(3));
}

// ---- cells and the bounding box ---------------------------------------------------

struct TourCell {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Contains(int32_t longitude, int32_t latitude) const
    {
        return longitude >= left && longitude <= right && latitude >= bottom && latitude <= top;
    }
    bool operator==(const TourCell &) const = default;
};

// Largest multiple of the cell span not above the value.
int32_t CellLow(int32_t value);
TourCell CellOf(int32_t longitude, int32_t latitude);
void WidenBox(TourBox &box, const TourCell &cell);

// ---- record encoders --------------------------------------------------------------

// RecordingStart, TimeMark, FixInfo, Version: a tag and one word.
void AppendWordRecord(TourBytes &out, int32_t tag, int32_t value);
void AppendRecordingEnd(TourBytes &out, uint32_t distance, uint32_t duration, TourTime end);
void AppendCellRecord(TourBytes &out, const TourCell &cell, int32_t length);
void AppendPointRecord(TourBytes &out, const TourPointRecord &point);
// A point record from its nine words, and back.
TourPointRecord PointFromWords(const int32_t *words);
void PointToWords(const TourPointRecord &point, int32_t *words);
void AppendBlock(TourBytes &out, int32_t tag, int32_t link, const uint8_t *payload, uint32_t bytes);
// A DataBlock or NoteBlock holding a terminated UTF-16 text.
void AppendTextBlock(TourBytes &out, int32_t tag, int32_t link, std::wstring_view text);

// Tour attributes of the DataBlock at offset 8.
struct TourAttributes {
    uint32_t colour = 0x000000FF;
    uint8_t defaultVisible = 0;
    uint16_t flags = 0;  // raw flags word; bit 8 = cache list
    std::wstring dateText;
};
constexpr uint16_t kHeaderCacheListFlag = 0x0100;

void AppendAttributeBlock(TourBytes &out, const TourAttributes &attributes);
void AppendBoxBlock(TourBytes &out, const TourBox &box);
void AppendNoteOffsetBlock(TourBytes &out, int32_t noteOffset);
// The 120 bytes a writer puts into a new file: RecordingStart, the header blocks, Version 9.
TourBytes EncodeNewTourStart(TourTime created, const TourAttributes &attributes,
                             const TourBox &box, int32_t noteOffset);

// A tour file built in memory the way writers build it: cells are announced before the
// points that leave the current cell, finished cells get their length, the box follows the
// cells. Used by the converter and to generate files.
class TourImage {
public:
    // RecordingStart, the header blocks and Version 9.
    void Start(TourTime created, const TourAttributes &attributes);
    // The cell bookkeeping for a point at this position (a new Cell record when it leaves
    // the current cell).
    void PlaceInCell(int32_t longitude, int32_t latitude);
    // Cell bookkeeping, then the point; returns the point's offset.
    size_t AddPoint(const TourPointRecord &point);
    void AddWords(const int32_t *words, size_t count) { PutWords(bytes, words, count); }
    void AddWordRecord(int32_t tag, int32_t value) { AppendWordRecord(bytes, tag, value); }
    // A text block for the point at pointOffset; returns its offset relative to the point.
    int32_t AddText(int32_t tag, size_t pointOffset, std::wstring_view text);
    // Writes the box into the header block at 68, when the image has one there.
    void StoreBox();
    size_t size() const { return bytes.size(); }

    TourBytes bytes;
    TourBox box;
    bool hasCell = false;
    TourCell cell;
    size_t cellOffset = 0;
};

// Reads the 48-byte attribute payload.
TourAttributes DecodeAttributes(const uint8_t *payload);
TourBox DecodeBox(const uint8_t *payload);

// Text of a block payload, up to the first zero code unit or the end of the bytes.
std::wstring DecodeText(const uint8_t *payload, size_t bytes);

// ---- PoiExtra ---------------------------------------------------------------------

// A PoiExtra built from a symbol name as writers do: " TimeStamp" becomes a Datemark with
// `now`, any other name a named symbol (first own word, then the name in 32 bytes, cut to 31).
std::vector<int32_t> BuildPoiExtra(std::string_view symbolName, int32_t firstOwnWord,
                                   int32_t nameOffset, int32_t descriptionOffset, TourTime now);

// Positions (in words from the symbol word) of the name and description offset words, or -1.
int PoiNameOffsetIndex(uint32_t symbolWord, uint32_t version);
int PoiNoteOffsetIndex(uint32_t symbolWord, uint32_t version);
// The symbol name of a named symbol's PoiExtra, `words` holding at least PoiExtraWords.
std::string PoiSymbolName(const int32_t *words, uint32_t version);

// ---- TourTime ---------------------------------------------------------------------

struct TourCalendar {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    int weekday = 2;  // 0 = Sunday
};
TourTime TourTimeFromCalendar(int year, int month, int day, int hour, int minute, int second);
TourCalendar TourTimeToCalendar(TourTime time);

// ---- geography of points ----------------------------------------------------------

// Words 5..7 of a point from its latitude and longitude (UTM, truncated toward zero).
void FillPointUtm(TourPointRecord &point);
// Metres between two points.
double PointDistance(const TourPointRecord &a, const TourPointRecord &b);
