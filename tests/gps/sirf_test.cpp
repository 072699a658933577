/*
 * Checks the building of SiRF sentences and packets, the search for packets in a ReceiveRing and
 * the step that waits for a reply in binary mode. Rings are filled by hand and a recording port
 * stands in for the device, so bytes and pauses can be compared without hardware or waiting.
 * NavigationReply makes the reply that ends binary mode, and the damaged packets are derived from
 * it. The step tests keep ring, state and port between calls and pass in the time themselves, so
 * the order of their steps matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gps/sirf.h"

namespace {

struct RecordingPort : SirfPort {
    std::vector<std::vector<uint8_t>> writes;
    std::vector<uint32_t> sleeps;
    bool Write(const void *data, uint32_t size) override
    {
        auto *b = static_cast<const uint8_t *>(data);
        // The bytes are copied, as the caller's buffer may be gone when the test looks at them.
        // One entry stands for one Write call.
        writes.emplace_back(b, b + size);
        return true;
    }
    void Sleep(uint32_t ms) override { sleeps.push_back(ms); }
};

// Appends behind the unread bytes, wrapping at the end of the ring, and leaves writeIndex alone.
// Unread and new bytes together must fit in kRingSize, or the oldest unread ones are overwritten.
void Put(ReceiveRing &ring, const std::vector<uint8_t> &bytes)
{
    for (uint8_t b : bytes) {
        ring.buffer[(ring.readIndex + ring.unread) % kRingSize] = b;
        ++ring.unread;
    }
}

// 40 data bytes and the id give a payload of 41; with start, length, checksum and end bytes the
// packet has 49.
std::vector<uint8_t> NavigationReply(uint8_t staticFlag)
{
    std::vector<uint8_t> data(40, 0);
    data[12] = staticFlag;  // offset 13 of the payload, the id being offset 0
    return BuildSirfPacket(kSirfNavigationParameters, data.data(), static_cast<uint32_t>(data.size()));
}

TEST(SirfCodec, SwitchSentenceCarriesItsChecksum)
{
    // The checksum is the XOR of the characters between '$' and '*'. Going from 4800 to 38400 adds
    // a '3' (0x33) to the same digits, and 0x0F ^ 0x33 is 0x3C.
    EXPECT_EQ(Psrf100Sentence(4800), "$PSRF100,0,4800,8,1,0*0F\r\n");
    EXPECT_EQ(Psrf100Sentence(38400), "$PSRF100,0,38400,8,1,0*3C\r\n");
}

TEST(SirfCodec, PacketsAreBuiltByteExact)
{
    const uint8_t on = 1;
    // In order: start A0 A2, length 2 (id and one data byte), id 8F, data 01, checksum 0x8F + 0x01
    // = 0x0090, end B0 B3.
    EXPECT_EQ(BuildSirfPacket(kSirfStaticNavigation, &on, 1),
              (std::vector<uint8_t>{0xA0, 0xA2, 0x00, 0x02, 0x8F, 0x01, 0x00, 0x90, 0xB0, 0xB3}));

    // The checksum keeps 15 bits.
    std::vector<uint8_t> big(300, 0xFF);
    auto p = BuildSirfPacket(0xFF, big.data(), 300);
    ASSERT_EQ(p.size(), 309u);
    EXPECT_EQ(p[2], 0x01);
    EXPECT_EQ(p[3], 0x2D);  // length 301
    // The id and the 300 data bytes are all 0xFF: 301 * 255 = 76755 = 0x12BD3, which the mask cuts
    // to 0x2BD3. It follows 4 header bytes and 301 of payload, hence index 305, high byte first.
    const uint32_t sum = (301u * 0xFF) & 0x7FFF;
    EXPECT_EQ(p[305], sum >> 8);
    EXPECT_EQ(p[306], sum & 0xFF);

    // The last two bytes are the baud rate, high byte first: 0x12C0 = 4800.
    auto nmea = SwitchToNmeaData(4800);
    EXPECT_EQ(nmea, (std::array<uint8_t, kSwitchToNmeaDataSize>{0, 1, 1, 0, 1, 1, 1, 2, 1, 1, 1, 0, 1, 0, 1,
                                                               0, 0, 0, 0, 0, 0, 0x12, 0xC0}));
}

TEST(SirfCodec, ExchangesWriteWhatTheReceiverExpects)
{
    RecordingPort port;
    SirfTarget t{port, 4800, L"Windows PC"};
    // The way into binary mode goes out as an NMEA sentence, three times with a pause of 500 ms
    // for each; the way back is a single binary packet.
    SwitchToBinary(t);
    ASSERT_EQ(port.writes.size(), 3u);
    for (auto &w : port.writes)
        EXPECT_EQ(std::string(w.begin(), w.end()), "$PSRF100,0,4800,8,1,0*0F\r\n");
    EXPECT_EQ(port.sleeps, (std::vector<uint32_t>{500, 500, 500}));

    port.writes.clear();
    port.sleeps.clear();
    SwitchToNmea(t);
    ASSERT_EQ(port.writes.size(), 1u);
    auto data = SwitchToNmeaData(4800);
    EXPECT_EQ(port.writes[0], BuildSirfPacket(kSirfSwitchToNmea, data.data(), kSwitchToNmeaDataSize));
    EXPECT_EQ(port.sleeps, (std::vector<uint32_t>{100}));
}

class SirfExcluded : public testing::TestWithParam<const wchar_t *> {};

TEST_P(SirfExcluded, DeviceGetsNoByte)
{
    RecordingPort port;
    SirfTarget t{port, 4800, GetParam()};
    SwitchToBinary(t);
    const uint8_t on = 1;
    SendBinary(t, kSirfStaticNavigation, &on, 1);
    SwitchToNmea(t);
    EXPECT_TRUE(port.writes.empty());
    EXPECT_TRUE(SirfExcludedDevice(GetParam()));
}

// The names match in either case and with more text behind them.
INSTANTIATE_TEST_SUITE_P(Names, SirfExcluded,
                         testing::Values(L"Centrality Atlas", L"CENTRALITY", L"mitac Mio", L"M800V02 rev"));

TEST(SirfCodec, OtherDevicesAreNotExcluded)
{
    // Shortened forms of excluded names and the empty name must not match.
    for (const wchar_t *name : {L"Windows PC", L"Centr", L"Mita", L"M800V0", L""})
        EXPECT_FALSE(SirfExcludedDevice(name)) << name;
}

struct SearchCase {
    const char *name;
    std::vector<uint8_t> bytes;
    SirfSearch result;
    // True means that no byte is left in the ring, text ahead of the packet included; false means
    // that the unread count has not changed.
    bool consumed;
};

class SirfPacketSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(SirfPacketSearch, FindsCompletePacketsWithGoodChecksums)
{
    const SearchCase &c = GetParam();
    ReceiveRing ring;
    ring.readIndex = 4000;  // packets cross the end of the ring
    Put(ring, c.bytes);
    const uint32_t before = ring.unread;
    std::atomic<uint32_t> stop{0};
    // 7 is a value no reply here carries, so finding it afterwards shows that the search did not
    // store anything.
    std::atomic<uint32_t> staticNav{7};
    EXPECT_EQ(FindSirfPacket(ring, stop, staticNav), c.result);
    EXPECT_EQ(ring.unread, c.consumed ? 0u : before);
    EXPECT_EQ(staticNav, c.result == SirfSearch::NavigationParameters ? 1u : 7u);
}

std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> BadChecksum()
{
    auto p = NavigationReply(1);
    // The last two bytes are the end mark, so the third from the end is the low byte of the
    // checksum.
    p[p.size() - 3] ^= 1;
    return p;
}

std::vector<uint8_t> Incomplete()
{
    auto p = NavigationReply(1);
    p.resize(p.size() - 3);
    return p;
}

std::vector<uint8_t> Id41()
{
    std::vector<uint8_t> d(90, 3);
    return BuildSirfPacket(41, d.data(), 90);
}

// In Reply19AfterNmeaText a lone 0xA0 stands right before the packet, so the search has to accept
// the second 0xA0 as the start. HugeLength announces 65535 payload bytes and brings one, which
// counts as a packet not yet complete.
INSTANTIATE_TEST_SUITE_P(
    Packets, SirfPacketSearch,
    testing::Values(
        SearchCase{"Reply19", NavigationReply(1), SirfSearch::NavigationParameters, true},
        SearchCase{"Reply19AfterNmeaText",
                   Join({'$', 'G', 'P', 'G', 'G', 'A', '\r', '\n', 0xA0}, NavigationReply(1)),
                   SirfSearch::NavigationParameters, true},
        SearchCase{"Id41ConsumedAndIgnored", Id41(), SirfSearch::Consumed, true},
        SearchCase{"BadChecksumLeftInPlace", BadChecksum(), SirfSearch::Nothing, false},
        SearchCase{"Incomplete", Incomplete(), SirfSearch::Nothing, false},
        SearchCase{"StartOnly", {0xA0, 0xA2, 0x00}, SirfSearch::Nothing, false},
        SearchCase{"NoStart", {'$', 'G', 'P', 0xA0}, SirfSearch::Nothing, false},
        SearchCase{"HugeLength", {0xA0, 0xA2, 0xFF, 0xFF, 0x13}, SirfSearch::Nothing, false}),
    [](const testing::TestParamInfo<SearchCase> &i) { return std::string(i.param.name); });

// The reader's binary step on a recording port; `Step` runs it at the given time.
class SirfBinaryStepTest : public ::testing::Test {
protected:
    void Step(uint32_t now) { SirfBinaryStep(ring, s, now, t, stop, staticNav); }

    // The port is declared before t, which is built from it; members are initialised in this
    // order.
    RecordingPort port;
    SirfTarget t{port, 4800, L"Windows PC"};
    std::atomic<uint32_t> stop{0};
    std::atomic<uint32_t> staticNav{0};
    ReceiveRing ring;
    // Binary mode on, entry time not yet set: the first step fills in the time it is given.
    SirfBinaryState s{1, 0};
};

TEST_F(SirfBinaryStepTest, LeavesOnReplyOrAfterEightSeconds)
{
    Put(ring, Id41());
    Step(1000);
    EXPECT_EQ(s.binaryMode, 1u);  // id 41 is not the reply
    EXPECT_EQ(s.entryTime, 1000u);
    EXPECT_EQ(ring.unread, 0u);
    Put(ring, NavigationReply(1));
    Step(1003);
    EXPECT_EQ(s.binaryMode, 0u);
    EXPECT_EQ(s.entryTime, 0u);
    EXPECT_EQ(staticNav, 1u);
    ASSERT_EQ(port.writes.size(), 1u);  // back to NMEA
    EXPECT_EQ(port.writes[0][4], kSirfSwitchToNmea);

    port.writes.clear();
    s = {1, 0};
    Put(ring, BadChecksum());
    Step(2000);
    // Entry was at 2000. At 2008 eight seconds have passed and the wait goes on; 2009 is the first
    // time beyond them.
    Step(2008);
    EXPECT_EQ(s.binaryMode, 1u);
    EXPECT_TRUE(port.writes.empty());
    Step(2009);
    EXPECT_EQ(s.binaryMode, 0u);
    EXPECT_EQ(port.writes.size(), 1u);
    EXPECT_GT(ring.unread, 0u);  // the bad packet is still there for the line round
}

TEST_F(SirfBinaryStepTest, ClockSetBackDoesNotProlongTheWait)
{
    // The local clock stepped back by an hour while the reply was awaited: the elapsed time
    // is unknown, so the wait is over rather than lasting for the hour.
    Step(10000);
    EXPECT_EQ(s.binaryMode, 1u);
    Step(10000 - 3600);
    EXPECT_EQ(s.binaryMode, 0u);
    EXPECT_EQ(s.entryTime, 0u);
    ASSERT_EQ(port.writes.size(), 1u);
    EXPECT_EQ(port.writes[0][4], kSirfSwitchToNmea);
}

TEST_F(SirfBinaryStepTest, ExcludedDeviceEndsOnlyByTimeOutAndWritesNothing)
{
    t.deviceName = L"Centrality Atlas-II";
    // The ring stays empty, so no reply can end the mode. Entry is at 500, 508 is still within the
    // eight seconds, and 509 is past them.
    for (uint32_t now = 500; now <= 508; ++now) {
        Step(now);
        EXPECT_EQ(s.binaryMode, 1u);
    }
    Step(509);
    EXPECT_EQ(s.binaryMode, 0u);
    EXPECT_TRUE(port.writes.empty());
}

}  // namespace
