// Placeholder until the Txt importer lands.
#include "tours/import_job.h"

#include "tours/open_tour.h"

std::unique_ptr<ImportRun> NewTxtImport(std::unique_ptr<OpenTour>, const std::wstring &)
{
    return nullptr;
}
