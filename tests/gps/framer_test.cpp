/*
 * Tests how received bytes become NMEA lines. ReadBurst moves bytes from a scripted source into
 * the ring, and ExtractLine takes complete lines out until only an unfinished rest is left. The
 * ring is the one state the two share, so the tests set its indexes and check its bounds directly.
 * The last test covers the buffer that keeps captured lines as zero-terminated strings one after
 * another.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "gps/line_framer.h"

namespace {

// Hands out its chunks in reads of at most the requested size; an empty chunk
// stands for a read that returns nothing, "!" for a failed read.
struct ScriptedSource : ByteSource {
    std::deque<std::string> chunks;
    bool Read(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        got = 0;
        if (chunks.empty())
            return true;
        std::string &c = chunks.front();
        if (c == "!") {
            chunks.pop_front();
            return false;
        }
        // A read smaller than the chunk takes its front and leaves the rest for the next call. An
        // empty chunk passes through here too: it gives one successful read with got at 0 and is
        // then removed.
        got = std::min<uint32_t>(size, static_cast<uint32_t>(c.size()));
        std::copy(c.begin(), c.begin() + got, buffer);
        c.erase(0, got);
        if (c.empty())
            chunks.pop_front();
        return true;
    }
};

std::vector<std::string> Drain(ReceiveRing &ring)
{
    std::vector<std::string> lines;
    NmeaLine line;
    while (ExtractLine(ring, line))
        lines.emplace_back(line.text, line.length);
    return lines;
}

struct FramerCase {
    const char *name;
    std::vector<std::string> reads;  // one burst per entry
    std::vector<std::vector<std::string>> linesAfterEachBurst;
    uint32_t startIndex;  // read and write position before the first burst
};

class LineFramer : public testing::TestWithParam<FramerCase> {};

TEST_P(LineFramer, CutsCompleteLines)
{
    const FramerCase &c = GetParam();
    ReceiveRing ring;
    // Starting at 4090 brings the ring's end into play with short input: the six bytes of
    // "$ABCD\n" occupy 4090 to 4095.
    ring.readIndex = ring.writeIndex = c.startIndex;
    ScriptedSource source;
    std::atomic<uint32_t> stop{0};
    for (size_t i = 0; i < c.reads.size(); ++i) {
        source.chunks.push_back(c.reads[i]);
        // A burst can end before the chunk is used up, so the whole entry is read in before its
        // lines are compared.
        while (!source.chunks.empty())
            ReadBurst(ring, source, false, stop);
        EXPECT_EQ(Drain(ring), c.linesAfterEachBurst[i]) << "after burst " << i;
    }
    EXPECT_LE(ring.unread, kRingSize);
    EXPECT_LT(ring.readIndex, kRingSize);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, LineFramer,
    testing::Values(
        FramerCase{"CrLf", {"$GPGGA,1*00\r\n"}, {{"$GPGGA,1*00"}}, 0},
        // A bare line feed keeps every character of the line.
        FramerCase{"BareLineFeed", {"$GPGGA,1*47\n"}, {{"$GPGGA,1*47"}}, 0},
        FramerCase{"SplitOverReads", {"$GPGGA,12", "3*00\r", "\n"}, {{}, {}, {"$GPGGA,123*00"}}, 0},
        FramerCase{"BytesBeforeDollar", {"noise\r\n\x01\xff$A*00\r\n"}, {{"$A*00"}}, 0},
        FramerCase{"SeveralInOneRead", {"$A\r\n$B\n\n$C\r\n$D"}, {{"$A", "$B", "$C"}}, 0},
        FramerCase{"DollarOnly", {"$\n\r\n$\r\n"}, {{"$", "$"}}, 0},
        FramerCase{"WrapsAroundTheRingEnd", {"$GPRMC,1234567890123*00\r\n"}, {{"$GPRMC,1234567890123*00"}}, 4090},
        FramerCase{"LineFeedAtTheLastByte", {"$ABCD\n"}, {{"$ABCD"}}, 4090}),
    [](const testing::TestParamInfo<FramerCase> &i) { return std::string(i.param.name); });

TEST(LineFramer, BurstStopsAfter64BytesUnlessReadingUntilEmpty)
{
    std::atomic<uint32_t> stop{0};
    ReceiveRing ring;
    ScriptedSource source;
    source.chunks.push_back(std::string(200, 'x'));
    // With the flag off the burst ends at 64 bytes. With it on, the next one takes the remaining
    // 200 - 64 = 136.
    EXPECT_EQ(ReadBurst(ring, source, false, stop), 64u);
    EXPECT_EQ(ReadBurst(ring, source, true, stop), 136u);
    EXPECT_EQ(ring.unread, 200u);

    source.chunks = {"abc", "!", "def"};
    EXPECT_EQ(ReadBurst(ring, source, true, stop), 3u);  // a failed read ends the burst
    EXPECT_EQ(ReadBurst(ring, source, true, stop), 3u);

    stop = 1;
    source.chunks = {std::string(50, 'y')};
    // A set stop flag cuts the burst short even when reading until empty: 16 of the 50 bytes
    // arrive and are still counted.
    EXPECT_EQ(ReadBurst(ring, source, true, stop), 16u);
}

TEST(LineFramer, FullRingWithoutLineFeedStaysInBoundsAndRecovers)
{
    std::atomic<uint32_t> stop{0};
    ReceiveRing ring;
    ScriptedSource source;
    source.chunks.push_back("$" + std::string(6000, 'A'));
    // 6001 bytes without a line feed are more than the ring holds, so unread must stay at
    // kRingSize while further bytes come in. The limit of 200 rounds keeps the test from hanging
    // if the source is not used up.
    for (int i = 0; i < 200 && !source.chunks.empty(); ++i) {
        ReadBurst(ring, source, true, stop);
        EXPECT_LE(ring.unread, kRingSize);
        EXPECT_LE(ring.writeIndex, kRingSize);
        EXPECT_TRUE(Drain(ring).empty());
    }
    EXPECT_EQ(ring.unread, kRingSize);
    // New lines overwrite the oldest bytes; whatever comes out is bounded, and a clean
    // line after them arrives intact.
    source.chunks = {"\r\n$GPGGA,ok*00\r\n"};
    std::vector<std::string> lines;
    // Leftovers of the long run may come out as lines first, so only the last line is checked for
    // its text.
    for (int i = 0; i < 10; ++i) {
        ReadBurst(ring, source, true, stop);
        for (auto &l : Drain(ring)) {
            EXPECT_LT(l.size(), kRingSize);
            lines.push_back(l);
        }
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "$GPGGA,ok*00");
}

TEST(CaptureText, KeepsLinesOnlyAsFarAsTheBufferAllows)
{
    CaptureText text;
    text.Reset();
    NmeaLine line;
    std::string s = "$GPGSV," + std::string(53, '9');  // 60 characters
    std::copy(s.begin(), s.end(), line.text);
    line.length = static_cast<uint32_t>(s.size());
    int kept = 0;
    // Each kept line takes 61 characters with its zero: 67 * 61 = 4087, and the closing empty
    // string makes 4088. A refused line must leave the stored ones as they are.
    for (int i = 0; i < 70; ++i)
        kept += text.Append(line) ? 1 : 0;
    // 67 lines of 60 characters and their zeros fit, with the closing empty string.
    EXPECT_EQ(kept, 67);
    int strings = 0;
    const wchar_t *p = text.text;
    // Each step skips one string and its zero; the empty string at the end stops the walk.
    while (*p) {
        EXPECT_EQ(std::wstring(p), std::wstring(s.begin(), s.end()));
        p += wcslen(p) + 1;
        ++strings;
    }
    EXPECT_EQ(strings, 67);
    EXPECT_LT(p - text.text, static_cast<ptrdiff_t>(kTextChars));
}

}  // namespace
