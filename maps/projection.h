// Web Mercator as the common slippy-map tiles use it: the world is a square of 256 << zoom
// pixels, x from 180° W eastwards, y from 85.0511° N southwards. Pure code.
#pragma once

#include <cstdint>

namespace mercator {

constexpr int kMinZoom = 0;
constexpr int kMaxZoom = 19;
constexpr int kTileSize = 256;
constexpr double kMaxLatitude = 85.05112877980659;  // where the square ends
constexpr double kEarthRadius = 6378137.0;          // the sphere of the projection
// Fixed-point world coordinates (the world map's unit): 2^30 steps per world side.
constexpr int32_t kWorldUnits = 1 << 30;

// A place in the world square, 0..1 on both axes.
struct WorldPoint {
    double x = 0.0;
    double y = 0.0;
};

struct TileId {
    int zoom = 0;
    int x = 0;
    int y = 0;
};

// Latitudes beyond the square are clamped to its edge; longitudes are wrapped into -180..180
// (180 itself stays the east edge).
WorldPoint Project(double latitudeDeg, double longitudeDeg);
void Unproject(const WorldPoint &point, double &latitudeDeg, double &longitudeDeg);
// The program's positions (1e-8 rad).
WorldPoint ProjectRad8(int32_t latitude, int32_t longitude);
void UnprojectRad8(const WorldPoint &point, int32_t &latitude, int32_t &longitude);

int ClampZoom(int zoom);
// Pixels across the world at a zoom level.
double WorldPixels(int zoom);
// The tile that holds a place (the east edge and the south pole belong to the last tile).
TileId TileOf(const WorldPoint &point, int zoom);
TileId TileAt(double latitudeDeg, double longitudeDeg, int zoom);
// The north-west corner of a tile.
WorldPoint TileCorner(const TileId &tile);
// Ground metres per pixel at a latitude.
double MetresPerPixel(double latitudeDeg, int zoom);

// The fixed-point form of a world point, clamped to 0..kWorldUnits.
int32_t ToUnits(double worldCoordinate);
double FromUnits(int32_t units);

}  // namespace mercator
