// The info bar in a host window of the test: screenshots in the three unit systems with one
// and two rows, the guide in the bar, and "Rec".
#include <gtest/gtest.h>

#include <string>

#include "base/app_state.h"
#include "geo/coord_text.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "tests/support/files.h"
#include "tests/views_geo/screenshot.h"
#include "tours/open_tour.h"
#include "views/geocaching_view.h"
#include "views/small_info_view.h"
#include "views/view_registry.h"

namespace {

constexpr COLORREF kGreen = RGB(0, 128, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

const char *UnitName(int unit)
{
    return unit == kMetric ? "metric" : unit == kImperial ? "imperial" : "nautical";
}

// Latitude and longitude are radians times 10^8: 48.5 degrees are 0.84648469 rad. The speed is in
// cm/s: 1000 is 10 m/s, which makes 36 km/h, 22 mph or 19 knots, three different large numbers for
// the unit tests.
void SetFix()
{
    GpsFix &fix = GpsSnapshot();
    fix.position.latitude = 84648469;   // 48.5 N
    fix.position.longitude = 21467550;  // 12.3 E
    fix.position.altitude = 51230;
    fix.position.speed = 1000;  // 36 km/h
    fix.position.course = 1571;
    fix.position.satellitesUsed = 7;
    fix.satellites.satellitesInView = 11;
}

// True at the first differing pixel. Right and bottom are exclusive, so an empty rectangle counts
// as equal; r has to lie inside both pictures.
bool Differ(const Pixels &a, const Pixels &b, RECT r)
{
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (a.At(x, y) != b.At(x, y))
                return true;
    return false;
}

// The width is in real pixels, already multiplied by the scale. At least one row must be on,
// otherwise Paint() computes a height of 0.
struct Bar {
    int width, scale, unit;
    bool upper, lower;
};

// Gives for example "infobar_two_rows_metric_w1280_x2". A single row is named "one_row" whichever
// of the two it is.
std::string BarName(const Bar &b)
{
    return std::string("infobar_") + (b.upper && b.lower ? "two_rows" : "one_row") + "_" + UnitName(b.unit) + "_w" +
           std::to_string(b.width) + "_x" + std::to_string(b.scale);
}

class InfoBar : public testing::Test {
protected:
    void SetUp() override { SetFix(); }
    void TearDown() override
    {
        AppState &app = GetAppState();
        app.drawScale = 1;
        app.displayOptions = 0;
        app.viewFlags = 0;
        app.infoBarOptions = 0;
        // A test may have stored the address of one of its local views here and in the DataViews
        // record, so both are emptied before the next test.
        for (ViewRegistryEntry &e : app.viewRegistry)
            e = {};
        SetViews({});
    }
    // Overwrites the scale and the display options completely but leaves viewFlags and
    // infoBarOptions alone. A test that wants the guide or the course sets those before calling,
    // and they hold for its later pictures too.
    Pixels Paint(const Bar &b, const std::string &name)
    {
        AppState &app = GetAppState();
        app.drawScale = b.scale;
        app.displayOptions = (b.upper ? kInfoUpperRow : 0) | (b.lower ? kInfoLowerRow : 0) |
                             (static_cast<uint32_t>(b.unit) << kDistanceUnitShift);
        const int rows = (b.upper ? 1 : 0) + (b.lower ? 1 : 0);
        // 18 pixels per row and scale step: two rows at scale 2 are 72 pixels high.
        const int h = 18 * b.scale * rows;
        TestHost host(b.width, h);
        SmallInfoView view(host.hwnd());
        host.SetView(&view);
        view.SetPlacement({0, 0, b.width, h});
        Pixels p = host.PaintAndCapture();
        // An empty result from saving is reported as a failure, but the pixels are still returned
        // so the caller's checks run.
        EXPECT_FALSE(SavePng(p, name).empty());
        return p;
    }
};

}  // namespace

TEST_F(InfoBar, RowsAndLargeNumberInEveryUnit)
{
    for (int scale : {1, 2}) {
        // Indexed by the unit constants, which therefore have to lie in 0 to 2. Just the two-row
        // pictures are kept, because the height compared below stands in the lower row.
        Pixels number[3];
        for (int unit : {kMetric, kImperial, kNautical}) {
            for (bool two : {false, true}) {
                const Bar b{640 * scale, scale, unit, true, two};
                SCOPED_TRACE(BarName(b));
                const Pixels p = Paint(b, BarName(b));
                const int h = 18 * scale;
                const int W = b.width;
                // Fatal, since the rectangles below rely on this height.
                ASSERT_EQ(p.height, two ? 2 * h : h);
                // Latitude in the first third, longitude after it.
                EXPECT_GT(p.CountDark({10 * scale + 4, 0, W / 3, h}), 30);
                // The large number at the right end.
                EXPECT_GT(p.CountDark({W - 62 - 60 * scale, 0, W - 2, p.height}), 30);
                if (two) {
                    // Height, then the satellites right of it.
                    EXPECT_GT(p.CountDark({5, h, W / 4 + 5, 2 * h}), 20);
                    EXPECT_GT(p.CountDark({W / 4 + 5, h, W / 4 + 5 + W / 6, 2 * h}), 20);
                    number[unit] = p;
                }
                // Nothing green or red: no guidance, no recording.
                EXPECT_EQ(p.CountColour({0, 0, W, p.height}, kGreen), 0);
                EXPECT_EQ(p.CountColour({0, 0, W, p.height}, kRed), 0);
            }
        }
        // "36", "22" and "19" differ, and so do the heights in metres and feet.
        const int W = 640 * scale;
        // At scale 1 this is x 518 to 638 over both rows, at scale 2 x 1098 to 1278.
        const RECT big = {W - 62 - 60 * scale, 0, W - 2, 36 * scale};
        EXPECT_TRUE(Differ(number[kMetric], number[kImperial], big));
        EXPECT_TRUE(Differ(number[kImperial], number[kNautical], big));
        const RECT height = {5, 18 * scale, W / 4 + 5, 36 * scale};
        EXPECT_TRUE(Differ(number[kMetric], number[kImperial], height));
    }
}

TEST_F(InfoBar, GuideInTheBarWhileTheCompassViewIsNotShown)
{
    GetAppState().viewFlags |= opt::kViewDestinationGuide;
    GuidanceState &g = GetGuidanceState();
    g.distance = 1234;
    g.heightDifference = -2350;
    g.arrowAngle = 90;
    g.hasDestination = true;
    for (int scale : {1, 2}) {
        for (int width : {480, 640}) {
            // The limit of 600 below applies to real pixels, so 480 at scale 2 is 960 wide and
            // takes the wide branch. The narrow layout is checked by 480 at scale 1 alone.
            const Bar b{width * scale, scale, kMetric, true, true};
            const std::string name = "infobar_guide_w" + std::to_string(b.width) + "_x" + std::to_string(scale);
            SCOPED_TRACE(name);
            const Pixels p = Paint(b, name);
            const int W = b.width;
            const int h = 18 * scale;
            // For 480 pixels at scale 1 the centre is 40,16 and L is 28, so the arrow is sought in
            // columns 12 to 68. Either shade of green counts.
            const int barHeight = 2 * h;
            // The small green arrow around its centre.
            const int cx = W < 600 ? W / 12 : W / 2;
            const int cy = barHeight / 2 - 2;
            const int L = barHeight * 8 / 10;
            EXPECT_GT(p.Count({cx - L, cy - L, cx + L, cy + L},
                              [](COLORREF c) { return c == RGB(0, 160, 0) || c == RGB(0, 128, 0); }),
                      10);
            if (W < 600) {
                // Only the height in the upper row, at W/6; distance and height difference in
                // white on green after the satellites.
                EXPECT_GT(p.CountDark({W / 6 + 5, 0, W / 3 + 5, h}), 20);
                EXPECT_EQ(p.CountDark({W / 3 + 20, 0, W - 62 - 60 * scale, h}), 0);
                const int satRight = W / 3 + 5;
                // With W = 480 the satellites end at 165 and left is 165 + 15 - 30 = 150. The
                // distance is sought from 150 to 270, the height difference from 270 to 390.
                const int left = satRight + W / 32 - W / 16;
                EXPECT_GT(p.CountColour({left, h, left + W / 4, 2 * h}, kGreen), 50);
                EXPECT_GT(p.CountColour({left + W / 4, h, left + W / 2, 2 * h}, kGreen), 20);
            } else {
                EXPECT_GT(p.CountColour({W / 2 + 40, h, W / 2 + W / 4 + 40, 2 * h}, kGreen), 50);
            }
        }
    }
    // Guiding without a destination: no arrow and no distance in the bar.
    g.hasDestination = false;
    // The guide option is still set, so the missing destination alone has to suppress the arrow.
    const Pixels none = Paint({640, 1, kMetric, true, true}, "infobar_guide_no_destination_x1");
    EXPECT_EQ(none.Count({0, 0, 640, 36}, [](COLORREF c) { return c == RGB(0, 160, 0) || c == kGreen; }), 0);
    // Needed for the next picture: without a destination the guide would be absent anyway and the
    // check would prove nothing about the compass view.
    g.hasDestination = true;
    // With the compass view active the bar shows no guide.
    TestHost other(100, 100);
    GeoCachingView compass(other.hwnd());
    // The compass view is entered in the registry and in the DataViews record but not painted; the
    // bar is painted in a host of its own.
    GetAppState().viewRegistry[0] = {&compass, 1};
    DataViews views;
    views.geoCaching = &compass;
    SetViews(std::move(views));
    const Pixels p = Paint({800, 1, kMetric, true, true}, "infobar_compass_active_x1");
    EXPECT_EQ(p.CountColour({0, 0, 800, 36}, kGreen), 0);
}

TEST_F(InfoBar, RecWhileATourIsRecorded)
{
    TempFolder folder;
    SetCurrentOpenTour(OpenTourFile(nullptr, folder.File(L"walk.TUR"), 0, kItemCacheList, nullptr));
    // Stops here when no tour is open, as the red "Rec" checked below depends on one.
    ASSERT_NE(CurrentOpenTour(), nullptr);
    for (int scale : {1, 2}) {
        const Bar b{640 * scale, scale, kMetric, true, true};
        const Pixels p = Paint(b, "infobar_rec_x" + std::to_string(scale));
        const int W = b.width;
        const int h = 18 * scale;
        // At 640 pixels this is 160 + 5 + 106 + 20 - 40 = 251, and the search runs to 411.
        const int left = W / 4 + 5 + W / 6 + W / 32 - W / 16;
        EXPECT_GT(p.CountColour({left, h, left + W / 4, 2 * h}, kRed), 30);
    }
    // Narrow: "Rec" follows the satellites directly.
    const Pixels narrow = Paint({300, 1, kMetric, true, true}, "infobar_rec_narrow_x1");
    // Here the step back by W/16 is missing: 75 + 5 + 50 + 9 = 139, searched up to 214.
    const int left = 300 / 4 + 5 + 300 / 6 + 300 / 32;
    EXPECT_GT(narrow.CountColour({left, 18, left + 300 / 4, 36}, kRed), 30);
    // Done while the temporary folder still exists, since the folder object goes at the end of the
    // test body.
    DiscardOpenTour();
}

TEST_F(InfoBar, CourseOptionPutsTheSpeedIntoTheUpperRow)
{
    GetAppState().infoBarOptions = kInfoCourseOverGround;
    const Pixels wide = Paint({800, 1, kMetric, true, false}, "infobar_course_w800_x1");
    // Position and then the speed with its unit; the large number is the course.
    EXPECT_GT(wide.CountDark({9, 0, 800 / 3, 18}), 30);
    EXPECT_GT(wide.CountDark({800 / 3, 0, 800 / 2, 18}), 20);
    // The gap from 400 to 660 must stay blank, which shows that the speed ends before the middle
    // and the large number keeps to the right end.
    EXPECT_EQ(wide.CountDark({800 / 2, 0, 800 - 140, 18}), 0);
    const Pixels narrow = Paint({480, 1, kMetric, true, false}, "infobar_course_w480_x1");
    // Below 600 pixels no position: the speed starts at x = 9.
    EXPECT_GT(narrow.CountDark({9, 0, 100, 18}), 20);
    // A position in front of the speed would push text into this range.
    EXPECT_EQ(narrow.CountDark({160, 0, 360, 18}), 0);
}
