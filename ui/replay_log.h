// The GPS Settings dialog's "Replay log…": a log or a plain NMEA capture replayed as the
// receiver through the port "FILE:<path>", at the pace chosen beside it.
#pragma once

#include <windows.h>

#include <string>

// Fills the pace list (×1, ×4, ×16) with the current pace.
void InitReplayControls(HWND dialog);
// The pace list changed.
void OnReplayPaceChanged(HWND dialog);
// Picks a log; the port is then "FILE:<path>" and the replay starts from its beginning.
// Returns the port, or empty when the user cancelled.
std::wstring PickReplayLog(HWND dialog);
