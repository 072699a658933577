// Reader of registry text: 8-bit lines of "[ROOT\key\path]" sections and
// "name"=value lines, as the program uses to register its handheld keypad input method.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class RegTextRoot { ClassesRoot, CurrentUser, Users };

struct RegTextValue {
    enum class Kind { Text, Word, Binary };
    std::string name;  // empty for the key's default value
    Kind kind = Kind::Text;
    std::string text;
    uint32_t word = 0;
    std::vector<uint8_t> bytes;
};

struct RegTextKey {
    RegTextRoot root = RegTextRoot::CurrentUser;
    std::string path;
    std::vector<RegTextValue> values;
};

// Lines end at CR, LF, CR LF or LF CR; a last line without a line end is ignored.
// A "[" line opens a key: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_USERS select their
// root, HKEY_LOCAL_MACHINE is taken as HKEY_CURRENT_USER; an unknown root or an empty path
// opens no key, and the values up to the next section are dropped.
// A value line is "name"=... : dword:<hex> gives a word, hex:<xx,xx,...> bytes, "text" text.
// A line beginning with "@", or with an empty name (""=), sets the default value.
// Lines without "=" and lines not beginning with a quote or "@" are skipped.
std::vector<RegTextKey> ParseRegText(std::string_view text);

// The keypad input-method registration with `moduleDirectory` (UTF-8, with its trailing
// backslash) put in front of the library name.
std::string KeypadRegText(const std::string &moduleDirectory);
