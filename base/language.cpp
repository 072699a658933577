#include "base/language.h"

#include "base/resource_instance.h"

#include <windows.h>

namespace {

struct LanguageRow {
    const wchar_t *code;
    char eastLetter;
    int32_t missingMapImage;
    int32_t mapImage;
};

// Rows below kRowsWithValues bring their own east letter and images; later rows keep
// whatever the record holds. "ABC" ends the table and is no language.
constexpr LanguageRow kLanguageTable[] = {
    {L"", 'E', 13, 16},
    {L"DEU", 'O', 12, 15},
    {L"SWE", 0, 0, 0},
    {L"ABC", 0, 0, 0},
};
constexpr size_t kSentinel = sizeof(kLanguageTable) / sizeof(kLanguageTable[0]) - 1;
constexpr size_t kRowsWithValues = 2;
constexpr size_t kMaxCodeChars = 22;

// "111" matches no language, so the first ApplyLanguage always loads.
std::wstring g_loadedCode = L"111";
std::wstring g_libraryFolder;

size_t FindLanguage(const std::wstring &code)
{
    size_t i = 0;
    while (i < kSentinel && code != kLanguageTable[i].code)
        ++i;
    return i;
}

// The code becomes part of a file name: only plain letters and digits may pass.
bool IsPlainCode(const std::wstring &code)
{
    if (code.empty() || code.size() > kMaxCodeChars)
        return false;
    for (wchar_t c : code) {
        bool ok = (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9');
        if (!ok)
            return false;
    }
    return true;
}

std::wstring LibraryFolder()
{
    if (!g_libraryFolder.empty())
        return g_libraryFolder;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(ProgramInstance(), path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

HINSTANCE LoadLanguageLibrary(const std::wstring &code)
{
    if (!IsPlainCode(code))
        return nullptr;
    // A full path, so that the search order never picks up a library from elsewhere.
    std::wstring path = LibraryFolder() + L"HLV" + code + L".DLL";
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void TakeEnglishValues(LanguageInfo &record)
{
    record.eastLetter = kLanguageTable[0].eastLetter;
    record.missingMapImage = kLanguageTable[0].missingMapImage;
    record.mapImage = kLanguageTable[0].mapImage;
}

}  // namespace

LanguageInfo &LanguageRecord()
{
    static LanguageInfo record;
    return record;
}

bool IsLanguageCode(const std::wstring &code)
{
    return FindLanguage(code) < kSentinel;
}

const wchar_t *LanguageTableCode(size_t index)
{
    return index < kSentinel ? kLanguageTable[index].code : nullptr;
}

void SetLanguageLibraryFolder(const std::wstring &folder)
{
    g_libraryFolder = folder;
}

void ApplyLanguage(LanguageInfo &record)
{
    if (record.code == g_loadedCode)
        return;
    size_t row = FindLanguage(record.code);

    HINSTANCE current = ResourceInstance();
    if (current != ProgramInstance()) {
        SetResourceInstance(nullptr);
        FreeLibrary(current);
    }

    if (!record.code.empty()) {
        HINSTANCE library = LoadLanguageLibrary(record.code);
        if (!library) {
            // The code stays in the record; the next start tries again.
            TakeEnglishValues(record);
            g_loadedCode = record.code;
            return;
        }
        SetResourceInstance(library);
    }

    if (row < kRowsWithValues) {
        record.eastLetter = kLanguageTable[row].eastLetter;
        record.missingMapImage = kLanguageTable[row].missingMapImage;
        record.mapImage = kLanguageTable[row].mapImage;
    }
    g_loadedCode = record.code;
}

namespace {

UserLanguageHook &UserLanguage()
{
    static UserLanguageHook hook;
    return hook;
}

}  // namespace

void SetUserLanguageHook(UserLanguageHook hook)
{
    UserLanguage() = std::move(hook);
}

std::wstring UserInterfaceLanguageCode()
{
    const LANGID id = UserLanguage() ? UserLanguage()() : GetUserDefaultUILanguage();
    return PRIMARYLANGID(id) == LANG_GERMAN ? L"DEU" : L"";
}
