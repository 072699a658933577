/*
 * Reads and changes the binary file of a tour item in place: header blocks, the tour note, the
 * texts of points and the conversion of a track point into a POI. Everything rests on a few
 * positioned read and write helpers that move the file pointer and put it back, so an open handle
 * shared with other users keeps its place. Changes that span several writes go through a batch,
 * which records replaced bytes and the old end of the file and undoes itself unless it is
 * committed. New data is appended before the words that point at it are changed. Functions given
 * an item generally hold its lock while they use its handle and fields.
 */
#include "tours/tour_format_ops.h"

#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

HANDLE H(void *handle)
{
    return static_cast<HANDLE>(handle);
}

// Both forms of "no handle" count as invalid: null, and the INVALID_HANDLE_VALUE that CreateFile
// returns on failure. The functions below test this before they pass a handle to Windows.
bool Valid(void *handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// The item's open handle, or one opened for the duration of an operation.
class ItemFile {
public:
    // The mode matters only when the item has no open handle; an open one is used with whatever
    // access it already has. Hold the item's lock while this object lives, because the borrowed
    // handle belongs to the item.
    ItemFile(TOURMAP *item, TourFileMode mode)
    {
        if (item->file.valid()) {
            handle_ = item->file.get();
        } else {
            handle_ = OpenTourPath(item->path, mode);
            // Only a handle opened here is closed by the destructor. Closing the borrowed one
            // would take the file away from whoever opened the item.
            owned_ = Valid(handle_);
        }
    }
    ~ItemFile()
    {
        if (owned_)
            CloseHandle(H(handle_));
    }
    // A copy would close an owned handle a second time.
    ItemFile(const ItemFile &) = delete;
    ItemFile &operator=(const ItemFile &) = delete;
    void *get() const { return handle_; }
    bool valid() const { return Valid(handle_); }

private:
    void *handle_ = nullptr;
    bool owned_ = false;
};

// A handle opened for one operation only (not the item's).
class OwnHandle {
public:
    explicit OwnHandle(void *h) : h_(h) {}
    ~OwnHandle()
    {
        // An invalid handle is accepted and left alone, so WriteTourHeader can hold
        // INVALID_HANDLE_VALUE here when it has nothing to reopen.
        if (Valid(h_))
            CloseHandle(H(h_));
    }
    OwnHandle(const OwnHandle &) = delete;
    OwnHandle &operator=(const OwnHandle &) = delete;
    void *get() const { return h_; }
    bool valid() const { return Valid(h_); }

private:
    void *h_;
};

// Gathers the fields that go into the attribute block. The cache list bit is the only flag set
// here; visibility travels in its own field. The callers that write to a file hold the item's
// lock.
TourAttributes AttributesOf(TOURMAP *item)
{
    TourAttributes a;
    a.colour = item->Colour();
    a.defaultVisible = item->defaultVisible;
    a.flags = item->type == kItemCacheList ? kHeaderCacheListFlag : 0;
    a.dateText = item->dateText;
    return a;
}

// Appends one text block and returns its distance from the point, which is what the offset words
// of a POI store. With the point at 1000 and the file ending at 5000, the block starts at 5000 and
// the result is 4000. Zero serves as the failure value because an offset word of 0 means "no
// text".
int32_t AppendText(int32_t tag, int32_t pointOffset, std::wstring_view text, void *handle)
{
    if (!Valid(handle))
        return 0;
    const int64_t end = TourFileSize(handle);
    if (end < 0 || end > INT32_MAX)
        return 0;
    const int32_t relative = static_cast<int32_t>(end) - pointOffset;
    TourBytes block;
    AppendTextBlock(block, tag, relative, text);
    // The block already carries the distance worked out from the end measured above, so it must
    // really start there.
    if (TourAppend(handle, block) != end)
        return 0;
    return relative;
}

// Texts of POIs are not cut at a fixed size; the file bounds them.
constexpr uint32_t kUnboundedText = 0x7FFFFFFF;

}  // namespace

// A block is three words, namely tag, relative offset and payload length, followed by the payload
// at byte 12. The length in the file is not taken at its word: it is limited by maxBytes and by
// what the file still holds. At offset 1000 with a stated length of 500 in a file of 1200 bytes,
// 188 bytes are read.
std::wstring ReadTextBlock(void *handle, int64_t offset, uint32_t maxBytes)
{
    int32_t head[3];
    if (offset < 0 || TourReadAt(handle, offset, head, sizeof head) != sizeof head)
        return {};
    if (head[0] != kTagDataBlock && head[0] != kTagNoteBlock)
        return {};
    if (head[2] <= 0)
        return {};
    const int64_t size = TourFileSize(handle);
    const int64_t available = size - (offset + 12);
    uint32_t bytes = std::min<uint32_t>(static_cast<uint32_t>(head[2]), maxBytes);
    // A failed size query gives -1 and so a negative remainder, which ends as 0 bytes and an empty
    // text.
    if (available < bytes)
        bytes = available > 0 ? static_cast<uint32_t>(available) : 0;
    std::vector<uint8_t> payload(bytes);
    const int64_t got = bytes ? TourReadAt(handle, offset + 12, payload.data(), bytes) : 0;
    if (got <= 0)
        return {};
    // Decodes the count really read, which may be smaller than the count asked for.
    return DecodeText(payload.data(), static_cast<size_t>(got));
}

// ---- positioned access ------------------------------------------------------------

int64_t TourFileSize(void *handle)
{
    LARGE_INTEGER size;
    if (!Valid(handle) || !GetFileSizeEx(H(handle), &size))
        return -1;
    return size.QuadPart;
}

// A move by zero from the current position changes nothing and reports where the pointer is.
int64_t TourTell(void *handle)
{
    LARGE_INTEGER zero{}, pos{};
    if (!Valid(handle) || !SetFilePointerEx(H(handle), zero, &pos, FILE_CURRENT))
        return -1;
    return pos.QuadPart;
}

// Refuses negative offsets, so passing on the -1 of a failed TourTell does nothing. An offset past
// the end is accepted; the file grows only when something is written there.
bool TourSeek(void *handle, int64_t offset)
{
    LARGE_INTEGER to;
    to.QuadPart = offset;
    return Valid(handle) && offset >= 0 && SetFilePointerEx(H(handle), to, nullptr, FILE_BEGIN);
}

bool TourSeekEnd(void *handle)
{
    LARGE_INTEGER zero{};
    return Valid(handle) && SetFilePointerEx(H(handle), zero, nullptr, FILE_END);
}

// The handle has one file pointer, which is moved and then put back, also when the read fails. Two
// threads on the same handle would disturb each other, hence the item's lock in the callers. A
// short read is no error here: callers that need a full record compare the count with the size
// they asked for.
int64_t TourReadAt(void *handle, int64_t offset, void *buffer, uint32_t bytes)
{
    if (!Valid(handle) || offset < 0)
        return -1;
    const int64_t keep = TourTell(handle);
    if (!TourSeek(handle, offset))
        return -1;
    DWORD got = 0;
    const BOOL ok = ReadFile(H(handle), buffer, bytes, &got, nullptr);
    TourSeek(handle, keep);
    return ok ? static_cast<int64_t>(got) : -1;
}

namespace {

// Guards both the replacement and the call of the hook. It is held while the hook runs, so a hook
// must not call SetTourWriteHook or write tour data itself.
std::mutex g_hookLock;
TourWriteHook g_writeHook;

// One write at the current position through the test hook; true only when every byte went.
bool WriteHere(void *handle, const void *buffer, uint32_t bytes)
{
    uint32_t allowed = bytes;
    {
        std::lock_guard<std::mutex> hold(g_hookLock);
        if (g_writeHook) {
            const int64_t n = g_writeHook(bytes);
            if (n < 0) {
                SetLastError(ERROR_WRITE_FAULT);
                return false;
            }
            // A hook that answers 4 for a write of 10 bytes lets 4 reach the file; the count check
            // below then reports a full disk, as for a real short write. An answer above the
            // request is cut to the request.
            allowed = static_cast<uint32_t>(std::min<int64_t>(n, bytes));
        }
    }
    DWORD put = 0;
    // With 0 bytes allowed WriteFile is skipped and put stays 0, which is success only if 0 bytes
    // were asked for.
    if (allowed > 0 && !WriteFile(H(handle), buffer, allowed, &put, nullptr))
        return false;
    if (put != bytes) {
        SetLastError(ERROR_DISK_FULL);
        return false;
    }
    return true;
}

// Puts back bytes a failed write replaced; the hook is not asked (no new space is needed).
void PutBack(void *handle, int64_t offset, const std::vector<uint8_t> &bytes)
{
    if (bytes.empty() || !TourSeek(handle, offset))
        return;
    DWORD put = 0;
    WriteFile(H(handle), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
}

// The bytes a write at offset will replace (those inside the file).
std::vector<uint8_t> Before(void *handle, int64_t offset, uint32_t bytes, int64_t size)
{
    std::vector<uint8_t> old;
    if (offset < size) {
        old.resize(static_cast<size_t>(std::min<int64_t>(bytes, size - offset)));
        const int64_t got = TourReadAt(handle, offset, old.data(), static_cast<uint32_t>(old.size()));
        old.resize(got > 0 ? static_cast<size_t>(got) : 0);
    }
    return old;
}

// A positioned write whole or not at all; the position is left after the written bytes, or
// where it was when the write failed.
bool WriteAtUndoable(void *handle, int64_t offset, const void *buffer, uint32_t bytes,
                     std::vector<uint8_t> *replaced)
{
    // Size and position are taken before anything moves, since both are needed to undo the write.
    const int64_t size = TourFileSize(handle);
    const int64_t keep = TourTell(handle);
    if (size < 0 || keep < 0)
        return false;
    std::vector<uint8_t> old = Before(handle, offset, bytes, size);
    if (!TourSeek(handle, offset))
        return false;
    if (!WriteHere(handle, buffer, bytes)) {
        PutBack(handle, offset, old);
        // Only a write that reached past the old end can have made the file longer. The cut moves
        // the pointer to the old end, so the position is restored after it.
        if (offset + bytes > size)
            TourCutBack(handle, size);
        TourSeek(handle, keep);
        return false;
    }
    // Handed over only on success. After a failure the bytes are already back in the file and the
    // caller has nothing to keep for this write.
    if (replaced)
        *replaced = std::move(old);
    return true;
}

}  // namespace

void SetTourWriteHook(TourWriteHook hook)
{
    std::lock_guard<std::mutex> hold(g_hookLock);
    g_writeHook = std::move(hook);
}

bool TourCutBack(void *handle, int64_t end)
{
    // SetEndOfFile cuts at the current position, so the seek must come first and must have worked;
    // otherwise the file would end at some unrelated place.
    return TourSeek(handle, end) && SetEndOfFile(H(handle));
}

bool TourWriteAt(void *handle, int64_t offset, const void *buffer, uint32_t bytes)
{
    if (!Valid(handle) || offset < 0)
        return false;
    const int64_t keep = TourTell(handle);
    const bool ok = WriteAtUndoable(handle, offset, buffer, bytes, nullptr);
    // Needed after success as well, because the helper then leaves the pointer behind the written
    // bytes.
    TourSeek(handle, keep);
    return ok;
}

int64_t TourAppend(void *handle, const void *buffer, uint32_t bytes)
{
    if (!TourSeekEnd(handle))
        return -1;
    const int64_t at = TourTell(handle);
    if (at < 0)
        return -1;
    if (!WriteHere(handle, buffer, bytes)) {
        // The bytes that made it would stand before the next record and hide it.
        TourCutBack(handle, at);
        return -1;
    }
    return at;
}

// The batch remembers the end of the file as its restore point. Until it is finished nothing else
// may append to this file, because an undo cuts away everything behind that point. The handle must
// stay open as long as the batch lives, since the destructor may still write through it. A handle
// whose size cannot be read gives a batch that refuses every write.
TourWriteBatch::TourWriteBatch(void *handle) : handle_(handle), start_(TourFileSize(handle))
{
    failed_ = start_ < 0;
}

TourWriteBatch::~TourWriteBatch()
{
    if (!done_)
        Undo();
}

int64_t TourWriteBatch::Append(const TourBytes &bytes)
{
    if (failed_ || done_)
        return -1;
    const int64_t at = TourAppend(handle_, bytes);
    // TourAppend has already removed its own partial data; this takes back the earlier writes of
    // the batch. Afterwards the batch is finished and refuses further work.
    if (at < 0)
        Undo();
    return at;
}

// Keeps the replaced bytes so that a later failure can restore them. The file position is
// unchanged on success; after a failure Undo leaves it at the end the file had when the batch
// began.
bool TourWriteBatch::WriteAt(int64_t offset, const void *buffer, uint32_t bytes)
{
    if (failed_ || done_ || offset < 0)
        return false;
    const int64_t keep = TourTell(handle_);
    Saved saved{offset, {}};
    const bool ok = WriteAtUndoable(handle_, offset, buffer, bytes, &saved.bytes);
    TourSeek(handle_, keep);
    if (!ok) {
        Undo();
        return false;
    }
    saved_.push_back(std::move(saved));
    return true;
}

bool TourWriteBatch::WriteWordAt(int64_t offset, int32_t word)
{
    TourBytes b;
    PutWord(b, word);
    return WriteAt(offset, b.data(), 4);
}

// Writes and flushes nothing, as the data is already in the file. It only stops the destructor
// from undoing it. A second call returns false.
bool TourWriteBatch::Commit()
{
    if (failed_ || done_)
        return false;
    done_ = true;
    return true;
}

void TourWriteBatch::Undo()
{
    failed_ = true;
    done_ = true;
    if (start_ < 0)
        return;
    // Runs from the newest change to the oldest, because one place may have been written twice. If
    // a word went from 5 to 7 and then to 9, the saved values are 5 and 7; restoring 7 and then 5
    // ends at the first value, while the other order would leave 7.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
        PutBack(handle_, it->offset, it->bytes);
    saved_.clear();
    // The cut comes last and also removes words that were changed inside data appended by this
    // batch.
    TourCutBack(handle_, start_);
}

// Leaves word untouched when fewer than 4 bytes can be read, so callers that go on after a failure
// see their own initial value.
bool TourReadWordAt(void *handle, int64_t offset, int32_t &word)
{
    uint8_t b[4];
    if (TourReadAt(handle, offset, b, 4) != 4)
        return false;
    word = ReadWordLE(b);
    return true;
}

bool TourWriteWordAt(void *handle, int64_t offset, int32_t word)
{
    TourBytes b;
    PutWord(b, word);
    return TourWriteAt(handle, offset, b.data(), 4);
}

namespace {
TourTime (*g_tourClock)() = nullptr;
}  // namespace

void SetTourClock(TourTime (*clock)())
{
    g_tourClock = clock;
}

TourTime CurrentTourTime()
{
    if (g_tourClock)
        return g_tourClock();
    SYSTEMTIME t;
    GetLocalTime(&t);
    return TourTimeFromCalendar(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// ---- header -----------------------------------------------------------------------

bool TourHasBoxBlock(void *handle)
{
    int32_t tag = 0, length = 0;
    return TourReadWordAt(handle, kOffsetBox, tag) && tag == kTagDataBlock &&
           TourReadWordAt(handle, kOffsetBox + 8, length) && length == 16;
}

// Only builds bytes and touches no file. The blocks must keep this order, since the readers find
// them at fixed offsets. The item must not be null.
TourBytes TourHeaderBytes(TOURMAP *item)
{
    TourBytes out;
    AppendAttributeBlock(out, AttributesOf(item));
    if (item->formatVersion >= 8)
        AppendBoxBlock(out, item->boundingBox);
    AppendNoteOffsetBlock(out, item->noteOffset);
    return out;
}

bool WriteTourHeader(TOURMAP *item, bool reopen, bool withBox)
{
    if (!item)
        return false;
    auto guard = item->Lock();
    OwnHandle reopened(reopen ? OpenTourPath(item->path, TourFileMode::Existing)
                              : INVALID_HANDLE_VALUE);
    void *handle = reopen ? reopened.get() : item->file.get();
    if (!Valid(handle))
        return false;
    // Without reopen the header goes wherever the item's handle stands, so the caller must have
    // placed it, for instance right behind the first record of a new file.
    int64_t at = reopen ? kOffsetAttributes : TourTell(handle);
    if (at < 0)
        return false;
    if (reopen) {
        // Never write over the records of a file that has no attribute block there, nor
        // over what follows a block of another length.
        int32_t tag = 0, length = 0;
        if (!TourReadWordAt(handle, kOffsetAttributes, tag) || tag != kTagDataBlock ||
            !TourReadWordAt(handle, kOffsetAttributes + 8, length) ||
            length != static_cast<int32_t>(kAttributePayload))
            return false;
    }
    TourBytes out;
    AppendAttributeBlock(out, AttributesOf(item));
    if (withBox) {
        if (item->formatVersion >= 8)
            AppendBoxBlock(out, item->boundingBox);
        AppendNoteOffsetBlock(out, item->noteOffset);
    }
    if (!TourWriteAt(handle, at, out.data(), static_cast<uint32_t>(out.size())))
        return false;
    // TourWriteAt puts the pointer back to the start of the header, so it is moved behind it here.
    // Records appended at the current position would otherwise overwrite the header.
    return TourSeek(handle, at + static_cast<int64_t>(out.size()));
}

bool WriteTourBox(TOURMAP *item, void *handle)
{
    if (!item || !Valid(handle))
        return false;
    auto guard = item->Lock();
    if (item->formatVersion < 8)
        return false;
    // Old files converted to the current version may have other records at 68.
    if (!TourHasBoxBlock(handle))
        return false;
    TourBytes out;
    AppendBoxBlock(out, item->boundingBox);
    return TourWriteAt(handle, kOffsetBox, out.data(), static_cast<uint32_t>(out.size()));
}

// Reads the start of the file once and then takes only the blocks that the count read fully
// covers. A file that ends after the attributes still succeeds, and the item keeps its previous
// box and note offset.
bool ReadTourHeader(TOURMAP *item, bool boxOnly)
{
    if (!item)
        return false;
    auto guard = item->Lock();
    OwnHandle file(OpenTourPath(item->path, TourFileMode::ReadOnly));
    if (!file.valid())
        return false;
    // The zeroes matter for short files: words beyond the bytes read do not hold leftovers from
    // the stack.
    uint8_t head[kNewTourBytes] = {};
    const int64_t got = TourReadAt(file.get(), 0, head, sizeof head);
    if (got < kOffsetBox || ReadWordLE(head + kOffsetAttributes) != kTagDataBlock ||
        ReadWordLE(head + kOffsetAttributes + 8) < static_cast<int32_t>(kAttributePayload))
        return false;
    if (!boxOnly) {
        const TourAttributes a = DecodeAttributes(head + kOffsetAttributes + 12);
        item->SetColour(a.colour);
        // The low byte of the flags is visibility and the next one marks a cache list, so 0x0101
        // gives a visible cache list. Without the second mark the item keeps its type.
        item->SetVisible((a.flags & 0xFF) != 0, true);
        if (a.flags & 0xFF00)
            item->type = kItemCacheList;
        item->dateText = a.dateText;
    }
    // The block that follows the box starts at kOffsetNoteBlock, so reaching it means the box is
    // complete. The note offset is looked for only behind a box, because without one other records
    // may stand at these offsets.
    if (got >= kOffsetNoteBlock && ReadWordLE(head + kOffsetBox) == kTagDataBlock) {
        item->boundingBox = DecodeBox(head + kOffsetBox + 12);
        if (got >= kOffsetFirstVersion && ReadWordLE(head + kOffsetNoteBlock) == kTagNoteBlock)
            item->noteOffset = ReadWordLE(head + kOffsetNoteOffset);
    }
    return true;
}

// Each call appends a new note block and redirects the header word; the previous note's bytes stay
// in the file, no longer pointed at. The file must already have a note-offset block.
bool SetTourNote(TOURMAP *item, const wchar_t *text)
{
    if (!item || !text)
        return false;
    auto guard = item->Lock();
    ItemFile file(item, TourFileMode::Existing);
    int32_t tag = 0;
    if (!file.valid() || !TourReadWordAt(file.get(), kOffsetNoteBlock, tag) ||
        tag != kTagNoteBlock)
        return false;
    TourBytes block;
    AppendTextBlock(block, kTagDataBlock, 0, text);
    // Declared after the file, so it is destroyed first and can still undo through an open handle.
    // Each early return below relies on that, including the one for a note that starts beyond what
    // a word can hold.
    TourWriteBatch batch(file.get());
    const int64_t at = batch.Append(block);
    if (at < 0 || at > INT32_MAX)
        return false;
    // The header word only once the note it points at is in the file.
    if (!batch.WriteWordAt(kOffsetNoteOffset, static_cast<int32_t>(at)) || !batch.Commit())
        return false;
    // The item follows only after the commit, so memory never names a note that the file lost.
    item->noteOffset = static_cast<int32_t>(at);
    return true;
}

std::wstring GetTourNote(TOURMAP *item)
{
    if (!item)
        return {};
    auto guard = item->Lock();
    ItemFile file(item, TourFileMode::ReadOnly);
    int32_t offset = 0, tag = 0;
    // The offset comes from the file and not from the item's field. Zero or a negative value means
    // there is no note.
    if (!file.valid() || !TourReadWordAt(file.get(), kOffsetNoteOffset, offset) || offset <= 0)
        return {};
    if (!TourReadWordAt(file.get(), offset, tag) || tag != kTagDataBlock)
        return {};
    return ReadTextBlock(file.get(), offset, 4096);
}

// ---- POI texts --------------------------------------------------------------------

int32_t AppendPoiName(int32_t pointOffset, std::wstring_view text, void *handle)
{
    return AppendText(kTagDataBlock, pointOffset, text, handle);
}

int32_t AppendPoiNote(int32_t pointOffset, std::wstring_view text, void *handle)
{
    return AppendText(kTagNoteBlock, pointOffset, text, handle);
}

// The extra stands directly behind the point, so its place depends on the record's length in this
// version. With 9 words per point, the extra of a point at 1000 starts at 1036, or at 1040 when
// the flags announce an extra word in between. A POI copy has its own length and is always taken
// to have an extra.
int64_t PoiExtraOffset(void *handle, int64_t pointOffset, uint32_t version)
{
    int32_t word0 = 0;
    if (pointOffset < 0 || !TourReadWordAt(handle, pointOffset, word0))
        return -1;
    if (word0 == kTagPoiCopy)
        return pointOffset + 4 * PoiCopyWords(version);
    int64_t at = pointOffset + 4 * PointWords(version);
    // The first word is either a tag or a set of flags. Tags fill the negative values from
    // kTagPoiCopy up to -1; a value below that range is a point whose top flag bit is set.
    if (word0 < 0 && word0 >= kTagPoiCopy)
        return -1;  // a tag, not a point
    const uint32_t flags = static_cast<uint32_t>(word0);
    if (!(flags & kPointPoiExtra))
        return -1;
    if (flags & kPointExtraWord)
        at += 4;
    return at;
}

// Both strings are cleared first, so a failure never leaves old texts. True means that the extra
// was read; either text may still be empty.
bool ReadPoiTexts(TOURMAP *item, int32_t pointOffset, std::wstring &name,
                  std::wstring &description)
{
    name.clear();
    description.clear();
    if (!item)
        return false;
    auto guard = item->Lock();
    ItemFile file(item, TourFileMode::ReadOnly);
    if (!file.valid())
        return false;
    const uint32_t version = item->formatVersion;
    const int64_t extra = PoiExtraOffset(file.get(), pointOffset, version);
    int32_t words[3] = {};
    if (extra < 0 || TourReadAt(file.get(), extra, words, sizeof words) != sizeof words)
        return false;
    const uint32_t symbol = static_cast<uint32_t>(words[0]);
    // The symbol and version decide which word of the extra holds which text offset. Word 0 is the
    // symbol itself, so only indexes above 0 count, and they must stay within the three words
    // read.
    const int ni = PoiNameOffsetIndex(symbol, version);
    const int di = PoiNoteOffsetIndex(symbol, version);
    if (ni > 0 && words[ni] != 0)
        name = ReadTextBlock(file.get(), static_cast<int64_t>(pointOffset) + words[ni],
                             kUnboundedText);
    if (di > 0 && words[di] != 0)
        description = ReadTextBlock(file.get(), static_cast<int64_t>(pointOffset) + words[di],
                                    kUnboundedText);
    return true;
}

// Reads nine words whatever the format version. The point is assigned only after a complete read
// and keeps its value otherwise.
bool ReadPointRecordAt(TOURMAP *item, int32_t pointOffset, TourPointRecord &point)
{
    if (!item || pointOffset <= 0)
        return false;
    auto guard = item->Lock();
    ItemFile file(item, TourFileMode::ReadOnly);
    if (!file.valid())
        return false;
    int32_t words[9] = {};
    if (TourReadAt(file.get(), pointOffset, words, sizeof words) != sizeof words)
        return false;
    point = PointFromWords(words);
    return true;
}

bool ChangePoiTexts(TOURMAP *item, int32_t pointOffset, std::wstring_view name,
                    std::wstring_view description)
{
    if (!item)
        return false;
    auto guard = item->Lock();
    ItemFile file(item, TourFileMode::Existing);
    if (!file.valid())
        return false;
    TourWriteBatch batch(file.get());
    // If the first part fails, Commit is not reached and the batch's destructor restores the file
    // before the handle is closed.
    return ChangePoiTexts(batch, file.get(), item->formatVersion, pointOffset, name, description) &&
           batch.Commit();
}

// A false result does not always mean that the batch has failed: an unreadable record or a file
// that is too long returns without a failed write. The caller must test this result and must not
// commit after false, or half of a change would stay.
bool ChangePoiTexts(TourWriteBatch &batch, void *handle, uint32_t version, int32_t pointOffset,
                    std::wstring_view name, std::wstring_view description)
{
    struct File {
        void *h;
        void *get() const { return h; }
    } file{handle};
    const int64_t extra = PoiExtraOffset(file.get(), pointOffset, version);
    int32_t symbolWord = 0;
    if (extra < 0 || !TourReadWordAt(file.get(), extra, symbolWord))
        return false;
    const uint32_t symbol = static_cast<uint32_t>(symbolWord);
    struct Text {
        int index;
        int32_t tag;
        std::wstring_view text;
    };
    const Text texts[2] = {{PoiNameOffsetIndex(symbol, version), kTagDataBlock, name},
                           {PoiNoteOffsetIndex(symbol, version), kTagNoteBlock, description}};
    // Both texts stand or fall together: new blocks first, then the words that point at them,
    // then the old blocks unlinked.
    for (const Text &t : texts) {
        if (t.index < 0)
            continue;  // this PoiExtra has no word for the text
        const int64_t wordAt = extra + 4 * t.index;
        int32_t old = 0;
        if (!TourReadWordAt(file.get(), wordAt, old))
            return false;
        int32_t relative = 0;
        if (!t.text.empty()) {
            // Measured anew for each text, since the name's block moves the end for the
            // description. With the point at 1000 and the end at 5000, the value 4000 goes both
            // into the new block and into the word of the extra.
            const int64_t end = TourFileSize(file.get());
            // Beyond 2 GiB no block can be reached by an offset word.
            if (end < 0 || end > INT32_MAX)
                return false;
            relative = static_cast<int32_t>(end - pointOffset);
            TourBytes block;
            AppendTextBlock(block, t.tag, relative, t.text);
            if (batch.Append(block) != end)
                return false;
        }
        if (!batch.WriteWordAt(wordAt, relative))
            return false;
        // Unlinking clears the second word of the old block, its offset from the point. The tag is
        // checked first, so a stray offset cannot make this zero a word in some other kind of
        // record.
        if (old != 0) {
            int32_t tag = 0;
            const int64_t block = static_cast<int64_t>(pointOffset) + old;
            if (TourReadWordAt(file.get(), block, tag) && (tag == kTagDataBlock || tag == kTagNoteBlock) &&
                !batch.WriteWordAt(block + 4, 0))
                return false;
        }
    }
    return batch.ok();
}

// ---- POI conversion ---------------------------------------------------------------

bool ConvertToPoi(TOURMAP *item, int32_t pointOffset, std::string_view symbolName)
{
    if (!item)
        return false;
    auto guard = item->Lock();
    void *handle = item->file.get();
    if (!Valid(handle) || pointOffset < 0)
        return false;
    int32_t record[9];
    if (TourReadAt(handle, pointOffset, record, sizeof record) != sizeof record)
        return false;
    const int32_t word0 = record[0];
    // Tags, deleted points and points that already refer to a copy are refused. Converting the
    // last kind again would replace the distance to its existing copy.
    if ((word0 < 0 && word0 >= kTagPoiCopy) || IsDeletedPointWord(word0) ||
        (static_cast<uint32_t>(word0) & kPointReferencing))
        return false;
    const int64_t end = TourFileSize(handle);
    if (end < 0 || end - pointOffset > INT32_MAX)
        return false;
    const int32_t distance = static_cast<int32_t>(end - pointOffset);
    const int64_t keep = TourTell(handle);

    TourBytes copy;
    int32_t copyWords[9];
    std::copy(record, record + 9, copyWords);
    // The copy's first word becomes its tag, which is how PoiExtraOffset recognises it and picks
    // the right record length. The other eight words are those of the point before the change,
    // including the one replaced by the distance.
    copyWords[0] = kTagPoiCopy;
    PutWords(copy, copyWords, 9);
    const std::vector<int32_t> extra =
        BuildPoiExtra(symbolName, distance, 0, 0, CurrentTourTime());
    PutWords(copy, extra.data(), extra.size());
    // The copy goes first, so that an interruption never leaves a reference to nothing; a
    // failed write leaves the point as it was and no copy behind.
    bool ok;
    {
        // This inner block ends the batch before the seek below. An undo moves the pointer to the
        // end of the file, so the old position must be restored after it.
        TourWriteBatch batch(handle);
        // The distance is written before the flag, so the flag never announces a reference whose
        // distance is not there yet.
        ok = batch.Append(copy) == end && batch.WriteWordAt(pointOffset + 28, distance) &&
             batch.WriteWordAt(pointOffset, static_cast<int32_t>(static_cast<uint32_t>(word0) | kPointReferencing)) &&
             batch.Commit();
    }
    TourSeek(handle, keep);
    return ok;
}

// The extra is built with zero offsets, which are patched as each block is added. An empty text
// keeps its 0.
TourBytes PoiTrailer(std::string_view symbolName, uint32_t version, std::wstring_view name,
                     std::wstring_view description)
{
    const std::vector<int32_t> words = BuildPoiExtra(symbolName, 0, 0, 0, CurrentTourTime());
    TourBytes out;
    PutWords(out, words.data(), words.size());
    const struct {
        int index;
        int32_t tag;
        std::wstring_view text;
    } texts[2] = {{PoiNameOffsetIndex(static_cast<uint32_t>(words[0]), version), kTagDataBlock, name},
                  {PoiNoteOffsetIndex(static_cast<uint32_t>(words[0]), version), kTagNoteBlock, description}};
    for (const auto &t : texts) {
        if (t.index < 0 || t.text.empty())
            continue;
        // The trailer will stand behind the 36-byte point, so that size is added to the bytes
        // collected so far. With an extra of 12 bytes the name starts at 48; if its block takes 20
        // bytes, the description starts at 68.
        const int32_t relative = static_cast<int32_t>(sizeof(TourPointRecord) + out.size());
        PatchWord(out, 4 * static_cast<size_t>(t.index), relative);
        AppendTextBlock(out, t.tag, relative, t.text);
    }
    return out;
}

// The extra goes to the end of the file while readers look for it directly behind its point. The
// point must therefore be the last record in the file when this is called. The offsets given are
// relative to that point, with 0 for no text.
bool AppendPoiExtra(TOURMAP *item, std::string_view symbolName, int32_t firstOwnWord,
                    int32_t nameOffset, int32_t descriptionOffset, bool syncToDisk)
{
    if (!item)
        return false;
    auto guard = item->Lock();
    void *handle = item->file.get();
    if (!Valid(handle))
        return false;
    const std::vector<int32_t> extra =
        BuildPoiExtra(symbolName, firstOwnWord, nameOffset, descriptionOffset, CurrentTourTime());
    TourBytes out;
    PutWords(out, extra.data(), extra.size());
    if (TourAppend(handle, out) < 0)
        return false;
    if (syncToDisk)
        FlushFileBuffers(H(handle));
    return true;
}
