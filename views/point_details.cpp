/*
 * Joins a roadbook entry to the sheet opener, first reading the full record from the entry's
 * source.
 */
#include "views/point_details.h"

#include <utility>

#include "tours/tour_format_ops.h"
#include "views/roadbook.h"

namespace {

PointDetailsOpener &Opener()
{
    static PointDetailsOpener opener;
    return opener;
}

}  // namespace

void SetPointDetailsOpener(PointDetailsOpener opener)
{
    Opener() = std::move(opener);
}

bool ReadEntryPointRecord(const RoadbookEntry &entry, TourPointRecord &record)
{
    // ReadPointRecordAt holds the list's lock while it reads.
    return entry.source && ReadPointRecordAt(entry.source, entry.sourceOffset, record);
}

bool OpenEntryDetails(HWND owner, const RoadbookEntry &entry)
{
    TourPointRecord record;
    if (!ReadEntryPointRecord(entry, record))
        return false;
    // The result reports the read, not the opening: with no opener installed the caller still gets
    // true.
    if (Opener())
        Opener()(owner, entry.source, entry.sourceOffset, record);
    return true;
}
