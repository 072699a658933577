/*
 * Turns positions in units of 1e-8 radian, heights and distances into display text, and reads
 * typed coordinates back into the same unit. Latitude and longitude share one routine that splits
 * a value into degrees, minutes and seconds. The parser runs a small scanner over the text once
 * per form and takes the first form that matches completely. Distances go through a caller's
 * printf template, which is checked before it reaches the C library. The overloads without a
 * settings or unit argument fetch the current settings on each call and hand them to the others,
 * which depend on their arguments alone.
 */
#include "geo/coord_text.h"

#include <charconv>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

#include "geo/utm.h"

namespace {

constexpr wchar_t kDegree = L'\u00B0';
// One ten-thousandth of kUnitsPerMinute, the finest step that the degrees-and-minutes form prints.
constexpr double kUnitsPerTenThousandthMinute = 2.908882086657216;
constexpr float kMetresPerMile = 1609.344f;  // kept in single precision: 1609.343994140625
constexpr double kMetresPerNauticalMile = 1852.0;

int EffectiveUnit(int unit)
{
    // Values outside the enum, such as 3 from the two-bit option field, end up as nautical.
    return unit == kMetric ? kMetric : unit == kImperial ? kImperial : kNautical;
}

std::wstring Printf(const wchar_t *format, ...)
{
    wchar_t buf[128];
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buf, sizeof buf / sizeof buf[0], format, args);
    va_end(args);
    // vswprintf reports a result that does not fit the 128 characters as a negative number, so
    // such a text comes back empty rather than cut.
    return n < 0 ? std::wstring() : std::wstring(buf, static_cast<size_t>(n));
}

std::wstring FormatAngle(int64_t value, wchar_t positive, wchar_t negative, int precision,
                         const CoordTextSettings &settings)
{
    wchar_t letter = positive;
    if (value < 0) {
        // The value is 64 bits wide, so even the lowest 32-bit number can be negated without
        // overflow.
        value = -value;
        letter = negative;
    }
    // Half a unit is all the rounding there is: the fields are cut, so 59.9999 minutes
    // never carry into the degrees.
    const double x = static_cast<double>(value) + 0.5;
    std::wstring text;
    if (settings.coordinateFormat == kDecimalDegrees) {
        text = Printf(precision < 4 ? L"%.6f" : L"%.7f", x / kUnitsPerDegree);
        text += kDegree;
        text += letter;
        return text;
    }
    // Each field is a whole total less the part that the larger fields already show. For 84648469,
    // which is 48.5 degrees, d is 48, tm is 2910 and m is 2910 - 2880 = 30, while f and s are 0;
    // precision 3 then prints 48°30.000' and the letter.
    const auto d = static_cast<int64_t>(x / kUnitsPerDegree);
    const auto tm = static_cast<int64_t>(x / kUnitsPerMinute);
    const int m = static_cast<int>(tm - 60 * d);
    const int f = static_cast<int>(static_cast<int64_t>(x / kUnitsPerTenThousandthMinute) - 10000 * tm);
    const int s = static_cast<int>(static_cast<int64_t>(x / kUnitsPerSecond) - 60 * tm);
    const int deg = static_cast<int>(d);
    if (settings.coordinateFormat == kDegreesMinutes) {
        // f holds four decimal digits of the minute and the integer division drops the surplus
        // ones, so 5999 prints as 59 at precision 2 and as 599 at precision 3.
        if (precision == 2)
            text = Printf(L"%d\u00B0%2.2d.%2.2d'", deg, m, f / 100);
        else if (precision == 3)
            text = Printf(L"%d\u00B0%2.2d.%3.3d'", deg, m, f / 10);
        else
            text = Printf(L"%d\u00B0%2.2d.%4.4d'", deg, m, f);
    } else {
        text = Printf(L"%d\u00B0%2.2d'%2.2d\"", deg, m, s);
    }
    text += letter;
    return text;
}

// --- the coordinate parser -------------------------------------------------------
//
// The typed text is matched against a few scanf-like templates. The matcher below does
// what the C conversions %lf and %[set] do, on a bounded view: a number skips leading
// white space, a set needs at least one of its characters and takes as many as follow.

constexpr std::wstring_view kDegreeMarks = L" \u00B0dDgG";
// The blank belongs to the marks, so "48 30 N" separates its fields without any degree or minute
// sign.
constexpr std::wstring_view kMinuteMarks = L" mM'";
constexpr std::wstring_view kSecondMarks = L" \"";
// Only S and W make a value negative later on, so O counts like E.
constexpr std::wstring_view kHemispheres = L"EOWNSeowns";

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Reads fields from left to right over a view it does not own, so the text must outlive the
// scanner. A read that fails leaves the position where it was.
class Scanner {
public:
    explicit Scanner(std::wstring_view text) : text_(text) {}

    bool Number(double &out)
    {
        size_t p = pos_;
        while (p < text_.size() && IsBlank(text_[p]))
            ++p;
        const size_t start = p;
        if (p < text_.size() && (text_[p] == L'+' || text_[p] == L'-'))
            ++p;
        // Digits on both sides of the point count together, so "5." and ".5" are numbers, but "."
        // and a lone sign are not.
        size_t digits = 0;
        while (p < text_.size() && IsDigit(text_[p]))
            ++p, ++digits;
        if (p < text_.size() && text_[p] == L'.') {
            ++p;
            while (p < text_.size() && IsDigit(text_[p]))
                ++p, ++digits;
        }
        if (digits == 0)
            return false;
        // An exponent counts only when digits follow; "48.5E" is 48.5 east.
        if (p < text_.size() && (text_[p] == L'e' || text_[p] == L'E')) {
            size_t q = p + 1;
            if (q < text_.size() && (text_[q] == L'+' || text_[q] == L'-'))
                ++q;
            if (q < text_.size() && IsDigit(text_[q])) {
                while (q < text_.size() && IsDigit(text_[q]))
                    ++q;
                p = q;
            }
        }
        out = ToDouble(text_.substr(start, p - start));
        pos_ = p;
        return true;
    }

    // The whole run is consumed but only its first character is reported, so "48.5NS" counts as
    // north.
    bool Set(std::wstring_view set, wchar_t *first = nullptr)
    {
        size_t p = pos_;
        while (p < text_.size() && set.find(text_[p]) != std::wstring_view::npos)
            ++p;
        if (p == pos_)
            return false;
        if (first)
            *first = text_[pos_];
        pos_ = p;
        return true;
    }

private:
    static double ToDouble(std::wstring_view number)
    {
        std::string narrow;
        narrow.reserve(number.size());
        for (wchar_t c : number)
            narrow += static_cast<char>(c);  // only sign, digits, '.', 'e' get here
        const char *begin = narrow.data();
        // from_chars reads '.' as the decimal point in every locale and takes a minus, but it
        // rejects a leading plus sign.
        if (*begin == '+')
            ++begin;
        double value = 0;
        const auto r = std::from_chars(begin, narrow.data() + narrow.size(), value);
        // from_chars leaves the value untouched when the number is out of range, so 1e999 would
        // read as 0 without this second conversion. strtod gives infinity instead, which
        // ParseCoordinate then refuses.
        if (r.ec == std::errc::result_out_of_range)
            return std::strtod(narrow.c_str(), nullptr);  // infinity or a tiny value
        return value;
    }

    std::wstring_view text_;
    size_t pos_ = 0;
};

struct Fields {
    double degrees = 0, minutes = 0, seconds = 0;
    wchar_t hemisphere = 0;
};

// Each returns the number of fields converted before the first mismatch.
int DegreesMinutesHemisphere(std::wstring_view text, Fields &f)
{
    Scanner s(text);
    if (!s.Number(f.degrees)) return 0;
    if (!s.Set(kDegreeMarks)) return 1;
    if (!s.Number(f.minutes)) return 2;
    if (!s.Set(kMinuteMarks)) return 3;
    if (!s.Set(kHemispheres, &f.hemisphere)) return 4;
    // The form ends with the letter; text that follows it is not examined.
    return 5;
}

// A blank is enough as the seconds mark, but one has to be there: "48 30 15 N" gives 7, "48 30
// 15N" stops at 5.
int DegreesMinutesSecondsHemisphere(std::wstring_view text, Fields &f)
{
    Scanner s(text);
    if (!s.Number(f.degrees)) return 0;
    if (!s.Set(kDegreeMarks)) return 1;
    if (!s.Number(f.minutes)) return 2;
    if (!s.Set(kMinuteMarks)) return 3;
    if (!s.Number(f.seconds)) return 4;
    if (!s.Set(kSecondMarks)) return 5;
    if (!s.Set(kHemispheres, &f.hemisphere)) return 6;
    return 7;
}

int DegreesMarkHemisphere(std::wstring_view text, Fields &f)
{
    Scanner s(text);
    if (!s.Number(f.degrees)) return 0;
    if (!s.Set(kDegreeMarks)) return 1;
    if (!s.Set(kHemispheres, &f.hemisphere)) return 2;
    return 3;
}

int DegreesHemisphere(std::wstring_view text, Fields &f)
{
    Scanner s(text);
    if (!s.Number(f.degrees)) return 0;
    if (!s.Set(kHemispheres, &f.hemisphere)) return 1;
    return 2;
}

// Accepts whatever begins with a number, so it has to be tried after the forms with a hemisphere
// letter.
int SignedDegrees(std::wstring_view text, Fields &f)
{
    Scanner s(text);
    return s.Number(f.degrees) ? 1 : 0;
}

}  // namespace

std::wstring FormatLatitude(int32_t latitude, int precision, const CoordTextSettings &settings)
{
    return FormatAngle(latitude, L'N', L'S', precision, settings);
}

std::wstring FormatLongitude(int32_t longitude, int precision, const CoordTextSettings &settings)
{
    // A value beyond half a turn is shifted by one full turn: 400000000 becomes -228318530 and
    // prints as west. Exactly half a turn keeps its sign.
    int64_t v = longitude;
    if (v > kPiUnits)
        v -= kTwoPiUnits;
    else if (v < -kPiUnits)
        v += kTwoPiUnits;
    // The cast stops a letter above 127 from being sign-extended into a different wide character.
    return FormatAngle(v, static_cast<unsigned char>(settings.eastLetter), L'W', precision, settings);
}

std::wstring FormatLatitude(int32_t latitude, int precision)
{
    return FormatLatitude(latitude, precision, CurrentCoordTextSettings());
}

std::wstring FormatLongitude(int32_t longitude, int precision)
{
    return FormatLongitude(longitude, precision, CurrentCoordTextSettings());
}

int32_t ParseCoordinate(std::wstring_view text)
{
    // A C string ends at its first NUL; so does the typed text.
    const size_t nul = text.find(L'\0');
    if (nul != std::wstring_view::npos)
        text = text.substr(0, nul);

    Fields f;
    bool hemisphereRead = true;
    // A form counts only when all its fields were converted. The form without seconds cannot
    // swallow a text that has them, because it wants the letter right after the minute mark.
    if (DegreesMinutesHemisphere(text, f) == 5 || DegreesMinutesSecondsHemisphere(text, f) == 7) {
    } else {
        // The failed attempts may have left minutes or seconds behind, which must not be added to
        // a form that holds degrees only.
        f.minutes = f.seconds = 0;
        if (DegreesMarkHemisphere(text, f) == 3 || DegreesHemisphere(text, f) == 2) {
        } else if (SignedDegrees(text, f) == 1) {
            hemisphereRead = false;
        } else {
            return -1;
        }
    }
    // Minutes and seconds are added whatever the sign of the degrees.
    double value = f.degrees * kUnitsPerDegree + f.minutes * kUnitsPerMinute + f.seconds * kUnitsPerSecond;
    // A typed sign and the letter both apply, so "-10S" is 10 degrees north.
    if (hemisphereRead && (f.hemisphere == L'S' || f.hemisphere == L'W' || f.hemisphere == L's' ||
                           f.hemisphere == L'w'))
        value = -value;
    // Written as a negation so that a NaN, which fails both comparisons, is refused too. The
    // bounds admit what truncation brings back into 32 bits: -2147483648.5 still becomes
    // -2147483648.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return -1;
    // The cast cuts toward zero: "48.5N" is 84648468.72 units and yields 84648468.
    return static_cast<int32_t>(value);
}

// In feet, 100 m prints as 333ft, from 10000 / 30. The product is formed in 64 bits, so no 32-bit
// height overflows.
std::wstring FormatHeight(int32_t metres, const CoordTextSettings &settings)
{
    if (EffectiveUnit(settings.distanceUnit) == kMetric)
        return std::to_wstring(metres) + L"m";
    // One foot counted as 0.30 m, cut toward zero.
    return std::to_wstring(static_cast<int64_t>(metres) * 100 / 30) + L"ft";
}

std::wstring FormatHeight(int32_t metres)
{
    return FormatHeight(metres, CurrentCoordTextSettings());
}

// The result points to a string literal, so it stays valid and is not freed.
const wchar_t *DistanceUnitName(int distanceUnit)
{
    switch (EffectiveUnit(distanceUnit)) {
    case kMetric: return L"km";
    case kImperial: return L"mi";
    default: return L"nm";
    }
}

const wchar_t *DeltaUnitName(int distanceUnit)
{
    switch (EffectiveUnit(distanceUnit)) {
    case kMetric: return L"\u0394km";
    case kImperial: return L"\u0394mi";
    default: return L"\u0394nm";
    }
}

const wchar_t *DistanceUnitName()
{
    return DistanceUnitName(CurrentCoordTextSettings().distanceUnit);
}

const wchar_t *DeltaUnitName()
{
    return DeltaUnitName(CurrentCoordTextSettings().distanceUnit);
}

namespace {

// Widths and precisions beyond this cannot fit the text anyway; printing them would pad
// or compute for seconds before failing.
constexpr size_t kMaxFieldChars = 4096;

// True when `format` holds exactly one conversion and it is for a double, without '*',
// and its width and precision fit a distance text.
bool IsOneDoubleTemplate(const std::wstring &format)
{
    int conversions = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%')
            continue;
        // Step past the percent sign; a second one right behind it is a literal character that
        // takes no argument.
        ++i;
        if (i < format.size() && format[i] == L'%')
            continue;
        // wcschr also finds the terminating NUL, so the extra test keeps a NUL embedded in the
        // template from passing as a flag.
        while (i < format.size() && std::wcschr(L"-+ #0", format[i]) && format[i])
            ++i;
        size_t field = 0;
        for (; i < format.size() && (IsDigit(format[i]) || format[i] == L'.'); ++i) {
            // The point restarts the count, so width and precision are measured separately. The
            // limit is tested after each digit, long before the product could overflow.
            field = format[i] == L'.' ? 0 : field * 10 + static_cast<size_t>(format[i] - L'0');
            if (field > kMaxFieldChars)
                return false;
        }
        if (i < format.size() && format[i] == L'l')
            ++i;
        // Anything but a floating-point conversion ends the check here, including '*', 's' and a
        // template that stops after the percent sign. swprintf would otherwise look for an
        // argument that was not passed.
        if (i >= format.size() || !std::wcschr(L"fFeEgG", format[i]) || !format[i])
            return false;
        ++conversions;
    }
    return conversions == 1;
}

}  // namespace

std::wstring FormatDistance(std::wstring_view format, double metres, const CoordTextSettings &settings)
{
    std::wstring templ(format);
    const int unit = EffectiveUnit(settings.distanceUnit);
    // The unit name goes in before the check, so the check sees the final template. In metric
    // units L" %.3fuu " becomes L" %.3fkm ", and 12345 m prints as " 12.345km ".
    const size_t u = templ.find(L'u');
    if (u != std::wstring::npos)
        templ.replace(u, 2, DistanceUnitName(unit));

    // The conversion rounds once: adding half a metre first would round twice and read
    // one metre long.
    double value;
    if (unit == kMetric)
        value = metres / 1000.0;
    else if (unit == kImperial)
        value = metres / static_cast<double>(kMetresPerMile);
    else
        value = metres / kMetresPerNauticalMile;
    if (!IsOneDoubleTemplate(templ))
        return templ;
    // A huge distance in "%f" needs over 300 digits; grow until it fits.
    std::wstring out(64, L'\0');
    // A failed swprintf does not tell the size it needs, so the buffer goes from 64 to 256, 1024,
    // 4096 and 16384 characters. Failure at the last size returns an empty text, which also ends
    // the loop for an error that more room cannot cure.
    for (;;) {
        const int n = std::swprintf(out.data(), out.size(), templ.c_str(), value);
        if (n >= 0 && static_cast<size_t>(n) < out.size()) {
            // n leaves out the terminator, so the resize drops it along with the unused tail.
            out.resize(static_cast<size_t>(n));
            return out;
        }
        if (out.size() > 4096)
            return std::wstring();
        out.resize(out.size() * 4);
    }
}

std::wstring FormatDistance(std::wstring_view format, double metres)
{
    return FormatDistance(format, metres, CurrentCoordTextSettings());
}

std::wstring FormatUtm(int zone, char band, int32_t easting, int32_t northing)
{
    std::wstring text = std::to_wstring(zone);
    text += static_cast<wchar_t>(static_cast<unsigned char>(band));
    text += L", " + std::to_wstring(easting) + L", " + std::to_wstring(northing);
    return text;
}

std::wstring FormatUtm(const UtmPosition &utm)
{
    return FormatUtm(utm.zone, utm.band, utm.easting, utm.northing);
}

std::wstring FormatUtm(const cUTM &utm)
{
    return FormatUtm(utm.Utm());
}

std::wstring FormatDestinationLine(std::wstring_view label, const GeoPosition &position,
                                   const CoordTextSettings &settings)
{
    // Nothing is put between label and position, so the label has to bring its own trailing blank.
    std::wstring line(label);
    if (settings.utmDisplay) {
        cUTM utm(position.latitude, position.longitude);
        line += FormatUtm(utm);
    } else {
        line += FormatLatitude(position.latitude, 3, settings);
        line += L' ';
        line += FormatLongitude(position.longitude, 3, settings);
    }
    return line;
}
