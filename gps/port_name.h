// Port names to device paths. Pure code.
#pragma once

#include <string>

// "COM10:" and above need the "\\.\" device namespace and lose their colon; every other
// name ("COM6:", "BTC1:") opens as it is.
std::wstring DevicePathForPort(const std::wstring &portName);

// "FILE:<path>": a log replayed as if it were a receiver (any case of "FILE:").
bool IsReplayPortName(const std::wstring &portName);
std::wstring ReplayPathOf(const std::wstring &portName);

// The receiver keeps at most 31 characters of a port name; a replay keeps its whole path.
std::wstring BoundedPortName(const std::wstring &portName);
