// The "Select POI" picker: the shown symbols of the symbol set in a grid of cells, with a
// scroll bar when they do not fit.
#pragma once

#include <windows.h>

#include <string>

enum class PickMode {
    Add,   // the chosen symbol is added as a POI at the current position (SetPoi)
    Name,  // the chosen symbol's name is handed back
};

// Shows the picker modally over the owner's client area; 1 when a symbol was chosen, else 0.
// In the name mode `name` receives the choice (cleared on Cancel).
int PickSymbol(HWND owner, PickMode mode, std::string *name = nullptr);
