/*
 * Turns registry text into a list of keys with typed values, and builds one such text for the
 * keypad. The input is cut into lines, and the first character of a line decides whether it opens
 * a key or is tried as a value of the key opened last. Lines are views into the caller's text
 * while parsing, but names, paths and data are copied, so the result may outlive the input.
 * Malformed lines are dropped without an error.
 */
#include "base/reg_text.h"

#include <cctype>

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The casts matter: toupper is undefined for negative values, which bytes above 127 would
        // be where char is signed.
        if (std::toupper(static_cast<unsigned char>(text[i])) !=
            std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Cuts the text into lines; the pieces after the last line end are not a line.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        size_t next = end + 1;
        // Two different line-end characters side by side count as one end, two equal ones as two:
        // "a\r\n\r\nb\n" gives "a", an empty line and "b".
        if (next < text.size() && (text[next] == '\r' || text[next] == '\n') && text[next] != text[end])
            ++next;
        start = next;
    }
    return lines;
}

// "[ROOT\path]" → true with root and path, false when no key is named.
bool ParseSection(std::string_view line, RegTextKey &key)
{
    struct RootName {
        std::string_view name;
        RegTextRoot root;
    };
    static constexpr RootName kRoots[] = {
        {"HKEY_CLASSES_ROOT", RegTextRoot::ClassesRoot},
        {"HKEY_CURRENT_USER", RegTextRoot::CurrentUser},
        {"HKEY_USERS", RegTextRoot::Users},
        // No administrator rights are assumed: machine keys go to the user's branch.
        {"HKEY_LOCAL_MACHINE", RegTextRoot::CurrentUser},
    };
    std::string_view rest = line.substr(1);
    for (const RootName &r : kRoots) {
        // The backslash must follow the name directly, so a longer word that merely begins with a
        // root name does not match. The size test before it keeps the index in range.
        if (!StartsWithNoCase(rest, r.name) || rest.size() <= r.name.size() || rest[r.name.size()] != '\\')
            continue;
        std::string_view path = rest.substr(r.name.size() + 1);
        size_t close = path.find(']');
        // A missing closing bracket is accepted; the path then runs to the end of the line.
        if (close != std::string_view::npos)
            path = path.substr(0, close);
        if (path.empty())
            return false;
        key.root = r.root;
        key.path = std::string(path);
        return true;
    }
    return false;
}

// Reads up to the first character that is not a hex digit and needs at least one digit: "1F" goes
// from 1 to 1 << 4 | 15 = 31. Leading zeros count towards the eight digits. The result is left
// alone on failure.
bool ParseWord(std::string_view text, uint32_t &word)
{
    size_t digits = 0;
    uint32_t value = 0;
    while (digits < text.size() && HexDigit(text[digits]) >= 0) {
        if (digits == 8)
            return false;  // more than 32 bits
        value = value << 4 | static_cast<uint32_t>(HexDigit(text[digits]));
        ++digits;
    }
    if (digits == 0)
        return false;
    word = value;
    return true;
}

std::vector<uint8_t> ParseBytes(std::string_view text)
{
    std::vector<uint8_t> bytes;
    // Steps over two digits and one separator, whatever that character is. "0A,ff,7" gives 0x0A
    // and 0xFF; the single last digit is dropped. The first bad pair ends the list, and the bytes
    // before it are kept.
    for (size_t p = 0; p + 1 < text.size(); p += 3) {
        int hi = HexDigit(text[p]);
        int lo = HexDigit(text[p + 1]);
        if (hi < 0 || lo < 0)
            break;
        bytes.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return bytes;
}

bool ParseValue(std::string_view line, RegTextValue &value)
{
    size_t nameEnd = 0;
    // The caller has skipped empty lines, so there is a first character.
    if (line[0] == '@') {
        nameEnd = 1;
    } else if (line[0] == '"') {
        // The name ends at its closing quote or, when that is missing, at the equals sign.
        nameEnd = line.find_first_of("\"=", 1);
        if (nameEnd == std::string_view::npos)
            return false;
        value.name = std::string(line.substr(1, nameEnd - 1));
    } else {
        return false;
    }
    size_t equals = line.find('=', nameEnd);
    if (equals == std::string_view::npos)
        return false;
    std::string_view data = line.substr(equals + 1);
    // Data beginning with a type word is never tried as quoted text, even when the rest of it is
    // malformed.
    if (StartsWithNoCase(data, "dword")) {
        if (!StartsWithNoCase(data, "dword:") || !ParseWord(data.substr(6), value.word))
            return false;
        value.kind = RegTextValue::Kind::Word;
        return true;
    }
    if (StartsWithNoCase(data, "hex")) {
        if (!StartsWithNoCase(data, "hex:"))
            return false;  // typed forms such as hex(2): are not ours
        value.kind = RegTextValue::Kind::Binary;
        value.bytes = ParseBytes(data.substr(4));
        return true;
    }
    size_t open = data.find('"');
    if (open == std::string_view::npos)
        return false;
    // Without a closing quote the text runs to the end of the line. Backslashes are kept as they
    // stand, not read as escapes, which suits the plain folder paths that KeypadRegText writes.
    size_t close = data.find('"', open + 1);
    size_t end = close == std::string_view::npos ? data.size() : close;
    value.kind = RegTextValue::Kind::Text;
    value.text = std::string(data.substr(open + 1, end - open - 1));
    return true;
}

}  // namespace

std::vector<RegTextKey> ParseRegText(std::string_view text)
{
    std::vector<RegTextKey> keys;
    // True only while the last section line was accepted, so keys.back() exists whenever a value
    // is added.
    bool keyOpen = false;
    for (std::string_view line : SplitLines(text)) {
        if (line.empty())
            continue;
        if (line[0] == '[') {
            RegTextKey key;
            keyOpen = ParseSection(line, key);
            if (keyOpen)
                keys.push_back(std::move(key));
            continue;
        }
        if (!keyOpen || line.find('=') == std::string_view::npos)
            continue;
        RegTextValue value;
        if (ParseValue(line, value))
            keys.back().values.push_back(std::move(value));
    }
    return keys;
}

std::string KeypadRegText(const std::string &moduleDirectory)
{
    // Left without its closing bracket so that subkey names can be appended. Each line ends in CR
    // LF, since the parser ignores an unfinished last line.
    const std::string key = "[HKEY_CLASSES_ROOT\\CLSID\\{14D2E69D-4408-4753-BC23-150351823725}";
    std::string text;
    text += key + "]\r\n";
    text += "@=\"TW Keypad\"\r\n";
    text += "\"KBMode\"=dword:00000005\r\n";
    text += key + "\\DefaultIcon]\r\n";
    text += "@=\"" + moduleDirectory + "TWIM.dll,0\"\r\n";
    text += key + "\\InprocServer32]\r\n";
    text += "@=\"" + moduleDirectory + "TWIM.dll\"\r\n";
    text += key + "\\IsSIPInputMethod]\r\n";
    text += "@=\"1\"\r\n";
    return text;
}
