// Placeholder until the Loc importer lands.
#include "tours/import_job.h"

#include "tours/open_tour.h"

std::unique_ptr<ImportRun> NewLocImport(std::unique_ptr<OpenTour>, const std::wstring &)
{
    return nullptr;
}
