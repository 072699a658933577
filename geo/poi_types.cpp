/*
 * Looks up point-type names by binary search in a constant table whose order is checked at compile
 * time. Callers get pointers into static storage, which they must not free.
 */
#include "geo/poi_types.h"

#include <algorithm>

namespace {

constexpr PointType kPointTypes[] = {
    {512, "Tanken"},
    {513, "Werkstatt"},
    {514, "Telefon"},
    {515, "change"},
    {516, "Bank"},
    {517, "shop"},
    {518, "Essen"},
    {519, "WC"},
    {520, "Rastplatz"},
    {521, "Text"},
    {522, "Bild"},
    {523, "Post"},
    {524, "Aussichtspunkt"},
    {525, "Flugplatz"},
    {526, "Hotel"},
    {527, "Youth Hostel"},
    {528, "BB"},
    {529, "camping"},
    {530, "Meer"},
    {531, "Berg"},
    {532, "Schloss"},
    {533, "Schwimmen"},
    {534, "Fluss"},
    {535, "Datemark"},
    {536, "crossing"},
    {537, "outdoor"},
    {768, "Summit"},
    {769, "Pass"},
    {770, "Hut"},
    {771, "Forking"},
    {772, "Dive Site"},
    {773, "Reef"},
    {774, "Island"},
    {775, "Harbour"},
};

constexpr bool Ascending()
{
    // The comparison of neighbours is >= and not >, so a repeated code fails the build as well as
    // a misplaced one.
    for (size_t i = 1; i < std::size(kPointTypes); ++i)
        if (kPointTypes[i - 1].code >= kPointTypes[i].code)
            return false;
    return true;
}
static_assert(Ascending(), "the lookup below needs the rows in ascending order, each code once");

}  // namespace

std::span<const PointType> PointTypes()
{
    return kPointTypes;
}

const char *TypeName(uint32_t code)
{
    const auto *end = std::end(kPointTypes);
    const auto *it = std::lower_bound(std::begin(kPointTypes), end, code,
                                      [](const PointType &row, uint32_t c) { return row.code < c; });
    // lower_bound stops at the first code that is not smaller: 600 lands on the row of 768, so
    // equality must be tested, and 4095 lands on end, which must not be dereferenced.
    return it != end && it->code == code ? it->name : nullptr;
}
