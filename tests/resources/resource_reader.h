// Reads the resources of a module the way the tests compare them: string tables by id,
// menus as a flat list of items, dialog templates as their controls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace res_test {

// Every non-empty string of the module, by id.
std::map<UINT, std::wstring> ReadStrings(HMODULE module);

// The integer names of all resources of one type.
std::set<UINT> ResourceIds(HMODULE module, LPCWSTR type);

// The text names of the resources of one type. A resource script names a resource by
// text when its id macro is misspelt or not defined, and the program never finds it.
std::set<std::wstring> ResourceTextNames(HMODULE module, LPCWSTR type);

struct MenuEntry {
    int depth = 0;          // 0 for the popups of the menu bar
    UINT id = 0;            // 0 for popups and separators
    UINT type = 0;          // MFT_* flags
    bool popup = false;
    std::wstring text;      // empty for owner-drawn items and separators
};

// All items of a menu resource in order, popups before their items.
std::vector<MenuEntry> ReadMenu(HMODULE module, UINT menuId);

struct DialogControl {
    uint32_t id = 0;
    uint32_t style = 0;
    std::wstring windowClass;  // a predefined class as "#0x80" etc., else its name
    std::wstring text;
};

struct DialogTemplate {
    bool valid = false;
    uint32_t style = 0;
    std::wstring caption;
    std::vector<DialogControl> controls;
};

// Parses an extended dialog template (the only kind our resources hold).
DialogTemplate ReadDialog(HMODULE module, UINT dialogId);

// The printf conversions of a text, in order ("%ld", "%s", ...); "%%" is skipped.
std::vector<std::wstring> FormatConversions(const std::wstring &text);

// Folder of the test program, where the German library lies too (trailing backslash).
std::wstring BinFolder();

}  // namespace res_test
