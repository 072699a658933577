// Reading KML files: the point placemarks become POIs, ordered along the file's line
// strings. The file is read in three passes, each with a new parser:
//   1. collect the placemarks (position, symbol, texts; the texts go to the target at once),
//   2. find the line coordinate nearest to each placemark,
//   3. follow the lines and write each placemark when its nearest coordinate is passed.
// Placemarks no line reaches are written afterwards at their own position, in file order.
// Pass 2 only collects the coordinates; at its end an index over them finds the nearest
// one for every placemark, with the same result as comparing every pair.
//
// Pure code: the target file is reached only through KmlSink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "geo/geo_position.h"
#include "tours/tour_types.h"
#include "tours/xml_parser.h"


struct KmlPlacemark {
    TourPointRecord point;  // longitude, latitude, altitude in cm, time when read
    std::wstring symbol;    // the reduced style, at most 32 characters
    int64_t nameOffset = 0;         // absolute file offset of the name block, 0 = none
    int64_t descriptionOffset = 0;  // absolute file offset of the description block, 0 = none
    double bestDistance = 1e9;      // metres to the nearest line coordinate so far
    int32_t nearestLongitude = 0;
    int32_t nearestLatitude = 0;
    bool written = false;
};

struct KmlTextOffsets {
    int64_t name = 0;
    int64_t description = 0;
};

// What the reader needs from the import target.
class KmlSink {
public:
    virtual ~KmlSink() = default;
    // Pass 1: appends a placemark's name and cleaned-up description; their absolute
    // offsets, 0 for a text that was not written.
    virtual KmlTextOffsets StoreTexts(std::wstring_view name, std::wstring_view description) = 0;
    virtual void StoreTourNote(std::wstring_view note) = 0;
    // Writes the placemark as a POI; pointFlags are added to its point number.
    virtual bool WritePoi(const KmlPlacemark &placemark, uint32_t pointFlags) = 0;
    // The parser has reached this byte of the file.
    virtual void Progress(uint64_t byteIndex) = 0;
    virtual TourTime Now() = 0;
};

using KmlParseError = XmlParseError;

class KmlReader {
public:
    explicit KmlReader(KmlSink &sink);
    ~KmlReader();
    KmlReader(const KmlReader &) = delete;
    KmlReader &operator=(const KmlReader &) = delete;

    // The parser the file is fed to.
    XmlParser &Parser() { return parser_; }

    // Starts pass 1, 2 or 3 with a fresh parser; false when none could be made.
    bool BeginPass(int pass);
    // Room for the next `bytes` of the file inside the parser (no copy), null when out of
    // memory; then Parse hands over the `bytes` actually read, `final` with the last call.
    void *Buffer(int bytes);
    bool Parse(int bytes, bool final);
    // A whole chunk at once (copied into the parser's buffer).
    bool Feed(const void *data, size_t bytes, bool final);
    // The parser's error after Parse or Feed returned false.
    KmlParseError Error() const;

    // After pass 3: every placemark not yet written, in file order, at its own position.
    void WriteRemaining();

    const std::vector<KmlPlacemark> &Placemarks() const { return placemarks_; }
    int32_t Waypoints() const { return waypoints_; }

private:
    static void OnStart(void *self, const wchar_t *name, const wchar_t **attributes);
    static void OnEnd(void *self, const wchar_t *name);
    static void OnText(void *self, const wchar_t *text, int length);
    void Start(std::wstring_view name);
    void End(std::wstring_view name);
    void Text(const wchar_t *text, int length);
    void CoordinateText(const wchar_t *text, int length);
    void EndTuple();
    void Coordinate(int32_t longitude, int32_t latitude);
    void PointEnd();
    void ResetPlacemarkTexts();
    // The end of pass 2: every placemark's nearest line coordinate.
    void PlaceAlongLines();
    void WritePoi(KmlPlacemark &placemark);
    void ReportProgress();

    KmlSink &sink_;
    XmlParser parser_;
    int pass_ = 0;
    bool inFolder_ = false, inPlacemark_ = false, inPoint_ = false, inLine_ = false;
    bool takeName_ = false, takeStyle_ = false, takeDesc_ = false, takeCoordinates_ = false;
    uint32_t nextPointFlags_ = 0;

    // The last coordinate read.
    double longitude_ = 0, latitude_ = 0, altitude_ = 0;
    bool haveCoordinate_ = false;
    // A tuple being collected; chunks of character data may end inside one. Numbers may be
    // written with any number of digits; only a run far longer than that is no tuple.
    char tuple_[1024] = {};
    size_t tupleLength_ = 0;
    bool tupleTooLong_ = false;
    uint32_t coordinates_ = 0;

    std::wstring name_, style_, description_;
    std::vector<KmlPlacemark> placemarks_;
    int32_t waypoints_ = 0;

    // Pass 2: the line coordinates in file order, until PlaceAlongLines takes them.
    std::vector<GeoPosition> line_;
    bool placing_ = false;
    // Pass 3: (nearest coordinate, placemark index) of the placemarks a line reaches, sorted.
    std::vector<std::pair<uint64_t, uint32_t>> atCoordinate_;
};

// The nearest line coordinate of each placemark (bestDistance and nearest position, kept
// where no coordinate is nearer than bestDistance already), exactly as comparing each
// coordinate in line order with each placemark by GeoDistance finds it, ties and the
// formula GeoDistance tries first included; that choice is left as the comparison would
// leave it.
void KmlFindNearest(std::vector<KmlPlacemark> &placemarks, const std::vector<GeoPosition> &line);

// ---- the text rules, for the reader and its tests ----------------------------------

// The symbol name a styleUrl stands for.
std::wstring KmlStyleSymbol(std::wstring_view styleUrl);
// A description as it is stored: line breaks of its HTML and a few typographic characters
// turned into plain text.
std::wstring KmlCleanDescription(std::wstring_view description);
// One "longitude,latitude[,altitude]" tuple, angles in degrees and the altitude in metres
// (not a number when absent: the point has no altitude); false when it is not numbers in
// range.
bool ParseKmlTuple(std::string_view tuple, double &longitude, double &latitude, double &altitude);
