// Roadbooks read on a worker thread: a big cache list takes long to walk, and the user-interface
// thread only takes over the finished list. A newer request for a slot wins; an older result
// still under way is dropped.
#pragma once

#include <cstdint>
#include <functional>

#include "tours/tour_types.h"

class TOURMAP;
struct RoadbookList;

// Who waits for a roadbook: the guidance's target list and the roadbook the view shows. When
// both ask for the same list while it is read, one walk serves both.
enum class RoadbookSlot { Targets = 0, Shown = 1 };

// Gets the finished list (built, its reference position reset, sorted by the key asked for)
// to swap with its own; called on the thread that asked, from its message loop.
using RoadbookArrived = std::function<void(RoadbookList &list)>;

// Empties `old` into the worker (freeing a big list takes long too) and reads `tour` on it;
// the tour's point nearest to `target` becomes its nearestPoint. A null tour delivers
// nothing and only drops what the slot waited for. Returns the request's generation.
uint64_t RequestRoadbook(RoadbookSlot slot, TOURMAP *tour, const TourPointRecord &target, int sortKey,
                         RoadbookList &old, RoadbookArrived arrived);
// The slot no longer waits (when it still waits for that generation; 0: for any); its result
// is dropped.
void CancelRoadbook(RoadbookSlot slot, uint64_t generation = 0);
// Every read of `tour` stops and is waited for (before the tour goes); null: every read.
void ForgetRoadbookTour(TOURMAP *tour);
// A slot still waits for its list.
bool RoadbookPending(RoadbookSlot slot);
bool RoadbookLoadsPending();
// Runs the thread's messages until no slot waits (tests and benchmarks); false on timeout.
bool WaitForRoadbooks(unsigned timeoutMs);
