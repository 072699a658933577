// NMEA logs: any file cuts into pieces whose times never go back; a plain capture is the
// file itself, and every line of a recorded log comes back whole.
// fuzz-sources: gps/nmea_log.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "gps/nmea_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view file(reinterpret_cast<const char *>(data), size);
    const std::vector<LoggedPiece> pieces = ParseNmeaLog(file);
    std::string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
        FUZZ_CHECK(!pieces[i].bytes.empty());
        if (i > 0)
            FUZZ_CHECK(pieces[i].at >= pieces[i - 1].at);
        joined += pieces[i].bytes;
    }
    if (pieces.empty())
        return 0;
    FUZZ_CHECK(pieces.front().at == 0);
    if (file.substr(0, kNmeaLogHeader.size()) != kNmeaLogHeader) {
        // Byte for byte what follows the leading remarks.
        FUZZ_CHECK(file.size() >= joined.size());
        FUZZ_CHECK(file.substr(file.size() - joined.size()) == joined);
    }

    // Lines recorded at growing times come back as they were.
    std::string log = std::string(kNmeaLogHeader) + "\r\n";
    std::vector<std::string> lines;
    uint64_t at = 0;
    for (const LoggedPiece &p : pieces) {
        std::string line;
        for (char c : p.bytes)
            if (c != '\r' && c != '\n')
                line += c;
        lines.push_back(line);
        log += NmeaLogLine(at += 7, line);
    }
    const std::vector<LoggedPiece> again = ParseNmeaLog(log);
    FUZZ_CHECK(again.size() == lines.size());
    for (size_t i = 0; i < again.size(); ++i) {
        FUZZ_CHECK(again[i].bytes == lines[i] + "\r\n");
        FUZZ_CHECK(again[i].at == 7 * i);
    }
    return 0;
}
