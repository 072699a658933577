// Recording the receiver's lines into an NMEA log, and replaying a log through a port named
// "FILE:<path>" as if it were a receiver.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gps/nmea_log.h"
#include "gps/serial_port.h"

// Starts a log "nmea-<date>-<time>.log" in `folder`; the path, or empty when it cannot be
// created. A running log is ended first.
std::wstring StartNmeaLog(const std::wstring &folder);
void StopNmeaLog();
bool NmeaLogRecording();
// Any thread: one line as the receiver gave it (without its line end), with its arrival time.
void RecordNmeaLine(const char *text, uint32_t length);

// How many times faster than recorded a replay runs (1, 4, 16; tests go faster). Read at
// every step, so a change applies to a running replay.
void SetReplayPace(uint32_t pace);
uint32_t ReplayPace();

// A log handed out at its pace. At the end it stays silent, as a receiver that stopped
// sending; `Finished` is then set.
class LogReplayPort : public ReceiverPort {
public:
    using Clock = std::function<uint64_t()>;  // milliseconds
    LogReplayPort(std::vector<LoggedPiece> pieces, Clock clock = {}, std::wstring path = {});
    bool Read(uint8_t *buffer, uint32_t size, uint32_t &got) override;
    bool Write(const void *, uint32_t) override { return true; }
    bool SetBaudRate(uint32_t) override { return true; }
    void Cancel() override {}
    bool Finished() const { return finished_; }

private:
    std::vector<LoggedPiece> pieces_;
    Clock clock_;
    std::wstring path_;
    size_t next_ = 0;
    size_t offset_ = 0;  // bytes of pieces_[next_] already handed out
    uint64_t virtualTime_ = 0;
    uint64_t lastTick_ = 0;
    bool started_ = false;
    bool finished_ = false;
};

// Opens the log at `path` for a replay; null when it cannot be read or holds nothing. A log
// that was replayed to its end stays at its end (a reconnection must not start it again)
// until ReplayAgain.
std::unique_ptr<ReceiverPort> OpenLogReplay(const std::wstring &path);
void ReplayAgain();
// Replays that reached their end since the program started (tests wait for it).
uint32_t FinishedReplays();
