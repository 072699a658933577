/*
 * Turns typed text into numbers and forces the four UTM fields into range. Each correction goes
 * into both the text and the value and sets a bit, so the caller knows which fields to show again.
 */
#include "geo/position_entry.h"

#include <climits>
#include <cwctype>

int32_t FieldInteger(const std::wstring &text)
{
    size_t i = 0;
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        value = value * 10 + (text[i] - L'0');
        // Pinned one above the limit, the value can take any number of further digits without
        // overflowing 64 bits, and its negative is exactly INT32_MIN.
        if (value > INT32_MAX)
            value = static_cast<int64_t>(INT32_MAX) + 1;  // saturates below
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

int CorrectUtmFields(UtmFieldTexts &t, UtmFieldValues &v)
{
    // Cutting an overlong text sets no bit by itself.
    for (std::wstring *field : {&t.easting, &t.zone, &t.band, &t.northing})
        if (field->size() > kPositionFieldChars)
            field->resize(kPositionFieldChars);
    int changed = 0;
    v.easting = FieldInteger(t.easting);
    if (v.easting < 0 || v.easting > 900000) {
        v.easting = v.easting < 0 ? 100000 : 900000;
        t.easting = std::to_wstring(v.easting);
        changed |= 1;
    }
    v.zone = FieldInteger(t.zone);
    if (v.zone < 0 || v.zone > 60) {
        v.zone = v.zone < 0 ? 0 : 60;
        t.zone = std::to_wstring(v.zone);
        changed |= 2;
    }
    // An empty band counts as a zero character, which falls below 'C' and becomes 'C'. Lower-case
    // 'c' to 'x' stay as typed, while 'a' becomes 'X'.
    wchar_t band = t.band.empty() ? L'\0' : t.band[0];
    if ((band > L'X' && band < L'c') || band > L'x')
        band = L'X';
    else if (band < L'C')
        band = L'C';
    if (t.band.empty() || band != t.band[0]) {
        t.band = std::wstring(1, band);
        changed |= 4;
    }
    v.band = static_cast<char>(band);
    v.northing = FieldInteger(t.northing);
    if (v.northing < 0 || v.northing > 9999999) {
        v.northing = v.northing < 0 ? 0 : 9999999;
        t.northing = std::to_wstring(v.northing);
        changed |= 8;
    }
    return changed;
}
