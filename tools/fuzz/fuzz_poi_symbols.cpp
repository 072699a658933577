// The symbol folder's outside input and the picker's maths: "hotspot.txt" read into a set of
// symbols, the cell layout and key moves for any area and count, and the corrections of
// typed UTM fields.
// fuzz-sources: geo/poi_symbols.cpp geo/position_entry.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "geo/poi_symbols.h"
#include "geo/position_entry.h"

namespace {

// A set of up to eight random names takes an arbitrary text. Applying it may change what a symbol
// holds, but must not add, drop or reorder symbols, so the list size and count are taken before
// the call and compared after it.
void Hotspots(FuzzedDataProvider &in)
{
    PoiSymbolSet set;
    const int names = in.ConsumeIntegralInRange<int>(0, 8);
    for (int i = 0; i < names; ++i)
        set.Insert(in.ConsumeRandomLengthString(40), nullptr);
    const size_t listed = set.Symbols().size();
    const int count = set.count;
    const std::string text = in.ConsumeRandomLengthString(6000);
    const int applied = set.ApplyHotspots(text);
    FUZZ_CHECK(applied >= 0);
    FUZZ_CHECK(set.Symbols().size() == listed);
    FUZZ_CHECK(set.count == count);
    // Strictly below zero, so two names that compare equal fail here just as a wrong order does.
    for (size_t i = 1; i < set.Symbols().size(); ++i)
        FUZZ_CHECK(CompareSymbolNames(set.Symbols()[i - 1].name, set.Symbols()[i].name) < 0);
    int shown = 0;
    // Walks up from index 0 to the first one refused, which must be exactly the count.
    while (set.Shown(shown))
        ++shown;
    FUZZ_CHECK(shown == set.count);
}

// Areas may be negative or zero, and the layout must still offer a column and a row.
void Picker(FuzzedDataProvider &in)
{
    const int width = in.ConsumeIntegralInRange<int>(-100, 5000);
    const int height = in.ConsumeIntegralInRange<int>(-100, 5000);
    const int count = in.ConsumeIntegralInRange<int>(0, 3000);
    const int scale = in.ConsumeIntegralInRange<int>(1, 2);
    const PickerLayout l = ComputePickerLayout(width, height, count, scale);
    FUZZ_CHECK(l.columns >= 1 && l.visibleRows >= 1 && l.rowStep >= 1);
    // With 10 symbols in 3 columns, 3 rows hold only 9, so 4 are needed.
    FUZZ_CHECK(l.rows * l.columns >= count);
    // May start at count, one past the last symbol; the first move must bring it back into range.
    int highlight = in.ConsumeIntegralInRange<int>(0, count);
    int position = ClampScroll(l, in.ConsumeIntegral<int16_t>());
    for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
        const auto key = static_cast<PickerKey>(in.ConsumeIntegralInRange<int>(0, 3));
        MovePickerHighlight(l, count, key, highlight, position);
        if (count > 0)
            FUZZ_CHECK(highlight >= 0 && highlight < count);
        FUZZ_CHECK(position >= 0);
        // A range of 340 allows positions up to 240; a range of 60 gives -40, so only 0 passes.
        FUZZ_CHECK(position <= l.range - 100 || position == 0);
        const int hit = PickerHitTest(l, scale, count, position, in.ConsumeIntegralInRange<int>(-10, 5000),
                                      in.ConsumeIntegralInRange<int>(-10, 5000));
        FUZZ_CHECK(hit >= -1 && hit < count);
    }
}

// Each byte becomes one wide character; where char is signed, bytes from 0x80 up are sign-extended
// to high values.
std::wstring Field(FuzzedDataProvider &in)
{
    const std::string bytes = in.ConsumeRandomLengthString(30);
    return std::wstring(bytes.begin(), bytes.end());
}

void Corrections(FuzzedDataProvider &in)
{
    // Braces evaluate the four calls left to right, so an input replays with the same field texts.
    UtmFieldTexts texts{Field(in), Field(in), Field(in), Field(in)};
    UtmFieldValues values;
    CorrectUtmFields(texts, values);
    FUZZ_CHECK(values.easting >= 0 && values.easting <= 900000);
    FUZZ_CHECK(values.zone >= 0 && values.zone <= 60);
    FUZZ_CHECK(values.northing >= 0 && values.northing <= 9999999);
    FUZZ_CHECK(texts.band.size() >= 1);
    const char b = values.band;
    FUZZ_CHECK((b >= 'C' && b <= 'X') || (b >= 'c' && b <= 'x'));
    // What was written back reads as what was used.
    FUZZ_CHECK(FieldInteger(texts.easting) == values.easting);
    FUZZ_CHECK(FieldInteger(texts.northing) == values.northing);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The provider takes integers from the end of the input: a last byte of 4 gives 4 % 3 = 1, the
    // picker. Empty input gives 0.
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
        Hotspots(in);
        break;
    case 1:
        Picker(in);
        break;
    default:
        Corrections(in);
        break;
    }
    return 0;
}
