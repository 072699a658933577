// The file kinds the program reads and writes, one row each. The import entry, the import
// job, the export run and the tests all walk this table: a new kind is one row here (plus
// its reader or writer files), and it gets every rule the others have.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "tours/export_run.h"

class ImportRun;
class OpenTour;
class TOURMAP;

// Makes the reader-thread work that fills the target list from the source file.
using ImportReader = std::unique_ptr<ImportRun> (*)(std::unique_ptr<OpenTour> target, const std::wstring &source);
// Writes the tour into the folder as this kind; the writer reports its count or failure.
using ExportWriter = void (*)(const std::wstring &folder, TOURMAP *tour);

struct FileFormat {
    const wchar_t *extension;  // upper case, without the dot

    // Import. Every row is importable. A kind without a reader is a cache list itself: it is
    // registered as it stands (never made anew, so a missing file is reported; it keeps its
    // colour and is silently skipped when it is the tour being recorded). Every other kind
    // has its list beside it ("<stem>.TUR") written anew by its reader.
    ImportReader reader;
    const wchar_t *progressText;  // the reader's progress window
    // A file named only ".<ext>" starts nothing, so that an existing ".TUR" is not replaced.
    bool bareNameStartsNothing;

    // Export: null where the kind is not written; the ExportOptions field that chooses it.
    ExportWriter writer;
    uint32_t ExportOptions::*option;
};

// Every row, the writers in the order RunExports writes them.
std::span<const FileFormat> FileFormats();

// The row of an extension without the dot, in any case; null for a kind not in the table.
const FileFormat *FindFileFormat(const std::wstring &extension);
