// Hands a file to an Expat-based reader in reads of uneven sizes, as a file is read in
// blocks: the sizes follow a generator seeded by the bytes themselves, so a crash replays.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "fuzz_check.h"

class UnevenReads {
public:
    explicit UnevenReads(std::string_view data)
    {
        for (unsigned char c : data)
            state_ = (state_ ^ c) * 16777619u;
        state_ |= 1;
    }

    // Mostly short reads, some of a few bytes, some empty.
    size_t Next(size_t left)
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        const uint32_t r = state_;
        const size_t n = (r & 15) == 0 ? 0 : ((r & 16) ? 1 + (r >> 5) % 7 : 1 + (r >> 5) % 300);
        return n < left ? n : left;
    }

private:
    uint32_t state_ = 2166136261u;
};

// Feeds `data` through reader.Buffer(bytes) and reader.Parse(bytes, final); false when a
// Parse failed.
template <class Reader>
bool ParseInPieces(Reader &reader, std::string_view data)
{
    UnevenReads reads(data);
    size_t pos = 0;
    for (;;) {
        const size_t n = reads.Next(data.size() - pos);
        const bool last = pos + n == data.size();
        void *buffer = reader.Buffer(static_cast<int>(n));
        FUZZ_CHECK(buffer != nullptr);
        if (n)
            std::memcpy(buffer, data.data() + pos, n);
        pos += n;
        if (!reader.Parse(static_cast<int>(n), last))
            return false;
        if (last)
            return true;
    }
}
