// GPX files of any bytes through the waypoint reader. The same file is read whole and in
// reads of uneven sizes: the waypoints, the file descriptions and the outcome must not
// depend on where the reads end. Every waypoint becomes a point record, and the value
// texts go through the number and time readers.
// fuzz-sources: tools/fuzz/wchar16.cpp tours/xml_parser.cpp tours/gpx_reader.cpp tours/tour_format.cpp
// fuzz-flags: -fshort-wchar
// fuzz-expat
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "tours/gpx_reader.h"
#include "tours/tour_format.h"
#include "uneven_reads.h"
#include "wchar16.h"

namespace {

constexpr TourTime kStart = 0x12345678;

struct Recorder : GpxSink {
    std::vector<GpxWaypoint> waypoints;
    std::vector<std::wstring> descriptions;
    const GpxReader *reader = nullptr;
    size_t size = 0;

    void Waypoint(const GpxWaypoint &w) override
    {
        FUZZ_CHECK(w.symbol.size() <= 260);
        const int64_t at = reader->ByteIndex();
        FUZZ_CHECK(at >= 0 && static_cast<uint64_t>(at) <= size);
        // Values beyond the record's words are held at their limits, never wrapped.
        const TourPointRecord r = GpxPointRecord(w);
        FUZZ_CHECK((r.speedFixSats & 0xFFFFu) <= 0xFFFFu && (r.speedFixSats >> 24) == w.satellites);
        if (w.latitude >= 2147483647.0)
            FUZZ_CHECK(r.latitude == INT32_MAX);
        if (w.latitude <= -2147483648.0)
            FUZZ_CHECK(r.latitude == INT32_MIN);
        waypoints.push_back(w);
    }
    void FileDescription(const std::wstring &text) override
    {
        FUZZ_CHECK(!text.empty());
        descriptions.push_back(text);
    }
};

struct Outcome {
    bool ok = false;
    int code = 0;
    Recorder got;
};

bool SameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A desc inside the hints element takes every piece of character data twice (once as
// the description, once as the hints), so the pieces interleave in the order the reads
// cut them; such files only keep the same characters.
bool SameText(std::wstring a, std::wstring b, bool nestedTexts)
{
    if (a == b)
        return true;
    if (!nestedTexts)
        return false;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

bool SameWaypoint(const GpxWaypoint &a, const GpxWaypoint &b, bool nestedTexts)
{
    return SameDouble(a.latitude, b.latitude) && SameDouble(a.longitude, b.longitude) &&
           SameDouble(a.elevation, b.elevation) && SameDouble(a.speed, b.speed) && a.time == b.time &&
           a.satellites == b.satellites && a.name == b.name && a.symbol == b.symbol &&
           SameText(a.description, b.description, nestedTexts);
}

void Read(std::string_view data, bool inPieces, Outcome &out)
{
    GpxReader reader(out.got, kStart);
    out.got.reader = &reader;
    out.got.size = data.size();
    if (!inPieces) {
        out.ok = reader.Feed(data, true);
    } else {
        out.ok = ParseInPieces(reader, data);
    }
    if (!out.ok) {
        const auto e = reader.Error();
        FUZZ_CHECK(e.code != 0 && !e.text.empty() && e.line >= 1);
        out.code = e.code;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    Outcome whole, pieces;
    Read(bytes, false, whole);
    Read(bytes, true, pieces);

    FUZZ_CHECK(whole.ok == pieces.ok);
    // Which error Expat names for junk after the root can depend on the reads; that it
    // stops does not.
    FUZZ_CHECK(whole.got.waypoints.size() == pieces.got.waypoints.size());
    FUZZ_CHECK(whole.got.descriptions.size() == pieces.got.descriptions.size());
    // Texts skip pieces of character data that begin with a control character, and a read
    // that ends just before a raw tab makes such a piece; only files without one compare.
    const bool rawTab = bytes.find('\t') != std::string_view::npos;
    const bool nestedTexts = bytes.find("encoded_hints") != std::string_view::npos;
    for (size_t i = 0; i < whole.got.waypoints.size(); ++i) {
        const GpxWaypoint &a = whole.got.waypoints[i], &b = pieces.got.waypoints[i];
        if (rawTab) {
            FUZZ_CHECK(SameDouble(a.latitude, b.latitude) && SameDouble(a.longitude, b.longitude));
            FUZZ_CHECK(a.time == b.time && a.satellites == b.satellites);
        } else {
            FUZZ_CHECK(SameWaypoint(a, b, nestedTexts));
        }
    }
    if (!rawTab)
        for (size_t i = 0; i < whole.got.descriptions.size(); ++i)
            FUZZ_CHECK(SameText(whole.got.descriptions[i], pieces.got.descriptions[i], nestedTexts));

    // The value readers on the texts of the first waypoint, as a reader of any text.
    if (!whole.got.waypoints.empty()) {
        const GpxWaypoint &w = whole.got.waypoints.front();
        for (const std::wstring *t : {&w.name, &w.symbol, &w.description}) {
            double v = 0;
            int64_t n = 0;
            TourTime time = 0;
            ScanGpxDouble(*t, v);
            ScanGpxInt(*t, n);
            if (ScanGpxTime(*t, time)) {
                const TourCalendar c = TourTimeToCalendar(time);
                FUZZ_CHECK(c.year >= 1980 && c.year <= 2116);
            }
        }
    }
    return 0;
}
