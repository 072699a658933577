// The Profile view in a real view area: a selected list's track drawn with its gap, markers and the
// current position at both draw scales; the Options' units; the profile layout that puts the map
// above it; the View menu's command.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "geo/catalogue.h"
#include "geo/coord_text.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "resources/resource_ids.h"
#include "tests/support/files.h"
#include "tests/support/screenshot_png.h"
#include "tests/tours/tour_test_util.h"
#include "tours/open_tour.h"
#include "tours/tourmap.h"
#include "views/host_windows.h"
#include "views/layout.h"
#include "views/profile_view.h"
#include "views/view_registry.h"
#include "views/view_select.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;
constexpr int32_t kStep = 157;  // about 10 m north
constexpr int32_t kLat = 84470000;
constexpr int32_t kLon = 17438000;
constexpr uint32_t kLine = 0x286E28;  // 0xRRGGBB as read back
constexpr uint32_t kArea = 0xC8E4BE;
constexpr uint32_t kHighest = 0xC81E1E;
constexpr uint32_t kLowest = 0x1E46C8;
constexpr uint32_t kPosition = 0xE600C8;
constexpr uint32_t kMapColour = 0x3060F0;

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

// Runs each test at draw scale 1 and 2 with real windows. The tests share process-wide state (app
// state, settings key, catalogue, guidance, GPS snapshot), which SetUp and TearDown reset around
// each of them. The usual path is to select a list, draw through Pixels() and then compare colours
// and figures.
class Profile : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // The old state and the settings key under HKEY_CURRENT_USER go first, so that a test does
        // not start with the options an earlier one changed.
        DestroyAppState();
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
        AppState &app = GetAppState();
        // Set before the windows and the view are created, so they are built at the scale under
        // test.
        app.drawScale = static_cast<uint32_t>(GetParam());
        WNDCLASSW wc{};
        wc.lpfnWndProc = MainProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"ProfileTestMain";
        // The class stays registered for the whole process, so this call fails from the second
        // test on. That does no harm, because the window creation below is what gets checked.
        RegisterClassW(&wc);
        main_ = CreateWindowExW(0, L"ProfileTestMain", L"Halvern", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                kWidth, kHeight, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(nullptr, main_);
        app.mainWindow = main_;
        HWND info = nullptr;
        ASSERT_TRUE(CreateHostWindows(main_, area_, info));
        // With the info window hidden, the view area can take the whole client area. The popup has
        // no frame, so that is exactly kWidth by kHeight.
        ShowWindow(info, SW_HIDE);
        SetHostWindows(area_, info);
        MoveWindow(area_, 0, 0, kWidth, kHeight, FALSE);
        view_ = new ProfileView(area_);
        // Fills its part with one flat colour instead of a map, which makes the map's area
        // countable to the pixel.
        view_->SetMapDrawer([](HDC dc, int w, int h) {
            RECT all = {0, 0, w, h};
            HBRUSH brush = CreateSolidBrush(RGB(0x30, 0x60, 0xF0));
            FillRect(dc, &all, brush);
            DeleteObject(brush);
        });
        DataViews views;
        views.profile = view_;
        ProfileView *v = view_;
        // A null part becomes an empty rectangle, which means that no map is drawn and the profile
        // stands alone.
        views.profileMapPart = [v](const RECT *part) { v->SetMapPart(part ? *part : RECT{0, 0, 0, 0}); };
        SetViews(std::move(views));
        RegisterView(view_);
        ActivateView(view_);
        view_->SetPlacement({0, 0, kWidth, kHeight});
    }

    // The open tour holds a pointer to a catalogue item, so it is dropped before the catalogue.
    // The views go before the main window that contains their area. view_ is not deleted here;
    // DestroyViews() is called instead.
    void TearDown() override
    {
        SetCurrentOpenTour(nullptr);
        DestroyViews();
        SetHostWindows(nullptr, nullptr);
        // GoogleTest calls TearDown even after a failed assertion in SetUp, so the window may not
        // exist.
        if (main_)
            DestroyWindow(main_);
        DestroyCatalogue();
        GetGuidanceState() = GuidanceState();
        GpsSnapshot() = GpsFix();
        RegDeleteTreeW(HKEY_CURRENT_USER, kSettingsKeyPath);
    }

    // A list of points 10 m apart northwards with these heights (cm), selected.
    TOURMAP *SelectList(const std::wstring &name, const std::vector<int32_t> &altitudes)
    {
        TourImage image = tourtest::NewImage();
        for (size_t i = 0; i < altitudes.size(); ++i)
            image.AddPoint(tourtest::MakePoint(static_cast<int32_t>(i), kLon, kLat + static_cast<int32_t>(i) * kStep,
                                               altitudes[i]));
        // Lists of the same name share one path, but each call still creates and selects a new
        // item.
        const std::wstring path = root_.File(name + L".TUR");
        WriteBytes(path, image.bytes);
        auto *item = new TOURMAP(name, path);
        item->type = kItemCacheList;
        GetCatalogue().InsertItem(item, false);
        GetGuidanceState().selectedList = item;
        view_->Reset();
        return item;
    }

    // 121 points: up from 400 m to 500 m, a stretch of 20 points without heights, down to 460 m.
    TOURMAP *SelectedList()
    {
        // Points 51 to 69 have no height, so the gap spans the 20 steps from point 50 to point 70.
        // Both of these are at 500 m. In the descent the multiplication comes first, because 40 /
        // 50 alone would be 0 in integers: point 120 gives 500 - 50 * 40 / 50 = 460 m.
        std::vector<int32_t> altitudes;
        for (int i = 0; i <= 120; ++i)
            altitudes.push_back(i <= 50   ? (400 + 2 * i) * 100
                                : i >= 70 ? (500 - (i - 70) * 40 / 50) * 100
                                          : kNoAltitude);
        return SelectList(L"Hill", altitudes);
    }

    // Takes the latitude first, unlike MakePoint above, which gets the longitude first. Tests that
    // never call this run without a fix.
    void PlaceFix(int32_t latitude, int32_t longitude)
    {
        GpsFix &fix = GpsSnapshot();
        fix.position.satellitesUsed = 7;
        fix.position.fixMode = 3;
        fix.smoothedLatitude = latitude;
        fix.smoothedLongitude = longitude;
    }

    // What the view draws, through its own Draw into a bitmap of its size (the shared screen may
    // hold other windows over it).
    std::vector<uint32_t> Pixels()
    {
        // The area's DC is only handed to DrawnPixels(); the drawing goes to the memory DC given
        // to the callback. The view's DC is cleared afterwards so that it does not keep one that
        // is no longer valid. Drawing also brings the figures up to date, so tests call this
        // before they read Figures() or CurrentSample().
        HDC like = GetDC(area_);
        std::vector<uint32_t> pixels = screenshots::DrawnPixels(like, view_->width, view_->height, [this](HDC memory) {
            view_->SetDC(memory);
            view_->Draw({0, 0, view_->width, view_->height}, area_);
        });
        ReleaseDC(area_, like);
        view_->SetDC(nullptr);
        return pixels;
    }

    // Right and bottom are exclusive, as usual for a RECT. The rectangle is clipped to the view,
    // so callers may pass one that reaches over its edges without reading outside the pixels.
    int Count(const std::vector<uint32_t> &pixels, uint32_t colour, RECT r) const
    {
        int n = 0;
        for (int y = std::max<LONG>(0, r.top); y < std::min<LONG>(view_->height, r.bottom); ++y)
            for (int x = std::max<LONG>(0, r.left); x < std::min<LONG>(view_->width, r.right); ++x)
                n += pixels[static_cast<size_t>(y) * view_->width + x] == colour;
        return n;
    }

    // Columns holding the colour, left to right.
    std::vector<int> Columns(const std::vector<uint32_t> &pixels, uint32_t colour) const
    {
        // Ascending by construction, so front() and back() are the left and right edges of
        // whatever has the colour.
        std::vector<int> columns;
        for (int x = 0; x < view_->width; ++x)
            if (Count(pixels, colour, {x, 0, x + 1, view_->height}) > 0)
                columns.push_back(x);
        return columns;
    }

    int Scale() const { return GetParam(); }

    TempFolder root_;
    HWND main_ = nullptr;
    HWND area_ = nullptr;
    ProfileView *view_ = nullptr;
};

TEST_P(Profile, DrawsTheSelectedListsHeightsWithItsGapAndMarks)
{
    SelectedList();
    // Exactly on point 30, so the nearest sample is unambiguous.
    PlaceFix(kLat + 30 * kStep, kLon);
    const std::vector<uint32_t> pixels = Pixels();
    screenshots::SavePng(view_->width, view_->height, pixels.data(), L"profile_hill_s" + std::to_wstring(Scale()));

    const ProfileFigures &f = view_->Figures();
    ASSERT_EQ(121u, f.samples.size());
    // The heights on both sides of the gap are equal, so it adds nothing: 400 to 500 m up, 500 to
    // 460 m down.
    EXPECT_DOUBLE_EQ(100.0, f.ascent);
    EXPECT_DOUBLE_EQ(40.0, f.descent);
    EXPECT_EQ(30, view_->CurrentSample());

    // The line and the area under it, with an empty stretch where the heights are missing.
    const std::vector<int> line = Columns(pixels, kLine);
    ASSERT_FALSE(line.empty());
    // The gap shows up as the widest jump between neighbouring columns that hold the line's
    // colour. Smaller jumps are ignored.
    int widestGap = 0, gapStart = 0;
    for (size_t i = 1; i < line.size(); ++i)
        if (line[i] - line[i - 1] > widestGap) {
            widestGap = line[i] - line[i - 1];
            gapStart = line[i - 1];
        }
    const int plotWidth = line.back() - line.front();
    // 20 of 120 steps carry no height: a sixth of the plot, less the line's width.
    EXPECT_NEAR(plotWidth / 6.0, widestGap, 6.0 * Scale());
    // Samples are evenly spaced, so an index maps to a share of the plot. On a plot 600 columns
    // wide the gap would start 250 columns in and be 100 wide.
    EXPECT_NEAR(line.front() + plotWidth * 50 / 120, gapStart, 4.0 * Scale());
    // Only five columns around the middle are checked, well away from the line's ends on both
    // sides.
    const int gapMiddle = gapStart + widestGap / 2;
    EXPECT_EQ(0, Count(pixels, kArea, {gapMiddle - 2, 0, gapMiddle + 3, view_->height})) << "no area in the gap";
    EXPECT_GT(Count(pixels, kArea, {line.front(), 0, gapStart, view_->height}), 100);

    // The highest point (500 m, first reached before the gap) and the lowest (the start).
    const std::vector<int> high = Columns(pixels, kHighest);
    const std::vector<int> low = Columns(pixels, kLowest);
    ASSERT_FALSE(high.empty());
    ASSERT_FALSE(low.empty());
    EXPECT_NEAR(line.front() + plotWidth * 50 / 120, (high.front() + high.back()) / 2.0, 3.0 * Scale());
    EXPECT_NEAR(line.front(), (low.front() + low.back()) / 2.0, 3.0 * Scale());

    // The position: a line down the plot at the 30th point.
    const std::vector<int> position = Columns(pixels, kPosition);
    ASSERT_FALSE(position.empty());
    EXPECT_NEAR(line.front() + plotWidth * 30 / 120, (position.front() + position.back()) / 2.0, 3.0 * Scale());
    EXPECT_LE(position.back() - position.front(), 10 * Scale());
}

TEST_P(Profile, TheRecordingTourGoesBeforeTheSelectedListAndItsNewestPointIsThePosition)
{
    SelectedList();
    // SelectList() also selects what it creates, which is why the hill has to be selected again
    // below.
    TOURMAP *recorded = SelectList(L"Walk", {30000, 30100, 30200, 30300, 30400, 30500, 30600});
    GetGuidanceState().selectedList = nullptr;
    SelectedList();  // the hill is selected again
    auto tour = std::make_unique<OpenTour>();
    tour->item = recorded;
    tour->state.active = 1;
    tour->state.pointCounter = 7;
    SetCurrentOpenTour(std::move(tour));
    PlaceFix(kLat, kLon);  // the fix lies at the first point: the recording's newest one counts
    Pixels();
    EXPECT_EQ(7u, view_->Figures().samples.size());
    // Index 6 is the last recorded point; the fix alone would have given index 0.
    EXPECT_EQ(6, view_->CurrentSample());
    EXPECT_DOUBLE_EQ(6.0, view_->Figures().ascent);

    // A recorded point more: read again.
    CurrentOpenTour()->state.pointCounter = 8;
    // Only the counter changed, from 7 to 8, while the file still has seven points. So it is the
    // counter that makes Refresh() report a change, and the second call finds it already taken
    // over.
    EXPECT_TRUE(view_->Refresh());
    EXPECT_FALSE(view_->Refresh()) << "nothing changed";

    // Recording stopped: the selected list again.
    CurrentOpenTour()->state.active = 0;
    Pixels();
    EXPECT_EQ(121u, view_->Figures().samples.size());
    EXPECT_EQ(0, view_->CurrentSample()) << "the track point nearest the fix";
    SetCurrentOpenTour(nullptr);
}

TEST_P(Profile, WithoutAFixNoPositionIsMarked)
{
    SelectedList();
    // PlaceFix() is not called, and TearDown resets the GPS snapshot, so no fix from another test
    // remains.
    const std::vector<uint32_t> pixels = Pixels();
    EXPECT_EQ(-1, view_->CurrentSample());
    EXPECT_TRUE(Columns(pixels, kPosition).empty());
    EXPECT_FALSE(Columns(pixels, kLine).empty());
}

TEST_P(Profile, ATrackWithoutHeightsOrNoTrackSaysSo)
{
    // Nothing is selected yet, so there are no samples at all. The list below is the other case:
    // ten samples, none with a height.
    Pixels();
    EXPECT_TRUE(view_->Figures().samples.empty());

    SelectList(L"Flat", std::vector<int32_t>(10, kNoAltitude));
    const std::vector<uint32_t> pixels = Pixels();
    screenshots::SavePng(view_->width, view_->height, pixels.data(),
                         L"profile_no_heights_s" + std::to_wstring(Scale()));
    EXPECT_EQ(10u, view_->Figures().samples.size());
    EXPECT_FALSE(view_->Figures().hasHeights);
    EXPECT_TRUE(Columns(pixels, kLine).empty());
    // Some text in the middle of the view.
    int dark = 0;
    // Only pixels of exactly this grey count, so blended edges of letters do not, and the
    // threshold is kept low.
    for (uint32_t p : pixels)
        dark += p == 0x404040;
    EXPECT_GT(dark, 20);
}

TEST_P(Profile, ImperialUnitsLabelTheAxesInFeetAndMiles)
{
    SelectedList();
    AppState &app = GetAppState();
    // Clears the unit bits before setting the new ones, so that an earlier unit cannot mix with
    // it. The view is not reset, so the next drawing has to pick up the option by itself.
    app.displayOptions = (app.displayOptions & ~kDistanceUnitMask) | (kImperial << kDistanceUnitShift);
    const std::vector<uint32_t> feet = Pixels();
    screenshots::SavePng(view_->width, view_->height, feet.data(), L"profile_feet_s" + std::to_wstring(Scale()));
    app.displayOptions &= ~kDistanceUnitMask;
    const std::vector<uint32_t> metres = Pixels();
    // The curve spans the same plot, but the axis labels differ.
    EXPECT_EQ(Columns(feet, kLine).front(), Columns(metres, kLine).front());
    EXPECT_NE(feet, metres);
}

TEST_P(Profile, TheProfileLayoutPutsTheMapAbove)
{
    SelectedList();
    AppState &app = GetAppState();
    app.displayOptions |= layout_bits::kNormal | layout_bits::kProfile;
    EXPECT_EQ(view_, ViewOfCommand(view_cmd::kProfile));
    SelectView(view_cmd::kProfile, true);
    EXPECT_TRUE(IsViewActive(view_));
    EXPECT_EQ(uint32_t{view_cmd::kProfile}, app.currentViewCommand);
    // The part arrives through the profileMapPart callback installed in SetUp, so this also covers
    // the way from the layout to the view.
    const RECT part = view_->MapPart();
    EXPECT_EQ(0, part.left);
    EXPECT_EQ(0, part.top);
    EXPECT_EQ(kWidth, part.right);
    EXPECT_EQ(kHeight / 2, part.bottom);
    EXPECT_EQ(kHeight, view_->height) << "the profile takes both panes";
    std::vector<uint32_t> pixels = Pixels();
    screenshots::SavePng(view_->width, view_->height, pixels.data(), L"profile_under_map_s" + std::to_wstring(Scale()));
    // All 640 * 200 = 128000 pixels must have the map's colour: the profile may not draw into the
    // upper half, and the next check keeps the map out of the lower one.
    EXPECT_EQ(kWidth * kHeight / 2, Count(pixels, kMapColour, {0, 0, kWidth, kHeight / 2}));
    EXPECT_EQ(0, Count(pixels, kMapColour, {0, kHeight / 2, kWidth, kHeight}));
    EXPECT_GT(Count(pixels, kLine, {0, kHeight / 2, kWidth, kHeight}), 50);

    // Another view's selection takes the normal layout: the profile alone again.
    SelectView(view_cmd::kTracking, true);
    EXPECT_EQ(0, view_->MapPart().bottom);
    // Pixels() draws view_ directly, so the profile can be checked even though another view's
    // command was selected.
    pixels = Pixels();
    EXPECT_EQ(0, Count(pixels, kMapColour, {0, 0, kWidth, kHeight}));
}

// The scale is also part of the screenshot names, so the two runs do not overwrite each other's
// pictures.
INSTANTIATE_TEST_SUITE_P(DrawScales, Profile, ::testing::Values(1, 2),
                         [](const auto &info) { return "Scale" + std::to_string(info.param); });

}  // namespace
