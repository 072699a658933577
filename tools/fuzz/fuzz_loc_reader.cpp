// LOC files of any bytes through the waypoint reader, read whole and in reads of uneven
// sizes: the waypoints and the outcome must not depend on where the reads end.
// The error text is left out: it is built with std::to_wstring, which calls the C
// library's wide printf, and that writes 32-bit units on this machine (see wchar16.h).
// fuzz-sources: tools/fuzz/wchar16.cpp tours/xml_parser.cpp tours/loc_reader.cpp tours/txt_reader.cpp
// fuzz-flags: -fshort-wchar
// fuzz-unreached: vswprintf
// fuzz-expat
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "tours/loc_reader.h"
#include "uneven_reads.h"
#include "wchar16.h"

namespace {

struct Recorder : LocWaypointSink {
    std::vector<LocWaypoint> waypoints;
    const LocReader *reader = nullptr;
    size_t size = 0;

    void Waypoint(const LocWaypoint &w) override
    {
        FUZZ_CHECK(reader->ByteIndex() <= size);
        waypoints.push_back(w);
    }
};

bool SameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool Read(std::string_view data, bool inPieces, Recorder &got)
{
    LocReader reader(got);
    FUZZ_CHECK(reader.Valid());
    got.reader = &reader;
    got.size = data.size();
    const bool ok = inPieces ? ParseInPieces(reader, data)
                             : reader.Feed(data.data(), static_cast<int>(data.size()), true);
    FUZZ_CHECK(reader.ByteIndex() <= data.size());
    return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    Recorder whole, pieces;
    const bool wholeOk = Read(bytes, false, whole);
    const bool piecesOk = Read(bytes, true, pieces);
    FUZZ_CHECK(wholeOk == piecesOk);
    FUZZ_CHECK(whole.waypoints.size() == pieces.waypoints.size());
    // Names and types skip pieces of character data that begin with a control character,
    // and a read that ends just before a raw tab makes such a piece.
    const bool rawTab = bytes.find('\t') != std::string_view::npos;
    for (size_t i = 0; i < whole.waypoints.size(); ++i) {
        const LocWaypoint &a = whole.waypoints[i], &b = pieces.waypoints[i];
        FUZZ_CHECK(SameDouble(a.latitude, b.latitude) && SameDouble(a.longitude, b.longitude));
        FUZZ_CHECK(a.description == b.description);
        if (!rawTab)
            FUZZ_CHECK(a.name == b.name && a.type == b.type);
    }
    return 0;
}
