/*
 * Puts a Win32 serial handle behind the ReceiverPort interface and chooses how ports are opened.
 * OpenSerialPort creates the handle, hands it to a SerialPort and configures it; CurrentPortOpener
 * returns that function unless another opener has been set.
 */
#include "gps/serial_port.h"

#include <windows.h>

#include <mutex>

namespace {

class SerialPort : public ReceiverPort {
public:
    // Takes ownership of an open handle, which the destructor closes.
    explicit SerialPort(HANDLE h) : handle_(h) {}
    ~SerialPort() override { CloseHandle(handle_); }

    bool Read(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        DWORD n = 0;
        // A time-out is no error: the call succeeds with fewer bytes, possibly none, so callers
        // must look at got.
        BOOL ok = ReadFile(handle_, buffer, size, &n, nullptr);
        got = n;
        return ok != FALSE;
    }

    bool Write(const void *data, uint32_t size) override
    {
        DWORD n = 0;
        // A write that times out can succeed with only part of the data, so the count is compared
        // too.
        return WriteFile(handle_, data, size, &n, nullptr) && n == size;
    }

    bool SetBaudRate(uint32_t baudRate) override
    {
        DCB dcb = ReadState();
        dcb.BaudRate = baudRate;
        return SetCommState(handle_, &dcb) != FALSE;
    }

    // CancelIoEx also reaches requests issued by other threads, so a blocked Read can be ended
    // from outside its thread; it then returns false.
    void Cancel() override { CancelIoEx(handle_, nullptr); }

    bool Configure(uint32_t baudRate)
    {
        // Starts from the port's present state so that fields not set below keep their values.
        DCB dcb = ReadState();
        dcb.BaudRate = baudRate;
        dcb.fBinary = TRUE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        // A pty refuses some settings; the port still delivers bytes.
        SetCommState(handle_, &dcb);
        COMMTIMEOUTS t{};
        t.ReadIntervalTimeout = MAXDWORD;
        // The total limit is 4 ms for each byte asked for: a read of 100 bytes returns after at
        // most about 400 ms.
        t.ReadTotalTimeoutMultiplier = 4;
        t.ReadTotalTimeoutConstant = 0;
        t.WriteTotalTimeoutMultiplier = 10;
        t.WriteTotalTimeoutConstant = 10;
        SetCommTimeouts(handle_, &t);
        return true;
    }

private:
    DCB ReadState()
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(handle_, &dcb)) {
            Sleep(200);
            dcb = DCB{};
        }
        // Set again because the fallback above clears the structure, and SetCommState needs the
        // length.
        dcb.DCBlength = sizeof dcb;
        return dcb;
    }

    HANDLE handle_;
};

std::mutex &OpenerMutex()
{
    static std::mutex m;
    return m;
}

PortOpener &Opener()
{
    static PortOpener opener;
    return opener;
}

}  // namespace

std::unique_ptr<ReceiverPort> OpenSerialPort(const std::wstring &devicePath, uint32_t baudRate)
{
    // No overlapped flag, so ReadFile and WriteFile block until they finish, time out or are
    // cancelled.
    HANDLE h = CreateFileW(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_WRITE_THROUGH, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    auto port = std::make_unique<SerialPort>(h);
    port->Configure(baudRate);
    return port;
}

void SetPortOpener(PortOpener opener)
{
    std::lock_guard<std::mutex> g(OpenerMutex());
    Opener() = std::move(opener);
}

// Returns a copy, so the caller can open a port without holding the mutex.
PortOpener CurrentPortOpener()
{
    std::lock_guard<std::mutex> g(OpenerMutex());
    if (Opener())
        return Opener();
    return [](const std::wstring &path, uint32_t baud) { return OpenSerialPort(path, baud); };
}
