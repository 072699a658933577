// Conversions between the program's UTF-16 texts and 8-bit texts of a code page (CP_ACP for
// the files of the system's code page, CP_UTF8 for the settings files).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

std::string NarrowText(std::wstring_view text, UINT codePage);
std::wstring WideText(std::string_view text, UINT codePage);
