#include "views/point_details.h"

#include "geo/catalogue.h"
#include "tours/tour_format_ops.h"
#include "tours/tourmap.h"
#include "views/roadbook.h"

namespace {

PointDetailsOpener g_opener = nullptr;

}  // namespace

void SetPointDetailsOpener(PointDetailsOpener opener)
{
    g_opener = opener;
}

bool ReadEntryPointRecord(const RoadbookEntry &entry, TourPointRecord &record)
{
    TOURMAP *item = entry.source;
    if (!item)
        return false;
    auto guard = item->Lock();
    void *handle = item->file.valid() ? item->file.get() : OpenTourPath(item->path, TourFileMode::ReadOnly);
    const bool owned = !item->file.valid();
    if (handle == FileHandle::Invalid())
        return false;
    const bool ok = TourReadAt(handle, entry.sourceOffset, &record, sizeof record) == sizeof record;
    if (owned)
        CloseHandle(static_cast<HANDLE>(handle));
    return ok;
}

bool OpenEntryDetails(HWND owner, const RoadbookEntry &entry)
{
    TourPointRecord record;
    if (!ReadEntryPointRecord(entry, record))
        return false;
    if (g_opener)
        g_opener(owner, entry.source, entry.sourceOffset, record);
    return true;
}
