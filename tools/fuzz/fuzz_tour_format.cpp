// Tour record decoders on arbitrary words: points, texts, attributes and the box read back
// as they were written; the length rules keep every index inside the record they measure;
// cells hold their points; calendar times convert both ways.
// fuzz-sources: tours/tour_format.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "tours/tour_format.h"

namespace {

// Returns exactly count words: once the input is used up, ConsumeIntegral yields 0 and the rest
// are zeros.
std::vector<int32_t> Words(FuzzedDataProvider &in, size_t count)
{
    std::vector<int32_t> w(count);
    for (auto &x : w)
        x = in.ConsumeIntegral<int32_t>();
    return w;
}

// ConsumeBytes may return fewer bytes than asked for. The resize pads with zeros, because the
// decoders get a bare pointer and rely on the full length being there.
std::vector<uint8_t> Bytes(FuzzedDataProvider &in, size_t count)
{
    std::vector<uint8_t> b = in.ConsumeBytes<uint8_t>(count);
    b.resize(count);
    return b;
}

void Points(FuzzedDataProvider &in)
{
    const std::vector<int32_t> w = Words(in, 9);
    const TourPointRecord p = PointFromWords(w.data());
    int32_t back[9];
    PointToWords(p, back);
    // Compares all nine words at once, so a field that is lost, swapped or rounded on the way
    // shows up whatever its value.
    FUZZ_CHECK(std::memcmp(back, w.data(), sizeof back) == 0);
    TourBytes bytes;
    AppendPointRecord(bytes, p);
    FUZZ_CHECK(bytes.size() == 36);
    for (int i = 0; i < 9; ++i)
        FUZZ_CHECK(ReadWordLE(&bytes[4 * i]) == w[i]);
}

void Texts(FuzzedDataProvider &in)
{
    const std::vector<uint8_t> payload = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 4096));
    const std::wstring text = DecodeText(payload.data(), payload.size());
    // Two bytes make one character and an odd last byte adds none: 7 bytes give at most 3
    // characters.
    FUZZ_CHECK(text.size() <= payload.size() / 2);
    FUZZ_CHECK(text.find(L'\0') == std::wstring::npos);
    TourBytes block;
    const int32_t link = in.ConsumeIntegral<int32_t>();
    AppendTextBlock(block, kTagNoteBlock, link, text);
    // The 12 bytes in front are three words: tag, link and payload length. The length does not
    // count these 12 bytes.
    FUZZ_CHECK(block.size() == 12 + TextPayloadBytes(text.size()));
    // The payload has room for a closing zero and is padded to whole words: 2 characters need 6
    // bytes, so 8 is the least that passes.
    FUZZ_CHECK(TextPayloadBytes(text.size()) % 4 == 0 && TextPayloadBytes(text.size()) >= 2 * text.size() + 2);
    FUZZ_CHECK(ReadWordLE(&block[0]) == kTagNoteBlock && ReadWordLE(&block[4]) == link);
    FUZZ_CHECK(static_cast<size_t>(ReadWordLE(&block[8])) == block.size() - 12);
    // Closing zero and padding must not come back as part of the text.
    FUZZ_CHECK(DecodeText(block.data() + 12, block.size() - 12) == text);
}

void Attributes(FuzzedDataProvider &in)
{
    const std::vector<uint8_t> payload = Bytes(in, kAttributePayload);
    const TourAttributes a = DecodeAttributes(payload.data());
    FUZZ_CHECK(a.dateText.size() <= kDateTextChars);
    FUZZ_CHECK(a.defaultVisible == (a.flags & 0xFF));
    TourBytes block;
    AppendAttributeBlock(block, a);
    FUZZ_CHECK(block.size() == 12 + kAttributePayload);
    // The second decoding is compared with the first, not with the raw payload, since arbitrary
    // input may hold bytes that the decoded attributes do not keep.
    const TourAttributes b = DecodeAttributes(block.data() + 12);
    FUZZ_CHECK(b.colour == a.colour && b.flags == a.flags && b.defaultVisible == a.defaultVisible);
    FUZZ_CHECK(b.dateText == a.dateText);

    // Four arbitrary words, so boxes whose left lies beyond their right must also survive
    // unchanged.
    const std::vector<uint8_t> boxBytes = Bytes(in, 16);
    const TourBox box = DecodeBox(boxBytes.data());
    TourBytes boxBlock;
    AppendBoxBlock(boxBlock, box);
    FUZZ_CHECK(boxBlock.size() == 28 && DecodeBox(boxBlock.data() + 12) == box);
}

void LengthRules(FuzzedDataProvider &in)
{
    const uint32_t symbol = in.ConsumeIntegral<uint32_t>();
    const uint32_t version = in.ConsumeIntegral<uint32_t>();
    const int words = PoiExtraWords(symbol, version);
    FUZZ_CHECK(words >= 1 && words <= 12);
    const int name = PoiNameOffsetIndex(symbol, version);
    const int note = PoiNoteOffsetIndex(symbol, version);
    // An index of -1 stands for an absent offset. Word 0 holds the symbol, so a real index starts
    // at 1 and must stay below the length of the record.
    FUZZ_CHECK(name == -1 || (name >= 1 && name < words));
    FUZZ_CHECK(note == -1 || (note >= 1 && note < words));
    FUZZ_CHECK(name == -1 || name != note);
    // Exactly the words the record claims, so that a read past them is caught.
    std::vector<int32_t> record = Words(in, static_cast<size_t>(words));
    // The length was worked out from this symbol, so the record has to carry the same one; another
    // could claim more words than were allocated.
    record[0] = static_cast<int32_t>(symbol);
    const std::string symbolName = PoiSymbolName(record.data(), version);
    FUZZ_CHECK(symbolName.size() <= kSymbolNameBytes);
    FUZZ_CHECK(PointWords(version) == 5 || PointWords(version) == 8 || PointWords(version) == 9);
    FUZZ_CHECK(PoiCopyWords(version) >= PointWords(version) || version < 5);
    const int32_t word = static_cast<int32_t>(symbol);
    // The mask flips bits 29 and 30, and the answer must not depend on either of them.
    FUZZ_CHECK(IsDeletedPointWord(word) == IsDeletedPointWord(word ^ 0x60000000));
}

void PoiExtras(FuzzedDataProvider &in)
{
    const std::string name = in.ConsumeRandomLengthString(48);
    const int32_t first = in.ConsumeIntegral<int32_t>();
    const int32_t nameOffset = in.ConsumeIntegral<int32_t>();
    const int32_t noteOffset = in.ConsumeIntegral<int32_t>();
    const TourTime now = in.ConsumeIntegral<uint32_t>();
    const std::vector<int32_t> w = BuildPoiExtra(name, first, nameOffset, noteOffset, now);
    const uint32_t symbol = static_cast<uint32_t>(w[0]);
    // A reader knows only the symbol word and the version, so the length derived from these two
    // must match what was built.
    FUZZ_CHECK(static_cast<size_t>(PoiExtraWords(symbol, kWriterVersion)) == w.size());
    FUZZ_CHECK(w[PoiNameOffsetIndex(symbol, kWriterVersion)] == nameOffset);
    FUZZ_CHECK(w[PoiNoteOffsetIndex(symbol, kWriterVersion)] == noteOffset);
    // This one name, with its leading space, yields a date mark with the time in word 3 instead of
    // a symbol name, so the name comparison below does not apply.
    if (name == " TimeStamp") {
        FUZZ_CHECK((symbol & kSymbolNumberMask) == kSymbolDatemark && static_cast<TourTime>(w[3]) == now);
        return;
    }
    const std::string expected = name.substr(0, std::min(name.find('\0'), kSymbolNameBytes - 1));
    // The name ends at its first zero byte or after kSymbolNameBytes - 1 characters, whichever
    // comes first. Without a zero byte find returns npos and the second limit decides.
    FUZZ_CHECK(PoiSymbolName(w.data(), kWriterVersion) == expected);
}

void Calendar(FuzzedDataProvider &in)
{
    const TourTime t = in.ConsumeIntegral<uint32_t>();
    const TourCalendar c = TourTimeToCalendar(t);
    FUZZ_CHECK(c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= 31);
    FUZZ_CHECK(c.hour < 24 && c.minute < 60 && c.second < 60 && c.weekday >= 0 && c.weekday < 7);
    // Every 32-bit time must come back to the second. The weekday is not passed, as it follows
    // from the date.
    FUZZ_CHECK(TourTimeFromCalendar(c.year, c.month, c.day, c.hour, c.minute, c.second) == t);
}

void Cells(FuzzedDataProvider &in)
{
    TourImage image;
    TourAttributes a;
    image.Start(in.ConsumeIntegral<uint32_t>(), a);
    const size_t start = image.size();
    size_t cells = 0;
    // Each pass draws two 4-byte coordinates, so the loop ends when fewer than 8 bytes are left.
    while (in.remaining_bytes() >= 8) {
        TourPointRecord p;
        p.longitude = in.ConsumeIntegral<int32_t>();
        p.latitude = in.ConsumeIntegral<int32_t>();
        // Taken before AddPoint, which may replace the current cell; the comparison below needs
        // the old one.
        const bool hadCell = image.hasCell;
        const TourCell before = image.cell;
        const size_t at = image.AddPoint(p);
        FUZZ_CHECK(image.cell.Contains(p.longitude, p.latitude));
        // The lower edges depend on the point alone, not on the cells or points that came before
        // it.
        FUZZ_CHECK(image.cell.left == CellLow(p.longitude) && image.cell.bottom == CellLow(p.latitude));
        // Counts changes of cell, not different cells: going from one to another and back counts
        // three, and the size check at the end expects a record for each.
        if (!hadCell || !(before == image.cell))
            ++cells;
        // AddPoint returns the offset of the point's record, and those 36 bytes must be the last
        // of the image.
        FUZZ_CHECK(at + 36 == image.size());
        // The box covers every cell so far.
        FUZZ_CHECK(image.box.left <= image.cell.left && image.box.right >= image.cell.right);
        FUZZ_CHECK(image.box.bottom <= image.cell.bottom && image.box.top >= image.cell.top);
    }
    // The box grows in memory while points are added; its bytes in the image are compared only
    // after this call.
    image.StoreBox();
    // A lower bound only, since the point records take space besides the cell records.
    FUZZ_CHECK(image.size() >= start + cells * kCellRecordBytes);
    if (cells)
        FUZZ_CHECK(DecodeBox(&image.bytes[kOffsetBox + 12]) == image.box);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 6)) {
    case 0: Points(in); break;
    case 1: Texts(in); break;
    case 2: Attributes(in); break;
    case 3: LengthRules(in); break;
    case 4: PoiExtras(in); break;
    case 5: Calendar(in); break;
    default: Cells(in); break;
    }
    return 0;
}
