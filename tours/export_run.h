// The export choices of the run and the export of one tour into a folder.
#pragma once

#include <cstdint>
#include <string>

class TOURMAP;

// Which files an export writes; kept for the rest of the run, not stored with the settings.
// Each row of the format table with a writer names its switch here.
struct ExportOptions {
    uint32_t gpx = 1;
    uint32_t kml = 0;
    uint32_t loc = 0;
    uint32_t txt = 0;
    // Options of the GPX writer, not kinds of their own.
    uint32_t speedTag = 1;   // GPX track points carry a speed element
    char gpxVersion = '1';   // '0' = GPX 1.0, '1' = GPX 1.1
    std::wstring folder;     // target folder of the last export, ending in "\"
};

// The program's export choices, with their initial values on first use.
ExportOptions &GetExportOptions();

// Writes the chosen files of the tour into the folder, in the format table's order (GPX, LOC,
// KML, TXT); each writer reports its count (or its failure) itself.
void RunExports(TOURMAP *tour, const std::wstring &folder);
