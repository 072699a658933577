// The rules of the position-entry screens that need no window: the corrections of typed UTM
// fields and the conversions between the two forms. Pure code: no windows.h.
#pragma once

#include <cstdint>
#include <string>

// Only this much of a field is read.
constexpr size_t kPositionFieldChars = 24;

struct UtmFieldTexts {
    std::wstring easting, zone, band, northing;
};

struct UtmFieldValues {
    int32_t easting = 0;
    int32_t zone = 0;
    char band = 'C';
    int32_t northing = 0;
};

// Corrects the typed UTM fields in place (easting below 0 becomes 100000, above 900000
// 900000; zone into 0..60; northing into 0..9999999; a band letter above 'X' and below 'c',
// or above 'x', becomes 'X', below 'C' becomes 'C'). Returns which fields changed, as bits
// 1 easting, 2 zone, 4 band, 8 northing; `values` receive the corrected numbers.
int CorrectUtmFields(UtmFieldTexts &texts, UtmFieldValues &values);

// The leading integer of a field as the C library's atoi reads it (0 when there is none).
int32_t FieldInteger(const std::wstring &text);
