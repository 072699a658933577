/*
 * Speaks the Garmin packet protocol over a transport and carries the received positions and
 * velocities into the receiver's fix. StartGarminSession opens the session, and RunGarminReader
 * then loops over ReadGarminPacket, which joins the chunks and decodes them into one packet. The
 * reader picks a decoder by packet id and applies the result inside the host's WithFix, so the
 * shared state is changed under the receiver's lock. Its requests are driven by answers: the
 * product data, the protocol array and the positions each trigger the next commands.
 */
#include "gps/garmin_usb.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
// One degree in units of 1e-8 rad: pi / 180 * 100000000.
constexpr double kUnitsPerDegree = 1745329.2519943295;
// A device that keeps sending full interrupt chunks must not grow a packet without end.
constexpr size_t kMaxInterruptPacket = 64 * 1024;
// Between reads that brought nothing, so that an idle device does not keep a processor busy.
constexpr uint32_t kIdleWait = 10;

// Put together byte by byte, low byte first, so neither the alignment of p nor the processor's
// byte order matters.
uint16_t Get16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t *p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(uint8_t *p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

float GetFloat(const uint8_t *p)
{
    const uint32_t bits = Get32(p);
    float f;
    // Copying the bits avoids reading an integer through a float pointer, which the language does
    // not allow.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double GetDouble(const uint8_t *p)
{
    const uint64_t bits = static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// trunc() into 32 bits; values a broken packet may carry (NaN, huge) end at 0 or the limits.
int32_t Trunc32(double v)
{
    if (std::isnan(v))
        return 0;
    // Converting a double outside the 32-bit range to an integer is undefined, so the limits are
    // tested before the cast.
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

std::wstring Widen(const char *text)
{
    std::wstring w;
    // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (const char *p = text; *p; ++p)
        w += static_cast<wchar_t>(static_cast<unsigned char>(*p));
    return w;
}

// True for what DecodeGarminPacket leaves behind when the header is incomplete. The read loops
// take it as "nothing came" and wait before they read again.
bool Empty(const GarminPacket &p)
{
    return p.type == 0 && p.id == 0 && p.data.empty();
}

}  // namespace

std::vector<uint8_t> EncodeGarminPacket(const GarminPacket &packet)
{
    // The zero fill supplies the unused header bytes and the spare byte at the end. The size field
    // does not count that spare byte: a command with 2 data bytes is written as 15 bytes, with 2
    // in the field.
    std::vector<uint8_t> bytes(kGarminHeaderSize + packet.data.size() + 1, 0);
    bytes[0] = packet.type;
    Put16(&bytes[4], packet.id);
    Put32(&bytes[8], static_cast<uint32_t>(packet.data.size()));
    std::copy(packet.data.begin(), packet.data.end(), bytes.begin() + kGarminHeaderSize);
    return bytes;
}

bool DecodeGarminPacket(const uint8_t *bytes, size_t size, GarminPacket &packet)
{
    // Cleared first, so that a failed decode cannot leave the previous packet's contents for the
    // caller.
    packet = GarminPacket{};
    if (!bytes || size < kGarminHeaderSize)
        return false;
    packet.type = bytes[0];
    packet.id = Get16(bytes + 4);
    // A header that announces 100 data bytes in a buffer of 20 yields the 8 that are there.
    const size_t n = std::min<size_t>(Get32(bytes + 8), size - kGarminHeaderSize);
    packet.data.assign(bytes + kGarminHeaderSize, bytes + kGarminHeaderSize + n);
    return true;
}

bool NeedsZeroLengthWrite(uint32_t writeSize, uint32_t usbPacketSize)
{
    // The test for 0 guards the division. With USB packets of 64 bytes, 51 data bytes make a write
    // of 12 + 51 + 1 = 64, which needs the empty write; 50 do not.
    return usbPacketSize != 0 && writeSize % usbPacketSize == 0;
}

GarminPacket GarminCommandPacket(uint16_t command)
{
    GarminPacket p;
    p.type = kGarminApplicationLayer;
    p.id = kGarminCommand;
    p.data = {static_cast<uint8_t>(command), static_cast<uint8_t>(command >> 8)};
    return p;
}

std::wstring GarminProductText(const std::vector<uint8_t> &data)
{
    if (data.size() < 4)
        return {};
    // Enough for the fixed text and two signed 16-bit numbers of up to six characters each. The
    // description has no such bound and is therefore appended to the string separately.
    char numbers[80];
    std::snprintf(numbers, sizeof numbers, "Product ID: %d, Software Version %d Version: ",
                  static_cast<int16_t>(Get16(data.data())), static_cast<int16_t>(Get16(data.data() + 2)));
    std::wstring text = Widen(numbers);
    // The description is plain 8-bit text; the devices send ASCII.
    for (size_t i = 4; i < data.size() && data[i]; ++i)
        text += static_cast<wchar_t>(data[i]);
    return text;
}

std::wstring GarminProtocolText(const std::vector<uint8_t> &data)
{
    std::wstring text;
    // An incomplete entry at the end is dropped: 7 bytes give two lines. The bytes 'A', 10, 0
    // become "A010".
    for (size_t i = 0; i + 3 <= data.size(); i += 3) {
        char number[16];
        std::snprintf(number, sizeof number, "%3.3d\r\n", static_cast<int>(Get16(&data[i + 1])));
        text += static_cast<wchar_t>(data[i]);
        text += Widen(number);
    }
    return text;
}

bool DecodeGarminPosition(const std::vector<uint8_t> &data, GarminPosition &position)
{
    if (data.size() < 16)
        return false;
    // A latitude of pi / 2 rad becomes 90 degrees and then 157079632 units. The degrees are kept
    // as well, because GarminPositionText prints them.
    position.latitudeDegrees = GetDouble(data.data()) * 180 / kPi;
    position.longitudeDegrees = GetDouble(data.data() + 8) * 180 / kPi;
    position.latitude = Trunc32(position.latitudeDegrees * kUnitsPerDegree);
    position.longitude = Trunc32(position.longitudeDegrees * kUnitsPerDegree);
    return true;
}

uint16_t GarminCourse(double east, double north)
{
    if (east == 0 && north == 0)
        return 0;
    if (north == 0)
        north = 0;  // -0: the course of a due east or west move must not turn negative
    // atan covers just the half circle around north, so southern courses get half a turn added and
    // north-western ones a full turn. East 1, north -1 gives -785.4 + 3141.6, stored as 2356; east
    // -1, north 1 gives -785.4 + 6283.2, stored as 5497. With north 0 the quotient is infinite and
    // atan still returns a quarter turn.
    double w = 1000 * std::atan(east / north);
    if (north < 0)
        w += 3141.592653589793;
    if (east < 0 && north >= 0)
        w += 6283.185307179586;
    // Written as a negation because every comparison with NaN is false; w < 0 would let it through
    // to the cast.
    if (!(w >= 0))
        return 0;  // NaN from velocities that are not numbers
    return static_cast<uint16_t>(std::min(w, 6283.0));
}

bool DecodeGarminPvt(const std::vector<uint8_t> &data, GarminPvt &pvt)
{
    // The last field read is the float at 54, which ends at byte 58.
    if (data.size() < 58)
        return false;
    const double altitude = GetFloat(&data[0]);
    const double east = GetFloat(&data[42]);
    const double north = GetFloat(&data[46]);
    const double mslHeight = GetFloat(&data[54]);
    // Metres to centimetres: 120.5 above the ellipsoid and an ellipsoid height of -45.25 give
    // 75.25 m, stored as 7525.
    pvt.altitude = Trunc32((altitude + mslHeight) * 100);
    pvt.speed = Trunc32(std::sqrt(east * east + north * north) * 100);
    pvt.course = GarminCourse(east, north);
    pvt.fixType = static_cast<uint16_t>(data[16] | (data[17] << 8));
    return true;
}

// Altitude, speed and course stay as the last PVT packet left them; a position packet carries none
// of these.
void ApplyGarminPosition(NmeaReceiverState &state, const GarminPosition &position)
{
    GpsFix &fix = state.fix;
    fix.position.longitude = position.longitude;
    fix.position.latitude = position.latitude;
    // No averaging on this path.
    fix.smoothedLongitude = position.longitude;
    fix.smoothedLatitude = position.latitude;
    fix.newPosition = 1;
    state.sentenceSeen = 1;
}

// Fills in everything but the coordinates and does not mark a new position. The reader posts no
// message for a PVT packet either, so these values go out with the next position.
void ApplyGarminPvt(NmeaReceiverState &state, const NmeaSettings &settings, const GarminPvt &pvt,
                    uint16_t &lastCourse)
{
    GpsFix &fix = state.fix;
    fix.position.altitude = pvt.altitude;
    fix.smoothedAltitude = pvt.altitude;
    fix.position.speed = pvt.speed;
    fix.smoothedSpeed = pvt.speed;
    fix.position.course = pvt.course;
    switch (pvt.fixType) {
    case 2:
    case 4:
        fix.position.fixMode = 2;
        fix.position.satellitesUsed = 3;
        break;
    case 3:
    case 5:
        fix.position.fixMode = 3;
        fix.position.satellitesUsed = 4;
        break;
    default:
        fix.position.fixMode = 1;
        fix.position.satellitesUsed = 0;
        break;
    }
    PushCourse(state.courseRing, pvt.course, pvt.speed, settings, lastCourse);
}

uint16_t &GarminLastCourse()
{
    static uint16_t last = 0;
    return last;
}

std::wstring GarminPositionText(const GarminPosition &position, int32_t smoothedAltitude)
{
    char text[256];
    // The sign once, before the metres: -1250 cm is "-12.50", -50 cm "-0.50".
    const int64_t magnitude = std::llabs(static_cast<int64_t>(smoothedAltitude));
    // The degrees come unchecked from the packet, and %f may print a huge value with hundreds of
    // digits; snprintf then cuts the line to fit the buffer.
    std::snprintf(text, sizeof text, "Garmin LON=%f, LAT=%f, height=%s%lld.%2.2lld", position.longitudeDegrees,
                  position.latitudeDegrees, smoothedAltitude < 0 ? "-" : "", static_cast<long long>(magnitude / 100),
                  static_cast<long long>(magnitude % 100));
    return Widen(text);
}

bool SendGarminPacket(GarminTransport &transport, const GarminPacket &packet)
{
    const std::vector<uint8_t> bytes = EncodeGarminPacket(packet);
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    if (!transport.Write(bytes.data(), size))
        return false;
    // Otherwise the driver waits for the rest of a transfer that is already complete.
    if (NeedsZeroLengthWrite(size, transport.UsbPacketSize()))
        return transport.Write(bytes.data(), 0);
    return true;
}

bool ReadGarminPacket(GarminTransport &transport, GarminPacket &packet)
{
    packet = GarminPacket{};
    std::vector<uint8_t> bytes;
    uint8_t chunk[kGarminInterruptChunk];
    for (;;) {
        uint32_t got = 0;
        if (!transport.ReadInterrupt(chunk, kGarminInterruptChunk, got))
            return false;
        // Keeps the copy inside the chunk buffer whatever count the transport reports.
        got = std::min(got, kGarminInterruptChunk);
        bytes.insert(bytes.end(), chunk, chunk + got);
        // A short chunk marks the end, so a packet of exactly 64 bytes takes one more read, which
        // may bring 0 bytes. The size cap ends the loop after 1024 full chunks.
        if (got < kGarminInterruptChunk || bytes.size() >= kMaxInterruptPacket)
            break;
    }
    // The result is not needed: too few bytes leave the packet empty, which still counts as a
    // successful read. False is kept for a failing transport.
    DecodeGarminPacket(bytes.data(), bytes.size(), packet);
    if (!packet.Is(kGarminUsbLayer, kGarminDataAvailable))
        return true;
    std::vector<uint8_t> bulk(kGarminBulkSize);
    uint32_t got = 0;
    if (!transport.ReadBulk(bulk.data(), kGarminBulkSize, got))
        return false;
    DecodeGarminPacket(bulk.data(), std::min(got, kGarminBulkSize), packet);
    return true;
}

bool StartGarminSession(GarminTransport &transport, GarminHost &host)
{
    GarminPacket start;
    start.type = kGarminUsbLayer;
    start.id = kGarminStartSession;
    SendGarminPacket(transport, start);
    GarminPacket p;
    while (!host.StopRequested()) {
        if (!ReadGarminPacket(transport, p))
            return false;
        if (p.Is(kGarminUsbLayer, kGarminSessionStarted))
            return true;
        // Other packets that arrive before the answer are dropped without a pause, so that a queue
        // of them is emptied quickly.
        if (Empty(p))
            host.Wait(kIdleWait);
    }
    return false;
}

void RunGarminReader(GarminTransport &transport, GarminHost &host)
{
    GarminPacket request;
    request.type = kGarminApplicationLayer;
    request.id = kGarminProductRequest;
    SendGarminPacket(transport, request);
    GarminPacket p;
    // Discards everything up to the first product data, so the main loop starts with a device that
    // is known to answer.
    for (;;) {
        if (host.StopRequested() || !ReadGarminPacket(transport, p))
            return;
        if (p.Is(kGarminApplicationLayer, kGarminProductData))
            break;
        if (Empty(p))
            host.Wait(kIdleWait);
    }
    // The answer to the second request is the one shown.
    SendGarminPacket(transport, request);

    while (!host.StopRequested()) {
        if (!ReadGarminPacket(transport, p))
            return;
        // An empty packet has type 0, so after the wait the layer test below sends it back to the
        // top of the loop.
        if (Empty(p))
            host.Wait(kIdleWait);
        if (p.type != kGarminApplicationLayer)
            continue;
        switch (p.id) {
        case kGarminProductData:
            host.Message(GarminProductText(p.data), L"Garmin USB Device");
            SendGarminPacket(transport, GarminCommandPacket(kGarminCommandTransferAlmanac));
            break;
        case kGarminProtocolArray:
            host.Message(GarminProtocolText(p.data), L"Garmin USB Device Protocols");
            // Asks for the first position and starts the PVT packets. Later positions are
            // requested one at a time by the position case.
            SendGarminPacket(transport, GarminCommandPacket(kGarminCommandTransferPosition));
            SendGarminPacket(transport, GarminCommandPacket(kGarminCommandStartPvt));
            break;
        case kGarminPosition: {
            GarminPosition position;
            if (!DecodeGarminPosition(p.data, position))
                break;
            // Read once, so that the text is posted exactly when it was stored, even if the
            // setting changes in between.
            const bool capture = host.CaptureText();
            if (capture) {
                int32_t height = 0;
                // The height comes from the last PVT packet. It is copied out under the lock, so
                // the formatting and ShowText run after the lock is released.
                host.WithFix([&](NmeaReceiverState &state, const NmeaSettings &) { height = state.fix.smoothedAltitude; });
                host.ShowText(GarminPositionText(position, height));
            }
            // The fix is updated before PostFix, so whoever handles the message finds the new
            // position in place.
            host.WithFix([&](NmeaReceiverState &state, const NmeaSettings &) { ApplyGarminPosition(state, position); });
            host.SentenceAccepted();
            host.PostFix();
            if (capture)
                host.PostText();
            // Positions are polled: the pause holds the rate to about one a second, and without
            // the request after it no further position would be asked for. No packets are read
            // during the pause.
            host.Wait(1000);
            SendGarminPacket(transport, GarminCommandPacket(kGarminCommandTransferPosition));
            break;
        }
        case kGarminPvt: {
            GarminPvt pvt;
            if (!DecodeGarminPvt(p.data, pvt))
                break;
            host.WithFix([&](NmeaReceiverState &state, const NmeaSettings &settings) {
                // GarminLastCourse is handed over inside the callback, so the remembered course is
                // also used under the receiver's lock.
                ApplyGarminPvt(state, settings, pvt, GarminLastCourse());
            });
            break;
        }
        default:
            break;
        }
    }
}
