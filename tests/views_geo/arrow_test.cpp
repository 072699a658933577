// The cosine table, the angle rules and the arrow shapes against the formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "views/arrow_geometry.h"

namespace {

// Gives the cosine times 10000, rounded to the nearest integer, so 60 degrees is 5000.
int TableCos(int degrees)
{
    return static_cast<int>(std::lround(10000.0 * std::cos(degrees * 3.14159265358979323846 / 180.0)));
}

// The formulas written out once more, on doubles cut the same way, as the oracle.
int Cut(long long length, int entry)
{
    // The product is formed in long long, so a large length cannot overflow, and integer division
    // drops the fraction toward zero: -7 times 5000 gives -3.
    return static_cast<int>(length * entry / 10000);
}

// Turns a point lying u ahead of the centre and w to its left by the angle. Screen y grows
// downward, so the height is subtracted. Centre (100,100), u -60, w 20 and 0 degrees give x 100-60
// = 40 and y 100-20 = 80. The products are cut one by one before they are added, which can differ
// by a pixel from cutting the sum.
ArrowPoint Expected(ArrowPoint centre, int u, int w, int degrees)
{
    // % keeps the sign of its left operand, so 360 is added before the second reduction: -90
    // becomes 270. The sine is then read as the cosine 270 degrees further on.
    int t = ((degrees % 360) + 360) % 360;
    const int c = TableCos(t);
    const int s = TableCos((t + 270) % 360);
    return {centre.x + Cut(u, c) - Cut(w, s), centre.y - (Cut(u, s) + Cut(w, c))};
}

}  // namespace

TEST(CosTable, EntriesAreRoundedCosinesAndSinIsAQuarterTurnLater)
{
    for (int i = 0; i < 360; ++i)
        ASSERT_EQ(CosDegrees(i), TableCos(i)) << i;
    EXPECT_EQ(CosDegrees(0), 10000);
    EXPECT_EQ(CosDegrees(90), 0);
    EXPECT_EQ(SinDegrees(90), 10000);
    EXPECT_EQ(SinDegrees(270), -10000);
    EXPECT_EQ(SinDegrees(30), 5000);
    EXPECT_EQ(CosDegrees(60), 5000);
}

TEST(CosTable, AnglesAreReducedIntoOneTurn)
{
    // The 16-bit limits are among the cases: 91 turns are 32760, which leaves 7 for 32767, and -8
    // or 352 for -32768.
    struct Case {
        int angle;
        int reduced;
    } cases[] = {
        {0, 0}, {359, 359}, {360, 0}, {450, 90}, {719, 359}, {720, 0}, {-1, 359}, {-90, 270}, {-360, 0},
        {-361, 359}, {-32768, 352}, {32767, 7}, {1000, 280}, {-1000, 80},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ReduceAngle(c.angle), c.reduced) << c.angle;
        EXPECT_EQ(CosDegrees(c.angle), TableCos(c.reduced)) << c.angle;
    }
}

TEST(CosTable, ProductsAreCutTowardZero)
{
    EXPECT_EQ(ScaledByTable(7, 5000), 3);
    EXPECT_EQ(ScaledByTable(-7, 5000), -3);
    EXPECT_EQ(ScaledByTable(7, -5000), -3);
    EXPECT_EQ(ScaledByTable(100, 8660), 86);
}

TEST(CompassArrowShape, PointsFollowTheFormulasForBothOffsets)
{
    const ArrowPoint c{200, 150};
    const int angles[] = {0, 30, 90, 135, 180, 271, 359, 450, -45, -400, 32767, -32768};
    // Lengths that do not divide evenly show the order of the operations: for 35 the first notch
    // lies at -70/3 = -23, while 2*(35/3) would make it 22.
    const int lengths[] = {60, 35, 7, 112};
    for (int L : lengths) {
        for (int a : angles) {
            SCOPED_TRACE(testing::Message() << "L=" << L << " angle=" << a);
            const CompassArrowShape s0 = CompassArrowPoints(c, static_cast<int16_t>(L), a, 0);
            EXPECT_EQ(s0.leftBack, Expected(c, -L, L / 3, a));
            EXPECT_EQ(s0.rightBack, Expected(c, -L, -(L / 3), a));
            EXPECT_EQ(s0.tip, Expected(c, 0, 0, a));
            EXPECT_EQ(s0.notch1, Expected(c, -2 * L / 3, 0, a));
            EXPECT_EQ(s0.notch2, Expected(c, -5 * L / 6, 0, a));

            // The offset moves the shape forward along its direction, and the back is now L/2 wide
            // on either side: with L 60 and B 30 the back lies at -30 and the tip at 30+12 = 42.
            const int B = L / 2;
            const CompassArrowShape s = CompassArrowPoints(c, static_cast<int16_t>(L), a, B);
            EXPECT_EQ(s.leftBack, Expected(c, B - L, L / 2, a));
            EXPECT_EQ(s.rightBack, Expected(c, B - L, -(L / 2), a));
            EXPECT_EQ(s.tip, Expected(c, B + L / 5, 0, a));
            EXPECT_EQ(s.notch1, Expected(c, B - L / 2, 0, a));
            EXPECT_EQ(s.notch2, Expected(c, B - 3 * L / 4, 0, a));
        }
    }
}

TEST(CompassArrowShape, HandWorkedPoints)
{
    // Pointing along x: the back lies to the left of the centre, the left half above.
    CompassArrowShape s = CompassArrowPoints({100, 100}, 60, 0, 0);
    EXPECT_EQ(s.leftBack, (ArrowPoint{40, 80}));
    EXPECT_EQ(s.rightBack, (ArrowPoint{40, 120}));
    EXPECT_EQ(s.tip, (ArrowPoint{100, 100}));
    EXPECT_EQ(s.notch1, (ArrowPoint{60, 100}));
    EXPECT_EQ(s.notch2, (ArrowPoint{50, 100}));
    // 90 degrees points up the screen; 450 and -270 are the same direction.
    s = CompassArrowPoints({100, 100}, 60, 90, 30);
    EXPECT_EQ(s.tip, (ArrowPoint{100, 58}));
    EXPECT_EQ(s.leftBack, (ArrowPoint{70, 130}));
    EXPECT_EQ(s.rightBack, (ArrowPoint{130, 130}));
    for (int a : {450, -270, 810}) {
        const CompassArrowShape same = CompassArrowPoints({100, 100}, 60, a, 30);
        EXPECT_EQ(same.tip, s.tip) << a;
        EXPECT_EQ(same.leftBack, s.leftBack) << a;
    }
    // The cross sits one notch step ahead of N1, the slow mark two steps behind the tip.
    s = CompassArrowPoints({100, 100}, 60, 0, 0);
    // The notches lie at x 60 and 50, a step of 10, so the cross is at 60+10 and the mark at
    // 100-20.
    EXPECT_EQ(CompassCrossCentre(s), (ArrowPoint{70, 100}));
    EXPECT_EQ(CompassSlowMarkCentre(s), (ArrowPoint{80, 100}));
}

TEST(OutlineArrowShape, EightPointsClosedAtTheHead)
{
    const ArrowPoint head{300, 200};
    for (int a : {0, 45, 90, 200, -30, 725}) {
        SCOPED_TRACE(a);
        const auto p = OutlineArrowPoints(head, 90, a);
        EXPECT_EQ(p[0], head);
        EXPECT_EQ(p[7], head);
        // A barb is 900000/17000 = 52 long after the cut and points backward, 25 degrees off the
        // axis: for angle 0 the directions are 155 and 205.
        const int barb = 90 * 10000 / 17000;
        const int left = ((a - 25 + 180) % 360 + 360) % 360;
        const int right = ((a + 25 + 180) % 360 + 360) % 360;
        EXPECT_EQ(p[1], (ArrowPoint{head.x + Cut(barb, TableCos(left)), head.y - Cut(barb, TableCos((left + 270) % 360))}));
        EXPECT_EQ(p[6], (ArrowPoint{head.x + Cut(barb, TableCos(right)), head.y - Cut(barb, TableCos((right + 270) % 360))}));
        // The shaft runs from 30 to 90 behind the head with 6 to either side, and the points go
        // round from the left barb to the right one.
        EXPECT_EQ(p[2], Expected(head, -30, 6, a));
        EXPECT_EQ(p[3], Expected(head, -90, 6, a));
        EXPECT_EQ(p[4], Expected(head, -90, -6, a));
        EXPECT_EQ(p[5], Expected(head, -30, -6, a));
    }
    // Pointing along x the left barb lies above the axis.
    const auto p = OutlineArrowPoints(head, 90, 0);
    EXPECT_LT(p[1].y, head.y);
    EXPECT_GT(p[6].y, head.y);
}
