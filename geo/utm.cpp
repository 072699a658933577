/*
 * Converts both ways between geographic degrees and UTM metres with series expansions around a
 * zone's central meridian. The setters store one form in the public members and at once compute
 * the other, while Utm and Position cut the members to the integers kept in records. Both
 * directions take the axes and eccentricities from the ellipsoid member and share the meridian arc
 * series.
 */
#include "geo/utm.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kScale = 0.9996;  // on the central meridian
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthing = 10000000.0;
constexpr double kMaxNorthing = 9999999.0;
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
constexpr char kBands[] = "CDEFGHJKLMNPQRSTUVWX";

// Meridian arc length from the equator to latitude phi (radians).
double MeridianArc(double a, double b, double phi)
{
    // The series runs in powers of n, about 0.00168 for WGS84, so terms shrink fast and few are
    // needed. The result is unscaled; callers apply kScale themselves.
    const double n = (a - b) / (a + b);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n;
    const double a0 = a * (1 - n + 5.0 / 4.0 * (n2 - n3) + 81.0 / 64.0 * (n4 - n5));
    const double b0 = 3.0 / 2.0 * a * n * (1 - n + 7.0 / 8.0 * (n2 - n3) + 55.0 / 64.0 * n4);
    const double c0 = 15.0 / 16.0 * a * n2 * (1 - n + 3.0 / 4.0 * (n2 - n3));
    const double d0 = 35.0 / 48.0 * a * n3 * (1 - n + 11.0 / 16.0 * n2);
    const double e0 = 315.0 / 512.0 * a * n4 * (1 - n);
    return a0 * phi - b0 * std::sin(2 * phi) + c0 * std::sin(4 * phi) - d0 * std::sin(6 * phi) +
           e0 * std::sin(8 * phi);
}

// Radius of curvature in the meridian.
double MeridianRadius(double a, double e2, double phi)
{
    const double s = std::sin(phi);
    return a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5);
}

// Zone 1 is centred on -177 degrees, zone 31 on 3 and zone 60 on 177.
double CentralMeridian(uint8_t zone)
{
    return 6.0 * zone - 183.0;
}

}  // namespace

char UtmBandLetter(double lat)
{
    // Written as a negation because NaN fails every comparison; with lat >= 84.0 it would slip
    // through to the table index below.
    if (!(lat < 84.0))
        return '*';
    // The top band is 12 degrees high instead of 8. Without this case 83 degrees would give index
    // 20, the string's terminator.
    if (lat >= 72.0)
        return 'X';
    if (lat < -80.0)
        return '*';
    return kBands[static_cast<int>(std::floor((lat + 80.0) / 8.0))];
}

int32_t CutToInt32(double value)
{
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so these cases
    // are settled before the cast.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// Zone 0 and band '*' stay until a setter runs. The ellipsoid is created in the initializer list
// because the conversions dereference it without a check.
cUTM::cUTM() : ellipsoid(std::make_unique<WGS84>()) {}

cUTM::cUTM(int32_t latitudeUnits, int32_t longitudeUnits) : ellipsoid(std::make_unique<WGS84>())
{
    SetLatLon(latitudeUnits, longitudeUnits);
}

cUTM::~cUTM() = default;

void cUTM::SetLatLon(int32_t latitudeUnits, int32_t longitudeUnits)
{
    latitude = latitudeUnits / kUnitsPerDegree;
    longitude = longitudeUnits / kUnitsPerDegree;
    LatLonToUtm();
}

void cUTM::SetUtm(uint8_t newZone, char newBand, int32_t newEasting, int32_t newNorthing)
{
    zone = newZone;
    band = newBand;
    easting = newEasting;
    northing = newNorthing;
    UtmToLatLon();
}

void cUTM::LatLonToUtm()
{
    // At most one turn is corrected: 190 becomes -170. The member itself is changed, so the caller
    // sees the wrapped longitude.
    if (longitude > 180.0)
        longitude -= 360.0;
    else if (longitude < -180.0)
        longitude += 360.0;

    // Plain 6-degree zones; a boundary meridian goes to the zone away from longitude 0.
    if (longitude > 0)
        zone = static_cast<uint8_t>(31 + static_cast<int>(longitude / 6.0));
    else
        zone = static_cast<uint8_t>(30 - static_cast<int>(-longitude / 6.0));
    band = UtmBandLetter(latitude);

    const double phi = latitude * kDegToRad;
    // Offset from the central meridian in radians, negative to the west. The zone must already be
    // set here.
    const double dl = longitude * kDegToRad - CentralMeridian(zone) * kDegToRad;

    const double a = ellipsoid->SemiMajorAxis();
    const double b = ellipsoid->SemiMinorAxis();
    const double e2 = ellipsoid->EccentricitySquared();
    const double ep2 = ellipsoid->SecondEccentricitySquared();

    const double s = std::sin(phi), c = std::cos(phi);
    const double nu = a / std::sqrt(1 - e2 * s * s);
    const double t = std::tan(phi) * std::tan(phi);
    const double cc = ep2 * c * c;
    const double c3 = c * c * c;

    // The added 0.5 turns the later cut in Utm into rounding: 500000.7 is held as 500001.2 and
    // stored as 500001.
    easting = kFalseEasting + kScale * nu * c * dl +
              kScale * nu * c3 * (1 - t + cc) * dl * dl * dl / 6.0 + 0.5;

    const double fn = phi < 0 ? kFalseNorthing : 0.0;  // the equator counts as north
    const double dl2 = dl * dl;
    northing = fn + kScale * MeridianArc(a, b, phi) + kScale * nu * s * c * dl2 / 2.0 +
               kScale * nu * s * c3 * (5 - t + 9 * cc + 4 * cc * cc) * dl2 * dl2 / 24.0 + 0.5;
    // A point 0.1 m south of the equator would come to about 10000000.4 and need an eighth digit;
    // it is held at 9999999.
    if (northing >= kMaxNorthing)
        northing = kMaxNorthing;
}

void cUTM::UtmToLatLon()
{
    // Letters of either case from C to M mean south; anything else, '*' included, is taken as
    // north.
    const bool south = (band >= 'C' && band <= 'M') || (band >= 'c' && band <= 'm');
    const double fn = south ? kFalseNorthing : 0.0;

    const double a = ellipsoid->SemiMajorAxis();
    const double b = ellipsoid->SemiMinorAxis();
    const double e2 = ellipsoid->EccentricitySquared();
    const double ep2 = ellipsoid->SecondEccentricitySquared();

    // Footpoint latitude: a fixed five Newton steps on the meridian arc.
    const double m = (northing - fn) / kScale;
    // The first guess treats the meridian as a circle with the curvature radius it has at the
    // equator. With no convergence test, even an absurd northing ends the loop after the same
    // number of steps.
    double phi = m / (a * (1 - e2));
    for (int i = 0; i < 5; ++i)
        phi += (m - MeridianArc(a, b, phi)) / MeridianRadius(a, e2, phi);

    // All terms from here on are evaluated at the footpoint latitude phi, which is the latitude on
    // the central meridian with the same northing, not yet the final one.
    const double s = std::sin(phi), c = std::cos(phi);
    const double nu = a / std::sqrt(1 - e2 * s * s);
    const double rho = MeridianRadius(a, e2, phi);
    const double t1 = std::tan(phi);
    const double tt = t1 * t1;
    const double cc = ep2 * c * c;
    const double x = easting - kFalseEasting;
    const double k2 = kScale * kScale;
    const double x2 = x * x;

    // Only odd powers of x occur here, so mirrored points get opposite longitude offsets; the
    // latitude below has even powers and comes out equal for both.
    longitude = CentralMeridian(zone) +
                (x / (kScale * nu * c) -
                 (1 + 2 * tt + cc) * x2 * x / (6 * k2 * kScale * nu * nu * nu * c)) *
                    kRadToDeg;
    latitude = (phi - t1 * x2 / (2 * k2 * rho * nu) +
                t1 * x2 * x2 * (5 + 3 * tt + cc - 4 * cc * cc - 9 * tt * cc) /
                    (24 * k2 * k2 * rho * nu * nu * nu)) *
               kRadToDeg;
    band = UtmBandLetter(latitude);
}

UtmPosition cUTM::Utm() const
{
    UtmPosition u;
    u.zone = zone;
    u.band = band;
    u.easting = CutToInt32(easting);
    u.northing = CutToInt32(northing);
    return u;
}

GeoPosition cUTM::Position() const
{
    GeoPosition p;
    // Cut toward zero, not rounded, which loses less than one unit, about 6 cm on the ground.
    p.latitude = CutToInt32(latitude * kUnitsPerDegree);
    p.longitude = CutToInt32(longitude * kUnitsPerDegree);
    return p;
}
