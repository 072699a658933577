// The modeless progress window of long scans and imports: a text and a bar, no buttons.
//
// The window belongs to the thread that opened it (the user-interface thread). Worker
// threads move the bar and close the window by posting, so that they never wait for that
// thread. The record stays alive while the window exists: the window keeps a reference of
// its own (in DWLP_USER) until WM_DESTROY.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "resources/resource_ids.h"

// Sent (or posted) by the owner to close the window.
constexpr UINT UM_CLOSEPROGRESS = WM_USER + 16;  // 0x410

struct ProgressWindow {
    HWND window = nullptr;
    std::wstring text;  // at most 259 characters
    uint32_t reserved = 0;
    std::atomic<uint32_t> closed{0};
    uint32_t templateId = IDD_PROGRESS;
    // Escape (or closing the window) asks the owner to stop; the owner then closes it.
    std::function<void()> onCancel;
};

// Creates the window (owned by `owner`, which may be null) and returns its record; the
// record's window is null when the window could not be created.
std::shared_ptr<ProgressWindow> OpenProgress(const std::wstring &text, HWND owner);

// Moves the bar; values above 100 show a full bar. Safe from any thread.
void SetProgress(uint32_t percent, ProgressWindow &record);

// Closes the window from any thread (posts message 0x410).
void CloseProgress(ProgressWindow &record);

// The record of a progress window, or null (another window, or one being destroyed).
std::shared_ptr<ProgressWindow> FindProgress(HWND window);

// For the message loop: the dialog keys (Escape) of a progress window that the message is
// for; true when the message was handled.
bool HandleProgressKeys(MSG &msg);
