/*
 * Turns the parser's callbacks into placemarks and line coordinates and pairs the two. Start and
 * End switch flags that tell Text which characters to keep; CoordinateText gathers them into
 * tuples, and EndTuple passes a converted tuple on to Coordinate for a line or leaves it for
 * PointEnd. BeginPass resets this state, but placemarks_ lives on from pass 1, so the passes have
 * to run in order over the same file. Between passes 2 and 3 KmlFindNearest fills in the nearest
 * line coordinates, reading and setting GeoDistance's process-wide choice of formula as it goes.
 */
#include "tours/kml_reader.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "geo/geo_distance.h"
#include "geo/geo_position.h"
#include "tours/import_units.h"
#include "tours/line_index.h"
#include "tours/tour_format.h"

namespace {

constexpr uint32_t kProgressEvery = 100;

wchar_t FoldAscii(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// `lower` is lower-case ASCII.
bool MatchesAt(std::wstring_view text, size_t at, std::wstring_view lower)
{
    if (at > text.size() || text.size() - at < lower.size())
        return false;
    for (size_t i = 0; i < lower.size(); ++i)
        if (FoldAscii(text[at + i]) != lower[i])
            return false;
    return true;
}

bool ContainsFolded(std::wstring_view text, std::wstring_view lower)
{
    if (lower.size() > text.size())
        return false;
    for (size_t at = 0; at + lower.size() <= text.size(); ++at)
        if (MatchesAt(text, at, lower))
            return true;
    return false;
}

// The whole field has to be one finite number: "12.5" and "+12.5" pass, while "12.5m", " 12",
// "+-3", "inf" and an empty field fail. from_chars ignores the locale, so the decimal point is a
// dot on any system.
bool ParseNumber(std::string_view field, double &value)
{
    // A sign of its own is allowed once; from_chars itself takes only the minus.
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
        if (!field.empty() && field.front() == '-')
            return false;
    }
    if (field.empty())
        return false;
    const char *end = field.data() + field.size();
    auto [ptr, ec] = std::from_chars(field.data(), end, value, std::chars_format::general);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// Packs a position into one sortable key, longitude in the upper half. The casts to uint32_t keep
// the sign of a negative latitude out of that half: longitude 1, latitude -1 gives
// 0x00000001FFFFFFFF.
uint64_t CoordinateKey(int32_t longitude, int32_t latitude)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(longitude)) << 32 | static_cast<uint32_t>(latitude);
}

// GeoDistance of one pair as the full comparison measured it. Which of its two formulas
// GeoDistance tries first is a process-wide choice that each call may change; for a pair
// whose flat distance is below the switch and whose great-circle distance is not, the
// result depends on it. The full comparison went through the pairs coordinate by
// coordinate, each with every placemark in file order, so the choice before a pair is the
// one the last earlier pair left that sets it.
class ComparisonReplay {
public:
    // Holds references, so both vectors must stay unchanged while it is used. The look-back
    // allowance is shared by all calls: 80 placemarks and 1000 coordinates give 80000 / 8 + 1024 =
    // 11024 steps.
    ComparisonReplay(const std::vector<KmlPlacemark> &placemarks, const std::vector<GeoPosition> &line)
        : placemarks_(placemarks), line_(line), startsGreatCircle_(GeoDistanceTriesGreatCircle()),
          // Looking back further than this would cost more than comparing every pair.
          lookBack_(static_cast<uint64_t>(placemarks.size()) * line.size() / 8 + 1024)
    {
    }

    // A pair that sets the choice itself is taken to have one distance, whichever formula is tried
    // first, so no look back is needed. Otherwise ChoiceBefore decides between the two results.
    double Distance(size_t placemark, size_t coordinate)
    {
        const Measured m = Measure(Pair(coordinate, placemark));
        if (m.sets >= 0)
            return m.flatFirst;
        bool greatCircle = false;
        if (!ChoiceBefore(Pair(coordinate, placemark), greatCircle))
            return INFINITY;
        return greatCircle ? m.greatFirst : m.flatFirst;
    }

    // False when looking back got too long: then only the full comparison tells.
    bool Usable() const { return !tooLong_; }
    bool StartsGreatCircle() const { return startsGreatCircle_; }
    // The choice the full comparison leaves after its last pair.
    bool ChoiceAfterAll(bool &greatCircle)
    {
        return ChoiceBefore(static_cast<uint64_t>(line_.size()) * placemarks_.size(), greatCircle);
    }

private:
    struct Measured {
        double flatFirst = 0, greatFirst = 0;
        int sets = 0;  // the choice the call leaves: 0 flat, 1 great circle, -1 unchanged
    };

    // Numbers the pairs in the order of the full comparison. With 3 placemarks, coordinate 2 and
    // placemark 1 make pair 7, and Measure takes it apart again: 7 % 3 = 1, 7 / 3 = 2.
    uint64_t Pair(size_t coordinate, size_t placemark) const
    {
        return static_cast<uint64_t>(coordinate) * placemarks_.size() + placemark;
    }

    // Calls GeoDistance from one or both starting choices and sees which choice it leaves. This
    // overwrites the process-wide choice, so KmlFindNearest has to set it anew afterwards.
    Measured Measure(uint64_t pair) const
    {
        const KmlPlacemark &p = placemarks_[pair % placemarks_.size()];
        const GeoPosition a{p.point.latitude, p.point.longitude}, b = line_[pair / placemarks_.size()];
        Measured m;
        SetGeoDistanceTriesGreatCircle(false);
        m.flatFirst = m.greatFirst = GeoDistance(a, b);
        if (GeoDistanceTriesGreatCircle()) {
            m.sets = 1;
            return m;
        }
        SetGeoDistanceTriesGreatCircle(true);
        const double great = GeoDistance(a, b);
        if (!GeoDistanceTriesGreatCircle())
            return m;
        // Both starts kept their own choice: the pair passes on whatever it finds, and its two
        // distances may differ.
        m.greatFirst = great;
        m.sets = -1;
        return m;
    }

    // Walks back from the pair just before `pair` until one sets the choice; if none does, the
    // choice at construction holds. Each step uses up one unit of lookBack_, and once that runs
    // out tooLong_ stays set and later walks fail at their first step.
    bool ChoiceBefore(uint64_t pair, bool &greatCircle)
    {
        for (uint64_t k = pair; k > 0; --k) {
            if (tooLong_ || lookBack_ == 0) {
                tooLong_ = true;
                return false;
            }
            --lookBack_;
            const Measured m = Measure(k - 1);
            if (m.sets >= 0) {
                greatCircle = m.sets == 1;
                return true;
            }
        }
        greatCircle = startsGreatCircle_;
        return true;
    }

    const std::vector<KmlPlacemark> &placemarks_;
    const std::vector<GeoPosition> &line_;
    const bool startsGreatCircle_;
    uint64_t lookBack_;
    bool tooLong_ = false;
};

}  // namespace

void KmlFindNearest(std::vector<KmlPlacemark> &placemarks, const std::vector<GeoPosition> &line)
{
    // With nothing to compare, bestDistance stays as it was (1e9 for a new placemark) and the
    // choice of formula is untouched.
    if (placemarks.empty() || line.empty())
        return;
    ComparisonReplay replay(placemarks, line);
    const LineIndex index(line);
    // Results wait here until the replay has held to the end: the full comparison below needs the
    // placemarks' bestDistance as it was on entry.
    std::vector<LineIndex::Found> found(placemarks.size());
    for (size_t i = 0; i < placemarks.size() && replay.Usable(); ++i) {
        const KmlPlacemark &p = placemarks[i];
        auto distance = [&replay, i](size_t coordinate) { return replay.Distance(i, coordinate); };
        found[i] = index.Nearest(GeoPosition{p.point.latitude, p.point.longitude}, p.bestDistance, distance);
    }
    bool greatCircle = false;
    if (replay.Usable() && replay.ChoiceAfterAll(greatCircle)) {
        for (size_t i = 0; i < placemarks.size(); ++i) {
            if (found[i].index == LineIndex::kNone)
                continue;
            placemarks[i].bestDistance = found[i].distance;
            placemarks[i].nearestLongitude = line[found[i].index].longitude;
            placemarks[i].nearestLatitude = line[found[i].index].latitude;
        }
        SetGeoDistanceTriesGreatCircle(greatCircle);
        return;
    }
    // Long runs of pairs whose distance depends on the formula tried first (placemarks
    // around a pole): compare every pair in the order the choice was made in.
    SetGeoDistanceTriesGreatCircle(replay.StartsGreatCircle());
    for (const GeoPosition &here : line)
        for (KmlPlacemark &p : placemarks) {
            const double d = GeoDistance(GeoPosition{p.point.latitude, p.point.longitude}, here);
            // Strictly less: of two coordinates equally near, the earlier one in the line stays.
            if (d < p.bestDistance) {
                p.bestDistance = d;
                p.nearestLongitude = here.longitude;
                p.nearestLatitude = here.latitude;
            }
        }
}

// ---- text rules -------------------------------------------------------------------------

std::wstring KmlStyleSymbol(std::wstring_view styleUrl)
{
    // Tested before the cut at the underscore, which would reduce "#m_ylw-pushpin" to "m".
    if (ContainsFolded(styleUrl, L"ylw-pushpin"))
        return L"ylw-pushpin";
    // The prefix goes first, as the cut would otherwise leave "msn": "#msn_flag_copy1" becomes
    // "flag". Without an underscore find gives npos and the rest is kept whole.
    if (MatchesAt(styleUrl, 0, L"#msn_"))
        styleUrl.remove_prefix(5);
    else if (!styleUrl.empty() && styleUrl.front() == L'#')
        styleUrl.remove_prefix(1);
    return std::wstring(styleUrl.substr(0, styleUrl.find(L'_')));
}

std::wstring KmlCleanDescription(std::wstring_view description)
{
    std::wstring out;
    out.reserve(description.size());
    for (size_t i = 0; i < description.size();) {
        const wchar_t c = description[i];
        if (c == L'<' && MatchesAt(description, i, L"<br>")) {
            out += L"  \r\n";
            i += 4;
            continue;
        }
        if (c == L'<' && description.substr(i, 3) == L"<p>") {
            out += L" \r\n";
            i += 3;
            continue;
        }
        switch (c) {
        case 0x2013:
            out += L'-';
            break;
        case 0x201C:
        case 0x201E:
            out += L'"';
            break;
        case 0x2026:
            out += L'.';
            break;
        default:
            out += c;
        }
        ++i;
    }
    return out;
}

bool ParseKmlTuple(std::string_view tuple, double &longitude, double &latitude, double &altitude)
{
    double values[3] = {0, 0, std::numeric_limits<double>::quiet_NaN()};
    size_t fields = 0;
    for (;;) {
        const size_t comma = tuple.find(',');
        // The count is tested before values[fields] is touched, so a fourth field is refused and
        // not written past the array. A trailing comma as in "10,20," leaves an empty third field,
        // which ParseNumber refuses.
        if (fields == 3 || !ParseNumber(tuple.substr(0, comma), values[fields]))
            return false;
        ++fields;
        if (comma == std::string_view::npos)
            break;
        tuple.remove_prefix(comma + 1);
    }
    if (fields < 2)
        return false;
    // Beyond these a position means nothing, and the altitude in centimetres must fit a word.
    if (std::fabs(values[0]) > 180.0 || std::fabs(values[1]) > 90.0 ||
        (fields == 3 && std::fabs(values[2]) * 100.0 >= static_cast<double>(INT32_MAX)))
        return false;
    longitude = values[0];
    latitude = values[1];
    altitude = values[2];
    return true;
}

// ---- the reader -------------------------------------------------------------------------

KmlReader::KmlReader(KmlSink &sink) : sink_(sink) {}

KmlReader::~KmlReader() = default;

bool KmlReader::BeginPass(int pass)
{
    if (!parser_.Create(this, &KmlReader::OnStart, &KmlReader::OnEnd, &KmlReader::OnText))
        return false;

    pass_ = pass;
    inFolder_ = inPlacemark_ = inPoint_ = inLine_ = false;
    takeName_ = takeStyle_ = takeDesc_ = takeCoordinates_ = false;
    nextPointFlags_ = 0;
    longitude_ = latitude_ = altitude_ = 0;
    haveCoordinate_ = false;
    tupleLength_ = 0;
    tupleTooLong_ = false;
    coordinates_ = 0;
    ResetPlacemarkTexts();
    // KmlImport feeds the parser directly through Parser(), so Parse and Feed do not see the end
    // of pass 2. The placing is done here instead, before pass 3 reads the nearest positions.
    if (placing_)
        PlaceAlongLines();
    if (pass == 1) {
        placemarks_.clear();
        waypoints_ = 0;
        atCoordinate_.clear();
    } else if (pass == 2) {
        line_.clear();
        placing_ = true;
    } else if (pass == 3) {
        atCoordinate_.clear();
        for (size_t i = 0; i < placemarks_.size(); ++i) {
            const KmlPlacemark &p = placemarks_[i];
            // Still 1e9 means that no line coordinate came nearer; such a placemark is left to
            // WriteRemaining.
            if (p.bestDistance < 1e9)
                atCoordinate_.emplace_back(CoordinateKey(p.nearestLongitude, p.nearestLatitude),
                                           static_cast<uint32_t>(i));
        }
        std::sort(atCoordinate_.begin(), atCoordinate_.end());
    }
    return true;
}

void *KmlReader::Buffer(int bytes)
{
    return parser_.Buffer(bytes);
}

bool KmlReader::Parse(int bytes, bool final)
{
    const bool ok = parser_.Parse(bytes, final);
    // The importer feeds nothing more after the last chunk or an error.
    if (placing_ && (final || !ok))
        PlaceAlongLines();
    return ok;
}

bool KmlReader::Feed(const void *data, size_t bytes, bool final)
{
    const bool ok = parser_.Feed(data, bytes, final);
    if (placing_ && (final || !ok))
        PlaceAlongLines();
    return ok;
}

KmlParseError KmlReader::Error() const
{
    return parser_.Error();
}

void KmlReader::OnStart(void *self, const wchar_t *name, const wchar_t **)
{
    static_cast<KmlReader *>(self)->Start(name);
}

void KmlReader::OnEnd(void *self, const wchar_t *name)
{
    static_cast<KmlReader *>(self)->End(name);
}

void KmlReader::OnText(void *self, const wchar_t *text, int length)
{
    static_cast<KmlReader *>(self)->Text(text, length);
}

// Nothing counts before the first Folder opens. inFolder_ is not cleared when that folder closes,
// so it holds until the next BeginPass.
void KmlReader::Start(std::wstring_view name)
{
    if (!inFolder_) {
        inFolder_ = name == L"Folder";
        return;
    }
    if (name == L"Placemark") {
        inPlacemark_ = true;
        // Texts of the folder (its name, its description) are not the placemark's.
        ResetPlacemarkTexts();
    } else if (name == L"name") {
        takeName_ = true;
        name_.clear();
    } else if (name == L"styleUrl") {
        takeStyle_ = true;
        style_.clear();
    } else if (name == L"description") {
        takeDesc_ = true;
        description_.clear();
    } else if (name == L"Point") {
        inPoint_ = true;
        // Only the point's own coordinates place it, not the end of a line read before.
        haveCoordinate_ = false;
    } else if (name == L"LineString") {
        inLine_ = true;
        // The first POI written after this carries the segment start; WritePoi then clears the
        // flag for those that follow.
        nextPointFlags_ = kPointSegmentStart;
    } else if (name == L"Polygon") {
        inLine_ = true;
    } else if (name == L"coordinates") {
        takeCoordinates_ = true;
        tupleLength_ = 0;
        tupleTooLong_ = false;
    }
}

void KmlReader::End(std::wstring_view name)
{
    if (!inFolder_)
        return;
    // Point closes inside its Placemark, so PointEnd still finds the texts, but only those that
    // came before the Point.
    if (name == L"Point") {
        PointEnd();
    } else if (name == L"Placemark") {
        inPlacemark_ = false;
        ResetPlacemarkTexts();
        ReportProgress();
    } else if (name == L"name") {
        takeName_ = false;
    } else if (name == L"styleUrl") {
        takeStyle_ = false;
        style_ = KmlStyleSymbol(style_);
    } else if (name == L"description") {
        takeDesc_ = false;
        // Pass 1 only, or the same note would be stored again in later passes.
        if (pass_ == 1 && !inPlacemark_ && !description_.empty()) {
            sink_.StoreTourNote(KmlCleanDescription(description_));
            // The note is the folder's; a placemark without a description of its own
            // must not take it.
            description_.clear();
        }
    } else if (name == L"LineString" || name == L"Polygon") {
        inLine_ = false;
    } else if (name == L"coordinates") {
        takeCoordinates_ = false;
        // The last tuple may have no separator behind it; without this call it would be lost.
        EndTuple();
    }
}

void KmlReader::Text(const wchar_t *text, int length)
{
    if (length <= 0)
        return;
    if (pass_ == 1) {
        // Chunks that start with a control character (the line breaks between the
        // element and its text) do not belong to a name or style.
        if (takeName_ && text[0] >= 20)
            name_.append(text, static_cast<size_t>(length));
        if (takeStyle_ && text[0] >= 20)
            style_.append(text, static_cast<size_t>(length));
        if (takeDesc_)
            AppendTextWithLineEnds(description_, std::wstring_view(text, static_cast<size_t>(length)));
    }
    if (takeCoordinates_)
        CoordinateText(text, length);
}

void KmlReader::CoordinateText(const wchar_t *text, int length)
{
    for (int i = 0; i < length; ++i) {
        const wchar_t c = text[i];
        if (c == L' ' || c == L'\n' || c == L'\r' || c == L'\t') {
            EndTuple();
        } else if (tupleTooLong_) {
            // skip to the next separator
        } else if (c < 0x80 && tupleLength_ < sizeof tuple_) {
            tuple_[tupleLength_++] = static_cast<char>(c);
        } else {
            tupleTooLong_ = true;
        }
    }
}

// Runs at each separator, so a row of blanks arrives with nothing collected and is ignored. An
// unreadable tuple is dropped and the last good coordinate stays; if a point has several tuples,
// the last readable one counts.
void KmlReader::EndTuple()
{
    if (tupleLength_ == 0 && !tupleTooLong_)
        return;
    double lon = 0, lat = 0, alt = 0;
    const bool read = !tupleTooLong_ && ParseKmlTuple(std::string_view(tuple_, tupleLength_), lon, lat, alt);
    tupleLength_ = 0;
    tupleTooLong_ = false;
    if (!read)
        return;
    longitude_ = lon * kUnitsPerDegree;
    latitude_ = lat * kUnitsPerDegree;
    altitude_ = alt;
    haveCoordinate_ = true;
    // Passes 2 and 3 round the same text in the same way, so the integers match exactly and pass 3
    // can look them up by key.
    if (inLine_)
        Coordinate(RoundToInt32(longitude_), RoundToInt32(latitude_));
}

void KmlReader::Coordinate(int32_t longitude, int32_t latitude)
{
    if (pass_ == 2) {
        if (placing_)
            line_.push_back(GeoPosition{latitude, longitude});
    } else if (pass_ == 3) {
        // In file order; a line that comes back to a coordinate does not write its
        // placemarks twice.
        const uint64_t key = CoordinateKey(longitude, latitude);
        // The list is sorted by key, then by index, and index 0 leads to the first entry of a key:
        // for (K, 2) and (K, 5) the search lands on (K, 2) and the loop takes both.
        auto at = std::lower_bound(atCoordinate_.begin(), atCoordinate_.end(), std::make_pair(key, uint32_t{0}));
        for (; at != atCoordinate_.end() && at->first == key; ++at)
            if (!placemarks_[at->second].written)
                WritePoi(placemarks_[at->second]);
    }
    if (++coordinates_ % kProgressEvery == 0)
        ReportProgress();
}

void KmlReader::PointEnd()
{
    if (!inPoint_)
        return;
    inPoint_ = false;
    // A point without a readable coordinate has no place to be written at.
    if (pass_ == 1 && haveCoordinate_) {
        KmlPlacemark p;
        p.point.longitude = RoundToInt32(longitude_);
        p.point.latitude = RoundToInt32(latitude_);
        // NaN is tested first, because RoundToInt32 would turn it into a height of 0. An altitude
        // of 12.34 m becomes 1234.
        p.point.altitude = std::isnan(altitude_) ? kNoAltitude : MetresToCentimetres(altitude_);
        p.point.time = sink_.Now();
        p.symbol = style_.substr(0, 32);
        const KmlTextOffsets offsets = sink_.StoreTexts(name_, KmlCleanDescription(description_));
        p.nameOffset = offsets.name;
        p.descriptionOffset = offsets.description;
        placemarks_.push_back(std::move(p));
    }
    ResetPlacemarkTexts();
    longitude_ = latitude_ = altitude_ = 0;
    haveCoordinate_ = false;
    tupleLength_ = 0;
    tupleTooLong_ = false;
    nextPointFlags_ = 0;
}

// The symbol "!" remains for a placemark without a styleUrl, as Start clears it only when that
// element opens.
void KmlReader::ResetPlacemarkTexts()
{
    name_.clear();
    description_.clear();
    style_ = L"!";
}

// Clears placing_ first, so this runs once per pass 2 and Coordinate collects no more.
void KmlReader::PlaceAlongLines()
{
    placing_ = false;
    KmlFindNearest(placemarks_, line_);
    line_.clear();
    line_.shrink_to_fit();
}

// A placemark is marked written even if the sink failed, so it is not tried again; only successes
// raise waypoints_.
void KmlReader::WritePoi(KmlPlacemark &placemark)
{
    if (sink_.WritePoi(placemark, kPointPoiExtra | nextPointFlags_))
        ++waypoints_;
    placemark.written = true;
    nextPointFlags_ = 0;
}

// KmlImport also calls this when pass 1 broke off; no placemark is marked written then, and those
// read so far go out in file order.
void KmlReader::WriteRemaining()
{
    if (placing_)
        PlaceAlongLines();
    for (KmlPlacemark &p : placemarks_)
        if (!p.written)
            WritePoi(p);
}

void KmlReader::ReportProgress()
{
    if (!parser_)
        return;
    const int64_t at = parser_.ByteIndex();
    if (at >= 0)
        sink_.Progress(static_cast<uint64_t>(at));
}
