// KML files of any bytes through the three passes of the placemark reader, read whole
// and in reads of uneven sizes. Every placemark is written exactly once, the count of
// waypoints matches what the target took, and neither the placemarks nor the order they
// are written in depend on where the reads end.
// fuzz-sources: tools/fuzz/wchar16.cpp tours/xml_parser.cpp tours/kml_reader.cpp tours/line_index.cpp geo/geo_distance.cpp
// fuzz-flags: -fshort-wchar
// fuzz-expat
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "tours/kml_reader.h"
#include "tours/tour_format.h"
#include "uneven_reads.h"
#include "wchar16.h"

namespace {

constexpr TourTime kNow = 0x2468ACE0;

struct Written {
    size_t index;  // in the reader's placemarks
    uint32_t flags;
};

struct Recorder : KmlSink {
    std::vector<std::wstring> texts;
    std::vector<std::wstring> notes;
    std::vector<Written> written;
    const KmlReader *reader = nullptr;
    size_t size = 0;
    int64_t next = 100;
    uint32_t refuseEvery = 0;  // the target fails every n-th POI, 0 = never
    int32_t taken = 0;

    KmlTextOffsets StoreTexts(std::wstring_view name, std::wstring_view description) override
    {
        KmlTextOffsets o;
        if (!name.empty()) {
            o.name = next;
            next += static_cast<int64_t>(name.size()) + 1;
        }
        if (!description.empty()) {
            o.description = next;
            next += static_cast<int64_t>(description.size()) + 1;
        }
        texts.emplace_back(name);
        texts.emplace_back(description);
        return o;
    }
    void StoreTourNote(std::wstring_view note) override { notes.emplace_back(note); }
    bool WritePoi(const KmlPlacemark &p, uint32_t flags) override
    {
        const auto &all = reader->Placemarks();
        FUZZ_CHECK(!all.empty() && &p >= all.data() && &p < all.data() + all.size());
        FUZZ_CHECK(!p.written);
        FUZZ_CHECK((flags & kPointPoiExtra) != 0);
        FUZZ_CHECK((flags & ~(kPointPoiExtra | kPointSegmentStart)) == 0);
        written.push_back({static_cast<size_t>(&p - all.data()), flags});
        const bool ok = refuseEvery == 0 || written.size() % refuseEvery != 0;
        taken += ok;
        return ok;
    }
    void Progress(uint64_t byteIndex) override { FUZZ_CHECK(byteIndex <= size); }
    TourTime Now() override { return kNow; }
};

struct Outcome {
    bool ok[3] = {};
    std::vector<KmlPlacemark> placemarks;
    Recorder got;
};

void Read(std::string_view data, bool inPieces, uint32_t refuseEvery, Outcome &out)
{
    KmlReader reader(out.got);
    out.got.reader = &reader;
    out.got.size = data.size();
    out.got.refuseEvery = refuseEvery;
    for (int pass = 1; pass <= 3; ++pass) {
        FUZZ_CHECK(reader.BeginPass(pass));
        const bool ok = inPieces ? ParseInPieces(reader, data) : reader.Feed(data.data(), data.size(), true);
        out.ok[pass - 1] = ok;
        if (!ok) {
            const auto e = reader.Error();
            FUZZ_CHECK(e.code != 0 && !e.text.empty() && e.line >= 1);
        }
        // The same bytes make the same placemarks in every pass.
        if (pass == 1)
            out.placemarks = reader.Placemarks();
        else
            FUZZ_CHECK(reader.Placemarks().size() == out.placemarks.size());
    }
    reader.WriteRemaining();
    const auto &all = reader.Placemarks();
    FUZZ_CHECK(out.got.written.size() == all.size());
    std::vector<bool> seen(all.size());
    for (const Written &w : out.got.written) {
        FUZZ_CHECK(!seen[w.index]);
        seen[w.index] = true;
    }
    for (const KmlPlacemark &p : all) {
        FUZZ_CHECK(p.written && p.symbol.size() <= 32);
        FUZZ_CHECK(p.point.time == kNow);
        FUZZ_CHECK(std::abs(static_cast<int64_t>(p.point.longitude)) <= 180LL * 1745329252 / 1000);
        FUZZ_CHECK(std::abs(static_cast<int64_t>(p.point.latitude)) <= 90LL * 1745329252 / 1000);
    }
    FUZZ_CHECK(reader.Waypoints() == out.got.taken);
    out.placemarks = all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    Outcome whole, pieces;
    Read(bytes, false, 0, whole);
    Read(bytes, true, size % 4, pieces);

    for (int i = 0; i < 3; ++i)
        FUZZ_CHECK(whole.ok[i] == pieces.ok[i]);
    // Before an error Expat may leave out character data that a read boundary would have
    // let through (a run ending in "]]>"), so the lines of a broken file can differ.
    if (!whole.ok[0])
        return 0;
    FUZZ_CHECK(whole.placemarks.size() == pieces.placemarks.size());
    FUZZ_CHECK(whole.got.written.size() == pieces.got.written.size());
    for (size_t i = 0; i < whole.got.written.size(); ++i)
        FUZZ_CHECK(whole.got.written[i].index == pieces.got.written[i].index &&
                   whole.got.written[i].flags == pieces.got.written[i].flags);
    // Names and styles skip pieces of character data that begin with a control character,
    // and a read that ends just before a raw tab makes such a piece.
    const bool rawTab = bytes.find('\t') != std::string_view::npos;
    for (size_t i = 0; i < whole.placemarks.size(); ++i) {
        const KmlPlacemark &a = whole.placemarks[i], &b = pieces.placemarks[i];
        FUZZ_CHECK(a.point.longitude == b.point.longitude && a.point.latitude == b.point.latitude &&
                   a.point.altitude == b.point.altitude);
        FUZZ_CHECK(a.nearestLongitude == b.nearestLongitude && a.nearestLatitude == b.nearestLatitude);
        if (!rawTab)
            FUZZ_CHECK(a.symbol == b.symbol && a.nameOffset == b.nameOffset &&
                       a.descriptionOffset == b.descriptionOffset);
    }
    if (!rawTab)
        FUZZ_CHECK(whole.got.texts == pieces.got.texts && whole.got.notes == pieces.got.notes);
    return 0;
}
