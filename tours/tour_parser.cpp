#include "tours/tour_parser.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "base/message.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

TourParser_base::TourParser_base(TOURMAP *walked) : item(walked)
{
    if (item)
        ownsHandle = AttachWalkerFile(*item) ? 1 : 0;
}

TourParser_base::TourParser_base(const std::wstring &path)
    : ownItem_(std::make_unique<TOURMAP>(std::wstring(), path))
{
    item = ownItem_.get();
    if (item->OpenFile(TourFileMode::Existing))
        ownsHandle = 1;
}

TourParser_base::~TourParser_base()
{
    if (ownsHandle && item)
        item->file.Close();
}

void TourParser_base::OnPoint(const int32_t *record)
{
    TourPointRecord p = PointFromWords(record);
    if (firstPoint_) {
        firstPoint_ = false;
        previous = p;
        climbReference = p.altitude;
    }
    if (p.flags == kTagPoiCopy || !(static_cast<uint32_t>(p.flags) & kPointSegmentStart)) {
        lastStep = PointDistance(previous, p);
        distance += lastStep;
    }
    previous = p;
    const int32_t h = version < 7 ? 25 : 2500;
    const int64_t alt = p.altitude;
    if (alt > static_cast<int64_t>(climbReference) + h) {
        ascent += static_cast<int32_t>(alt - climbReference);
        climbReference = p.altitude;
    } else if (alt < static_cast<int64_t>(climbReference) - h) {
        descent += static_cast<int32_t>(climbReference - alt);
        climbReference = p.altitude;
    }
    minAltitude = std::min(minAltitude, p.altitude);
    maxAltitude = std::max(maxAltitude, p.altitude);
    const int32_t speed = static_cast<int32_t>(p.speedFixSats & 0xFFFF);
    minSpeed = std::min(minSpeed, speed);
    maxSpeed = std::max(maxSpeed, speed);
}

void TourParser_base::OnTimeMark(const int32_t *) {}
void TourParser_base::OnRecordingStart(const int32_t *) {}
void TourParser_base::OnRecordingEnd(const int32_t *) {}

void TourParser_base::OnVersion(const int32_t *words)
{
    version = static_cast<uint32_t>(words[0]);
    if (item)
        item->formatVersion = version;
}

void TourParser_base::OnFixInfo(const int32_t *) {}

int TourParser_base::OnPoi(const int32_t *words)
{
    return PoiExtraWords(static_cast<uint32_t>(words[0]), version);
}

void TourParser_base::OnExtraWord(int32_t) {}

int TourParser_base::OnDataBlock(const int32_t *words, int)
{
    // Skipping a block longer than the buffer is done by the walk itself.
    return words[1] / 4 + 2;
}

int TourParser_base::OnNoteBlock(const int32_t *words, int available)
{
    return TourParser_base::OnDataBlock(words, available);
}

int TourParser_base::OnCell(const int32_t *, int32_t)
{
    return 1;
}

void *TourParser_base::WalkHandle() const
{
    return item ? item->file.get() : nullptr;
}

bool TourParser_base::ReadFileAt(int64_t offset, void *buffer, uint32_t bytes) const
{
    return TourReadAt(WalkHandle(), offset, buffer, bytes) == static_cast<int64_t>(bytes);
}

namespace {

// The walk's window on the file: whole words from `start`.
class WalkBuffer {
public:
    WalkBuffer(void *handle, int64_t fileSize)
        : handle_(handle), words_(kWalkBufferWords), end_(fileSize & ~int64_t(3))
    {
    }

    // Words of the buffer from file offset `pos` on (0 when pos is outside it).
    int Available(int64_t pos) const
    {
        if (pos < start_ || pos >= start_ + 4 * int64_t(count_))
            return 0;
        return count_ - static_cast<int>((pos - start_) / 4);
    }
    const int32_t *At(int64_t pos) const { return words_.data() + (pos - start_) / 4; }
    // The look-ahead is short and the file can give more from pos on.
    bool ShouldFill(int64_t pos) const
    {
        if (pos >= end_ || Available(pos) >= kWalkLookAhead)
            return false;
        return Available(pos) == 0 || start_ + 4 * int64_t(count_) < end_;
    }
    int64_t WholeEnd() const { return end_; }

    // Refills when fewer than `want` words are present and the file has more.
    void Prefetch(int64_t pos, int want)
    {
        if (Available(pos) < want && start_ + 4 * int64_t(count_) < end_)
            Fill(pos, kWalkBufferWords);
    }

    // Makes `need` words from pos present when the file has them; false otherwise.
    bool Need(int64_t pos, int need)
    {
        if (Available(pos) >= need)
            return true;
        if (need > kWalkBufferWords || pos + 4 * int64_t(need) > end_)
            return false;
        Fill(pos, kWalkBufferWords);
        return Available(pos) >= need;
    }

    // Reads from pos on: the words not yet handled move to the front, the rest is read.
    void Fill(int64_t pos, int maxWords)
    {
        int keep = Available(pos);
        if (keep > 0)
            std::memmove(words_.data(), At(pos), 4 * size_t(keep));
        start_ = pos;
        count_ = keep;
        const int64_t from = pos + 4 * int64_t(keep);
        int64_t want = std::min<int64_t>(maxWords - keep, (end_ - from) / 4);
        if (want <= 0)
            return;
        LARGE_INTEGER to;
        to.QuadPart = from;
        DWORD got = 0;
        if (!SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) ||
            !ReadFile(handle_, words_.data() + keep, static_cast<DWORD>(4 * want), &got, nullptr))
            got = 0;
        count_ = keep + static_cast<int>(got / 4);
        if (got / 4 < want)
            end_ = from + (got & ~DWORD(3));  // the file ended early: the data ends here
    }

private:
    HANDLE handle_;
    std::vector<int32_t> words_;
    int64_t start_ = 0;
    int count_ = 0;
    int64_t end_;
};

// The longest record of fixed layout: a point, its extra word and a named-symbol PoiExtra.
constexpr int kLongestPointWords = 9 + 1 + 12;

// The words of one record, read with a sticky error: a read past the data gives 0 and marks
// the record as reaching beyond the end of the file; the caller checks once at the end.
class RecordReader {
public:
    RecordReader(const int32_t *words, int available) : words_(words), available_(available) {}
    int32_t operator[](int64_t i)
    {
        if (i < 0 || i >= available_) {
            beyond = true;
            return 0;
        }
        return words_[i];
    }
    // The record is `count` words long.
    void Span(int64_t count)
    {
        if (count > available_)
            beyond = true;
    }
    const int32_t *At(int i) const { return words_ + i; }

    bool beyond = false;

private:
    const int32_t *words_;
    int available_;
};

int PoiLength(int32_t symbolWord, uint32_t version)
{
    return PoiExtraWords(static_cast<uint32_t>(symbolWord), version);
}

}  // namespace

int Walk(TourParser_base *w)
{
    if (!w || !w->item) {
        ui::ShowMessageText(L"tourmap==NULL", L"", MB_OK | MB_TOPMOST);
        return 0;
    }
    TOURMAP *item = w->item;
    w->recordOffset = 0;
    w->pointCount = 0;
    w->distance = 0.0;
    w->ascent = 0;
    w->descent = 0;
    w->minAltitude = INT32_MAX;
    w->maxAltitude = kNoAltitude;
    w->minSpeed = INT32_MAX;
    w->maxSpeed = 0;
    w->running = 1;
    w->walkEnd = WalkEnd::None;
    w->stopOffset = 0;
    w->firstPoint_ = true;

    auto guard = item->Lock();
    if (!item->OpenFile(TourFileMode::Existing) && !item->OpenFile(TourFileMode::Existing))
        return 0;
    void *handle = item->file.get();
    w->fileSize = TourFileSize(handle);
    WalkBuffer buf(handle, w->fileSize);
    buf.Fill(0, kWalkBufferWords);
    if (buf.Available(0) < 1 || *buf.At(0) != kTagRecordingStart) {
        item->file.Close();
        return 0;
    }

    int64_t pos = 0;
    int64_t lastCell = -1;
    int64_t lastRewind = -1;
    int smallFill = 0;
    WalkEnd end = WalkEnd::EndOfData;

    while (w->running) {
        if (buf.ShouldFill(pos)) {
            buf.Fill(pos, smallFill ? smallFill : kWalkBufferWords);
            smallFill = 0;
        }
        if (buf.Available(pos) == 0) {
            // A cut inside the last word leaves a few bytes that belong to no record.
            if (pos == buf.WholeEnd() && pos < w->fileSize)
                end = WalkEnd::TornRecord;
            break;
        }
        if (pos > INT32_MAX) {
            end = WalkEnd::Corrupt;
            break;
        }
        w->recordOffset = static_cast<int32_t>(pos);
        // A whole record of fixed layout is in the buffer whenever the file holds it.
        buf.Prefetch(pos, kLongestPointWords);
        RecordReader r(buf.At(pos), buf.Available(pos));
        const int32_t tag = r[0];
        int64_t used = 0;  // words of the record, tag included
        bool torn = false;

        switch (tag) {
        case kTagRecordingEnd:
            r.Span(4);
            if (!(torn = r.beyond)) {
                w->OnRecordingEnd(r.At(1));
                used = 4;
            }
            break;
        case kTagTimeMark:
        case kTagRecordingStart:
        case kTagFixInfo:
        case kTagVersion:
            r.Span(2);
            if (!(torn = r.beyond)) {
                if (tag == kTagTimeMark)
                    w->OnTimeMark(r.At(1));
                else if (tag == kTagRecordingStart)
                    w->OnRecordingStart(r.At(1));
                else if (tag == kTagFixInfo)
                    w->OnFixInfo(r.At(1));
                else
                    w->OnVersion(r.At(1));
                used = 2;
            }
            break;
        case kTagCell: {
            const int32_t length = r[5];
            if ((torn = r.beyond))
                break;
            const int answer = w->OnCell(r.At(1), w->recordOffset);
            used = 6;
            if (answer == 2 && lastCell >= 0 && lastCell + kCellRecordBytes > lastRewind) {
                // Back to the previous cell's content, at most once to each place.
                lastRewind = lastCell + kCellRecordBytes;
                pos = lastRewind;
                continue;
            }
            lastCell = pos;
            if (answer == 0 && length > 0 && length % 4 == 0) {
                const int64_t target = pos + kCellRecordBytes + length;
                if (buf.Available(target) < kWalkLookAhead)
                    smallFill = kWalkLookAhead;
                pos = target;
                continue;
            }
            break;
        }
        case kTagDataBlock:
        case kTagNoteBlock: {
            const int32_t n = r[2];
            if ((torn = r.beyond))
                break;
            if (n < 0) {
                end = WalkEnd::Corrupt;
                break;
            }
            const int64_t words = 3 + n / 4;
            if ((torn = pos + 4 * words > buf.WholeEnd()))
                break;
            // A block that fits the buffer is handed over whole; a longer one is left to the
            // callback, which skips it or reads it from the file.
            if (words <= kWalkBufferWords)
                buf.Need(pos, static_cast<int>(words));
            const int available = buf.Available(pos) - 1;
            const int32_t *block = buf.At(pos) + 1;
            const int answer = tag == kTagDataBlock ? w->OnDataBlock(block, available)
                                                    : w->OnNoteBlock(block, available);
            used = 1 + std::max(answer, 0);
            break;
        }
        default: {
            const uint32_t version = w->version;
            const int pl = PointWords(version);
            const uint32_t flags = static_cast<uint32_t>(tag);
            if (tag == kTagPoiCopy) {
                // Reported through its referencing record.
                const int cl = PoiCopyWords(version);
                used = cl + PoiLength(r[cl], version);
                r.Span(used);
                torn = r.beyond;
                break;
            }
            int len = pl + ((flags & kPointExtraWord) ? 1 : 0);
            int extraAt = -1;
            if (flags & kPointPoiExtra) {
                extraAt = len;
                len += PoiLength(r[extraAt], version);
            }
            r.Span(len);
            if ((torn = r.beyond))
                break;
            used = len;
            if (IsDeletedPointWord(tag))
                break;
            if (!(flags & kPointReferencing)) {
                int32_t point[9] = {};
                for (int i = 0; i < 9; ++i)
                    point[i] = r[i];  // words after a shorter old point are only copied
                ++w->pointCount;
                w->current = PointFromWords(point);
                w->OnPoint(point);
                if (flags & kPointExtraWord)
                    w->OnExtraWord(r[pl]);
                if (extraAt >= 0 && !(static_cast<uint32_t>(r[extraAt]) & kSymbolDeleted)) {
                    const int answer = w->OnPoi(r.At(extraAt));
                    used = extraAt + std::max(answer, 0);
                }
                break;
            }
            // A referencing record stands for the copy at its offset plus word 7; the copy is
            // read, not followed further.
            const int64_t copyAt = pos + static_cast<int64_t>(r[7]);
            const int cl = PoiCopyWords(version);
            int32_t copy[kLongestPointWords] = {};
            const int64_t got =
                copyAt >= 0 ? TourReadAt(handle, copyAt, copy, 4 * (cl + 12)) : -1;
            RecordReader c(copy, got > 0 ? static_cast<int>(got / 4) : 0);
            const int32_t copyWord0 = c[0];
            c.Span(cl + PoiLength(c[cl], version));
            if (c.beyond || IsDeletedPointWord(copyWord0))
                break;  // a reference to nothing, or a deleted copy: skipped
            const int32_t keepOffset = w->recordOffset;
            w->recordOffset = static_cast<int32_t>(std::min<int64_t>(copyAt, INT32_MAX));
            ++w->pointCount;
            int32_t point[9] = {};
            std::memcpy(point, copy, sizeof point);
            w->current = PointFromWords(point);
            w->OnPoint(point);
            if (!(static_cast<uint32_t>(copy[cl]) & kSymbolDeleted))
                w->OnPoi(copy + cl);
            w->recordOffset = keepOffset;
            break;
        }
        }

        if (torn) {
            end = WalkEnd::TornRecord;
            break;
        }
        if (end == WalkEnd::Corrupt)
            break;
        pos += 4 * used;
    }
    if (!w->running && end == WalkEnd::EndOfData)
        end = WalkEnd::Stopped;
    w->walkEnd = end;
    w->stopOffset = pos;
    TourSeekEnd(handle);
    return 1;
}
