#include "gps/gps_receiver.h"

#include <algorithm>
#include <new>

#include "base/message.h"
#include "gps/garmin_transport.h"
#include "gps/gps_messages.h"
#include "gps/port_name.h"

std::atomic<uint32_t> g_validSentenceFlag{0};
std::atomic<uint32_t> g_silenceTicks{0};

namespace {

uint32_t LocalTimeCount()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return TimeCount(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

// LineRound hands this sink to the parser while it holds lock_. The messages must therefore be
// posted, not sent: a window procedure that answered a sent message with CopyFix would wait for
// the lock the reader still holds.
class WindowSink : public NmeaSink {
public:
    explicit WindowSink(HWND owner) : owner_(owner) {}
    void SentenceAccepted() override
    {
        g_validSentenceFlag = 1;
        g_silenceTicks = 0;
    }
    void PostFix() override { PostReceiverMessage(owner_, UM_GPSFIX); }
    void PostSatellites() override { PostReceiverMessage(owner_, UM_GPSSATELLITES); }

private:
    HWND owner_;
};

// The reader's own writes (leaving binary mode) go straight to the port it reads: it owns
// that port while it runs, and a write that never comes back must not hold the port mutex
// that Stop takes.
class ReaderWriter : public SirfPort {
public:
    explicit ReaderWriter(ReceiverPort &port) : port_(port) {}
    bool Write(const void *data, uint32_t size) override { return port_.Write(data, size); }
    void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }

private:
    ReceiverPort &port_;
};

}  // namespace

// The Garmin reader's view of its receiver.
class GarminReceiverHost : public GarminHost {
public:
    explicit GarminReceiverHost(GpsReceiver &r) : r_(r) {}

    bool StopRequested() override { return r_.stopRequest != 0; }
    void Message(const std::wstring &text, const std::wstring &caption) override
    {
        ui::ShowMessageText(text, caption, MB_OK | MB_TOPMOST);
    }
    void WithFix(const std::function<void(NmeaReceiverState &, const NmeaSettings &)> &update) override
    {
        std::lock_guard<std::mutex> g(r_.lock_);
        update(r_.state_, r_.settings_.nmea);
    }
    bool CaptureText() override { return r_.captureText != 0; }
    void ShowText(const std::wstring &line) override
    {
        std::lock_guard<std::mutex> g(r_.lock_);
        ::CaptureText &text = *r_.text_;
        const size_t n = std::min<size_t>(line.size(), kTextChars - 2);
        std::copy(line.begin(), line.begin() + n, text.text);
        text.text[n] = 0;
        text.text[n + 1] = 0;
        text.position = static_cast<uint32_t>(n + 1);
        r_.textShown = 0;
    }
    void SentenceAccepted() override
    {
        g_validSentenceFlag = 1;
        g_silenceTicks = 0;
    }
    void PostFix() override { PostReceiverMessage(r_.owner_, UM_GPSFIX); }
    void PostText() override { PostReceiverMessage(r_.owner_, UM_NMEATEXT); }
    void Wait(uint32_t milliseconds) override
    {
        // In steps, so that a stop does not wait for the pause to end.
        for (uint32_t waited = 0; waited < milliseconds && !StopRequested(); waited += 50)
            ::Sleep(std::min<uint32_t>(50, milliseconds - waited));
    }

private:
    GpsReceiver &r_;
};

void PostReceiverMessage(HWND owner, unsigned message)
{
    // PostMessageW with a null window would post to the calling thread's own queue.
    if (owner)
        PostMessageW(owner, message, 0, 0);
}

GpsReceiver::GpsReceiver(HWND owner, uint32_t baudRate, const std::wstring &portName,
                         const ReceiverSettings &settings)
    : owner_(owner),
      portName_(BoundedPortName(portName)),
      baudRate_(baudRate),
      settings_(settings),
      state_(settings.nmea)
{
}

// This can run on the reader thread itself when that holds the last reference, so it only closes
// the thread handle and does not wait for the thread.
GpsReceiver::~GpsReceiver()
{
    magic_ = 0;
    if (thread_)
        CloseHandle(thread_);
}

std::shared_ptr<GpsReceiver> GpsReceiver::Create(HWND ownerWindow, uint32_t baudRate, const std::wstring &portName,
                                                 const ReceiverSettings &settings)
{
    std::shared_ptr<GpsReceiver> r(new GpsReceiver(ownerWindow, baudRate, portName, settings));
    g_validSentenceFlag = 1;
    g_silenceTicks = 0;
    r->ring_.reset(new (std::nothrow) ReceiveRing);
    r->line_.reset(new (std::nothrow) NmeaLine);
    r->text_.reset(new (std::nothrow) CaptureText);
    if (!r->ring_ || !r->line_ || !r->text_) {
        ui::ShowMessageText(L"rbuf: no memory!", L"GPS", MB_OK | MB_TOPMOST);
        return nullptr;
    }
    r->text_->Reset();

    // The reference travels to the thread on the heap. ThreadMain takes it over and deletes it;
    // when no thread starts, it has to be deleted here.
    auto *param = new std::shared_ptr<GpsReceiver>(r);
    // Created suspended so that thread_ and the priority are set before the reader runs its first
    // instruction.
    r->thread_ = CreateThread(nullptr, 0, ThreadMain, param, CREATE_SUSPENDED, &r->threadId_);
    if (!r->thread_) {
        delete param;
        // With no reader to raise openAttempted, WaitForOpenAttempt would loop forever. The port
        // stays invalid, which tells the caller to discard the receiver.
        r->threadEnded_ = true;
        r->openAttempted = 1;
        return r;
    }
    SetThreadPriority(r->thread_, THREAD_PRIORITY_BELOW_NORMAL);
    ResumeThread(r->thread_);
    return r;
}

DWORD WINAPI GpsReceiver::ThreadMain(LPVOID param)
{
    std::unique_ptr<std::shared_ptr<GpsReceiver>> self(static_cast<std::shared_ptr<GpsReceiver> *>(param));
    if ((*self)->portName_ == L"GARMIN USB")
        (*self)->RunGarmin();
    else
        (*self)->Run();
    return 0;
}

void GpsReceiver::Run()
{
    // Opened before the mutex is taken, so a slow driver does not hold up Stop or WritePort.
    std::unique_ptr<ReceiverPort> port = CurrentPortOpener()(DevicePathForPort(portName_), baudRate_);
    {
        std::lock_guard<std::mutex> g(portMutex_);
        port_ = std::move(port);
        portOpen_ = port_ != nullptr;
    }
    openAttempted = 1;
    if (portOpen_)
        ReaderLoop();
    // Clearing the request ends Stop's wait early. If Stop then gets portMutex_ first, it finds
    // threadEnded_ still false and sets closeOnExit_, and the port is closed below; if the reader
    // gets it first, Stop sees threadEnded_ and closes the port itself.
    stopRequest = 0;
    std::lock_guard<std::mutex> g(portMutex_);
    threadEnded_ = true;
    if (closeOnExit_) {
        port_.reset();
        portOpen_ = false;
    }
}

void GpsReceiver::RunGarmin()
{
    std::unique_ptr<GarminTransport> device = CurrentGarminOpener()();
    {
        std::lock_guard<std::mutex> g(portMutex_);
        garmin_ = std::move(device);
        portOpen_ = garmin_ != nullptr;
    }
    // Only now: whoever waits for the open attempt reads the port's state next. No device
    // ends the reader without a word.
    openAttempted = 1;
    if (portOpen_) {
        GarminReceiverHost host(*this);
        if (StartGarminSession(*garmin_, host))
            RunGarminReader(*garmin_, host);
    }
    // Without a stop request the reader only ends when the device has gone away.
    const bool gone = stopRequest == 0;
    stopRequest = 0;
    std::lock_guard<std::mutex> g(portMutex_);
    threadEnded_ = true;
    // A lost device is released at once, so that PortValid turns false without anyone calling
    // Stop.
    if (closeOnExit_ || gone) {
        garmin_.reset();
        portOpen_ = false;
    }
}

void GpsReceiver::ReaderLoop()
{
    ReceiveRing &ring = *ring_;
    ReceiverPort &port = *port_;
    ReaderWriter writer(port);
    while (!stopRequest) {
        bool untilEmpty;
        {
            std::lock_guard<std::mutex> g(lock_);
            untilEmpty = settings_.autoReconnect;
        }
        uint32_t got = ReadBurst(ring, port, untilEmpty, stopRequest);
        if (stopRequest)
            break;
        if (got == 0)
            ::Sleep(10);  // a port that answers at once with nothing must not spin

        // Taken after the read: settings handed over before these bytes were sent apply to them.
        ReceiverSettings settings;
        SirfBinaryState binary;
        {
            std::lock_guard<std::mutex> g(lock_);
            settings = settings_;
            binary = binary_;
        }
        // The step works on a copy of the state, which is stored again under the lock. If binary
        // mode is still on afterwards, the round ends without a search for text lines; if it has
        // just ended, LineRound goes on with what the ring holds.
        if (binary.binaryMode) {
            // Without the lock: leaving binary mode writes to the port and waits.
            SirfTarget t{writer, baudRate_, settings.deviceName};
            // Takes the reply when the settings name no place for it.
            std::atomic<uint32_t> unused{0};
            SirfBinaryStep(ring, binary, LocalTimeCount(), t, stopRequest,
                           settings.staticNavigation ? *settings.staticNavigation : unused);
            {
                std::lock_guard<std::mutex> g(lock_);
                binary_ = binary;
            }
            if (binary.binaryMode)
                continue;
        }
        LineRound(settings.nmea);
    }
}

void GpsReceiver::LineRound(const NmeaSettings &settings)
{
    WindowSink sink(owner_);
    CaptureText &text = *text_;
    NmeaLine &line = *line_;
    // Lines the NMEA view has not drawn yet stay: a fast port runs several rounds between two
    // paints, and the view would only ever see the last sentences of each burst.
    if (textShown) {
        std::lock_guard<std::mutex> g(lock_);
        text.BeginRound();
    }
    bool capture = captureText != 0;
    int extracted = 0;
    while (!stopRequest && ExtractLine(*ring_, line)) {
        ++extracted;
        // The NMEA view copies the text under the same lock: it never sees a torn line.
        std::lock_guard<std::mutex> g(lock_);
        if (capture && text.Append(line, NmeaLineRejected(line.text, settings.combinedGnss)))
            textShown = 0;
        SurveyTalker(line.text, talkers_);
        NmeaContext ctx{state_, ProgramParserState(), settings, sink};
        ParseNmeaLine(line.text, ctx);
    }
    if (capture && extracted > 0)
        PostReceiverMessage(owner_, UM_NMEATEXT);
}

void GpsReceiver::CopyText(::CaptureText &out)
{
    std::lock_guard<std::mutex> g(lock_);
    out = *text_;
    textShown = 1;
}

void GpsReceiver::Stop()
{
    stopRequest = 1;
    {
        // A USB read waits for the device without a time-out; break it at once.
        std::lock_guard<std::mutex> g(portMutex_);
        if (garmin_)
            garmin_->Cancel();
    }
    // 100 steps of 100 ms make the 10 s bound. The loop ends sooner when the port becomes invalid
    // or the reader sets stopRequest back to 0.
    for (int i = 0; i < 100 && PortValid() && stopRequest == 1; ++i)
        ::Sleep(100);
    {
        std::lock_guard<std::mutex> g(portMutex_);
        // Only a reader that has ended allows the port to be closed from this thread.
        if (threadEnded_) {
            port_.reset();
            garmin_.reset();
            portOpen_ = false;
        } else if (port_ || garmin_) {
            // The reader still waits in a read: break it and let it close the port
            // itself, so that it never reads from a closed handle.
            if (port_)
                port_->Cancel();
            closeOnExit_ = true;
        }
    }
    ::Sleep(100);
}

bool GpsReceiver::WritePort(const void *data, uint32_t size)
{
    std::lock_guard<std::mutex> g(portMutex_);
    // False also when no serial port is open, which includes a receiver on the USB device.
    return port_ && port_->Write(data, size);
}

ReceiverSettings GpsReceiver::Settings()
{
    std::lock_guard<std::mutex> g(lock_);
    return settings_;
}

void GpsReceiver::UpdateSettings(const ReceiverSettings &settings)
{
    std::lock_guard<std::mutex> g(lock_);
    settings_ = settings;
}

SirfTarget GpsReceiver::Sirf()
{
    // The target refers to sirfPort_, so it must not outlive the receiver. Its writes go through
    // WritePort and take portMutex_, unlike those of the reader's own ReaderWriter. Settings takes
    // lock_, so the caller must not hold it.
    return SirfTarget{sirfPort_, baudRate_, Settings().deviceName};
}

bool GpsReceiver::SetBaudRate(uint32_t baudRate)
{
    baudRate_ = baudRate;
    bool ok;
    {
        std::lock_guard<std::mutex> g(portMutex_);
        ok = port_ && port_->SetBaudRate(baudRate);
    }
    // The message box waits for the user, so it is shown only after portMutex_ is released.
    if (!ok)
        ui::ShowMessageText(ui::FormatText(L"SetBaudrate=%d: Failed SetCommState", static_cast<int>(baudRate)),
                            portName_, MB_OK | MB_TOPMOST);
    return ok;
}

void GpsReceiver::CopyFix(GpsFix &snapshot)
{
    std::lock_guard<std::mutex> g(lock_);
    if (!magicAlive())
        return;
    CopyFixBody(state_.fix, snapshot);
}

ReceiverReading GpsReceiver::Reading()
{
    std::lock_guard<std::mutex> g(lock_);
    ReceiverReading r;
    r.sentenceSeen = state_.sentenceSeen;
    r.gsaSeen = state_.gsaSeen;
    r.utcSeconds = state_.utcSeconds;
    r.courseAverage = state_.courseRing.Average();
    r.talkers = talkers_;
    return r;
}

uint32_t GpsReceiver::RejectedSentences()
{
    std::lock_guard<std::mutex> g(lock_);
    return state_.rejectedSentences;
}

void GpsReceiver::WaitForOpenAttempt()
{
    // Ends in every case, since Run, RunGarmin and a failed thread start in Create all raise
    // openAttempted.
    while (!openAttempted)
        ::Sleep(100);
}

// Returns without the answer: the reader picks it up in its binary step and stores it where the
// settings point. The flag tells the reader to treat what follows as binary, and the poll, a
// single zero byte, goes out twice, 50 ms apart.
void GpsReceiver::PollStaticNavigation()
{
    SirfTarget t = Sirf();
    SwitchToBinary(t);
    {
        std::lock_guard<std::mutex> g(lock_);
        binary_.binaryMode = 1;
    }
    ::Sleep(100);
    const uint8_t zero = 0;
    for (int i = 0; i < 2; ++i) {
        SendBinary(t, kSirfPollNavigation, &zero, 1);
        ::Sleep(50);
    }
}

void GpsReceiver::SetStaticNavigation(bool on)
{
    SirfTarget t = Sirf();
    SwitchToBinary(t);
    const uint8_t value = on ? 1 : 0;
    SendBinary(t, kSirfStaticNavigation, &value, 1);
    ::Sleep(50);
    // This exchange returns to NMEA by itself, so binaryMode is left alone and the reader keeps
    // looking for text lines throughout.
    SwitchToNmea(t);
}
