/*
 * Turns a world map into one byte buffer and back, and picks the level that suits a zoom. The
 * buffer holds a 16-byte header, a directory with a 16-byte entry per level, and then the levels'
 * shapes as varint counts and zigzag-coded coordinate differences. WriteWorldMap and ReadLevel
 * walk rings and points in the same order with the same running position, so a change to one needs
 * the same change in the other. Bounding boxes are not stored: AddShape and ReadLevel each work
 * them out from the points. ReadWorldMap checks header and directory before ReadLevel follows a
 * level through a Cursor bounded to that level's bytes.
 */
#include "maps/world_map.h"

#include <algorithm>
#include <cstring>

#include "maps/projection.h"

namespace worldmap {

namespace {

constexpr uint8_t kMagic[4] = {'H', 'W', 'M', 'P'};

// Low byte first, as Get16 expects; bits above the low 16 are dropped.
void Put16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t> &out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Overwrites four bytes already in the buffer, for values known only once later data is appended.
// Nothing is checked or grown here, so at + 4 must not exceed out.size().
void Set32(std::vector<uint8_t> &out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Seven bits per byte, lowest group first; a set top bit says that another byte follows. 300
// becomes 0xAC 0x02, and 0 still takes one byte.
void PutVarint(std::vector<uint8_t> &out, uint32_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
}

// Moves the sign to bit 0 so that small negative steps stay short as varints: 0, -1, 1, -2 become
// 0, 1, 2, 3. The right shift yields all ones for a negative value.
uint32_t ZigZag(int32_t v)
{
    return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}

int32_t UnZigZag(uint32_t v)
{
    // An odd value has its bits flipped after the shift, as ~1 + 1 is all ones: 5 gives 2, flipped
    // to -3.
    return static_cast<int32_t>((v >> 1) ^ (~(v & 1) + 1));
}

uint32_t Get16(const uint8_t *p)
{
    return p[0] | (uint32_t(p[1]) << 8);
}

// Reads four bytes unchecked; ReadWorldMap tests the size before it calls this.
uint32_t Get32(const uint8_t *p)
{
    return Get16(p) | (Get16(p + 2) << 16);
}

// A bounded reader with a sticky error: every read past the end fails the rest.
struct Cursor {
    const uint8_t *p;
    const uint8_t *end;
    bool failed = false;

    uint8_t Byte()
    {
        if (p >= end) {
            failed = true;
            return 0;
        }
        return *p++;
    }
    uint32_t Varint()
    {
        uint32_t v = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            const uint8_t b = Byte();
            if (failed)
                return 0;
            // The fifth byte has room for bits 28 to 31 only. A higher bit would overflow 32 bits
            // or announce a sixth byte, so it fails the read.
            if (shift == 28 && (b & 0xF0)) {
                failed = true;
                return 0;
            }
            v |= uint32_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        failed = true;
        return 0;
    }
    size_t Left() const { return static_cast<size_t>(end - p); }
};

ReadError ReadLevel(Cursor cursor, WorldLevel &level, uint32_t shapeCount)
{
    // The leading 0 lets ring r always span ringStarts[r] to ringStarts[r + 1], and makes size() -
    // 1 the index of the next ring.
    level.ringStarts.assign(1, 0);
    for (uint32_t s = 0; s < shapeCount; ++s) {
        WorldShape shape;
        shape.kind = cursor.Byte();
        const uint32_t rings = cursor.Varint();
        // One test covers both reads above because the error sticks. A ring takes more than one
        // byte, so a count above the bytes left cannot be true and is refused before the loop.
        if (cursor.failed || (shape.kind != kLand && shape.kind != kBorder) || rings == 0 ||
            rings > cursor.Left())
            return ReadError::kBadShape;
        shape.firstRing = static_cast<uint32_t>(level.ringStarts.size() - 1);
        shape.ringCount = rings;
        // The box starts inverted, so the first point sets all four sides.
        shape.minX = shape.minY = mercator::kWorldUnits;
        shape.maxX = shape.maxY = 0;
        // The position restarts at 0 for each shape but runs on across its rings: a hole's first
        // point is relative to the last point of the ring before it.
        int32_t x = 0;
        int32_t y = 0;
        for (uint32_t r = 0; r < rings; ++r) {
            const uint32_t count = cursor.Varint();
            // Each point takes at least two bytes.
            if (cursor.failed || count < 2 || count > cursor.Left() / 2 ||
                level.points.size() + count > kMaxPoints)
                return ReadError::kBadShape;
            for (uint32_t i = 0; i < count; ++i) {
                // The sum is made in 64 bits because a damaged difference could overflow 32 bits
                // before the range check sees it.
                const int64_t nx = int64_t(x) + UnZigZag(cursor.Varint());
                const int64_t ny = int64_t(y) + UnZigZag(cursor.Varint());
                if (cursor.failed)
                    return ReadError::kBadShape;
                if (nx < 0 || ny < 0 || nx > mercator::kWorldUnits || ny > mercator::kWorldUnits)
                    return ReadError::kBadPoint;
                x = static_cast<int32_t>(nx);
                y = static_cast<int32_t>(ny);
                level.points.push_back({x, y});
                shape.minX = std::min(shape.minX, x);
                shape.minY = std::min(shape.minY, y);
                shape.maxX = std::max(shape.maxX, x);
                shape.maxY = std::max(shape.maxY, y);
            }
            level.ringStarts.push_back(static_cast<uint32_t>(level.points.size()));
        }
        level.shapes.push_back(shape);
    }
    // Bytes left over after the last shape mean that the directory's shape count and length
    // disagree.
    return cursor.Left() == 0 ? ReadError::kNone : ReadError::kBadShape;
}

}  // namespace

// Points are taken as given, without a range check. The box is right only for coordinates within 0
// to kWorldUnits, since its sides start from those limits.
void WorldLevel::AddShape(uint8_t kind, const std::vector<std::vector<MapPoint>> &rings)
{
    if (ringStarts.empty())
        ringStarts.push_back(0);
    WorldShape shape;
    shape.kind = kind;
    shape.firstRing = static_cast<uint32_t>(ringStarts.size() - 1);
    shape.minX = shape.minY = mercator::kWorldUnits;
    for (const auto &ring : rings) {
        if (ring.size() < 2)
            continue;
        for (const MapPoint &p : ring) {
            points.push_back(p);
            shape.minX = std::min(shape.minX, p.x);
            shape.minY = std::min(shape.minY, p.y);
            shape.maxX = std::max(shape.maxX, p.x);
            shape.maxY = std::max(shape.maxY, p.y);
        }
        ringStarts.push_back(static_cast<uint32_t>(points.size()));
        ++shape.ringCount;
    }
    // If every ring was too short, nothing was appended above and no empty shape is stored;
    // ReadLevel would refuse a ring count of 0.
    if (shape.ringCount > 0)
        shapes.push_back(shape);
}

std::vector<uint8_t> WriteWorldMap(const WorldMapData &map)
{
    std::vector<uint8_t> out(kMagic, kMagic + 4);
    // Levels beyond kMaxLevels are left out, as ReadWorldMap refuses a larger count.
    const size_t levels = std::min(map.levels.size(), kMaxLevels);
    Put16(out, kVersion);
    Put16(out, static_cast<uint32_t>(levels));
    Put32(out, 0);  // file size, set at the end
    Put32(out, 0);
    const size_t directory = out.size();
    // Reserves the directory as zeros, since offsets and lengths are known only after the shapes
    // are written. With 3 levels the first shape data starts at 16 + 3 * 16 = 64.
    out.resize(directory + levels * kLevelEntrySize, 0);
    for (size_t l = 0; l < levels; ++l) {
        const WorldLevel &level = map.levels[l];
        const size_t start = out.size();
        for (const WorldShape &shape : level.shapes) {
            out.push_back(shape.kind);
            PutVarint(out, shape.ringCount);
            int32_t x = 0;
            int32_t y = 0;
            for (uint32_t r = shape.firstRing; r < shape.firstRing + shape.ringCount; ++r) {
                PutVarint(out, static_cast<uint32_t>(level.RingSize(r)));
                for (uint32_t i = level.ringStarts[r]; i < level.ringStarts[r + 1]; ++i) {
                    PutVarint(out, ZigZag(level.points[i].x - x));
                    PutVarint(out, ZigZag(level.points[i].y - y));
                    x = level.points[i].x;
                    y = level.points[i].y;
                }
            }
        }
        // Bytes 2 and 3 of the entry stay 0. The offset counts from the start of the file, not
        // from the end of the directory.
        const size_t entry = directory + l * kLevelEntrySize;
        out[entry] = level.minZoom;
        out[entry + 1] = level.scale;
        Set32(out, entry + 4, static_cast<uint32_t>(start));
        Set32(out, entry + 8, static_cast<uint32_t>(out.size() - start));
        Set32(out, entry + 12, static_cast<uint32_t>(level.shapes.size()));
    }
    Set32(out, 8, static_cast<uint32_t>(out.size()));
    return out;
}

ReadError ReadWorldMap(const uint8_t *data, size_t size, WorldMapData &out)
{
    out.levels.clear();
    if (!data || size < kHeaderSize)
        return ReadError::kTooShort;
    if (std::memcmp(data, kMagic, 4) != 0)
        return ReadError::kBadMagic;
    if (Get16(data + 4) != kVersion)
        return ReadError::kBadVersion;
    const uint32_t levels = Get16(data + 6);
    // The stored size must match exactly, so a cut or extended file is refused here. The level
    // count is limited before it is multiplied.
    if (levels == 0 || levels > kMaxLevels || Get32(data + 8) != size ||
        size < kHeaderSize + levels * kLevelEntrySize)
        return ReadError::kBadDirectory;
    WorldMapData map;
    const size_t dataStart = kHeaderSize + levels * kLevelEntrySize;
    for (uint32_t l = 0; l < levels; ++l) {
        const uint8_t *entry = data + kHeaderSize + l * kLevelEntrySize;
        const uint32_t offset = Get32(entry + 4);
        const uint32_t length = Get32(entry + 8);
        const uint32_t shapes = Get32(entry + 12);
        // offset > size is tested before size - offset, which would otherwise wrap round.
        // Comparing with <= also refuses two levels of equal minZoom, keeping the strict order
        // LevelForZoom relies on.
        if (offset < dataStart || offset > size || length > size - offset || shapes > length ||
            entry[0] > mercator::kMaxZoom || (l > 0 && entry[0] <= map.levels.back().minZoom))
            return ReadError::kBadDirectory;
        WorldLevel level;
        level.minZoom = entry[0];
        level.scale = entry[1];
        const ReadError error = ReadLevel(Cursor{data + offset, data + offset + length}, level, shapes);
        if (error != ReadError::kNone)
            return error;
        map.levels.push_back(std::move(level));
    }
    // Levels gather in a local map and move out only now, so a failure in a later level does not
    // hand over the earlier ones.
    out = std::move(map);
    return ReadError::kNone;
}

const char *ReadErrorText(ReadError error)
{
    switch (error) {
    case ReadError::kNone: return "no error";
    case ReadError::kTooShort: return "the file is too short";
    case ReadError::kBadMagic: return "not a world map";
    case ReadError::kBadVersion: return "a world map of another version";
    case ReadError::kBadDirectory: return "the level directory is damaged";
    case ReadError::kBadShape: return "a shape is damaged";
    case ReadError::kBadPoint: return "a point lies outside the world";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn about a new one without a text.
    return "unknown error";
}

const WorldLevel *LevelForZoom(const WorldMapData &map, int zoom)
{
    const WorldLevel *found = nullptr;
    // The first level is taken even when its minZoom is above the zoom; later ones replace it
    // while they fit. With minZoom 2, 5 and 8, zoom 6 gives 5 and zoom 0 gives 2. The pointer
    // refers into the map and lasts only as long as its levels do.
    for (const WorldLevel &level : map.levels)
        if (level.minZoom <= zoom || !found)
            found = &level;
    return found;
}

}  // namespace worldmap
