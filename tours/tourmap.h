// TOURMAP: the catalogue item of one tour file or cache list.
//
// The item never holds the track in memory; every consumer walks the file. Every read or
// write of the file holds the item's lock (recursive, so that an operation that holds it may
// call another that takes it too). The file handle is invalid except while a recording or
// import writes the file, or while a walker or dialog works on it.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "geo/catalogue.h"
#include "tours/tour_types.h"

class TourParser_base;

// Header bounding box; starts empty so that the first cell sets all four sides.
constexpr int32_t kEmptyBoxLow = 523598775;
struct TourBox {
    int32_t left = kEmptyBoxLow;
    int32_t top = -kEmptyBoxLow;
    int32_t right = -kEmptyBoxLow;
    int32_t bottom = kEmptyBoxLow;

    bool operator==(const TourBox &) const = default;
};

// How a tour file is opened. All modes but Exclusive share reading and writing.
enum class TourFileMode {
    Existing,      // read and write, existing file only, sequential access (walkers)
    OpenOrCreate,  // read and write, open or create (appending)
    CreateNew,     // read and write, create, replacing an existing file
    ReadOnly,      // read, existing file only
    Exclusive,     // read and write, existing file only, not shared (cell repair)
};

// Opens a file in one of the modes above; returns the handle (FileHandle::Invalid() on failure).
void *OpenTourPath(const std::wstring &path, TourFileMode mode);

using TourLock = std::unique_lock<std::recursive_mutex>;

class TOURMAP : public MAP {
public:
    TOURMAP(const std::wstring &name = {}, const std::wstring &path = {});
    ~TOURMAP() override;

    bool Rename(const std::wstring &newName) override;
    std::wstring InfoText() override;
    int AddDisplay(int32_t key) override;
    int RemoveDisplay(int32_t key) override;
    bool MoveTo(const std::wstring &sourceRoot, const std::wstring &targetFolder) override;
    void Hook(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t) override {}

    // Takes the item's lock for the lifetime of the returned guard.
    TourLock Lock() { return TourLock(lock); }
    // Opens the item's file into `file` (closing what was open); false on failure.
    bool OpenFile(TourFileMode mode);

    std::recursive_mutex lock;
    uint32_t formatVersion = 9;
    TourPointRecord destination;
    TourPointRecord nearestPoint;
    int32_t tourLength = 0;
    TourBox boundingBox;
    int32_t noteOffset = 0;
    uint32_t customColour = 0;
    int32_t selectedPointOffset = 0;
};

// Finds the point of a tour nearest to a target while a walker offers it the tour's points;
// the first of equally near points is kept.
class NearestPointSearch {
public:
    NearestPointSearch(int32_t targetLatitude, int32_t targetLongitude)
        : targetLatitude_(targetLatitude), targetLongitude_(targetLongitude) {}
    void Offer(const TourPointRecord &point);

    bool found = false;
    double bestMetres = 0.0;
    TourPointRecord point;

private:
    int32_t targetLatitude_;
    int32_t targetLongitude_;
};

// The search's point becomes the item's nearestPoint (under the item's lock); nothing
// changes when the tour had no point.
void StoreNearestPoint(TOURMAP &item, const NearestPointSearch &search);

// Marks the POI whose point record is at pointOffset as deleted. With a list name, asks
// whether the cache list goes from the manager (and its file too). Returns false when the
// file could not be changed.
bool DeletePoi(TOURMAP *item, int32_t pointOffset, const wchar_t *listName);

// For a walker given an item: opens the item's file (Existing mode) when its handle is
// invalid and returns true, meaning the walker is the opener and closes it when done.
bool AttachWalkerFile(TOURMAP &item);
// Gives a walker the item, opening the file for it as above.
void AttachWalker(TOURMAP *item, TourParser_base &walker);

// Settings key of an item under the program's key: "Tour\<name>".
std::wstring ItemSettingsKey(const std::wstring &itemName);

// The settings store that tour items and recording use: the registry key unless a test
// installs another (null restores the registry).
class SettingsStore;
// The local date and time as a new tour's header shows it ("2026/12/31 23:59:00").
std::wstring NowDateTimeText();

SettingsStore &TourSettings();
void SetTourSettings(SettingsStore *store);

// Called after a POI was deleted with the first cache list of the catalogue, so that the
// navigation view can rebuild its roadbook. Installed by that view.
using RoadbookRebuildHook = void (*)(TOURMAP *firstCacheList);
void SetRoadbookRebuildHook(RoadbookRebuildHook hook);
