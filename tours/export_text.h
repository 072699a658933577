// Texts of the tour export files: XML text, number formats and the lines of every element.
// Pure code: no windows.h, so that it also builds natively. The file writers that use these
// are in tours/tour_export.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tours/tour_types.h"

// ---- text and numbers -------------------------------------------------------------

// UTF-16 text as UTF-8 element content: "&", "'", "<" and ">" become entity references
// (the double quote stays). A surrogate pair becomes one 4-byte sequence; a lone surrogate
// becomes U+FFFD; characters that XML 1.0 forbids (controls other than tab, line feed and
// carriage return, U+FFFE and U+FFFF) are dropped.
std::string XmlText(std::wstring_view text);

// A position value of a tour file (1e-8 rad) in degrees.
double UnitsToDegrees(int32_t units);

// Altitude in centimetres as metres with two decimals: -1250 -> "-12.50", 123456 ->
// "1234.56". The sign is written also when the metres are 0 (-50 -> "-0.50").
std::string FormatAltitude(int32_t centimetres);
// Speed in 0.1 km/h as "%d.%1.1d".
std::string FormatSpeed(uint32_t tenthsKmh);
// Speed in 0.1 km/h as metres per second with three decimals (123 -> "3.417"): GPX speeds
// are metres per second.
std::string FormatSpeedMetres(uint32_t tenthsKmh);
// Degrees with 14 and with 7 decimals ("%.14f", "%.7f").
std::string FormatDegrees14(double degrees);
std::string FormatDegrees7(double degrees);

// Times of the export files from a TourTime. The "Z" of GPX says UTC: the writers hand in
// UTC times (see the time rule in tours/tour_types.h).
std::string GpxTimeText(TourTime time);       // 2026-12-18T09:05:07Z
std::string KmlStampText(TourTime time);      // 9:05 18/12/2026 (hour:minute day/month/year)
std::string TxtDateTimeText(TourTime time);   // 2026/12/18, 09:05:07

// The time word of a point that has no time.
constexpr TourTime kNoPointTime = 0xFFFFFFFFu;

// ---- elements ---------------------------------------------------------------------

// What a waypoint element holds. Empty texts are not written; kNoAltitude writes no
// altitude (no ele in GPX, a tuple of two values in KML).
struct ExportWaypoint {
    double latitude = 0.0;   // degrees
    double longitude = 0.0;  // degrees
    int32_t altitude = 0;    // cm
    bool datemark = false;   // a time mark: written with its time and the symbol TimeStamp
    TourTime markTime = 0;   // UTC (GPX)
    TourTime markClock = 0;  // the mark as the program's clock showed it (the KML name)
    std::wstring name;
    std::wstring description;
    std::wstring symbol;
};

// A track point.
struct ExportTrackPoint {
    double latitude = 0.0;
    double longitude = 0.0;
    int32_t altitude = 0;
    uint32_t speed = 0;  // 0.1 km/h
    int fixMode = 0;     // 1 none, 2 two-dimensional, 3 three-dimensional
    int satellites = 0;
    TourTime time = 0;   // UTC in the XML files, the stored time in TXT
};

// The web address of the product, named in the creator and source attributes.
constexpr const char *kProductAddress = "https://halvern.example.org";
// The product family named in the GPX creator attribute, before the address.
constexpr const char *kProductFamily = "Trekwise";

constexpr const char *kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// GPX: versionChar is '0' (GPX 1.0) or '1' (GPX 1.1).
std::string GpxHead(char versionChar, std::wstring_view tourName, std::wstring_view note);
std::string GpxWaypoint(const ExportWaypoint &waypoint);
std::string GpxTrackStart(std::wstring_view tourName);
constexpr const char *kGpxSegmentStart = "\t\t<trkseg>\r\n";
constexpr const char *kGpxSegmentEnd = "\t\t</trkseg>\r\n";
constexpr const char *kGpxTrackEnd = "\t</trk>\r\n";
// The speed: GPX 1.0 its own speed element, GPX 1.1 the speed of the common track-point
// extension (kGpxSpeedNamespace); both in metres per second.
std::string GpxTrackPoint(const ExportTrackPoint &point, char versionChar, bool speedTag);
constexpr const char *kGpxSpeedNamespace = "http://www.garmin.com/xmlschemas/TrackPointExtension/v2";
constexpr const char *kGpxTail = "</gpx>\r\n";

// KML: productName is the program's name (IDS_APP_NAME).
std::string KmlHead(std::wstring_view productName, std::wstring_view tourName,
                    std::wstring_view note);
std::string KmlWaypoint(const ExportWaypoint &waypoint);
// One line string of the track (a new one at every segment start and recording start).
std::string KmlTrackStart(std::wstring_view tourName);
std::string KmlTrackPoint(const ExportTrackPoint &point);
constexpr const char *kKmlTrackEnd =
    "\t\t\t\t</coordinates>\r\n\t\t\t</LineString>\r\n\t\t</Placemark>\r\n";
constexpr const char *kKmlTail = "\t</Folder>\r\n</Document>\r\n</kml>\r\n";

// LOC.
std::string LocHead();
std::string LocWaypoint(const ExportWaypoint &waypoint);
constexpr const char *kLocTail = "</loc>\r\n";

// TXT: texts are 8-bit in the system's code page, converted by the caller, not escaped; a
// carriage return or line feed in them becomes a blank, so that every point keeps one line.
std::string TxtHead(std::string_view tourName, std::string_view dateText);
// The line of a point (it starts with the line end of the line before). A waypoint without
// a time gets kTxtNoDateTime, so that its symbol and name stay in their fields; a track
// point without one ends after the speed.
std::string TxtPoint(const ExportTrackPoint &point, bool waypoint = false);
// A date and time that no tour time has: importers read it as "no time".
constexpr const char *kTxtNoDateTime = "0000/00/00, 00:00:00";
// Appended to the line of the point that the POI belongs to; empty parts are left out.
std::string TxtPoiPart(std::string_view symbol, std::string_view name, std::string_view description);
constexpr const char *kTxtTail = "\r\n";

// ---- file names -------------------------------------------------------------------

// The export file of a tour: the folder (a "\" is added when it lacks one), the tour file's
// name without folder and extension, and the extension (".GPX", ...).
std::wstring ExportFilePath(std::wstring_view folder, std::wstring_view tourPath,
                            std::wstring_view extension);

// The folder a tree export writes a tour into: the target root and the folder part of the
// tour's path below the source root (the path after the longest prefix it has in common with
// the source root, compared without regard to case, up to its last "\" or "/").
std::wstring ExportTreeFolder(std::wstring_view targetRoot, std::wstring_view sourceRoot,
                              std::wstring_view tourPath);
