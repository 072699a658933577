// The search for a receiver over the ports and baud rates: the order of the candidates and
// rates and the per-rate test. Pure code; what it does to ports, receivers and the screen
// goes through AutoConfigTarget (gps/auto_configure_run.cpp is the real one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gps/talker_survey.h"

// Per rate: checked at once and again after this wait, so a silent port costs ~12 s.
constexpr uint32_t kRateWaitMs = 2000;
// After a port without an answering rate.
constexpr uint32_t kPortPauseMs = 200;

// The configured rate, then 4800, 9600, 19200, 38400, 2400, 57600, each once.
std::vector<uint32_t> AutoConfigRates(uint32_t configuredRate);

// The configured port first, then every listed port in order except the configured one
// (compared without regard to case) and the "GPD" ports. Empty names are no ports.
std::vector<std::wstring> AutoConfigCandidates(const std::vector<std::wstring> &ports,
                                               const std::wstring &configuredPort);

class AutoConfigTarget {
public:
    virtual ~AutoConfigTarget() = default;
    // Shows the candidate being tried.
    virtual void ShowPort(const std::wstring &port) = 0;
    // Creates a receiver on the port at the rate and waits for its open attempt; false when
    // it could not be created or opened (nothing remains then).
    virtual bool Open(const std::wstring &port, uint32_t rate) = 0;
    virtual void ShowRate(uint32_t rate) = 0;
    virtual void SetRate(uint32_t rate) = 0;
    // The receiver has accepted a sentence.
    virtual bool SentenceSeen() = 0;
    virtual TalkerSurvey Talkers() = 0;
    // Stops and frees the receiver.
    virtual void Close() = 0;
    // May end early when the user cancels.
    virtual void Wait(uint32_t milliseconds) = 0;
    // The user has asked to stop the search.
    virtual bool Cancelled() { return false; }
};

struct AutoConfigResult {
    bool found = false;
    std::wstring port;
    uint32_t rate = 0;
    // The port reports its position only under the combined talkers.
    bool combined = false;
    // Stopped by the user before a port answered; nothing remains open.
    bool cancelled = false;
};

// Tries each candidate at each rate until one answers (or the target is cancelled); the
// answering receiver then stays open. The
// Garmin USB device is tried once, without rate changes (it has none). A
// port answers when its receiver accepts a sentence or delivers checksummed position
// sentences of the combined talkers (which the receiver only accepts with the switch on).
AutoConfigResult SearchReceiver(const std::vector<std::wstring> &candidates, const std::vector<uint32_t> &rates,
                                AutoConfigTarget &target);
