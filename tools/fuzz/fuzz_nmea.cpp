// Arbitrary byte streams through the reader's line path: the receive ring filled in
// bursts of uneven reads, line extraction, the captured text and the four parsers, with
// their state carried from line to line and on to a successor receiver.
// fuzz-sources: gps/line_framer.cpp gps/nmea.cpp gps/gps_fix.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "gps/line_framer.h"
#include "gps/nmea.h"

namespace {

struct CountingSink : NmeaSink {
    uint32_t accepted = 0, fixes = 0, satellites = 0;
    void SentenceAccepted() override { ++accepted; }
    void PostFix() override { ++fixes; }
    void PostSatellites() override { ++satellites; }
};

// Hands out the stream in reads whose sizes follow a small generator: whole, short and
// empty reads, never two empty ones in a row.
class StreamSource : public ByteSource {
public:
    StreamSource(const std::vector<uint8_t> &data, uint32_t seed) : data_(data), state_(seed | 1) {}

    bool Read(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        uint32_t r = Next();
        uint32_t n = size;
        if ((r & 7) == 0 && !lastEmpty_)
            n = 0;
        else if (r & 8)
            n = size ? 1 + (r >> 4) % size : 0;
        n = static_cast<uint32_t>(std::min<size_t>(n, data_.size() - pos_));
        for (uint32_t i = 0; i < n; ++i)
            buffer[i] = data_[pos_ + i];
        pos_ += n;
        got = n;
        lastEmpty_ = n == 0;
        return true;
    }
    bool Done() const { return pos_ >= data_.size(); }
    bool PastHalf() const { return 2 * pos_ >= data_.size(); }

private:
    uint32_t Next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    const std::vector<uint8_t> &data_;
    size_t pos_ = 0;
    uint32_t state_;
    bool lastEmpty_ = false;
};

// Gives every "*" of a line the checksum that its line would need, so that random
// sentences also get past the checksum into the parsers.
std::vector<uint8_t> WithChecksums(const std::vector<uint8_t> &in)
{
    static const char hex[] = "0123456789ABCDEF";
    std::vector<uint8_t> out;
    out.reserve(in.size() + in.size() / 8);
    bool inLine = false, summing = false;
    uint8_t sum = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const uint8_t c = in[i];
        if (c == '\n') {
            inLine = false;
        } else if (c == '$' && !inLine) {
            inLine = summing = true;
            sum = 0;
            out.push_back(c);
            continue;
        }
        if (inLine && c == '*' && summing) {
            out.push_back(c);
            out.push_back(hex[sum >> 4]);
            out.push_back(hex[sum & 15]);
            while (i + 1 < in.size() && std::isxdigit(in[i + 1]))
                ++i;
            summing = false;
            continue;
        }
        if (inLine && summing) {
            if (c == '\r' || c == 0)
                summing = false;
            else
                sum ^= c;
        }
        out.push_back(c);
    }
    return out;
}

template <typename T>
void CheckRing(const AveragingRing<T> &ring)
{
    FUZZ_CHECK(ring.capacity() >= 1);
    FUZZ_CHECK(ring.count() <= ring.capacity());
}

void CheckState(const NmeaReceiverState &rx, const NmeaProgramState &prog, bool combined)
{
    // The GP rule keeps twelve; combined GNSS fills the record's whole room at most.
    const uint32_t room = combined ? kSatelliteSlots : kMaxSatellites;
    FUZZ_CHECK(rx.fix.satellites.satellitesInView <= room);
    FUZZ_CHECK(prog.gsvRunningCount <= static_cast<uint32_t>(kMaxSatellites));
    FUZZ_CHECK(prog.publishedCount <= room);
    FUZZ_CHECK(rx.usedCount <= static_cast<uint32_t>(kSatelliteSlots));
    for (const GsvCycle &c : rx.gsvCycles)
        FUZZ_CHECK(c.collecting.size() <= static_cast<size_t>(kSatelliteSlots));
    FUZZ_CHECK(prog.trustCounter <= 10);
    CheckRing(rx.longitudeRing);
    CheckRing(rx.latitudeRing);
    CheckRing(rx.altitudeRing);
    CheckRing(rx.speedRing);
    CheckRing(rx.courseRing);
    if (rx.utcSeconds) {
        const TimeParts t = DecodeTimeCount(rx.utcSeconds);
        FUZZ_CHECK(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
        FUZZ_CHECK(t.hour < 24 && t.minute < 60 && t.second < 60);
        FUZZ_CHECK(t.dayOfWeek >= 0 && t.dayOfWeek < 7);
    }
}

void CheckRingIndices(const ReceiveRing &ring)
{
    FUZZ_CHECK(ring.unread <= kRingSize);
    FUZZ_CHECK(ring.readIndex < kRingSize);
    FUZZ_CHECK(ring.writeIndex <= kRingSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // Settings and the read pattern come from the tail, so that a plain NMEA log is a
    // good seed as it is.
    NmeaSettings settings;
    settings.infoBarOptions = in.ConsumeIntegral<uint32_t>();
    settings.guidanceOptions = in.ConsumeIntegral<uint32_t>();
    const uint32_t seed = in.ConsumeIntegral<uint32_t>();
    const bool untilEmpty = seed & 0x80000000u;
    const bool successor = seed & 0x40000000u;
    const bool capture = seed & 0x20000000u;
    const bool repair = seed & 0x10000000u;
    settings.combinedGnss = seed & 0x08000000u;
    std::vector<uint8_t> stream = in.ConsumeRemainingBytes<uint8_t>();
    if (repair)
        stream = WithChecksums(stream);

    StreamSource source(stream, seed);
    auto ring = std::make_unique<ReceiveRing>();
    auto line = std::make_unique<NmeaLine>();
    auto text = std::make_unique<CaptureText>();
    text->Reset();
    NmeaProgramState program;
    auto receiver = std::make_unique<NmeaReceiverState>(settings);
    CountingSink sink;
    std::atomic<uint32_t> stop{0};

    bool replaced = false;
    int idleRounds = 0;
    while (idleRounds < 2) {
        const uint32_t got = ReadBurst(*ring, source, untilEmpty, stop);
        CheckRingIndices(*ring);
        if (got == 0 && source.Done())
            ++idleRounds;
        text->BeginRound();
        NmeaContext ctx{*receiver, program, settings, sink};
        while (ExtractLine(*ring, *line)) {
            CheckRingIndices(*ring);
            FUZZ_CHECK(line->length < kRingSize);
            FUZZ_CHECK(line->text[line->length] == 0);
            FUZZ_CHECK(line->text[0] == '$');
            for (uint32_t i = 0; i < line->length; ++i)
                FUZZ_CHECK(line->text[i] != '\n');
            if (capture && text->Append(*line))
                FUZZ_CHECK(text->position < kTextChars);
            const uint32_t acceptedBefore = sink.accepted;
            const bool good = NmeaChecksumOk(line->text);
            ParseNmeaLine(line->text, ctx);
            // Only a line with a good checksum can be accepted, and by one parser at most.
            FUZZ_CHECK(sink.accepted - acceptedBefore <= (good ? 1u : 0u));
            CheckState(*receiver, program, settings.combinedGnss);
        }
        // A successor receiver takes over half way and continues the program state.
        if (successor && !replaced && source.PastHalf()) {
            receiver = std::make_unique<NmeaReceiverState>(settings);
            replaced = true;
        }
    }
    return 0;
}
