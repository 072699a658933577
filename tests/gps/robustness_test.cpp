// Wild input through the whole byte-to-fix path: the ring, line extraction, the SiRF
// packet search and the four parsers must stay in bounds and keep a consistent fix.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gps/line_framer.h"
#include "gps/nmea_walk.h"
#include "gps/sirf.h"
#include "nmea_test_support.h"

namespace {

// Hands out a generated stream in reads of random size (0 included).
struct StreamSource : ByteSource {
    std::string data;
    size_t pos = 0;
    // The test passes in the generator it also builds the stream with, so pieces, read sizes and
    // mode switches come from one sequence. One draw more or less changes what follows.
    std::mt19937 &rng;
    explicit StreamSource(std::mt19937 &r) : rng(r) {}
    bool Read(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        uint32_t n = std::uniform_int_distribution<uint32_t>(0, size)(rng);
        // Cutting n to what is left keeps pos at or below data.size(), so the unsigned difference
        // cannot wrap. At the end of the data Read still succeeds, with 0 bytes.
        got = static_cast<uint32_t>(std::min<size_t>(n, data.size() - pos));
        std::copy(data.begin() + pos, data.begin() + pos + got, buffer);
        pos += got;
        return true;
    }
    bool Done() const { return pos >= data.size(); }
};

struct NullPort : SirfPort {
    bool Write(const void *, uint32_t) override { return true; }
    void Sleep(uint32_t) override {}
};

std::string RandomField(std::mt19937 &rng)
{
    static const char chars[] = "0123456789012345678901234567890123456789.,,,,,-+ eENSWAV\r";
    std::string f;
    int n = std::uniform_int_distribution<int>(0, 24)(rng);
    // Both ends of the distribution are included and sizeof counts the closing zero, so the
    // highest index is sizeof chars - 2, the '\r'. A drawn comma splits the field in two.
    for (int i = 0; i < n; ++i)
        f += chars[std::uniform_int_distribution<size_t>(0, sizeof chars - 2)(rng)];
    return f;
}

// A piece of the stream: noise, a sentence of ours with random fields and a good checksum,
// a simulated sentence, or a SiRF packet (sometimes cut short).
std::string Piece(std::mt19937 &rng, NmeaWalk &walk)
{
    static const char *tags[] = {"$GPGGA", "$GPGSV", "$GPGSA", "$GPRMC"};
    // Values 1 and 2 give the random sentence, 4 and 5 the SiRF packet: a third of the pieces
    // each, against a sixth each for noise and simulated sentences.
    switch (std::uniform_int_distribution<int>(0, 5)(rng)) {
    case 0: {
        std::string s(std::uniform_int_distribution<size_t>(1, 300)(rng), 0);
        for (char &c : s)
            c = static_cast<char>(rng());
        return s;
    }
    case 1:
    case 2: {
        std::string s = tags[rng() % 4];
        int fields = std::uniform_int_distribution<int>(0, 24)(rng);
        for (int i = 0; i < fields; ++i)
            s += "," + RandomField(rng);
        s = WithChecksum(s);
        return s + (rng() % 2 ? "\r\n" : "\n");
    }
    case 3: {
        std::string s;
        for (auto &line : walk.Step())
            s += line;
        return s;
    }
    default: {
        std::vector<uint8_t> data(std::uniform_int_distribution<size_t>(0, 60)(rng));
        for (auto &b : data)
            b = static_cast<uint8_t>(rng());
        // The id is not part of data, so data[12] is payload offset 13, the static navigation flag
        // of a navigation reply.
        if (data.size() > 13)
            data[12] = rng() % 2;
        auto p = BuildSirfPacket(rng() % 3 ? kSirfNavigationParameters : 41, data.data(),
                                 static_cast<uint32_t>(data.size()));
        // The new length is drawn from 1 to the full size. With 60 data bytes the packet has 69,
        // so it stays whole in one draw of 69; otherwise the next piece follows straight on the
        // cut.
        p.resize(std::uniform_int_distribution<size_t>(1, p.size())(rng));
        return std::string(p.begin(), p.end());
    }
    }
}

// Must return void, because the ASSERT macros leave by a plain return. A failure ends this
// function, not the loop that calls it.
void ExpectConsistent(const ParserFixture &p, const ReceiveRing &ring)
{
    ASSERT_LE(ring.unread, kRingSize);
    // The read index has to name a slot of the ring, while the write index may also stand one past
    // the last slot.
    ASSERT_LT(ring.readIndex, kRingSize);
    ASSERT_LE(ring.writeIndex, kRingSize);
    ASSERT_LE(p.receiver.fix.satellites.satellitesInView, kMaxSatellites);
    ASSERT_LE(p.program.gsvRunningCount, static_cast<uint32_t>(kMaxSatellites));
    ASSERT_LE(p.program.publishedCount, static_cast<uint32_t>(kMaxSatellites));
    ASSERT_LE(p.receiver.courseRing.count(), p.receiver.courseRing.capacity());
    ASSERT_LE(p.receiver.latitudeRing.count(), p.receiver.latitudeRing.capacity());
}

TEST(GpsRobustness, MegabytesOfWildInputKeepTheFixConsistent)
{
    std::mt19937 rng(20261218);
    NmeaSettings settings;
    settings.infoBarOptions = 0x80 | 5 | (30 << 8);
    settings.guidanceOptions = 0x80 | 4 | (2 << 8) | (60u << 25);
    ParserFixture p(settings);
    WalkSettings ws;
    NmeaWalk walk(ws);
    StreamSource source(rng);
    while (source.data.size() < 6u * 1024 * 1024)
        source.data += Piece(rng, walk);

    ReceiveRing ring;
    NmeaLine line;
    SirfBinaryState binary;
    NullPort port;
    SirfTarget target{port, 4800, L"Windows PC"};
    std::atomic<uint32_t> stop{0};
    std::atomic<uint32_t> staticNav{0};
    uint32_t now = 1000;
    int lines = 0;
    while (!source.Done()) {
        ReadBurst(ring, source, rng() % 2 == 0, stop);
        if (!binary.binaryMode && rng() % 500 == 0)
            binary.binaryMode = 1;
        if (binary.binaryMode) {
            // Each step is one second later, so a wait without a reply ends at the tenth step,
            // nine seconds after entry. Lines stay in the ring until then; the round that ends the
            // mode goes on to extract them.
            SirfBinaryStep(ring, binary, now++, target, stop, staticNav);
            if (binary.binaryMode)
                continue;
        }
        while (ExtractLine(ring, line)) {
            ASSERT_LT(line.length, kRingSize);
            ASSERT_EQ(line.text[line.length], 0);
            p.Feed(line.text);
            ++lines;
        }
        ExpectConsistent(p, ring);
    }
    // These two guard against an empty success: many lines must have come through, and some must
    // have been refused.
    EXPECT_GT(lines, 10000);
    EXPECT_GT(p.receiver.rejectedSentences, 0u);

    // The path still works: a clean sentence after all that gives its exact numbers.
    source.data += std::string("\r\n") + kExampleGga + "\r\n";
    // Reads may bring 0 bytes, hence the many rounds. The line end put before the sentence closes
    // whatever partial line the wild input left.
    for (int i = 0; i < 100; ++i) {
        ReadBurst(ring, source, true, stop);
        while (ExtractLine(ring, line))
            p.Feed(line.text);
    }
    // In units of 1e-8 radian, 83980531 is 48.1173 degrees and 20100374 is 11.5167 degrees.
    EXPECT_EQ(p.fix().position.latitude, 83980531);
    EXPECT_EQ(p.fix().position.longitude, 20100374);
}

TEST(NmeaWalk, SimulatedSentencesParseBackToTheWalk)
{
    WalkSettings ws;
    ws.latitude = -33.8568;
    ws.longitude = -151.2153;
    ws.speedKnots = 10;
    ws.courseDegrees = 90;
    ws.satellites = 11;
    NmeaWalk walk(ws);
    ParserFixture p;
    double lat = 0, lon = 0;
    for (int i = 0; i < 12; ++i) {
        lat = walk.latitude();
        lon = walk.longitude();
        for (const std::string &s : walk.Step())
            p.Feed(s.substr(0, s.size() - 2));
    }
    EXPECT_EQ(p.receiver.rejectedSentences, 0u);
    // A minute of arc is about 29089 units, so its fourth decimal is about 3. The tolerance of 200
    // is some 0.007 minutes.
    EXPECT_NEAR(p.fix().position.latitude, lat * 1745329.2519943295, 200);  // 4 decimals of a minute
    EXPECT_NEAR(p.fix().position.longitude, lon * 1745329.2519943295, 200);
    // 10 knots are 5.144 m/s, stored as 514 cm/s; 90 degrees are 1.5708 radians, stored as 1570
    // thousandths. Both are cut, not rounded.
    EXPECT_EQ(p.fix().position.speed, 514);
    EXPECT_EQ(p.fix().position.course, 1570);
    EXPECT_EQ(p.fix().satellites.satellitesInView, 11);
    EXPECT_EQ(p.fix().position.fixMode, 3);
    EXPECT_NE(p.receiver.utcSeconds, 0u);  // eleven trusted seconds
    EXPECT_EQ(p.fix().position.second, 11);
}

}  // namespace
