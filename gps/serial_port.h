// The receiver's view of its port, and the real Win32 serial port behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gps/line_framer.h"

class ReceiverPort : public ByteSource {
public:
    virtual bool Write(const void *data, uint32_t size) = 0;
    // Reads the port state, sets the rate and writes it back; false when writing failed.
    virtual bool SetBaudRate(uint32_t baudRate) = 0;
    // Breaks a read that is waiting (Stop of a reader that hangs).
    virtual void Cancel() = 0;
};

// Opens and configures the port at `devicePath`; null when it cannot be opened.
using PortOpener = std::function<std::unique_ptr<ReceiverPort>(const std::wstring &devicePath, uint32_t baudRate)>;

// The real serial port: opened for reading and writing, not shared, write-through;
// 8N1 binary, no CTS/DSR flow control; short read time-outs.
std::unique_ptr<ReceiverPort> OpenSerialPort(const std::wstring &devicePath, uint32_t baudRate);

// Tests put a scripted port in place of the real one; an empty opener restores it.
void SetPortOpener(PortOpener opener);
PortOpener CurrentPortOpener();
