// Benchmark: sentences per second through line extraction and the four NMEA parsers.
//
//   nmeabench [--seconds N]     (N simulated seconds of output; default 100000)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gps/line_framer.h"
#include "gps/nmea.h"
#include "gps/nmea_walk.h"

namespace {

// Generates all sentences into one string first, then times only their way through the ring, the
// line extraction and the parsers. MemorySource hands the string to ReadBurst in pieces, and
// CountingSink tallies what the parsers report. The source keeps a reference, so the string must
// outlive it.
struct MemorySource : ByteSource {
    const std::string &data;
    size_t pos = 0;
    explicit MemorySource(const std::string &d) : data(d) {}
    bool Read(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        // At the end of the data this yields 0 bytes and still returns true; the main loop
        // recognises the end by `pos`.
        got = static_cast<uint32_t>(std::min<size_t>(size, data.size() - pos));
        std::memcpy(buffer, data.data() + pos, got);
        pos += got;
        return true;
    }
};

struct CountingSink : NmeaSink {
    unsigned long accepted = 0, fixes = 0, satellites = 0;
    void SentenceAccepted() override { ++accepted; }
    void PostFix() override { ++fixes; }
    void PostSatellites() override { ++satellites; }
};

}  // namespace

int main(int argc, char **argv)
{
    long seconds = 100000;
    if (argc == 3 && !std::strcmp(argv[1], "--seconds"))
        seconds = std::strtol(argv[2], nullptr, 10);
    // Text that is not a number becomes 0 in strtol and ends here too.
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: nmeabench [--seconds N]\n");
        return 2;
    }

    WalkSettings ws;
    ws.satellites = 12;
    NmeaWalk walk(ws);
    std::string data;
    unsigned long sentences = 0;
    for (long i = 0; i < seconds; ++i) {
        for (const std::string &s : walk.Step()) {
            data += s;
            ++sentences;
        }
    }

    NmeaSettings settings;
    settings.infoBarOptions = 0x80 | 10 | (30 << 8);
    settings.guidanceOptions = 0x80 | 5 | (3 << 8) | (60u << 25);
    NmeaReceiverState receiver(settings);
    NmeaProgramState program;
    CountingSink sink;
    NmeaContext ctx{receiver, program, settings, sink};
    ReceiveRing ring;
    NmeaLine line;
    MemorySource source(data);
    std::atomic<uint32_t> stop{0};
    unsigned long lines = 0;

    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    while (source.pos < data.size() || ring.unread) {
        // Each burst is followed by extracting every complete line, which makes room in the ring
        // for the next one.
        ReadBurst(ring, source, false, stop);
        bool any = false;
        while (ExtractLine(ring, line)) {
            ParseNmeaLine(line.text, ctx);
            ++lines;
            any = true;
        }
        // An unfinished line would keep `unread` above zero for ever, so the loop ends once the
        // source is drained and a round yields no line.
        if (!any && source.pos >= data.size())
            break;
    }
    QueryPerformanceCounter(&end);
    const double elapsed = double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart);

    std::printf("nmeabench: %lu sentences (%.1f MB) in %.3f s: %.0f sentences/s\n", lines,
                data.size() / 1e6, elapsed, lines / elapsed);
    std::printf("nmeabench: accepted %lu, fixes %lu, satellite updates %lu\n", sink.accepted, sink.fixes,
                sink.satellites);
    // Succeeds only if every generated sentence came out as one line and was accepted, so a fast
    // run that loses data still fails.
    return lines == sentences && sink.accepted == sentences ? 0 : 1;
}
