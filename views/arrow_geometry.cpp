/*
 * Computes arrow corners in whole pixels. Each shape is laid out in fractions of its length along
 * and across its direction and then turned into screen points; the centres of the two marks come
 * from points already turned, so they need no angle.
 */
#include "views/arrow_geometry.h"

int16_t ScaledByTable(int length, int16_t entry)
{
    // The product is formed in 64 bits before the division: 100 with entry 7071 gives 70, and -100
    // gives -70.
    return static_cast<int16_t>(static_cast<int64_t>(length) * entry / 10000);
}

ArrowPoint MapArrowPoint(ArrowPoint origin, int u, int w, int angle)
{
    const int16_t c = CosDegrees(angle);
    const int16_t s = SinDegrees(angle);
    // The y part is subtracted because screen y grows downward.
    return {origin.x + ScaledByTable(u, c) - ScaledByTable(w, s),
            origin.y - (ScaledByTable(u, s) + ScaledByTable(w, c))};
}

CompassArrowShape CompassArrowPoints(ArrowPoint centre, int16_t length, int angle, int offset)
{
    const int L = length;
    const int B = offset;
    // For length 60, offset 0 gives back -60, side 20, tip 0, n1 -40 and n2 -50; offset 10 gives
    // -50, 30, 22, -20 and -35.
    int back, side, tip, n1, n2;
    if (B == 0) {
        back = -L;
        side = L / 3;
        tip = 0;
        n1 = -2 * L / 3;
        n2 = -5 * L / 6;
    } else {
        back = B - L;
        side = L / 2;
        tip = B + L / 5;
        n1 = B - L / 2;
        n2 = B - 3 * L / 4;
    }
    CompassArrowShape s;
    s.leftBack = MapArrowPoint(centre, back, side, angle);
    s.rightBack = MapArrowPoint(centre, back, -side, angle);
    s.tip = MapArrowPoint(centre, tip, 0, angle);
    s.notch1 = MapArrowPoint(centre, n1, 0, angle);
    s.notch2 = MapArrowPoint(centre, n2, 0, angle);
    return s;
}

ArrowPoint CompassCrossCentre(const CompassArrowShape &s)
{
    // As far ahead of notch1 as notch2 lies behind it: notches at -40 and -50 give -30.
    return {s.notch1.x + (s.notch1.x - s.notch2.x), s.notch1.y + (s.notch1.y - s.notch2.y)};
}

ArrowPoint CompassSlowMarkCentre(const CompassArrowShape &s)
{
    // Behind the tip by twice the distance of the notches: 20 for length 60 and offset 0.
    return {s.tip.x + 2 * (s.notch2.x - s.notch1.x), s.tip.y + 2 * (s.notch2.y - s.notch1.y)};
}

std::array<ArrowPoint, 8> OutlineArrowPoints(ArrowPoint head, int length, int angle)
{
    const int L = length;
    // The length over 1.7: 170 gives 100.
    const int barb = static_cast<int>(static_cast<int64_t>(L) * 10000 / 17000);
    auto toward = [&](int direction) {
        return ArrowPoint{head.x + ScaledByTable(barb, CosDegrees(direction)),
                          head.y - ScaledByTable(barb, SinDegrees(direction))};
    };
    // Arrow::Draw picks points by index for its bounds, so this order must stay.
    std::array<ArrowPoint, 8> p;
    p[0] = head;
    p[1] = toward(angle - 25 + 180);
    p[2] = MapArrowPoint(head, -L / 3, L / 15, angle);
    p[3] = MapArrowPoint(head, -L, L / 15, angle);
    p[4] = MapArrowPoint(head, -L, -L / 15, angle);
    p[5] = MapArrowPoint(head, -L / 3, -L / 15, angle);
    p[6] = toward(angle + 25 + 180);
    p[7] = head;
    return p;
}
