// Helpers of the round-trip tests: a list written out in one of the export formats.
#pragma once

#include <string>

#include "tours/export_run.h"
#include "tours/tour_export.h"

namespace roundtrip {

enum class Kind { Gpx10, Gpx11, Kml, Loc, Txt };

// Exports the list into the folder as the kind (GPX in the version of the kind, speeds
// written); returns the extension of the file written.
inline std::wstring Export(Kind kind, const std::wstring &folder, TOURMAP *list)
{
    GetExportOptions().gpxVersion = kind == Kind::Gpx10 ? '0' : '1';
    GetExportOptions().speedTag = 1;
    switch (kind) {
    case Kind::Gpx10:
    case Kind::Gpx11: {
        TourParserGPXExport writer(folder, list);
        return L".GPX";
    }
    case Kind::Kml: {
        TourParserKMLExport writer(folder, list, true);
        return L".KML";
    }
    case Kind::Loc: {
        TourParserLOCExport writer(folder, list);
        return L".LOC";
    }
    case Kind::Txt: {
        TourParserExport writer(folder, list, true);
        return L".TXT";
    }
    }
    return L"";
}

}  // namespace roundtrip
