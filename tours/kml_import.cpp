// Placeholder until the Kml importer lands.
#include "tours/import_job.h"

#include "tours/open_tour.h"

std::unique_ptr<ImportRun> NewKmlImport(std::unique_ptr<OpenTour>, const std::wstring &)
{
    return nullptr;
}
