// The fuzz targets of the XML readers are built natively with a 16-bit wchar_t, as the
// program has on Windows. The C library of the build machine reads wide strings in 32-bit
// units, so wchar16.cpp replaces the functions that std::wstring and std::wstring_view call
// (wcslen, wmemcmp, wmemchr, wmemcpy, wmemmove, wmemset, ...) with 16-bit ones.
//
// Functions that still assume 32-bit units (wide printf and scanf, std::to_wstring, wide
// streams, wcstod and friends) must not be reached from a target.
#pragma once

#include <cwchar>

static_assert(sizeof(wchar_t) == 2, "build this target with -fshort-wchar");

// False when the 16-bit replacements are not the ones the program calls.
bool Wchar16Active();
