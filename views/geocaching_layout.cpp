/*
 * Derives the compass parts from view size and scale in integer arithmetic, and decides separately
 * whether the arrow carries its slow mark.
 */
#include "views/geocaching_layout.h"

CompassLayout ComputeCompassLayout(int32_t W, int32_t H, int32_t drawScale)
{
    CompassLayout l;
    l.landscape = W > H * 11 / 10;
    if (l.landscape) {
        // For 320x240 the ring is {140, 60, 260, 180}, and its centre (200, 120) is the arrow's
        // position.
        l.ring = {W - 3 * H / 4, H / 2 - H / 4, W - H / 4, H / 2 + H / 4};
        l.arrowX = W - H / 2;
        l.arrowY = H / 2;
        l.arrowLength = H * 35 / 100;
        l.text = {0, 0, W - 3 * H / 4 - 10, H};
        l.distance.left = W - H;
        l.distance.right = W;
        l.fontSize = H / 9;
    } else {
        l.ring = {W / 2 - W / 4, H / 2 - W / 4, W / 2 + W / 4, H / 2 + W / 4};
        l.arrowX = W / 2;
        l.arrowY = H / 2;
        l.arrowLength = W * 35 / 100;
        l.text = {0, 0, W, (H - W / 2) / 2};
        l.distance.left = 0;
        l.distance.right = W;
        l.fontSize = (H - W / 2) / 6;
    }
    l.distance.top = H - 2 * l.fontSize;
    l.distance.bottom = H;
    const int32_t symbol = drawScale * 64 / 2;
    // Centres the pin in the strip right of the ring: 240x320 at scale 1 gives 180 + (240 - 32 -
    // 180) / 2 = 194.
    l.pin.left = l.ring.right + (W - symbol - l.ring.right) / 2;
    l.pin.right = l.pin.left + symbol;
    l.pin.bottom = l.ring.bottom;
    l.pin.top = l.pin.bottom - symbol;
    return l;
}

bool SlowMarkWanted(uint32_t guidanceOptions, int32_t speed, int32_t fixSpeed)
{
    if (!(guidanceOptions & 0x80))
        return false;
    const int64_t threshold = (guidanceOptions >> 8) & 0x7F;
    // Truncates, so 100 cm/s counts as 3 km/h; the 64-bit product cannot overflow.
    auto kmh = [](int32_t cms) { return static_cast<int64_t>(cms) * 36 / 1000; };
    return kmh(speed) < threshold || kmh(fixSpeed) < threshold;
}
