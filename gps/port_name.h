// Port names to device paths. Pure code.
#pragma once

#include <string>

// "COM10:" and above need the "\\.\" device namespace and lose their colon; every other
// name ("COM6:", "BTC1:") opens as it is.
std::wstring DevicePathForPort(const std::wstring &portName);

// The receiver keeps at most 31 characters of a port name.
std::wstring BoundedPortName(const std::wstring &portName);
