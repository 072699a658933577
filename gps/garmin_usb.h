// The Garmin USB protocol: packets, the link over a transport, the session and the reader
// that turns position and PVT packets into the fix. Pure code: the device is reached through
// GarminTransport and the receiver through GarminHost, so that tests and the fuzz build can
// drive it without a device or a window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gps/nmea.h"

constexpr uint8_t kGarminUsbLayer = 0;
constexpr uint8_t kGarminApplicationLayer = 20;

constexpr uint16_t kGarminDataAvailable = 2;   // USB layer: the packet waits on the bulk pipe
constexpr uint16_t kGarminStartSession = 5;    // USB layer
constexpr uint16_t kGarminSessionStarted = 6;  // USB layer
constexpr uint16_t kGarminCommand = 10;
constexpr uint16_t kGarminPosition = 17;        // D700
constexpr uint16_t kGarminPvt = 51;             // D800
constexpr uint16_t kGarminProtocolArray = 253;
constexpr uint16_t kGarminProductRequest = 254;
constexpr uint16_t kGarminProductData = 255;

constexpr uint16_t kGarminCommandTransferAlmanac = 1;
constexpr uint16_t kGarminCommandTransferPosition = 2;
constexpr uint16_t kGarminCommandStartPvt = 49;

constexpr uint32_t kGarminHeaderSize = 12;
constexpr uint32_t kGarminInterruptChunk = 64;
constexpr uint32_t kGarminBulkSize = 4096;

struct GarminPacket {
    uint8_t type = 0;
    uint16_t id = 0;
    std::vector<uint8_t> data;

    bool Is(uint8_t t, uint16_t i) const { return type == t && id == i; }
};

// Header, data and one spare byte of 0 (13 + n bytes), as the device expects them.
std::vector<uint8_t> EncodeGarminPacket(const GarminPacket &packet);
// False when fewer than the 12 header bytes are there. The data are bounded by the bytes
// present: a size field that promises more yields only what arrived.
bool DecodeGarminPacket(const uint8_t *bytes, size_t size, GarminPacket &packet);
// A write that fills whole USB packets must be ended by a write of zero bytes.
bool NeedsZeroLengthWrite(uint32_t writeSize, uint32_t usbPacketSize);

GarminPacket GarminCommandPacket(uint16_t command);

// "Product ID: %d, Software Version %d Version: %hs" from the product data (signed 16-bit id
// and version, then 8-bit text up to its zero or the end of the data); empty when the data
// are too short for the two numbers.
std::wstring GarminProductText(const std::vector<uint8_t> &data);
// One line "%C%3.3d\r\n" per {tag letter, 16-bit number} entry of a protocol array.
std::wstring GarminProtocolText(const std::vector<uint8_t> &data);

struct GarminPosition {
    int32_t latitude = 0;   // 1e-8 rad, through degrees
    int32_t longitude = 0;
    double latitudeDegrees = 0;
    double longitudeDegrees = 0;
};
// D700: latitude and longitude as doubles in radians. False when the data are too short.
bool DecodeGarminPosition(const std::vector<uint8_t> &data, GarminPosition &position);

struct GarminPvt {
    int32_t altitude = 0;  // cm above mean sea level
    int32_t speed = 0;     // cm/s
    uint16_t course = 0;   // mrad
    // D800 fix: 0 unusable, 1 invalid, 2 2D, 3 3D, 4 2D differential, 5 3D differential.
    uint16_t fixType = 0;
};
// D800: altitude above the ellipsoid (float at 0), the fix type (16-bit at 16), east and
// north velocity (floats at 42 and 46), the ellipsoid's height above mean sea level (float at
// 54). False when too short.
bool DecodeGarminPvt(const std::vector<uint8_t> &data, GarminPvt &pvt);
// 1000 * atan(east / north), turned into 0..2pi; 0 when the receiver stands still.
uint16_t GarminCourse(double east, double north);

// The fix updates of the two packets, made under the receiver's lock by the caller.
void ApplyGarminPosition(NmeaReceiverState &state, const GarminPosition &position);
// The fix mode (2 or 3, 1 for none) and the satellites in use follow the PVT's fix type. The
// record counts no satellites: a fix counts the fewest it needs (3 for 2D, 4 for 3D), none
// without one, so that the track and the POIs take Garmin fixes as they take NMEA ones.
// `lastCourse` is this path's own, apart from the NMEA path's.
void ApplyGarminPvt(NmeaReceiverState &state, const NmeaSettings &settings, const GarminPvt &pvt,
                    uint16_t &lastCourse);
// The last course this path pushed; it outlives the receiver like the NMEA path's.
uint16_t &GarminLastCourse();

// "Garmin LON=%f, LAT=%f, height=%d.%2.2d", the line the NMEA view shows for a position (a
// height below sea level with its sign once: "height=-12.50").
std::wstring GarminPositionText(const GarminPosition &position, int32_t smoothedAltitude);

// The device as the protocol sees it. The real one talks to the USB driver; tests replay
// scripted packets.
class GarminTransport {
public:
    virtual ~GarminTransport() = default;
    // One interrupt-in read of at most `size` bytes; false when the device is gone.
    virtual bool ReadInterrupt(uint8_t *buffer, uint32_t size, uint32_t &got) = 0;
    // An ordinary read of the device (the bulk pipe).
    virtual bool ReadBulk(uint8_t *buffer, uint32_t size, uint32_t &got) = 0;
    virtual bool Write(const void *data, uint32_t size) = 0;
    // The USB packet size the driver reported when the device was opened.
    virtual uint32_t UsbPacketSize() const = 0;
    // Breaks a read or write that waits (Stop of a reader that hangs); the device is then gone.
    virtual void Cancel() = 0;
};

// One write of the encoded packet, then a write of zero bytes when it filled whole USB packets.
bool SendGarminPacket(GarminTransport &transport, const GarminPacket &packet);
// Interrupt-in chunks of 64 bytes until a shorter one; a "data available" packet is replaced
// by one read of the bulk pipe. `packet` is empty (type 0, id 0) when too few bytes came.
// False when the device is gone.
bool ReadGarminPacket(GarminTransport &transport, GarminPacket &packet);

// What the reader needs of its receiver.
class GarminHost {
public:
    virtual ~GarminHost() = default;
    virtual bool StopRequested() = 0;
    // A top-most message box.
    virtual void Message(const std::wstring &text, const std::wstring &caption) = 0;
    // Runs `update` with the receiver's lock held.
    virtual void WithFix(const std::function<void(NmeaReceiverState &, const NmeaSettings &)> &update) = 0;
    virtual bool CaptureText() = 0;
    // Makes `line` the only line of the text buffer and marks it unseen.
    virtual void ShowText(const std::wstring &line) = 0;
    virtual void SentenceAccepted() = 0;  // validSentenceFlag = 1, silenceTicks = 0
    virtual void PostFix() = 0;           // UM_GPSFIX
    virtual void PostText() = 0;          // UM_NMEATEXT
    virtual void Wait(uint32_t milliseconds) = 0;
};

// Sends the start-session packet and reads until the device says the session started.
// False when the device went away or a stop was requested first.
bool StartGarminSession(GarminTransport &transport, GarminHost &host);

// The session on an opened device: product request, then packets until a stop is requested
// or the device goes away.
void RunGarminReader(GarminTransport &transport, GarminHost &host);
