/*
 * Turns points, cells, header blocks, texts and times into the little-endian 32-bit words of a
 * tour file, and reads most of them back. The Append functions add to the end of a caller's byte
 * buffer through PutWord, so the order of calls is the order in the file. TourImage builds a whole
 * file on top of them: Start on an empty image, then the points with their texts, then StoreBox
 * once the last point is in. Two values are known only later and are patched in place: a cell's
 * length, when the next cell opens, and the bounding box. The PoiExtra functions share one layout,
 * so a change in one must be made in the others.
 */
#include "tours/tour_format.h"

#include <algorithm>
#include <cstring>

void PutWord(TourBytes &out, int32_t word)
{
    const uint32_t u = static_cast<uint32_t>(word);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
    out.push_back(static_cast<uint8_t>(u >> 16));
    out.push_back(static_cast<uint8_t>(u >> 24));
}

void PutWords(TourBytes &out, const int32_t *words, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        PutWord(out, words[i]);
}

void PatchWord(TourBytes &out, size_t offset, int32_t word)
{
    // An offset whose four bytes would pass the end is ignored silently; the buffer never grows
    // here.
    if (offset + 4 > out.size())
        return;
    const uint32_t u = static_cast<uint32_t>(word);
    for (int i = 0; i < 4; ++i)
        out[offset + i] = static_cast<uint8_t>(u >> (8 * i));
}

int SymbolOwnWords(uint32_t symbolNumber)
{
    switch (symbolNumber) {
    case kSymbolText:
    case kSymbolBild:
        return 2;
    case kSymbolDatemark:
        return 1;
    case kSymbolNamed:
        // One first own word plus the 32-byte name, which is eight words.
        return 9;
    default:
        return 0;
    }
}

// Name and note offset words exist only from version 6 on. A named symbol with both flags takes 1
// + 2 + 9 = 12 words in version 9, but 10 in version 5. The mask drops the deleted flag, so a
// deleted entry keeps its length and can still be stepped over.
int PoiExtraWords(uint32_t symbolWord, uint32_t version)
{
    int words = 1;
    if (version >= 6) {
        if (symbolWord & kSymbolHasName)
            ++words;
        if (symbolWord & kSymbolHasNote)
            ++words;
    }
    return words + SymbolOwnWords(symbolWord & kSymbolNumberMask);
}

namespace {
int64_t CellLow64(int32_t value)
{
    // Floor division, also for negative values.
    int64_t v = value;
    int64_t q = v / kCellSpan;
    // Division truncates toward zero, so -1 gives quotient 0 with a remainder and is moved down to
    // the cell starting at -116356. Without this step the cells on both sides of zero would merge
    // into one of double width.
    if (v % kCellSpan != 0 && v < 0)
        --q;
    return q * kCellSpan;
}

int32_t ClampToWord(int64_t v)
{
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}
}  // namespace

int32_t CellLow(int32_t value)
{
    // Near the lowest word the floor does not fit: the cell is cut at the limit, so it still
    // contains the value (real positions lie far inside).
    return ClampToWord(CellLow64(value));
}

// Both edges are inclusive: longitude 200000 gives left 116356 and right 232711. The far edges are
// computed in 64 bits from the unclamped low edge, so clamping one side never shifts the other.
TourCell CellOf(int32_t longitude, int32_t latitude)
{
    TourCell c;
    const int64_t left = CellLow64(longitude), bottom = CellLow64(latitude);
    c.left = ClampToWord(left);
    c.right = ClampToWord(left + (kCellSpan - 1));
    c.bottom = ClampToWord(bottom);
    c.top = ClampToWord(bottom + (kCellSpan - 1));
    return c;
}

void WidenBox(TourBox &box, const TourCell &cell)
{
    box.left = std::min(box.left, cell.left);
    box.right = std::max(box.right, cell.right);
    box.top = std::max(box.top, cell.top);
    box.bottom = std::min(box.bottom, cell.bottom);
}

void AppendWordRecord(TourBytes &out, int32_t tag, int32_t value)
{
    PutWord(out, tag);
    PutWord(out, value);
}

void AppendRecordingEnd(TourBytes &out, uint32_t distance, uint32_t duration, TourTime end)
{
    PutWord(out, kTagRecordingEnd);
    PutWord(out, static_cast<int32_t>(distance));
    PutWord(out, static_cast<int32_t>(duration));
    PutWord(out, static_cast<int32_t>(end));
}

void AppendCellRecord(TourBytes &out, const TourCell &cell, int32_t length)
{
    // The length is the sixth word, at byte 20 of the record, where PlaceInCell patches it later.
    const int32_t w[6] = {kTagCell, cell.left, cell.top, cell.right, cell.bottom, length};
    PutWords(out, w, 6);
}

// Reads nine words, the point length from version 7 on; a shorter record of an older version must
// not be passed directly.
TourPointRecord PointFromWords(const int32_t *w)
{
    TourPointRecord p;
    p.flags = w[0];
    p.longitude = w[1];
    p.latitude = w[2];
    p.altitude = w[3];
    p.speedFixSats = static_cast<uint32_t>(w[4]);
    p.utmEasting = w[5];
    p.utmNorthing = w[6];
    p.utmZoneBand = w[7];
    p.time = static_cast<TourTime>(w[8]);
    return p;
}

void PointToWords(const TourPointRecord &p, int32_t *w)
{
    w[0] = p.flags;
    w[1] = p.longitude;
    w[2] = p.latitude;
    w[3] = p.altitude;
    w[4] = static_cast<int32_t>(p.speedFixSats);
    w[5] = p.utmEasting;
    w[6] = p.utmNorthing;
    w[7] = p.utmZoneBand;
    w[8] = static_cast<int32_t>(p.time);
}

void AppendPointRecord(TourBytes &out, const TourPointRecord &p)
{
    int32_t w[9];
    PointToWords(p, w);
    PutWords(out, w, 9);
}

// The byte count is written as given and nothing is padded, so a payload that is not a multiple of
// four would leave the following records off word boundaries. The payload must not lie inside the
// output buffer, which may be reallocated while growing.
void AppendBlock(TourBytes &out, int32_t tag, int32_t link, const uint8_t *payload, uint32_t bytes)
{
    PutWord(out, tag);
    PutWord(out, link);
    PutWord(out, static_cast<int32_t>(bytes));
    out.insert(out.end(), payload, payload + bytes);
}

void AppendTextBlock(TourBytes &out, int32_t tag, int32_t link, std::wstring_view text)
{
    // Three characters need 6 bytes plus the terminator, giving 8; four need 10, rounded up to 12.
    // An empty text still takes 4 bytes.
    const uint32_t bytes = TextPayloadBytes(text.size());
    PutWord(out, tag);
    PutWord(out, link);
    PutWord(out, static_cast<int32_t>(bytes));
    const size_t start = out.size();
    out.resize(start + bytes, 0);  // terminator and padding are zero
    for (size_t i = 0; i < text.size(); ++i) {
        const uint16_t c = static_cast<uint16_t>(text[i]);
        out[start + 2 * i] = static_cast<uint8_t>(c);
        out[start + 2 * i + 1] = static_cast<uint8_t>(c >> 8);
    }
}

void AppendAttributeBlock(TourBytes &out, const TourAttributes &a)
{
    uint8_t payload[kAttributePayload] = {};
    for (int i = 0; i < 4; ++i)
        payload[i] = static_cast<uint8_t>(a.colour >> (8 * i));
    // The low byte of the flags word holds the default visibility, so whatever the low byte of the
    // flags field contains is replaced: flags 0x0100 with visibility 1 is stored as 0x0101.
    const uint16_t flags = static_cast<uint16_t>((a.flags & 0xFF00) | a.defaultVisible);
    payload[4] = static_cast<uint8_t>(flags);
    payload[5] = static_cast<uint8_t>(flags >> 8);
    // Longer date texts are cut to 20 characters. They end at byte 46 of the 48, so a zero code
    // unit follows even a full text.
    const size_t n = std::min(a.dateText.size(), kDateTextChars);
    for (size_t i = 0; i < n; ++i) {
        const uint16_t c = static_cast<uint16_t>(a.dateText[i]);
        payload[6 + 2 * i] = static_cast<uint8_t>(c);
        payload[7 + 2 * i] = static_cast<uint8_t>(c >> 8);
    }
    AppendBlock(out, kTagDataBlock, 0, payload, kAttributePayload);
}

void AppendBoxBlock(TourBytes &out, const TourBox &box)
{
    PutWord(out, kTagDataBlock);
    PutWord(out, 0);
    PutWord(out, 16);
    PutWord(out, box.left);
    PutWord(out, box.top);
    PutWord(out, box.right);
    PutWord(out, box.bottom);
}

void AppendNoteOffsetBlock(TourBytes &out, int32_t noteOffset)
{
    PutWord(out, kTagNoteBlock);
    PutWord(out, 0);
    PutWord(out, 4);
    PutWord(out, noteOffset);
}

// The order is fixed because readers and StoreBox address the blocks by constant offsets: 8 bytes
// of recording start, 60 of attributes (to 68), 28 of box (to 96), 16 of note offset (to 112) and
// 8 of version make 120.
TourBytes EncodeNewTourStart(TourTime created, const TourAttributes &attributes,
                             const TourBox &box, int32_t noteOffset)
{
    TourBytes out;
    out.reserve(kNewTourBytes);
    AppendWordRecord(out, kTagRecordingStart, static_cast<int32_t>(created));
    AppendAttributeBlock(out, attributes);
    AppendBoxBlock(out, box);
    AppendNoteOffsetBlock(out, noteOffset);
    AppendWordRecord(out, kTagVersion, static_cast<int32_t>(kWriterVersion));
    return out;
}

TourAttributes DecodeAttributes(const uint8_t *p)
{
    TourAttributes a;
    a.colour = static_cast<uint32_t>(ReadWordLE(p));
    a.flags = static_cast<uint16_t>(p[4] | (p[5] << 8));
    a.defaultVisible = p[4];
    a.dateText = DecodeText(p + 6, 2 * kDateTextChars);
    return a;
}

TourBox DecodeBox(const uint8_t *p)
{
    TourBox b;
    b.left = ReadWordLE(p);
    b.top = ReadWordLE(p + 4);
    b.right = ReadWordLE(p + 8);
    b.bottom = ReadWordLE(p + 12);
    return b;
}

std::wstring DecodeText(const uint8_t *payload, size_t bytes)
{
    std::wstring text;
    // A single odd byte at the end is ignored, and a text without a terminator stops at the given
    // length.
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const wchar_t c = static_cast<wchar_t>(payload[i] | (payload[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

// Both forms set the name and note flags, so the result fits only the layout of version 6 and
// later. The Datemark has 4 words and does not use firstOwnWord; the named symbol has 12, as
// PoiExtraWords computes.
std::vector<int32_t> BuildPoiExtra(std::string_view symbolName, int32_t firstOwnWord,
                                   int32_t nameOffset, int32_t descriptionOffset, TourTime now)
{
    std::vector<int32_t> w;
    // Compared over 11 bytes including the terminator: exactly this name, nothing longer.
    if (symbolName == std::string_view(" TimeStamp")) {
        w = {static_cast<int32_t>(kSymbolHasName | kSymbolHasNote | kSymbolDatemark), nameOffset,
             descriptionOffset, static_cast<int32_t>(now)};
        return w;
    }
    w = {static_cast<int32_t>(kSymbolHasName | kSymbolHasNote | kSymbolNamed), nameOffset,
         descriptionOffset, firstOwnWord};
    uint8_t name[kSymbolNameBytes] = {};
    const size_t n = std::min(symbolName.size(), kSymbolNameBytes - 1);
    // A name ends at its first zero byte, as a C string would.
    size_t len = 0;
    while (len < n && symbolName[len] != '\0')
        ++len;
    std::memcpy(name, symbolName.data(), len);
    for (size_t i = 0; i < kSymbolNameBytes; i += 4)
        w.push_back(ReadWordLE(name + i));
    return w;
}

int PoiNameOffsetIndex(uint32_t symbolWord, uint32_t version)
{
    if (version < 6 || !(symbolWord & kSymbolHasName))
        return -1;
    return 1;
}

int PoiNoteOffsetIndex(uint32_t symbolWord, uint32_t version)
{
    if (version < 6 || !(symbolWord & kSymbolHasNote))
        return -1;
    // The name offset comes first when present and pushes the note offset from word 1 to word 2.
    return (symbolWord & kSymbolHasName) ? 2 : 1;
}

std::string PoiSymbolName(const int32_t *words, uint32_t version)
{
    const uint32_t symbol = static_cast<uint32_t>(words[0]);
    if ((symbol & kSymbolNumberMask) != kSymbolNamed)
        return {};
    int index = 1;
    if (version >= 6) {
        if (symbol & kSymbolHasName)
            ++index;
        if (symbol & kSymbolHasNote)
            ++index;
    }
    ++index;  // the first own word
    std::string name;
    // With both offset words the name starts at word 4. Bytes are taken by shifting, lowest first,
    // matching how BuildPoiExtra packed them; a name filling all 32 bytes without a zero ends at
    // the limit.
    for (size_t i = 0; i < kSymbolNameBytes; ++i) {
        const uint32_t w = static_cast<uint32_t>(words[index + i / 4]);
        const char c = static_cast<char>((w >> (8 * (i % 4))) & 0xFF);
        if (c == '\0')
            break;
        name.push_back(c);
    }
    return name;
}

namespace {
bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}  // namespace

// Counts seconds from the start of 1980. 1 March 1980 is 31 + 28 days plus the leap day, so 60 *
// 86400 = 5184000. Fields are not range-checked: hour 24 runs into the next day, and a year before
// 1980 counts as 1980.
TourTime TourTimeFromCalendar(int year, int month, int day, int hour, int minute, int second)
{
    int64_t days = 0;
    for (int y = 1980; y < year; ++y)
        days += IsLeap(y) ? 366 : 365;
    for (int m = 1; m < month && m <= 12; ++m)
        days += kMonthDays[m - 1];
    if (month > 2 && IsLeap(year))
        days += 1;
    days += day - 1;
    return static_cast<TourTime>(days * 86400 + hour * 3600 + minute * 60 + second);
}

TourCalendar TourTimeToCalendar(TourTime time)
{
    TourCalendar c;
    uint32_t days = time / 86400;
    uint32_t rest = time % 86400;
    // Day 0, 1 January 1980, was a Tuesday, which is 2 when Sunday is 0.
    c.weekday = static_cast<int>((days + 2) % 7);
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest % 3600 / 60);
    c.second = static_cast<int>(rest % 60);
    int year = 1980;
    while (true) {
        const uint32_t len = IsLeap(year) ? 366 : 365;
        if (days < len)
            break;
        days -= len;
        ++year;
    }
    int month = 1;
    // December needs no test, since the days left are already fewer than the year has.
    while (month < 12) {
        const uint32_t len = kMonthDays[month - 1] + ((month == 2 && IsLeap(year)) ? 1 : 0);
        if (days < len)
            break;
        days -= len;
        ++month;
    }
    c.year = year;
    c.month = month;
    c.day = static_cast<int>(days) + 1;
    return c;
}

void TourImage::Start(TourTime created, const TourAttributes &attributes)
{
    // The box and note offset are placeholders here; StoreBox fills in the box later.
    const TourBytes head = EncodeNewTourStart(created, attributes, TourBox(), 0);
    bytes.insert(bytes.end(), head.begin(), head.end());
}

void TourImage::PlaceInCell(int32_t longitude, int32_t latitude)
{
    if (hasCell && cell.Contains(longitude, latitude))
        return;
    // Must run before cellOffset moves to the new record. The length excludes the cell record's
    // own 24 bytes: two bare 36-byte points give 72. The last cell of an image has no successor
    // and keeps length 0.
    if (hasCell)
        PatchWord(bytes, cellOffset + 20,
                  static_cast<int32_t>(bytes.size() - cellOffset - kCellRecordBytes));
    cell = CellOf(longitude, latitude);
    // The box grows by whole cells, not by the point itself, so its edges lie on cell borders.
    WidenBox(box, cell);
    cellOffset = bytes.size();
    AppendCellRecord(bytes, cell, 0);
    hasCell = true;
}

size_t TourImage::AddPoint(const TourPointRecord &point)
{
    PlaceInCell(point.longitude, point.latitude);
    // Taken after the cell step, which may have put a 24-byte cell record in front of the point.
    const size_t at = bytes.size();
    AppendPointRecord(bytes, point);
    return at;
}

int32_t TourImage::AddText(int32_t tag, size_t pointOffset, std::wstring_view text)
{
    // Measured before the block is appended, so it is the distance from the point to the block's
    // tag; the same number is stored as the block's link word.
    const int32_t relative = static_cast<int32_t>(bytes.size() - pointOffset);
    AppendTextBlock(bytes, tag, relative, text);
    return relative;
}

void TourImage::StoreBox()
{
    // The size test must come first, as the tag and length are read at fixed offsets. An image
    // that does not begin with the standard header is left unchanged.
    if (bytes.size() < static_cast<size_t>(kOffsetNoteBlock) ||
        ReadWordLE(&bytes[kOffsetBox]) != kTagDataBlock || ReadWordLE(&bytes[kOffsetBox + 8]) != 16)
        return;
    PatchWord(bytes, kOffsetBox + 12, box.left);
    PatchWord(bytes, kOffsetBox + 16, box.top);
    PatchWord(bytes, kOffsetBox + 20, box.right);
    PatchWord(bytes, kOffsetBox + 24, box.bottom);
}
