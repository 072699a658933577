// TOURMAP: construction, renaming, info text, display slots, moving, deleting a POI.
#include "tours/tourmap.h"

#include <windows.h>

#include <cstdarg>

#include "base/message.h"
#include "base/resource_instance.h"
#include "base/settings.h"
#include "geo/catalogue_path.h"
#include "geo/geo_distance.h"
#include "resources/resource_ids.h"
#include "tours/open_tour.h"
#include "tours/tour_format_ops.h"
#include "tours/tour_parser.h"

namespace {
// Borrowed, never deleted here; null stands for the registry store.
SettingsStore *g_tourSettings = nullptr;
RoadbookRebuildHook g_roadbookRebuild = nullptr;

std::wstring TodayText()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return ui::FormatText(L"%4.4d/%2.2d/%2.2d", t.wYear, t.wMonth, t.wDay);
}
}  // namespace

std::wstring NowDateTimeText()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return ui::FormatText(L"%4.4d/%2.2d/%2.2d %2.2d:%2.2d:%2.2d", t.wYear, t.wMonth, t.wDay, t.wHour,
                          t.wMinute, t.wSecond);
}

SettingsStore &TourSettings()
{
    // Chosen anew on each call, so a store installed later serves the next caller without further
    // setup.
    return g_tourSettings ? *g_tourSettings : SettingsRegistry();
}

void SetTourSettings(SettingsStore *store)
{
    // Only the pointer is kept: the store must outlive its use here, or be replaced with null
    // before it goes.
    g_tourSettings = store;
}

void NearestPointSearch::Offer(const TourPointRecord &candidate)
{
    // GeoPosition takes latitude first, while the point record holds longitude first; swapping
    // them would still compile.
    GeoPosition target{targetLatitude_, targetLongitude_};
    GeoPosition at{candidate.latitude, candidate.longitude};
    double metres = GeoDistance(target, at);
    // `found` is tested first because bestMetres starts at 0.0, which no distance could undercut.
    // The strict comparison keeps the earlier of equals: of points at 120, 80 and 80 m, the second
    // stays.
    if (!found || metres < bestMetres) {
        found = true;
        bestMetres = metres;
        point = candidate;
    }
}

void StoreNearestPoint(TOURMAP &item, const NearestPointSearch &search)
{
    if (!search.found)
        return;
    TourLock guard = item.Lock();
    item.nearestPoint = search.point;
}

void SetRoadbookRebuildHook(RoadbookRebuildHook hook)
{
    g_roadbookRebuild = hook;
}

void *OpenTourPath(const std::wstring &file, TourFileMode mode)
{
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    // Delete sharing: the program's own reads of a list (a view drawing it) never keep an
    // import from replacing it; an open handle goes on reading the list it opened.
    DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // The modes that leave this alone fail on a missing file instead of creating an empty one.
    DWORD disposition = OPEN_EXISTING;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    switch (mode) {
    case TourFileMode::Existing:
        flags |= FILE_FLAG_SEQUENTIAL_SCAN;
        break;
    case TourFileMode::OpenOrCreate:
        // Keeps the bytes of an existing file, but the new handle starts at offset 0, so a writer
        // has to seek to the end before appending.
        disposition = OPEN_ALWAYS;
        break;
    case TourFileMode::CreateNew:
        disposition = CREATE_ALWAYS;
        break;
    case TourFileMode::ReadOnly:
        access = GENERIC_READ;
        break;
    case TourFileMode::Exclusive:
        // With no sharing the open fails while any other handle to the file exists, the item's own
        // included.
        share = 0;
        break;
    }
    if (file.empty())
        return INVALID_HANDLE_VALUE;
    return CreateFileW(file.c_str(), access, share, nullptr, disposition, flags, nullptr);
}

std::wstring ItemSettingsKey(const std::wstring &itemName)
{
    // The first part is resource text: if that text changes, entries stored under the former key
    // are no longer found.
    return ui::FormatText(L"%ls\\%ls", LoadText(IDS_TOUR).c_str(), itemName.c_str());
}

// ---------------------------------------------------------------------------------------------

TOURMAP::TOURMAP(const std::wstring &itemName, const std::wstring &itemPath)
{
    type = kItemTour;
    name = itemName;
    path = itemPath;
    kept = 1;
    filePresent = 1;
    dateText = TodayText();
    // Points into this same object, so a member-wise copy would refer to the wrong item; the mutex
    // member already rules copying out.
    customColourSlot_ = &customColour;
    TourTime now = CurrentTourTime();
    destination.time = now;
    nearestPoint.time = now;
}

TOURMAP::~TOURMAP()
{
    file.Close();
}

bool TOURMAP::OpenFile(TourFileMode mode)
{
    // The new handle is opened before reset lets go of the old one, so an Exclusive open needs
    // `file` closed beforehand. After a failure the old handle is gone too.
    file.reset(OpenTourPath(path, mode));
    return file.valid();
}

bool TOURMAP::Rename(const std::wstring &newName)
{
    // A typed name becomes a file name: nothing may lead it out of the folder.
    if (!path::IsValidFileName(newName)) {
        ui::ShowMessage(IDS_RENAME_ERROR, IDS_ERROR_CAPTION, MB_OK | MB_ICONEXCLAMATION, newName.c_str());
        return false;
    }
    // No separator is added, so the folder part has to bring its own: "C:\Tours\" and "Alps" give
    // "C:\Tours\Alps.TUR".
    std::wstring newPath = path::FolderOf(path) + newName + L".TUR";
    {
        // Held over both the move and the change of `path`, so that no other holder of the lock
        // finds a path whose file has just gone.
        auto guard = Lock();
        // MoveFileW refuses an existing target, so another tour is never overwritten.
        if (!MoveFileW(path.c_str(), newPath.c_str())) {
            ui::ShowMessage(IDS_RENAME_ERROR, IDS_ERROR_CAPTION, MB_OK | MB_ICONEXCLAMATION, path.c_str());
            return false;
        }
        path = newPath;
    }
    // Has to run while `name` is still the old one, since the key is built from it. The entries
    // are dropped, not carried to the new name.
    DeleteSubkey(ItemSettingsKey(name), TourSettings());
    name = newName;
    TourFileMoved(this);
    // Keep colour, visibility and date text in the renamed file's header.
    if (ReadTourHeader(this, true) && !WriteTourHeader(this, true, false))
        ui::ShowMessage(IDS_WRITE_ERROR, IDS_TOUR_FILE, MB_OK | MB_ICONEXCLAMATION, path.c_str());
    // The rename stands even if the header could not be written: file, path and name have changed
    // by then.
    return true;
}

std::wstring TOURMAP::InfoText()
{
    int64_t size = 0;
    {
        auto guard = Lock();
        // A separate handle leaves the item's own handle and its file position alone. If the open
        // fails, the size shown is 0.
        HANDLE h = OpenTourPath(path, TourFileMode::ReadOnly);
        if (h != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER s;
            if (GetFileSizeEx(h, &s))
                size = s.QuadPart;
            CloseHandle(h);
        }
    }
    return ui::FormatString(IDS_FILE_INFO, path.c_str(), dateText.c_str(), static_cast<int>(size));
}

int TOURMAP::AddDisplay(int32_t)
{
    // The key passed in is ignored: a tour uses slot 0 alone, so adding it twice changes nothing.
    displaySlots[0] = kDisplayKeyDefault;
    return 0;
}

int TOURMAP::RemoveDisplay(int32_t)
{
    displaySlots[0] = 0;
    return 0;
}

bool TOURMAP::MoveTo(const std::wstring &sourceRoot, const std::wstring &targetFolder)
{
    bool moved;
    {
        auto guard = Lock();
        moved = MAP::MoveTo(sourceRoot, targetFolder);
    }
    if (moved)
        TourFileMoved(this);
    return moved;
}

bool AttachWalkerFile(TOURMAP &item)
{
    // Test and open share one lock, so two threads cannot both find the handle invalid and both
    // open it. False means either already open or failed to open; `item.file.valid()` tells which.
    auto guard = item.Lock();
    if (item.file.valid())
        return false;
    return item.OpenFile(TourFileMode::Existing);
}

void AttachWalker(TOURMAP *item, TourParser_base &walker)
{
    walker.item = item;
    // 1 only if the file was opened here; a handle found open still belongs to whoever opened it.
    // A null item gives 0.
    walker.ownsHandle = item && AttachWalkerFile(*item) ? 1 : 0;
}

bool DeletePoi(TOURMAP *item, int32_t pointOffset, const wchar_t *listName)
{
    if (!item)
        return false;
    bool marked = false;
    bool failed = false;
    {
        auto guard = item->Lock();
        // A handle of our own: the recorder may hold the item's handle open at the end.
        FileHandle own(OpenTourPath(item->path, TourFileMode::Existing));
        if (own.valid()) {
            // A negative offset means there is no word to mark: the file stays as it is, and no
            // error is shown.
            int64_t symbolAt = PoiExtraOffset(own.get(), pointOffset, item->formatVersion);
            int32_t symbol = 0;
            if (symbolAt >= 0 && TourReadWordAt(own.get(), symbolAt, symbol)) {
                // Sets one bit and keeps the rest, so 0x00000005 becomes 0x20000005 and a repeated
                // deletion changes nothing. The word is rewritten in place, so no record moves and
                // stored offsets stay valid.
                symbol = static_cast<int32_t>(static_cast<uint32_t>(symbol) | 0x20000000u);
                marked = TourWriteWordAt(own.get(), symbolAt, symbol);
                failed = !marked;
            }
        } else {
            failed = true;
        }
    }

    // Said once the list's lock is free.
    if (failed)
        ui::ShowMessage(IDS_WRITE_ERROR, IDS_TOUR_FILE, MB_OK | MB_ICONEXCLAMATION, item->path.c_str());
    Catalogue &catalogue = GetCatalogue();
    // The list being recorded into stays: its OpenTour still writes through the item.
    if (listName && item->type == kItemCacheList && catalogue.FindByName(kItemCacheList, listName) &&
        item != catalogue.recordingItem) {
        // Yes removes the list and its file, No removes the list but keeps the file, and Cancel,
        // the default button, leaves both.
        int answer = ui::ShowMessageCaption(IDS_ASK_REMOVE_TOUR_FILE, item->name,
                                            MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION, item->path.c_str());
        if (answer == IDYES || answer == IDNO) {
            // Settings and file go first because both need the item's name or path; the item is
            // not used again after RemoveIfListed.
            DeleteSubkey(ItemSettingsKey(item->name), TourSettings());
            if (answer == IDYES)
                DeleteFileW(item->path.c_str());
            catalogue.RemoveIfListed(item);
            item = nullptr;
        }
    }
    // Runs even when nothing was marked, and after any removal, so the hook gets the list that
    // heads the catalogue now.
    if (g_roadbookRebuild)
        g_roadbookRebuild(static_cast<TOURMAP *>(catalogue.heads[kItemCacheList]));
    // Tells only whether the mark was written, not what became of the list.
    return marked;
}
