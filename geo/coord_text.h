// Texts of positions, heights and distances, and the parser for typed coordinates.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "geo/geo_position.h"

class cUTM;

// Where the settings live in the option words of AppState.
constexpr int kCoordFormatShift = 20;                // viewFlags bits 20..21
constexpr uint32_t kCoordFormatMask = 3u << kCoordFormatShift;
constexpr int kDistanceUnitShift = 14;               // displayOptions bits 14..15
constexpr uint32_t kDistanceUnitMask = 3u << kDistanceUnitShift;
constexpr uint32_t kUtmDisplay = 0x4000000;          // displayOptions

enum CoordinateFormat { kDegreesMinutes = 0, kDegreesMinutesSeconds = 1, kDecimalDegrees = 2 };
enum DistanceUnit { kMetric = 0, kImperial = 1, kNautical = 2 };

struct CoordTextSettings {
    int coordinateFormat = kDegreesMinutes;  // 3 behaves like 1
    int distanceUnit = kMetric;              // 3 behaves like 2
    bool utmDisplay = false;
    char eastLetter = 'E';
};

// The settings of the option words and the language record right now.
CoordTextSettings CurrentCoordTextSettings();

// Precision 2, 3 or 4 (digits of the minutes; decimal degrees get 6 digits below 4, else 7).
std::wstring FormatLatitude(int32_t latitude, int precision, const CoordTextSettings &settings);
std::wstring FormatLongitude(int32_t longitude, int precision, const CoordTextSettings &settings);
std::wstring FormatLatitude(int32_t latitude, int precision);
std::wstring FormatLongitude(int32_t longitude, int precision);

// A latitude or longitude as typed by the user, in 1e-8 radian; -1 when no form matches
// (which is also the position one unit south or west of zero) and when the value does
// not fit 32 bits.
int32_t ParseCoordinate(std::wstring_view text);

// Height in whole metres: "123m", or feet for the imperial and nautical units.
std::wstring FormatHeight(int32_t metres, const CoordTextSettings &settings);
std::wstring FormatHeight(int32_t metres);

// "km", "mi", "nm" and the same with a leading delta for distance differences.
const wchar_t *DistanceUnitName(int distanceUnit);
const wchar_t *DeltaUnitName(int distanceUnit);
const wchar_t *DistanceUnitName();
const wchar_t *DeltaUnitName();

// `format` is a printf template for one double, e.g. L" %.3fuu "; the two characters at
// its first 'u' become the unit name. A template with any other conversion is returned
// with only the unit filled in.
std::wstring FormatDistance(std::wstring_view format, double metres, const CoordTextSettings &settings);
std::wstring FormatDistance(std::wstring_view format, double metres);

// "32U, 690123, 5334567".
std::wstring FormatUtm(int zone, char band, int32_t easting, int32_t northing);
std::wstring FormatUtm(const UtmPosition &utm);
std::wstring FormatUtm(const cUTM &utm);

// The destination line of the guidance: the label followed by the UTM text when the UTM
// display is on, else by latitude and longitude (precision 3) with one blank between.
std::wstring FormatDestinationLine(std::wstring_view label, const GeoPosition &position,
                                   const CoordTextSettings &settings);
// The same with the label of the string table ("Dest: ") and the current settings.
std::wstring FormatDestinationLine(const GeoPosition &position);
