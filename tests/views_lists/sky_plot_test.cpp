// The sky plot's layout and where a satellite's marker lands.
#include <gtest/gtest.h>

#include <string>

#include "views/cosine_table.h"
#include "views/sky_plot.h"

TEST(SkyPlot, LayoutOfALandscapeView)
{
    // The shorter side m is 300, so cx = 400 - 150 = 250.
    const SkyPlotGeometry g = SkyPlotLayout(400, 300);
    EXPECT_EQ(g.cx, 250);  // m/2 from the right edge
    EXPECT_EQ(g.cy, 150);
    EXPECT_EQ(g.outerRadius, 125);
    // Two thirds and one third of 125, truncated: 83.3 gives 83 and 41.7 gives 41.
    EXPECT_EQ(g.middleRadius, 83);
    EXPECT_EQ(g.innerRadius, 41);
    EXPECT_EQ(g.markerRadius, 15);
    // In portrait the width is the shorter side, so cx = 300 - 150 centres the plot.
    const SkyPlotGeometry p = SkyPlotLayout(300, 500);
    EXPECT_EQ(p.cx, 150);
    EXPECT_EQ(p.cy, 250);
}

TEST(SkyPlot, TableEntries)
{
    EXPECT_EQ(CosDegrees(0), 10000);
    // Cosines are scaled by 10000 and rounded: 174.5 becomes 175.
    EXPECT_EQ(CosDegrees(89), 175);
    EXPECT_EQ(CosDegrees(179), -9998);
    EXPECT_EQ(SinDegrees(90), 10000);
    // Negative angles and those beyond a full turn must wrap: 780 degrees reads as 60.
    EXPECT_EQ(SinDegrees(-90), -10000);
    EXPECT_EQ(CosDegrees(720 + 60), 5000);
}

struct SatCase {
    // Becomes the test name's suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char *legend;
    // In 1/10000 radian: 15708 is 90 degrees, and azimuths west of north are negative.
    int azimuth, elevation;
    int x, y;
};

class SatellitePlaces : public ::testing::TestWithParam<SatCase> {};

// In a 400 x 300 view: centre (250, 150), outer radius 125. Expected values worked out by
// hand from theta = (az + 31416) / 175 and rho = r0 - r0 * el / 15708.
TEST_P(SatellitePlaces, Land)
{
    const SkyPlotGeometry g = SkyPlotLayout(400, 300);
    const SkyPoint p = SatellitePosition(g, GetParam().azimuth, GetParam().elevation);
    EXPECT_EQ(p.x, GetParam().x);
    EXPECT_EQ(p.y, GetParam().y);
}

// Whole-degree truncation shifts markers slightly. North gives theta = 31416 / 175 = 179, so x =
// 250 - 125 * 175 / 10000 = 248 and y = 150 - 125 * 9998 / 10000 = 26.
INSTANTIATE_TEST_SUITE_P(
    SkyPlot, SatellitePlaces,
    ::testing::Values(SatCase{"ZenithAtTheCentre", 12345, 15708, 250, 150},
                      SatCase{"HorizonNorthAtTheTop", 0, 0, 248, 26},
                      SatCase{"HorizonEastToTheRight", 15708, 0, 374, 148},
                      SatCase{"HorizonWestToTheLeft", -15708, 0, 126, 152},
                      SatCase{"ThirtyDegreesSouthBelow", 31416, 5236, 251, 233}),
    [](const ::testing::TestParamInfo<SatCase> &info) { return std::string(info.param.legend); });

struct DimensionCase {
    const char *name;
    uint16_t fixMode;
    const wchar_t *text;
};

class FixDimension : public ::testing::TestWithParam<DimensionCase> {};

TEST_P(FixDimension, Text)
{
    EXPECT_EQ(FixDimensionText(GetParam().fixMode, L"No Fix"), GetParam().text);
}

// Only modes 2 and 3 have a text of their own; 0, 1 and 100 return the caller's fallback.
INSTANTIATE_TEST_SUITE_P(SkyPlot, FixDimension,
                         ::testing::Values(DimensionCase{"NothingYet", 0, L"No Fix"},
                                           DimensionCase{"GsaNoFix", 1, L"No Fix"},
                                           DimensionCase{"Gsa2D", 2, L"2D"},
                                           DimensionCase{"Gsa3D", 3, L"3D"},
                                           DimensionCase{"GgaWithoutQuality", 100, L"No Fix"}),
                         [](const ::testing::TestParamInfo<DimensionCase> &i) { return std::string(i.param.name); });
