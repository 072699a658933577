/*
 * Holds the run's single set of export choices and runs the writers they select.
 */
#include "tours/export_run.h"

#include "tours/formats.h"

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
    // format.option is a member pointer naming the row's switch; rows without one are skipped.
    for (const FileFormat &format : FileFormats())
        if (format.writer && format.option && o.*format.option)
            format.writer(folder, tour);
}
