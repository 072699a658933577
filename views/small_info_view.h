// The info bar: one or two rows of position, height, satellites and recording state, a
// large speed or course number at the right, and, while guidance runs in another view, a
// small arrow and the distance.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "views/arrow.h"
#include "views/back_buffer.h"
#include "views/view.h"

// displayOptions
constexpr uint32_t kInfoUpperRow = 0x40000;
constexpr uint32_t kInfoLowerRow = 0x80000;
// infoBarOptions: the large number shows the course, the speed moves into the upper row.
constexpr uint32_t kInfoCourseOverGround = 0x10000;

// The texts of the info bar, on values only.
// Speed in metres per hour as the large number ("9.9", "10"), without unit.
std::wstring InfoSpeedNumber(int64_t metresPerHour, int distanceUnit);
// The same with its unit ("9.9 km/h", "10 mph", "3.2 kn").
std::wstring InfoSpeedWithUnit(int64_t metresPerHour, int distanceUnit);
// Course in milliradians as "%d°".
std::wstring InfoCourseText(int64_t milliradians);
// "S 5/9", "S 5/-", "S -/9", "S -/-".
std::wstring InfoSatellitesText(int used, int inView);
// "H 123m" or "H 410ft".
std::wstring InfoHeightText(int32_t centimetres, int distanceUnit);

class SmallInfoView : public View {
public:
    explicit SmallInfoView(HWND host);
    ~SmallInfoView() override;

    const wchar_t *GetName() const override { return L"Small Info View"; }
    // The whole bar, never erased: the buffer covers it.
    void Invalidate(int erase) override;
    void Activate() override {}
    void Deactivate() override {}
    void Draw(const RECT &paintRect, HWND window) override;

    int32_t rowTop = 0;
    int32_t rowHeight = 18;
    uint32_t reservedWords[2] = {0, 0};
    HDC bufferDc = nullptr;

private:
    void DrawUpperRow(bool guideInBar);
    void DrawLowerRow(bool guideInBar);
    void DrawLargeNumber(bool bothRows);
    void DrawDistanceLabel(RECT r, bool withHeight);
    void DrawRecLabel(RECT r);

    // Kept across paints: the buffer, the large number's font and the small arrow's pen.
    BackBuffer buffer_;
    HFONT largeFont_ = nullptr;
    int largeFontHeight_ = 0;
    CompassArrow smallArrow_;
};

// Whether the "Rec" label is drawn now: a recording exists and, with blinking on, the
// current second is even.
bool RecLabelShown(bool recording, bool blinking, int second);
