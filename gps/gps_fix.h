// The fix record through which GPS data reaches the program, and the moving-average ring.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kMaxSatellites = 12;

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

    bool operator==(const GpsSatellite &) const = default;
};

struct GpsSatelliteBlock {
    int16_t pdop = 0, hdop = 0, vdop = 0;
    uint16_t satellitesInView = 0;
    GpsSatellite satellites[kMaxSatellites] = {};
};

struct GpsChannel {
    uint16_t state = 0;  // 5: used in the fix, 0: empty slot
    uint16_t prn = 0;
    uint16_t unused = 0;
};

struct GpsChannelBlock {
    uint32_t header = 0;  // not used by the NMEA path
    GpsChannel slots[kMaxSatellites] = {};
};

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
