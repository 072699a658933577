// The program's one POI symbol set and what fills it: the built-in "GeoCache" bitmap and
// the bitmaps of the "POI" folder beside the program, with its "hotspot.txt".
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "geo/poi_symbols.h"
#include "geo/poi_types.h"  // TypeName

// The name of the built-in symbol (bitmap 240, 64 x 64).
constexpr const char *kBuiltInSymbolName = "GeoCache";

// The one set, created empty on first use.
PoiSymbolSet &SymbolSet();
// Remembers the module that holds bitmap 240 (the program), so that a language library
// cannot stand in for it.
void InitSymbolSet(HINSTANCE instance);

// Rebuilds the set from <program folder>\POI\ with the progress window over `owner`.
void ScanSymbols(HWND owner);
// The same for any folder (with its trailing backslash).
void ScanSymbolsIn(const std::wstring &folder, HWND owner);
// Frees every bitmap and empties the set (exit).
void FreeSymbols();

// The symbol of that name (any case), or null.
const PoiSymbol *FindSymbol(std::string_view name);
