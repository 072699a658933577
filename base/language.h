// The language record and the language resource library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct LanguageInfo {
    std::wstring code;         // empty for the built-in language
    char eastLetter = 'E';     // written for east longitudes
    int32_t missingMapImage = 13;
    int32_t mapImage = 16;
};

// The program-wide record, initialised on first access.
LanguageInfo &LanguageRecord();

// True when `code` is one of the codes of the language table (the empty code included).
bool IsLanguageCode(const std::wstring &code);

// Makes the record's code the current language: loads "HLV<code>.DLL" as the resource
// instance, or falls back to the program's own resources.
void ApplyLanguage(LanguageInfo &record);

// The folder that language libraries are loaded from, with its trailing backslash.
// Empty (the default) means the program's own folder; tests point it elsewhere.
void SetLanguageLibraryFolder(const std::wstring &folder);

// The codes of the language table in order ("" English, "DEU", "SWE"); the dialogs put
// their language buttons at IDC_LANGUAGE_ENGLISH + index. Null past the last language.
const wchar_t *LanguageTableCode(size_t index);

// The language of the user's Windows interface as a code of the table: German gives "DEU",
// any other language English (""). Tests set the interface language through the hook
// (an empty hook asks GetUserDefaultUILanguage).
using UserLanguageHook = std::function<unsigned short()>;
void SetUserLanguageHook(UserLanguageHook hook);
std::wstring UserInterfaceLanguageCode();
