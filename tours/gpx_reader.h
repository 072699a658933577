// Reading GPX 1.0/1.1 files (with the groundspeak geocache extension) into waypoints.
//
// Pure code: the reader runs Expat over the bytes it is fed and hands every finished
// waypoint and the file's own description to a sink; writing them is the importer's job.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <expat.h>

#include "tours/xml_parser.h"

#include "tours/import_units.h"
#include "tours/tour_types.h"

// 1e-8 rad per degree.
constexpr double kGpxUnitsPerDegree = kImportUnitsPerDegree;

// The symbol of a waypoint that the program wrote for a time mark; with a time it is read
// back as a time mark at that time.
constexpr const wchar_t *kGpxTimeStampSymbol = L"TimeStamp";

struct GpxWaypoint {
    double latitude = 0.0;   // 1e-8 rad
    double longitude = 0.0;  // 1e-8 rad
    double elevation = 0.0;  // metres
    bool hasElevation = false;  // without an ele the point has no altitude
    double speed = 0.0;      // km/h
    TourTime time = 0;
    bool hasTime = false;    // the waypoint's own time element was read
    uint8_t satellites = 0;
    std::wstring name;
    std::wstring symbol;
    std::wstring description;  // description or long description, then the hints
};

class GpxSink {
public:
    virtual ~GpxSink() = default;
    // A waypoint has ended.
    virtual void Waypoint(const GpxWaypoint &waypoint) = 0;
    // The same for a sink that keeps the texts: it may take the name, symbol and description
    // strings (swap them), since the reader clears them for the next waypoint.
    virtual void TakeWaypoint(GpxWaypoint &waypoint) { Waypoint(waypoint); }
    // A desc outside any route, track or waypoint: the description of the file itself.
    virtual void FileDescription(const std::wstring &text) = 0;
};

using GpxError = XmlParseError;

class GpxReader {
public:
    // startTime is the time of waypoints that come before any time element.
    GpxReader(GpxSink &sink, TourTime startTime);
    ~GpxReader();
    GpxReader(const GpxReader &) = delete;
    GpxReader &operator=(const GpxReader &) = delete;

    // The parser the file is fed to.
    XmlParser &Parser() { return parser_; }

    // A buffer of the parser for the next `bytes` (null when out of memory); fill it and
    // call Parse with the count filled.
    void *Buffer(int bytes);
    bool Parse(int bytes, bool final);
    // Copies and parses the bytes.
    bool Feed(std::string_view bytes, bool final);

    // Where and why parsing stopped.
    GpxError Error() const;
    // Offset in the input of the event being handled (inside a sink call: the end of the
    // waypoint that is being handed over).
    int64_t ByteIndex() const;

private:
    static void XMLCALL OnStart(void *self, const XML_Char *name, const XML_Char **attributes);
    static void XMLCALL OnEnd(void *self, const XML_Char *name);
    static void XMLCALL OnText(void *self, const XML_Char *text, int length);
    void Start(const XML_Char *name, const XML_Char **attributes);
    void End(const XML_Char *name);
    void Text(const XML_Char *text, size_t length);
    void ReadPosition(const XML_Char **attributes);
    void ResetPoint();
    void WriteWaypoint();

    XmlParser parser_;
    GpxSink &sink_;

    // Track and route points are not written, so only the nesting that decides where a
    // desc belongs is kept of them.
    bool inGpx_ = false, inTrk_ = false, inRte_ = false, inWpt_ = false;
    bool inCache_ = false, cacheNameTaken_ = false;
    bool takeName_ = false, takeSym_ = false, takeDesc_ = false, takeHints_ = false;
    bool hintsStarted_ = false;
    bool takeTime_ = false, takeSat_ = false, takeEle_ = false, takeSpeed_ = false;
    // An element that begins a text replaces the buffer's text with its own, once its
    // first character data arrives (an empty element leaves the earlier text).
    bool replaceName_ = false, replaceSymbol_ = false, replaceDescription_ = false;

    GpxWaypoint point_;
    // Text of the ele, speed, time or sat element being read: Expat may split it anywhere.
    std::wstring valueText_;
};

// ---- values of GPX texts (as the C formats "%lf", "%d" and "%d-%d-%dT%d:%d:%d" read
// them: blanks before a number are skipped, what follows it is ignored) ------------

bool ScanGpxDouble(std::wstring_view text, double &value);
bool ScanGpxInt(std::wstring_view text, int64_t &value);
// Date and time as written, without time-zone conversion; false when the text does not
// match or names a time a TourTime cannot hold.
bool ScanGpxTime(std::wstring_view text, TourTime &time);

// The point record of a waypoint: positions and altitude (cm) rounded to the nearest unit
// (no ele: no altitude), speed (0.1 km/h) truncated toward zero, values beyond the record's
// words held at their limits.
TourPointRecord GpxPointRecord(const GpxWaypoint &waypoint);
