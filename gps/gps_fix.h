// The fix record through which GPS data reaches the program, and the moving-average ring.
#pragma once

#include <cstdint>
#include <vector>

// The satellite table and the used list of GP-talker receivers.
constexpr int kMaxSatellites = 12;
// Room in the fix record: combined-GNSS receivers fill the table from four or more
// constellations.
constexpr int kSatelliteSlots = 64;

// The constellation of a satellite, numbered like the NMEA system ids; Unknown for a fix
// record filled by hand or a number outside every range.
enum class GnssSystem : uint8_t { Unknown = 0, Gps = 1, Glonass = 2, Galileo = 3, BeiDou = 4, Qzss = 5, NavIC = 6 };
// The usual one-letter mark: G, R, E, C, J, I; "?" for Unknown.
char GnssSystemLetter(GnssSystem system);

// Units: latitude/longitude 1e-8 rad, altitude cm, speed cm/s, course mrad 0..6283,
// satellite angles 1e-4 rad, dilution of precision in tenths.
struct GpsPositionBlock {
    uint16_t fixMode = 0;  // 1 none, 2 2-D, 3 3-D; 100 after a GGA without quality
    int16_t satellitesUsed = 0;
    int16_t day = 0, month = 0, year = 0;
    int16_t hour = 0, minute = 0, second = 0;
    int32_t latitude = 0;
    int32_t longitude = 0;
    int32_t altitude = 0;
    int32_t speed = 0;
    uint16_t course = 0;
};

struct GpsSatellite {
    uint16_t prn = 0;
    int16_t azimuth = 0;
    int16_t elevation = 0;
    GnssSystem system{};  // Unknown

    bool operator==(const GpsSatellite &) const = default;
};

struct GpsSatelliteBlock {
    int16_t pdop = 0, hdop = 0, vdop = 0;
    uint16_t satellitesInView = 0;
    // Entries beyond the twelfth only with combined GNSS on.
    GpsSatellite satellites[kSatelliteSlots] = {};
};

struct GpsChannel {
    uint16_t state = 0;  // 5: used in the fix, 0: empty slot
    uint16_t prn = 0;
    uint16_t unused = 0;
    GnssSystem system{};  // Unknown
};

struct GpsChannelBlock {
    uint32_t header = 0;  // not used by the NMEA path
    // Slots beyond the twelfth only with combined GNSS on (the merged GSA lists).
    GpsChannel slots[kSatelliteSlots] = {};
};

// Whether the table entry is marked used in the fix: a slot with bits 0x1 and 0x4, the same
// number and the same constellation (PRNs repeat across constellations).
bool SatelliteUsed(const GpsChannelBlock &channels, const GpsSatellite &satellite);
// Entries of the table to show: satellitesInView, bounded by the table's room.
int SatellitesShown(const GpsSatelliteBlock &satellites);

struct GpsFix {
    // Update flags; not copied by CopyFix, cleared after each GPS event.
    uint32_t newPosition = 0;
    uint32_t satellitesChanged = 0;
    uint32_t reserved = 0;

    GpsPositionBlock position;
    GpsSatelliteBlock satellites;
    GpsChannelBlock channels;

    int32_t smoothedLongitude = 0;
    int32_t smoothedLatitude = 0;
    int32_t smoothedAltitude = 0;
    int32_t smoothedSpeed = 0;
};

// Copies everything but the header.
void CopyFixBody(const GpsFix &from, GpsFix &to);

// Moving average over the last `capacity` values. The sum is kept in 64 bits: a window
// of wild 32-bit values (a height or speed cut to the limits) must not overflow it.
template <typename T>
class AveragingRing {
public:
    explicit AveragingRing(uint32_t capacity = 1) : slots_(capacity ? capacity : 1, T(0)) {}

    void Push(T v)
    {
        if (full_)
            sum_ -= slots_[position_];
        slots_[position_] = v;
        sum_ += v;
        ++position_;
        if (count_ < capacity())
            ++count_;
        if (position_ >= capacity()) {
            position_ = 0;
            full_ = true;
        }
    }

    void Clear()
    {
        for (auto &s : slots_)
            s = 0;
        count_ = 0;
        position_ = 0;
        sum_ = 0;
        full_ = false;
    }

    void Shift(T d)
    {
        for (auto &s : slots_)
            s += d;
        sum_ += static_cast<int64_t>(d) * count_;
    }

    T Average() const { return count_ ? static_cast<T>(sum_ / static_cast<int64_t>(count_)) : T(0); }

    uint32_t capacity() const { return static_cast<uint32_t>(slots_.size()); }
    uint32_t count() const { return count_; }
    int64_t sum() const { return sum_; }

private:
    std::vector<T> slots_;
    int64_t sum_ = 0;
    uint32_t count_ = 0;
    uint32_t position_ = 0;
    bool full_ = false;
};
