/*
 * Chooses a unit, then a power of ten, then a factor of 5, 2 or 1, and converts the length back to
 * pixels for drawing.
 */
#include "maps/scale_bar.h"

#include <cmath>
#include <cwchar>

namespace {

struct Unit {
    const wchar_t *small;
    double smallMetres;
    const wchar_t *large;
    double largeMetres;
};

constexpr Unit kUnits[] = {
    {L"m", 1.0, L"km", 1000.0},
    {L"ft", 0.3048, L"mi", 1609.344},
    {L"ft", 0.3048, L"nm", 1852.0},
};

}  // namespace

ScaleBar ChooseScaleBar(double metresPerPixel, int maxPixels, int distanceUnit)
{
    ScaleBar bar;
    // Written as a negation so that NaN is refused too; the result then has no width and no label.
    if (!(metresPerPixel > 0.0) || maxPixels <= 0)
        return bar;
    const Unit &unit = kUnits[distanceUnit >= 0 && distanceUnit <= 2 ? distanceUnit : 0];
    const double maxMetres = metresPerPixel * maxPixels;
    // The large unit once a whole one fits.
    const bool large = maxMetres >= unit.largeMetres;
    const double unitMetres = large ? unit.largeMetres : unit.smallMetres;
    const double most = maxMetres / unitMetres;
    double step = std::pow(10.0, std::floor(std::log10(most)));
    // Largest factor first: 3 m per pixel over 100 pixels gives most 300 and step 100; 500 is too
    // long, 200 fits and takes 67 pixels.
    for (double f : {5.0, 2.0, 1.0})
        if (f * step <= most) {
            step *= f;
            break;
        }
    bar.pixels = static_cast<int>(std::lround(step * unitMetres / metresPerPixel));
    wchar_t text[48];
    if (step >= 1.0)
        std::swprintf(text, 48, L"%.0f %ls", step, large ? unit.large : unit.small);
    else
        std::swprintf(text, 48, L"%g %ls", step, large ? unit.large : unit.small);
    bar.label = text;
    return bar;
}
