/*
 * Finds the device, opens it and runs every driver request through one cancellable overlapped
 * helper, Io. A request starts, then waits for either its own completion event or the transport's
 * cancel event, so another thread can call Cancel to release a blocked reader. OpenGarminDevice is
 * the default opener, and a replaceable one is kept behind a mutex.
 */
#include "gps/garmin_transport.h"

#include <windows.h>
#include <setupapi.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

const GUID kGarminInterfaceClass = {0x2C9C45C2, 0x8E7D, 0x4C08, {0xA1, 0x2D, 0x81, 0x6B, 0xBA, 0xE7, 0x22, 0xC0}};
constexpr DWORD kIoctlInterruptIn = 0x222140;
constexpr DWORD kIoctlUsbPacketSize = 0x222144;

// Sole owner of a kernel handle; copying is disabled because two owners would close it twice.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle()
    {
        if (valid())
            CloseHandle(h_);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    HANDLE get() const { return h_; }
    // Both values mean failure: CreateFileW returns INVALID_HANDLE_VALUE, CreateEventW returns
    // null.
    bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }

private:
    HANDLE h_;
};

// Owns the device information set for its lifetime; FirstPath copies the path out, so the string
// outlives the set.
class DeviceList {
public:
    DeviceList() : h_(SetupDiGetClassDevsW(&kGarminInterfaceClass, nullptr, nullptr,
                                           DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {}
    ~DeviceList()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            SetupDiDestroyDeviceInfoList(h_);
    }
    DeviceList(const DeviceList &) = delete;
    DeviceList &operator=(const DeviceList &) = delete;

    // The device path of the first interface, empty when there is none.
    std::wstring FirstPath() const
    {
        if (h_ == INVALID_HANDLE_VALUE)
            return {};
        SP_DEVICE_INTERFACE_DATA item{};
        // The setup API rejects the structure unless cbSize is filled in first.
        item.cbSize = sizeof item;
        if (!SetupDiEnumDeviceInterfaces(h_, nullptr, &kGarminInterfaceClass, 0, &item))
            return {};
        DWORD needed = 0;
        // This call is expected to fail; it is made only to learn the size of the variable-length
        // detail record.
        SetupDiGetDeviceInterfaceDetailW(h_, &item, nullptr, 0, &needed, nullptr);
        if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W))
            return {};
        std::vector<uint8_t> buffer(needed);
        auto *detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W *>(buffer.data());
        // cbSize takes the size of the fixed structure, not of the larger buffer, or the call
        // fails.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(h_, &item, detail, needed, nullptr, nullptr))
            return {};
        return detail->DevicePath;
    }

private:
    HDEVINFO h_;
};

// Every operation is overlapped, so that Cancel can break one that waits for the device.
class DriverTransport : public GarminTransport {
public:
    // Both events made in this class are manual-reset and start unsignalled. Nothing resets
    // cancel_, so after Cancel every later request fails too.
    DriverTransport(HANDLE device) : device_(device), cancel_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    bool Ready() const { return device_.valid() && cancel_.valid(); }

    bool QueryPacketSize()
    {
        DWORD size = 0;
        DWORD got = 0;
        // The driver writes into the local size, which is sound because Io does not return while a
        // request is pending. On failure packetSize_ keeps 0, meaning unknown.
        if (!Io([&](OVERLAPPED &o) {
                return DeviceIoControl(device_.get(), kIoctlUsbPacketSize, nullptr, 0, &size, sizeof size, nullptr, &o);
            }, got) || got < sizeof size)
            return false;
        packetSize_ = size;
        return true;
    }

    bool ReadInterrupt(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        DWORD n = 0;
        const bool ok = Io([&](OVERLAPPED &o) {
            return DeviceIoControl(device_.get(), kIoctlInterruptIn, nullptr, 0, buffer, size, nullptr, &o);
        }, n);
        got = ok ? n : 0;
        return ok;
    }
    bool ReadBulk(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        DWORD n = 0;
        const bool ok = Io([&](OVERLAPPED &o) { return ReadFile(device_.get(), buffer, size, nullptr, &o); }, n);
        got = ok ? n : 0;
        return ok;
    }
    bool Write(const void *data, uint32_t size) override
    {
        DWORD n = 0;
        return Io([&](OVERLAPPED &o) { return WriteFile(device_.get(), data, size, nullptr, &o); }, n);
    }
    uint32_t UsbPacketSize() const override { return packetSize_; }
    void Cancel() override { SetEvent(cancel_.get()); }

private:
    // Start receives the OVERLAPPED and launches one request; got is the number of bytes
    // transferred, and 0 after a cancel.
    template <typename Start>
    bool Io(Start start, DWORD &got)
    {
        got = 0;
        // Tested first so that a cancel raised between two requests stops the next one before it
        // reaches the driver.
        if (WaitForSingleObject(cancel_.get(), 0) == WAIT_OBJECT_0)
            return false;
        OVERLAPPED o{};
        Handle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!done.valid())
            return false;
        o.hEvent = done.get();
        // ERROR_IO_PENDING is the normal outcome of an overlapped start. A request that finishes
        // at once also signals its event and takes the same path below.
        if (!start(o) && GetLastError() != ERROR_IO_PENDING)
            return false;
        const HANDLE waits[2] = {done.get(), cancel_.get()};
        // When both events are signalled the lower index wins, so a finished transfer is still
        // delivered. A failed wait is handled like a cancel.
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
            CancelIo(device_.get());
            // The buffer belongs to the driver until the cancelled request has ended.
            GetOverlappedResult(device_.get(), &o, &got, TRUE);
            got = 0;
            return false;
        }
        return GetOverlappedResult(device_.get(), &o, &got, FALSE) != FALSE;
    }

    Handle device_;
    Handle cancel_;
    uint32_t packetSize_ = 0;
};

std::mutex &OpenerMutex()
{
    static std::mutex m;
    return m;
}

// A function-local static is built on first use, so it is ready even if called during static
// initialization.
GarminOpener &Opener()
{
    static GarminOpener opener;
    return opener;
}

}  // namespace

std::unique_ptr<GarminTransport> OpenGarminDevice()
{
    const std::wstring path = DeviceList().FirstPath();
    if (path.empty())
        return nullptr;
    // FILE_FLAG_OVERLAPPED is required because Io always passes an OVERLAPPED. If the open fails,
    // the handle is invalid and Ready reports it.
    auto t = std::make_unique<DriverTransport>(
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr));
    if (!t->Ready())
        return nullptr;
    // Without the size no write is followed by a zero-length one; the device still works.
    t->QueryPacketSize();
    return t;
}

void SetGarminOpener(GarminOpener opener)
{
    std::lock_guard<std::mutex> g(OpenerMutex());
    Opener() = std::move(opener);
}

GarminOpener CurrentGarminOpener()
{
    std::lock_guard<std::mutex> g(OpenerMutex());
    // Returns a copy made under the lock, so the caller can run the opener, which may be slow,
    // without holding the mutex.
    if (Opener())
        return Opener();
    return OpenGarminDevice;
}
