/*
 * Encodes and decodes SiRF binary packets and moves a receiver between NMEA and binary mode.
 * SwitchToBinary sends a text sentence, after which SirfBinaryStep searches the receive ring on
 * each call. When the navigation parameters arrive or the wait runs out, it sends the packet that
 * returns the receiver to NMEA. Commands go out through SirfTarget, and an excluded device is sent
 * nothing.
 */
#include "gps/sirf.h"

#include <cstdio>
#include <cwctype>

namespace {

bool StartsWithNoCase(const std::wstring &text, const wchar_t *prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= text.size() || std::towlower(text[i]) != std::towlower(prefix[i]))
            return false;
    }
    return true;
}

// The ring may wrap between any two bytes, so each access takes its own modulo. The caller keeps
// offset below ring.unread.
uint8_t At(const ReceiveRing &ring, uint32_t offset)
{
    return ring.buffer[(ring.readIndex + offset) % kRingSize];
}

}  // namespace

// Compares prefixes without regard to case, so a model name with something after the prefix is
// excluded too.
bool SirfExcludedDevice(const std::wstring &deviceName)
{
    return StartsWithNoCase(deviceName, L"Mitac") || StartsWithNoCase(deviceName, L"M800V02") ||
           StartsWithNoCase(deviceName, L"Centrality");
}

std::string Psrf100Sentence(uint32_t baudRate)
{
    char body[64];
    std::snprintf(body, sizeof body, "$PSRF100,0,%u,8,1,0*", static_cast<unsigned>(baudRate));
    unsigned sum = 0;
    // Covers the characters between '$' and '*', both left out.
    for (const char *p = body + 1; *p && *p != '*'; ++p)
        sum ^= static_cast<unsigned char>(*p);
    char tail[8];
    std::snprintf(tail, sizeof tail, "%2.2X\r\n", sum);
    return std::string(body) + tail;
}

std::vector<uint8_t> BuildSirfPacket(uint8_t id, const uint8_t *data, uint32_t length)
{
    // The length field counts the id as well as the data and has 16 bits, so length + 1 must fit
    // in them. The other 8 bytes are start, length, checksum and end, two each.
    const uint32_t n = length + 1;
    std::vector<uint8_t> p;
    p.reserve(n + 8);
    p.push_back(0xA0);
    p.push_back(0xA2);
    p.push_back(static_cast<uint8_t>(n >> 8));
    p.push_back(static_cast<uint8_t>(n));
    p.push_back(id);
    uint32_t sum = id;
    for (uint32_t i = 0; i < length; ++i) {
        p.push_back(data[i]);
        sum += data[i];
    }
    // The checksum is the byte sum cut to 15 bits. Id 152 with a single data byte 0 gives length
    // 00 02 and checksum 00 98.
    sum &= 0x7FFF;
    p.push_back(static_cast<uint8_t>(sum >> 8));
    p.push_back(static_cast<uint8_t>(sum));
    p.push_back(0xB0);
    p.push_back(0xB3);
    return p;
}

// The baud rate goes high byte first: 4800 is 0x12C0, so the last two bytes are 0x12 and 0xC0.
std::array<uint8_t, kSwitchToNmeaDataSize> SwitchToNmeaData(uint32_t baudRate)
{
    return {0,           // mode
            1, 1,        // GGA rate, checksum
            0, 1,        // GLL
            1, 1,        // GSA
            2, 1,        // GSV
            1, 1,        // RMC
            0, 1,        // VTG
            0, 1,        // MSS
            0, 0,        // EPE
            0, 0,        // ZDA
            0, 0,        // unused
            static_cast<uint8_t>(baudRate >> 8), static_cast<uint8_t>(baudRate)};
}

void SwitchToBinary(SirfTarget &t)
{
    if (SirfExcludedDevice(t.deviceName))
        return;
    std::string s = Psrf100Sentence(t.baudRate);
    // The sentence is repeated with a pause after each one, so the call blocks for about 1.5
    // seconds.
    for (int i = 0; i < 3; ++i) {
        t.port.Write(s.data(), static_cast<uint32_t>(s.size()));
        t.port.Sleep(500);
    }
}

void SendBinary(SirfTarget &t, uint8_t id, const uint8_t *data, uint32_t length)
{
    if (SirfExcludedDevice(t.deviceName))
        return;
    std::vector<uint8_t> p = BuildSirfPacket(id, data, length);
    t.port.Write(p.data(), static_cast<uint32_t>(p.size()));
    t.port.Sleep(100);
}

void SwitchToNmea(SirfTarget &t)
{
    // Sent through SendBinary, which also makes the check for excluded devices.
    auto data = SwitchToNmeaData(t.baudRate);
    SendBinary(t, kSirfSwitchToNmea, data.data(), static_cast<uint32_t>(data.size()));
}

// While a packet is still incomplete the ring is left as it was, so the next call searches again
// from the same place with more bytes. Each length check comes before the reads it covers.
SirfSearch FindSirfPacket(ReceiveRing &ring, const std::atomic<uint32_t> &stopRequest,
                          std::atomic<uint32_t> &staticNavigation)
{
    uint32_t skipped = 0;
    while (skipped + 1 < ring.unread && !(At(ring, skipped) == 0xA0 && At(ring, skipped + 1) == 0xA2)) {
        if (stopRequest)
            return SirfSearch::Nothing;
        ++skipped;
    }
    // Start and length need 4 bytes before the length can be read.
    if (skipped + 4 > ring.unread)
        return SirfSearch::Nothing;
    const uint32_t n = (uint32_t(At(ring, skipped + 2)) << 8) | At(ring, skipped + 3);
    // The whole packet is n + 8 bytes and has to be in the ring before its checksum is worked out.
    if (skipped + n + 8 > ring.unread)
        return SirfSearch::Nothing;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < n; ++i)
        sum += At(ring, skipped + 4 + i);
    sum &= 0x7FFF;
    if (At(ring, skipped + 4 + n) != (sum >> 8) || At(ring, skipped + 5 + n) != (sum & 0xFF))
        return SirfSearch::Nothing;

    SirfSearch result = SirfSearch::Consumed;
    // A navigation-parameters reply too short to hold the flag is consumed unread.
    if (n > 13 && At(ring, skipped + 4) == kSirfNavigationParameters) {
        // The offset 13 counts from the id byte, so the payload needs at least 14 bytes.
        staticNavigation = At(ring, skipped + 4 + 13);
        result = SirfSearch::NavigationParameters;
    }
    // Bytes skipped ahead of the packet go with it: 3 skipped and n = 14 release 25 bytes.
    const uint32_t used = skipped + n + 8;
    ring.readIndex = (ring.readIndex + used) % kRingSize;
    ring.unread -= used;
    return result;
}

void SirfBinaryStep(ReceiveRing &ring, SirfBinaryState &state, uint32_t now, SirfTarget &target,
                    const std::atomic<uint32_t> &stopRequest, std::atomic<uint32_t> &staticNavigation)
{
    // An entry time of 0 marks a wait not yet begun, so the first step stamps it.
    if (state.entryTime == 0)
        state.entryTime = now;
    bool leave = FindSirfPacket(ring, stopRequest, staticNavigation) == SirfSearch::NavigationParameters;
    // Unsigned difference: a clock set back meanwhile ends the wait instead of stretching
    // it by the size of the step.
    if (!leave && now - state.entryTime > kSirfBinaryTimeout)
        leave = true;
    if (leave) {
        // Clearing entryTime afterwards makes the next stay in binary mode start a new wait.
        SwitchToNmea(target);
        state.binaryMode = 0;
        state.entryTime = 0;
    }
}
