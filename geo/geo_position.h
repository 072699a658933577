// Geographic positions in the program's own unit (1e-8 radian) and their UTM form.
#pragma once

#include <cstdint>

struct GeoPosition {
    int32_t latitude = 0;   // north positive, +-157079633 is +-90 degrees
    int32_t longitude = 0;  // east positive, -314159265..314159265
};

struct UtmPosition {
    uint8_t zone = 0;
    char band = '*';       // "CDEFGHJKLMNPQRSTUVWX", '*' outside -80..84 degrees
    int32_t easting = 0;   // metres, false easting included
    int32_t northing = 0;  // metres, false northing included in the south; at most 9999999
};

constexpr double kUnitsPerDegree = 1745329.2519943295;
constexpr double kUnitsPerMinute = 29088.820866572158;
constexpr double kUnitsPerSecond = 484.8136811095359;
constexpr int32_t kPiUnits = 314159265;
constexpr int32_t kTwoPiUnits = 628318530;
constexpr double kMetresPerUnit = 0.06378137;  // along the equator
