#include "tours/tour_parser.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"
#include "ui/message.h"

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

int PoiLength(const int32_t *symbolWord, uint32_t version)
{
    return PoiExtraWords(static_cast<uint32_t>(*symbolWord), version);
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
        const int32_t tag = *buf.At(pos);
        int64_t used = 0;  // words of the record, tag included
        bool torn = false;

        switch (tag) {
        case kTagRecordingEnd:
            if (!(torn = !buf.Need(pos, 4))) {
                w->OnRecordingEnd(buf.At(pos) + 1);
                used = 4;
            }
            break;
        case kTagTimeMark:
        case kTagRecordingStart:
        case kTagFixInfo:
        case kTagVersion:
            if (!(torn = !buf.Need(pos, 2))) {
                const int32_t *r = buf.At(pos) + 1;
                if (tag == kTagTimeMark)
                    w->OnTimeMark(r);
                else if (tag == kTagRecordingStart)
                    w->OnRecordingStart(r);
                else if (tag == kTagFixInfo)
                    w->OnFixInfo(r);
                else
                    w->OnVersion(r);
                used = 2;
            }
            break;
        case kTagCell: {
            if ((torn = !buf.Need(pos, 6)))
                break;
            const int32_t *r = buf.At(pos);
            const int32_t length = r[5];
            const int answer = w->OnCell(r + 1, w->recordOffset);
            if (answer == 2) {
                // Go back to the previous cell's content, at most once to each place.
                if (lastCell >= 0 && lastCell + kCellRecordBytes > lastRewind) {
                    lastRewind = lastCell + kCellRecordBytes;
                    pos = lastRewind;
                    continue;
                }
                lastCell = pos;
                used = 6;
            } else if (answer == 0) {
                lastCell = pos;
                used = 6;
                if (length > 0 && length % 4 == 0) {
                    const int64_t target = pos + kCellRecordBytes + length;
                    if (buf.Available(target) < kWalkLookAhead)
                        smallFill = kWalkLookAhead;
                    pos = target;
                    continue;
                }
            } else {
                lastCell = pos;
                used = 6;
            }
            break;
        }
        case kTagDataBlock:
        case kTagNoteBlock: {
            if ((torn = !buf.Need(pos, 3)))
                break;
            const int32_t n = buf.At(pos)[2];
            if (n < 0) {
                end = WalkEnd::Corrupt;
                w->running = 0;
                break;
            }
            const int64_t words = 3 + n / 4;
            if (pos + 4 * words > buf.WholeEnd()) {
                torn = true;
                break;
            }
            if (words <= kWalkBufferWords)
                buf.Need(pos, static_cast<int>(words));
            const int available = buf.Available(pos) - 1;
            const int32_t *r = buf.At(pos) + 1;
            const int answer = tag == kTagDataBlock ? w->OnDataBlock(r, available)
                                                    : w->OnNoteBlock(r, available);
            used = 1 + std::max(answer, 0);
            break;
        }
        default: {
            const uint32_t version = w->version;
            const int pl = PointWords(version);
            const uint32_t flags = static_cast<uint32_t>(tag);
            if (tag == kTagPoiCopy) {
                // Reported through its referencing record.
                if ((torn = !buf.Need(pos, pl + 1)))
                    break;
                used = pl + PoiLength(buf.At(pos) + pl, version);
                torn = !buf.Need(pos, static_cast<int>(used));
                break;
            }
            const bool deleted = IsDeletedPointWord(tag);
            int len = pl + ((flags & kPointExtraWord) ? 1 : 0);
            int extraAt = -1;
            if (flags & kPointPoiExtra) {
                if ((torn = !buf.Need(pos, len + 1)))
                    break;
                extraAt = len;
                len += PoiLength(buf.At(pos) + extraAt, version);
            }
            if ((torn = !buf.Need(pos, len)))
                break;
            used = len;
            if (deleted)
                break;
            const int32_t *r = buf.At(pos);
            if (!(flags & kPointReferencing)) {
                int32_t point[9] = {};
                std::memcpy(point, r, 4 * size_t(std::min(9, buf.Available(pos))));
                ++w->pointCount;
                w->current = PointFromWords(point);
                w->OnPoint(point);
                if (flags & kPointExtraWord)
                    w->OnExtraWord(r[pl]);
                if (extraAt >= 0) {
                    const uint32_t symbol = static_cast<uint32_t>(r[extraAt]);
                    if (!(symbol & kSymbolDeleted)) {
                        const int answer = w->OnPoi(r + extraAt);
                        used = extraAt + std::max(answer, 0);
                    }
                }
                break;
            }
            // A referencing record stands for the copy at its offset plus word 7.
            const int64_t copyAt = pos + static_cast<int64_t>(r[7]);
            int32_t copy[9 + 12] = {};
            const int copyWords = pl + 12;
            const int64_t got =
                copyAt >= 0 ? TourReadAt(handle, copyAt, copy, 4 * copyWords) : -1;
            if (got < 4 * (pl + 1))
                break;  // a reference to nothing: skipped
            if (IsDeletedPointWord(copy[0]))
                break;
            const int copyLen = pl + PoiLength(copy + pl, version);
            if (got < 4 * copyLen)
                break;
            const int32_t keepOffset = w->recordOffset;
            w->recordOffset = static_cast<int32_t>(std::min<int64_t>(copyAt, INT32_MAX));
            ++w->pointCount;
            int32_t point[9] = {};
            std::memcpy(point, copy, sizeof point);
            w->current = PointFromWords(point);
            w->OnPoint(point);
            if (!(static_cast<uint32_t>(copy[pl]) & kSymbolDeleted))
                w->OnPoi(copy + pl);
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
