// The map's scale bar: the longest round length (1, 2 or 5 times a power of ten) of the
// chosen unit that fits a width in pixels. Pure code.
#pragma once

#include <string>

struct ScaleBar {
    int pixels = 0;
    std::wstring label;  // "200 m", "5 km", "500 ft", "2 mi", "1 nm"
};

// distanceUnit as in geo/coord_text.h: 0 metric, 1 imperial, 2 nautical.
ScaleBar ChooseScaleBar(double metresPerPixel, int maxPixels, int distanceUnit);
