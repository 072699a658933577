/*
 * Turns the element events of an XML parser into finished waypoints. Bytes enter through Feed, or
 * through Buffer followed by Parse, and the static handlers pass the resulting events on to the
 * reader. Start raises a flag for the element and takes its attributes, Text appends to the fields
 * whose flag is up, and End lowers the flag. The closing waypoint tag sends the collected record
 * to the sink, inside the parse call, and empties it for the next one.
 */
#include "tours/loc_reader.h"

#include <algorithm>

#include <expat.h>

#include <cstring>
#include <string_view>

#include "tours/import_units.h"
#include "tours/txt_reader.h"

namespace {

// Pi / 180 divided by the unit of 1e-8 rad: 47.5 degrees become about 82903139.47 units, and 180
// degrees about 314159265.36, which still fits an int32_t.
constexpr double kUnitsPerDegree = 1745329.2519943295;

// An attribute value read as "%lf" reads it; the value stays as it was when no number
// starts there.
void ReadDegrees(const wchar_t *text, double &units)
{
    std::string narrow;
    // Non-ASCII characters become 0x7f, which is no part of a number, rather than being cut down
    // to a byte that might look like a digit.
    for (const wchar_t *p = text; *p && narrow.size() < 512; ++p)
        narrow.push_back(*p < 0x80 ? static_cast<char>(*p) : '\x7f');
    double degrees = 0.0;
    if (ScanDecimal(narrow, degrees) > 0)
        units = degrees * kUnitsPerDegree;
}

// Expat passes names and values alternately, ended by a null, hence the step of two. The result
// points into the parser's array and holds only during the callback.
const wchar_t *Attribute(const wchar_t **attributes, std::wstring_view name)
{
    for (const wchar_t **a = attributes; a && a[0]; a += 2)
        if (name == a[0])
            return a[1];
    return nullptr;
}

}  // namespace

struct LocHandlers {
    static void XMLCALL Start(void *self, const XML_Char *element, const XML_Char **attributes)
    {
        static_cast<LocReader *>(self)->Start(element, attributes);
    }
    static void XMLCALL End(void *self, const XML_Char *element)
    {
        static_cast<LocReader *>(self)->End(element);
    }
    static void XMLCALL Text(void *self, const XML_Char *text, int length)
    {
        static_cast<LocReader *>(self)->Text(text, length);
    }
};

LocReader::LocReader(LocWaypointSink &sink) : sink_(sink)
{
    // The parser keeps this address for its callbacks, so the reader must stay where it was built.
    parser_.Create(this, &LocHandlers::Start, &LocHandlers::End, &LocHandlers::Text);
}

LocReader::~LocReader() = default;

void *LocReader::Buffer(int bytes)
{
    return parser_.Buffer(bytes);
}

bool LocReader::Parse(int bytes, bool final)
{
    return parser_.Parse(bytes, final);
}

bool LocReader::Feed(const void *data, int bytes, bool final)
{
    return parser_.Feed(data, static_cast<size_t>(std::max(bytes, 0)), final);
}

uint64_t LocReader::ByteIndex() const
{
    const int64_t index = parser_.ByteIndex();
    return index > 0 ? static_cast<uint64_t>(index) : 0;
}

std::wstring LocReader::ErrorText() const
{
    if (!parser_)
        return L"no parser";
    const XmlParseError e = parser_.Error();
    return e.text + L" (line " + std::to_wstring(e.line) + L", column " + std::to_wstring(e.column) + L")";
}

void LocReader::Start(std::wstring_view element, const wchar_t **attributes)
{
    if (element == L"waypoint") {
        inWaypoint_ = true;
    } else if (element == L"type") {
        // Tested before the waypoint check, so a type is taken outside a waypoint too. Clearing
        // removes the default "!", so an empty element leaves an empty type.
        takeType_ = true;
        current_.type.clear();
    } else if (!inWaypoint_) {
        return;
    } else if (element == L"name") {
        takeName_ = true;
        current_.name.clear();
        // Only an id written as the first attribute counts.
        if (attributes && attributes[0] && std::wstring_view(attributes[0]) == L"id") {
            // Put in front, so the id leads even when the link came first; DropIdSameAsName relies
            // on that.
            current_.description.insert(0, attributes[1]);
            id_ = attributes[1];
        }
    } else if (element == L"link") {
        takeLink_ = true;
        if (const wchar_t *text = Attribute(attributes, L"text")) {
            if (!current_.description.empty())
                current_.description += L"\r\n";
            current_.description += text;
        }
    } else if (element == L"coord") {
        if (const wchar_t *lat = Attribute(attributes, L"lat"))
            ReadDegrees(lat, current_.latitude);
        if (const wchar_t *lon = Attribute(attributes, L"lon"))
            ReadDegrees(lon, current_.longitude);
    }
}

void LocReader::End(std::wstring_view element)
{
    if (element == L"type") {
        takeType_ = false;
    } else if (element == L"name") {
        takeName_ = false;
    } else if (element == L"link") {
        takeLink_ = false;
    } else if (element == L"waypoint") {
        inWaypoint_ = false;
        // Only here is the name complete, since its text arrives after the id attribute.
        DropIdSameAsName();
        sink_.Waypoint(current_);
        current_ = LocWaypoint{};
        id_.clear();
    }
}

// An id that only repeats the name (as our export writes it) tells nothing: it leaves the
// description, with the line break that parted it from the link.
void LocReader::DropIdSameAsName()
{
    std::wstring &d = current_.description;
    if (id_.empty() || id_ != current_.name || d.compare(0, id_.size(), id_) != 0)
        return;
    // With id and name both "GC1", the description "GC1\r\nSite" becomes "Site".
    d.erase(0, id_.size());
    if (d.compare(0, 2, L"\r\n") == 0)
        d.erase(0, 2);
}

void LocReader::Text(const wchar_t *text, int length)
{
    if (length <= 0)
        return;
    // Expat may split one text over several calls, so the fields are appended to, never assigned.
    std::wstring_view chunk(text, static_cast<size_t>(length));
    // Chunks that start with a control character (the line feeds between elements) are no
    // part of a name or a type.
    if (takeName_ && chunk[0] >= 20)
        current_.name.append(chunk);
    if (takeType_ && chunk[0] >= 20)
        current_.type.append(chunk);
    if (takeLink_)
        AppendTextWithLineEnds(current_.description, chunk);
}

TourPointRecord LocPointRecord(const LocWaypoint &waypoint, TourTime time)
{
    TourPointRecord record;
    record.longitude = RoundToInt32(waypoint.longitude);
    record.latitude = RoundToInt32(waypoint.latitude);
    record.altitude = kNoAltitude;
    record.speedFixSats = 3u << 16;
    record.time = time;
    return record;
}
