#include "tours/export_run.h"

#include "tours/tour_export.h"

ExportOptions &GetExportOptions()
{
    static ExportOptions options;
    return options;
}

void RunExports(TOURMAP *tour, const std::wstring &folder)
{
    if (!tour)
        return;
    const ExportOptions &o = GetExportOptions();
    if (o.gpx)
        TourParserGPXExport writer(folder, tour);
    if (o.loc)
        TourParserLOCExport writer(folder, tour);
    if (o.kml)
        TourParserKMLExport writer(folder, tour);
    if (o.txt)
        TourParserExport writer(folder, tour);
}
