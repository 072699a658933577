#include "geo/catalogue_path.h"

#include <cwctype>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace path {

namespace {
size_t LastBackslash(const std::wstring &p)
{
    return p.rfind(L'\\');
}

#ifndef _WIN32
wchar_t Fold(wchar_t c)
{
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}
#endif
}  // namespace

std::wstring FileName(const std::wstring &p)
{
    size_t cut = LastBackslash(p);
    return cut == std::wstring::npos ? p : p.substr(cut + 1);
}

std::wstring FileStem(const std::wstring &p)
{
    std::wstring name = FileName(p);
    // Only the last dot counts: "a.b.map" gives "a.b", and ".map" gives an empty stem.
    size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring WithoutExtension(const std::wstring &p)
{
    size_t dot = p.rfind(L'.');
    size_t cut = LastBackslash(p);
    // A dot inside a folder name is not an extension.
    if (dot == std::wstring::npos || (cut != std::wstring::npos && dot < cut))
        return p;
    return p.substr(0, dot);
}

int FolderCut(const std::wstring &p)
{
    size_t cut = p.find_last_of(L"\\/");
    return cut == std::wstring::npos ? -1 : static_cast<int>(cut);
}

std::wstring FolderOf(const std::wstring &p)
{
    int cut = FolderCut(p);
    // The + 1 keeps the separator: "C:\a\b" has its cut at 4 and gives "C:\a\".
    return cut < 0 ? std::wstring() : p.substr(0, static_cast<size_t>(cut) + 1);
}

bool HasExtension(const std::wstring &p, const std::wstring &ext)
{
    if (ext == L"*")
        return true;
    size_t dot = p.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    return SameText(p.substr(dot + 1), ext);
}

bool SameText(const std::wstring &a, const std::wstring &b)
{
    if (a.size() != b.size())
        return false;
#ifdef _WIN32
    // The way the file system compares names: every letter with a case, not only A to Z.
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
#else
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
#endif
}

bool IsValidFileName(const std::wstring &name)
{
    if (name.empty() || name.size() > 200)
        return false;
    if (name.find(L"..") != std::wstring::npos)
        return false;
    for (wchar_t c : name) {
        if (c < 32 || c == 127)
            return false;
        if (std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos)
            return false;
    }
    // Windows drops trailing dots and blanks, so the file would get another name.
    wchar_t last = name.back();
    if (last == L'.' || last == L' ')
        return false;
    // Device names open the device instead of a file. Windows looks at the part before the
    // first dot, without the blanks that end it.
    std::wstring stem = name.substr(0, name.find(L'.'));
    // "CON .txt" leaves "CON " before the dot, and "CON" once the blank is gone.
    while (!stem.empty() && stem.back() == L' ')
        stem.pop_back();
    static const wchar_t *const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL"};
    for (const wchar_t *d : kDevices)
        if (SameText(stem, d))
            return false;
    auto portDigit = [](wchar_t c) {
        return (c >= L'1' && c <= L'9') || std::wstring_view(L"\u00b9\u00b2\u00b3").find(c) != std::wstring_view::npos;
    };
    // The length test comes first so that stem[3] exists; "COM10" has five characters and passes.
    if (stem.size() == 4 && (SameText(stem.substr(0, 3), L"COM") || SameText(stem.substr(0, 3), L"LPT")) &&
        portDigit(stem[3]))
        return false;
    return true;
}

namespace {
// Splits off the root of a path with '\' separators; the rest follows at `rest`. Empty
// root: the path has none.
std::wstring SplitRoot(const std::wstring &p, size_t &rest)
{
    if (p.size() >= 2 && p[0] == L'\\' && p[1] == L'\\') {
        // "\\server\share": both components belong to the root.
        size_t server = p.find(L'\\', 2);
        if (server == std::wstring::npos) {
            rest = p.size();
            return p;
        }
        size_t share = p.find(L'\\', server + 1);
        if (share == std::wstring::npos)
            share = p.size();
        rest = share;
        return p.substr(0, share);
    }
    if (p.size() >= 2 && p[1] == L':' && std::iswalpha(static_cast<wint_t>(p[0]))) {
        rest = 2;
        return p.substr(0, 2) + L"\\";
    }
    if (!p.empty() && p[0] == L'\\') {
        rest = 1;
        return L"\\";
    }
    rest = 0;
    return {};
}
}  // namespace

std::wstring CanonicalFolder(const std::wstring &folder)
{
    std::wstring p = folder;
    for (wchar_t &c : p)
        if (c == L'/')
            c = L'\\';
    // Device and long-path forms are taken as they are written.
    if (p.rfind(L"\\\\?\\", 0) == 0 || p.rfind(L"\\\\.\\", 0) == 0) {
        while (p.size() > 4 && p.back() == L'\\')
            p.pop_back();
        return p;
    }
    // A text that cannot name a path (a marker such as ":na") stays as it is written.
    const size_t colon = p.find(L':');
    if (colon != std::wstring::npos && (colon != 1 || p.find(L':', 2) != std::wstring::npos))
        return folder;
    size_t rest = 0;
    std::wstring root = SplitRoot(p, rest);
#ifdef _WIN32
    if (root.empty() && !p.empty()) {
        const DWORD needed = GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
        if (needed > 0) {
            std::wstring full(needed, L'\0');
            const DWORD got = GetFullPathNameW(p.c_str(), needed, full.data(), nullptr);
            if (got > 0 && got < needed) {
                full.resize(got);
                size_t again = 0;
                if (!SplitRoot(full, again).empty())
                    return CanonicalFolder(full);
            }
        }
    }
#endif
    std::vector<std::wstring> parts;
    size_t start = rest;
    while (start <= p.size()) {
        size_t cut = p.find(L'\\', start);
        if (cut == std::wstring::npos)
            cut = p.size();
        std::wstring part = p.substr(start, cut - start);
        start = cut + 1;
        if (part == L"..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        // Windows drops trailing dots and blanks of a name ("." among them).
        while (!part.empty() && (part.back() == L'.' || part.back() == L' '))
            part.pop_back();
        if (!part.empty())
            parts.push_back(std::move(part));
    }
    std::wstring out = root;
    for (const std::wstring &part : parts)
        out = JoinPath(out, part);
    return out;
}

std::wstring RootOf(const std::wstring &canonical)
{
    size_t rest = 0;
    return SplitRoot(canonical, rest);
}

std::wstring JoinPath(const std::wstring &folder, const std::wstring &name)
{
    if (folder.empty())
        return name;
    return folder.back() == L'\\' ? folder + name : folder + L"\\" + name;
}

bool IsInsideFolder(const std::wstring &p, const std::wstring &folder)
{
    if (folder.empty())
        return false;
    const std::wstring prefix = folder.back() == L'\\' ? folder : folder + L"\\";
    return p.size() > prefix.size() && SameText(p.substr(0, prefix.size()), prefix);
}

}  // namespace path
