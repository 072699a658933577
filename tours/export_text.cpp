/*
 * Turns the values of a tour into the text of a GPX, KML, LOC or TXT export, piece by piece, and
 * returns each piece as a string without touching a file. The caller writes the pieces in order:
 * the head first, then waypoints and track points, with the closing tags of whatever a head or
 * track start left open. Wide text for the XML formats passes through XmlText, which escapes it
 * and makes it UTF-8, while the TXT functions take narrow text and only keep it on one line. Two
 * path functions at the end work out where an exported file belongs. No state is kept between
 * calls.
 */
#include "tours/export_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tours/tour_format.h"

namespace {

// Tries a buffer on the stack first, and formats a second time on the heap only when the result is
// too long for it. A formatting error gives an empty string.
std::string Format(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so the second pass needs a copy taken before it. Both ways
    // out below have to end that copy.
    va_list copy;
    va_copy(copy, args);
    char small[128];
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string out;
    if (n < 0) {
        va_end(copy);
        return out;
    }
    // n counts the characters without the closing null, so 127 still fit here and 128 take the
    // other branch, where the buffer gets one byte more than n.
    if (static_cast<size_t>(n) < sizeof small) {
        out.assign(small, static_cast<size_t>(n));
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        out.assign(big.data(), static_cast<size_t>(n));
    }
    va_end(copy);
    return out;
}

// Appends one code point as one to four bytes: 0xE9 becomes C3 A9, 0x20AC becomes E2 82 AC. The
// range is not checked, so surrogates must be joined or replaced before the call, as XmlText does.
void PutUtf8(std::string &out, uint32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool IsHighSurrogate(uint32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(uint32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Characters that no XML 1.0 document may contain.
bool ForbiddenInXml(uint32_t c)
{
    return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF;
}

// Element content as an attribute value in double quotes: the quote, and the white space an
// XML parser would turn into blanks there, as character references.
std::string AttributeText(std::string_view content)
{
    // The content must have been through XmlText already. An ampersand is left alone here, because
    // escaping it again would turn "&amp;" into "&amp;amp;".
    std::string out;
    for (char c : content) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

// Only the text is escaped. The opening and closing parts go out as they are, so they must be
// finished markup and never user text.
std::string Line(const char *open, std::wstring_view text, const char *close)
{
    std::string out(open);
    out += XmlText(text);
    out += close;
    return out;
}

}  // namespace

std::string XmlText(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = static_cast<uint16_t>(text[i]);
        // The length is tested before the next unit is read, so a high surrogate at the very end
        // falls through to the replacement below.
        if (IsHighSurrogate(c) && i + 1 < text.size() &&
            IsLowSurrogate(static_cast<uint16_t>(text[i + 1]))) {
            const uint32_t low = static_cast<uint16_t>(text[++i]);
            // Each half carries ten bits. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600. The ++i above has already stepped over the low half.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            c = 0xFFFD;  // half a pair stands for no character
        }
        // The double quote stays as it is, which is fine in element content; a value meant for an
        // attribute also needs AttributeText. Characters XML forbids are dropped without a
        // substitute, since even a character reference to them would make the document ill-formed.
        switch (c) {
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            if (!ForbiddenInXml(c))
                PutUtf8(out, c);
        }
    }
    return out;
}

// The division is done in double, so fractions of a degree survive: 872665 units come out as about
// 0.5.
double UnitsToDegrees(int32_t units)
{
    return units / 1745329.2519943295;
}

// Centimetres to metres with two decimals, in integers only: 54540 gives "545.40" and -50 gives
// "-0.50". kNoAltitude is not treated specially, so a caller that wants it left out has to test
// for it first.
std::string FormatAltitude(int32_t centimetres)
{
    // Sign and magnitude apart: "%d" of a whole part of 0 would drop the sign of -50.
    const int64_t a = centimetres;
    const int64_t magnitude = a < 0 ? -a : a;  // also for the lowest value
    return Format("%s%d.%2.2d", a < 0 ? "-" : "", static_cast<int>(magnitude / 100),
                  static_cast<int>(magnitude % 100));
}

// The speed comes in tenths of a km/h, so 123 gives "12.3".
std::string FormatSpeed(uint32_t tenthsKmh)
{
    return Format("%lu.%1.1lu", static_cast<unsigned long>(tenthsKmh / 10),
                  static_cast<unsigned long>(tenthsKmh % 10));
}

// Tenths of a km/h to metres per second: dividing by 10 and by 3.6 is dividing by 36, so 360 gives
// "10.000".
std::string FormatSpeedMetres(uint32_t tenthsKmh)
{
    return Format("%.3f", tenthsKmh / 36.0);
}

// The decimal sign of "%f" follows the numeric locale of the C library. It has to remain a point,
// because KML and TXT use the comma to separate values.
std::string FormatDegrees14(double degrees)
{
    return Format("%.14f", degrees);
}

std::string FormatDegrees7(double degrees)
{
    return Format("%.7f", degrees);
}

// The closing Z declares the time as UTC, so the calendar fields must be UTC.
std::string GpxTimeText(TourTime time)
{
    const TourCalendar c = TourTimeToCalendar(time);
    return Format("%d-%2.2d-%2.2dT%2.2d:%2.2d:%2.2dZ", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
}

// A label for people, not a time for a parser: the hour, day and month are not padded, as in "9:05
// 3/7/2024", with the day before the month.
std::string KmlStampText(TourTime time)
{
    const TourCalendar c = TourTimeToCalendar(time);
    return Format("%d:%2.2d %d/%d/%d", c.hour, c.minute, c.day, c.month, c.year);
}

// The comma makes date and time two fields of the TXT line, as in "2024/07/03, 09:05:07".
std::string TxtDateTimeText(TourTime time)
{
    const TourCalendar c = TourTimeToCalendar(time);
    return Format("%4.4d/%2.2d/%2.2d, %2.2d:%2.2d:%2.2d", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
}

// ---- GPX --------------------------------------------------------------------------

std::string GpxHead(char versionChar, std::wstring_view tourName, std::wstring_view note)
{
    // The version digit ends the namespace and also picks the layout below: '0' gives GPX 1.0,
    // anything else the 1.1 form. It is written unchecked, so only '0' and '1' make a valid head.
    const std::string ns = std::string("http://www.topografix.com/GPX/1/") + versionChar;
    std::string out = kXmlDeclaration;
    out += "\r\n<gpx version=\"1.";
    out += versionChar;
    out += "\" creator=\"";
    out += kProductFamily;
    out += ' ';
    out += kProductAddress;
    out += "\" xmlns=\"" + ns + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    out += " xsi:schemaLocation=\"" + ns + ' ' + ns + "/gpx.xsd\">\r\n";
    if (versionChar == '0') {
        out += Line("\t<name>", tourName, "</name>\r\n");
        out += Line("\t<desc>", note, "</desc>\r\n");
    } else {
        // GPX 1.1 has no name or desc of its own under gpx: readers look in metadata.
        out += "\t<metadata>\r\n";
        out += Line("\t\t<name>", tourName, "</name>\r\n");
        out += Line("\t\t<desc>", note, "</desc>\r\n");
        out += "\t</metadata>\r\n";
    }
    // The gpx element is still open here; its closing tag belongs after the last waypoint and
    // track.
    return out;
}

std::string GpxWaypoint(const ExportWaypoint &w)
{
    std::string out = "\t<wpt lat=\"" + FormatDegrees14(w.latitude) + "\" lon=\"" +
                      FormatDegrees14(w.longitude) + "\">\r\n";
    if (w.altitude != kNoAltitude)
        out += "\t\t<ele>" + FormatAltitude(w.altitude) + "</ele>\r\n";
    if (w.datemark)
        out += "\t\t<time>" + GpxTimeText(w.markTime) + "</time>\r\n";
    // GPX fixes the order: name and desc before sym.
    if (!w.name.empty())
        out += Line("\t\t<name>", w.name, "</name>\r\n");
    if (!w.description.empty())
        out += Line("\t\t<desc>", w.description, "</desc>\r\n");
    // A time mark always gets the TimeStamp symbol, even if the waypoint has a symbol of its own.
    if (w.datemark)
        out += "\t\t<sym>TimeStamp</sym>\r\n";
    else if (!w.symbol.empty())
        out += Line("\t\t<sym>", w.symbol, "</sym>\r\n");
    out += "\t</wpt>\r\n";
    return out;
}

// Opens the track but no segment. GPX allows track points only inside a trkseg, so one has to be
// opened before the first GpxTrackPoint.
std::string GpxTrackStart(std::wstring_view tourName)
{
    return "\t<trk>\r\n" + Line("\t\t<name>", tourName, "</name>\r\n");
}

namespace {
// The fix values GPX defines for our modes; none for modes it has no word for.
const char *GpxFixText(int fixMode)
{
    switch (fixMode) {
    case 1: return "none";
    case 2: return "2d";
    case 3: return "3d";
    default: return nullptr;
    }
}
}  // namespace

std::string GpxTrackPoint(const ExportTrackPoint &p, char versionChar, bool speedTag)
{
    std::string out = "\t\t\t<trkpt lat=\"" + FormatDegrees14(p.latitude) + "\" lon=\"" +
                      FormatDegrees14(p.longitude) + "\">\r\n";
    if (p.altitude != kNoAltitude)
        out += "\t\t\t\t<ele>" + FormatAltitude(p.altitude) + "</ele>\r\n";
    // A point without a time gets no time element rather than a date in 2116.
    if (p.time != kNoPointTime)
        out += "\t\t\t\t<time>" + GpxTimeText(p.time) + "</time>\r\n";
    // GPX 1.0 has a speed element of its own, after time and before fix.
    if (speedTag && versionChar == '0')
        out += "\t\t\t\t<speed>" + FormatSpeedMetres(p.speed) + "</speed>\r\n";
    if (const char *fix = GpxFixText(p.fixMode))
        out += std::string("\t\t\t\t<fix>") + fix + "</fix>\r\n";
    out += Format("\t\t\t\t<sat>%d</sat>\r\n", p.satellites);
    // GPX 1.1 has no speed element for a track point, so the speed goes into extensions, which the
    // schema wants last. The prefix is declared on the element itself, so the head need not know
    // of it.
    if (speedTag && versionChar != '0')
        out += std::string("\t\t\t\t<extensions><gpxtpx:TrackPointExtension xmlns:gpxtpx=\"") +
               kGpxSpeedNamespace + "\"><gpxtpx:speed>" + FormatSpeedMetres(p.speed) +
               "</gpxtpx:speed></gpxtpx:TrackPointExtension></extensions>\r\n";
    out += "\t\t\t</trkpt>\r\n";
    return out;
}

// ---- KML --------------------------------------------------------------------------

std::string KmlHead(std::wstring_view productName, std::wstring_view tourName,
                    std::wstring_view note)
{
    std::string out = kXmlDeclaration;
    out += "\r\n<kml xmlns=\"http://earth.google.com/kml/2.1\">\r\n";
    out += "<Document>\r\n";
    out += Line("\t<name>", productName, "</name>\r\n");
    out += std::string("\t<description>") + kProductAddress + "</description>\r\n";
    out += "\t<Style id=\"khStyle6482009246512\">\r\n"
           "\t\t<IconStyle id=\"khIconStyle650\">\r\n"
           "\t\t\t<Border id=\"khBorder651\">\r\n"
           "\t\t\t</Border>\r\n"
           "\t\t\t<Icon>\r\n"
           "\t\t\t</Icon>\r\n"
           "\t\t</IconStyle>\r\n"
           "\t\t<LineStyle id=\"khLineStyle653\">\r\n"
           "\t\t\t<antialias>0</antialias>\r\n"
           "\t\t</LineStyle>\r\n"
           "\t\t<PolyStyle id=\"khPolyStyle654\">\r\n"
           "\t\t\t<fill>0</fill>\r\n"
           "\t\t\t<outline>0</outline>\r\n"
           "\t\t</PolyStyle>\r\n"
           "\t</Style>\r\n";
    for (const char *id : {"tour20960457", "tutorial20960456"}) {
        out += std::string("\t<Style id=\"") + id + "\">\r\n";
        out += "\t\t<IconStyle>\r\n"
               "\t\t\t<Icon>\r\n"
               "\t\t\t</Icon>\r\n"
               "\t\t</IconStyle>\r\n"
               "\t</Style>\r\n";
    }
    // The kml, Document and Folder elements stay open for the placemarks and must be closed in
    // reverse order after them.
    out += "\t<Folder>\r\n";
    out += Line("\t\t<name>", tourName, "</name>\r\n");
    out += Line("\t\t<description>", note, "</description>\r\n");
    out += "\t\t<visibility>0</visibility>\r\n";
    return out;
}

namespace {
// KML separates tuples by white space, so a tuple has none inside: a blank after a comma
// would make every value a tuple of its own, and readers would find no position at all.
// A point without altitude has a tuple of two values (readers take 0 or none, not -1000 m).
std::string KmlCoordinates(double longitude, double latitude, int32_t altitude)
{
    // KML puts longitude first, the reverse of the GPX and LOC attributes, and the parameters
    // follow that order. Swapping them would compile and misplace the point.
    std::string out = "\t\t\t\t" + FormatDegrees14(longitude) + "," + FormatDegrees14(latitude);
    if (altitude != kNoAltitude)
        out += "," + FormatAltitude(altitude);
    return out + "\r\n";
}
}  // namespace

std::string KmlWaypoint(const ExportWaypoint &w)
{
    std::string out = "\t\t<Placemark>\r\n";
    // One name per placemark: a time mark's own name, else its time.
    if (!w.name.empty())
        out += Line("\t\t\t<name>", w.name, "</name>\r\n");
    else if (w.datemark)
        out += "\t\t\t<name>TimeStamp: " + KmlStampText(w.markClock) + "</name>\r\n";
    if (!w.description.empty())
        out += Line("\t\t\t<description>", w.description, "</description>\r\n");
    // A time mark gets no style, even when it has a symbol.
    if (!w.datemark && !w.symbol.empty())
        out += Line("\t\t\t<styleUrl>", w.symbol, "</styleUrl>\r\n");
    out += "\t\t\t<Point>\r\n\t\t\t\t<coordinates>\r\n";
    out += KmlCoordinates(w.longitude, w.latitude, w.altitude);
    out += "\t\t\t\t</coordinates>\r\n\t\t\t</Point>\r\n\t\t</Placemark>\r\n";
    return out;
}

// Leaves the coordinates element open so that KmlTrackPoint can add one tuple per point.
// Coordinates, LineString and Placemark have to be closed after the last one.
std::string KmlTrackStart(std::wstring_view tourName)
{
    return "\t\t<Placemark>\r\n" + Line("\t\t\t<name>", tourName, "</name>\r\n") +
           "\t\t\t<LineString>\r\n\t\t\t\t<coordinates>\r\n";
}

std::string KmlTrackPoint(const ExportTrackPoint &p)
{
    return KmlCoordinates(p.longitude, p.latitude, p.altitude);
}

// ---- LOC --------------------------------------------------------------------------

std::string LocHead()
{
    return std::string(kXmlDeclaration) + "<loc version=\"1.0\" src=\"" + kProductAddress +
           "\">\r\n";
}

std::string LocWaypoint(const ExportWaypoint &w)
{
    std::string out = "\t<waypoint>\r\n";
    out += "\t\t<coord lat=\"" + FormatDegrees14(w.latitude) + "\" lon=\"" +
           FormatDegrees14(w.longitude) + "\"/>\r\n";
    // Readers take the id for the waypoint's name: it carries the name as well.
    if (!w.name.empty()) {
        // Escaped once and used twice. For the name A "B" & C the content keeps its quotes, while
        // the id gets &quot; in their place; both carry &amp;.
        const std::string name = XmlText(w.name);
        out += "\t\t<name id=\"" + AttributeText(name) + "\">" + name + "</name>\r\n";
    }
    if (!w.description.empty())
        out += Line("\t\t<link text =\"Cache Details\">", w.description, "</link>\r\n");
    if (!w.datemark && !w.symbol.empty())
        out += Line("\t\t<type>", w.symbol, "</type>\r\n");
    out += "\t</waypoint>\r\n";
    return out;
}

// ---- TXT --------------------------------------------------------------------------

namespace {
// A text on one line of the file: a line break inside it would start a line of its own,
// which a reader takes for a point of its own.
void PutOnOneLine(std::string &out, std::string_view text)
{
    // Each character is replaced singly, so a CR LF pair becomes two blanks.
    for (char c : text)
        out.push_back(c == '\r' || c == '\n' ? ' ' : c);
}
}  // namespace

std::string TxtHead(std::string_view tourName, std::string_view dateText)
{
    std::string out = "# Exported Tour\r\n# Name: ";
    PutOnOneLine(out, tourName);
    out += "\r\n# Date: ";
    PutOnOneLine(out, dateText);
    out += "\r\n\r\n";
    return out;
}

// The line break comes before the point, not after it, so that TxtPoiPart can be appended to the
// same line.
std::string TxtPoint(const ExportTrackPoint &p, bool waypoint)
{
    std::string out = "\r\n" + FormatDegrees7(p.latitude) + ", " + FormatDegrees7(p.longitude) +
                      ", " + FormatAltitude(p.altitude) + ", " + FormatSpeed(p.speed);
    // A waypoint without a time gets the placeholder, so that the texts after it do not slide into
    // the place of the date. A track point has nothing following and simply ends earlier.
    if (p.time != kNoPointTime)
        out += ", " + TxtDateTimeText(p.time);
    else if (waypoint)
        out += std::string(", ") + kTxtNoDateTime;
    return out;
}

// An empty part is left out together with its comma, so the parts after it move up.
std::string TxtPoiPart(std::string_view symbol, std::string_view name, std::string_view description)
{
    std::string out;
    for (std::string_view part : {symbol, name, description}) {
        if (part.empty())
            continue;
        out += ", ";
        PutOnOneLine(out, part);
    }
    return out;
}

// ---- file names -------------------------------------------------------------------

namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// Folds only A to Z; other letters, such as umlauts, match only in the same case.
wchar_t Lower(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// Joins a folder and what follows it with one separator.
std::wstring Join(std::wstring_view folder, std::wstring_view rest)
{
    // An empty folder adds no separator and leaves the rest untouched. Otherwise "D:\out" and
    // "\Alps\" meet as "D:\out\Alps\", as only one leading separator is taken off.
    std::wstring out(folder);
    if (!out.empty() && !IsSeparator(out.back()))
        out += L'\\';
    if (!out.empty() && !rest.empty() && IsSeparator(rest.front()))
        rest.remove_prefix(1);
    out += rest;
    return out;
}

}  // namespace

std::wstring ExportFilePath(std::wstring_view folder, std::wstring_view tourPath,
                            std::wstring_view extension)
{
    // The name starts after the last separator or drive colon, so "C:walk.tour" works too.
    size_t start = 0;
    for (size_t i = 0; i < tourPath.size(); ++i)
        if (IsSeparator(tourPath[i]) || tourPath[i] == L':')
            start = i + 1;
    std::wstring_view name = tourPath.substr(start);
    // Searched in the name alone, so a dot in a folder does not count. Only the last one cuts:
    // "My.Walk.tour" with ".gpx" becomes "My.Walk.gpx". The extension must bring its own dot.
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring_view::npos)
        name = name.substr(0, dot);
    return Join(folder, std::wstring(name) + std::wstring(extension));
}

// Mirrors the tour's subfolder under the target. With the roots "D:\out" and "C:\Tours", the path
// "c:\tours\Alps\day1.tour" shares 8 characters, leaving "\Alps\day1.tour"; cutting after the last
// separator gives "D:\out\Alps\". A tour directly in the source root gives "D:\out\". The folder
// is only named here, not created.
std::wstring ExportTreeFolder(std::wstring_view targetRoot, std::wstring_view sourceRoot,
                              std::wstring_view tourPath)
{
    size_t common = 0;
    while (common < tourPath.size() && common < sourceRoot.size() &&
           Lower(tourPath[common]) == Lower(sourceRoot[common]))
        ++common;
    std::wstring_view rest = tourPath.substr(common);
    size_t cut = 0;
    for (size_t i = 0; i < rest.size(); ++i)
        if (IsSeparator(rest[i]))
            cut = i + 1;
    return Join(targetRoot, rest.substr(0, cut));
}
