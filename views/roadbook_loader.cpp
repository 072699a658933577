/*
 * Reads and sorts roadbooks on worker threads and delivers them to callbacks on the asking thread.
 * RequestRoadbook starts a job for a slot or joins the other slot's job; Run walks the tour, fills
 * a list for each slot that wants one and posts a message; Deliver then joins the thread and calls
 * the callbacks whose request is still current. Slots and the job list have no lock, so all calls
 * must come from the one thread that also dispatches the messages. The job's mutex covers what
 * that thread and the worker both change.
 */
#include "views/roadbook_loader.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tours/tourmap.h"
#include "views/roadbook.h"
#include "views/roadbook_walker.h"

namespace {

constexpr UINT kRoadbookReady = WM_APP + 1;  // on our own message-only window
constexpr int kSlots = 2;

struct Job {
    TOURMAP *tour = nullptr;
    TourPointRecord target;
    int sortKey = 0;
    HWND window = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::mutex mutex;  // guards what follows until `lists`
    bool sealed = false;  // the worker has taken its orders: no slot joins any more
    bool wants[kSlots] = {};
    uint64_t generation[kSlots] = {};
    RoadbookList discard[kSlots];  // the slots' earlier lists, freed on the worker
    // Written by the worker before `done`, read on the asking thread after it.
    bool produced[kSlots] = {};
    RoadbookList lists[kSlots];
    // Has to be joined before the job is destroyed: Run works on a raw pointer to the job, and
    // destroying a joinable std::thread terminates the program.
    std::thread thread;
};

struct Slot {
    // Counts the slot's requests; a job notes the number it serves, so that a late result can be
    // told from a current one.
    uint64_t generation = 0;
    Job *job = nullptr;
    RoadbookArrived arrived;
};

struct Loader {
    ~Loader()
    {
        for (auto &job : jobs) {
            job->stop = true;
            if (job->thread.joinable())
                job->thread.join();
        }
    }
    std::vector<std::unique_ptr<Job>> jobs;
    Slot slots[kSlots];
    HWND window = nullptr;
};

Loader &TheLoader()
{
    static Loader loader;
    return loader;
}

void Run(Job *job)
{
    {
        // The earlier lists are swapped out under the lock but freed after it is released, so the
        // asking thread never waits for the deletes. Freeing them before the walk also keeps old
        // and new lists from filling memory together.
        RoadbookList old[kSlots];
        {
            std::lock_guard<std::mutex> guard(job->mutex);
            for (int s = 0; s < kSlots; ++s)
                SwapRoadbooks(old[s], job->discard[s]);
        }
    }
    RoadbookList walked;
    if (job->tour) {
        NearestPointSearch nearest(job->target.latitude, job->target.longitude);
        TourParserNavList nav(job->tour, &walked, &nearest, &job->stop);
        // A stopped walk may have seen only part of the tour, so its nearest point is not stored.
        if (!job->stop)
            StoreNearestPoint(*job->tour, nearest);
        ResetReferencePosition(walked);
        SortRoadbook(walked, job->sortKey);
    }
    bool wants[kSlots] = {};
    RoadbookList old[kSlots];
    {
        std::lock_guard<std::mutex> guard(job->mutex);
        // Sealing and reading the wishes happen under one lock: a slot either joined in time and
        // gets a list, or finds the job sealed and starts its own. The second swap picks up lists
        // handed in by slots that joined during the walk.
        job->sealed = true;
        for (int s = 0; s < kSlots; ++s) {
            wants[s] = job->wants[s] && job->tour && !job->stop;
            SwapRoadbooks(old[s], job->discard[s]);
        }
    }
    int first = -1;
    for (int s = 0; s < kSlots; ++s) {
        if (!wants[s])
            continue;
        if (first < 0) {
            // The first slot takes the walked list itself; only a second one costs a copy.
            // CopyRoadbook leaves the reference position out, so it is set separately.
            SwapRoadbooks(job->lists[s], walked);
            first = s;
        } else {
            CopyRoadbook(job->lists[first], job->lists[s]);
            job->lists[s].referencePosition = job->lists[first].referencePosition;
        }
        job->produced[s] = true;
    }
    for (auto &list : old)
        ClearRoadbook(list);
    ClearRoadbook(walked);
    // Set after the lists are complete, since Deliver reads them without the mutex once it sees
    // this flag. The message comes last: posted earlier, it could be handled while the job still
    // looked unfinished and then be used up.
    job->done = true;
    PostMessageW(job->window, kRoadbookReady, 0, 0);
}

// Hands the finished lists to the slots that still wait for them; stale ones are dropped.
void Deliver()
{
    Loader &loader = TheLoader();
    // Finished jobs are moved out first, because a callback may request another roadbook and so
    // change loader.jobs in the middle of a loop over it.
    std::vector<std::unique_ptr<Job>> finished;
    for (auto it = loader.jobs.begin(); it != loader.jobs.end();) {
        if ((*it)->done) {
            finished.push_back(std::move(*it));
            it = loader.jobs.erase(it);
        } else {
            ++it;
        }
    }
    for (auto &job : finished) {
        job->thread.join();
        for (int s = 0; s < kSlots; ++s) {
            Slot &slot = loader.slots[s];
            // The slot was cancelled or has moved on to another job; this result is dropped.
            if (slot.job != job.get())
                continue;
            slot.job = nullptr;
            RoadbookArrived arrived = std::move(slot.arrived);
            slot.arrived = nullptr;
            // The callback may ask again: the slot is free by then.
            if (job->produced[s] && job->generation[s] == slot.generation && arrived)
                arrived(job->lists[s]);
        }
    }
}

LRESULT CALLBACK LoaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kRoadbookReady) {
        Deliver();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND LoaderWindow()
{
    Loader &loader = TheLoader();
    if (loader.window && IsWindow(loader.window))
        return loader.window;
    static const wchar_t kClass[] = L"HalvernRoadbookLoader";
    WNDCLASSW wc = {};
    wc.lpfnWndProc = LoaderProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);  // fails harmlessly when already registered
    loader.window = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    return loader.window;
}

// The slot no longer takes part in its job; a job that serves no slot stops.
void LeaveJob(int s)
{
    Slot &slot = TheLoader().slots[s];
    if (Job *job = slot.job) {
        std::lock_guard<std::mutex> guard(job->mutex);
        job->wants[s] = false;
        // Only asks the worker to stop and does not wait. The job stays in the loader until its
        // message arrives and Deliver joins it.
        if (!job->wants[0] && !job->wants[1])
            job->stop = true;
    }
    slot.job = nullptr;
    slot.arrived = nullptr;
}

}  // namespace

uint64_t RequestRoadbook(RoadbookSlot which, TOURMAP *tour, const TourPointRecord &target, int sortKey,
                         RoadbookList &old, RoadbookArrived arrived)
{
    Loader &loader = TheLoader();
    const int s = static_cast<int>(which);
    Slot &slot = loader.slots[s];
    LeaveJob(s);
    const uint64_t generation = ++slot.generation;
    HWND window = LoaderWindow();
    if (!window) {
        // No message window: read here, as a last resort.
        BuildRoadbook(tour, old, &target);
        SortRoadbook(old, sortKey);
        // On this path the callback runs before the function returns, so the caller does not have
        // the generation yet.
        if (tour && arrived) {
            RoadbookList list;
            SwapRoadbooks(list, old);
            arrived(list);
        }
        return generation;
    }
    if (!tour && old.count == 0)
        return generation;

    // The other slot waits for the same list in the same order: one walk serves both.
    Slot &other = loader.slots[1 - s];
    if (tour && other.job && other.job->tour == tour && other.job->sortKey == sortKey) {
        Job *job = other.job;
        std::lock_guard<std::mutex> guard(job->mutex);
        // Tested under the mutex, since the worker may seal the job at any moment. If it is too
        // late to join, the code below starts a separate job.
        if (!job->sealed && !job->stop) {
            job->wants[s] = true;
            job->generation[s] = generation;
            SwapRoadbooks(job->discard[s], old);
            slot.job = job;
            slot.arrived = std::move(arrived);
            return generation;
        }
    }

    auto job = std::make_unique<Job>();
    job->tour = tour;
    job->target = target;
    job->sortKey = sortKey;
    job->window = window;
    job->wants[s] = tour != nullptr;
    job->generation[s] = generation;
    SwapRoadbooks(job->discard[s], old);
    // Without a tour the job only frees the old list. No slot points to it, so it does not count
    // as pending.
    if (tour) {
        slot.job = job.get();
        slot.arrived = std::move(arrived);
    }
    // Started after the job's fields are filled in, as the worker reads several of them without a
    // lock. Moving the unique_ptr afterwards leaves the job at its address.
    job->thread = std::thread(Run, job.get());
    loader.jobs.push_back(std::move(job));
    return generation;
}

void CancelRoadbook(RoadbookSlot which, uint64_t generation)
{
    const int s = static_cast<int>(which);
    // Generation 0 cancels whatever the slot waits for; any other number only its latest request.
    // With the slot at 5, cancelling 4 does nothing.
    if (generation == 0 || TheLoader().slots[s].generation == generation)
        LeaveJob(s);
}

// Stops and waits for every job that walks the tour, or for all jobs when it is null, without
// calling their callbacks. Workers hold the tour by raw pointer, so this must come before the tour
// is destroyed. A message such a job has already posted finds nothing to deliver.
void ForgetRoadbookTour(TOURMAP *tour)
{
    Loader &loader = TheLoader();
    for (auto it = loader.jobs.begin(); it != loader.jobs.end();) {
        Job *job = it->get();
        if (tour && job->tour != tour) {
            ++it;
            continue;
        }
        job->stop = true;
        job->thread.join();
        for (Slot &slot : loader.slots)
            if (slot.job == job) {
                slot.job = nullptr;
                slot.arrived = nullptr;
            }
        it = loader.jobs.erase(it);
    }
}

bool RoadbookPending(RoadbookSlot which)
{
    return TheLoader().slots[static_cast<int>(which)].job != nullptr;
}

bool RoadbookLoadsPending()
{
    return RoadbookPending(RoadbookSlot::Targets) || RoadbookPending(RoadbookSlot::Shown);
}

bool WaitForRoadbooks(unsigned timeoutMs)
{
    const DWORD start = GetTickCount();
    while (RoadbookLoadsPending()) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        const DWORD spent = GetTickCount() - start;
        if (spent >= timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, timeoutMs - spent, QS_ALLINPUT);
        MSG msg;
        // Results arrive as messages, so waiting without dispatching would never end the wait
        // early. The queue is emptied each time because MsgWaitForMultipleObjects does not wake
        // for input already seen. Other windows' handlers can therefore run inside this call.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return true;
}
