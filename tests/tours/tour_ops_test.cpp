// Header, note and POI text operations on a tour item's file.
#include <gtest/gtest.h>

#include "tests/tours/tour_test_util.h"

using namespace tourtest;

namespace {

// Each test runs on a fresh fixture, and so on a newly written file holding one POI with both
// texts, followed by one plain point. The image member keeps the bytes as SetUp wrote them and is
// not updated afterwards, so its size tells a test where the first append must land and how far
// the file has grown.
class TourOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.File(L"ops.TUR");
        image = NewImage();
        pointAt = static_cast<int32_t>(
            AddPoi(image, MakePoint(0, 100, 200), "Cache", L"First name", L"First text"));
        image.AddPoint(MakePoint(1, 300, 400));
        WriteBytes(path, image.bytes);
    }

    TempFolder dir;
    std::wstring path;
    TourImage image;
    // Offset of the POI's point record, not of the PoiExtra behind it. The text offsets stored in
    // that PoiExtra count from this position.
    int32_t pointAt = 0;
};

}  // namespace

TEST_F(TourOps, HeaderRoundTrip)
{
    struct Case {
        const char *name;
        uint32_t colour;
        int index;
        uint8_t visible;
        uint8_t type;
    };
    const Case cases[] = {
        {"palette colour, visible tour", 0x00FF0000, 6, 1, kItemTour},
        {"custom colour, hidden cache list", 0x00123456, kCustomColourIndex, 0, kItemCacheList},
    };
    for (const Case &c : cases) {
        {
            // The writer leaves scope before a second TOURMAP reads the file, so the compared
            // values can only have come from disk. Both cases use the same file, the second
            // writing over the first.
            TOURMAP writer(L"ops", path);
            writer.SetColour(c.colour);
            writer.SetVisible(c.visible != 0, true);
            writer.type = c.type;
            writer.dateText = L"2026/01/02";
            ASSERT_TRUE(WriteTourHeader(&writer, true, false)) << c.name;
        }
        TOURMAP reader(L"ops", path);
        ASSERT_TRUE(ReadTourHeader(&reader, false)) << c.name;
        EXPECT_EQ(reader.colourIndex, c.index) << c.name;
        EXPECT_EQ(reader.Colour(), c.colour) << c.name;
        EXPECT_EQ(reader.defaultVisible, c.visible) << c.name;
        EXPECT_EQ(reader.type, c.type) << c.name;
        EXPECT_EQ(reader.dateText, L"2026/01/02") << c.name;
    }
    // The rest of the file is untouched: it still walks with both points.
    EXPECT_EQ(WalkFile(path).points.size(), 2u);
    const TourBytes b = ReadBytes(path);
    EXPECT_EQ(b.size(), image.size());
}

// A writer creating a file: RecordingStart, the header from the item at the handle's
// position, Version 9 — 120 bytes, the same as the encoder's.
TEST_F(TourOps, HeaderWrittenIntoANewFile)
{
    struct Case {
        const char *name;
        uint32_t version;
        size_t size;
    };
    // RecordingStart takes 8 bytes, the attribute block 12 + 48 = 60, the box 12 + 16 = 28, the
    // note block 16 and Version 8, together 120. Without the box 92 remain, and the note block
    // moves up to 8 + 60 = 68.
    const Case cases[] = {{"version 9 with the box", 9, 120}, {"version 7 without it", 7, 92}};
    for (const Case &c : cases) {
        const std::wstring fresh = dir.File(L"fresh.TUR");
        DeleteFileW(fresh.c_str());
        TOURMAP item(L"fresh", fresh);
        item.SetColour(0x0000FFFF);
        item.SetVisible(true, true);
        item.type = kItemCacheList;
        item.dateText = L"2026/12/18 11:00:00";
        // The version held by the item decides whether a box block is written. The Version record
        // appended further down comes too late to influence that and takes 8 bytes in both cases.
        item.formatVersion = c.version;
        ASSERT_TRUE(item.OpenFile(TourFileMode::CreateNew)) << c.name;
        TourBytes start;
        AppendWordRecord(start, kTagRecordingStart, 5000);
        TourAppend(item.file.get(), start);
        ASSERT_TRUE(WriteTourHeader(&item, false, true)) << c.name;
        TourBytes version;
        AppendWordRecord(version, kTagVersion, 9);
        TourAppend(item.file.get(), version);
        item.file.Close();

        const TourBytes b = ReadBytes(fresh);
        ASSERT_EQ(b.size(), c.size) << c.name;
        if (c.version == 9) {
            TourAttributes a;
            a.colour = 0x0000FFFF;
            a.defaultVisible = 1;
            a.flags = kHeaderCacheListFlag;
            a.dateText = L"2026/12/18 11:00:00";
            EXPECT_EQ(b, EncodeNewTourStart(5000, a, TourBox(), 0)) << c.name;
        } else {
            EXPECT_EQ(WordAt(b, 68), kTagNoteBlock) << c.name;
        }
    }
}

TEST_F(TourOps, HeaderBoxAndNoteOffset)
{
    TOURMAP item(L"ops", path);
    item.boundingBox = TourBox{1, 2, 3, 4};
    item.noteOffset = 0;
    ASSERT_TRUE(item.OpenFile(TourFileMode::Existing));
    ASSERT_TRUE(WriteTourBox(&item, item.file.get()));
    item.file.Close();
    ASSERT_TRUE(SetTourNote(&item, L"A note"));
    const int32_t noteAt = item.noteOffset;
    // The note becomes a new block at the old end of the file. Its offset is kept in the item and
    // also in the file's header, from where the second item below picks it up.
    EXPECT_EQ(noteAt, static_cast<int32_t>(image.size()));

    TOURMAP reader(L"ops", path);
    reader.dateText = L"kept";
    ASSERT_TRUE(ReadTourHeader(&reader, true));
    EXPECT_EQ(reader.boundingBox, (TourBox{1, 2, 3, 4}));
    EXPECT_EQ(reader.noteOffset, noteAt);
    EXPECT_EQ(reader.dateText, L"kept") << "box only leaves the attributes";
    EXPECT_EQ(GetTourNote(&reader), L"A note");
}

TEST_F(TourOps, NotesAreCutAt4096Bytes)
{
    TOURMAP item(L"ops", path);
    const std::wstring longNote(3000, L'n');
    ASSERT_TRUE(SetTourNote(&item, longNote.c_str()));
    // 3000 characters are 6000 bytes of UTF-16, and the limit of 4096 bytes leaves room for 2048
    // of them.
    EXPECT_EQ(GetTourNote(&item), std::wstring(2048, L'n'));
    EXPECT_FALSE(SetTourNote(&item, nullptr));
}

TEST_F(TourOps, FilesWithoutHeaderBlocksAreLeftAlone)
{
    // An old file: RecordingStart, Version 7 and a point, no attribute, box or note block.
    TourBytes old;
    AppendWordRecord(old, kTagRecordingStart, 1);
    AppendWordRecord(old, kTagVersion, 7);
    AppendPointRecord(old, MakePoint(0, 5, 6));
    for (int i = 0; i < 20; ++i)
        AppendWordRecord(old, kTagTimeMark, i);
    // The twenty time marks add 160 bytes, so the file is longer than a complete 120-byte header.
    // The refusals below therefore cannot come from a short read, but must come from checking
    // which blocks are there.
    const std::wstring oldPath = dir.File(L"old.TUR");
    WriteBytes(oldPath, old);

    TOURMAP item(L"old", oldPath);
    item.dateText = L"unchanged";
    item.colourIndex = 4;
    EXPECT_FALSE(ReadTourHeader(&item, false));
    EXPECT_EQ(item.dateText, L"unchanged");
    EXPECT_EQ(item.colourIndex, 4);
    EXPECT_FALSE(WriteTourHeader(&item, true, true));
    EXPECT_FALSE(SetTourNote(&item, L"note"));
    // An item of version 7 gets no box, as the new-file test shows. With version 9 set here, the
    // refusal has to come from the contents of the file.
    item.formatVersion = 9;
    ASSERT_TRUE(item.OpenFile(TourFileMode::Existing));
    EXPECT_FALSE(WriteTourBox(&item, item.file.get()));
    item.file.Close();
    EXPECT_EQ(ReadBytes(oldPath), old) << "nothing was written over the records";

    // A block at offset 8 of another length is not the 48-byte attribute block: writing one
    // there would cut into what follows it.
    for (uint32_t length : {8u, 52u}) {
        TourBytes other;
        AppendWordRecord(other, kTagRecordingStart, 1);
        const std::vector<uint8_t> payload(length, 0x41);
        AppendBlock(other, kTagDataBlock, 0, payload.data(), length);
        AppendWordRecord(other, kTagVersion, 9);
        AppendPointRecord(other, MakePoint(0, 5, 6));
        WriteBytes(oldPath, other);
        // The two lengths lie on either side of 48, so neither a minimum nor a maximum check alone
        // would refuse both.
        EXPECT_FALSE(WriteTourHeader(&item, true, false)) << "length " << length;
        EXPECT_EQ(ReadBytes(oldPath), other) << "length " << length;
    }
}

TEST_F(TourOps, PoiTextsReadChangeAndClear)
{
    TOURMAP item(L"ops", path);
    std::wstring name, description;
    ASSERT_TRUE(ReadPoiTexts(&item, pointAt, name, description));
    EXPECT_EQ(name, L"First name");
    EXPECT_EQ(description, L"First text");

    const TourBytes before = ReadBytes(path);
    // The point record takes 36 bytes and the first word of the PoiExtra 4 more, which puts the
    // name offset at 40 and the description offset at 44.
    const int32_t oldNameRel = WordAt(before, pointAt + 40);
    ASSERT_TRUE(ChangePoiTexts(&item, pointAt, L"Second", L""));
    const TourBytes after = ReadBytes(path);
    // The old name block stays in the file as dead space. Only its link word, 4 bytes into the
    // block, is set to 0.
    EXPECT_EQ(WordAt(after, pointAt + oldNameRel + 4), 0) << "old name unlinked";
    EXPECT_NE(WordAt(after, pointAt + 40), oldNameRel);
    EXPECT_EQ(WordAt(after, pointAt + 44), 0) << "empty description stores 0";
    EXPECT_EQ(after.size(), before.size() + 12 + TextPayloadBytes(6)) << "only the new name appended";
    ASSERT_TRUE(ReadPoiTexts(&item, pointAt, name, description));
    EXPECT_EQ(name, L"Second");
    EXPECT_EQ(description, L"");
    // Not a POI: the second point has no PoiExtra.
    EXPECT_FALSE(ReadPoiTexts(&item, pointAt + 36 + 48 + 12 + 24 + 12 + 24, name, description));
}

// A new text that cannot be appended leaves the old one in place, linked and readable.
TEST_F(TourOps, TextsThatCannotBeWrittenKeepTheOldOnes)
{
    {
        // Beyond 2 GiB no block can be reached by an offset word (a sparse file: no space used).
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        LARGE_INTEGER end;
        // This puts the end at 2147483664, while the largest signed 32-bit value is 2147483647. A
        // block appended there has a position that no longer fits an offset word.
        end.QuadPart = (int64_t(1) << 31) + 16;
        ASSERT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h));
        CloseHandle(h);
    }
    TOURMAP item(L"ops", path);
    const int32_t nameRel = WordAt(ReadBytes(path, 4096), pointAt + 40);
    EXPECT_FALSE(ChangePoiTexts(&item, pointAt, L"New name", L"New text"));
    std::wstring name, description;
    ASSERT_TRUE(ReadPoiTexts(&item, pointAt, name, description));
    EXPECT_EQ(name, L"First name");
    EXPECT_EQ(description, L"First text");
    // The link word still equals the name offset, so the old block may be unlinked only after its
    // replacement has been written.
    EXPECT_EQ(WordAt(ReadBytes(path, 4096), pointAt + nameRel + 4), nameRel) << "still linked";
}

TEST_F(TourOps, AppendedTextsLinkBackToTheirPoint)
{
    TOURMAP item(L"ops", path);
    ASSERT_TRUE(item.OpenFile(TourFileMode::OpenOrCreate));
    const int32_t rel = AppendPoiName(pointAt, L"AB", item.file.get());
    const int32_t relNote = AppendPoiNote(pointAt, L"C", item.file.get());
    item.file.Close();
    const TourBytes b = ReadBytes(path);
    EXPECT_EQ(rel, static_cast<int32_t>(image.size()) - pointAt);
    EXPECT_EQ(WordAt(b, pointAt + rel), kTagDataBlock);
    EXPECT_EQ(WordAt(b, pointAt + rel + 4), rel) << "link = own offset minus point offset";
    EXPECT_EQ(WordAt(b, pointAt + rel + 8), 8);
    // The name block takes a 12-byte head and 8 bytes for "AB", so the note follows 20 bytes
    // later. Payloads come in whole 4-byte words.
    EXPECT_EQ(relNote, rel + 20);
    EXPECT_EQ(WordAt(b, pointAt + relNote), kTagNoteBlock);
    EXPECT_EQ(WordAt(b, pointAt + relNote + 8), 4);
}

TEST_F(TourOps, AppendPoiExtraNeedsAnOpenFile)
{
    TOURMAP item(L"ops", path);
    // Both calls depend on a handle that is already open and return false without one.
    EXPECT_FALSE(AppendPoiExtra(&item, " TimeStamp", 0, 0, 0));
    EXPECT_FALSE(ConvertToPoi(&item, pointAt, "X"));
    ASSERT_TRUE(item.OpenFile(TourFileMode::OpenOrCreate));
    ASSERT_TRUE(AppendPoiExtra(&item, " TimeStamp", 0, 0, 0));
    // A record that is already a POI reference or not a point cannot be converted.
    EXPECT_FALSE(ConvertToPoi(&item, 112, "X")) << "the Version record";
    item.file.Close();
    const TourBytes b = ReadBytes(path);
    // A " TimeStamp" extra takes 16 bytes, against 48 for a named symbol. The exact size also
    // shows that the refused conversions wrote nothing.
    ASSERT_EQ(b.size(), image.size() + 16);
    EXPECT_EQ(static_cast<uint32_t>(WordAt(b, image.size())), 0xC0000217u);
}
