// The auto-configuration on the real ports and receivers (user-interface thread).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// Enumerates the ports, stops the current receiver and searches the candidates; shows the
// candidate and rate in the dialog's port list, description and rate list (the dialog may
// be null). A receiver found stays running on the port, which with its rate is stored; a
// port that reports its position only under the combined talkers switches combined GNSS
// on. Tells the user what was found, or that nothing answered. Returns whether found.
bool AutoConfigure(HWND dialog);

// For tests: waits may be shortened (the rule's milliseconds are handed in) and rate
// changes watched. Empty members keep the real behaviour.
struct AutoConfigureHooks {
    std::function<void(uint32_t milliseconds)> wait;
    std::function<void(const std::wstring &port, uint32_t rate)> rateSet;
};
void SetAutoConfigureHooks(AutoConfigureHooks hooks);
