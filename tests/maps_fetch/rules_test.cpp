// What the tile fetcher decides without the network: addresses, the cache folder, whole images,
// cache lifetimes, HTTP dates, retry pauses and the tiles a view asks for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maps/tile_fetch.h"
#include "maps/tile_fetch_rules.h"

namespace {

TEST(TileTemplate, UsableAddressesAndTheirTiles)
{
    EXPECT_TRUE(TileTemplateUsable(L"https://tile.example.org/{z}/{x}/{y}.png"));
    EXPECT_TRUE(TileTemplateUsable(L"HTTP://127.0.0.1:8080/t/{z}/{x}/{y}.png?key=abc"));
    // Each entry breaks one rule: empty, no scheme, a scheme other than http or https, {y}
    // missing, an unknown placeholder, a user name, no host, a space, and a file path.
    for (const wchar_t *bad : {L"", L"tile.example.org/{z}/{x}/{y}.png", L"ftp://example.org/{z}/{x}/{y}.png",
                               L"https://example.org/{z}/{x}.png", L"https://example.org/{z}/{x}/{y}/{s}.png",
                               L"https://user@example.org/{z}/{x}/{y}.png", L"https:///{z}/{x}/{y}.png",
                               L"https://example.org/{z}/{x}/{y} .png", L"file://c:\\tiles\\{z}\\{x}\\{y}.png"})
        EXPECT_FALSE(TileTemplateUsable(bad)) << bad;
    // A placeholder is replaced wherever it occurs, here {z} in both the path and the query.
    EXPECT_EQ(L"https://t.example.org/17/68993/45321.png?z=17",
              TileAddress(L"https://t.example.org/{z}/{x}/{y}.png?z={z}", {17, 68993, 45321}));
    // Filling in does not check the address again: a placeholder it does not know stays as it is.
    EXPECT_EQ(L"http://h/{q}/0", TileAddress(L"http://h/{q}/{y}", {1, 1, 0}));
}

TEST(TileTemplate, CacheFolderIsTheHostBelowTheFirstSearchFolder)
{
    // Host names ignore letter case, so they are lowered to give one folder per server.
    EXPECT_EQ(L"tile.example.org", TileServerFolderName(L"https://Tile.Example.org/{z}/{x}/{y}.png"));
    EXPECT_EQ(L"127.0.0.1_8080", TileServerFolderName(L"http://127.0.0.1:8080/{z}/{x}/{y}.png"));
    // Brackets are replaced but dots stay, as they are harmless next to other characters.
    EXPECT_EQ(L"_..1_", TileServerFolderName(L"http://[..1]/{z}/{x}/{y}.png"));
    // A host made of dots alone would name the parent folder and put the cache outside OSMtiles,
    // so it gets no name.
    EXPECT_EQ(L"", TileServerFolderName(L"http://../{z}/{x}/{y}.png")) << "no folder of dots";
    EXPECT_EQ(L"", TileServerFolderName(L""));
    // The backslash at the end of the search folder is not doubled.
    EXPECT_EQ(L"C:\\Caches\\OSMtiles\\tile.example.org",
              TileServerCacheFolder(L"C:\\Caches\\", L"https://tile.example.org/{z}/{x}/{y}.png"));
    // If either the search folder or the host is missing, the result is empty, not a path that
    // starts at the wrong place.
    EXPECT_EQ(L"", TileServerCacheFolder(L"", L"https://tile.example.org/{z}/{x}/{y}.png"));
    EXPECT_EQ(L"", TileServerCacheFolder(L"C:\\Caches", L""));
}

// Builds a PNG from chunk types and lengths: the 8-byte signature, then for each chunk a length, a
// type, zeros as data and a 4-byte CRC. A chunk takes 12 bytes more than its length.
std::vector<uint8_t> Png(const std::vector<std::pair<std::string, uint32_t>> &chunks)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const auto &[type, length] : chunks) {
        // PNG lengths have the high byte first, so 100 is written as 0, 0, 0, 0x64.
        for (int shift : {24, 16, 8, 0})
            out.push_back(static_cast<uint8_t>(length >> shift));
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), length + 4, 0);  // data and CRC (not checked)
    }
    return out;
}

struct ImageCase {
    const char *name;
    std::vector<uint8_t> bytes;
    ImageKind kind;
};

const ImageCase kImages[] = {
    {"WholePng", Png({{"IHDR", 13}, {"IDAT", 100}, {"IEND", 0}}), ImageKind::kPng},
    {"PngCutInAChunk",
     [] {
         // The whole image has 8 + 25 + 112 + 12 = 157 bytes. IDAT's data begins at byte 41, so
         // cutting at 60 leaves 19 of its 100 bytes.
         auto b = Png({{"IHDR", 13}, {"IDAT", 100}, {"IEND", 0}});
         b.resize(60);
         return b;
     }(),
     ImageKind::kNone},
    {"PngWithoutEnd", Png({{"IHDR", 13}, {"IDAT", 100}}), ImageKind::kNone},
    {"PngNotStartingWithHeader", Png({{"IDAT", 10}, {"IEND", 0}}), ImageKind::kNone},
    {"PngWithBytesAfterTheEnd",
     [] {
         auto b = Png({{"IHDR", 13}, {"IEND", 0}});
         // All chunks are whole here; the single byte behind IEND is enough to refuse the file.
         b.push_back(0);
         return b;
     }(),
     ImageKind::kNone},
    {"PngWithAHugeLength",
     [] {
         auto b = Png({{"IHDR", 13}, {"IEND", 0}});
         // Bytes 8 to 10 are the upper three of the first length and the lowest stays 13, which
         // gives 0xFFFFFF0D. The check has to hold such a length against the bytes that are really
         // there.
         b[8] = b[9] = b[10] = 0xFF;  // IHDR's length near 4 GB
         return b;
     }(),
     ImageKind::kNone},
    {"WholeJpeg", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 0xFF, 0xD9}, ImageKind::kJpeg},
    {"JpegCut", {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3}, ImageKind::kNone},
    {"HtmlPage", {'<', 'h', 't', 'm', 'l', '>'}, ImageKind::kNone},
    {"Empty", {}, ImageKind::kNone},
};

class Images : public ::testing::TestWithParam<ImageCase> {};

TEST_P(Images, OnlyWholeImagesAreTiles)
{
    // The empty case passes size 0 and possibly a null pointer, so the size must be looked at
    // before the first byte.
    const ImageCase &c = GetParam();
    EXPECT_EQ(c.kind, WholeImageKind(c.bytes.data(), c.bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Bodies, Images, ::testing::ValuesIn(kImages),
                         [](const auto &info) { return std::string(info.param.name); });

constexpr int64_t kNow = 1700000000;  // Tue, 14 Nov 2023 22:13:20 GMT

// An empty string stands for a header that was not sent; expected is a point in time, not a
// duration.
struct ExpiryCase {
    const char *name;
    const char *cacheControl;
    const char *expires;
    int64_t expected;
};

// The rows fix the order of precedence: no-cache and no-store win over a max-age, s-maxage over
// max-age, and max-age over Expires. An unreadable Expires means expired at once, while an
// unreadable max-age counts as absent and falls back to a week.
const ExpiryCase kExpiries[] = {
    {"MaxAge", "public, max-age=604800", "", kNow + 604800},
    {"SharedMaxAgeFirst", "max-age=60, s-maxage=120", "", kNow + 120},
    {"MaxAgeBeforeExpires", "max-age=10", "Wed, 15 Nov 2023 22:13:20 GMT", kNow + 10},
    {"NoCache", "no-cache", "", kNow},
    {"NoStoreBeatsMaxAge", "max-age=100, no-store", "", kNow},
    {"Expires", "", "Wed, 15 Nov 2023 22:13:20 GMT", kNow + 86400},
    {"InvalidExpiresIsExpired", "", "0", kNow},
    {"NoHeadersAWeek", "", "", kNow + 7 * 86400},
    {"BadMaxAgeFallsToDefault", "max-age=soon", "", kNow + 7 * 86400},
};

class Expiry : public ::testing::TestWithParam<ExpiryCase> {};

TEST_P(Expiry, FromTheHeaders)
{
    const ExpiryCase &c = GetParam();
    // The current time is passed in, so the results are exact and do not depend on the clock.
    EXPECT_EQ(c.expected, TileExpiry(c.cacheControl, c.expires, kNow));
}

INSTANTIATE_TEST_SUITE_P(Headers, Expiry, ::testing::ValuesIn(kExpiries),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HttpDate, TheThreeFormsAndBackToText)
{
    int64_t t = 0;
    ASSERT_TRUE(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT", t));
    EXPECT_EQ(784111777, t);
    // The older form has a two-digit year, and 94 must be read as 1994. The third form pads a
    // one-digit day with a second space.
    ASSERT_TRUE(ParseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT", t));
    EXPECT_EQ(784111777, t);
    ASSERT_TRUE(ParseHttpDate("Sun Nov  6 08:49:37 1994", t));
    EXPECT_EQ(784111777, t);
    EXPECT_EQ("Sun, 06 Nov 1994 08:49:37 GMT", FormatHttpDate(784111777));
    EXPECT_EQ("Tue, 14 Nov 2023 22:13:20 GMT", FormatHttpDate(kNow));
    // A leap day, which a wrong month table would turn into 1 March.
    EXPECT_EQ("Thu, 29 Feb 2024 00:00:00 GMT", FormatHttpDate(1709164800));
    // Besides plain text, these are a date without a time, a day 32, an unknown month and an hour
    // 25; values out of range are refused, not carried over.
    for (const char *bad : {"", "yesterday", "Sun, 06 Nov 1994", "Sun, 32 Nov 1994 08:49:37 GMT",
                            "Sun, 06 Xyz 1994 08:49:37 GMT", "Sun, 06 Nov 1994 25:49:37 GMT"})
        EXPECT_FALSE(ParseHttpDate(bad, t)) << bad;
}

TEST(TileCacheInfo, RoundTripAndDamagedRecords)
{
    TileCacheInfo info;
    info.fetched = kNow;
    info.expires = kNow + 3600;
    info.cacheControl = "max-age=3600";
    info.expiresHeader = "Wed, 15 Nov 2023 22:13:20 GMT";
    // The record holds one header per line, so a line break inside a value could pass for a
    // further entry.
    info.lastModified = "Tue, 15 Nov 2022 08:12:31 GMT\r\nX-Injected: 1";
    TileCacheInfo back;
    ASSERT_TRUE(ParseTileCacheInfo(FormatTileCacheInfo(info), back));
    EXPECT_EQ(info.fetched, back.fetched);
    EXPECT_EQ(info.expires, back.expires);
    EXPECT_EQ(info.cacheControl, back.cacheControl);
    EXPECT_EQ(info.expiresHeader, back.expiresHeader);
    // CR and LF are dropped, not replaced, which is why "GMT" and "X-Injected" run together.
    EXPECT_EQ("Tue, 15 Nov 2022 08:12:31 GMTX-Injected: 1", back.lastModified) << "one line per header";
    // These are an empty record, one without its first line, one whose number is unreadable and
    // one that lacks Expires-At. A record is refused as a whole, not used in part.
    for (const char *bad : {"", "Fetched: 1\nExpires-At: 2\n", "Halvern tile cache 1\nFetched: x\nExpires-At: 2\n",
                            "Halvern tile cache 1\nFetched: 1\n"})
        EXPECT_FALSE(ParseTileCacheInfo(bad, back)) << bad;
}

TEST(TileRetry, PausesGrowAndStopAtFiveMinutes)
{
    // The pause doubles with each failure: the fourth gives 2000 * 8 = 16000 ms, and the tenth
    // would give 1024000 and is held at 300000.
    EXPECT_EQ(2000u, TileRetryPauseMs(1, 2000));
    EXPECT_EQ(4000u, TileRetryPauseMs(2, 2000));
    EXPECT_EQ(16000u, TileRetryPauseMs(4, 2000));
    EXPECT_EQ(300000u, TileRetryPauseMs(10, 2000));
    // Doubling 999 times would overflow any integer, so the limit has to apply before that.
    EXPECT_EQ(300000u, TileRetryPauseMs(1000, 2000));
    // A count of 0 is treated like the first failure, so the pause is never shorter than the base.
    EXPECT_EQ(2000u, TileRetryPauseMs(0, 2000));
}

TEST(TileRing, VisibleTilesFirstThenOneRingWrappedAndClamped)
{
    // 2 x 2 visible tiles in the middle of zoom 3: 4 visible, 12 around.
    std::vector<mercator::TileId> tiles = TilesWithRing(3, 3, 3, 4, 4);
    ASSERT_EQ(16u, tiles.size());
    // The order within the visible four is left open; what counts is that they come before the
    // ring.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_GE(tiles[i].x, 3);
        EXPECT_LE(tiles[i].x, 4);
        EXPECT_GE(tiles[i].y, 3);
        EXPECT_LE(tiles[i].y, 4);
    }
    // At the top left corner of the world: x wraps to 7, y stops at 0.
    tiles = TilesWithRing(3, 0, 0, 0, 0);
    // Columns 7, 0 and 1 in rows 0 and 1 make six tiles: the world closes from east to west but
    // has no row above the top.
    ASSERT_EQ(6u, tiles.size());
    EXPECT_EQ(0, tiles[0].x);
    EXPECT_EQ(0, tiles[0].y);
    bool wrapped = false;
    for (const mercator::TileId &t : tiles) {
        EXPECT_GE(t.y, 0);
        wrapped = wrapped || t.x == 7;
    }
    EXPECT_TRUE(wrapped);
    // Zoom 0: one tile, its ring is itself.
    tiles = TilesWithRing(0, 0, 0, 0, 0);
    ASSERT_EQ(1u, tiles.size());
    // A view wider than the world asks for each tile once.
    tiles = TilesWithRing(1, -3, 0, 4, 1);
    // Columns -3 to 4 all wrap to 0 or 1, and with two rows that leaves four different tiles.
    EXPECT_EQ(4u, tiles.size());
    // A range whose first column lies after its last is empty and asks for nothing, not even a
    // ring.
    EXPECT_TRUE(TilesWithRing(2, 3, 0, 1, 0).empty());
}

}  // namespace
