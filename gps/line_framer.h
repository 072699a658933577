// Bytes from the port -> NMEA lines: the 4096-byte receive ring, line extraction and the
// text that the NMEA view shows. Pure code; the reader thread supplies the bytes.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr uint32_t kRingSize = 4096;
constexpr uint32_t kTextChars = 4096;

struct ReceiveRing {
    uint8_t buffer[kRingSize] = {};
    uint32_t writeIndex = 0;  // 0..4096
    uint32_t readIndex = 0;   // 0..4095
    uint32_t unread = 0;      // at most 4096
};

// Where the bytes come from: returns false on a failed read, else the count in `got`.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual bool Read(uint8_t *buffer, uint32_t size, uint32_t &got) = 0;
};

// One read burst into the ring (16-byte reads). Ends on a failed or empty read, on a
// stop request, or after 64 bytes unless `untilEmpty`. Then handles the wrap of the write
// position with one more read at the start. Returns the number of bytes read.
uint32_t ReadBurst(ReceiveRing &ring, ByteSource &source, bool untilEmpty, const std::atomic<uint32_t> &stopRequest);

// The 8-bit line buffer.
struct NmeaLine {
    char text[kRingSize] = {};
    uint32_t length = 0;  // without the terminating zero
};

// Takes the next complete line ("$" .. line feed) out of the ring. The line feed and a
// carriage return just before it are dropped; bytes before the "$" are consumed with
// the line. Returns false (consuming nothing) when no complete line is there.
bool ExtractLine(ReceiveRing &ring, NmeaLine &line);

// The lines of the last read round as consecutive zero-terminated strings, ended by
// an empty one.
struct CaptureText {
    wchar_t text[kTextChars] = {};
    uint32_t position = 0;

    // Empties the text (creation).
    void Reset()
    {
        position = 0;
        text[0] = 0;
    }
    // A new read round writes from the start; what the last round left stays readable
    // until a line of this round replaces it.
    void BeginRound() { position = 0; }
    // Appends when it fits (length + position + 2 <= 4096); returns whether it did.
    bool Append(const NmeaLine &line);
};
