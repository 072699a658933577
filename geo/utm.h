// Conversion between latitude/longitude on the WGS84 ellipsoid and UTM.
#pragma once

#include <cstdint>
#include <memory>

#include "geo/ellipsoid.h"
#include "geo/geo_position.h"

// Band letter of a latitude in degrees: '*' at or above 84, below -80 and for NaN.
char UtmBandLetter(double latitudeDegrees);

// A double cut toward zero to 32 bits; NaN gives 0 and values beyond the range the
// nearest limit, so garbage from a position far off the ellipsoid cannot misbehave.
int32_t CutToInt32(double value);

class cUTM {
public:
    double latitude = 0.0;   // degrees, north positive
    double longitude = 0.0;  // degrees, east positive
    uint8_t zone = 0;
    char band = '*';
    double easting = 0.0;   // metres, false easting and the rounding half metre included
    double northing = 0.0;  // metres, false northing and the rounding half metre included
    std::unique_ptr<Ellipsoid> ellipsoid;

    cUTM();
    // Position in 1e-8 radian, latitude first.
    cUTM(int32_t latitudeUnits, int32_t longitudeUnits);
    cUTM(const cUTM &) = delete;
    cUTM &operator=(const cUTM &) = delete;
    ~cUTM();

    void SetLatLon(int32_t latitudeUnits, int32_t longitudeUnits);
    // The band only tells north from south; it is replaced by the computed one.
    void SetUtm(uint8_t zone, char band, int32_t easting, int32_t northing);

    void LatLonToUtm();
    void UtmToLatLon();

    // The members as stored in records: whole metres, position in 1e-8 radian.
    UtmPosition Utm() const;
    GeoPosition Position() const;
};
