// The geography a tour point needs: its UTM words and the distance between two points.
#include "geo/utm.h"
#include "tours/tour_format.h"

#include <cmath>

void FillPointUtm(TourPointRecord &point)
{
    // A converter per call: import threads convert too, and a thread-local object with a
    // destructor is not safe at thread exit with this runtime.
    cUTM utm(point.latitude, point.longitude);
    const UtmPosition u = utm.Utm();
    point.utmEasting = u.easting;
    point.utmNorthing = u.northing;
    point.utmZoneBand = static_cast<int32_t>(u.zone) |
                        (static_cast<int32_t>(static_cast<uint8_t>(u.band)) << 16);
}

double PointDistance(const TourPointRecord &a, const TourPointRecord &b)
{
    // Flat distance in position units, scaled to metres along the equator.
    const double latB = b.latitude / kUnitsPerDegree * 0.017453292519943295;
    const double dx = std::cos(latB) * (static_cast<double>(b.longitude) - a.longitude);
    const double dy = static_cast<double>(b.latitude) - a.latitude;
    return std::sqrt(dx * dx + dy * dy) * kMetresPerUnit;
}
