// What the tile fetcher decides without the network: the address of a tile, the cache folder of a
// server, whether an answer is a whole image, how long a tile stays fresh, the pauses between
// retries and which tiles a view asks for. Pure functions of values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "maps/projection.h"

// The program and version the tile servers see.
constexpr wchar_t kTileUserAgent[] = L"Halvern/1.2.2 (geocaching companion for Windows)";

// "https://tile.example.org/{z}/{x}/{y}.png": http or https, and {z}, {x} and {y} each once or
// more; nothing else in braces.
bool TileTemplateUsable(std::wstring_view urlTemplate);
std::wstring TileAddress(std::wstring_view urlTemplate, const mercator::TileId &tile);
// The folder name of the server below OSMtiles: the host, a port as "_<port>", and any character
// other than letters, digits, '.' and '-' as '_'. Empty for an unusable address.
std::wstring TileServerFolderName(std::wstring_view urlTemplate);

enum class ImageKind { kNone, kPng, kJpeg };
// A PNG whose chunks run from IHDR to IEND with nothing cut, or a JPEG from its start marker to its
// end marker.
ImageKind WholeImageKind(const uint8_t *data, size_t size);

// What is kept beside a tile ("<y>.png.cache"): the answer's cache headers and when it expires.
struct TileCacheInfo {
    int64_t fetched = 0;  // Unix seconds
    int64_t expires = 0;  // Unix seconds
    std::string cacheControl;
    std::string expiresHeader;
    std::string lastModified;
};
std::string FormatTileCacheInfo(const TileCacheInfo &info);
// False for text that is not such a record (the tile is then taken as expired).
bool ParseTileCacheInfo(std::string_view text, TileCacheInfo &info);

// Without headers that say otherwise a tile is kept a week, as public servers ask.
constexpr int64_t kDefaultTileLifetime = 7 * 24 * 3600;
// When a tile fetched at `now` expires: Cache-Control max-age (s-maxage first), no-cache and
// no-store meaning at once; else Expires; else the default lifetime.
int64_t TileExpiry(std::string_view cacheControl, std::string_view expires, int64_t now);

// RFC 1123 dates ("Sun, 06 Nov 1994 08:49:37 GMT"), also the RFC 850 and asctime forms.
bool ParseHttpDate(std::string_view text, int64_t &unixSeconds);
std::string FormatHttpDate(int64_t unixSeconds);

// The pause before retry `failures` (1, 2, ...): base, doubled each time, at most 5 minutes.
uint32_t TileRetryPauseMs(int failures, uint32_t baseMs);

// The visible tiles of a zoom level from (x0, y0) to (x1, y1) and one ring around them: x wraps
// around the world, y stops at its edges. The visible ones come first, from the centre.
std::vector<mercator::TileId> TilesWithRing(int zoom, int x0, int y0, int x1, int y1);
