/*
 * Checks that positions, heights and distances become the exact text a user sees, and that typed
 * coordinate text becomes a position again. Many cases sit in tables, and a loop runs the rows and
 * puts the row's name or value in the failure message. Up to the last test, whatever settings a
 * formatter needs are passed in by the test itself. The last test instead writes the global option
 * words and the language record, which a fixture saves before it and puts back after it.
 * Formatting and parsing meet in a round trip that must return the starting value, within the
 * digits printed.
 */
#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "base/app_state.h"
#include "base/language.h"
#include "geo/coord_text.h"
#include "geo/utm.h"

namespace {

// A unit is 1e-8 radian, so a degree is pi * 1e8 / 180 units. 180 degrees come to about
// 314159265.36 units, which no whole value hits exactly.
constexpr double kDeg = 1745329.2519943295;
constexpr double kMin = 29088.820866572158;

// The cast cuts toward zero: 48.5 degrees are 84648468.72 units and become 84648468. Degrees and
// minutes are simply added, so a southern or western position is written as -Units(12, 30);
// Units(-12, 30) would mean -11.5 degrees. Stay within about 1230.4 degrees, because converting a
// larger value to int32_t is undefined.
int32_t Units(double degrees, double minutes = 0)
{
    return static_cast<int32_t>(degrees * kDeg + minutes * kMin);
}

// Fills in the settings explicitly, so a result cannot depend on the program's current options.
// Format and unit are plain ints, which lets a case pass a number such as 3 that has no named
// constant here.
CoordTextSettings Settings(int format, int unit = kMetric, char east = 'E', bool utm = false)
{
    CoordTextSettings s;
    s.coordinateFormat = format;
    s.distanceUnit = unit;
    s.eastLetter = east;
    s.utmDisplay = utm;
    return s;
}

struct AngleCase {
    const char *name;
    // Picks the formatter, and with it the hemisphere letters and the wrap at 180 degrees.
    // Longitude 314159266 lies just past 180 and reads 179°59.999'W, while a latitude is printed
    // as it stands, even at 1230 degrees.
    bool longitude;
    // The expected texts fit a magnitude taken half a unit larger before printing. 314159265 units
    // are 179.9999998 degrees and would cut to 179°59.999', but 314159265.5 units lie past 180
    // degrees and give 180°00.000'.
    int32_t value;
    int format;
    // Counts the decimals of the minutes. Whole seconds are printed without regard to it, and
    // decimal degrees get six decimals at precision 3 and seven at 4.
    int precision;
    const wchar_t *text;
};

// Minutes are given with a trailing 5 in the next digit so that the whole units the
// position is stored in cannot move the last printed digit.
const AngleCase kAngles[] = {
    {"minutes, precision 3", false, Units(48, 30.12345), kDegreesMinutes, 3, L"48°30.123'N"},
    {"minutes, precision 4", false, Units(48, 30.12345), kDegreesMinutes, 4, L"48°30.1234'N"},
    {"minutes, precision 2 cuts", false, Units(48, 30.12995), kDegreesMinutes, 2, L"48°30.12'N"},
    {"precision 3 cuts as well", false, Units(48, 30.12995), kDegreesMinutes, 3, L"48°30.129'N"},
    {"no carry into the degrees", false, Units(48, 59.99995), kDegreesMinutes, 3, L"48°59.999'N"},
    {"one-digit minutes padded", false, Units(5, 3.00005), kDegreesMinutes, 3, L"5°03.000'N"},
    {"latitude 0 is north", false, 0, kDegreesMinutes, 3, L"0°00.000'N"},
    {"south", false, -Units(33, 52.5), kDegreesMinutes, 3, L"33°52.500'S"},
    {"seconds", false, Units(48, 30.5083), kDegreesMinutesSeconds, 3, L"48°30'30\"N"},
    {"format 3 is seconds too", false, Units(48, 30.5083), 3, 3, L"48°30'30\"N"},
    {"decimal degrees below precision 4", false, Units(48.5000003), kDecimalDegrees, 3, L"48.500000°N"},
    // 84648469.5 units are 48.50000045 degrees
    {"decimal degrees at precision 4", false, -84648469, kDecimalDegrees, 4, L"48.5000004°S"},
    {"longitude 0 is east", true, 0, kDegreesMinutes, 3, L"0°00.000'E"},
    {"west", true, -Units(12, 12.34565), kDegreesMinutes, 4, L"12°12.3456'W"},
    {"just past 180 east is west", true, 314159266, kDegreesMinutes, 3, L"179°59.999'W"},
    {"just past 180 west is east", true, -314159266, kDegreesMinutes, 3, L"179°59.999'E"},
    {"180 east itself", true, 314159265, kDegreesMinutes, 3, L"180°00.000'E"},
    {"longitude seconds", true, Units(12, 12.5667), kDegreesMinutesSeconds, 3, L"12°12'34\"E"},
    {"longitude decimal", true, 21159424, kDecimalDegrees, 4, L"12.1234572°E"},
    {"lowest 32-bit value", false, INT32_MIN, kDegreesMinutes, 3, L"1230°25.049'S"},
};

// Minutes are cut, not rounded: 59.99995 reads 59.999, so it cannot turn into 60.000 under an
// unchanged degree number.
TEST(CoordinateText, LatitudeAndLongitude)
{
    for (const AngleCase &c : kAngles) {
        const CoordTextSettings s = Settings(c.format);
        const std::wstring text = c.longitude ? FormatLongitude(c.value, c.precision, s)
                                              : FormatLatitude(c.value, c.precision, s);
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(CoordinateText, EastLetterComesFromTheLanguage)
{
    // The setting replaces the letter for east alone; a negative longitude still ends in W.
    EXPECT_EQ(FormatLongitude(Units(12, 12.34565), 3, Settings(kDegreesMinutes, kMetric, 'O')), L"12°12.345'O");
    EXPECT_EQ(FormatLongitude(-Units(12, 12.34565), 3, Settings(kDegreesMinutes, kMetric, 'O')), L"12°12.345'W");
}

// --- parsing -----------------------------------------------------------------------

struct ParseCase {
    const char *name;
    const wchar_t *text;
    double degrees;  // expected value in degrees
};

// A leading minus belongs to the degrees, minutes are then added, and the hemisphere letter flips
// the sum. So -12°30.0'W is -12 + 0.5 = -11.5, and W turns it into 11.5. Minutes and seconds count
// when something follows them, be it a mark, a blank or a letter; at the very end of the text they
// are dropped, so 48°30 reads as 48.
const ParseCase kParses[] = {
    {"degrees and decimal minutes", L"48°30.5'N", 48.5083333333},
    {"degrees, minutes, seconds, south", L"48°30'30\"S", -48.5083333333},
    {"decimal degrees with d", L"48.5dN", 48.5},
    {"decimal degrees with hemisphere", L"48.5N", 48.5},
    {"signed decimal degrees", L"-48.5", -48.5},
    {"minus and S cancel", L"-48.5S", 48.5},
    {"minus and W cancel", L"-12°30.0'W", 11.5},
    {"minutes added to negative degrees", L"-48°30.0'N", -47.5},
    {"help example 1", L"12°12.3456'E", 12.20576},
    {"help example 2, O for east", L"12°12'34\"O", 12.2094444444},
    {"help example 3", L"12.1234567dO", 12.1234567},
    {"blanks as separators", L"48 30.5 W", -48.5083333333},
    {"letters as separators", L"48g30m N", 48.5},
    {"D and M", L"48D30MS", -48.5},
    {"blanks around", L"  48 ° 30.5 ' N", 48.5083333333},
    {"blank before hemisphere", L"48.5 s", -48.5},
    {"lower-case west", L"8.25w", -8.25},
    {"E after a number is east", L"48.5E", 48.5},
    {"e after a number is east", L"48.5e", 48.5},
    {"exponent", L"1.5e1N", 15.0},
    {"plus sign", L"+48.5N", 48.5},
    {"leading point", L".5N", 0.5},
    {"trailing point", L"48.N", 48.0},
    {"first hemisphere letter counts", L"48.5SN", -48.5},
    {"a hemisphere word and trailing text", L"48.5 north-east", 48.5},
    {"degree sign alone", L"48°", 48.0},
    {"minutes without a mark are dropped", L"48°30", 48.0},
    {"seconds without a mark are dropped", L"48°30'15", 48.0},
};

TEST(ParseCoordinate, Templates)
{
    for (const ParseCase &c : kParses) {
        const int32_t v = ParseCoordinate(c.text);
        // The tolerance of 1e-6 degrees admits an error of one unit but not of two.
        EXPECT_NEAR(v / kDeg, c.degrees, 1e-6) << c.name;  // one unit is 5.7e-7 degrees
    }
}

// The limit on size is that of int32_t, not of the globe. 2000 degrees would need about 3490658504
// units, and -1231 degrees about -2148500309, just below the lowest value of -2147483648.
TEST(ParseCoordinate, BadTextGivesMinusOne)
{
    // Length alone must not decide the outcome. The nines fail because their number does not fit,
    // the blanks because they hold no number, yet 48 followed by 100000 degree signs is still 48.
    const std::wstring longDigits(100000, L'9');
    const std::wstring longBlanks(100000, L' ');
    const std::wstring longSeparators = L"48" + std::wstring(100000, L'°');
    const struct {
        const char *name;
        std::wstring text;
    } cases[] = {
        {"empty", L""},
        {"blanks", L"   "},
        {"letters", L"abc"},
        {"hemisphere first", L"N48.5"},
        {"degree sign", L"°"},
        {"sign only", L"-"},
        {"point only", L"."},
        {"exponent only", L"e5"},
        {"beyond 32 bits", L"2000"},
        {"beyond 32 bits south", L"-1231"},
        {"infinite", L"1e400N"},
        {"very many digits", longDigits},
        {"very many blanks", longBlanks},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseCoordinate(c.text), -1) << c.name;
    // Long but well-formed text still parses.
    EXPECT_EQ(ParseCoordinate(longSeparators), Units(48)) << "many degree signs";
}

TEST(ParseCoordinate, ReadsOnlyTheGivenText)
{
    // No terminator after the view: the hemisphere beyond it must not be seen.
    const wchar_t buffer[] = {L'4', L'8', L'.', L'5', L'S'};
    // Four characters end just before the S, so the result is north; the next line takes in the S
    // and the sign flips.
    EXPECT_EQ(ParseCoordinate(std::wstring_view(buffer, 4)), Units(48.5));
    EXPECT_EQ(ParseCoordinate(std::wstring_view(buffer, 5)), -Units(48.5));
    EXPECT_EQ(ParseCoordinate(std::wstring_view(buffer, 0)), -1);
    // Every cut of a full text (the half-typed forms) reads the same through a view into
    // the longer buffer as from a copy that ends there.
    const std::wstring full = L"-48°30'30.5\"S 12°12.5'W";
    // The bound is inclusive, so both the empty text and the full text are compared. The copy has
    // a terminator at the cut while the view runs on into the rest of the buffer, so reading past
    // the view's end could make the two results differ.
    for (size_t n = 0; n <= full.size(); ++n) {
        const std::wstring_view cut(full.data(), n);
        EXPECT_EQ(ParseCoordinate(cut), ParseCoordinate(std::wstring(cut))) << n;
    }
    // Text after a NUL is not part of what was typed.
    EXPECT_EQ(ParseCoordinate(std::wstring_view(L"48.5\0S", 6)), Units(48.5));
}

TEST(ParseCoordinate, FormattedTextReadsBack)
{
    // Every format the program writes is one the parser reads, to the printed digits.
    const int32_t values[] = {Units(48, 30.1234), -Units(12, 12.3456), Units(0.25), -Units(179, 59.99)};
    for (int format : {kDegreesMinutes, kDegreesMinutesSeconds, kDecimalDegrees}) {
        for (int32_t v : values) {
            // Halving keeps the latitude within 90 degrees: 179°59.99' becomes about 89°59.995'.
            const std::wstring lat = FormatLatitude(v / 2, 4, Settings(format));
            // Writing O for east makes the parser prove that it takes that letter as well as E.
            const std::wstring lon = FormatLongitude(v, 4, Settings(format, kMetric, 'O'));
            // Cut digits can lose nearly a whole step. A second is about 484.8 units and 0.0001
            // minutes are about 2.9, so 486 and 4 leave a little room for the units themselves
            // being whole.
            const double tolerance = format == kDegreesMinutesSeconds ? 486 : 4;  // a second or a printed digit
            EXPECT_NEAR(ParseCoordinate(lat), v / 2, tolerance) << format << ": " << std::string(lat.begin(), lat.end());
            EXPECT_NEAR(ParseCoordinate(lon), v, tolerance) << format << ": " << std::string(lon.begin(), lon.end());
        }
    }
}

// --- heights and distances -----------------------------------------------------------

TEST(CoordinateText, Heights)
{
    // Feet are metres divided by 0.30, with the fraction cut: 100 / 0.30 = 333.3 gives 333, and
    // -33.3 gives -33. The largest height comes to 7158278823 feet, more than 32 bits hold, so the
    // division must not end in an int32_t.
    const struct {
        const char *name;
        int unit;
        int32_t metres;
        const wchar_t *text;
    } cases[] = {
        {"metric", kMetric, 1234, L"1234m"},
        {"metric negative", kMetric, -10, L"-10m"},
        {"imperial, 0.30 m a foot", kImperial, 100, L"333ft"},
        {"imperial negative cut toward zero", kImperial, -10, L"-33ft"},
        {"nautical uses feet", kNautical, 3, L"10ft"},
        {"unit 3 uses feet", 3, 3, L"10ft"},
        {"large height does not overflow", kImperial, 2147483647, L"7158278823ft"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatHeight(c.metres, Settings(kDegreesMinutes, c.unit)), c.text) << c.name;
}

TEST(CoordinateText, UnitNames)
{
    // Unit value 3 has no name of its own and must share the nautical texts, just as it does for
    // heights and distances.
    const struct {
        int unit;
        const wchar_t *name, *delta;
    } cases[] = {
        {kMetric, L"km", L"\u0394km"},
        {kImperial, L"mi", L"\u0394mi"},
        {kNautical, L"nm", L"\u0394nm"},
        {3, L"nm", L"\u0394nm"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(DistanceUnitName(c.unit), c.name) << c.unit;
        EXPECT_STREQ(DeltaUnitName(c.unit), c.delta) << c.unit;
    }
}

TEST(CoordinateText, Distances)
{
    // The template comes from outside the formatter, so it is checked before it is used for
    // printing. A row with a wrong conversion, two conversions or a huge width keeps its percent
    // text unchanged, and the u's still become the unit: "%s uu" gives "%s km".
    const struct {
        const char *name;
        const wchar_t *format;
        int unit;
        double metres;
        const wchar_t *text;
    } cases[] = {
        {"rounded once", L"%.1fuu", kMetric, 1499.9, L"1.5km"},
        {"just under the half", L"%.1fuu", kMetric, 1449.4, L"1.4km"},
        {"blanks kept", L" %.3fuu ", kMetric, 1234.4, L" 1.234km "},
        {"unit after a blank", L" %.3f uu ", kMetric, 123.4, L" 0.123 km "},
        {"miles with the single-precision factor", L"%.6fuu", kImperial, 1609344.0, L"1000.000004mi"},
        {"nautical miles", L" %.3fuu ", kNautical, 1852.0, L" 1.000nm "},
        {"unit 3 is nautical", L"%.2fuu", 3, 926.0, L"0.50nm"},
        {"no u, no unit", L"%.2f", kMetric, 1000.0, L"1.00"},
        {"u at the end", L"%.1fu", kMetric, 2000.0, L"2.0km"},
        {"a template for something else is not printed", L"%s uu", kMetric, 1.0, L"%s km"},
        {"two conversions are not printed", L"%f %fuu", kMetric, 1.0, L"%f %fkm"},
        {"a width beyond any text is not printed", L"%777777772guu", kMetric, 1.0, L"%777777772gkm"},
        {"a precision beyond any text is not printed", L"%.999999999fuu", kMetric, 1.0, L"%.999999999fkm"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDistance(c.format, c.metres, Settings(kDegreesMinutes, c.unit)), c.text) << c.name;

    // Whole metres as the compass and the info bar show them: each reads its own metre.
    const struct {
        double metres;
        const wchar_t *text;
    } metres[] = {{50, L" 0.050 km "},   {999, L" 0.999 km "},  {1234, L" 1.234 km "},
                  {1235, L" 1.235 km "}, {2345, L" 2.345 km "}, {9999, L" 9.999 km "}};
    for (const auto &m : metres)
        EXPECT_EQ(FormatDistance(L" %.3f uu ", m.metres, Settings(kDegreesMinutes, kMetric)), m.text) << m.metres;
    int high = 0;
    for (int m = 0; m < 10000; ++m) {
        const std::wstring text = FormatDistance(L"%.3fuu", m, Settings(kDegreesMinutes, kMetric));
        // wcstod stops at the unit name, so the text goes straight in. The half metre of margin
        // absorbs floating-point error from scaling kilometres back to metres; a reading one metre
        // too long still exceeds it.
        high += std::wcstod(text.c_str(), nullptr) * 1000 > m + 0.5;
    }
    EXPECT_EQ(high, 0) << "distances read one metre long";

    const std::wstring huge = FormatDistance(L"%.1fuu", 1e300, Settings(kDegreesMinutes));
    // 1e300 m is 1e297 km, a number of about 298 digits, so a result held in a short fixed buffer
    // would fail here.
    EXPECT_GT(huge.size(), 297u);
    EXPECT_EQ(huge.substr(huge.size() - 4), L".0km");
    const std::wstring widest = FormatDistance(L"%4096.1fuu", 1000.0, Settings(kDegreesMinutes));
    // The width covers the number but not the unit: 4093 blanks and the three characters of 1.0
    // make 4096, and km follows.
    EXPECT_EQ(widest, std::wstring(4093, L' ') + L"1.0km");
}

// --- UTM text and the destination line ------------------------------------------------

TEST(CoordinateText, UtmText)
{
    EXPECT_EQ(FormatUtm(32, 'U', 690123, 5334567), L"32U, 690123, 5334567");
    EXPECT_EQ(FormatUtm(UtmPosition{1, '*', 500000, 9999999}), L"1*, 500000, 9999999");
    // From a conversion: GeoConvert gives 33n 300554.931 5375396.384 for 48.5 N 12.3 E.
    cUTM utm(Units(48.5), Units(12.3));
    // Metres are rounded to the nearest here, unlike the minutes of an angle, which are cut:
    // 300554.931 becomes 300555.
    EXPECT_EQ(FormatUtm(utm), L"33U, 300555, 5375396");
}

TEST(CoordinateText, DestinationLine)
{
    const GeoPosition origin{0, 0};
    const GeoPosition munich{Units(48.5), Units(12.3)};
    EXPECT_EQ(FormatDestinationLine(L"Dest: ", origin, Settings(kDegreesMinutes)), L"Dest: 0°00.000'N 0°00.000'E");
    // Decimal degrees are rounded. Units(48.5) lies slightly below 48.5, at 48.4999996, so cutting
    // after six decimals would show 48.499999.
    EXPECT_EQ(FormatDestinationLine(L"Ziel: ", munich, Settings(kDecimalDegrees, kMetric, 'O')),
              L"Ziel: 48.500000°N 12.300000°O");
    // UTM display overrides the coordinate format, which is still set to degrees and minutes.
    EXPECT_EQ(FormatDestinationLine(L"Dest: ", munich, Settings(kDegreesMinutes, kMetric, 'E', true)),
              L"Dest: 33U, 300555, 5375396");
}

// --- the settings as the option words hold them -----------------------------------------

class CurrentSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedFlags_ = GetAppState().viewFlags;
        savedOptions_ = GetAppState().displayOptions;
        savedLetter_ = LanguageRecord().eastLetter;
    }
    // Runs even when an ASSERT ends the test body early, so later tests in the same process find
    // the options as they were.
    void TearDown() override
    {
        GetAppState().viewFlags = savedFlags_;
        GetAppState().displayOptions = savedOptions_;
        LanguageRecord().eastLetter = savedLetter_;
    }

private:
    uint32_t savedFlags_ = 0, savedOptions_ = 0;
    char savedLetter_ = 'E';
};

TEST_F(CurrentSettings, ReadFromOptionWordsAndLanguage)
{
    AppState &state = GetAppState();
    // Neighbouring bits set as well, so a wrong mask shows.
    state.viewFlags = (2u << 20) | 0x800400;
    // The unit is a two-bit field at bit 14. Bits 13, 16 and 17 are set around it, so a mask that
    // is one bit too wide or shifted reads something other than 1, imperial.
    state.displayOptions = (1u << 14) | 0x30000 | 0x2000;
    LanguageRecord().eastLetter = 'O';
    EXPECT_EQ(FormatLongitude(Units(12.50000003), 3), L"12.500000°O");
    EXPECT_EQ(FormatLatitude(-21816616, 4), L"12.5000005°S");
    EXPECT_EQ(FormatHeight(-10), L"-33ft");
    EXPECT_STREQ(DistanceUnitName(), L"mi");
    EXPECT_STREQ(DeltaUnitName(), L"\u0394mi");
    EXPECT_EQ(FormatDistance(L"%.3fuu", 1609.344), L"1.000mi");

    // The format is a two-bit field at bit 20, now holding 1 for seconds. Bit 22 is set directly
    // above it, where the first round had bit 23.
    state.viewFlags = (1u << 20) | 0x400000;
    state.displayOptions = (2u << 14) | kUtmDisplay;
    EXPECT_EQ(FormatLatitude(Units(48, 30.5083), 3), L"48°30'30\"N");
    EXPECT_STREQ(DistanceUnitName(), L"nm");
    // This overload takes no label, so the comparison covers just the end of the line.
    const std::wstring line = FormatDestinationLine(GeoPosition{Units(48.5), Units(12.3)});
    const std::wstring utm = L"33U, 300555, 5375396";
    // Must stop the test on failure: with a shorter line the unsigned subtraction below would
    // wrap, and substr would throw.
    ASSERT_GE(line.size(), utm.size());
    EXPECT_EQ(line.substr(line.size() - utm.size()), utm);

    // With both words at zero the result is degrees and minutes, and kilometres.
    state.viewFlags = 0;
    state.displayOptions = 0;
    LanguageRecord().eastLetter = 'E';
    EXPECT_EQ(FormatLongitude(Units(12, 12.34565), 3), L"12°12.345'E");
    EXPECT_STREQ(DistanceUnitName(), L"km");
}

}  // namespace
