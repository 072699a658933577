/*
 * Holds a constant table that ties each file extension to its import reader, progress text and
 * export writer, and finds a row by extension without regard to case. The table is static, so the
 * span and the row pointers handed out stay valid for the whole run.
 */
#include "tours/formats.h"

#include <cwctype>

#include "tours/import_job.h"
#include "tours/tour_export.h"

namespace {

// Row order is the export order: GPX, LOC, KML, TXT.
constexpr FileFormat kFormats[] = {
    {L"TUR", nullptr, nullptr, false, nullptr, nullptr},
    {L"GPX", NewGpxImport, L"Importing GPX file...", false,
     [](const std::wstring &folder, TOURMAP *tour) { TourParserGPXExport writer(folder, tour); }, &ExportOptions::gpx},
    {L"LOC", NewLocImport, L"Importing LOC file...", false,
     [](const std::wstring &folder, TOURMAP *tour) { TourParserLOCExport writer(folder, tour); }, &ExportOptions::loc},
    {L"KML", NewKmlImport, L"Importing KML file...", false,
     [](const std::wstring &folder, TOURMAP *tour) { TourParserKMLExport writer(folder, tour); }, &ExportOptions::kml},
    {L"TXT", NewTxtImport, L"Importing TXT file...", true,
     [](const std::wstring &folder, TOURMAP *tour) { TourParserExport writer(folder, tour); }, &ExportOptions::txt},
};

bool SameExtension(const std::wstring &a, const wchar_t *b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    // Equal only when both texts end together: "GP" against "GPX" leaves the loop at i = 2 with
    // 'X' still unread, so it does not match.
    return i == a.size() && !b[i];
}

}  // namespace

std::span<const FileFormat> FileFormats()
{
    return kFormats;
}

const FileFormat *FindFileFormat(const std::wstring &extension)
{
    for (const FileFormat &f : kFormats)
        if (SameExtension(extension, f.extension))
            return &f;
    return nullptr;
}
