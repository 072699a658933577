// The one entry point through which files reach the importers: the command line, a second
// instance's hand-over and the import command.
#pragma once

#include <functional>
#include <string>

// An importer takes the full path of the file.
using ImportHandler = std::function<void(const std::wstring &path)>;

// The handler of a kind of the format table, keyed by extension without the dot ("GPX");
// RegisterImporters puts the import job in for every row, tests may replace one.
void RegisterImporter(const std::wstring &extension, ImportHandler handler);
void UnregisterImporter(const std::wstring &extension);

// The text after the last "." of the file name, in upper case ("" when there is none).
std::wstring ImportExtension(const std::wstring &path);

// True for the kinds the program accepts at all: those of the format table.
bool IsImportableFile(const std::wstring &path);

// Hands the file to the importer of its kind; other files are ignored. Returns true when an
// importer took it.
bool ImportFile(const std::wstring &path);

// The file name a command line names: surrounding blanks and one pair of quotes removed.
std::wstring FileNameFromCommandLine(const std::wstring &commandLine);
