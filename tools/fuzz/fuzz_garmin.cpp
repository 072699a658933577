// The Garmin USB side: the packet decoder on arbitrary bytes, the codec's round trip, and the
// session and reader on a device that sends arbitrary chunks.
// fuzz-sources: gps/garmin_usb.cpp gps/nmea.cpp gps/gps_fix.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "gps/garmin_usb.h"

namespace {

// Plays the USB device for Session: reads draw on the fuzz input until it runs out, which ends the
// reader, and each write is kept for Session to check afterwards.
class FuzzedDevice : public GarminTransport {
public:
    // Drawn once, before any chunk, so the packet size stays the same for the whole session; 0 is
    // among the sizes tried.
    explicit FuzzedDevice(FuzzedDataProvider &in) : in_(in), packetSize_(in.ConsumeIntegralInRange<uint32_t>(0, 512)) {}

    bool ReadInterrupt(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        FUZZ_CHECK(size == kGarminInterruptChunk);
        return Read(buffer, size, got);
    }
    bool ReadBulk(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        FUZZ_CHECK(size == kGarminBulkSize);
        return Read(buffer, size, got);
    }
    bool Write(const void *data, uint32_t size) override
    {
        const auto *p = static_cast<const uint8_t *>(data);
        // A zero-length write is kept as an empty entry, which Session skips.
        writes.emplace_back(p, p + size);
        return true;
    }
    uint32_t UsbPacketSize() const override { return packetSize_; }
    void Cancel() override {}

    std::vector<std::vector<uint8_t>> writes;

private:
    bool Read(uint8_t *buffer, uint32_t size, uint32_t &got)
    {
        got = 0;
        if (in_.remaining_bytes() == 0)
            return false;  // the device is gone: the reader ends
        // Chunks may claim more than the buffer holds; the reader must not trust them.
        const uint32_t claimed = in_.ConsumeIntegralInRange<uint32_t>(0, size + 8);
        // With size 64, a claim of 70 copies at most 64 bytes but still reports 70. A claim of 30
        // with 10 bytes of input left reports 10.
        const std::vector<uint8_t> bytes = in_.ConsumeBytes<uint8_t>(std::min(claimed, size));
        // An empty vector may hand out a null pointer, which memcpy must not get even for zero
        // bytes.
        if (!bytes.empty())
            std::memcpy(buffer, bytes.data(), bytes.size());
        got = claimed > size ? claimed : static_cast<uint32_t>(bytes.size());
        return true;
    }

    // Shared with the caller, so the provider must outlive the device.
    FuzzedDataProvider &in_;
    uint32_t packetSize_;
};

struct QuietHost : GarminHost {
    explicit QuietHost(NmeaSettings s) : settings(s), state(s) {}
    // The first 10000 polls return false and later ones true, which bounds a loop that polls here.
    bool StopRequested() override { return ++polls > 10000; }
    void Message(const std::wstring &, const std::wstring &) override {}
    void WithFix(const std::function<void(NmeaReceiverState &, const NmeaSettings &)> &update) override
    {
        update(state, settings);
    }
    bool CaptureText() override { return true; }
    void ShowText(const std::wstring &line) override { FUZZ_CHECK(line.compare(0, 11, L"Garmin LON=") == 0); }
    void SentenceAccepted() override {}
    void PostFix() override { ++fixes; }
    void PostText() override {}
    void Wait(uint32_t) override {}

    NmeaSettings settings;
    NmeaReceiverState state;
    int polls = 0;
    int fixes = 0;
};

void Decode(const std::vector<uint8_t> &bytes)
{
    GarminPacket p;
    const bool ok = DecodeGarminPacket(bytes.data(), bytes.size(), p);
    // Only a short header is refused; a length field larger than the bytes present still decodes,
    // with the data cut to what is there.
    FUZZ_CHECK(ok == (bytes.size() >= kGarminHeaderSize));
    if (!ok) {
        FUZZ_CHECK(p.data.empty());
        return;
    }
    uint32_t n;
    // The length field starts at byte 8. It is copied because the address may not be aligned for a
    // uint32_t.
    std::memcpy(&n, &bytes[8], 4);
    FUZZ_CHECK(p.data.size() == std::min<size_t>(n, bytes.size() - kGarminHeaderSize));
    FUZZ_CHECK(std::equal(p.data.begin(), p.data.end(), bytes.begin() + kGarminHeaderSize));
    GarminPosition position;
    // The text gets the length as claimed, not as kept, so a field of 0xFFFFFFFF arrives as -1.
    if (DecodeGarminPosition(p.data, position))
        FUZZ_CHECK(!GarminPositionText(position, static_cast<int32_t>(n)).empty());
    GarminPvt pvt;
    if (DecodeGarminPvt(p.data, pvt))
        FUZZ_CHECK(pvt.course <= 6283 && pvt.speed >= 0);
    GarminProductText(p.data);
    // The division comes first, so only whole groups of three bytes count: 8 bytes need at least
    // 12 characters.
    FUZZ_CHECK(GarminProtocolText(p.data).size() >= p.data.size() / 3 * 6);
}

void RoundTrip(FuzzedDataProvider &in)
{
    GarminPacket p;
    p.type = in.ConsumeIntegral<uint8_t>();
    p.id = in.ConsumeIntegral<uint16_t>();
    p.data = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 5000));
    const std::vector<uint8_t> bytes = EncodeGarminPacket(p);
    // The encoder adds one zero byte after the data, and the length field must leave it out or the
    // comparison below would fail.
    FUZZ_CHECK(bytes.size() == kGarminHeaderSize + p.data.size() + 1 && bytes.back() == 0);
    GarminPacket back;
    FUZZ_CHECK(DecodeGarminPacket(bytes.data(), bytes.size(), back));
    FUZZ_CHECK(back.type == p.type && back.id == p.id && back.data == p.data);
}

void Session(FuzzedDataProvider &in)
{
    NmeaSettings s;
    s.infoBarOptions = in.ConsumeIntegral<uint32_t>();
    s.guidanceOptions = in.ConsumeIntegral<uint32_t>();
    FuzzedDevice device(in);
    QuietHost host(s);
    // The writes are checked even when the start fails.
    if (StartGarminSession(device, host))
        RunGarminReader(device, host);
    for (const std::vector<uint8_t> &w : device.writes) {
        if (w.empty())
            continue;  // the zero-length write after whole USB packets
        GarminPacket p;
        FUZZ_CHECK(DecodeGarminPacket(w.data(), w.size(), p));
        // Each non-empty write must hold one whole packet with its trailing byte.
        FUZZ_CHECK(w.size() == kGarminHeaderSize + p.data.size() + 1);
        FUZZ_CHECK(p.Is(0, 5) || p.Is(20, 254) || (p.Is(20, 10) && p.data.size() == 2));
    }
    FUZZ_CHECK(host.state.fix.position.course <= 6283);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // The provider takes this number from the last input byte, modulo 3, so a raw packet followed
    // by a zero byte reaches Decode unchanged. Empty input also goes there.
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0:
        Decode(in.ConsumeRemainingBytes<uint8_t>());
        break;
    case 1:
        RoundTrip(in);
        break;
    default:
        Session(in);
        break;
    }
    return 0;
}
