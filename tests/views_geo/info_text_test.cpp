// The texts of the info bar in the three unit systems.
#include <gtest/gtest.h>

#include "geo/coord_text.h"
#include "views/small_info_view.h"

namespace {

// One cm/s is 36 m/h, so 1000 gives 36000, which is 36 km/h. The cast comes before the product, so
// the multiplication is done in 64 bits.
int64_t MetresPerHour(int centimetresPerSecond)
{
    return static_cast<int64_t>(centimetresPerSecond) * 36;
}

}  // namespace

TEST(InfoBarText, SpeedNumberAndSpeedWithUnit)
{
    struct Case {
        int64_t metresPerHour;
        int unit;
        const wchar_t *number;
        const wchar_t *withUnit;
    } cases[] = {
        {0, kMetric, L"0.0", L"0.0 km/h"},
        {9960, kMetric, L"9.9", L"9.9 km/h"},  // 9.96 km/h is cut, not rounded
        {9999, kMetric, L"9.9", L"9.9 km/h"},
        {10000, kMetric, L"10", L"10 km/h"},   // from 10 km/h on whole numbers, rounded
        {10499, kMetric, L"10", L"10 km/h"},
        {10500, kMetric, L"11", L"11 km/h"},
        {MetresPerHour(1000), kMetric, L"36", L"36 km/h"},
        {9960, kImperial, L"6.2", L"6.2 mph"},
        // Just under 100 tenths of a mile by the exact factor, but 100 by the cut one.
        {16093, kImperial, L"10.0", L"10.0 mph"},
        {16094, kImperial, L"10", L"10 mph"},
        {MetresPerHour(1000), kImperial, L"22", L"22 mph"},
        {18519, kNautical, L"9.0", L"9.0 kn"},
        {18520, kNautical, L"10", L"10 kn"},
        {MetresPerHour(1000), kNautical, L"19", L"19 kn"},
        {MetresPerHour(100), kNautical, L"1.9", L"1.9 kn"},
        {18520, 3, L"10", L"10 kn"},  // unit 3 counts as nautical
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.metresPerHour << " unit " << c.unit);
        EXPECT_EQ(InfoSpeedNumber(c.metresPerHour, c.unit), c.number);
        EXPECT_EQ(InfoSpeedWithUnit(c.metresPerHour, c.unit), c.withUnit);
    }
}

// Fractions of a degree are cut: 17 mrad is 0.97 degrees and expected as 0, 18 mrad is 1.03 and
// gives 1. Whole turns drop out, so -1571 mrad (-90.01 degrees) reads 270, and 6283 and 12566 both
// read 0.
TEST(InfoBarText, CourseInWholeDegrees)
{
    struct Case {
        int64_t mrad;
        const wchar_t *text;
    } cases[] = {
        {0, L"0\u00b0"}, {1571, L"90\u00b0"}, {3142, L"180\u00b0"}, {6283, L"0\u00b0"}, {6284, L"0\u00b0"},
        {-1571, L"270\u00b0"}, {12566, L"0\u00b0"}, {17, L"0\u00b0"}, {18, L"1\u00b0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InfoCourseText(c.mrad), c.text) << c.mrad;
}

TEST(InfoBarText, SatellitesHeightAndRec)
{
    // A zero on either side of the slash is shown as a dash.
    EXPECT_EQ(InfoSatellitesText(5, 9), L"S 5/9");
    EXPECT_EQ(InfoSatellitesText(5, 0), L"S 5/-");
    EXPECT_EQ(InfoSatellitesText(0, 9), L"S -/9");
    EXPECT_EQ(InfoSatellitesText(0, 0), L"S -/-");

    // Heights go in as centimetres and are cut toward zero: 51299 gives 512 m, -250 gives -2 and
    // not -3. The texts in feet count 30 cm to the foot: 3000 / 30 = 100.
    EXPECT_EQ(InfoHeightText(51299, kMetric), L"H 512m");
    EXPECT_EQ(InfoHeightText(-250, kMetric), L"H -2m");
    EXPECT_EQ(InfoHeightText(51299, kImperial), L"H 1709ft");
    EXPECT_EQ(InfoHeightText(3000, kNautical), L"H 100ft");

    // With the first argument false the label is hidden. With the first two true the third
    // decides: 4 shows it, 5 hides it.
    EXPECT_FALSE(RecLabelShown(false, false, 2));
    EXPECT_TRUE(RecLabelShown(true, false, 3));
    EXPECT_TRUE(RecLabelShown(true, true, 4));
    EXPECT_FALSE(RecLabelShown(true, true, 5));
}
