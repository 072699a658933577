/*
 * Orders the ports and rates to try, then drives an AutoConfigTarget through them until a receiver
 * answers. Each port is opened once at the first rate and then switched from rate to rate. On
 * success it stays open for the caller; otherwise it is closed before the next one is opened.
 */
#include "gps/auto_configure.h"

#include <algorithm>
#include <cwchar>

#include "gps/com_enum.h"

namespace {

bool SameName(const std::wstring &a, const std::wstring &b)
{
    return a.size() == b.size() && _wcsicmp(a.c_str(), b.c_str()) == 0;
}

bool Answered(AutoConfigTarget &target)
{
    return target.SentenceSeen() || target.Talkers().combinedPositions > 0;
}

// A port that answered with satellites first: wait for a position sentence, so that the
// talkers of the position are known before the switch is decided.
void AwaitPositionSentence(AutoConfigTarget &target)
{
    // At most 20 polls of 100 ms; running out of time is no failure, as the port has already
    // answered.
    for (uint32_t waited = 0; waited < kRateWaitMs && !target.Cancelled(); waited += 100) {
        const TalkerSurvey t = target.Talkers();
        if (t.gpPositions > 0 || t.combinedPositions > 0)
            return;
        target.Wait(100);
    }
}

}  // namespace

std::vector<uint32_t> AutoConfigRates(uint32_t configuredRate)
{
    // A configured 9600 gives 9600, 4800, 19200, 38400, 2400, 57600; a rate outside the list, such
    // as 115200, makes seven.
    std::vector<uint32_t> rates = {configuredRate};
    for (uint32_t r : {4800u, 9600u, 19200u, 38400u, 2400u, 57600u})
        if (r != configuredRate)
            rates.push_back(r);
    return rates;
}

std::vector<std::wstring> AutoConfigCandidates(const std::vector<std::wstring> &ports,
                                               const std::wstring &configuredPort)
{
    // Tried even when the enumeration doesn't list it, and not subject to the "GPD" filter below.
    std::vector<std::wstring> out;
    if (!configuredPort.empty())
        out.push_back(configuredPort);
    for (const std::wstring &p : ports) {
        if (p.empty() || SameName(p, configuredPort))
            continue;
        if (p.size() >= 3 && _wcsnicmp(p.c_str(), L"GPD", 3) == 0)
            continue;
        out.push_back(p);
    }
    return out;
}

AutoConfigResult SearchReceiver(const std::vector<std::wstring> &candidates, const std::vector<uint32_t> &rates,
                                AutoConfigTarget &target)
{
    AutoConfigResult result;
    // rates.front() below needs at least one entry.
    if (rates.empty())
        return result;
    for (const std::wstring &port : candidates) {
        if (target.Cancelled()) {
            result.cancelled = true;
            return result;
        }
        target.ShowPort(port);
        // A failed open leaves nothing behind, so neither Close nor the pause is needed.
        if (!target.Open(port, rates.front()))
            continue;
        // The USB device has no baud rate: setting one would only fail and say so.
        const bool usb = port == kGarminPortName;
        for (uint32_t rate : rates) {
            if ((usb && rate != rates.front()) || target.Cancelled())
                break;
            if (!usb) {
                target.ShowRate(rate);
                target.SetRate(rate);
            }
            bool found = Answered(target);
            if (!found) {
                target.Wait(kRateWaitMs);
                found = Answered(target);
            }
            // An answer counts even if the user cancelled during the wait: the result is then
            // found, not cancelled.
            if (found) {
                if (!usb)  // the USB device sends no talkers
                    AwaitPositionSentence(target);
                result.found = true;
                result.port = port;
                result.rate = rate;
                result.combined = NeedsCombinedGnss(target.Talkers());
                return result;
            }
        }
        target.Close();
        // Checked after Close, so a cancelled search leaves no port open.
        if (target.Cancelled()) {
            result.cancelled = true;
            return result;
        }
        target.Wait(kPortPauseMs);
    }
    return result;
}
