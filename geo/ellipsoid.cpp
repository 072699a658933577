/*
 * Works out the minor axis from a and f, then both squared eccentricities from the two axes;
 * nothing is cached, so every call goes back to the virtual getters.
 */
#include "geo/ellipsoid.h"

double Ellipsoid::SemiMinorAxis() const
{
    const double f = Flattening();
    // Equals a * (1 - f); f must not be zero.
    return f * SemiMajorAxis() * (1.0 / f - 1.0);
}

double Ellipsoid::EccentricitySquared() const
{
    const double a = SemiMajorAxis();
    const double b = SemiMinorAxis();
    return (a * a - b * b) / (a * a);
}

double Ellipsoid::SecondEccentricitySquared() const
{
    const double a = SemiMajorAxis();
    const double b = SemiMinorAxis();
    return (a * a - b * b) / (b * b);
}

double Ellipsoid::Spare() const
{
    return 0.0;
}

double WGS84::SemiMajorAxis() const
{
    return 6378137.0;
}

double WGS84::Flattening() const
{
    return 1.0 / 298.257223563;
}

double WGS84::Spare() const
{
    return 0.0;
}
