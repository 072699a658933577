// Distance in metres between two positions.
#pragma once

#include "geo/geo_position.h"

// Short distances use a flat approximation, long ones the great circle on a sphere of
// the equatorial radius; the switch is at 100 km. The formula used last is tried first.
double GeoDistance(const GeoPosition &a, const GeoPosition &b);

// Any record holding `latitude` and `longitude` in 1e-8 radian (tour points, fixes).
template <class A, class B>
double GeoDistance(const A &a, const B &b)
{
    return GeoDistance(GeoPosition{a.latitude, a.longitude}, GeoPosition{b.latitude, b.longitude});
}

// The process-wide choice of the formula tried first (true: great circle).
bool GeoDistanceTriesGreatCircle();
void SetGeoDistanceTriesGreatCircle(bool greatCircle);
