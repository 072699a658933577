// The texts of the export files on arbitrary values. XML text is real UTF-8 that Expat
// reads back as the text it came from (lone surrogates as U+FFFD, characters XML forbids
// left out); whole GPX, KML and LOC files of one waypoint and one track point are well
// formed; the numbers and times read back as the values written; a TXT point line reads
// back through the TXT importer's field reader, and a KML placemark through the KML reader;
// export paths keep their folder and extension.
// fuzz-sources: tools/fuzz/wchar16.cpp tours/export_text.cpp tours/tour_format.cpp tours/txt_reader.cpp tours/kml_reader.cpp tours/line_index.cpp tours/xml_parser.cpp geo/geo_distance.cpp
// fuzz-flags: -fshort-wchar
// fuzz-expat
#include <expat.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "tours/export_text.h"
#include "tours/kml_reader.h"
#include "tours/tour_format.h"
#include "tours/txt_reader.h"
#include "wchar16.h"

namespace {

// UTF-16 units, now and then one of the units the text rules treat apart.
std::wstring Units(FuzzedDataProvider &in, size_t most)
{
    // Holds the five characters XML marks up, both line-end units, a forbidden control, surrogate
    // halves, the two noncharacters and a two-byte letter. A full-range 16-bit draw would seldom
    // hit any of them.
    static const wchar_t kSpecial[] = {L'&', L'<', L'>', L'\'', L'"', L'\r', L'\n', L'\t', 0x01,
                                       0xD83D, 0xDE00, 0xDC00, 0xFFFE, 0xFFFF, 0xFFFD, 0x00E9};
    const size_t n = in.ConsumeIntegralInRange<size_t>(0, most);
    std::wstring s;
    // Input that runs out ends the text early, so the result can be shorter than n.
    for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
        const uint16_t u = in.ConsumeIntegral<uint16_t>();
        // Draws below 0x1000 index the table by remainder, about one in sixteen: 0x0009 gives
        // 0xD83D and a following 0x000A gives 0xDE00, a whole pair. Units under 0x1000 therefore
        // come only from the table, and a NUL never appears.
        s.push_back(u < 0x1000 ? kSpecial[u % (sizeof kSpecial / sizeof kSpecial[0])]
                               : static_cast<wchar_t>(u));
    }
    return s;
}

bool High(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Low(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// What a reader of the file gets back: pairs kept, halves as U+FFFD, forbidden characters
// gone, and line ends as an XML parser reports them (CR LF and a lone CR become LF).
std::wstring ReadBack(std::wstring_view s)
{
    std::wstring kept;
    for (size_t i = 0; i < s.size(); ++i) {
        const uint32_t c = static_cast<uint16_t>(s[i]);
        // A pair is copied as two units and the index skips its second half, so that half is not
        // judged again as a lone one. D83D D83D DE00 gives U+FFFD and then the pair.
        if (High(c) && i + 1 < s.size() && Low(static_cast<uint16_t>(s[i + 1]))) {
            kept.push_back(s[i]);
            kept.push_back(s[++i]);
        } else if (High(c) || Low(c)) {
            kept.push_back(static_cast<wchar_t>(0xFFFD));
        } else if (!((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF)) {
            kept.push_back(s[i]);
        }
    }
    // Line ends are folded only after the forbidden characters are gone. CR 0x01 LF first becomes
    // CR LF and then a single LF; in the other order it would give two.
    std::wstring out;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i] == L'\r') {
            out.push_back(L'\n');
            if (i + 1 < kept.size() && kept[i + 1] == L'\n')
                ++i;
        } else {
            out.push_back(kept[i]);
        }
    }
    return out;
}

// Strict UTF-8: shortest forms, no surrogates, nothing beyond U+10FFFF.
bool ValidUtf8(std::string_view s)
{
    for (size_t i = 0; i < s.size();) {
        const uint8_t b = static_cast<uint8_t>(s[i]);
        // The leading bits give the sequence length: 0xE2 >> 4 is 14, so three bytes. A
        // continuation byte in first place, or 0xF8 and above, gives 0 and is refused.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size())
            return false;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four.
        uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (size_t k = 1; k < n; ++k) {
            const uint8_t t = static_cast<uint8_t>(s[i + k]);
            if ((t & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (t & 0x3F);
        }
        // The smallest code point each length may carry, indexed by length. C0 80 decodes to 0,
        // below 0x80, and fails as an overlong form; ED A0 80 decodes to 0xD800 and fails as a
        // surrogate.
        static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

struct Collected {
    std::wstring text;
};

// Expat may deliver one run of text in several calls and does not terminate it, so each piece is
// appended by its length.
void XMLCALL CollectText(void *self, const XML_Char *text, int length)
{
    static_cast<Collected *>(self)->text.append(text, static_cast<size_t>(length));
}

// Parses a whole document; its character data goes to `text` when given.
bool WellFormed(const std::string &document, std::wstring *text = nullptr)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    FUZZ_CHECK(parser != nullptr);
    Collected collected;
    // The parser keeps a pointer to this local, which is valid because parsing ends and the parser
    // is freed before the function returns.
    XML_SetUserData(parser, &collected);
    XML_SetCharacterDataHandler(parser, &CollectText);
    // The last argument marks the end of the document, so an element left open counts as an error.
    const bool ok = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
    // The error code and line belong to the parser and have to be read before it is freed.
    if (!ok)
        std::fprintf(stderr, "XML error %d at line %lu: %s\n", static_cast<int>(XML_GetErrorCode(parser)),
                     static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)), document.c_str());
    XML_ParserFree(parser);
    if (text)
        *text = collected.text;
    return ok;
}

void CheckXmlText(const std::wstring &s)
{
    const std::string x = XmlText(s);
    FUZZ_CHECK(ValidUtf8(x));
    // A double quote is not refused here, as character data may hold one unescaped.
    FUZZ_CHECK(x.find_first_of("<>'") == std::string::npos);
    // Each ampersand has to open one of these four entities. A numeric reference would fail too,
    // so a CR reaches Expat raw and comes back as LF, which is what ReadBack expects.
    for (size_t at = x.find('&'); at != std::string::npos; at = x.find('&', at + 1)) {
        const std::string_view rest = std::string_view(x).substr(at);
        FUZZ_CHECK(rest.starts_with("&amp;") || rest.starts_with("&lt;") || rest.starts_with("&gt;") ||
                   rest.starts_with("&apos;"));
    }
    std::wstring back;
    // Character data is allowed only inside a root element, hence the r around the text.
    FUZZ_CHECK(WellFormed(std::string(kXmlDeclaration) + "<r>" + x + "</r>", &back));
    FUZZ_CHECK(back == ReadBack(s));
}

// "-?digits.dd" with the value `hundredths`; `decimals` digits after the point.
bool ReadsAs(const std::string &text, int64_t value, int decimals)
{
    size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    i += negative;
    int64_t whole = 0, fraction = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + (text[i++] - '0');
        ++digits;
    }
    if (digits == 0 || i >= text.size() || text[i++] != '.')
        return false;
    for (int k = 0; k < decimals; ++k) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        fraction = fraction * 10 + (text[i++] - '0');
    }
    if (i != text.size())
        return false;
    int64_t scale = 1;
    for (int k = 0; k < decimals; ++k)
        scale *= 10;
    // With two decimals "-12.34" gives 12 * 100 + 34 = 1234, negated to -1234.
    const int64_t magnitude = whole * scale + fraction;
    // The sign is compared separately because the whole part may be zero: "-0.05" must be -5, and
    // "-0.00" is refused for 0.
    return (negative ? -magnitude : magnitude) == value && (value < 0) == negative;
}

void CheckNumbers(FuzzedDataProvider &in)
{
    const int32_t altitude = in.ConsumeIntegral<int32_t>();
    FUZZ_CHECK(ReadsAs(FormatAltitude(altitude), altitude, 2));
    const uint32_t speed = in.ConsumeIntegral<uint32_t>();
    FUZZ_CHECK(ReadsAs(FormatSpeed(speed), speed, 1));
    // Speed counts tenths of km/h, so dividing by 36 gives metres per second: 360 is 10. The
    // tolerance is half a unit of the third decimal plus double rounding.
    FUZZ_CHECK(std::fabs(std::strtod(FormatSpeedMetres(speed).c_str(), nullptr) - speed / 36.0) <= 0.0005 + speed * 1e-15);

    const double degrees = UnitsToDegrees(in.ConsumeIntegral<int32_t>());
    const std::string d14 = FormatDegrees14(degrees), d7 = FormatDegrees7(degrees);
    // A point fifteen places from the end leaves exactly 14 digits after it, and the size test
    // requires something before it. The seven-digit form is checked the same way.
    FUZZ_CHECK(d14.size() > 15 && d14[d14.size() - 15] == '.');
    FUZZ_CHECK(d7.size() > 8 && d7[d7.size() - 8] == '.');
    // Half of the last digit is 0.5e-14, but doubles near 180 lie about 2.8e-14 apart, so a term
    // that grows with the value is added.
    FUZZ_CHECK(std::fabs(std::strtod(d14.c_str(), nullptr) - degrees) <= 0.51e-14 + std::fabs(degrees) * 1e-15);
    FUZZ_CHECK(std::fabs(std::strtod(d7.c_str(), nullptr) - degrees) <= 0.51e-7);
    // Any double, infinite and NaN included, is printed without harm.
    const double any = in.ConsumeFloatingPoint<double>();
    const std::string a14 = FormatDegrees14(any);
    if (std::isfinite(any))
        FUZZ_CHECK(std::fabs(std::strtod(a14.c_str(), nullptr) - any) <= 0.51e-14 + std::fabs(any) * 1e-15);

    // Times read back as the time written.
    const TourTime t = in.ConsumeIntegral<uint32_t>();
    int f[6] = {};
    char tail = 0;
    // The closing Z is read as a seventh conversion because sscanf does not report a mismatch in
    // literal text after its last conversion.
    FUZZ_CHECK(std::sscanf(GpxTimeText(t).c_str(), "%d-%d-%dT%d:%d:%d%c", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                           &tail) == 7 && tail == 'Z');
    FUZZ_CHECK(TourTimeFromCalendar(f[0], f[1], f[2], f[3], f[4], f[5]) == t);
    // This text runs hour, minute, day, month, year, so the targets are permuted to keep f in
    // calendar order. It has no seconds, and the time read back is the start of the minute: 125
    // becomes 120.
    FUZZ_CHECK(std::sscanf(KmlStampText(t).c_str(), "%d:%d %d/%d/%d", &f[3], &f[4], &f[2], &f[1], &f[0]) == 5);
    FUZZ_CHECK(TourTimeFromCalendar(f[0], f[1], f[2], f[3], f[4], 0) == t - t % 60);
    FUZZ_CHECK(std::sscanf(TxtDateTimeText(t).c_str(), "%d/%d/%d, %d:%d:%d", &f[0], &f[1], &f[2], &f[3], &f[4],
                           &f[5]) == 6);
    FUZZ_CHECK(TourTimeFromCalendar(f[0], f[1], f[2], f[3], f[4], f[5]) == t);
}

ExportTrackPoint TrackPoint(FuzzedDataProvider &in)
{
    ExportTrackPoint p;
    p.latitude = UnitsToDegrees(in.ConsumeIntegral<int32_t>());
    p.longitude = UnitsToDegrees(in.ConsumeIntegral<int32_t>());
    // The integer is drawn only when the altitude is present, so the choice also shifts which
    // input bytes later fields get.
    p.altitude = in.ConsumeBool() ? kNoAltitude : in.ConsumeIntegral<int32_t>();
    p.speed = in.ConsumeIntegral<uint32_t>();
    p.fixMode = in.ConsumeIntegralInRange<int>(-1, 4);
    p.satellites = in.ConsumeIntegral<uint8_t>();
    p.time = in.ConsumeBool() ? kNoPointTime : in.ConsumeIntegral<uint32_t>();
    return p;
}

void CheckTxtPoint(const ExportTrackPoint &p)
{
    const std::string line = TxtPoint(p);
    FUZZ_CHECK(line.starts_with("\r\n"));
    // The line carries its break in front, and those two characters are cut off before reading.
    const TxtLineFields f = ReadTxtLine(std::string_view(line).substr(2));
    FUZZ_CHECK(f.conversions == (p.time == kNoPointTime ? 7 : kTxtHasSecond));
    FUZZ_CHECK(std::fabs(f.latitude - p.latitude) <= 0.51e-7 && std::fabs(f.longitude - p.longitude) <= 0.51e-7);
    // The value is in hundredths and the tolerance grows with it: at 100.00 it is about 0.1 of a
    // hundredth, so a wrong last digit still fails. The marker for no altitude gets no exemption.
    FUZZ_CHECK(std::fabs(f.altitude * 100.0 - p.altitude) < 1e-3 * (1.0 + std::fabs(f.altitude)));
    FUZZ_CHECK(std::fabs(f.speed * 10.0 - p.speed) < 1e-3 * (1.0 + f.speed));
    if (p.time != kNoPointTime) {
        const TourCalendar c = TourTimeToCalendar(p.time);
        FUZZ_CHECK(f.year == c.year && f.month == c.month && f.day == c.day && f.hour == c.hour &&
                   f.minute == c.minute && f.second == c.second);
    }
    // The POI part that follows a waypoint's line stays within its last fields, with a time
    // or without one.
    const std::string withPoi = TxtPoint(p, true) + TxtPoiPart("Geocache", "Mill", "old");
    const TxtLineFields poi = ReadTxtLine(std::string_view(withPoi).substr(2));
    // A bare line without a time stops at 7 conversions, but here all 23 are required either way,
    // so the date columns must stay filled. Without a time they read as zeros.
    FUZZ_CHECK(poi.conversions == 23 && poi.symbol == "Geocache" && poi.name == "Mill");
    if (p.time == kNoPointTime)
        FUZZ_CHECK(poi.year == 0 && poi.month == 0 && poi.day == 0);
}

// The KML importer finds the placemark exactly where it was written.
struct PlacemarkSink : KmlSink {
    // The sink keeps nothing, since the check looks at the reader's own list of placemarks.
    KmlTextOffsets StoreTexts(std::wstring_view, std::wstring_view) override { return {}; }
    void StoreTourNote(std::wstring_view) override {}
    bool WritePoi(const KmlPlacemark &, uint32_t) override { return true; }
    void Progress(uint64_t) override {}
    TourTime Now() override { return 0; }
};

void CheckKmlReadBack(const std::string &kml, int32_t latitude, int32_t longitude, int32_t altitude)
{
    PlacemarkSink sink;
    KmlReader reader(sink);
    FUZZ_CHECK(reader.BeginPass(1));
    FUZZ_CHECK(reader.Feed(kml.data(), kml.size(), true));
    // The limits are pi/2 and pi times 1e8, as a coordinate unit is 1e-8 radian. Widening to 64
    // bits comes first because the absolute value of INT32_MIN does not fit in 32.
    const bool inRange = std::abs(static_cast<int64_t>(latitude)) <= 157079632 &&
                         std::abs(static_cast<int64_t>(longitude)) <= 314159265 &&
                         std::abs(static_cast<int64_t>(altitude)) < INT32_MAX - 100;
    // Values out of range must still be parsed without an error; only the comparison is left out.
    if (!inRange)
        return;
    FUZZ_CHECK(reader.Placemarks().size() == 1);
    const TourPointRecord &p = reader.Placemarks().front().point;
    // Equality is exact: a unit is about 5.7e-7 degrees, so the decimal text has to be fine enough
    // to round back to the same integer.
    FUZZ_CHECK(p.latitude == latitude);
    FUZZ_CHECK(p.longitude == longitude);
    // A point without altitude has a tuple of two values, which reads as none again.
    FUZZ_CHECK(p.altitude == altitude);
}

void CheckFiles(FuzzedDataProvider &in)
{
    ExportWaypoint w;
    // The raw integers are kept beside the degrees so that the KML read-back can compare without
    // rounding of its own.
    const int32_t latitude = in.ConsumeIntegral<int32_t>(), longitude = in.ConsumeIntegral<int32_t>();
    w.latitude = UnitsToDegrees(latitude);
    w.longitude = UnitsToDegrees(longitude);
    w.altitude = in.ConsumeBool() ? kNoAltitude : in.ConsumeIntegral<int32_t>();
    w.datemark = in.ConsumeBool();
    w.markTime = in.ConsumeIntegral<uint32_t>();
    w.markClock = in.ConsumeIntegral<uint32_t>();
    w.name = Units(in, 24);
    w.description = Units(in, 48);
    w.symbol = Units(in, 12);
    const std::wstring tour = Units(in, 16), note = Units(in, 16);
    const ExportTrackPoint p = TrackPoint(in);

    const char version = in.ConsumeBool() ? '1' : '0';
    // The pieces are joined in file order, each start matched by its end, because a piece alone is
    // not a document. Expat checks that tags nest and close, not that the GPX schema is met.
    const std::string gpx = GpxHead(version, tour, note) + GpxWaypoint(w) + GpxTrackStart(tour) + kGpxSegmentStart +
                            GpxTrackPoint(p, version, in.ConsumeBool()) + kGpxSegmentEnd + kGpxTrackEnd + kGpxTail;
    FUZZ_CHECK(WellFormed(gpx));
    const std::string kml = KmlHead(L"Halvern", tour, note) + KmlWaypoint(w) + KmlTrackStart(tour) +
                            KmlTrackPoint(p) + kKmlTrackEnd + kKmlTail;
    FUZZ_CHECK(WellFormed(kml));
    // The track is left out here, so the waypoint is the one placemark the reader should find.
    CheckKmlReadBack(KmlHead(L"Halvern", tour, note) + KmlWaypoint(w) + kKmlTail, latitude, longitude, w.altitude);
    FUZZ_CHECK(WellFormed(LocHead() + LocWaypoint(w) + kLocTail));
    CheckTxtPoint(p);
}

void CheckPaths(FuzzedDataProvider &in)
{
    const std::wstring folder = Units(in, 12), tour = Units(in, 20), other = Units(in, 12);
    const std::wstring path = ExportFilePath(folder, tour, L".GPX");
    FUZZ_CHECK(path.ends_with(L".GPX"));
    // The folder may be empty or hold any unit, and it must come through unchanged as the prefix.
    FUZZ_CHECK(path.starts_with(folder));
    const std::wstring tree = ExportTreeFolder(folder, other, tour);
    FUZZ_CHECK(tree.starts_with(folder));
    // The result may add at most one separator and the length of the tour to the folder: 5 and 8
    // units allow 14. The length of the other folder gives no extra room.
    FUZZ_CHECK(tree.size() <= folder.size() + 1 + tour.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // One draw picks the check, so the rest of the input feeds a single group. Changing the range
    // or the order of draws changes what a stored input exercises.
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
        CheckXmlText(Units(in, 512));
        break;
    case 1:
        CheckNumbers(in);
        break;
    case 2:
        CheckFiles(in);
        break;
    default:
        CheckPaths(in);
        break;
    }
    return 0;
}
