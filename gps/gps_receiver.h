// One GPS data source: a serial port or the Garmin USB device, read by a reader thread of its own.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "gps/garmin_usb.h"
#include "gps/gps_fix.h"
#include "gps/line_framer.h"
#include "gps/nmea.h"
#include "gps/serial_port.h"
#include "gps/sirf.h"
#include "gps/talker_survey.h"

// Shared by the reader threads and the main window's tick: a sentence was accepted since the
// port was opened, and the ticks since the last one.
extern std::atomic<uint32_t> g_validSentenceFlag;
extern std::atomic<uint32_t> g_silenceTicks;

// What the reader thread uses of the program's settings. The user-interface thread builds it
// from its records and hands it over at creation and whenever they change, so that the
// reader never reads those records itself.
struct ReceiverSettings {
    NmeaSettings nmea;
    // Read bursts until the port is empty (automatic reconnection).
    bool autoReconnect = false;
    // Excluded handhelds get no SiRF bytes.
    std::wstring deviceName;
    // Where the reply to a static-navigation poll goes; none when null.
    std::atomic<uint32_t> *staticNavigation = nullptr;
};

// What the guidance reads of the receiver besides the fix.
struct ReceiverReading {
    uint32_t sentenceSeen = 0;
    uint32_t gsaSeen = 0;
    uint32_t utcSeconds = 0;
    int32_t courseAverage = 0;
    // The talkers of the checksummed lines read so far (the auto-configuration asks).
    TalkerSurvey talkers;
};

// Created through Create and shared: the reader thread holds a reference of its own, so
// the record outlives a reader that does not come back from a read before Stop's bound.
class GpsReceiver : public std::enable_shared_from_this<GpsReceiver> {
public:
    // Starts the reader (below-normal priority) and returns at once; the caller waits for
    // openAttempted and discards the receiver when the port is not valid. Null when the
    // receive buffer cannot be obtained (the user has been told).
    static std::shared_ptr<GpsReceiver> Create(HWND ownerWindow, uint32_t baudRate, const std::wstring &portName,
                                               const ReceiverSettings &settings);
    ~GpsReceiver();

    // Asks the reader to end and waits for it at most 10 s; then closes the port.
    void Stop();
    // Changes the rate of the open port; tells the user when the port refuses it.
    bool SetBaudRate(uint32_t baudRate);
    // Hands changed settings to the reader; it takes them at its next read round.
    void UpdateSettings(const ReceiverSettings &settings);
    // Copies the fix blocks and the smoothed values under the receiver's lock.
    void CopyFix(GpsFix &snapshot);
    ReceiverReading Reading();

    bool PortValid() const { return portOpen_.load(); }
    bool OpenAttempted() const { return openAttempted != 0; }
    // Waits in steps of 100 ms until the reader has tried to open the port.
    void WaitForOpenAttempt();
    // The receiver exists and its reader is running on an open port.
    bool Running() const { return PortValid() && !threadEnded_.load(); }
    bool ThreadEnded() const { return threadEnded_.load(); }

    // SiRF exchanges on this receiver's port (user-interface thread).
    void PollStaticNavigation();
    void SetStaticNavigation(bool on);

    const std::wstring &portName() const { return portName_; }
    uint32_t baudRate() const { return baudRate_; }
    HWND ownerWindow() const { return owner_; }
    // Lines read since the NMEA view last drew them (textShown), else those of the last read
    // round; valid while captureText is set.
    const CaptureText &Text() const { return *text_; }
    // A copy of that text taken under the lock, which counts it as shown.
    void CopyText(CaptureText &out);
    // Sentences of our tags rejected by the checksum test.
    uint32_t RejectedSentences();

    std::atomic<uint32_t> stopRequest{0};
    std::atomic<uint32_t> openAttempted{0};
    std::atomic<uint32_t> captureText{0};
    std::atomic<uint32_t> textShown{1};

private:
    GpsReceiver(HWND owner, uint32_t baudRate, const std::wstring &portName, const ReceiverSettings &settings);
    ReceiverSettings Settings();
    static DWORD WINAPI ThreadMain(LPVOID param);
    void Run();
    // The reader for "GARMIN USB": the USB device instead of a serial port.
    void RunGarmin();
    void ReaderLoop();
    void LineRound(const NmeaSettings &settings);
    bool WritePort(const void *data, uint32_t size);
    SirfTarget Sirf();

    class PortWriter : public SirfPort {
    public:
        explicit PortWriter(GpsReceiver &r) : r_(r) {}
        bool Write(const void *data, uint32_t size) override { return r_.WritePort(data, size); }
        void Sleep(uint32_t milliseconds) override { ::Sleep(milliseconds); }

    private:
        GpsReceiver &r_;
    };
    PortWriter sirfPort_{*this};

    HWND owner_;
    std::wstring portName_;
    std::atomic<uint32_t> baudRate_;
    bool magicAlive() const { return magic_ == kAlive; }

    std::unique_ptr<ReceiveRing> ring_;
    std::unique_ptr<NmeaLine> line_;
    std::unique_ptr<CaptureText> text_;

    std::mutex lock_;  // the fix, the smoothed values, the parser state and the settings
    ReceiverSettings settings_;
    NmeaReceiverState state_;
    SirfBinaryState binary_;
    TalkerSurvey talkers_;

    // Keeps Stop from closing the port under another thread's write or rate change; the
    // reader, which owns the port while it runs, reads and writes without it.
    std::mutex portMutex_;
    std::unique_ptr<ReceiverPort> port_;
    std::unique_ptr<GarminTransport> garmin_;
    std::atomic<bool> portOpen_{false};
    std::atomic<bool> threadEnded_{false};
    bool closeOnExit_ = false;
    HANDLE thread_ = nullptr;
    DWORD threadId_ = 0;

    static constexpr uint32_t kAlive = 0x47505352;
    uint32_t magic_ = kAlive;

    friend struct ReceiverTestAccess;
    friend class GarminReceiverHost;
};

// Adapts the receiver thread's sink to the window messages and the program-wide words.
void PostReceiverMessage(HWND owner, unsigned message);
