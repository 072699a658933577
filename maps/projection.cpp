/*
 * Converts positions between degrees, 1e-8 radian integers, the 0..1 world square, tiles and
 * fixed-point units. Project and Unproject hold the Mercator formulas; the other conversions call
 * them or scale the square by a power of two. Project, Unproject, TileOf and ToUnits clamp what
 * they are given, so a bad position lands on an edge of the square instead of outside it.
 */
#include "maps/projection.h"

#include <algorithm>
#include <cmath>

namespace mercator {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

}  // namespace

WorldPoint Project(double latitudeDeg, double longitudeDeg)
{
    if (!std::isfinite(latitudeDeg))
        latitudeDeg = 0.0;
    if (!std::isfinite(longitudeDeg))
        longitudeDeg = 0.0;
    // Only values beyond 180 either way are wrapped, so 180 itself keeps x = 1 and does not jump
    // to the west edge; 190 becomes -170.
    if (longitudeDeg > 180.0 || longitudeDeg < -180.0)
        longitudeDeg = std::remainder(longitudeDeg, 360.0);
    const double lat = std::clamp(latitudeDeg, -kMaxLatitude, kMaxLatitude) * kPi / 180.0;
    WorldPoint p;
    p.x = Clamp01((longitudeDeg + 180.0) / 360.0);
    // The logarithm grows without bound towards the north pole, so the latitude must be clamped
    // first; the equator gives 0.5.
    p.y = Clamp01((1.0 - std::log(std::tan(lat) + 1.0 / std::cos(lat)) / kPi) / 2.0);
    return p;
}

void Unproject(const WorldPoint &point, double &latitudeDeg, double &longitudeDeg)
{
    longitudeDeg = Clamp01(point.x) * 360.0 - 180.0;
    const double n = kPi * (1.0 - 2.0 * Clamp01(point.y));
    latitudeDeg = std::atan(std::sinh(n)) * 180.0 / kPi;
}

WorldPoint ProjectRad8(int32_t latitude, int32_t longitude)
{
    constexpr double k = 1e-8 * 180.0 / kPi;
    return Project(latitude * k, longitude * k);
}

void UnprojectRad8(const WorldPoint &point, int32_t &latitude, int32_t &longitude)
{
    double lat = 0.0;
    double lon = 0.0;
    Unproject(point, lat, lon);
    constexpr double k = kPi / 180.0 * 1e8;
    latitude = static_cast<int32_t>(std::lround(lat * k));
    longitude = static_cast<int32_t>(std::lround(lon * k));
}

int ClampZoom(int zoom)
{
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

double WorldPixels(int zoom)
{
    return static_cast<double>(kTileSize) * static_cast<double>(1u << ClampZoom(zoom));
}

TileId TileOf(const WorldPoint &point, int zoom)
{
    zoom = ClampZoom(zoom);
    const int n = 1 << zoom;
    TileId tile;
    tile.zoom = zoom;
    // A point at x = 1.0 gives 8 at zoom 3, one past the last column, and is pulled back to 7.
    tile.x = std::clamp(static_cast<int>(std::floor(Clamp01(point.x) * n)), 0, n - 1);
    tile.y = std::clamp(static_cast<int>(std::floor(Clamp01(point.y) * n)), 0, n - 1);
    return tile;
}

TileId TileAt(double latitudeDeg, double longitudeDeg, int zoom)
{
    return TileOf(Project(latitudeDeg, longitudeDeg), zoom);
}

WorldPoint TileCorner(const TileId &tile)
{
    const double n = static_cast<double>(1u << ClampZoom(tile.zoom));
    return {tile.x / n, tile.y / n};
}

double MetresPerPixel(double latitudeDeg, int zoom)
{
    const double lat = std::clamp(latitudeDeg, -kMaxLatitude, kMaxLatitude) * kPi / 180.0;
    return std::cos(lat) * 2.0 * kPi * kEarthRadius / WorldPixels(zoom);
}

int32_t ToUnits(double worldCoordinate)
{
    return static_cast<int32_t>(std::lround(Clamp01(worldCoordinate) * kWorldUnits));
}

double FromUnits(int32_t units)
{
    return static_cast<double>(units) / kWorldUnits;
}

}  // namespace mercator
