/*
 * Moves received bytes through a ring buffer and cuts them into text lines. ReadBurst appends at
 * writeIndex, ExtractLine consumes from readIndex, and `unread` links the two as the number of
 * bytes between them. Extracted lines can then be gathered by CaptureText into one list of
 * zero-terminated strings.
 */
#include "gps/line_framer.h"

#include <algorithm>

namespace {

uint32_t ReadInto(ReceiveRing &ring, ByteSource &source, uint32_t want, bool &ok)
{
    uint32_t got = 0;
    ok = source.Read(ring.buffer + ring.writeIndex, want, got);
    if (!ok)
        return 0;
    got = std::min(got, want);
    ring.writeIndex += got;
    ring.unread += got;
    return got;
}

}  // namespace

uint32_t ReadBurst(ReceiveRing &ring, ByteSource &source, bool untilEmpty, const std::atomic<uint32_t> &stopRequest)
{
    uint32_t total = 0;
    for (;;) {
        // A read never crosses the end of the buffer: with 5 bytes left before it, 5 are asked
        // for. The wrap below then allows one more read at the start.
        uint32_t want = std::min<uint32_t>(16, kRingSize - ring.writeIndex);
        bool ok = true;
        uint32_t got = want ? ReadInto(ring, source, want, ok) : 0;
        total += got;
        // Without untilEmpty, four full reads of 16 bytes reach the limit of 64.
        if (!ok || got == 0 || stopRequest || (!untilEmpty && total >= 64) || ring.writeIndex >= kRingSize)
            break;
    }
    ring.unread = std::min(ring.unread, kRingSize);
    if (stopRequest)
        return total;
    if (ring.writeIndex >= kRingSize) {
        ring.writeIndex = 0;
        uint32_t want = std::min<uint32_t>(16, kRingSize - ring.unread);
        bool ok = true;
        if (want)
            total += ReadInto(ring, source, want, ok);
        ring.unread = std::min(ring.unread, kRingSize);
    }
    return total;
}

bool ExtractLine(ReceiveRing &ring, NmeaLine &line)
{
    // Nothing is consumed until a whole line is there, so a false return leaves the ring as it
    // was. For "ab$GP\r\n", 2 bytes are skipped, the length is 5, the text is "$GP" and 7 bytes
    // leave the ring.
    uint32_t skipped = 0;
    while (skipped < ring.unread && ring.buffer[(ring.readIndex + skipped) % kRingSize] != '$')
        ++skipped;
    if (skipped >= ring.unread)
        return false;
    uint32_t start = (ring.readIndex + skipped) % kRingSize;
    uint32_t available = ring.unread - skipped;
    uint32_t length = 0;  // bytes from "$" through the line feed
    for (;;) {
        if (length >= available)
            return false;
        if (ring.buffer[(start + length) % kRingSize] == '\n') {
            ++length;
            break;
        }
        ++length;
    }
    uint32_t keep = length - 1;  // without the line feed
    for (uint32_t i = 0; i < keep; ++i)
        line.text[i] = static_cast<char>(ring.buffer[(start + i) % kRingSize]);
    if (keep > 0 && line.text[keep - 1] == '\r')
        --keep;
    line.text[keep] = 0;
    line.length = keep;
    ring.unread -= skipped + length;
    ring.readIndex = (start + length) % kRingSize;
    return true;
}

bool CaptureText::Append(const NmeaLine &line)
{
    // The 2 are the zeros that end the line and the list. A line that does not fit leaves the text
    // unchanged.
    if (line.length + position + 2 > kTextChars)
        return false;
    // A zero byte inside the line would end the list early; keep the text before it.
    uint32_t n = 0;
    while (n < line.length && line.text[n])
        ++n;
    for (uint32_t i = 0; i < n; ++i)
        text[position + i] = static_cast<unsigned char>(line.text[i]);
    text[position + n] = 0;
    text[position + n + 1] = 0;
    // Points at the second zero, which the next line overwrites: "$A" at 0 puts zeros at 2 and 3
    // and moves the position to 3.
    position += n + 1;
    return true;
}
