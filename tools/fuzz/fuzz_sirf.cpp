// The SiRF binary side: the packet search on arbitrary ring contents at any read position,
// the codec's round trip through the search, the reader's binary step and the switch
// sentence.
// fuzz-sources: gps/sirf.cpp gps/line_framer.cpp gps/nmea.cpp gps/gps_fix.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "gps/nmea.h"
#include "gps/sirf.h"

namespace {

// Keeps a copy of each write so that BinaryStep can look at the bytes once the step has returned.
// Write reports success each time, so a refused write is not exercised, and Sleep returns at once
// to keep the runs short.
struct RecordingPort : SirfPort {
    std::vector<std::vector<uint8_t>> writes;
    bool Write(const void *data, uint32_t size) override
    {
        const auto *p = static_cast<const uint8_t *>(data);
        writes.emplace_back(p, p + size);
        return true;
    }
    void Sleep(uint32_t) override {}
};

// Lays the bytes into the ring from any start, wrapping at its end. Bytes beyond kRingSize are
// dropped, and whatever the buffer held outside the filled stretch stays there.
void Fill(ReceiveRing &ring, uint32_t readIndex, const std::vector<uint8_t> &bytes)
{
    ring.readIndex = readIndex % kRingSize;
    ring.unread = static_cast<uint32_t>(std::min<size_t>(bytes.size(), kRingSize));
    for (uint32_t i = 0; i < ring.unread; ++i)
        ring.buffer[(ring.readIndex + i) % kRingSize] = bytes[i];
    // A full ring has writeIndex equal to readIndex, just as an empty one has; only unread tells
    // the two apart.
    ring.writeIndex = (ring.readIndex + ring.unread) % kRingSize;
}

// Searches until nothing more is found; every find consumes a whole packet.
void SearchAll(ReceiveRing &ring, std::atomic<uint32_t> &staticNavigation)
{
    std::atomic<uint32_t> stop{0};
    for (;;) {
        // The count serves both outcomes: a search that finds nothing must leave it alone, a find
        // must lower it. That drop is also what makes the loop end.
        const uint32_t before = ring.unread;
        const SirfSearch r = FindSirfPacket(ring, stop, staticNavigation);
        FUZZ_CHECK(ring.unread <= kRingSize && ring.readIndex < kRingSize);
        if (r == SirfSearch::Nothing) {
            FUZZ_CHECK(ring.unread == before);
            return;
        }
        FUZZ_CHECK(ring.unread + 8 < before + 1);  // at least start, length, id, sum, end
    }
}

void RoundTrip(FuzzedDataProvider &in)
{
    const uint8_t id = in.ConsumeIntegral<uint8_t>();
    const uint32_t at = in.ConsumeIntegral<uint16_t>();
    // The 9 bytes of framing are left out of the limit so that the largest packet fills the ring
    // exactly. ConsumeBytes returns fewer bytes when the input runs dry, so the checks below use
    // data.size(), not the length asked for.
    const std::vector<uint8_t> data = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, kRingSize - 9));
    const std::vector<uint8_t> packet = BuildSirfPacket(id, data.data(), static_cast<uint32_t>(data.size()));
    FUZZ_CHECK(packet.size() == data.size() + 9);
    FUZZ_CHECK(packet[0] == 0xA0 && packet[1] == 0xA2);
    // The length field is big-endian and counts the id with the data: 300 data bytes give 301,
    // stored as 0x01 0x2D.
    FUZZ_CHECK(((packet[2] << 8) | packet[3]) == static_cast<int>(data.size() + 1));
    FUZZ_CHECK(packet[packet.size() - 2] == 0xB0 && packet.back() == 0xB3);

    auto ring = std::make_unique<ReceiveRing>();
    Fill(*ring, at, packet);
    std::atomic<uint32_t> stop{0};
    // No data byte can equal this start value, so an untouched variable is told apart from one
    // that was set, even to 0 or 255.
    std::atomic<uint32_t> staticNavigation{0xFFFFFFFFu};
    const SirfSearch r = FindSirfPacket(*ring, stop, staticNavigation);
    // The value is data[12], so a packet with the right id but 12 data bytes or fewer must be
    // consumed like any other.
    const bool navigation = id == kSirfNavigationParameters && data.size() > 12;
    FUZZ_CHECK(r == (navigation ? SirfSearch::NavigationParameters : SirfSearch::Consumed));
    FUZZ_CHECK(ring->unread == 0);
    FUZZ_CHECK(ring->readIndex == (at + packet.size()) % kRingSize);
    FUZZ_CHECK(staticNavigation == (navigation ? data[12] : 0xFFFFFFFFu));

    // One byte short of the whole packet is not a packet yet, and nothing is consumed.
    Fill(*ring, at, std::vector<uint8_t>(packet.begin(), packet.end() - 3));
    FUZZ_CHECK(FindSirfPacket(*ring, stop, staticNavigation) == SirfSearch::Nothing);
    // The unread count must be unchanged, so that the packet can still be completed by later
    // bytes.
    FUZZ_CHECK(ring->unread == packet.size() - 3);
}

void BinaryStep(FuzzedDataProvider &in)
{
    RecordingPort port;
    const uint32_t baud = in.ConsumeIntegral<uint32_t>();
    std::wstring device;
    for (size_t n = in.ConsumeIntegralInRange<size_t>(0, 16); n; --n)
        device += static_cast<wchar_t>(in.ConsumeIntegral<uint16_t>());
    SirfTarget target{port, baud, device};
    SirfBinaryState state;
    state.binaryMode = 1;
    // The two times are drawn independently, so now may lie before entryTime and either may be 0.
    state.entryTime = in.ConsumeIntegral<uint32_t>();
    const uint32_t now = in.ConsumeIntegral<uint32_t>();
    auto ring = std::make_unique<ReceiveRing>();
    Fill(*ring, in.ConsumeIntegral<uint16_t>(), in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, kRingSize)));
    std::atomic<uint32_t> stop{0};
    std::atomic<uint32_t> staticNavigation{0};
    SirfBinaryStep(*ring, state, now, target, stop, staticNavigation);
    FUZZ_CHECK(ring->unread <= kRingSize && ring->readIndex < kRingSize);
    if (state.binaryMode) {
        FUZZ_CHECK(port.writes.empty());
        // A step that stays in binary mode may leave entryTime at 0 only when now is 0 itself.
        FUZZ_CHECK(state.entryTime != 0 || now == 0);
    } else {
        FUZZ_CHECK(state.entryTime == 0);
        // Leaving sends the switch to NMEA, unless the device must never get commands.
        FUZZ_CHECK(port.writes.size() == (SirfExcludedDevice(device) ? 0u : 1u));
        if (!port.writes.empty()) {
            const std::vector<uint8_t> &w = port.writes[0];
            FUZZ_CHECK(w.size() == kSwitchToNmeaDataSize + 9 && w[4] == kSirfSwitchToNmea);
            // The last four bytes are checksum and end mark, so these two are the last of the
            // data: the low 16 bits of the baud rate, high byte first. 4800 gives 0x12 0xC0;
            // 115200 does not fit and gives 0xC2 0x00.
            FUZZ_CHECK(w[w.size() - 6] == static_cast<uint8_t>(baud >> 8) && w[w.size() - 5] == static_cast<uint8_t>(baud));
        }
    }
}

void SwitchSentence(FuzzedDataProvider &in)
{
    const uint32_t baud = in.ConsumeIntegral<uint32_t>();
    const std::string s = Psrf100Sentence(baud);
    FUZZ_CHECK(s.size() > 4 && s.compare(0, 11, "$PSRF100,0,") == 0);
    FUZZ_CHECK(s.compare(s.size() - 2, 2, "\r\n") == 0);
    FUZZ_CHECK(NmeaChecksumOk(s.substr(0, s.size() - 2).c_str()));
    // stoul stops at the first character that is no digit, so what follows the rate does not
    // matter. The 11 characters skipped are the prefix checked above.
    FUZZ_CHECK(std::stoul(s.substr(11)) == baud);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {
        auto ring = std::make_unique<ReceiveRing>();
        // The start has to be drawn before the ring is filled, because ConsumeRemainingBytes
        // leaves nothing behind.
        const uint32_t at = in.ConsumeIntegral<uint16_t>();
        Fill(*ring, at, in.ConsumeRemainingBytes<uint8_t>());
        std::atomic<uint32_t> staticNavigation{0};
        SearchAll(*ring, staticNavigation);
        break;
    }
    case 1:
        RoundTrip(in);
        break;
    case 2:
        BinaryStep(in);
        break;
    default:
        SwitchSentence(in);
        break;
    }
    return 0;
}
