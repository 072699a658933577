// SiRF binary protocol: the packet codec, the switch sentences and the reader's binary
// step. Pure code behind a small port interface; the receiver supplies the real port.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "gps/line_framer.h"

constexpr uint8_t kSirfSwitchToNmea = 129;
constexpr uint8_t kSirfStaticNavigation = 143;
constexpr uint8_t kSirfPollNavigation = 152;
constexpr uint8_t kSirfNavigationParameters = 19;
constexpr uint32_t kSirfBinaryTimeout = 8;  // seconds

class SirfPort {
public:
    virtual ~SirfPort() = default;
    virtual bool Write(const void *data, uint32_t size) = 0;
    virtual void Sleep(uint32_t milliseconds) = 0;
};

// Handhelds with these chipsets must never get SiRF commands.
bool SirfExcludedDevice(const std::wstring &deviceName);

// "$PSRF100,0,<baud>,8,1,0*HH\r\n".
std::string Psrf100Sentence(uint32_t baudRate);
// Start, big-endian length, payload (id + data), 15-bit checksum, end.
std::vector<uint8_t> BuildSirfPacket(uint8_t id, const uint8_t *data, uint32_t length);
// The data bytes of message 129: mode, nine rate/checksum pairs, two unused bytes, the
// baud rate (16 bits).
constexpr size_t kSwitchToNmeaDataSize = 23;
std::array<uint8_t, kSwitchToNmeaDataSize> SwitchToNmeaData(uint32_t baudRate);

// The operations; each does nothing for an excluded device.
struct SirfTarget {
    SirfPort &port;
    uint32_t baudRate;
    std::wstring deviceName;
};
void SwitchToBinary(SirfTarget &t);
void SendBinary(SirfTarget &t, uint8_t id, const uint8_t *data, uint32_t length);
void SwitchToNmea(SirfTarget &t);

enum class SirfSearch { Nothing, Consumed, NavigationParameters };
// Looks for one packet from the ring's read position. A complete packet with a good
// checksum is consumed; id 19 also updates `staticNavigation`.
SirfSearch FindSirfPacket(ReceiveRing &ring, const std::atomic<uint32_t> &stopRequest,
                          std::atomic<uint32_t> &staticNavigation);

struct SirfBinaryState {
    uint32_t binaryMode = 0;
    uint32_t entryTime = 0;  // time count when binary mode began, 0 when not in it
};
// The reader's binary step; `now` is the current local time count.
void SirfBinaryStep(ReceiveRing &ring, SirfBinaryState &state, uint32_t now, SirfTarget &target,
                    const std::atomic<uint32_t> &stopRequest, std::atomic<uint32_t> &staticNavigation);
