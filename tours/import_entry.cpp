/*
 * Routes a path to an import handler through a table keyed by upper-case extension, so case never
 * matters in a lookup. A file must pass two tests: its extension is in the format table, and a
 * non-empty handler is registered for it. Cleaning up a command line is separate and touches no
 * table.
 */
#include "tours/import_entry.h"

#include <cwctype>
#include <map>

#include "tours/formats.h"

namespace {
std::wstring Upper(std::wstring s)
{
    for (auto &c : s)
        c = static_cast<wchar_t>(std::towupper(c));
    return s;
}

std::map<std::wstring, ImportHandler> &Importers()
{
    static std::map<std::wstring, ImportHandler> table;
    return table;
}

}  // namespace

std::wstring ImportExtension(const std::wstring &path)
{
    size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return {};
    size_t sep = path.find_last_of(L"\\/");
    // A dot before the last separator belongs to a folder: "C:\a.b\track" gives "", not "B\TRACK".
    if (sep != std::wstring::npos && sep > dot)
        return {};
    return Upper(path.substr(dot + 1));
}

void RegisterImporter(const std::wstring &extension, ImportHandler handler)
{
    Importers()[Upper(extension)] = std::move(handler);
}

void UnregisterImporter(const std::wstring &extension)
{
    Importers().erase(Upper(extension));
}

bool IsImportableFile(const std::wstring &path)
{
    return FindFileFormat(ImportExtension(path)) != nullptr;
}

bool ImportFile(const std::wstring &path)
{
    if (!IsImportableFile(path))
        return false;
    // Uses find because operator[] would insert an empty handler for an unregistered kind.
    auto it = Importers().find(ImportExtension(path));
    if (it == Importers().end() || !it->second)
        return false;
    it->second(path);
    return true;
}

std::wstring FileNameFromCommandLine(const std::wstring &commandLine)
{
    size_t b = commandLine.find_first_not_of(L" \t");
    if (b == std::wstring::npos)
        return {};
    size_t e = commandLine.find_last_not_of(L" \t");
    std::wstring s = commandLine.substr(b, e - b + 1);
    // A lone quote is both front and back; the size test keeps it unchanged.
    if (s.size() >= 2 && s.front() == L'"' && s.back() == L'"')
        s = s.substr(1, s.size() - 2);
    return s;
}
