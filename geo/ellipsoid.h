// Reference ellipsoids. Only a and f are answered by a concrete ellipsoid; the derived
// values always go through those two, so an ellipsoid never disagrees with itself.
#pragma once

class Ellipsoid {
public:
    virtual double SemiMajorAxis() const = 0;
    virtual double SemiMinorAxis() const;
    virtual double Flattening() const = 0;
    virtual double EccentricitySquared() const;
    virtual double SecondEccentricitySquared() const;
    // A further parameter that no conversion reads.
    virtual double Spare() const;
    virtual ~Ellipsoid() = default;
};

class WGS84 : public Ellipsoid {
public:
    double SemiMajorAxis() const override;
    double Flattening() const override;
    double Spare() const override;
};
