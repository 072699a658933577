// Where the compass view puts ring, text, distance band and push-pin, and when the arrows
// get their slow mark.
#include <gtest/gtest.h>

#include "views/geocaching_layout.h"

namespace {

struct LayoutCase {
    const char *name;
    int w, h, scale;
    bool landscape;
    CompassRect ring;
    int arrowX, arrowY, arrowLength;
    CompassRect text, distance;
    int fontSize;
    CompassRect pin;
};

const LayoutCase kLayouts[] = {
    // Landscape: ring square of H/2 at the right, text left of it, band over the last H pixels.
    {"landscape_640x400", 640, 400, 1, true, {340, 100, 540, 300}, 440, 200, 140, {0, 0, 330, 400},
     {240, 312, 640, 400}, 44, {574, 268, 606, 300}},
    {"landscape_scale2", 1280, 800, 2, true, {680, 200, 1080, 600}, 880, 400, 280, {0, 0, 670, 800},
     {480, 624, 1280, 800}, 88, {1148, 536, 1212, 600}},
    {"wide_bar_odd_sizes", 1001, 333, 1, true, {752, 83, 918, 249}, 835, 166, 116, {0, 0, 742, 333},
     {668, 259, 1001, 333}, 37, {943, 217, 975, 249}},
    // Exactly 1.1 times as wide is not landscape.
    {"just_portrait_440x400", 440, 400, 1, false, {110, 90, 330, 310}, 220, 200, 154, {0, 0, 440, 90},
     {0, 340, 440, 400}, 30, {369, 278, 401, 310}},
    {"square", 300, 300, 1, false, {75, 75, 225, 225}, 150, 150, 105, {0, 0, 300, 75}, {0, 250, 300, 300}, 25,
     {246, 193, 278, 225}},
    {"portrait_320x480", 320, 480, 1, false, {80, 160, 240, 320}, 160, 240, 112, {0, 0, 320, 160},
     {0, 374, 320, 480}, 53, {264, 288, 296, 320}},
    {"portrait_scale2", 480, 800, 2, false, {120, 280, 360, 520}, 240, 400, 168, {0, 0, 480, 280},
     {0, 614, 480, 800}, 93, {388, 456, 452, 520}},
};

class CompassLayoutTable : public testing::TestWithParam<LayoutCase> {};

}  // namespace

TEST_P(CompassLayoutTable, PartsAreWhereTheSizeSays)
{
    const LayoutCase &c = GetParam();
    const CompassLayout l = ComputeCompassLayout(c.w, c.h, c.scale);
    EXPECT_EQ(l.landscape, c.landscape);
    EXPECT_EQ(l.ring, c.ring);
    EXPECT_EQ(l.arrowX, c.arrowX);
    EXPECT_EQ(l.arrowY, c.arrowY);
    EXPECT_EQ(l.arrowLength, c.arrowLength);
    EXPECT_EQ(l.text, c.text);
    EXPECT_EQ(l.distance, c.distance);
    EXPECT_EQ(l.fontSize, c.fontSize);
    EXPECT_EQ(l.pin, c.pin);
}

INSTANTIATE_TEST_SUITE_P(Sizes, CompassLayoutTable, testing::ValuesIn(kLayouts),
                         [](const testing::TestParamInfo<LayoutCase> &i) { return std::string(i.param.name); });

TEST(SlowMark, OnlyWithTheOptionAndASpeedBelowTheThreshold)
{
    const uint32_t option = 0x80;
    const uint32_t threshold5 = 5u << 8;
    struct Case {
        uint32_t options;
        int speed, fixSpeed;  // cm/s
        bool slow;
    } cases[] = {
        {threshold5, 0, 0, false},                 // option off
        {option | threshold5, 0, 500, true},       // smoothed speed 0 km/h
        {option | threshold5, 500, 0, true},       // the fix's speed 0
        {option | threshold5, 138, 500, true},     // 4 km/h
        {option | threshold5, 139, 139, false},    // both at 5 km/h
        {option, 0, 0, false},                     // threshold 0: nothing is below it
        {option | (127u << 8), 3500, 3500, true},  // 126 km/h under the largest threshold
    };
    for (const Case &c : cases)
        EXPECT_EQ(SlowMarkWanted(c.options, c.speed, c.fixSpeed), c.slow)
            << std::hex << c.options << std::dec << " " << c.speed << " " << c.fixSpeed;
}
