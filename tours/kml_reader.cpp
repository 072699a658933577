#include "tours/kml_reader.h"

#include <expat.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "geo/geo_distance.h"
#include "geo/geo_position.h"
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

}  // namespace

// ---- text rules -------------------------------------------------------------------------

std::wstring KmlStyleSymbol(std::wstring_view styleUrl)
{
    if (ContainsFolded(styleUrl, L"ylw-pushpin"))
        return L"ylw-pushpin";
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
    double values[3] = {0, 0, 0};
    size_t fields = 0;
    for (;;) {
        const size_t comma = tuple.find(',');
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
        std::fabs(values[2]) * 100.0 >= static_cast<double>(INT32_MAX))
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
    if (pass == 1) {
        placemarks_.clear();
        waypoints_ = 0;
    }
    return true;
}

void *KmlReader::Buffer(int bytes)
{
    return parser_.Buffer(bytes);
}

bool KmlReader::Parse(int bytes, bool final)
{
    return parser_.Parse(bytes, final);
}

bool KmlReader::Feed(const void *data, size_t bytes, bool final)
{
    return parser_.Feed(data, bytes, final);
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
    if (inLine_)
        Coordinate(static_cast<int32_t>(longitude_), static_cast<int32_t>(latitude_));
}

void KmlReader::Coordinate(int32_t longitude, int32_t latitude)
{
    if (pass_ == 2) {
        const GeoPosition here{latitude, longitude};
        for (KmlPlacemark &p : placemarks_) {
            const double d = GeoDistance(GeoPosition{p.point.latitude, p.point.longitude}, here);
            if (d < p.bestDistance) {
                p.bestDistance = d;
                p.nearestLongitude = longitude;
                p.nearestLatitude = latitude;
            }
        }
    } else if (pass_ == 3) {
        // A line that comes back to a coordinate does not write its placemarks twice.
        for (KmlPlacemark &p : placemarks_)
            if (!p.written && p.bestDistance < 1e9 && p.nearestLongitude == longitude &&
                p.nearestLatitude == latitude)
                WritePoi(p);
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
        p.point.longitude = static_cast<int32_t>(longitude_);
        p.point.latitude = static_cast<int32_t>(latitude_);
        p.point.altitude = static_cast<int32_t>(altitude_ * 100.0);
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

void KmlReader::ResetPlacemarkTexts()
{
    name_.clear();
    description_.clear();
    style_ = L"!";
}

void KmlReader::WritePoi(KmlPlacemark &placemark)
{
    if (sink_.WritePoi(placemark, kPointPoiExtra | nextPointFlags_))
        ++waypoints_;
    placemark.written = true;
    nextPointFlags_ = 0;
}

void KmlReader::WriteRemaining()
{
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
