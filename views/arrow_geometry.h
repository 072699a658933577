// The arrow shapes in whole pixels: the points of the compass arrow and of the outline arrow,
// on the cosine table of whole degrees. Pure code, no windows.h.
#pragma once

#include <array>
#include <cstdint>

#include "views/cosine_table.h"

struct ArrowPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const ArrowPoint &) const = default;
};

// One product of a length and a table entry over 10000, cut toward zero to 16 bits.
int16_t ScaledByTable(int length, int16_t entry);

// The point u along the direction `angle` (forward positive) and w across it (left
// positive) from `origin`; angles run counter-clockwise from the screen's x axis.
ArrowPoint MapArrowPoint(ArrowPoint origin, int u, int w, int angle);

struct CompassArrowShape {
    ArrowPoint leftBack, rightBack, tip, notch1, notch2;
};
// With offset 0 the tip sits at the centre; otherwise the arrow moves forward by the offset
// and gets wider back corners.
CompassArrowShape CompassArrowPoints(ArrowPoint centre, int16_t length, int angle, int offset);
// Centre of the no-data cross and of the slow mark.
ArrowPoint CompassCrossCentre(const CompassArrowShape &shape);
ArrowPoint CompassSlowMarkCentre(const CompassArrowShape &shape);

// The closed outline arrow with its head at `head` and a shaft of `length` behind it: head,
// left barb, left shaft point, left tail corner, right tail corner, right shaft point, right
// barb, head.
std::array<ArrowPoint, 8> OutlineArrowPoints(ArrowPoint head, int length, int angle);
