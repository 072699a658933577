// Reading LOC files (loc, waypoint, name, coord, type and link elements) with Expat: each
// waypoint element becomes one LocWaypoint handed to a sink. Pure code: no windows.h, no
// file access; the caller feeds the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tours/tour_types.h"
#include "tours/xml_parser.h"


struct LocWaypoint {
    double latitude = 0.0;   // 1e-8 rad
    double longitude = 0.0;  // 1e-8 rad
    std::wstring type = L"!";
    std::wstring name;
    // The name's id (unless it is the name itself), the link's text attribute and the
    // link's content, in that order.
    std::wstring description;
};

class LocWaypointSink {
public:
    virtual ~LocWaypointSink() = default;
    virtual void Waypoint(const LocWaypoint &waypoint) = 0;
};

class LocReader {
public:
    explicit LocReader(LocWaypointSink &sink);
    ~LocReader();
    LocReader(const LocReader &) = delete;
    LocReader &operator=(const LocReader &) = delete;

    // The parser the file is fed to.
    XmlParser &Parser() { return parser_; }

    // False when the parser could not be made.
    bool Valid() const { return static_cast<bool>(parser_); }

    // The parser's own buffer for the next `bytes` (null when it cannot be had); Parse then
    // reads the `bytes` written into it, `final` with the last ones. False on an XML error.
    void *Buffer(int bytes);
    bool Parse(int bytes, bool final);
    // Copies the bytes into the parser's buffer and parses them.
    bool Feed(const void *data, int bytes, bool final);

    // Bytes of the input the parser has handled, for the progress bar.
    uint64_t ByteIndex() const;
    // The error of the last Parse, for diagnostics.
    std::wstring ErrorText() const;

private:
    friend struct LocHandlers;
    void Start(std::wstring_view element, const wchar_t **attributes);
    void End(std::wstring_view element);
    void Text(const wchar_t *text, int length);
    void DropIdSameAsName();

    LocWaypointSink &sink_;
    XmlParser parser_;
    bool inWaypoint_ = false;
    bool takeType_ = false;
    bool takeName_ = false;
    bool takeLink_ = false;
    LocWaypoint current_;
    std::wstring id_;  // the id the description starts with
};

// The point record of a waypoint: the position rounded to the nearest unit, no altitude
// (LOC has none), no speed, fix mode 3, the given time (LOC files carry none).
TourPointRecord LocPointRecord(const LocWaypoint &waypoint, TourTime time);
