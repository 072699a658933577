// Where the compass view puts its parts for a view size. Pure code, no windows.h.
#pragma once

#include <cstdint>

struct CompassRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const CompassRect &) const = default;
};

struct CompassLayout {
    bool landscape = false;
    CompassRect ring;
    int32_t arrowX = 0, arrowY = 0;
    int32_t arrowLength = 0;
    CompassRect text;      // the destination description
    CompassRect distance;  // height difference on the top line, distance on the bottom line
    int32_t fontSize = 0;  // F: the value font is F pixels high
    CompassRect pin;       // the push-pin symbol, right of the ring, bottom on the ring's bottom
};

// Landscape when the view is wider than 1.1 times its height: ring at the right, text at
// the left; otherwise the ring in the middle and the text above it.
CompassLayout ComputeCompassLayout(int32_t width, int32_t height, int32_t drawScale);

// The slow mark of the arrows: on when the slow-arrow option (guidanceOptions 0x80) is set
// and either speed (cm/s) is below the threshold in km/h (bits 8..14).
bool SlowMarkWanted(uint32_t guidanceOptions, int32_t speed, int32_t fixSpeed);
