/*
 * Checks the Garmin USB reader on three levels: packet and data decoding as plain calls, the
 * session functions run on the test's own thread, and a whole receiver with its reader thread and
 * a message window. A ScriptedDevice replays chunks queued beforehand and records what is written;
 * its AfterScript value decides how a read behaves once the queue is empty, and so how a session
 * ends. The session tests pass a ScriptedHost that notes messages, pauses and posts, while the
 * receiver tests reach the device through a DeviceLink that the receiver owns. There the device is
 * shared by two threads, so its queues sit behind a mutex and the tests poll with WaitUntil before
 * they look at results.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/message.h"
#include "gps/garmin_transport.h"
#include "gps/garmin_usb.h"
#include "gps/gps_messages.h"
#include "gps/gps_receiver.h"
#include "gps/receiver_notice.h"
#include "gps/receiver_slot.h"
#include "tests/recording/recording_support.h"
#include "tours/open_tour.h"
#include "tours/track_recording.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The layout written out by hand, so that the codec is checked against it and not against itself.
Bytes Packet(uint8_t type, uint16_t id, const Bytes &data = {})
{
    // The size field counts the data alone, without the 12 header bytes. Packets from the device
    // also lack the spare byte that the written ones end with, which is why SentPackets expects 13
    // bytes and this helper makes 12.
    const uint32_t n = static_cast<uint32_t>(data.size());
    Bytes b(12 + data.size(), 0);
    b[0] = type;
    b[4] = static_cast<uint8_t>(id);
    b[5] = static_cast<uint8_t>(id >> 8);
    // Low byte first: 300 data bytes give 44 at offset 8 and 1 at offset 9, since 1 * 256 + 44 =
    // 300.
    for (int i = 0; i < 4; ++i)
        b[8 + i] = static_cast<uint8_t>(n >> (8 * i));
    std::copy(data.begin(), data.end(), b.begin() + 12);
    return b;
}

// Copies bytes instead of storing through a float pointer, because offsets such as 42 and 46 are
// not aligned for a float. The caller must leave four bytes from the offset on.
void PutFloat(Bytes &b, size_t at, float f)
{
    std::memcpy(&b[at], &f, 4);  // the test runs on a little-endian machine, like the devices
}

// Two doubles in radians, latitude first. The 16 bytes are also the least a position needs: the
// tests expect 15 and 8 bytes to be refused.
Bytes D700(double latitude, double longitude)
{
    Bytes b(16);
    std::memcpy(&b[0], &latitude, 8);
    std::memcpy(&b[8], &longitude, 8);
    return b;
}

// The offsets are packed, so the floats after the 16-bit fix type do not fall on multiples of
// four. The last field read ends at byte 58, which is why a block of 57 bytes is expected to fail.
// The height expected from the decoder is altitude plus mslHeight in centimetres: 100.5 - 20.25 =
// 80.25 m gives 8025.
Bytes D800(float altitude, float east, float north, float mslHeight, uint16_t fixType = 3)
{
    Bytes b(64, 0);
    PutFloat(b, 0, altitude);
    PutFloat(b, 4, 99.0f);  // estimated errors between: not used
    b[16] = static_cast<uint8_t>(fixType);
    b[17] = static_cast<uint8_t>(fixType >> 8);
    PutFloat(b, 42, east);
    PutFloat(b, 46, north);
    PutFloat(b, 50, 7.0f);  // up velocity: not used
    PutFloat(b, 54, mslHeight);
    return b;
}

// The numbers go through uint16_t before the shift so that a negative one keeps its bit pattern:
// -2 becomes FE FF. No terminating zero is added; a test that wants one puts it into the
// description and gives the string's length explicitly.
Bytes ProductData(int16_t product, int16_t version, const std::string &description)
{
    Bytes b(4 + description.size());
    b[0] = static_cast<uint8_t>(product);
    b[1] = static_cast<uint8_t>(static_cast<uint16_t>(product) >> 8);
    b[2] = static_cast<uint8_t>(version);
    b[3] = static_cast<uint8_t>(static_cast<uint16_t>(version) >> 8);
    std::copy(description.begin(), description.end(), b.begin() + 4);
    return b;
}

// What the device does once its script has run out.
enum class AfterScript { Gone, Silent, Block };

// A device that replays interrupt chunks and bulk reads and records every write.
class ScriptedDevice : public GarminTransport {
public:
    // The event is manual-reset, so after Cancel it stays signalled and a later wait returns at
    // once too.
    explicit ScriptedDevice(uint32_t packetSize = 64, AfterScript after = AfterScript::Gone)
        : packetSize_(packetSize), after_(after), cancel_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~ScriptedDevice() override { CloseHandle(cancel_); }

    // A packet as the driver hands it over: 64-byte chunks, ended by a shorter (maybe empty) one.
    void Send(const Bytes &packet)
    {
        // The whole packet is queued under one lock, so a reader on another thread finds either
        // none of its chunks or all of them.
        std::lock_guard<std::mutex> g(m_);
        for (size_t at = 0;; at += 64) {
            // The subtraction cannot wrap, because the loop ends at the first chunk shorter than
            // 64. A 64-byte packet gives one full chunk and then, with at = 64, an empty one; a
            // 112-byte packet gives 64 and 48.
            const size_t n = std::min<size_t>(64, packet.size() - at);
            interrupt_.emplace_back(packet.begin() + at, packet.begin() + at + n);
            if (n < 64)
                break;
        }
    }
    // A packet that waits on the bulk pipe, announced by "data available".
    void SendBulk(const Bytes &packet)
    {
        // The announcement is an ordinary interrupt packet of type 0 and id 2. Send locks m_
        // itself and a std::mutex must not be locked twice by one thread, so the lock here is
        // taken after that call.
        Send(Packet(0, 2));
        std::lock_guard<std::mutex> g(m_);
        bulk_.push_back(packet);
    }
    // May be called while a read is blocked: the waiting loop looks at the value again on its next
    // round, at most 50 ms later.
    void SetAfterScript(AfterScript after)
    {
        std::lock_guard<std::mutex> g(m_);
        after_ = after;
    }
    // Queues one chunk as it is, without the shorter chunk that Send ends a full one with. The
    // tests use it for input that is no packet, such as three bytes or none.
    void SendChunk(const Bytes &chunk)
    {
        std::lock_guard<std::mutex> g(m_);
        interrupt_.push_back(chunk);
    }

    // Returning true with got = 0 means that nothing came but the device is still there; false
    // means that it is gone or cancelled. interruptReads counts calls, whereas blockedReads counts
    // waiting rounds, so one blocked call can raise the latter many times.
    bool ReadInterrupt(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        got = 0;
        ++interruptReads;
        for (;;) {
            {
                std::lock_guard<std::mutex> g(m_);
                // Cancellation is looked at before the queue, so chunks still waiting are not
                // handed out after Cancel.
                if (cancelled_)
                    return false;
                // The queue goes before the AfterScript value. A test can therefore queue packets
                // and then set Gone, and the reader still gets all of them before the read fails.
                if (!interrupt_.empty()) {
                    Bytes c = interrupt_.front();
                    interrupt_.pop_front();
                    EXPECT_LE(c.size(), size);
                    got = static_cast<uint32_t>(std::min<size_t>(c.size(), size));
                    std::copy(c.begin(), c.begin() + got, buffer);
                    return true;
                }
                if (after_ == AfterScript::Gone)
                    return false;
                if (after_ == AfterScript::Silent)
                    return true;
            }
            // Like the driver with nothing to say: the read waits until data come or it is cancelled.
            ++blockedReads;
            // The lock has been released by the inner scope, otherwise Send and Cancel could not
            // get in. New chunks do not signal the event and are found after the 50 ms have run
            // out; Cancel signals it and ends the wait at once.
            WaitForSingleObject(cancel_, 50);
        }
    }
    // Hands out one packet per call. An empty queue is a failed read, not an idle one, because the
    // pipe is to be read after an announcement. The size check pins the buffer the reader offers.
    bool ReadBulk(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        std::lock_guard<std::mutex> g(m_);
        got = 0;
        if (bulk_.empty())
            return false;
        const Bytes b = bulk_.front();
        bulk_.pop_front();
        EXPECT_EQ(size, 4096u);
        got = static_cast<uint32_t>(std::min<size_t>(b.size(), size));
        std::copy(b.begin(), b.begin() + got, buffer);
        return true;
    }
    // Records the write even after Cancel, when it reports failure. A zero-length write becomes an
    // empty entry, which SentPackets shows as {-1, -1, -1}.
    bool Write(const void *data, uint32_t size) override
    {
        std::lock_guard<std::mutex> g(m_);
        const auto *p = static_cast<const uint8_t *>(data);
        writes_.emplace_back(p, p + size);
        return !cancelled_;
    }
    uint32_t UsbPacketSize() const override { return packetSize_; }
    // Both steps are needed: the flag stops reads and writes that start later, and the event wakes
    // a read that is already waiting.
    void Cancel() override
    {
        std::lock_guard<std::mutex> g(m_);
        cancelled_ = true;
        SetEvent(cancel_);
    }

    std::vector<Bytes> Writes()
    {
        std::lock_guard<std::mutex> g(m_);
        return writes_;
    }
    // The writes read back as {type, id, first data word}, the zero-length writes as {-1, -1, -1}.
    std::vector<std::vector<int>> SentPackets()
    {
        // Works on the copy from Writes, so no lock is held while the packets are checked. The
        // bytes {20,0,0,0, 10,0,0,0, 2,0,0,0, 49,0, 0} read back as {20, 10, 49}; a packet with
        // fewer than two data bytes gets -1 as its third number.
        std::vector<std::vector<int>> out;
        for (const Bytes &w : Writes()) {
            if (w.empty()) {
                out.push_back({-1, -1, -1});
                continue;
            }
            EXPECT_GE(w.size(), 13u);
            const uint32_t n = w[8] | (w[9] << 8) | (w[10] << 16) | (static_cast<uint32_t>(w[11]) << 24);
            EXPECT_EQ(w.size(), 13u + n);  // header, data and the spare byte
            EXPECT_EQ(w.back(), 0);
            out.push_back({w[0], w[4] | (w[5] << 8), n >= 2 ? w[12] | (w[13] << 8) : -1});
        }
        return out;
    }

    // Atomic because the reader thread raises the counters while a receiver test polls them
    // without the lock.
    std::atomic<int> interruptReads{0};
    std::atomic<int> blockedReads{0};

private:
    std::mutex m_;
    std::deque<Bytes> interrupt_;
    std::deque<Bytes> bulk_;
    std::vector<Bytes> writes_;
    uint32_t packetSize_;
    AfterScript after_;
    bool cancelled_ = false;
    HANDLE cancel_;
};

// What the receiver owns and closes; the test keeps the device to look at it afterwards.
class DeviceLink : public GarminTransport {
public:
    explicit DeviceLink(std::shared_ptr<ScriptedDevice> d) : d_(std::move(d)) {}
    bool ReadInterrupt(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        return d_->ReadInterrupt(buffer, size, got);
    }
    bool ReadBulk(uint8_t *buffer, uint32_t size, uint32_t &got) override { return d_->ReadBulk(buffer, size, got); }
    bool Write(const void *data, uint32_t size) override { return d_->Write(data, size); }
    uint32_t UsbPacketSize() const override { return d_->UsbPacketSize(); }
    void Cancel() override { d_->Cancel(); }

private:
    std::shared_ptr<ScriptedDevice> d_;
};

// The receiver side, recorded; pauses are noted, not slept.
struct ScriptedHost : GarminHost {
    explicit ScriptedHost(NmeaSettings s = {}) : settings(s), state(s) {}

    bool StopRequested() override
    {
        // The poll is counted before the comparison, so stopAfterPolls = 200 answers false 200
        // times and true from the 201st call on. A negative value means no stop at all, and the
        // session then ends when the device fails.
        ++polls;
        return stopAfterPolls >= 0 && polls > stopAfterPolls;
    }
    void Message(const std::wstring &text, const std::wstring &caption) override { messages.push_back({text, caption}); }
    // Runs the update at once on the calling thread and without a lock, which is enough because
    // the tests using this host read its state after the session function has returned.
    void WithFix(const std::function<void(NmeaReceiverState &, const NmeaSettings &)> &update) override
    {
        update(state, settings);
    }
    bool CaptureText() override { return capture; }
    void ShowText(const std::wstring &line) override { texts.push_back(line); }
    void SentenceAccepted() override { ++accepted; }
    void PostFix() override { ++fixes; }
    void PostText() override { ++textPosts; }
    // Returns immediately, so a test can check a pause of 1000 ms without spending it.
    void Wait(uint32_t milliseconds) override { waits.push_back(milliseconds); }

    NmeaSettings settings;
    NmeaReceiverState state;
    int stopAfterPolls = -1;
    int polls = 0;
    bool capture = false;
    std::vector<std::pair<std::wstring, std::wstring>> messages;
    std::vector<std::wstring> texts;
    int accepted = 0, fixes = 0, textPosts = 0;
    std::vector<uint32_t> waits;
};

// Expected entries in the form of SentPackets: type, id, first data word. The -1 stands for a
// packet without data.
const std::vector<int> kStartSession = {0, 5, -1};
const std::vector<int> kProductRequest = {20, 254, -1};
std::vector<int> Command(int code)
{
    return {20, 10, code};
}

TEST(GarminPacketTest, EncodesTheUsbLayoutWithTheSpareByte)
{
    // Twelve header bytes, the two-byte command 49 and the spare zero. The size field says 2: the
    // spare byte is sent but not counted.
    EXPECT_EQ(EncodeGarminPacket(GarminCommandPacket(49)),
              (Bytes{20, 0, 0, 0, 10, 0, 0, 0, 2, 0, 0, 0, 49, 0, 0}));
    GarminPacket start;
    start.type = 0;
    start.id = 5;
    EXPECT_EQ(EncodeGarminPacket(start), (Bytes{0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
    GarminPacket big;
    big.type = 20;
    big.id = 0x1234;
    // 300 bytes make both low bytes of the size field nonzero, so a codec that writes one byte or
    // swaps them fails. The whole is 12 + 300 + 1 = 313 bytes.
    big.data.assign(300, 0xAB);
    const Bytes b = EncodeGarminPacket(big);
    ASSERT_EQ(b.size(), 313u);
    EXPECT_EQ(b[4], 0x34);
    EXPECT_EQ(b[5], 0x12);
    EXPECT_EQ(b[8], 300 & 0xFF);
    EXPECT_EQ(b[9], 300 >> 8);
}

TEST(GarminPacketTest, DecodesWhatArrivedAndNoMore)
{
    struct Case {
        const char *what;
        Bytes bytes;
        bool ok;
        uint8_t type;
        uint16_t id;
        Bytes data;
    };
    // The size field is patched to 200 while three data bytes are present. The decoder must hand
    // over those three and not read past the end of the buffer.
    Bytes promisesMore = Packet(20, 17, {1, 2, 3});
    promisesMore[8] = 200;
    Bytes highId = Packet(20, 0xFFFE, {9});
    const Case cases[] = {
        {"empty", {}, false, 0, 0, {}},
        {"header cut", Bytes(11, 20), false, 0, 0, {}},
        {"header only", Packet(0, 6), true, 0, 6, {}},
        {"with data", Packet(20, 255, {1, 2, 3, 4}), true, 20, 255, {1, 2, 3, 4}},
        {"size beyond the bytes", promisesMore, true, 20, 17, {1, 2, 3}},
        {"16-bit id", highId, true, 20, 0xFFFE, {9}},
        {"trailing bytes beyond the size", [] { Bytes b = Packet(20, 51, {5}); b.push_back(7); return b; }(), true, 20,
         51, {5}},
    };
    for (const Case &c : cases) {
        GarminPacket p;
        // A leftover id from an earlier packet. In the two failing cases the expected id is 0, so
        // a refused decode must clear the packet and not leave old values to be taken for new
        // ones.
        p.id = 77;
        EXPECT_EQ(DecodeGarminPacket(c.bytes.data(), c.bytes.size(), p), c.ok) << c.what;
        EXPECT_EQ(p.type, c.type) << c.what;
        EXPECT_EQ(p.id, c.id) << c.what;
        EXPECT_EQ(p.data, c.data) << c.what;
    }
}

// The length that counts is 13 + data, with the spare byte included. 51 data bytes give 64 and
// need the empty write that ends the transfer; 50 give 63, where the short USB packet ends it
// already.
TEST(GarminPacketTest, ZeroLengthWriteFollowsExactlyWholeUsbPackets)
{
    struct Case {
        uint32_t packetSize;
        size_t dataSize;
        std::vector<size_t> writes;
    };
    const Case cases[] = {
        {64, 38, {51}},      // 13 + 38 = 51: no zero-length write
        {64, 51, {64, 0}},   // exactly one USB packet
        {64, 50, {63}},
        {64, 52, {65}},
        {64, 115, {128, 0}}, // two whole USB packets
        {15, 2, {15, 0}},    // a command on a device with 15-byte USB packets
        {0, 51, {64}},       // no size from the driver: never
    };
    for (const Case &c : cases) {
        ScriptedDevice device(c.packetSize);
        GarminPacket p;
        p.type = 20;
        p.id = 99;
        p.data.assign(c.dataSize, 1);
        EXPECT_TRUE(SendGarminPacket(device, p));
        std::vector<size_t> sizes;
        for (const Bytes &w : device.Writes())
            sizes.push_back(w.size());
        EXPECT_EQ(sizes, c.writes) << c.packetSize << "/" << c.dataSize;
        // The rule is asked directly with the same numbers, so the decision and what
        // SendGarminPacket does with it cannot drift apart.
        EXPECT_EQ(NeedsZeroLengthWrite(static_cast<uint32_t>(c.dataSize + 13), c.packetSize), c.writes.size() == 2);
    }
}

TEST(GarminPacketTest, ReadContinuesOverFullChunksAndOnTheBulkPipe)
{
    ScriptedDevice device;
    Bytes long100(100);
    for (size_t i = 0; i < long100.size(); ++i)
        long100[i] = static_cast<uint8_t>(i);
    // Two reads: the first chunk is full, so the packet may go on, and the second with 48 bytes
    // ends it.
    device.Send(Packet(20, 253, long100));   // 112 bytes: a full chunk and 48 bytes
    device.Send(Packet(20, 51, Bytes(52, 3)));  // exactly 64 bytes: an empty chunk ends it
    device.SendBulk(Packet(20, 17, D700(0.5, 0.25)));
    device.SendChunk({1, 2, 3});  // too short for a header

    GarminPacket p;
    ASSERT_TRUE(ReadGarminPacket(device, p));
    EXPECT_TRUE(p.Is(20, 253));
    EXPECT_EQ(p.data, long100);
    EXPECT_EQ(device.interruptReads, 2);

    ASSERT_TRUE(ReadGarminPacket(device, p));
    EXPECT_TRUE(p.Is(20, 51));
    EXPECT_EQ(p.data, Bytes(52, 3));
    EXPECT_EQ(device.interruptReads, 4);

    // The announcement must not surface as a packet of its own. The reader turns to the bulk pipe
    // and returns what it finds there.
    ASSERT_TRUE(ReadGarminPacket(device, p));
    EXPECT_TRUE(p.Is(20, 17));  // the bulk packet, not the announcement
    EXPECT_EQ(p.data, D700(0.5, 0.25));

    // Three bytes are no header, yet the read succeeds with an empty packet of type 0 and id 0.
    // Only a failing transport gives false, as the next read shows, so one piece of noise does not
    // end a session.
    ASSERT_TRUE(ReadGarminPacket(device, p));
    EXPECT_TRUE(p.Is(0, 0));
    EXPECT_TRUE(p.data.empty());

    EXPECT_FALSE(ReadGarminPacket(device, p));  // the device is gone
}

TEST(GarminTextTest, ProductAndProtocolTexts)
{
    // The length 24 keeps the embedded zero and the five letters behind it in the string: 18 + 1 +
    // 5. The text must stop at that zero.
    EXPECT_EQ(GarminProductText(ProductData(123, 330, std::string("Test Unit Software\0extra", 24))),
              L"Product ID: 123, Software Version 330 Version: Test Unit Software");
    EXPECT_EQ(GarminProductText(ProductData(-2, -1, "")), L"Product ID: -2, Software Version -1 Version: ");
    // Without a zero the description ends where the data end. Fewer than four bytes do not hold
    // both numbers and give an empty text.
    EXPECT_EQ(GarminProductText(ProductData(1, 2, "no end")), L"Product ID: 1, Software Version 2 Version: no end");
    EXPECT_EQ(GarminProductText({1, 0, 2}), L"");

    // Entries of three bytes: a letter and a 16-bit number, low byte first. BC 02 is 0x02BC = 700.
    // Numbers are padded to three digits but not cut, so 1000 shows as A1000, and the incomplete
    // entry at the end is dropped.
    const Bytes protocols = {'P', 0, 0, 'L', 1, 0, 'A', 10, 0, 'D', 0xBC, 0x02, 'A', 0xE8, 0x03, 'X', 5};
    EXPECT_EQ(GarminProtocolText(protocols), L"P000\r\nL001\r\nA010\r\nD700\r\nA1000\r\n");
    EXPECT_EQ(GarminProtocolText({}), L"");
}

TEST(GarminFixTest, PositionGoesThroughDegrees)
{
    GarminPosition p;
    // The stored unit is a hundred-millionth of a radian: 0.8 becomes 45.8366236 degrees, and
    // times 1745329.25 that is 80000000.
    ASSERT_TRUE(DecodeGarminPosition(D700(0.8, 0.2), p));
    EXPECT_EQ(p.latitude, 80000000);
    EXPECT_EQ(p.longitude, 20000000);
    EXPECT_NEAR(p.latitudeDegrees, 45.8366236, 1e-6);
    EXPECT_EQ(GarminPositionText(p, 8025), L"Garmin LON=11.459156, LAT=45.836624, height=80.25");
    EXPECT_EQ(GarminPositionText(p, 1203), L"Garmin LON=11.459156, LAT=45.836624, height=12.03");
    // Below sea level the sign stands once, before the metres.
    EXPECT_EQ(GarminPositionText(p, -1250), L"Garmin LON=11.459156, LAT=45.836624, height=-12.50");
    // Metres and centimetres are printed as separate whole numbers. -50 / 100 is 0 and has no
    // sign, so a sign taken from the metres would be lost here.
    EXPECT_EQ(GarminPositionText(p, -50), L"Garmin LON=11.459156, LAT=45.836624, height=-0.50");
    EXPECT_EQ(GarminPositionText(p, -100005), L"Garmin LON=11.459156, LAT=45.836624, height=-1000.05");

    ASSERT_TRUE(DecodeGarminPosition(D700(-0.8, -3.0), p));
    EXPECT_EQ(p.latitude, -80000000);
    // Computed along the same path through degrees, because rounding on the way may cost the last
    // unit when the value is truncated, and a literal -300000000 would then not match.
    EXPECT_EQ(p.longitude, static_cast<int32_t>(-3.0 * 180 / 3.141592653589793 * 1745329.2519943295));
    // Values no position has end at the limits instead of overflowing.
    ASSERT_TRUE(DecodeGarminPosition(D700(1e300, std::nan("")), p));
    EXPECT_EQ(p.latitude, 2147483647);
    EXPECT_EQ(p.longitude, 0);
    EXPECT_FALSE(DecodeGarminPosition(Bytes(15), p));
}

TEST(GarminFixTest, PvtSpeedCourseAndHeight)
{
    GarminPvt pvt;
    // East 3 and north -4 m/s give sqrt(9 + 16) = 5 m/s, stored as 500 cm/s. The course is in
    // thousandths of a radian, clockwise from north: atan(3 / -4) is -0.6435, so -643.5 + 3141.59
    // = 2498.09, cut to 2498.
    ASSERT_TRUE(DecodeGarminPvt(D800(100.5f, 3.0f, -4.0f, -20.25f), pvt));
    EXPECT_EQ(pvt.speed, 500);
    EXPECT_EQ(pvt.course, 2498);  // trunc(1000 * atan(-0.75) + 3141.59)
    EXPECT_EQ(pvt.altitude, 8025);
    EXPECT_FALSE(DecodeGarminPvt(Bytes(57), pvt));

    struct Case {
        double east, north;
        uint16_t course;
    };
    // Standing still gives 0. North as -0.0 turns the sign of the quotient's infinity, and due
    // east and due west must still not change places. A hair west of north gives 6283, the top of
    // the range, and not 0.
    const Case cases[] = {
        {0, 0, 0},        {0, 1, 0},        {1, 1, 785},      {1, 0, 1570},     {1, -1, 2356},
        {0, -1, 3141},    {-1, -1, 3926},   {-1, 0, 4712},    {-1, 1, 5497},    {3, -4, 2498},
        {1, -0.0, 1570},  {-1, -0.0, 4712}, {-1e-9, 1, 6283},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GarminCourse(c.east, c.north), c.course) << c.east << "," << c.north;
    EXPECT_EQ(GarminCourse(std::nan(""), 1), 0);
}

// The PVT's fix type says whether there is a fix; the track takes what it says.
TEST(GarminFixTest, PvtFixTypeDecidesWhetherTheFixCounts)
{
    struct Case {
        const char *name;
        uint16_t fixType;
        uint16_t fixMode;
        bool usable;
    };
    // The differential types 4 and 5 fall together with plain 2D and 3D. A type outside the known
    // ones counts as no fix, not as the best one.
    const Case cases[] = {
        {"unusable", 0, 1, false}, {"invalid", 1, 1, false},        {"2D", 2, 2, true},
        {"3D", 3, 3, true},        {"2D differential", 4, 2, true}, {"3D differential", 5, 3, true},
        {"unknown", 6, 1, false},
    };
    for (const Case &c : cases) {
        NmeaSettings s;
        NmeaReceiverState state(s);
        GarminPosition position;
        ASSERT_TRUE(DecodeGarminPosition(D700(0.8, 0.2), position));
        ApplyGarminPosition(state, position);
        GarminPvt pvt;
        ASSERT_TRUE(DecodeGarminPvt(D800(100.5f, 3.0f, -4.0f, -20.25f, c.fixType), pvt));
        EXPECT_EQ(pvt.fixType, c.fixType) << c.name;
        uint16_t last = 0;
        ApplyGarminPvt(state, s, pvt, last);
        EXPECT_EQ(state.fix.position.fixMode, c.fixMode) << c.name;
        // The packets built here carry no satellite count, so the fix type alone has to make
        // satellitesUsed nonzero for a usable fix and zero otherwise.
        EXPECT_EQ(state.fix.position.satellitesUsed > 0, c.usable) << c.name;
        EXPECT_EQ(TrackFixUsable(state.fix), c.usable) << c.name;
    }
}

TEST(GarminFixTest, PvtFeedsTheCourseRingWithItsOwnLastCourse)
{
    NmeaSettings s;
    s.guidanceOptions = 0x80 | 4 | (5 << 8);  // course averaging, window 4, course speed 5 km/h
    NmeaReceiverState state(s);
    uint16_t last = 0;
    const uint16_t nmeaLast = ProgramParserState().lastCourse;

    // The fields are altitude in cm, speed in cm/s and course in thousandths of a radian. 500 cm/s
    // is 18 km/h and above the limit of 5 km/h, so this course goes into the ring.
    GarminPvt pvt{1000, 500, 6200};  // 18 km/h
    ApplyGarminPvt(state, s, pvt, last);
    EXPECT_EQ(state.fix.position.course, 6200);
    EXPECT_EQ(state.fix.smoothedSpeed, 500);
    EXPECT_EQ(state.fix.smoothedAltitude, 1000);
    EXPECT_EQ(last, 6200);
    // Across north the ring is shifted, so its average stays near north.
    ApplyGarminPvt(state, s, GarminPvt{1000, 500, 100}, last);
    EXPECT_EQ(state.courseRing.count(), 2u);
    // The entry 6200 has been moved down by a full circle of 6283 to -83, and (-83 + 100) / 2 is
    // 8. A plain average of 6200 and 100 would be 3150, which points south.
    EXPECT_EQ(state.courseRing.Average(), (6200 - 6283 + 100) / 2);
    EXPECT_EQ(last, 100);
    // Too slow: the course is kept in the fix but not pushed.
    ApplyGarminPvt(state, s, GarminPvt{1000, 100, 3000}, last);
    // 100 cm/s is 3.6 km/h and below the limit. The last course stays at 100, so the next jump
    // across north is judged against the last course pushed and not against one from a slow drift.
    EXPECT_EQ(state.fix.position.course, 3000);
    EXPECT_EQ(state.courseRing.count(), 2u);
    EXPECT_EQ(last, 100);
    // The Garmin path keeps its own last course; the value the NMEA parser compares with must not
    // move.
    EXPECT_EQ(ProgramParserState().lastCourse, nmeaLast);
}

TEST(GarminSessionTest, SessionStartDropsOtherPacketsUntilTheDeviceAnswers)
{
    ScriptedDevice device;
    device.Send(Packet(20, 255, ProductData(1, 1, "early")));
    device.Send(Packet(0, 2 + 1));
    device.SendChunk({});
    device.Send(Packet(0, 6, {0x11, 0x22, 0x33, 0x44}));
    ScriptedHost host;
    EXPECT_TRUE(StartGarminSession(device, host));
    // The start packet goes out once and is not repeated for the three foreign reads. The fourth
    // read brings type 0, id 6, the answer that ends the wait.
    EXPECT_EQ(device.SentPackets(), (std::vector<std::vector<int>>{kStartSession}));
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(device.interruptReads, 4);
}

TEST(GarminSessionTest, DeviceThatNeverAnswersKeepsTheReaderAtTheSessionStart)
{
    ScriptedDevice device(64, AfterScript::Silent);
    ScriptedHost host;
    // One poll, one read and one pause make a round. The silent device answers with success and no
    // bytes, so the stop at poll 201 is what ends the loop, after 200 reads and 200 pauses.
    host.stopAfterPolls = 200;
    EXPECT_FALSE(StartGarminSession(device, host));
    EXPECT_EQ(device.SentPackets(), (std::vector<std::vector<int>>{kStartSession}));
    EXPECT_EQ(device.interruptReads, 200);
    EXPECT_EQ(host.waits.size(), 200u);  // an idle device is not polled without a pause
    EXPECT_TRUE(host.messages.empty());
    EXPECT_EQ(host.state.sentenceSeen, 0u);

    // Here the first read fails, and the start gives up without a stop request.
    ScriptedDevice gone;
    ScriptedHost other;
    EXPECT_FALSE(StartGarminSession(gone, other));
}

// One whole session: what the device says, what the reader answers, what reaches the fix.
TEST(GarminSessionTest, ProductProtocolsPositionAndPvt)
{
    ScriptedDevice device;
    device.Send(Packet(20, 253, {'X', 1, 0}));  // before the product data: dropped
    device.Send(Packet(20, 255, ProductData(123, 330, "first")));
    device.Send(Packet(20, 255, ProductData(123, 330, std::string("Test Unit Software\0more", 23))));
    device.Send(Packet(20, 253, {'P', 0, 0, 'L', 1, 0, 'A', 10, 0, 'D', 0xBC, 0x02, 'D', 0x20, 0x03}));
    device.Send(Packet(0, 6));         // the USB layer inside the session: dropped
    device.Send(Packet(20, 99, {1}));  // an id we do not use
    // The short position must leave no trace: below, sentenceSeen, the fix messages and the pauses
    // stand at one, all from the bulk position.
    device.Send(Packet(20, 17, Bytes(8)));  // too short for a position: ignored
    // Comes before the position on purpose. The text line for a position uses the altitude stored
    // by then, so this order is what gives the height 80.25.
    device.Send(Packet(20, 51, D800(100.5f, 3.0f, -4.0f, -20.25f)));
    device.SendBulk(Packet(20, 17, D700(0.8, 0.2)));

    ScriptedHost host;
    host.capture = true;
    const uint16_t nmeaLast = ProgramParserState().lastCourse;
    // Called without StartGarminSession, so no session start appears among the writes. It returns
    // when the script has run out and the device reads as gone.
    RunGarminReader(device, host);

    // The first product answer leads to a second request, and the description shown is that of the
    // second answer. The last command is the one sent after the position and its pause.
    EXPECT_EQ(device.SentPackets(), (std::vector<std::vector<int>>{kProductRequest, kProductRequest, Command(1),
                                                                   Command(2), Command(49), Command(2)}));
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].first, L"Product ID: 123, Software Version 330 Version: Test Unit Software");
    EXPECT_EQ(host.messages[0].second, L"Garmin USB Device");
    EXPECT_EQ(host.messages[1].first, L"P000\r\nL001\r\nA010\r\nD700\r\nD800\r\n");
    EXPECT_EQ(host.messages[1].second, L"Garmin USB Device Protocols");

    const GpsFix &fix = host.state.fix;
    EXPECT_EQ(fix.position.latitude, 80000000);
    EXPECT_EQ(fix.position.longitude, 20000000);
    EXPECT_EQ(fix.smoothedLatitude, 80000000);
    EXPECT_EQ(fix.smoothedLongitude, 20000000);
    EXPECT_EQ(fix.newPosition, 1u);
    EXPECT_EQ(host.state.sentenceSeen, 1u);
    EXPECT_EQ(fix.position.speed, 500);
    EXPECT_EQ(fix.smoothedSpeed, 500);
    EXPECT_EQ(fix.position.course, 2498);
    EXPECT_EQ(fix.position.altitude, 8025);
    EXPECT_EQ(fix.smoothedAltitude, 8025);
    EXPECT_EQ(host.state.courseRing.Average(), 2498);
    EXPECT_EQ(GarminLastCourse(), 2498);
    EXPECT_EQ(ProgramParserState().lastCourse, nmeaLast);

    // One position: one fix message, the text line with the height of the PVT before it, and
    // a second's pause before the next position is asked for.
    EXPECT_EQ(host.fixes, 1);
    EXPECT_EQ(host.accepted, 1);
    EXPECT_EQ(host.texts, std::vector<std::wstring>{L"Garmin LON=11.459156, LAT=45.836624, height=80.25"});
    EXPECT_EQ(host.textPosts, 1);
    EXPECT_EQ(host.waits, std::vector<uint32_t>{1000});
}

// Fixes from a scripted device go into the open tour as the receiver thread hands them over:
// 3D fixes record a track whose points carry satellites, a device without a fix records none.
TEST(GarminSessionTest, ThreeDimensionalFixesRecordATrack)
{
    struct RecordingHost : ScriptedHost {
        void PostFix() override
        {
            ScriptedHost::PostFix();
            // The snapshot is filled before the call because RecordTrackPoint takes no argument:
            // the fix has to reach it through shared state.
            GpsSnapshot() = state.fix;
            RecordTrackPoint();
        }
    };
    // The configuration is shared by the whole test program, so the old value is kept and put back
    // at the end. The small distance keeps the spacing of the points from deciding what is
    // recorded.
    const uint32_t distance = GetAppConfig().trackDistance;
    GetAppConfig().trackDistance = 1;
    for (const uint16_t fixType : {uint16_t(3), uint16_t(1)}) {
        SCOPED_TRACE(fixType);
        rectest::MemoryStore store;
        rectest::ResetRecording(store, 0);
        TempFolder folder;
        const std::wstring file = folder.File(L"garmin.TUR");
        // Answers the file dialog with the temporary file, so StartNewTour can run without a user.
        ui::SetFileDialogHook([file](const ui::FileDialogRequest &) { return std::vector<std::wstring>{file}; });
        ASSERT_TRUE(StartNewTour(nullptr));

        ScriptedDevice device;
        device.Send(Packet(20, 255, ProductData(1, 1, "unit")));
        device.Send(Packet(20, 255, ProductData(1, 1, "unit")));
        for (int i = 0; i < 5; ++i) {
            device.Send(Packet(20, 51, D800(100.5f, 3.0f, -4.0f, -20.25f, fixType)));
            // Each step of 1e-5 radians is about 64 m of latitude, so every fix is well apart from
            // the one before it.
            device.Send(Packet(20, 17, D700(0.8 + i * 1e-5, 0.2)));
        }
        RecordingHost host;
        RunGarminReader(device, host);
        // Five in both runs: a position without a usable fix is still posted. What differs is the
        // recording, which the number of points below shows.
        EXPECT_EQ(host.fixes, 5);

        rectest::EventWalker walker(file);
        ASSERT_EQ(1, Walk(&walker));
        const std::vector<rectest::Event> points = walker.Points();
        ASSERT_EQ(points.size(), fixType == 3 ? 5u : 0u);
        for (const rectest::Event &p : points) {
            EXPECT_FALSE(static_cast<uint32_t>(p.a) & kPointNoSatellites);
            EXPECT_EQ((p.point.speedFixSats >> 16) & 0xFFu, 3u) << "3D";
        }
        rectest::EndRecording();
    }
    GetAppConfig().trackDistance = distance;
}

TEST(GarminSessionTest, PositionWithoutTextCaptureWritesNoText)
{
    ScriptedDevice device;
    device.Send(Packet(20, 255, ProductData(1, 1, "")));
    device.Send(Packet(20, 17, D700(0.1, 0.1)));
    ScriptedHost host;
    RunGarminReader(device, host);
    // The fix is posted whether or not text is captured; CaptureText decides about the text line
    // alone.
    EXPECT_EQ(host.fixes, 1);
    EXPECT_TRUE(host.texts.empty());
    EXPECT_EQ(host.textPosts, 0);
    EXPECT_EQ(host.state.fix.position.latitude, 10000000);
}

// Stands in for the main window: it shows what the reader hands it.
LRESULT CALLBACK NoticeWindowProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (ServeReceiverNotice(m, wp, lp))
        return 0;
    return DefWindowProcW(w, m, wp, lp);
}

// The receiver with the port name "GARMIN USB" runs the USB reader on the device the opener gives.
class GarminReceiverTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Message boxes are recorded and answered with IDOK, so no test stops at a box waiting for
        // a user.
        ui::SetMessageHook([this](const ui::MessageRecord &m) {
            std::lock_guard<std::mutex> g(messagesMutex);
            messages.push_back(m);
            return IDOK;
        });
        // Counts and opens nothing, so an attempt to use a serial port shows in serialOpens
        // instead of touching real hardware.
        SetPortOpener([this](const std::wstring &, uint32_t) -> std::unique_ptr<ReceiverPort> {
            ++serialOpens;
            return nullptr;
        });
        WNDCLASSW wc{};
        wc.lpfnWndProc = NoticeWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"GarminNoticeWindow";
        // The class stays registered in the process after the first test. Later registrations of
        // the same name fail without effect and the window is created from the existing class, so
        // the result is not checked.
        RegisterClassW(&wc);
        // A message-only window: it is not shown, but messages can be posted to it from the reader
        // thread.
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_TRUE(window);
    }
    void TearDown() override
    {
        // The receiver goes first, while the openers, the hook and the window that its thread may
        // still use are in place.
        ShutdownReceiver();
        SetGarminOpener({});
        SetPortOpener({});
        ui::SetMessageHook({});
        DestroyWindow(window);
    }
    void UseDevice(std::shared_ptr<ScriptedDevice> d)
    {
        SetGarminOpener([this, d]() -> std::unique_ptr<GarminTransport> {
            ++garminOpens;
            // The receiver owns and destroys this link alone. The scripted device lives on through
            // the shared pointers, so its writes can still be read after Stop.
            return std::make_unique<DeviceLink>(d);
        });
    }
    // Polls every 10 ms for up to 10 seconds and asks once more at the end. It does not serve
    // window messages, so a condition that depends on a notice has to call ServeNotices itself.
    bool WaitUntil(const std::function<bool()> &done)
    {
        for (int waited = 0; waited < 10000; waited += 10) {
            if (done())
                return true;
            Sleep(10);
        }
        return done();
    }
    // Takes the messages out of the queue, so a second call counts what has come since the first.
    int Posted(unsigned message)
    {
        MSG msg;
        int n = 0;
        while (PeekMessageW(&msg, window, message, message, PM_REMOVE))
            ++n;
        return n;
    }
    // Serves the window's notices, as the main window's loop would.
    void ServeNotices()
    {
        MSG msg;
        // Must run on the thread that created the window, since PeekMessageW sees that thread's
        // queue alone. Dispatching calls NoticeWindowProc, and with it the message hook, right
        // here.
        while (PeekMessageW(&msg, window, UM_RECEIVERNOTICE, UM_RECEIVERNOTICE, PM_REMOVE))
            DispatchMessageW(&msg);
    }
    size_t MessageCount()
    {
        std::lock_guard<std::mutex> g(messagesMutex);
        return messages.size();
    }

    HWND window = nullptr;
    std::mutex messagesMutex;
    std::vector<ui::MessageRecord> messages;
    std::atomic<int> serialOpens{0};
    std::atomic<int> garminOpens{0};
};

TEST_F(GarminReceiverTest, PositionsReachTheFixAndTheMainWindow)
{
    auto device = std::make_shared<ScriptedDevice>(64, AfterScript::Block);
    device->Send(Packet(0, 6));
    device->Send(Packet(20, 255, ProductData(7, 250, "x")));
    device->Send(Packet(20, 255, ProductData(7, 250, "Unit")));
    // Queued before the position because the position is what raises sentenceSeen. Once the wait
    // below sees it, speed, course and altitude are already in the fix.
    device->Send(Packet(20, 51, D800(10.0f, 3.0f, -4.0f, 0.0f)));
    device->Send(Packet(20, 17, D700(0.8, 0.2)));
    UseDevice(device);

    auto r = OpenReceiver(window, 4800, L"GARMIN USB", ProgramReceiverSettings());
    ASSERT_TRUE(r);
    EXPECT_EQ(garminOpens, 1);
    EXPECT_EQ(serialOpens, 0);
    EXPECT_TRUE(r->Running());
    ASSERT_TRUE(WaitUntil([&] { return r->Reading().sentenceSeen != 0; }));
    GpsFix fix;
    r->CopyFix(fix);
    EXPECT_EQ(fix.position.latitude, 80000000);
    EXPECT_EQ(fix.smoothedLongitude, 20000000);
    EXPECT_EQ(fix.position.speed, 500);
    EXPECT_EQ(fix.position.course, 2498);
    EXPECT_EQ(fix.smoothedAltitude, 1000);
    EXPECT_EQ(g_validSentenceFlag, 1u);
    EXPECT_EQ(g_silenceTicks, 0u);
    ASSERT_TRUE(WaitUntil([&] { return Posted(UM_GPSFIX) > 0; }));
    // After its pause the reader asks for the next position.
    ASSERT_TRUE(WaitUntil([&] { return device->SentPackets().size() == 5; }));
    EXPECT_EQ(device->SentPackets(), (std::vector<std::vector<int>>{kStartSession, kProductRequest, kProductRequest,
                                                                    Command(1), Command(2)}));
    ASSERT_TRUE(WaitUntil([&] {
        ServeNotices();
        return MessageCount() > 0;
    }));
    ASSERT_EQ(MessageCount(), 1u);
    EXPECT_EQ(messages[0].text, L"Product ID: 7, Software Version 250 Version: Unit");
    EXPECT_EQ(messages[0].caption, L"Garmin USB Device");
    EXPECT_EQ(messages[0].flags & MB_TOPMOST, static_cast<UINT>(MB_TOPMOST));

    // The device now waits without an answer; Stop breaks its read at once.
    ASSERT_TRUE(WaitUntil([&] { return device->blockedReads > 0; }));
    const DWORD start = GetTickCount();
    r->Stop();
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_FALSE(r->PortValid());
    EXPECT_FALSE(r->Running());
    EXPECT_EQ(r->stopRequest, 0u);
}

// The device's message is shown by the window's thread; the reader does not wait for the
// user, and a stop while the box is up ends the reader at once.
TEST_F(GarminReceiverTest, MessageShownByTheWindowWhileTheReaderGoesOn)
{
    auto device = std::make_shared<ScriptedDevice>(64, AfterScript::Block);
    device->Send(Packet(0, 6));
    device->Send(Packet(20, 255, ProductData(7, 250, "x")));
    device->Send(Packet(20, 255, ProductData(7, 250, "Unit")));
    device->Send(Packet(20, 17, D700(0.8, 0.2)));
    UseDevice(device);
    const DWORD testThread = GetCurrentThreadId();
    // Declared before the hook, which uses it by reference. The hook runs out of ServeNotices on
    // this thread, and therefore after OpenReceiver has filled it in.
    std::shared_ptr<GpsReceiver> r;
    DWORD shownOn = 0;
    bool readOnWhileShown = false;
    DWORD stopMs = 0;
    ui::SetMessageHook([&](const ui::MessageRecord &m) {
        shownOn = GetCurrentThreadId();
        {
            // The lock covers the list alone and is released before the wait and the Stop, which
            // both depend on the reader thread making progress.
            std::lock_guard<std::mutex> g(messagesMutex);
            messages.push_back(m);
        }
        // The user has not answered yet: the position after the message still arrives.
        readOnWhileShown = WaitUntil([&] { return r->Reading().sentenceSeen != 0; });
        const DWORD start = GetTickCount();
        // Stops the receiver from inside the message hook, that is, while the box counts as open.
        // If the reader waited for the answer, this call could not return in time.
        r->Stop();
        stopMs = GetTickCount() - start;
        return IDOK;
    });
    r = OpenReceiver(window, 4800, L"GARMIN USB", ProgramReceiverSettings());
    ASSERT_TRUE(r);
    ASSERT_TRUE(WaitUntil([&] {
        ServeNotices();
        return MessageCount() > 0;
    }));
    EXPECT_EQ(shownOn, testThread) << "shown by the window's thread, not the reader";
    EXPECT_TRUE(readOnWhileShown);
    EXPECT_LT(stopMs, 5000u);
    EXPECT_FALSE(r->Running());
    ASSERT_EQ(MessageCount(), 1u);
    EXPECT_EQ(messages[0].text, L"Product ID: 7, Software Version 250 Version: Unit");
}

TEST_F(GarminReceiverTest, DeviceThatNeverAnswersOnlyGetsTheSessionStart)
{
    auto device = std::make_shared<ScriptedDevice>(64, AfterScript::Block);
    UseDevice(device);
    auto r = OpenReceiver(window, 4800, L"GARMIN USB", ProgramReceiverSettings());
    ASSERT_TRUE(r);
    // A blocked call stays blocked, so more than two rounds mean about 100 ms of silence within
    // one read. The start packet must not have been repeated in that time.
    ASSERT_TRUE(WaitUntil([&] { return device->blockedReads > 2; }));
    EXPECT_TRUE(r->Running());
    EXPECT_EQ(device->SentPackets(), (std::vector<std::vector<int>>{kStartSession}));
    EXPECT_EQ(r->Reading().sentenceSeen, 0u);
    r->Stop();
    EXPECT_FALSE(r->Running());
    EXPECT_EQ(device->SentPackets().size(), 1u);
    EXPECT_EQ(MessageCount(), 0u);
    EXPECT_EQ(Posted(UM_GPSFIX), 0);
}

TEST_F(GarminReceiverTest, DeviceThatGoesAwayClosesThePort)
{
    auto device = std::make_shared<ScriptedDevice>(64, AfterScript::Block);
    UseDevice(device);
    auto r = OpenReceiver(window, 4800, L"GARMIN USB", ProgramReceiverSettings());
    ASSERT_TRUE(r);
    device->Send(Packet(0, 6));
    device->Send(Packet(20, 255, ProductData(7, 250, "x")));
    // Set after the packets are queued, and the queue is replayed first. Both product requests are
    // therefore expected before the failed read closes the port.
    device->SetAfterScript(AfterScript::Gone);
    ASSERT_TRUE(WaitUntil([&] { return !r->PortValid(); }));
    EXPECT_FALSE(r->Running());
    EXPECT_EQ(device->SentPackets(), (std::vector<std::vector<int>>{kStartSession, kProductRequest, kProductRequest}));
    // One product answer leads to the second request but not to a message.
    EXPECT_EQ(MessageCount(), 0u);
}

TEST_F(GarminReceiverTest, NoDeviceEndsTheReaderSilently)
{
    SetGarminOpener([this]() -> std::unique_ptr<GarminTransport> {
        ++garminOpens;
        return nullptr;
    });
    // Create leaves an object to inspect even when no device is found, whereas OpenReceiver
    // returns null in that case, as the check further down shows.
    auto r = GpsReceiver::Create(window, 4800, L"GARMIN USB", ProgramReceiverSettings());
    ASSERT_TRUE(r);
    r->WaitForOpenAttempt();
    // The port counts as ended when the thread has gone and the stop request is back at 0. The
    // later Stop then meets a reader that has already finished and must return normally.
    ASSERT_TRUE(WaitUntil([&] { return !r->Running() && r->stopRequest == 0; }));
    EXPECT_FALSE(r->PortValid());
    EXPECT_EQ(garminOpens, 1);
    EXPECT_EQ(serialOpens, 0);
    EXPECT_EQ(MessageCount(), 0u);
    EXPECT_EQ(Posted(UM_GPSFIX), 0);
    r->Stop();

    // The driver itself, which this machine does not have, finds no device either.
    SetGarminOpener({});
    EXPECT_FALSE(OpenGarminDevice());
    EXPECT_FALSE(OpenReceiver(window, 4800, L"GARMIN USB", ProgramReceiverSettings()));
    EXPECT_EQ(MessageCount(), 0u);

    // The name is matched exactly: another spelling is a serial port.
    EXPECT_FALSE(OpenReceiver(window, 4800, L"Garmin USB", ProgramReceiverSettings()));
    EXPECT_EQ(serialOpens, 1);
    EXPECT_EQ(garminOpens, 1);
}

}  // namespace
