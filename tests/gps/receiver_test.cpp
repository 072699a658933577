#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/gps_event.h"
#include "base/app_state.h"
#include "base/message.h"
#include "gps/gps_receiver.h"
#include "gps/port_name.h"
#include "gps/receiver_slot.h"
#include "gps/sirf.h"
#include "nmea_test_support.h"

// Compares the receiver's marker with kAlive, which lets the replacement test check that a
// receiver it still holds has not been destroyed.
struct ReceiverTestAccess {
    static bool Alive(const GpsReceiver &r) { return r.magic_ == GpsReceiver::kAlive; }
};

namespace {

// The far end of a scripted port: what the "receiver" sends and what was written to it.
struct FakeLine {
    // Guards the texts and the recorded writes and baud rates, which the test and the reader
    // thread both use.
    std::mutex m;
    std::string incoming;
    std::string repeat;  // sent again whenever `incoming` has run dry
    std::vector<std::string> writes;
    std::vector<uint32_t> baudRates;
    bool refuseBaud = false;
    HANDLE blockReads = nullptr;  // while set, a read waits for this event
    HANDLE blockWrites = nullptr;  // while set, a write waits for this event
    // Number of threads waiting inside a blocked read; a test waits for 1 to know that the reader
    // is really stuck.
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    // Ports constructed and not yet destroyed, so 0 means that the port was closed.
    std::atomic<int> portsOpen{0};

    void Send(const std::string &s)
    {
        std::lock_guard<std::mutex> g(m);
        incoming += s;
    }
    std::vector<std::string> Writes()
    {
        std::lock_guard<std::mutex> g(m);
        return writes;
    }
};

// Shares ownership of the line, because a late reader can still hold its port after a test has let
// go of the receiver.
class FakePort : public ReceiverPort {
public:
    explicit FakePort(std::shared_ptr<FakeLine> line) : line_(std::move(line)) { ++line_->portsOpen; }
    ~FakePort() override { --line_->portsOpen; }

    bool Read(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        // A read with nothing to deliver succeeds with 0 bytes, like a port whose read timed out.
        got = 0;
        if (line_->blockReads) {
            ++line_->readers;
            WaitForSingleObject(line_->blockReads, INFINITE);  // ignores Cancel, like a stuck driver
            --line_->readers;
            return true;
        }
        std::lock_guard<std::mutex> g(line_->m);
        // Refilled just when the queue is empty, so a repeated sentence is not cut by the next
        // copy.
        if (line_->incoming.empty())
            line_->incoming = line_->repeat;
        got = std::min<uint32_t>(size, static_cast<uint32_t>(line_->incoming.size()));
        std::copy(line_->incoming.begin(), line_->incoming.begin() + got, buffer);
        line_->incoming.erase(0, got);
        return true;
    }
    bool Write(const void *data, uint32_t size) override
    {
        if (line_->blockWrites) {
            ++line_->writers;
            WaitForSingleObject(line_->blockWrites, INFINITE);  // ignores Cancel too
            --line_->writers;
        }
        // Taken after the wait, so a blocked write does not hold the lock and the test can go on
        // using the line.
        std::lock_guard<std::mutex> g(line_->m);
        line_->writes.emplace_back(static_cast<const char *>(data), size);
        return true;
    }
    bool SetBaudRate(uint32_t baudRate) override
    {
        std::lock_guard<std::mutex> g(line_->m);
        // Recorded before the answer, so a refused rate appears in the list as well.
        line_->baudRates.push_back(baudRate);
        return !line_->refuseBaud;
    }
    // Does nothing, which is what makes a blocked read or write immune to Stop.
    void Cancel() override {}

private:
    std::shared_ptr<FakeLine> line_;
};

// Polls about every 10 ms and returns as soon as the condition holds. The condition is called
// repeatedly and once more after the time is up, so it must bear being evaluated many times.
bool WaitUntil(const std::function<bool()> &done, int milliseconds = 5000)
{
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (done())
            return true;
        Sleep(10);
    }
    return done();
}

// Connects the receiver code to the fake line and records opened paths and messages. The hooks
// capture the fixture, so they must be removed before it goes away.
class ReceiverTest : public testing::Test {
protected:
    void SetUp() override
    {
        GetAppConfig();  // loaded once, then adjusted below
        GetAppState() = AppState{};
        SetPortOpener([this](const std::wstring &path, uint32_t baud) -> std::unique_ptr<ReceiverPort> {
            {
                // The replacement test causes ports to be opened from a second thread, hence the
                // lock around the record.
                std::lock_guard<std::mutex> g(openedMutex);
                opened.push_back(path);
                openedBaud = baud;
            }
            if (openFails)
                return nullptr;
            return std::make_unique<FakePort>(line);
        });
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            messages.push_back(m);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Frees a reader stuck in a read or write first, as the shutdown would otherwise have to
        // wait for it. The events are manual-reset, so later calls pass as well.
        for (HANDLE h : {line->blockReads, line->blockWrites}) {
            if (h)
                SetEvent(h);
        }
        ShutdownReceiver();
        SetPortOpener({});
        ui::SetMessageHook({});
        SetClockSetter({});
        // The handles are closed last, after the shutdown, because a thread may still be waiting
        // on them until then.
        for (HANDLE h : {line->blockReads, line->blockWrites}) {
            if (h)
                CloseHandle(h);
        }
    }

    std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
    std::mutex openedMutex;
    std::vector<std::wstring> opened;
    uint32_t openedBaud = 0;
    bool openFails = false;
    std::vector<ui::MessageRecord> messages;
};

TEST_F(ReceiverTest, ReaderParsesPortLinesIntoTheFix)
{
    // Start values the reader must change: an accepted sentence sets the flag to 1 and the silence
    // counter to 0.
    g_silenceTicks = 5;
    g_validSentenceFlag = 0;
    // Text before the "$" must be skipped, and a line may end with CR LF or with LF alone. It is
    // queued before the port is opened, so the first read can find it.
    line->Send(std::string("garbage") + kExampleGga + "\r\n$GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1*39\n");
    auto r = OpenReceiver(nullptr, 9600, L"COM6:", ProgramReceiverSettings());
    ASSERT_TRUE(r);
    EXPECT_EQ(opened, std::vector<std::wstring>{L"COM6:"});
    EXPECT_EQ(openedBaud, 9600u);
    // GSA is the second sentence, so once it is seen the position from GGA is in the fix too.
    ASSERT_TRUE(WaitUntil([&] { return r->Reading().gsaSeen != 0; }));
    GpsFix fix;
    r->CopyFix(fix);
    EXPECT_EQ(fix.position.latitude, 83980531);
    EXPECT_EQ(fix.satellites.pdop, 25);
    EXPECT_EQ(fix.newPosition, 0u);  // the header is not copied
    EXPECT_EQ(g_validSentenceFlag, 1u);
    EXPECT_EQ(g_silenceTicks, 0u);
    EXPECT_TRUE(r->Running());
    r->Stop();
    EXPECT_FALSE(r->PortValid());
    EXPECT_EQ(line->portsOpen, 0);
}

// The captured text is a row of zero-terminated lines closed by an empty one. It holds lines as
// they came, including a tag the parser does not handle.
TEST_F(ReceiverTest, CapturedTextHoldsTheLinesOfTheLastRound)
{
    auto r = OpenReceiver(nullptr, 4800, L"COM6:", ProgramReceiverSettings());
    ASSERT_TRUE(r);
    r->captureText = 1;
    // The reader sets this back to 0 when it has stored new text, which is the signal awaited
    // below.
    r->textShown = 1;
    Sleep(50);
    // Both lines go in with a single Send, so the reader can get them in the same round.
    line->Send(std::string(kExampleGga) + "\r\n$GPXYZ,1*00\r\n");
    ASSERT_TRUE(WaitUntil([&] { return r->textShown == 0; }));
    // With the reader stopped, the text can be walked without changing underneath.
    r->Stop();
    const wchar_t *t = r->Text().text;
    EXPECT_EQ(std::wstring(t), std::wstring(kExampleGga, kExampleGga + strlen(kExampleGga)));
    t += wcslen(t) + 1;
    EXPECT_EQ(std::wstring(t), L"$GPXYZ,1*00");
    t += wcslen(t) + 1;
    EXPECT_EQ(*t, 0);
}

TEST_F(ReceiverTest, LinesNotYetShownStayUntilTheViewDrewThem)
{
    auto r = OpenReceiver(nullptr, 4800, L"COM6:", ProgramReceiverSettings());
    ASSERT_TRUE(r);
    r->captureText = 1;
    r->textShown = 1;
    // Read while the reader may write (as the NMEA view does): bounded by the buffer.
    auto lines = [&] {
        std::vector<std::wstring> out;
        const wchar_t *text = r->Text().text;
        for (size_t at = 0; at < kTextChars && text[at];) {
            size_t end = at;
            while (end < kTextChars && text[end])
                ++end;
            out.emplace_back(text + at, text + end);
            at = end + 1;
        }
        return out;
    };
    Sleep(50);
    line->Send(std::string(kExampleGga) + "\r\n");
    ASSERT_TRUE(WaitUntil([&] {
        GpsFix fix;
        r->CopyFix(fix);
        return fix.position.latitude != 0;
    }));
    // A later round, before the view drew anything: both lines are there.
    line->Send("$GPXYZ,1*00\r\n");
    ASSERT_TRUE(WaitUntil([&] { return lines().size() == 2; })) << lines().size();
    // Drawn: the next round starts afresh.
    r->textShown = 1;
    line->Send("$GPXYZ,2*00\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !lines().empty() && lines()[0] == L"$GPXYZ,2*00"; }));
    r->Stop();
    EXPECT_EQ(lines(), std::vector<std::wstring>{L"$GPXYZ,2*00"});
}

// The reader works with the settings it was handed; a change of the option words reaches it
// when the user-interface side hands them over.
TEST_F(ReceiverTest, ChangedSettingsReachTheReaderWhenHandedOver)
{
    GetAppState().infoBarOptions = 3 | (20 << 8);  // window 3, bypass at 20 km/h, averaging off
    ReceiverRestart(nullptr, 4800, L"COM6:", ProgramReceiverSettings());
    auto r = CurrentReceiver();
    ASSERT_TRUE(r);
    const int32_t base = 83775804;  // 48 degrees
    const int32_t minutes[] = {0, 29088, 58177, 87266};
    // Sends one position and returns its smoothed latitude. It waits until the raw latitude
    // matches the minute sent, so the smoothed value comes from the same fix and not from the one
    // before. The minute is also the index into the table above, so it must be 0 to 3.
    auto smoothedAfter = [&](int minute) {
        char body[96];
        std::snprintf(body, sizeof body, "$GPGGA,1,48%02d.000,N,01100.000,E,1,08,,500.0,M,,,,", minute);
        line->Send(WithChecksum(body) + "\r\n");
        GpsFix fix;
        EXPECT_TRUE(WaitUntil([&] {
            r->CopyFix(fix);
            return fix.position.latitude == base + minutes[minute];
        })) << minute;
        return fix.smoothedLatitude;
    };
    EXPECT_EQ(smoothedAfter(0), base);
    EXPECT_EQ(smoothedAfter(1), base + minutes[1]);
    GetAppState().infoBarOptions |= 0x80;  // averaging on, not yet handed over
    EXPECT_EQ(smoothedAfter(2), base + minutes[2]);
    ApplyReceiverSettings();
    // The average covers minutes 1 to 3 although 1 and 2 arrived while averaging was off: the ring
    // is filled in either case, and the setting decides whether its average is used. That gives
    // 174531 / 3 = 58177 above the base.
    EXPECT_EQ(smoothedAfter(3), base + (minutes[1] + minutes[2] + minutes[3]) / 3);
}

// A failed open leaves no current receiver. The recorded path also shows that the name was turned
// into a device path first.
TEST_F(ReceiverTest, PortThatCannotBeOpenedLeavesNoReceiver)
{
    openFails = true;
    ReceiverRestart(nullptr, 4800, L"COM12:", ProgramReceiverSettings());
    EXPECT_FALSE(ReceiverExists());
    EXPECT_EQ(opened, std::vector<std::wstring>{L"\\\\.\\COM12"});

    // The USB receiver is not a serial port: nothing is opened.
    openFails = false;
    // Opening would succeed now, so a missing receiver can come just from the name.
    opened.clear();
    ReceiverRestart(nullptr, 4800, L"GARMIN USB", ProgramReceiverSettings());
    EXPECT_FALSE(ReceiverExists());
    EXPECT_TRUE(opened.empty());
}

// The reader hangs in a read that Cancel does not end. Stop must wait for a limited time and then
// return, leaving the port and the receiver object to the reader.
TEST_F(ReceiverTest, StopOnAReaderStuckInAReadReturnsWithinItsBound)
{
    // Set before the receiver is opened, so that the first read already blocks.
    line->blockReads = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto r = OpenReceiver(nullptr, 4800, L"COM6:", ProgramReceiverSettings());
    ASSERT_TRUE(r);
    ASSERT_TRUE(WaitUntil([&] { return line->readers == 1; }));
    auto start = std::chrono::steady_clock::now();
    r->Stop();
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(seconds, 9.5);   // it did wait for the reader
    EXPECT_LE(seconds, 20.0);  // and gave up at its bound instead of hanging
    // The late reader keeps its receiver alive and closes the port itself.
    std::weak_ptr<GpsReceiver> weak = r;
    // Drops the test's own reference; what keeps the object alive from here on is the reader's.
    r.reset();
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(line->portsOpen, 1);
    SetEvent(line->blockReads);
    EXPECT_TRUE(WaitUntil([&] { return weak.expired(); }));
    EXPECT_EQ(line->portsOpen, 0);
}

TEST_F(ReceiverTest, StopOnAReaderStuckInAWriteReturnsWithinItsBound)
{
    // The reader itself writes when it leaves binary mode; a driver that never completes
    // that write must not hold Stop, and with it a replacement or the shutdown, for ever.
    RawAppConfig().deviceName = L"Windows PC";
    auto r = OpenReceiver(nullptr, 4800, L"COM6:", ProgramReceiverSettings());
    ASSERT_TRUE(r);
    // Must come before the writes are blocked: the poll writes on the calling thread, which would
    // otherwise be stuck here itself.
    r->PollStaticNavigation();
    line->blockWrites = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<uint8_t> data(30, 0);
    auto reply = BuildSirfPacket(kSirfNavigationParameters, data.data(), 30);
    line->Send(std::string(reply.begin(), reply.end()));
    ASSERT_TRUE(WaitUntil([&] { return line->writers == 1; }));  // the switch back to NMEA

    // Stop runs on another thread, so that the test can still release the write and report a
    // failure if Stop hangs.
    auto stopped = std::async(std::launch::async, [&] {
        auto start = std::chrono::steady_clock::now();
        r->Stop();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    // Longer than the 20 seconds allowed below, so a slow Stop is told apart from one that does
    // not return.
    const bool returned = stopped.wait_for(std::chrono::seconds(25)) == std::future_status::ready;
    SetEvent(line->blockWrites);  // let the reader come back in any case
    // Has to follow SetEvent, since get would wait without limit for a Stop that depends on the
    // blocked write.
    const double seconds = stopped.get();
    EXPECT_TRUE(returned) << "Stop waited for the reader's write";
    EXPECT_LE(seconds, 20.0);
    // The late reader closes the port itself once its write comes back.
    EXPECT_TRUE(WaitUntil([&] { return line->portsOpen == 0; }));
}

// A second thread replaces the receiver four times while this one reads from whichever is current.
// The receiver held from the start must stay usable until its last reference goes.
TEST_F(ReceiverTest, ReplacementNeverFreesAReceiverInUse)
{
    // An endless supply of the same sentence, so each new receiver soon has the same position.
    line->repeat = std::string(kExampleGga) + "\r\n";
    ReceiverRestart(nullptr, 4800, L"COM6:", ProgramReceiverSettings());
    std::shared_ptr<GpsReceiver> held = CurrentReceiver();
    ASSERT_TRUE(held);
    ASSERT_TRUE(WaitUntil([&] { return held->Reading().sentenceSeen != 0; }));

    // Replace the receiver while this thread keeps copying fixes, as the user-interface
    // thread does on every UM_GPSFIX and UM_GPSSATELLITES.
    std::atomic<bool> done{false};
    const ReceiverSettings settings = ProgramReceiverSettings();  // built on this thread
    std::thread restarter([&] {
        for (int i = 0; i < 4; ++i)
            ReceiverRestart(nullptr, 4800, L"COM6:", settings);
        done = true;
    });
    int copies = 0;
    bool consistent = true;
    while (!done) {
        OnGpsSatellites();
        HandleGpsEvent();
        ReceiverSentenceSeen();
        int32_t lat = GpsSnapshot().position.latitude;
        // A new receiver has latitude 0 until its first position. Anything other than 0 or the
        // example's value would be a half-written or foreign fix.
        consistent = consistent && (lat == 0 || lat == 83980531);
        ++copies;
    }
    restarter.join();
    EXPECT_TRUE(consistent);
    EXPECT_GT(copies, 0);

    // The receiver held across the replacements was stopped but not freed under us.
    EXPECT_NE(CurrentReceiver(), held);
    EXPECT_TRUE(ReceiverTestAccess::Alive(*held));
    EXPECT_FALSE(held->PortValid());
    GpsFix fix;
    held->CopyFix(fix);
    EXPECT_EQ(fix.position.latitude, 83980531);
    std::weak_ptr<GpsReceiver> weak = held;
    held.reset();
    // Waits instead of checking at once, because the reader thread may let go of its reference a
    // moment later.
    EXPECT_TRUE(WaitUntil([&] { return weak.expired(); }));
    EXPECT_EQ(line->portsOpen, 1);  // only the current receiver's port
}

// An accepted rate is silent; a refused one gives a message with the port's name as its caption.
// The receiver keeps the requested rate even then. The rate used for opening is not in the list,
// as it goes through the opener.
TEST_F(ReceiverTest, RefusedBaudRateIsReported)
{
    ReceiverRestart(nullptr, 4800, L"COM6:", ProgramReceiverSettings());
    ASSERT_TRUE(ReceiverExists());
    SetBaudRate(19200);
    EXPECT_TRUE(messages.empty());
    line->refuseBaud = true;
    SetBaudRate(9600);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, L"SetBaudrate=9600: Failed SetCommState");
    EXPECT_EQ(messages[0].caption, L"COM6:");
    EXPECT_EQ(line->baudRates, (std::vector<uint32_t>{19200, 9600}));
    EXPECT_EQ(CurrentReceiver()->baudRate(), 9600u);
}

// Follows the whole exchange: the switch to binary mode sent three times, the poll, the reply and
// the switch back to NMEA. While the reply is outstanding, incoming text must not be parsed.
TEST_F(ReceiverTest, StaticNavigationPollWaitsForTheBinaryReply)
{
    RawAppConfig().deviceName = L"Windows PC";
    // The opposite of what the reply will report, so the change proves that the reply was read.
    RawAppConfig().sirfStaticNavigation = 0;
    ReceiverRestart(nullptr, 4800, L"COM6:", ProgramReceiverSettings());
    ASSERT_TRUE(ReceiverExists());
    auto r = CurrentReceiver();
    PollStaticNavigation();
    std::vector<std::string> w = line->Writes();
    ASSERT_EQ(w.size(), 5u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w[i], "$PSRF100,0,4800,8,1,0*0F\r\n");
    const uint8_t zero = 0;
    auto poll = BuildSirfPacket(kSirfPollNavigation, &zero, 1);
    EXPECT_EQ(w[3], std::string(poll.begin(), poll.end()));

    // No NMEA line is parsed while the receiver waits for its binary reply; the text
    // before the reply goes with it.
    line->Send(std::string(kExampleGga) + "\r\n");
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives the
    // reader time to parse the line by mistake.
    Sleep(300);
    EXPECT_EQ(r->Reading().sentenceSeen, 0u);
    std::vector<uint8_t> data(30, 0);
    // Byte 12 of the data carries the static navigation setting.
    data[12] = 1;
    auto reply = BuildSirfPacket(kSirfNavigationParameters, data.data(), 30);
    line->Send(std::string(reply.begin(), reply.end()));
    ASSERT_TRUE(WaitUntil([&] { return line->Writes().size() == 6; }));
    // Byte 4 is the message number, behind two start bytes and two length bytes. The cast is
    // needed because char may be signed.
    EXPECT_EQ(static_cast<uint8_t>(line->Writes()[5][4]), kSirfSwitchToNmea);
    // Read without waiting, so the reader must store the setting before it writes the switch back
    // to NMEA.
    EXPECT_EQ(RawAppConfig().sirfStaticNavigation, 1u);
    EXPECT_EQ(r->Reading().sentenceSeen, 0u);
    line->Send(std::string(kExampleGga) + "\r\n");
    EXPECT_TRUE(WaitUntil([&] { return r->Reading().sentenceSeen != 0; }));
}

// The device name decides whether SiRF commands are used. With this one, both setting and polling
// static navigation must write nothing.
TEST_F(ReceiverTest, CentralityHandheldGetsNoSirfByte)
{
    RawAppConfig().deviceName = L"Centrality Titan";
    ReceiverRestart(nullptr, 4800, L"COM6:", ProgramReceiverSettings());
    ASSERT_TRUE(ReceiverExists());
    SetStaticNavigation(true);
    PollStaticNavigation();
    Sleep(200);
    EXPECT_TRUE(line->Writes().empty());
    // The configuration outlives the test, as SetUp resets the application state but not the
    // device name.
    RawAppConfig().deviceName = L"Windows PC";
}

// The clock is set from the fix event, once the time is trusted, and just one attempt is made even
// if it is refused. The offset is in hours: 12:00 plus 1.5 gives 13:30.
TEST_F(ReceiverTest, ClockIsSetOnceFromTrustedTimeWithTheOffset)
{
    std::vector<SYSTEMTIME> set;
    SetClockSetter([&](const SYSTEMTIME &t) {
        set.push_back(t);
        return false;  // refused, as under Wine: not retried
    });
    // The flag is global, so an earlier test may have used up the one attempt.
    ResetClockSetFlag();
    RawAppConfig().clockOffset = 1.5f;
    std::string rmc;
    // Eleven sentences, because the time is published with the eleventh A in a row.
    for (int i = 0; i < 11; ++i)
        rmc += "$GPRMC,120000,A,4807.038,N,01131.000,E,010.0,000.0,180326,,*13\r\n";
    line->Send(rmc);
    ReceiverRestart(nullptr, 4800, L"COM6:", ProgramReceiverSettings());
    auto r = CurrentReceiver();
    ASSERT_TRUE(r);
    ASSERT_TRUE(WaitUntil([&] { return r->Reading().utcSeconds != 0; }));
    HandleGpsEvent();
    HandleGpsEvent();
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].wYear, 2026);
    EXPECT_EQ(set[0].wMonth, 3);
    EXPECT_EQ(set[0].wDay, 18);
    EXPECT_EQ(set[0].wDayOfWeek, 3);  // a Wednesday
    EXPECT_EQ(set[0].wHour, 13);
    EXPECT_EQ(set[0].wMinute, 30);
    EXPECT_EQ(set[0].wSecond, 0);

    // Cleared again, so that the flag cannot be the reason why the clock is left alone below. An
    // offset of 255 switches the setting of the clock off.
    ResetClockSetFlag();
    RawAppConfig().clockOffset = 255.0f;
    HandleGpsEvent();
    EXPECT_EQ(set.size(), 1u);
}

TEST(PortName, DevicePathRules)
{
    struct Case {
        const wchar_t *name, *path;
    } cases[] = {
        {L"COM6:", L"COM6:"},       {L"COM12:", L"\\\\.\\COM12"}, {L"com10:", L"\\\\.\\com10"},
        {L"COM12", L"\\\\.\\COM12"}, {L"BTC1:", L"BTC1:"},         {L"BTC12:", L"BTC12:"},
        {L"COM", L"COM"},           {L"", L""},                   {L"GARMIN USB", L"GARMIN USB"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DevicePathForPort(c.name), c.path) << c.name;
    // A name of 40 characters is cut to 31.
    EXPECT_EQ(BoundedPortName(std::wstring(40, L'X')).size(), 31u);
}

// The receiver worker runs its jobs one after the other, in order, on a thread of its own;
// whoever shuts the receiver down waits for the jobs queued before.
TEST(ReceiverWorker, JobsRunInOrderOffTheCallerAndShutdownWaitsForThem)
{
    std::vector<int> order;
    std::atomic<DWORD> ranOn{0};
    std::atomic<bool> onWorker{false};
    HANDLE gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    QueueReceiverJob([&] {
        WaitForSingleObject(gate, 10000);
        order.push_back(1);
        ranOn = GetCurrentThreadId();
        onWorker = OnReceiverWorker();
        QueueReceiverJob([&] { order.push_back(3); });  // behind the one queued meanwhile
    });
    QueueReceiverJob([&] { order.push_back(2); });
    EXPECT_FALSE(WaitForReceiverJobs(0)) << "the first job is still held";
    EXPECT_FALSE(OnReceiverWorker());
    SetEvent(gate);
    ShutdownReceiver();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_NE(ranOn.load(), GetCurrentThreadId());
    EXPECT_TRUE(onWorker);
    EXPECT_TRUE(WaitForReceiverJobs(0));
    CloseHandle(gate);
}

}  // namespace
