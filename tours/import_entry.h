// The one entry point through which files reach the importers: the command line, a second
// instance's hand-over and the import command.
#pragma once

#include <functional>
#include <string>

// An importer takes the full path of the file.
using ImportHandler = std::function<void(const std::wstring &path)>;

// One row per file kind, keyed by extension without the dot ("GPX").
void RegisterImporter(const std::wstring &extension, ImportHandler handler);
void UnregisterImporter(const std::wstring &extension);

// The kinds the program accepts at all, as upper-case extensions without the dot.
extern const wchar_t *const kImportKinds[5];  // TUR, TXT, GPX, KML, LOC

// The text after the last "." of the file name, in upper case ("" when there is none).
std::wstring ImportExtension(const std::wstring &path);

// True for the kinds the program accepts at all.
bool IsImportableFile(const std::wstring &path);

// Hands the file to the importer of its kind; other files are ignored. Returns true when an
// importer took it.
bool ImportFile(const std::wstring &path);

// The file name a command line names: surrounding blanks and one pair of quotes removed.
std::wstring FileNameFromCommandLine(const std::wstring &commandLine);
