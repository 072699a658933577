// Typed coordinates: ParseCoordinate on arbitrary text, then every text form of what it
// returns, which must parse back to the same position within the precision shown. Also
// the distance template check and the destination line, UTM included.
// fuzz-sources: geo/coord_text.cpp geo/utm.cpp geo/ellipsoid.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "geo/coord_text.h"

// The program takes these from the option words; natively there are none.
CoordTextSettings CurrentCoordTextSettings()
{
    return {};
}

namespace {

// Latin-1 reaches the degree sign and every mark with one byte; UTF-16 the rest.
std::wstring Text(FuzzedDataProvider &in, bool wide, size_t maxChars)
{
    const size_t chars = in.ConsumeIntegralInRange<size_t>(0, maxChars);
    const std::vector<uint8_t> b = in.ConsumeBytes<uint8_t>(wide ? 2 * chars : chars);
    std::wstring t;
    for (size_t i = 0; i + (wide ? 1 : 0) < b.size(); i += wide ? 2 : 1)
        t += static_cast<wchar_t>(wide ? b[i] | (b[i + 1] << 8) : b[i]);
    return t;
}

int64_t Wrapped(int64_t longitude)
{
    if (longitude > kPiUnits)
        return longitude - kTwoPiUnits;
    if (longitude < -kPiUnits)
        return longitude + kTwoPiUnits;
    return longitude;
}

// The largest error of a text form, in units: what its last digit leaves out, the half
// unit of rounding and the cut of the parser.
int64_t Tolerance(int format, int precision)
{
    switch (format) {
    case kDegreesMinutes:
        return precision == 2 ? 292 : precision == 3 ? 31 : 5;
    case kDecimalDegrees:
        return precision < 4 ? 3 : 2;
    default:
        return 487;
    }
}

void CheckRoundTrip(int32_t value, bool latitude, int format, int precision, char east)
{
    CoordTextSettings s;
    s.coordinateFormat = format;
    s.eastLetter = east;
    const std::wstring text = latitude ? FormatLatitude(value, precision, s) : FormatLongitude(value, precision, s);
    FUZZ_CHECK(!text.empty());
    // The fields are cut, never carried: minutes and seconds stay below 60.
    if (format != kDecimalDegrees) {
        const size_t degree = text.find(L'\u00B0');
        FUZZ_CHECK(degree != std::wstring::npos && degree + 3 < text.size());
        const long minutes = std::wcstol(text.c_str() + degree + 1, nullptr, 10);
        FUZZ_CHECK(minutes >= 0 && minutes < 60);
        if (format != kDegreesMinutes) {
            const size_t mark = text.find(L'\'');
            FUZZ_CHECK(mark != std::wstring::npos);
            const long seconds = std::wcstol(text.c_str() + mark + 1, nullptr, 10);
            FUZZ_CHECK(seconds >= 0 && seconds < 60);
        }
    }
    const int64_t expected = latitude ? value : Wrapped(value);
    const int32_t back = ParseCoordinate(text);
    if (back == -1 && expected >= -Tolerance(format, precision) && expected <= 0)
        return;  // -1 is also the "no match" answer
    if (std::llabs(back - expected) > Tolerance(format, precision)) {
        std::fprintf(stderr, "value %d (%s, format %d, precision %d) shown as \"%ls\" reads back as %d\n", value,
                     latitude ? "latitude" : "longitude", format, precision, text.c_str(), back);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const uint8_t mode = in.ConsumeIntegral<uint8_t>();
    const std::wstring typed = Text(in, mode & 1, 64);
    const int32_t value = ParseCoordinate(typed);

    for (int format = 0; format < 4; ++format) {
        for (int precision = 2; precision <= 4; ++precision) {
            CheckRoundTrip(value, true, format, precision, 'N');
            CheckRoundTrip(value, false, format, precision, (mode & 2) ? 'O' : 'E');
        }
    }

    CoordTextSettings s;
    s.utmDisplay = mode & 4;
    s.coordinateFormat = (mode >> 3) & 3;
    s.distanceUnit = (mode >> 5) & 3;
    s.eastLetter = static_cast<char>(in.ConsumeIntegral<uint8_t>());
    const int32_t other = in.ConsumeIntegral<int32_t>();
    GeoPosition position{value, other};
    if (mode & 0x80)
        position = {other, value};
    const std::wstring line = FormatDestinationLine(L"Dest: ", position, s);
    FUZZ_CHECK(line.compare(0, 6, L"Dest: ") == 0 && line.size() > 6);
    FUZZ_CHECK(!FormatHeight(value, s).empty());

    // Distance templates come from the string tables of both languages.
    const std::wstring templ = Text(in, mode & 1, 24);
    const double metres = in.ConsumeFloatingPoint<double>();
    const std::wstring distance = FormatDistance(templ, metres, s);
    FUZZ_CHECK(distance.size() <= 16384);
    return 0;
}
