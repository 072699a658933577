// The compass view in a host window of the test: screenshots with probes at the places the
// layout gives, the parts it invalidates, the pin and the text click.
#include <gtest/gtest.h>

#include <string>

#include "base/app_state.h"
#include "gps/receiver_slot.h"
#include "manager/guidance_state.h"
#include "tests/support/files.h"
#include "tests/views_geo/screenshot.h"
#include "tours/tourmap.h"
#include "views/geocaching_view.h"
#include "views/point_details.h"
#include "views/roadbook.h"
#include "views/view_registry.h"
#include "views/view_set.h"

namespace {

// The probes compare exact colours, so both constants must equal what the view really paints.
constexpr COLORREF kBackground = RGB(224, 224, 224);
constexpr COLORREF kPinRed = RGB(200, 0, 0);

RECT R(const CompassRect &r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// The mean of the corners lies inside the triangle, so a probe there meets the fill and not an
// edge shared with another part. Division drops the fraction: 10, 20 and 31 give 20.
POINT Centroid(ArrowPoint a, ArrowPoint b, ArrowPoint c)
{
    return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3};
}

// Fills in a complete destination even with the guide off, so an empty text area then comes from
// the flag and not from missing data. The state is global: tests that change the flag set it back
// when they finish.
void SetGuidance(bool guide)
{
    AppState &app = GetAppState();
    if (guide)
        app.viewFlags |= opt::kViewDestinationGuide;
    else
        app.viewFlags &= ~opt::kViewDestinationGuide;
    GuidanceState &g = GetGuidanceState();
    g.destinationText = L"Dest: The old mill by the weir, behind the second bridge";
    // The distance band shows these two as 1.234 km and -23m.
    g.distance = 1234;
    g.heightDifference = -2350;
    g.arrowAngle = 60;
    g.hasDestination = true;
}

struct Shot {
    const char *name;
    int width, height, scale;
    bool guide, pinned;
};

// Serves both as the PNG name and as the gtest parameter name, so it must be unique and use only
// letters, digits and underscores, for example compass_landscape_guiding_unpinned_x1.
std::string ShotName(const Shot &s)
{
    return std::string("compass_") + s.name + (s.guide ? "_guiding" : "_idle") + (s.pinned ? "_pinned" : "_unpinned") +
           "_x" + std::to_string(s.scale);
}

class CompassShots : public testing::TestWithParam<Shot> {
protected:
    // Scale and flags are global, so they are put back here even when an ASSERT has ended the test
    // early.
    void TearDown() override
    {
        GetAppState().drawScale = 1;
        GetAppState().viewFlags = 0;
    }
};

// Two scales, guide on and off, pinned or not, and two shapes make 16 shots. The window grows with
// the scale: landscape is 400 by 240 at scale 1 and 800 by 480 at scale 2.
std::vector<Shot> AllShots()
{
    std::vector<Shot> shots;
    for (int scale : {1, 2})
        for (bool guide : {true, false})
            for (bool pinned : {false, true}) {
                shots.push_back({"landscape", 400 * scale, 240 * scale, scale, guide, pinned});
                shots.push_back({"portrait", 240 * scale, 320 * scale, scale, guide, pinned});
            }
    return shots;
}

}  // namespace

TEST_P(CompassShots, RingArrowPinAndTexts)
{
    const Shot &s = GetParam();
    GetAppState().drawScale = s.scale;
    SetGuidance(s.guide);
    TestHost host(s.width, s.height);
    GeoCachingView view(host.hwnd());
    host.SetView(&view);
    // The view is placed over the whole host, so view, picture and layout coordinates are the same
    // and need no conversion.
    view.SetPlacement({0, 0, s.width, s.height});
    view.SetPinned(s.pinned, false);
    const Pixels shot = host.PaintAndCapture();
    ASSERT_FALSE(SavePng(shot, ShotName(s)).empty());
    // Stops here on a wrong size, before the probes below index into the pixels.
    ASSERT_EQ(shot.width, s.width);

    // The places come from the layout function itself, so the test checks that the painting keeps
    // to the layout, not that the layout's numbers are right.
    const CompassLayout l = ComputeCompassLayout(s.width, s.height, s.scale);
    EXPECT_EQ(l.landscape, std::string(s.name) == "landscape");
    // The ring: its leftmost and topmost points are black.
    const int midY = (l.ring.top + l.ring.bottom) / 2;
    const int midX = (l.ring.left + l.ring.right) / 2;
    // One scale unit inside the box falls on the black line; five units outside it must be plain
    // background.
    EXPECT_EQ(shot.At(l.ring.left + s.scale, midY), RGB(0, 0, 0));
    EXPECT_EQ(shot.At(midX, l.ring.top + s.scale), RGB(0, 0, 0));
    EXPECT_EQ(shot.At(l.ring.left - 5 * s.scale, midY), kBackground);
    // The arrow's three parts in their greens, guiding or not.
    const int16_t L = static_cast<int16_t>(l.arrowLength);
    // The angle 60 repeats arrowAngle from SetGuidance; if only one of them changes, the probes
    // miss the arrow.
    const CompassArrowShape a = CompassArrowPoints({l.arrowX, l.arrowY}, L, 60, L / 2);
    POINT p = Centroid(a.leftBack, a.tip, a.notch1);
    EXPECT_EQ(shot.At(p.x, p.y), RGB(0, 160, 0));
    p = Centroid(a.rightBack, a.notch1, a.tip);
    EXPECT_EQ(shot.At(p.x, p.y), RGB(0, 128, 0));
    p = Centroid(a.notch1, a.leftBack, a.notch2);
    EXPECT_EQ(shot.At(p.x, p.y), RGB(0, 96, 0));
    // The push-pin: its key colour is transparent, its head is red; unpinned it is crossed.
    EXPECT_EQ(shot.At(l.pin.left, l.pin.top), kBackground);
    const int size = l.pin.right - l.pin.left;
    // The point on the head is given in 64ths of the pin's size: a pin 32 wide is probed 25 to the
    // right and 13 down.
    EXPECT_EQ(shot.At(l.pin.left + 50 * size / 64, l.pin.top + 26 * size / 64), kPinRed);
    // A point on the pin's diagonal, where the cross runs. At scale 1 and size 32 it is 2 + 6 = 8
    // in from the corner: black when crossed, background when pinned.
    const int inset = 2 * s.scale + size / 5;
    EXPECT_EQ(shot.At(l.pin.left + inset, l.pin.top + inset), s.pinned ? kBackground : RGB(0, 0, 0));
    EXPECT_EQ(view.pinRect.left, l.pin.left);
    EXPECT_EQ(view.pinRect.bottom, l.ring.bottom);
    // Description and distance band only while guiding.
    RECT text = R(l.text);
    // Negative amounts shrink the rectangle, which keeps whatever lies along its edge out of the
    // dark count.
    InflateRect(&text, -4 * s.scale, -4 * s.scale);
    RECT band = R(l.distance);
    if (s.guide) {
        EXPECT_GT(shot.CountDark(text), 50);
        RECT top = band, bottom = band;
        // Splits the band one font height below its top: the height difference is counted above
        // that line and the distance below it.
        top.bottom = bottom.top = band.top + l.fontSize;
        EXPECT_GT(shot.CountDark(top), 20);     // -23m
        EXPECT_GT(shot.CountDark(bottom), 20);  // 1.234 km
    } else {
        EXPECT_EQ(shot.CountDark(text), 0);
        EXPECT_EQ(shot.CountDark(band), 0);
    }
}

// ShotName is given the parameter here so that a failing shot carries the same name as its PNG.
INSTANTIATE_TEST_SUITE_P(Views, CompassShots, testing::ValuesIn(AllShots()),
                         [](const testing::TestParamInfo<Shot> &i) { return ShotName(i.param); });

TEST(CompassView, UnknownHeightLeavesTheTopLineEmpty)
{
    SetGuidance(true);
    // Must follow SetGuidance, which writes a known height difference into the same field.
    GetGuidanceState().heightDifference = kNoHeightDifference;
    TestHost host(400, 240);
    GeoCachingView view(host.hwnd());
    host.SetView(&view);
    view.SetPlacement({0, 0, 400, 240});
    const Pixels shot = host.PaintAndCapture();
    SavePng(shot, "compass_no_height_x1");
    const CompassLayout l = ComputeCompassLayout(400, 240, 1);
    RECT top = R(l.distance), bottom = R(l.distance);
    top.bottom = bottom.top = l.distance.top + l.fontSize;
    EXPECT_EQ(shot.CountDark(top), 0);
    // The distance must stay on the lower line and not move up into the empty one.
    EXPECT_GT(shot.CountDark(bottom), 20);
    GetAppState().viewFlags = 0;
}

TEST(CompassView, InvalidatesOnlyThePartsThatChange)
{
    SetGuidance(true);
    // The host is a visible one: Windows gathers no update region for a hidden window, and the
    // checks below would find nothing.
    TestHost host(400, 240, true);
    GeoCachingView view(host.hwnd());
    host.SetView(&view);
    view.SetPlacement(host.Placement());
    // Painting empties the update region, so what is found afterwards comes from Invalidate alone.
    host.PaintAndCapture();

    // Tells whether any part of r is waiting to be painted; an overlap is enough, r need not be
    // covered whole. GetUpdateRgn only copies the region, so several checks can follow one
    // Invalidate.
    auto updated = [&](const RECT &r) {
        // GetUpdateRgn fills an existing region and does not create one, hence the empty region
        // made and deleted on each call.
        HRGN rgn = CreateRectRgn(0, 0, 0, 0);
        GetUpdateRgn(host.hwnd(), rgn, FALSE);
        const bool in = RectInRegion(rgn, &r) != FALSE;
        DeleteObject(rgn);
        return in;
    };
    // A new destination text: text, ring and band.
    view.Invalidate(1);
    EXPECT_TRUE(updated(view.textRect));
    EXPECT_TRUE(updated(view.ringRect));
    EXPECT_TRUE(updated(view.distanceRect));
    // Empties the update region so that the next step starts from nothing.
    ValidateRect(host.hwnd(), nullptr);
    // The same text again: only ring and band.
    view.Invalidate(1);
    // Checks the corner and not textRect, because a mere overlap of the text box with the ring
    // would already count as a hit.
    EXPECT_FALSE(updated({0, 0, 60, 60}));
    EXPECT_TRUE(updated(view.ringRect));
    ValidateRect(host.hwnd(), nullptr);
    // Activate forgets the shown text.
    view.Activate();
    view.Invalidate(1);
    EXPECT_TRUE(updated({0, 0, 60, 60}));
    ValidateRect(host.hwnd(), nullptr);
    GetAppState().viewFlags = 0;
}

TEST(CompassView, PinHitIncludesTheEdgesAndAToggleRestartsTheChoice)
{
    TestHost host(400, 240);
    GeoCachingView view(host.hwnd());
    view.SetPlacement({0, 0, 400, 240});
    const RECT pin = view.pinRect;
    EXPECT_TRUE(view.PinHit({pin.left, pin.top}));
    // Unlike PtInRect, PinHit counts the right and bottom edges as inside; one pixel further out
    // misses.
    EXPECT_TRUE(view.PinHit({pin.right, pin.bottom}));
    EXPECT_FALSE(view.PinHit({pin.left - 1, pin.top}));
    EXPECT_FALSE(view.PinHit({pin.left, pin.bottom + 1}));

    RoadbookList targets;
    // Values other than 1, so that a reset of the reference to 1 can be told from no change.
    targets.referencePosition.longitude = 5000;
    targets.referencePosition.latitude = 6000;
    GetGuidanceState().targetList = &targets;
    // No current entry is passed: the pin must work without one, and it is checked apart from the
    // text click.
    EXPECT_EQ(view.OnClickReleased({pin.left + 1, pin.top + 1}, nullptr), GeoCachingView::Click::PinToggled);
    EXPECT_EQ(view.pinned, 1u);
    EXPECT_EQ(targets.referencePosition.longitude, 5000);  // pinning keeps the reference
    EXPECT_EQ(view.OnClickReleased({pin.left + 1, pin.top + 1}, nullptr), GeoCachingView::Click::PinToggled);
    EXPECT_EQ(view.pinned, 0u);
    EXPECT_EQ(targets.referencePosition.longitude, 1);     // unpinned by the user: nearest next
    EXPECT_EQ(targets.referencePosition.latitude, 1);
    // Unpinning by the program leaves the reference alone.
    targets.referencePosition.longitude = 5000;
    view.SetPinned(true, false);
    // The second argument false marks a change by the program; a click by the user goes the other
    // way and resets the reference.
    view.SetPinned(false, false);
    EXPECT_EQ(targets.referencePosition.longitude, 5000);
    // targets is a local object and must not stay reachable through the global state.
    GetGuidanceState().targetList = nullptr;
}

namespace {

// The opener is a free function and has nowhere to keep what it gets, so that goes into this
// global. Each test that uses it resets it first.
struct Opened {
    int calls = 0;
    TOURMAP *source = nullptr;
    int32_t offset = 0;
    TourPointRecord record;
} g_opened;

void RecordOpen(HWND, TOURMAP *source, int32_t offset, const TourPointRecord &record)
{
    ++g_opened.calls;
    g_opened.source = source;
    g_opened.offset = offset;
    // Copied, since the reference need not stay valid after the call.
    g_opened.record = record;
}

}  // namespace

TEST(CompassView, TextClickHandsTheCurrentEntrysRecordToTheSheet)
{
    TempFolder folder;
    const std::wstring path = folder.File(L"caches.TUR");
    // A file with some header bytes and the point record at offset 64.
    std::string bytes(64, '\x11');
    TourPointRecord stored;
    stored.flags = 0x2A;
    stored.longitude = 123456789;
    stored.latitude = 87654321;
    stored.altitude = 51200;
    // The record goes in as its raw bytes in memory, so the file is 64 bytes plus one record long.
    bytes.append(reinterpret_cast<const char *>(&stored), sizeof stored);
    // Share mode 0 keeps others from opening the file, so the handle has to be closed before the
    // view is to read it.
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);

    TOURMAP list(L"caches", path);
    RoadbookEntry entry;
    entry.source = &list;
    // Matches the 64 leading bytes written above; the two must be changed together.
    entry.sourceOffset = 64;

    TestHost host(400, 240);
    GeoCachingView view(host.hwnd());
    view.SetPlacement({0, 0, 400, 240});
    SetPointDetailsOpener(RecordOpen);
    g_opened = {};
    // A little inside the corner, so the click is clearly in the text and not on its edge.
    const POINT inText = {view.textRect.left + 20, view.textRect.top + 20};
    // Without a current entry the click opens nothing.
    EXPECT_EQ(view.OnClickReleased(inText, nullptr), GeoCachingView::Click::None);
    EXPECT_EQ(g_opened.calls, 0);
    // Outside the text nothing either.
    EXPECT_EQ(view.OnClickReleased({view.ringRect.left + 5, view.ringRect.top + 5}, &entry),
              GeoCachingView::Click::None);
    EXPECT_EQ(view.OnClickReleased(inText, &entry), GeoCachingView::Click::DetailsOpened);
    ASSERT_EQ(g_opened.calls, 1);
    EXPECT_EQ(g_opened.source, &list);
    EXPECT_EQ(g_opened.offset, 64);
    EXPECT_EQ(g_opened.record.flags, 0x2A);
    EXPECT_EQ(g_opened.record.longitude, 123456789);
    EXPECT_EQ(g_opened.record.latitude, 87654321);
    // A record beyond the file's end is not handed on.
    entry.sourceOffset = 80;
    // Offset 80 starts 16 bytes into the record, so a whole record read from there would run 16
    // bytes past the end.
    EXPECT_EQ(view.OnClickReleased(inText, &entry), GeoCachingView::Click::None);
    // Still the one call from before: a failed read must not reach the opener with a half-filled
    // record.
    EXPECT_EQ(g_opened.calls, 1);
    SetPointDetailsOpener(nullptr);
}

// A user standing at a cache has no automatic choice (no current roadbook row), but still a
// destination: the click on the text opens that destination's sheet.
TEST(CompassView, TextClickOpensTheDestinationsSheetWithoutACurrentRow)
{
    // Uses the textClick of the real data views and passes no entry, so the entry has to be found
    // from the destination.
    TempFolder folder;
    const std::wstring path = folder.File(L"caches.TUR");
    std::string bytes(64, '\x11');
    TourPointRecord stored;
    stored.flags = 0x2A;
    stored.longitude = 123456789;
    stored.latitude = 87654321;
    bytes.append(reinterpret_cast<const char *>(&stored), sizeof stored);
    HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(f);
    TOURMAP list(L"caches", path);

    TestHost host(400, 240), info(400, 20);
    DataViews views = CreateDataViews(host.hwnd(), info.hwnd());
    views.geoCaching->SetPlacement({0, 0, 400, 240});
    RoadbookList targets;
    // An entry at another place comes first, so simply taking the head of the list would not give
    // offset 64.
    auto *other = new RoadbookEntry;
    other->position.longitude = 5;
    AppendRoadbookEntry(targets, other);
    auto *entry = new RoadbookEntry;
    entry->source = &list;
    entry->sourceOffset = 64;
    entry->position = stored;
    AppendRoadbookEntry(targets, entry);
    GuidanceState &g = GetGuidanceState();
    g.targetList = &targets;
    // The same record as the entry's position, so the destination can be matched to that entry.
    g.destination = stored;
    g.hasDestination = true;
    SetPointDetailsOpener(RecordOpen);
    g_opened = {};
    // The cast is needed to reach textRect, since DataViews holds its views by their base class.
    const auto *compass = static_cast<GeoCachingView *>(views.geoCaching);
    const POINT inText = {compass->textRect.left + 20, compass->textRect.top + 20};
    views.textClick(inText);
    ASSERT_EQ(g_opened.calls, 1);
    EXPECT_EQ(g_opened.offset, 64);
    EXPECT_EQ(g_opened.record.longitude, 123456789);
    // No destination: nothing to open.
    g.hasDestination = false;
    views.textClick(inText);
    EXPECT_EQ(g_opened.calls, 1);

    SetPointDetailsOpener(nullptr);
    g.targetList = nullptr;
    // These views were never registered, so the test deletes them itself, while their host windows
    // still exist.
    for (View *v : {views.infoBar, views.nmea, views.satellites, views.navigation, views.geoCaching})
        delete v;
}

// Draws the arrow alone into a memory bitmap, where GetPixel can read it whether or not the window
// is shown. Every drawing starts from a cleared bitmap, so no colour is left over from the one
// before.
TEST(CompassArrowDraw, BlinkingRedYellowNoDataCrossAndSlowMark)
{
    TestHost host(200, 200);
    HDC window = GetDC(host.hwnd());
    HDC mem = CreateCompatibleDC(window);
    // Made from the window's DC: a new memory DC holds a monochrome bitmap, and one compatible
    // with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(window, 200, 200);
    HGDIOBJ old = SelectObject(mem, bitmap);
    auto clear = [&] {
        RECT all = {0, 0, 200, 200};
        FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    };
    // Centre, length, angle and offset must be those of the Draw calls below, since the probe
    // points are taken from this shape.
    const CompassArrowShape s = CompassArrowPoints({100, 100}, 80, 90, 0);
    const POINT left = Centroid(s.leftBack, s.tip, s.notch1);

    CompassArrow arrow;  // greenMode 0, blinking, no data
    arrow.noData = 0;
    // Each drawing flips the phase: phase 1 gives yellow and leaves 0, the next gives red and
    // leaves 1 again.
    arrow.blinkPhase = 1;
    clear();
    arrow.Draw(mem, {100, 100}, 80, 90, 0, false);
    EXPECT_EQ(GetPixel(mem, left.x, left.y), RGB(255, 255, 0));
    EXPECT_EQ(arrow.blinkPhase, 0u);
    clear();
    arrow.Draw(mem, {100, 100}, 80, 90, 0, false);
    EXPECT_EQ(GetPixel(mem, left.x, left.y), RGB(255, 0, 0));
    EXPECT_EQ(arrow.blinkPhase, 1u);

    // Receiver silent: red whatever the phase, and the cross ahead of the inner notch.
    arrow.noData = 1;
    clear();
    arrow.Draw(mem, {100, 100}, 80, 90, 0, false);
    EXPECT_EQ(GetPixel(mem, left.x, left.y), RGB(255, 0, 0));
    const ArrowPoint cross = CompassCrossCentre(s);
    EXPECT_EQ(GetPixel(mem, cross.x, cross.y), RGB(0, 0, 0));
    // Four pixels along the diagonal from the centre, so an arm of the cross is tested and not
    // just a dot.
    EXPECT_EQ(GetPixel(mem, cross.x + 4, cross.y + 4), RGB(0, 0, 0));
    // A short arrow gets no cross.
    clear();
    const CompassArrowShape small = CompassArrowPoints({100, 100}, 32, 90, 0);
    arrow.Draw(mem, {100, 100}, 32, 90, 0, false);
    const ArrowPoint noCross = CompassCrossCentre(small);
    // The probe is two pixels off the centre, where a cross would still be black; length 32 must
    // leave it out while 80 draws it.
    EXPECT_NE(GetPixel(mem, noCross.x + 2, noCross.y + 2), RGB(0, 0, 0));

    // The slow mark: a black disc behind the tip; bounds cover centre and back corners.
    CompassArrow green;
    green.greenMode = 1;
    clear();
    green.Draw(mem, {100, 100}, 80, 90, 0, true);
    const ArrowPoint mark = CompassSlowMarkCentre(s);
    EXPECT_EQ(GetPixel(mem, mark.x, mark.y), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mem, left.x, left.y), RGB(0, 160, 0));
    EXPECT_EQ(green.bounds.left, std::min(s.leftBack.x, s.rightBack.x) - 1);
    // LONG is named because the literal 100 is an int and std::max needs both arguments of one
    // type.
    EXPECT_EQ(green.bounds.bottom, std::max<LONG>(std::max(s.leftBack.y, s.rightBack.y), 100) + 1);
    // At 90 degrees and offset 0 the arrow reaches no higher than its centre, so the top is 100
    // less one pixel of margin, 99.
    EXPECT_EQ(green.bounds.top, 100 - 1);
    // Without a dc only the bounds are computed.
    green.Draw(nullptr, {50, 50}, 40, 0, 0, false);
    // At angle 0 the centre is the rightmost point: 50 plus the margin makes 51.
    EXPECT_EQ(green.bounds.right, 50 + 1);

    // The first bitmap goes back in before the delete, because a bitmap still selected into a DC
    // cannot be deleted.
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    ReleaseDC(host.hwnd(), window);
}

TEST(CompassView, APaintOfTheChangedPartsLooksLikeAWholePaint)
{
    SetGuidance(true);
    // Replaces the 60 from SetGuidance and must stay equal to the angle given to Extent further
    // down.
    GetGuidanceState().arrowAngle = 200;
    TestHost host(400, 240, true);
    GeoCachingView view(host.hwnd());
    host.SetView(&view);
    view.SetPlacement(host.Placement());
    const Pixels whole = host.PaintAndCapture();
    // This call only makes the view remember the text as shown; the region it leaves is thrown
    // away, so the second Invalidate alone decides what is repainted.
    view.Invalidate(1);  // the text is shown now
    ValidateRect(host.hwnd(), nullptr);
    // Scribble over the window, then repaint only what the next fix invalidates: the arrow
    // where it was and where it goes, and the band, whose box does not start at the view's
    // corner. The ring does not move, so the rest of it is left alone.
    HDC dc = GetDC(host.hwnd());
    RECT all = {0, 0, 400, 240};
    // White differs from the view's grey background, so any pixel that is not repainted stands
    // out.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    ReleaseDC(host.hwnd(), dc);
    view.Invalidate(1);
    // Sends the paint message at once, without a message loop, so the capture sees the result.
    UpdateWindow(host.hwnd());
    const Pixels part = host.Capture();
    SavePng(part, "compass_partial_repaint_x1");
    const CompassLayout layout = ComputeCompassLayout(400, 240, 1);
    const RECT arrowArea = view.arrow.Extent({layout.arrowX, layout.arrowY}, static_cast<int16_t>(layout.arrowLength),
                                             200, layout.arrowLength / 2);
    EXPECT_EQ(part.At(5, 5), RGB(255, 255, 255));  // the text was left alone
    // The arrow points left (200 degrees); the ring's right edge is far from it.
    const int edgeX = view.ringRect.right - 1, edgeY = (view.ringRect.top + view.ringRect.bottom) / 2;
    // Black in the whole paint shows that the ring runs through this point, so white in the
    // partial one means it was left alone.
    EXPECT_EQ(whole.At(edgeX, edgeY), RGB(0, 0, 0));
    EXPECT_EQ(part.At(edgeX, edgeY), RGB(255, 255, 255));
    // Only the two repainted boxes are compared; everywhere else the white may remain. Differences
    // are counted, so a failure gives one number for each box and not a line for each pixel.
    for (const RECT &r : {arrowArea, view.distanceRect}) {
        int differing = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                differing += whole.At(x, y) != part.At(x, y);
        EXPECT_EQ(differing, 0) << r.left << "," << r.top;
    }
    GetAppState().viewFlags = 0;
}
