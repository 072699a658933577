// The figures of the Profile view: distance along a track, the heights, the highest and lowest
// point, ascent and descent, and the axis steps. Pure maths on values, no window.
#pragma once

#include <cstdint>
#include <vector>

// One track point as the walker reads it: 1e-8 rad, altitude in cm or kNoAltitude.
struct ProfilePoint {
    int32_t latitude = 0;
    int32_t longitude = 0;
    int32_t altitude = 0;
    bool segmentStart = false;  // a new recording starts here: no line from the point before
};

struct ProfileSample {
    double distance = 0.0;  // metres from the first point
    double height = 0.0;    // metres; meaningless without hasHeight
    bool hasHeight = false;
    bool joined = false;  // a line from the previous sample with a height belongs here
    int32_t latitude = 0;
    int32_t longitude = 0;
};

// Height changes smaller than this, against the last turning point, are taken for noise. Consumer
// receivers scatter the height of consecutive fixes by a few metres; 5 m swallows that while a real
// climb still counts in full once it is under way.
constexpr double kAscentHysteresisMetres = 5.0;

struct ProfileFigures {
    std::vector<ProfileSample> samples;
    double totalDistance = 0.0;
    bool hasHeights = false;
    int highest = -1;  // sample indexes, -1 without heights
    int lowest = -1;
    double ascent = 0.0;
    double descent = 0.0;
};

ProfileFigures ComputeProfile(const std::vector<ProfilePoint> &points, double hysteresis = kAscentHysteresisMetres);

// Total ascent and descent of a height series: a change counts once it leaves the band of
// `hysteresis` metres around the last turning point, and then in full.
void AscentDescent(const std::vector<double> &heights, double hysteresis, double &ascent, double &descent);

// The sample closest to the position (flat distance), -1 for none.
int NearestSample(const ProfileFigures &figures, int32_t latitude, int32_t longitude);

// An axis from lo to hi in steps of 1, 2 or 5 times a power of ten, with at most maxTicks steps; lo
// and hi are multiples of step enclosing the range.
struct ProfileAxis {
    double lo = 0.0;
    double hi = 1.0;
    double step = 1.0;
};
ProfileAxis NiceAxis(double minimum, double maximum, int maxTicks);

// Units of the axes: distance in km, mi or nm, heights in m or ft (as the height texts).
struct ProfileUnits {
    double metresPerDistanceUnit = 1000.0;
    double metresPerHeightUnit = 1.0;
    const wchar_t *distanceName = L"km";
    const wchar_t *heightName = L"m";
};
ProfileUnits UnitsOfSystem(int distanceUnit);
