// Byte layouts of tour records, cells, PoiExtra and the time conversion.
#include <gtest/gtest.h>

#include "tests/tours/tour_test_util.h"

using namespace tourtest;

TEST(TourLayout, NewFileHeaderIsExactlyAsStored)
{
    TourAttributes a;
    a.colour = 0x00123456;  // a custom colour
    a.defaultVisible = 1;
    a.flags = kHeaderCacheListFlag;
    a.dateText = L"2026/12/18 10:11:12";
    TourBox box;
    box.left = 11;
    box.top = 22;
    box.right = 33;
    box.bottom = 44;
    const TourBytes b = EncodeNewTourStart(777, a, box, 4321);
    ASSERT_EQ(b.size(), 120u);

    struct Field {
        const char *name;
        size_t offset;
        int32_t value;
    };
    // Each block has a 12-byte head of tag, link and payload length, which gives the offsets:
    // attributes at 8, box at 8 + 12 + 48 = 68, note at 68 + 12 + 16 = 96 and version at 96 + 12 +
    // 4 = 112. Two more words end the header at 120.
    const Field fields[] = {
        {"RecordingStart tag", 0, -3},   {"creation time", 4, 777},
        {"attributes tag", 8, -7},       {"attributes link", 12, 0},
        {"attributes length", 16, 48},   {"colour", 20, 0x00123456},
        {"box tag", 68, -7},             {"box link", 72, 0},
        {"box length", 76, 16},          {"box left", 80, 11},
        {"box top", 84, 22},             {"box right", 88, 33},
        {"box bottom", 92, 44},          {"note tag", 96, -8},
        {"note link", 100, 0},           {"note length", 104, 4},
        {"note offset", 108, 4321},      {"Version tag", 112, -5},
        {"Version", 116, 9},
    };
    for (const Field &f : fields)
        EXPECT_EQ(WordAt(b, f.offset), f.value) << f.name;
    // Flags: visible in the low byte, the cache-list bit 8.
    EXPECT_EQ(b[24], 1);
    // Bit 8 of the flags falls into the second byte because words are stored little-endian.
    EXPECT_EQ(b[25], 1);
    // Date text as UTF-16 from offset 26, zero padded up to the reserved bytes.
    const std::wstring date = DecodeText(&b[26], 40);
    EXPECT_EQ(date, L"2026/12/18 10:11:12");
    // The 19 characters take 38 bytes from offset 26, so the first zero stands at 64, still inside
    // the 40-byte field that ends before 66.
    EXPECT_EQ(b[26 + 2 * 19], 0);
    EXPECT_EQ(b[66], 0);
    EXPECT_EQ(b[67], 0);
}

TEST(TourLayout, AttributesRoundTripWithAFullDateText)
{
    TourAttributes a;
    a.colour = 0x0000FF00;
    a.defaultVisible = 0;
    // Twenty characters fill all 40 bytes and leave no room for a terminator, so the decoder must
    // stop at the end of the field. Otherwise it would run on into the reserved bytes.
    a.dateText = L"12345678901234567890ABC";  // more than 20: only 20 are stored, unterminated
    TourBytes b;
    AppendAttributeBlock(b, a);
    ASSERT_EQ(b.size(), 60u);
    // Decoding starts at the payload, behind the 12-byte block head.
    const TourAttributes back = DecodeAttributes(&b[12]);
    EXPECT_EQ(back.colour, 0x0000FF00u);
    EXPECT_EQ(back.defaultVisible, 0);
    EXPECT_EQ(back.flags, 0);
    EXPECT_EQ(back.dateText, L"12345678901234567890");
}

TEST(TourLayout, TextBlockPayloadHoldsTheTerminatorInWholeWords)
{
    struct Case {
        const wchar_t *text;
        uint32_t payload;
    };
    // The payload is two bytes per character plus two for the terminator, rounded up to a multiple
    // of four: "AB" needs 6 and takes 8, "ABC" fills 8 exactly, and "ABCD" needs 10 and takes 12.
    const Case cases[] = {{L"", 4}, {L"A", 4}, {L"AB", 8}, {L"ABC", 8}, {L"ABCD", 12}};
    for (const Case &c : cases) {
        TourBytes b;
        AppendTextBlock(b, kTagDataBlock, 36, c.text);
        EXPECT_EQ(WordAt(b, 8), static_cast<int32_t>(c.payload)) << "text '" << c.text << "'";
        EXPECT_EQ(b.size(), 12 + c.payload);
        EXPECT_EQ(WordAt(b, 4), 36);
        EXPECT_EQ(DecodeText(&b[12], c.payload), c.text);
        // The code unit after the text is the terminator.
        const size_t n = std::wcslen(c.text);
        EXPECT_EQ(b[12 + 2 * n], 0);
        EXPECT_EQ(b[13 + 2 * n], 0);
    }
}

TEST(TourLayout, CellsAreFlooredToMultiplesOfTheSpan)
{
    struct Case {
        const char *name;
        int32_t value, low;
    };
    // Integer division in C++ rounds toward zero, which would put -1 into the cell of 0. Rounding
    // down sends it to -116356, so cells west and south of zero are as wide as the others.
    const Case cases[] = {
        {"zero", 0, 0},
        {"just below the first multiple", 116355, 0},
        {"exact multiple", 116356, 116356},
        {"minus one", -1, -116356},
        {"exact negative multiple", -116356, -116356},
        {"just below a negative multiple", -116357, -232712},
        {"far west", -314159265, -314161200},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CellLow(c.value), c.low) << c.name;
        EXPECT_LE(CellLow(c.value), c.value) << c.name;
        // The sum is taken in 64 bits because a cell near the upper word limit would overflow an
        // int32_t.
        EXPECT_GT(static_cast<int64_t>(CellLow(c.value)) + kCellSpan, c.value) << c.name;
    }
    // Longitude comes first and sets left and right; latitude sets bottom and top. Both borders
    // belong to the cell, so right is one less than the start of the next cell, here -1, and
    // longitude 0 lies outside.
    const TourCell cell = CellOf(-116356, 116356 * 3 + 5);
    EXPECT_EQ(cell.left, -116356);
    EXPECT_EQ(cell.right, -1);
    EXPECT_EQ(cell.bottom, 116356 * 3);
    EXPECT_EQ(cell.top, 116356 * 4 - 1);
    EXPECT_TRUE(cell.Contains(-116356, 116356 * 3));
    EXPECT_FALSE(cell.Contains(0, 116356 * 3));
}

TEST(TourLayout, CellsOfValuesAtTheWordLimitsStillContainThem)
{
    // Corrupt files and wild receiver input can carry any word as a position.
    const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -2147466337, 2147466336, INT32_MAX};
    // The multiples of the span run out before the word does: 2147466336 is the last positive one,
    // and its cell would end at 2147582691, beyond INT32_MAX. A border that wrapped around would
    // put right below left and lose the point. The lower end has the same problem from -2147466337
    // down.
    for (int32_t lon : values)
        for (int32_t lat : values) {
            const TourCell cell = CellOf(lon, lat);
            EXPECT_TRUE(cell.Contains(lon, lat)) << lon << ", " << lat;
            EXPECT_LE(cell.left, cell.right);
            EXPECT_LE(cell.bottom, cell.top);
        }
}

TEST(TourLayout, ImageAnnouncesCellsAndPatchesTheirLengths)
{
    TourImage image = NewImage();
    ASSERT_EQ(image.size(), 120u);
    // Points are appended in order, and a cell header is written whenever a point leaves the
    // current cell. The length of the previous cell is known only then and is filled in
    // afterwards.
    image.AddPoint(MakePoint(0, 10, 10));
    image.AddPoint(MakePoint(1, 20, 20));           // same cell
    image.AddPoint(MakePoint(2, -116356, 10));      // cell to the west
    image.AddPoint(MakePoint(3, -116356, -116357)); // and south of it
    // The box reserved in the header gets its values here, so it has to run after the last point.
    image.StoreBox();
    const TourBytes &b = image.bytes;
    // First cell right after the header, holding two points.
    EXPECT_EQ(WordAt(b, 120), kTagCell);
    EXPECT_EQ(WordAt(b, 120 + 20), 72);
    // 120 + 24 + 72 = 216: header, cell head and two points of 36 bytes each. The next cell
    // follows at 216 + 24 + 36 = 276.
    const size_t second = 120 + 24 + 72;
    EXPECT_EQ(WordAt(b, second), kTagCell);
    EXPECT_EQ(WordAt(b, second + 4), -116356);
    EXPECT_EQ(WordAt(b, second + 12), -1);
    EXPECT_EQ(WordAt(b, second + 20), 36);
    const size_t third = second + 24 + 36;
    EXPECT_EQ(WordAt(b, third), kTagCell);
    EXPECT_EQ(WordAt(b, third + 20), 0) << "the current cell keeps length 0";
    // The box spans all cells.
    EXPECT_EQ(WordAt(b, 80), -116356);
    EXPECT_EQ(WordAt(b, 84), 116355);
    EXPECT_EQ(WordAt(b, 88), 116355);
    // The box covers whole cells, not just the points: latitude -116357 lies in the cell that
    // starts at -232712.
    EXPECT_EQ(WordAt(b, 92), -232712);
}

TEST(TourLayout, SymbolNamesBecomeSymbolWords)
{
    struct Case {
        const char *name;
        std::string symbol;
        uint32_t symbolWord;
        size_t words;
        std::string stored;
    };
    const std::string name31(31, 'x');
    const std::string name40 = std::string(31, 'y') + "123456789";
    // The time stamp is recognised by its exact text including the leading blank; near misses
    // become ordinary named symbols. A name gets 32 bytes with its terminator, so 31 characters
    // fit and the 40-character name loses its last nine.
    const Case cases[] = {
        {"time stamp", " TimeStamp", 0xC0000217u, 4, ""},
        {"without the blank", "TimeStamp", 0xC0000FFFu, 12, "TimeStamp"},
        {"longer than the time stamp", " TimeStamps", 0xC0000FFFu, 12, " TimeStamps"},
        {"ordinary", "Geocache", 0xC0000FFFu, 12, "Geocache"},
        {"31 characters fit", name31, 0xC0000FFFu, 12, name31},
        {"longer names are cut", name40, 0xC0000FFFu, 12, std::string(31, 'y')},
    };
    for (const Case &c : cases) {
        const std::vector<int32_t> w = BuildPoiExtra(c.symbol, 77, 100, 200, 5555);
        ASSERT_EQ(w.size(), c.words) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(w[0]), c.symbolWord) << c.name;
        EXPECT_EQ(w[1], 100) << c.name;
        EXPECT_EQ(w[2], 200) << c.name;
        EXPECT_EQ(PoiExtraWords(static_cast<uint32_t>(w[0]), 9), static_cast<int>(c.words)) << c.name;
        if (c.words == 4) {
            EXPECT_EQ(w[3], 5555) << "a Datemark holds the time";
            // A Datemark ends after four words, so the name checks below would read past the end
            // of the vector.
            continue;
        }
        EXPECT_EQ(w[3], 77) << c.name;
        EXPECT_EQ(PoiSymbolName(w.data(), 9), c.stored) << c.name;
        // The 32-byte field always ends with a zero byte.
        EXPECT_EQ(static_cast<uint32_t>(w[11]) >> 24, 0u) << c.name;
    }
}

TEST(TourLayout, PoiExtraLengthDependsOnSymbolAndVersion)
{
    struct Case {
        const char *name;
        uint32_t symbolWord, version;
        int words;
    };
    // The count starts at one symbol word. Bits 31 and 30 add a text offset each from version 6
    // on, and the kind adds its own words: one for a Datemark, two for Text and Bild, nine for a
    // named symbol. A named symbol thus takes 1 + 2 + 9 = 12 words in version 9 and 1 + 9 = 10 in
    // version 4. Bit 29 marks deletion and adds nothing.
    const Case cases[] = {
        {"plain symbol, v9, both offsets", 0xC0000005u, 9, 3},
        {"plain symbol, v5 has no offset words", 0xC0000005u, 5, 1},
        {"plain symbol, v6 name only", 0x80000005u, 6, 2},
        {"Text symbol", 0xC0000209u, 9, 5},
        {"Bild symbol", 0x00000000u | 522u, 9, 3},
        {"Datemark", 0xC0000217u, 9, 4},
        {"named symbol", 0xC0000FFFu, 9, 12},
        {"named symbol, v4", 0xC0000FFFu, 4, 10},
        {"deleted bit does not count", 0xE0000FFFu, 9, 12},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PoiExtraWords(c.symbolWord, c.version), c.words) << c.name;
}

TEST(TourLayout, DeletedPointPattern)
{
    struct Case {
        int32_t word;
        bool deleted;
    };
    // A deleted point starts with -10, which is 0xFFFFFFF6. Bits 29 and 30 may have any value, but
    // all other bits must match, so the neighbours -9 and -11 fail, and so does the pattern
    // without bit 31.
    const Case cases[] = {{-10, true},
                          {static_cast<int32_t>(0xDFFFFFF6u), true},  // bit 29 clear
                          {static_cast<int32_t>(0xBFFFFFF6u), true},  // bit 30 clear
                          {static_cast<int32_t>(0x9FFFFFF6u), true},
                          {-9, false},
                          {-11, false},
                          {static_cast<int32_t>(0x1FFFFFF6u), false},  // bit 31 clear
                          {0x40000005, false}};
    for (const Case &c : cases)
        EXPECT_EQ(IsDeletedPointWord(c.word), c.deleted) << std::hex << c.word;
}

TEST(TourTimeConversion, CalendarAndBack)
{
    struct Case {
        const char *name;
        int y, mo, d, h, mi, s;
        TourTime t;
        int weekday;
    };
    // Times count seconds from the start of 1980, and weekdays count from Sunday as 0. 1 March
    // 2000 is 7305 days for twenty years plus 60 for January and a leap February: 7365 * 86400 =
    // 636336000. The 2100 value exceeds INT32_MAX, so the type must be unsigned, and a wrongly
    // added leap day would shift it by 86400.
    const Case cases[] = {
        {"epoch, a Tuesday", 1980, 1, 1, 0, 0, 0, 0, 2},
        {"first leap day", 1980, 2, 29, 0, 0, 0, 59 * 86400, 5},
        {"after the leap day", 1980, 3, 1, 0, 0, 1, 60 * 86400 + 1, 6},
        {"converter clock start", 2006, 8, 29, 12, 8, 57, 841320537, 2},
        {"2000 is a leap year", 2000, 3, 1, 0, 0, 0, 636336000, 3},
        {"2100 is not", 2100, 3, 1, 23, 59, 59, 3792095999u, 1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TourTimeFromCalendar(c.y, c.mo, c.d, c.h, c.mi, c.s), c.t) << c.name;
        // Converting back from the expected number, not from the computed one, keeps an error in
        // one direction from hiding an error in the other.
        const TourCalendar cal = TourTimeToCalendar(c.t);
        EXPECT_EQ(cal.year, c.y) << c.name;
        EXPECT_EQ(cal.month, c.mo) << c.name;
        EXPECT_EQ(cal.day, c.d) << c.name;
        EXPECT_EQ(cal.hour, c.h) << c.name;
        EXPECT_EQ(cal.minute, c.mi) << c.name;
        EXPECT_EQ(cal.second, c.s) << c.name;
        EXPECT_EQ(cal.weekday, c.weekday) << c.name;
    }
}
