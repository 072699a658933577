#include "tours/tour_parser_variants.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "geo/geo_distance.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"

// ---- TourParserConvert ------------------------------------------------------------

namespace {
TourTime g_convertClock = 841320537;  // 2006-08-29 12:08:57
}

TourTime NextConvertedPointTime()
{
    const TourTime t = g_convertClock;
    g_convertClock += 3;
    return t;
}

std::wstring TourParserConvert::MoveAside(const std::wstring &path)
{
    const std::wstring old = path + L"_old";
    // An earlier "_old" file stays: it may be the only copy of an earlier original.
    if (path.empty() || !MoveFileW(path.c_str(), old.c_str()))
        return std::wstring();
    return old;
}

TourParserConvert::TourParserConvert(const std::wstring &path)
    : TourParser_base(MoveAside(path)), path_(path)
{
    if (!ownsHandle) {
        // Nothing was moved aside, or the moved file cannot be opened: it goes back.
        if (!item->path.empty())
            MoveFileW(item->path.c_str(), path_.c_str());
        return;
    }
    std::fputs("Converting", stdout);
    const int ok = Walk(this);
    if (ok) {
        FlushPoint();
        RelinkTexts();
        converted = WriteOutput();
        std::printf("\r\n%ld points converted.\r\n", static_cast<long>(pointsConverted));
    }
    std::fflush(stdout);
    // The old file is not needed any more; nothing keeps it open.
    item->file.Close();
    ownsHandle = 0;
    if (!converted) {
        // Not a tour file, or the new file could not be written: put the original back.
        DeleteFileW(path_.c_str());
        MoveFileW(item->path.c_str(), path_.c_str());
    }
}

TourParserConvert::~TourParserConvert() = default;

bool TourParserConvert::WriteOutput()
{
    out_.StoreBox();
    HANDLE h = CreateFileW(path_.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const TourBytes &bytes = out_.bytes;
    DWORD put = 0;
    const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
                    put == bytes.size() && FlushFileBuffers(h);
    CloseHandle(h);
    return ok;
}

void TourParserConvert::RelinkTexts()
{
    std::sort(movedBlocks_.begin(), movedBlocks_.end());
    auto newOffset = [&](int64_t old, size_t &at) {
        const auto it = std::lower_bound(movedBlocks_.begin(), movedBlocks_.end(),
                                         std::pair<int64_t, size_t>(old, 0));
        if (it == movedBlocks_.end() || it->first != old)
            return false;
        at = it->second;
        return true;
    };
    // A link to something that was not copied as a block keeps its word.
    size_t at = 0;
    for (const TextLink &link : links_)
        if (newOffset(link.target, at))
            PatchWord(out_.bytes, link.wordAt,
                      static_cast<int32_t>(int64_t(at) - int64_t(link.pointAt)));
    // The tour note is found by its file offset in the header.
    const TourBytes &b = out_.bytes;
    if (b.size() >= size_t(kOffsetFirstVersion) && ReadWordLE(&b[kOffsetNoteBlock]) == kTagNoteBlock &&
        ReadWordLE(&b[kOffsetNoteBlock + 8]) == 4) {
        const int32_t note = ReadWordLE(&b[kOffsetNoteOffset]);
        if (note > 0 && newOffset(note, at) && at <= size_t(INT32_MAX))
            PatchWord(out_.bytes, kOffsetNoteOffset, static_cast<int32_t>(at));
    }
}

void TourParserConvert::FlushPoint()
{
    if (pending_.empty())
        return;
    // A point keeps bit 30 only when its PoiExtra was written: a deleted POI's extra is not
    // reported, and a copy's word 0 is rewritten without the bit.
    int32_t word0 = ReadWordLE(pending_.data());
    if (pendingPoi_)
        word0 = static_cast<int32_t>(static_cast<uint32_t>(word0) | kPointPoiExtra);
    else
        word0 = static_cast<int32_t>(static_cast<uint32_t>(word0) & ~kPointPoiExtra);
    PatchWord(pending_, 0, word0);
    if (!versionWritten_) {
        // The oldest files have no Version record: their points are read as version 5, so
        // the nine-word points written here need one before them.
        out_.AddWordRecord(kTagVersion, static_cast<int32_t>(kWriterVersion));
        versionWritten_ = true;
    }
    out_.PlaceInCell(ReadWordLE(pending_.data() + 4), ReadWordLE(pending_.data() + 8));
    const size_t pointAt = out_.bytes.size();
    for (const auto &[wordAt, target] : pendingLinks_)
        links_.push_back({pointAt + wordAt, pointAt, target});
    out_.bytes.insert(out_.bytes.end(), pending_.begin(), pending_.end());
    pending_.clear();
    pendingLinks_.clear();
    pendingPoi_ = false;
}

void TourParserConvert::CopyRecord(int32_t tag, const int32_t *words, int count)
{
    FlushPoint();
    out_.AddWords(&tag, 1);
    out_.AddWords(words, size_t(count));
}

int TourParserConvert::CopyBlock(int32_t tag, const int32_t *words, int available)
{
    FlushPoint();
    const int total = 2 + words[1] / 4;
    const std::pair<int64_t, size_t> moved(recordOffset, out_.bytes.size());
    if (total <= available) {
        CopyRecord(tag, words, total);
        movedBlocks_.push_back(moved);
        return total;
    }
    // Longer than the walk's buffer: read it from the file.
    std::vector<int32_t> block(static_cast<size_t>(total));
    if (ReadFileAt(int64_t(recordOffset) + 4, block.data(), uint32_t(4 * total))) {
        CopyRecord(tag, block.data(), total);
        movedBlocks_.push_back(moved);
    }
    return total;
}

void TourParserConvert::OnRecordingStart(const int32_t *words)
{
    CopyRecord(kTagRecordingStart, words, 1);
}

void TourParserConvert::OnTimeMark(const int32_t *words)
{
    CopyRecord(kTagTimeMark, words, 1);
}

void TourParserConvert::OnFixInfo(const int32_t *words)
{
    CopyRecord(kTagFixInfo, words, 1);
}

void TourParserConvert::OnRecordingEnd(const int32_t *words)
{
    CopyRecord(kTagRecordingEnd, words, 3);
}

void TourParserConvert::OnVersion(const int32_t *words)
{
    const int32_t nine = static_cast<int32_t>(kWriterVersion);
    CopyRecord(kTagVersion, &nine, 1);
    versionWritten_ = true;
    TourParser_base::OnVersion(words);
}

int TourParserConvert::OnDataBlock(const int32_t *words, int available)
{
    return CopyBlock(kTagDataBlock, words, available);
}

int TourParserConvert::OnNoteBlock(const int32_t *words, int available)
{
    return CopyBlock(kTagNoteBlock, words, available);
}

int TourParserConvert::OnCell(const int32_t *, int32_t)
{
    return 1;  // cells are rebuilt as the points are written
}

void TourParserConvert::OnExtraWord(int32_t word)
{
    PutWord(pending_, word);
}

void TourParserConvert::OnPoint(const int32_t *record)
{
    FlushPoint();
    TourParser_base::OnPoint(record);
    TourPointRecord p = PointFromWords(record);
    // A copy standing for a referencing record becomes an ordinary point in the stream; a
    // tag of -9 there would hide the POI from every reader.
    if (p.flags == kTagPoiCopy)
        p.flags = pointsConverted & static_cast<int32_t>(kPointNumberMask);
    if (version < 5)
        FillPointUtm(p);
    if (version < 7) {
        const uint32_t speed = (p.speedFixSats & 0xFFFF) * 10;
        p.speedFixSats = (p.speedFixSats & 0xFFFF0000u) | (speed & 0xFFFF);
        p.altitude = static_cast<int32_t>(static_cast<int64_t>(p.altitude) * 100);
        p.time = NextConvertedPointTime();
    }
    AppendPointRecord(pending_, p);
    ++pointsConverted;
    if (pointsConverted % 100 == 0)
        std::fputc('.', stdout);
}

int TourParserConvert::OnPoi(const int32_t *words)
{
    const int used = TourParser_base::OnPoi(words);
    std::vector<int32_t> extra(words, words + used);
    const uint32_t symbol = static_cast<uint32_t>(words[0]);
    for (int index : {PoiNameOffsetIndex(symbol, version), PoiNoteOffsetIndex(symbol, version)}) {
        if (index <= 0 || extra[size_t(index)] == 0)
            continue;
        if (version < 7)
            extra[size_t(index)] = extra[size_t(index)] - 4 * pointsConverted + 2056;
        else
            pendingLinks_.emplace_back(pending_.size() + 4 * size_t(index),
                                       int64_t(recordOffset) + extra[size_t(index)]);
    }
    PutWords(pending_, extra.data(), extra.size());
    pendingPoi_ = true;
    return used;
}

// ---- TourParserTFH ----------------------------------------------------------------

TourParserTFH::TourParserTFH(TOURMAP *walkedItem, int64_t countedPoint)
    : TourParser_base(walkedItem), countedPoint_(countedPoint)
{
    if (!item)
        return;
    // No other writer while the cells are repaired, nor between the walk and the cut.
    auto guard = item->Lock();
    item->OpenFile(TourFileMode::Exclusive);
    walked = Walk(this);
    if (walked)
        CutTornTail();
}

void TourParserTFH::OnPoint(const int32_t *record)
{
    TourParser_base::OnPoint(record);
    // No recorded point is all zeros: its UTM words alone never are.
    if (std::all_of(record, record + 9, [](int32_t w) { return w == 0; })) {
        if (zeroRunStart_ < 0)
            zeroRunStart_ = recordOffset;
        return;
    }
    zeroRunStart_ = -1;
    const uint32_t word0 = static_cast<uint32_t>(record[0]);
    if (record[0] < 0)
        return;  // a copy or a tag, not a numbered point
    const uint32_t number = word0 & kPointNumberMask;
    if (!hasNumberedPoint || number > highestPointNumber)
        highestPointNumber = number;
    hasNumberedPoint = true;
    if (word0 & kPointPoiExtra)
        return;  // POIs are not part of the way
    if (countedPoint_ >= 0 && number == static_cast<uint64_t>(countedPoint_)) {
        countedPointFound = true;
        metresAfterCounted = 0.0;
    } else if (countedPointFound && hasLast_) {
        metresAfterCounted += GeoDistance(GeoPosition{lastLatitude_, lastLongitude_},
                                          GeoPosition{record[2], record[1]});
    }
    hasLast_ = true;
    lastLongitude_ = record[1];
    lastLatitude_ = record[2];
}

void TourParserTFH::OnRecordingStart(const int32_t *words)
{
    TourParser_base::OnRecordingStart(words);
    zeroRunStart_ = -1;
    // The way between two runs of the program is not counted.
    hasLast_ = false;
}

int TourParserTFH::OnCell(const int32_t *words, int32_t cellOffset)
{
    zeroRunStart_ = -1;
    if (lastCellOffset > 0) {
        const int64_t stretch = int64_t(cellOffset) - lastCellOffset;
        if (stretch != int64_t(previousLength_) + kCellRecordBytes) {
            const int32_t length = static_cast<int32_t>(stretch - kCellRecordBytes);
            if (TourWriteWordAt(WalkHandle(), int64_t(lastCellOffset) + 20, length))
                ++repairedCells;
        }
    }
    lastCellOffset = cellOffset;
    previousLength_ = words[4];
    return 1;
}

namespace {

// Writes the bytes into the first free `<path>.cut`, `<path>.cut2` … `<path>.cut99`;
// returns its path, or "" when none could be written.
std::wstring KeepCutBytes(const std::wstring &path, const std::vector<uint8_t> &bytes)
{
    for (int n = 1; n < 100; ++n) {
        const std::wstring name = path + L".cut" + (n == 1 ? std::wstring() : std::to_wstring(n));
        HANDLE f = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return {};
        }
        DWORD written = 0;
        const bool ok = WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                        written == bytes.size() && FlushFileBuffers(f);
        CloseHandle(f);
        if (ok)
            return name;
        DeleteFileW(name.c_str());
        return {};
    }
    return {};
}

}  // namespace

void TourParserTFH::CutTornTail()
{
    auto guard = item->Lock();
    HANDLE h = static_cast<HANDLE>(item->file.get());
    int64_t from = walkEnd == WalkEnd::TornRecord ? stopOffset : -1;
    // Zero records up to the end (and a torn zero rest) are torn as well.
    if (zeroRunStart_ >= 0 && (walkEnd == WalkEnd::EndOfData || walkEnd == WalkEnd::TornRecord) &&
        fileSize - zeroRunStart_ <= kMaxTornTail) {
        std::vector<uint8_t> rest(static_cast<size_t>(fileSize - zeroRunStart_));
        if (TourReadAt(h, zeroRunStart_, rest.data(), static_cast<uint32_t>(rest.size())) ==
                static_cast<int64_t>(rest.size()) &&
            std::all_of(rest.begin(), rest.end(), [](uint8_t b) { return b == 0; }))
            from = zeroRunStart_;
    }
    if (from < 0)
        return;
    const int64_t tail = fileSize - from;
    tornBytes = tail;
    if (tail <= 0 || tail > kMaxTornTail)
        return;
    // Only the tail the walk saw: anything written since is not cut.
    if (TourFileSize(h) != fileSize)
        return;
    std::vector<uint8_t> bytes(static_cast<size_t>(tail));
    if (TourReadAt(h, from, bytes.data(), static_cast<uint32_t>(tail)) != tail)
        return;
    const std::wstring kept = KeepCutBytes(item->path, bytes);
    if (kept.empty())
        return;
    if (TourSeek(h, from) && SetEndOfFile(h)) {
        cutBytes = tail;
        cutFile = kept;
    }
    TourSeekEnd(h);
}
