// The geography a tour point needs: its UTM words and the distance between two points.
#include "geo/geo_distance.h"
#include "geo/utm.h"
#include "tours/tour_format.h"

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
    return GeoDistance(a, b);
}
