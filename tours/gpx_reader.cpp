#include "tours/gpx_reader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

#include "tours/tour_format.h"

namespace {

enum class Element {
    Other,
    Gpx,
    Wpt,
    Name,
    Sym,
    Desc,
    Cache,
    CacheName,
    ShortDescription,
    LongDescription,
    Hints,
    Time,
    Sat,
    Trk,
    Rte,
    Ele,
    Speed,
};

struct ElementName {
    std::wstring_view name;
    Element element;
};

// Names are compared as written, prefix included: the parser does no namespace processing.
constexpr ElementName kElements[] = {
    {L"gpx", Element::Gpx},
    {L"wpt", Element::Wpt},
    {L"name", Element::Name},
    {L"sym", Element::Sym},
    {L"desc", Element::Desc},
    {L"time", Element::Time},
    {L"sat", Element::Sat},
    {L"trk", Element::Trk},
    {L"rte", Element::Rte},
    {L"ele", Element::Ele},
    {L"speed", Element::Speed},
};

constexpr std::wstring_view kCachePrefix = L"groundspeak:";
constexpr ElementName kCacheElements[] = {
    {L"cache", Element::Cache},
    {L"name", Element::CacheName},
    {L"short_description", Element::ShortDescription},
    {L"long_description", Element::LongDescription},
    {L"encoded_hints", Element::Hints},
};

// The name matches `word` exactly; `word` is checked character by character, so that most
// names are told apart at their first one without measuring them.
bool NameIs(const XML_Char *name, std::wstring_view word)
{
    for (wchar_t c : word)
        if (*name++ != c)
            return false;
    return *name == 0;
}

Element Lookup(const XML_Char *name, const ElementName *table, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (table[i].name[0] == name[0] && NameIs(name, table[i].name))
            return table[i].element;
    return Element::Other;
}

Element Classify(const XML_Char *name)
{
    if (name[0] == 0)
        return Element::Other;
    if (name[0] == L'g' && name[1] == L'r') {
        for (wchar_t c : kCachePrefix)
            if (*name++ != c)
                return Element::Other;
        return Lookup(name, kCacheElements, std::size(kCacheElements));
    }
    return Lookup(name, kElements, std::size(kElements));
}

constexpr std::wstring_view kHintsLead = L"\r\n\r\nHINT: ";
// Only the first 32 characters of a symbol are stored; a longer text is not kept.
constexpr size_t kSymbolChars = 260;
// Longer than any number or time text the formats read.
constexpr size_t kValueChars = 64;

// The blanks that the C formats skip before a number.
bool IsBlank(wchar_t c)
{
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

std::wstring_view SkipBlanks(std::wstring_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    return text.substr(i);
}

// Reads an integer at the start of text (after blanks); advances text past it.
bool TakeInt(std::wstring_view &text, int64_t &value)
{
    // The blanks are gone from text even when no digit follows; the call then fails with value
    // unchanged. A sign alone is no number.
    text = SkipBlanks(text);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-')) {
        negative = text[i] == L'-';
        ++i;
    }
    const size_t digits = i;
    int64_t v = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        const int d = text[i] - L'0';
        // Sticks at the largest int64_t instead of overflowing: v * 10 + d fits exactly when v <=
        // (kMax - d) / 10, and once at kMax every further digit keeps it there.
        v = v > (kMax - d) / 10 ? kMax : v * 10 + d;
        ++i;
    }
    if (i == digits)
        return false;
    value = negative ? -v : v;
    text.remove_prefix(i);
    return true;
}

bool TakeLiteral(std::wstring_view &text, wchar_t c)
{
    if (text.empty() || text[0] != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// Converting a double outside the range of int32_t is undefined in C++, so the bounds are tested
// first: 3e9 gives 2147483647. Inside the range the fraction is cut off, -12.9 to -12.
int32_t Saturate(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

}  // namespace

// ---- values -------------------------------------------------------------------------

bool ScanGpxDouble(std::wstring_view text, double &value)
{
    text = SkipBlanks(text);
    char narrow[kValueChars + 1];
    size_t n = 0;
    // Only ASCII can belong to a number; anything else ends it.
    while (n < text.size() && n < kValueChars && text[n] > 0 && text[n] < 0x80) {
        narrow[n] = static_cast<char>(text[n]);
        ++n;
    }
    const char *first = narrow;
    const char *last = narrow + n;
    // The C format takes a plus sign; from_chars does not.
    if (first < last && *first == '+') {
        ++first;
        // Without this test "+-5" would lose its plus and be read as -5.
        if (first < last && (*first == '-' || *first == '+'))
            return false;
    }
    double v = 0.0;
    // Reads the longest number at the start and ignores the rest, with a point as decimal sign
    // whatever the locale: "12.5m" gives 12.5. Empty text and values beyond the range of a double
    // fail.
    const auto result = std::from_chars(first, last, v, std::chars_format::general);
    if (result.ec != std::errc())
        return false;
    value = v;
    return true;
}

bool ScanGpxInt(std::wstring_view text, int64_t &value)
{
    return TakeInt(text, value);
}

bool ScanGpxTime(std::wstring_view text, TourTime &time)
{
    // "2026-12-18T09:05:07Z" fills this with 2026, 12, 18, 9, 5, 7. Each separator must stand
    // directly behind the digits before it; what follows the seconds, here the Z, is not looked
    // at. A date alone fails at the missing T.
    int64_t f[6] = {};
    const wchar_t separators[5] = {L'-', L'-', L'T', L':', L':'};
    for (int i = 0; i < 6; ++i) {
        if (i > 0 && !TakeLiteral(text, separators[i - 1]))
            return false;
        if (!TakeInt(text, f[i]))
            return false;
    }
    // The last second a TourTime holds is in 2116; a field out of its range names no time.
    if (f[0] < 1980 || f[0] > 2115 || f[1] < 1 || f[1] > 12 || f[2] < 1 || f[2] > 31 || f[3] < 0 || f[3] > 23 ||
        f[4] < 0 || f[4] > 59 || f[5] < 0 || f[5] > 60)
        return false;
    time = TourTimeFromCalendar(static_cast<int>(f[0]), static_cast<int>(f[1]), static_cast<int>(f[2]),
                                static_cast<int>(f[3]), static_cast<int>(f[4]), static_cast<int>(f[5]));
    return true;
}

TourPointRecord GpxPointRecord(const GpxWaypoint &w)
{
    TourPointRecord r;
    r.flags = static_cast<int32_t>(kPointPoiExtra | kPointIsolated);
    r.longitude = RoundToInt32(w.longitude);
    r.latitude = RoundToInt32(w.latitude);
    r.altitude = w.hasElevation ? MetresToCentimetres(w.elevation) : kNoAltitude;
    int32_t speed = Saturate(w.speed * 10.0);
    speed = speed < 0 ? 0 : (speed > 0xFFFF ? 0xFFFF : speed);
    r.speedFixSats = static_cast<uint32_t>(speed) | (static_cast<uint32_t>(w.satellites) << 24);
    r.time = w.time;
    return r;
}

// ---- the reader ---------------------------------------------------------------------

GpxReader::GpxReader(GpxSink &sink, TourTime startTime) : sink_(sink)
{
    // Serves waypoints that come before the first readable time element of the file.
    point_.time = startTime;
    point_.symbol = L"!";
    // The callbacks get this object's address as self, so the reader must stay where it was built.
    parser_.Create(this, &GpxReader::OnStart, &GpxReader::OnEnd, &GpxReader::OnText);
}

GpxReader::~GpxReader() = default;

void *GpxReader::Buffer(int bytes)
{
    return parser_.Buffer(bytes);
}

bool GpxReader::Parse(int bytes, bool final)
{
    return parser_.Parse(bytes, final);
}

bool GpxReader::Feed(std::string_view bytes, bool final)
{
    return parser_.Feed(bytes.data(), bytes.size(), final);
}

GpxError GpxReader::Error() const
{
    return parser_.Error();
}

int64_t GpxReader::ByteIndex() const
{
    return parser_.ByteIndex();
}

void XMLCALL GpxReader::OnStart(void *self, const XML_Char *name, const XML_Char **attributes)
{
    static_cast<GpxReader *>(self)->Start(name, attributes);
}

void XMLCALL GpxReader::OnEnd(void *self, const XML_Char *name)
{
    static_cast<GpxReader *>(self)->End(name);
}

void XMLCALL GpxReader::OnText(void *self, const XML_Char *text, int length)
{
    // Empty pieces stop here, because Text looks at chunk[0] without a test.
    if (length > 0)
        static_cast<GpxReader *>(self)->Text(text, static_cast<size_t>(length));
}

void GpxReader::Start(const XML_Char *name, const XML_Char **attributes)
{
    switch (Classify(name)) {
    case Element::Gpx:
        inGpx_ = true;
        break;
    case Element::Wpt:
        // What tracks, routes or the file's header left in the texts and values is not
        // this waypoint's.
        ResetPoint();
        inWpt_ = true;
        // Must come after ResetPoint, which zeroes the position; a coordinate that is missing or
        // unreadable stays 0.
        ReadPosition(attributes);
        break;
    case Element::Name:
        takeName_ = true;
        replaceName_ = true;
        break;
    case Element::Sym:
        takeSym_ = true;
        replaceSymbol_ = true;
        break;
    case Element::Desc:
        takeDesc_ = true;
        replaceDescription_ = true;
        break;
    case Element::Cache:
        inCache_ = true;
        break;
    case Element::CacheName:
        // The cache's title replaces the waypoint's code; a travel bug's name later on does not.
        if (inCache_ && !cacheNameTaken_) {
            takeName_ = true;
            replaceName_ = true;
        }
        break;
    case Element::ShortDescription:
    case Element::LongDescription:
        // The flag only asks for replacement; Text clears the old description when the first new
        // piece arrives. A long description without any text therefore leaves the short one in
        // place.
        if (inCache_) {
            takeDesc_ = true;
            replaceDescription_ = true;
        }
        break;
    case Element::Hints:
        if (inCache_) {
            takeHints_ = true;
            hintsStarted_ = false;
        }
        break;
    case Element::Time:
        // Taken anywhere in the file, so a waypoint without a time of its own gets the last
        // readable one before it, even from the header or a track point.
        takeTime_ = true;
        // Time, satellites, elevation and speed share this buffer, so each start tag empties it
        // first.
        valueText_.clear();
        break;
    case Element::Sat:
        takeSat_ = true;
        valueText_.clear();
        break;
    case Element::Trk:
        if (inGpx_)
            inTrk_ = true;
        break;
    case Element::Rte:
        inRte_ = true;
        break;
    case Element::Ele:
        if (inGpx_) {
            takeEle_ = true;
            valueText_.clear();
        }
        break;
    case Element::Speed:
        if (inGpx_) {
            takeSpeed_ = true;
            valueText_.clear();
        }
        break;
    case Element::Other:
        break;
    }
}

void GpxReader::End(const XML_Char *name)
{
    switch (Classify(name)) {
    case Element::Gpx:
        inGpx_ = false;
        break;
    case Element::Trk:
        if (inGpx_)
            inTrk_ = false;
        break;
    case Element::Rte:
        inRte_ = false;
        break;
    case Element::Wpt:
        if (inWpt_)
            WriteWaypoint();
        break;
    case Element::Name:
        takeName_ = false;
        break;
    case Element::Sym:
        takeSym_ = false;
        break;
    case Element::Desc:
        takeDesc_ = false;
        if (!inRte_ && !inTrk_ && !inWpt_ && !point_.description.empty())
            sink_.FileDescription(point_.description);
        break;
    case Element::Cache:
        inCache_ = false;
        cacheNameTaken_ = false;
        break;
    case Element::CacheName:
        takeName_ = false;
        cacheNameTaken_ = true;
        break;
    case Element::ShortDescription:
    case Element::LongDescription:
        takeDesc_ = false;
        break;
    case Element::Hints:
        takeHints_ = false;
        break;
    // A value is read once its element is complete, whatever pieces its text came in.
    case Element::Ele:
        if (takeEle_ && ScanGpxDouble(valueText_, point_.elevation))
            point_.hasElevation = std::isfinite(point_.elevation);
        takeEle_ = false;
        break;
    case Element::Speed:
        if (takeSpeed_)
            ScanGpxDouble(valueText_, point_.speed);
        takeSpeed_ = false;
        break;
    case Element::Time:
        if (takeTime_ && ScanGpxTime(valueText_, point_.time))
            point_.hasTime = true;
        takeTime_ = false;
        break;
    case Element::Sat:
        if (takeSat_) {
            int64_t n = 0;
            if (ScanGpxInt(valueText_, n))
                point_.satellites = static_cast<uint8_t>(n < 0 ? 0 : (n > 255 ? 255 : n));
        }
        takeSat_ = false;
        break;
    default:
        break;
    }
}

void GpxReader::Text(const XML_Char *text, size_t length)
{
    const std::wstring_view chunk(text, length);
    if (takeEle_ || takeSpeed_ || takeTime_ || takeSat_) {
        // Blanks before the value are skipped as the formats do, so a short buffer is enough.
        std::wstring_view part = valueText_.empty() ? SkipBlanks(chunk) : chunk;
        // A value may come in pieces: "12" and ".5" are joined to "12.5" here. Text beyond the cap
        // is dropped, so an overlong element cannot make the buffer grow.
        if (valueText_.size() < kValueChars)
            valueText_.append(part.substr(0, kValueChars - valueText_.size()));
    }
    // Name and symbol leave out pieces that begin with a control character: the line ends
    // and indentation around the text.
    if (takeName_) {
        // The parser may split text at entities and line ends, so "Oak & Elm" can arrive as three
        // pieces. The flag clears the old name before the first piece and lets the others append.
        if (replaceName_) {
            point_.name.clear();
            replaceName_ = false;
        }
        if (chunk[0] >= 20)
            point_.name.append(chunk);
    }
    if (takeSym_) {
        if (replaceSymbol_) {
            point_.symbol.clear();
            replaceSymbol_ = false;
        }
        if (chunk[0] >= 20 && point_.symbol.size() < kSymbolChars)
            point_.symbol.append(chunk.substr(0, kSymbolChars - point_.symbol.size()));
    }
    if (takeDesc_) {
        if (replaceDescription_) {
            point_.description.clear();
            replaceDescription_ = false;
        }
        AppendTextWithLineEnds(point_.description, chunk);
    }
    // A desc inside the hints takes its text alone: one text never goes to both.
    if (takeHints_ && !takeDesc_) {
        // The hints follow what the description holds.
        replaceDescription_ = false;
        // The lead is written with the first piece of hint text, so empty hints add nothing: "Old
        // oak" and the hint "root" become "Old oak", a blank line and "HINT: root".
        if (!hintsStarted_) {
            point_.description.append(kHintsLead);
            hintsStarted_ = true;
        }
        AppendTextWithLineEnds(point_.description, chunk);
    }
}

void GpxReader::ReadPosition(const XML_Char **attributes)
{
    // The array alternates names and values and ends with a null, as in lat, 47.5, lon, 8.25,
    // null; hence the step of two.
    for (const XML_Char **a = attributes; a && a[0] && a[1]; a += 2) {
        const std::wstring_view key(a[0]);
        double value = 0.0;
        if (key == L"lat" && ScanGpxDouble(a[1], value))
            point_.latitude = value * kGpxUnitsPerDegree;
        else if (key == L"lon" && ScanGpxDouble(a[1], value))
            point_.longitude = value * kGpxUnitsPerDegree;
    }
}

void GpxReader::ResetPoint()
{
    point_.symbol.assign(L"!");
    point_.name.clear();
    point_.description.clear();
    replaceName_ = replaceSymbol_ = replaceDescription_ = false;
    point_.latitude = point_.longitude = 0.0;
    point_.satellites = 0;
    point_.elevation = point_.speed = 0.0;
    point_.hasElevation = point_.hasTime = false;
}

void GpxReader::WriteWaypoint()
{
    inWpt_ = false;
    // What the program exports for a time mark comes back as one (the tour files spell its
    // symbol with a blank before it).
    if (point_.hasTime && point_.symbol == kGpxTimeStampSymbol)
        point_.symbol.insert(0, 1, L' ');
    sink_.TakeWaypoint(point_);
    // The time stays for the next waypoint that has none of its own.
    ResetPoint();
}
