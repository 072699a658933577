/*
 * Keeps the one current receiver in a shared pointer and replaces it without disturbing those
 * still using it. Users copy the pointer under a short mutex and call the receiver outside it.
 * Replacements take a second, longer lock first and the pointer's mutex inside it, an order that
 * must stay the same everywhere. Slow work can also be queued for a worker thread that runs the
 * jobs one by one and ends when none are left.
 */
#include "gps/receiver_slot.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/app_state.h"
#include "gps/gps_receiver.h"

namespace {

// Guards only the pointer itself; held for a copy or a swap, never across waiting.
std::mutex &SlotMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<GpsReceiver> &Slot()
{
    static std::shared_ptr<GpsReceiver> receiver;
    return receiver;
}

// Held while the receiver is replaced, so that replacements never overlap.
std::mutex &ReceiverLock()
{
    static std::mutex m;
    return m;
}

// Atomic because it is set on one thread and read on the restart worker.
std::atomic<CaptureWantedQuery> g_captureWanted{nullptr};

// Allocated by StartReceiverRestart and freed by the thread, which takes ownership as its first
// act.
struct RestartArgs {
    HWND window;
    uint32_t baudRate;
    std::wstring port;
    ReceiverSettings settings;
};

DWORD WINAPI RestartThread(LPVOID param)
{
    std::unique_ptr<RestartArgs> args(static_cast<RestartArgs *>(param));
    ReceiverRestart(args->window, args->baudRate, args->port, args->settings);
    return 0;
}

// `lock` guards every field. `running` stays true from the creation of the thread until it finds
// the queue empty, so at most one worker exists.
struct JobQueue {
    std::mutex lock;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    bool running = false;
    DWORD threadId = 0;
};

JobQueue &Jobs()
{
    static JobQueue *queue = new JobQueue;  // never destroyed: a worker may outlive exit
    return *queue;
}

DWORD WINAPI JobThread(LPVOID)
{
    JobQueue &q = Jobs();
    std::unique_lock<std::mutex> g(q.lock);
    q.threadId = GetCurrentThreadId();
    while (!q.jobs.empty()) {
        std::function<void()> job = std::move(q.jobs.front());
        q.jobs.pop_front();
        // Released while the job runs, so that other threads can queue more and the job itself can
        // call OnReceiverWorker or queue a job.
        g.unlock();
        job();
        g.lock();
    }
    // Cleared under the same hold of the lock that found the queue empty. A job queued afterwards
    // therefore sees no worker and starts one, and none is left stranded.
    q.running = false;
    q.threadId = 0;
    q.idle.notify_all();
    return 0;
}

// Drops this reference only; another holder may keep the stopped receiver alive for a while.
void StopAndDrop(std::shared_ptr<GpsReceiver> &receiver)
{
    if (receiver) {
        receiver->Stop();
        receiver.reset();
    }
}

}  // namespace

// Has no lock of its own, so reading and filling it belong on the user-interface thread.
GpsFix &GpsSnapshot()
{
    static GpsFix snapshot;
    return snapshot;
}

std::shared_ptr<GpsReceiver> CurrentReceiver()
{
    std::lock_guard<std::mutex> g(SlotMutex());
    return Slot();
}

std::shared_ptr<GpsReceiver> TakeReceiver()
{
    std::lock_guard<std::mutex> g(SlotMutex());
    std::shared_ptr<GpsReceiver> r = std::move(Slot());
    Slot().reset();
    return r;
}

void InstallReceiver(std::shared_ptr<GpsReceiver> receiver)
{
    std::shared_ptr<GpsReceiver> old;
    {
        std::lock_guard<std::mutex> g(SlotMutex());
        old = std::move(Slot());
        Slot() = std::move(receiver);
    }
    // Stopped after the mutex is released, otherwise every CurrentReceiver call would wait for the
    // stop.
    StopAndDrop(old);
}

bool ReceiverExists()
{
    return CurrentReceiver() != nullptr;
}

bool ReceiverSentenceSeen()
{
    auto r = CurrentReceiver();
    return r && r->Reading().sentenceSeen;
}

ReceiverSettings ProgramReceiverSettings()
{
    ReceiverSettings s;
    // Before the AppState exists these options keep their defaults.
    if (AppStateExists()) {
        const AppState &app = GetAppState();
        s.nmea.infoBarOptions = app.infoBarOptions;
        s.nmea.guidanceOptions = app.guidanceOptions;
        s.autoReconnect = (app.viewFlags & opt::kViewAutoReconnect) != 0;
    }
    AppConfig &config = RawAppConfig();
    s.nmea.combinedGnss = config.combinedGnss;
    s.deviceName = config.deviceName;
    // An address, not a copy: the configuration record must outlive whatever holds these settings.
    s.staticNavigation = &config.sirfStaticNavigation.value;
    return s;
}

void ApplyReceiverSettings()
{
    if (auto r = CurrentReceiver())
        r->UpdateSettings(ProgramReceiverSettings());
}

std::shared_ptr<GpsReceiver> OpenReceiver(HWND mainWindow, uint32_t baudRate, const std::wstring &port,
                                          const ReceiverSettings &settings)
{
    std::shared_ptr<GpsReceiver> r = GpsReceiver::Create(mainWindow, baudRate, port, settings);
    if (!r)
        return nullptr;
    // PortValid means something only once the open attempt is over.
    r->WaitForOpenAttempt();
    if (!r->PortValid()) {
        r->Stop();
        return nullptr;
    }
    return r;
}

void CreateStartupReceiver(HWND mainWindow)
{
    const AppConfig &config = GetAppConfig();
    // Held through the whole opening, so a restart at the same moment cannot put in a second
    // receiver between the check and the install.
    std::lock_guard<std::mutex> g(ReceiverLock());
    if (CurrentReceiver())
        return;
    InstallReceiver(OpenReceiver(mainWindow, config.baudRate, config.comPort, ProgramReceiverSettings()));
}

void ReceiverRestart(HWND mainWindow, uint32_t baudRate, const std::wstring &port,
                     const ReceiverSettings &settings)
{
    std::lock_guard<std::mutex> g(ReceiverLock());
    std::shared_ptr<GpsReceiver> old = TakeReceiver();
    // The old receiver must let go of the port first, because a serial port cannot be opened
    // twice. Until the install below, CurrentReceiver returns null.
    StopAndDrop(old);
    std::shared_ptr<GpsReceiver> fresh = OpenReceiver(mainWindow, baudRate, port, settings);
    CaptureWantedQuery wanted = g_captureWanted.load();
    // Set before the install, so that whoever finds the receiver in the pointer finds it capturing
    // already.
    if (fresh && wanted && wanted())
        fresh->captureText = 1;
    InstallReceiver(std::move(fresh));
}

void SetCaptureWantedQuery(CaptureWantedQuery query)
{
    g_captureWanted = query;
}

void StartReceiverRestart(HWND mainWindow)
{
    const AppConfig &config = GetAppConfig();
    // Port, rate and settings are read here, on the user-interface thread that owns them.
    auto *args = new RestartArgs{mainWindow, config.baudRate, config.comPort, ProgramReceiverSettings()};
    // Once the thread exists it owns `args`; only a failed start leaves them to be deleted here.
    HANDLE h = CreateThread(nullptr, 0, RestartThread, args, 0, nullptr);
    if (h)
        CloseHandle(h);
    else
        delete args;
}

void QueueReceiverJob(std::function<void()> job)
{
    JobQueue &q = Jobs();
    {
        std::lock_guard<std::mutex> g(q.lock);
        q.jobs.push_back(std::move(job));
        if (q.running)
            return;
        // Created with the lock held: the new thread blocks on it until `running` is set, so it
        // cannot finish before it is marked as running.
        if (HANDLE h = CreateThread(nullptr, 0, JobThread, nullptr, 0, nullptr)) {
            q.running = true;
            CloseHandle(h);
            return;
        }
        // The lock was never released, so the last entry is still the job just added.
        job = std::move(q.jobs.back());
        q.jobs.pop_back();
    }
    // Without a thread the job runs here, late rather than never.
    job();
}

bool WaitForReceiverJobs(DWORD timeoutMs)
{
    JobQueue &q = Jobs();
    std::unique_lock<std::mutex> g(q.lock);
    // Also covers jobs that arrive during the wait. Inside a job `running` stays true, so the wait
    // could not succeed there.
    auto done = [&q] { return !q.running && q.jobs.empty(); };
    // Handled apart because wait_for would take INFINITE as a plain number of milliseconds.
    if (timeoutMs == INFINITE) {
        q.idle.wait(g, done);
        return true;
    }
    return q.idle.wait_for(g, std::chrono::milliseconds(timeoutMs), done);
}

bool OnReceiverWorker()
{
    JobQueue &q = Jobs();
    std::lock_guard<std::mutex> g(q.lock);
    return q.running && q.threadId == GetCurrentThreadId();
}

void ShutdownReceiver()
{
    // On the worker itself this wait would never end. It also has to come before ReceiverLock is
    // taken, since a queued job may need that lock to finish.
    if (!OnReceiverWorker())
        WaitForReceiverJobs(INFINITE);
    std::lock_guard<std::mutex> g(ReceiverLock());
    std::shared_ptr<GpsReceiver> r = TakeReceiver();
    StopAndDrop(r);
}

void OnGpsSatellites()
{
    if (auto r = CurrentReceiver())
        r->CopyFix(GpsSnapshot());
}

void SetBaudRate(uint32_t baudRate)
{
    // Without a receiver the request is dropped, not kept for the next one.
    if (auto r = CurrentReceiver())
        r->SetBaudRate(baudRate);
}

void PollStaticNavigation()
{
    if (auto r = CurrentReceiver())
        r->PollStaticNavigation();
}

void SetStaticNavigation(bool on)
{
    if (auto r = CurrentReceiver())
        r->SetStaticNavigation(on);
}
