// The auto-configuration on the real ports and receivers.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

// Enumerates the ports and searches the candidates on the receiver worker while a modal
// window (owned by the dialog, or the main window when the dialog is null) shows the port
// and rate being tried and offers Cancel; the candidate is shown in the dialog's port list,
// description and rate list too. What the search found is applied here, on the
// user-interface thread: a receiver found stays running on the port, which with its rate
// is stored; a port that reports its position only under the combined talkers switches
// combined GNSS on. Not found or cancelled: the stored port and rate stay, and the receiver
// runs again on them. Tells the user what was found, or that nothing answered (not after
// Cancel). Returns whether found.
bool AutoConfigure(HWND dialog);

// For tests: waits may be shortened (the rule's milliseconds are handed in) and rate
// changes watched; both are called on the receiver worker. Empty members keep the real
// behaviour.
struct AutoConfigureHooks {
    std::function<void(uint32_t milliseconds)> wait;
    std::function<void(const std::wstring &port, uint32_t rate)> rateSet;
};
void SetAutoConfigureHooks(AutoConfigureHooks hooks);
