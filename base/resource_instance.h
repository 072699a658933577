// The module that texts, menus, dialogs, bitmaps and accelerators are loaded from:
// the program itself or a language library.
#pragma once

#include <windows.h>
#include <string>

HINSTANCE ProgramInstance();
void SetProgramInstance(HINSTANCE instance);
HINSTANCE ResourceInstance();
void SetResourceInstance(HINSTANCE instance);

// String `id` of the resource instance; empty when it has none.
std::wstring LoadText(UINT id);
