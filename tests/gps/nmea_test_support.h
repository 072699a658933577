// Shared fixture of the parser tests: one receiver's parse state with a recording sink.
#pragma once

#include <string>

#include "gps/nmea.h"

// Counts the parser's notifications, so a test can tell how often something was posted.
struct RecordingSink : NmeaSink {
    int accepted = 0;
    int fixes = 0;
    int satellites = 0;
    void SentenceAccepted() override { ++accepted; }
    void PostFix() override { ++fixes; }
    void PostSatellites() override { ++satellites; }
};

// State lives as long as the fixture, so a test gets a fresh parser by making a new one.
struct ParserFixture {
    explicit ParserFixture(NmeaSettings s = {}) : settings(s), receiver(s) {}

    // Parses one line without a line end. The context is rebuilt for each call, while the state it
    // works on carries over.
    void Feed(const std::string &line)
    {
        NmeaContext ctx{receiver, program, settings, sink};
        ParseNmeaLine(line.c_str(), ctx);
    }

    NmeaSettings settings;
    NmeaProgramState program;
    NmeaReceiverState receiver;
    RecordingSink sink;
    GpsFix &fix() { return receiver.fix; }
};

// "$" + body + "*" + the two checksum digits.
inline std::string WithChecksum(const std::string &body)
{
    // The checksum is the XOR of the characters after "$", so index 0 is skipped; bytes keep it
    // within two digits.
    unsigned x = 0;
    for (size_t i = 1; i < body.size(); ++i)
        x ^= static_cast<unsigned char>(body[i]);
    const char *hex = "0123456789ABCDEF";
    return body + "*" + hex[x >> 4] + hex[x & 15];
}

inline const char *kExampleGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";
