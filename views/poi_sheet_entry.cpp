/*
 * Keeps the opener in a function-local static, built on first use, so installing it works even
 * during static initialisation.
 */
#include "views/poi_sheet_entry.h"

#include <utility>

namespace {

PoiSheetOpener &Opener()
{
    static PoiSheetOpener opener;
    return opener;
}

}  // namespace

void SetPoiSheetOpener(PoiSheetOpener opener)
{
    Opener() = std::move(opener);
}

bool OpenPoiSheetAt(const PoiSheetRequest &request)
{
    if (!Opener())
        return false;
    Opener()(request);
    return true;
}
