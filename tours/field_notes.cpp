/*
 * Formats visits as lines of text, turns text into UTF-16 LE bytes, and reads the found caches
 * back out of such bytes. Writing goes from FieldNoteCacheCode through FormatFieldNoteLine to
 * EncodeUtf16Le; reading goes through DecodeUtf16Le and FoundCacheCodes to a set that IsFoundCache
 * queries. Both directions share the words of FieldNoteKindText and the place of the first two
 * commas, so a change to the line form must be made on both sides. The functions keep no state
 * between calls.
 */
#include "tours/field_notes.h"


namespace {

bool IsCodeChar(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Changes ASCII letters only, whatever the locale, so the codes put into the found set and the
// names looked up in it are folded alike.
wchar_t Upper(wchar_t c)
{
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

std::wstring Uppercase(std::wstring_view text)
{
    std::wstring out(text);
    for (wchar_t &c : out)
        c = Upper(c);
    return out;
}

// Code units of a UTF-16 LE byte string (an odd last byte is dropped).
std::wstring DecodeUtf16Le(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The casts to uint8_t come before the shift and the OR because char may be signed: a byte
        // 0xE9 would otherwise widen to a negative int and set the upper bits too.
        const auto unit = static_cast<uint16_t>(static_cast<uint8_t>(bytes[i]) |
                                                (static_cast<uint8_t>(bytes[i + 1]) << 8));
        out.push_back(static_cast<wchar_t>(unit));
    }
    // A mark left in place would become part of the first line's code, and that cache would not be
    // found again.
    if (!out.empty() && out.front() == 0xFEFF)
        out.erase(0, 1);
    return out;
}

// `value` with at least `width` digits.
void AppendNumber(std::wstring &out, int value, size_t width)
{
    std::wstring digits;
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + v % 10));
        v /= 10;
    } while (v);
    if (digits.size() < width)
        out.append(width - digits.size(), L'0');
    out += digits;
}

void PutUnit(std::string &out, uint32_t unit)
{
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

}  // namespace

// FoundCacheCodes compares with the Found text, so changing it would make finds in existing files
// go unrecognised.
std::wstring_view FieldNoteKindText(FieldNoteKind kind)
{
    switch (kind) {
    case FieldNoteKind::Found:
        return L"Found it";
    case FieldNoteKind::DidNotFind:
        return L"Didn't find it";
    case FieldNoteKind::Note:
    default:
        return L"Write note";
    }
}

std::wstring FieldNoteCacheCode(std::wstring_view name)
{
    size_t start = 0;
    while (start < name.size() && name[start] == L' ')
        ++start;
    size_t end = start;
    while (end < name.size() && IsCodeChar(name[end]))
        ++end;
    const std::wstring_view word = name.substr(start, end - start);
    const bool atBoundary = end == name.size() || !IsCodeChar(name[end]);
    // "gc1a2b Old Mill" gives "GC1A2B". A bare "GC" is too short and is handled as an ordinary
    // name.
    if (word.size() >= 3 && Upper(word[0]) == L'G' && Upper(word[1]) == L'C' && atBoundary)
        return Uppercase(word);
    // An ordinary name keeps its case and blanks: "Old Mill, north" becomes "Old Mill north". A
    // comma left in would shift the fields that FoundCacheCodes splits off.
    std::wstring code;
    for (wchar_t c : name)
        if (c != L',' && c != L'"' && c != L'\r' && c != L'\n')
            code.push_back(c);
    return code;
}

// The code is written as it comes, without quoting, so the caller must pass it through
// FieldNoteCacheCode first.
std::wstring FormatFieldNoteLine(std::wstring_view code, const FieldNoteTime &utc, FieldNoteKind kind,
                                 std::wstring_view text)
{
    std::wstring line(code);
    line += L',';
    AppendNumber(line, utc.year, 4);
    line += L'-';
    AppendNumber(line, utc.month, 2);
    line += L'-';
    AppendNumber(line, utc.day, 2);
    line += L'T';
    AppendNumber(line, utc.hour, 2);
    line += L':';
    AppendNumber(line, utc.minute, 2);
    line += L"Z,";
    line += FieldNoteKindText(kind);
    line += L",\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'"') {
            line += L"\"\"";
        } else if (c == L'\r' || c == L'\n') {
            // CR LF counts as one line end and gives one blank, not two.
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
            line += L' ';
        } else {
            line += c;
        }
    }
    line += L"\"\r\n";
    return line;
}

std::string EncodeUtf16Le(std::wstring_view text, bool withByteOrderMark)
{
    std::string out;
    out.reserve(text.size() * 2 + 2);
    if (withByteOrderMark)
        PutUnit(out, 0xFEFF);
    for (wchar_t c : text) {
        const auto value = static_cast<uint32_t>(c);
        if (value > 0xFFFF) {  // 32-bit wchar_t of a native build
            // Example U+1F600: v is 0xF600, its upper ten bits 0x3D give 0xD83D and its lower ten
            // bits 0x200 give 0xDE00.
            const uint32_t v = value - 0x10000;
            PutUnit(out, 0xD800 + (v >> 10));
            PutUnit(out, 0xDC00 + (v & 0x3FF));
        } else {
            PutUnit(out, value);
        }
    }
    return out;
}

std::set<std::wstring> FoundCacheCodes(std::string_view fileBytes)
{
    std::set<std::wstring> found;
    const std::wstring text = DecodeUtf16Le(fileBytes);
    const std::wstring_view foundKind = FieldNoteKindText(FieldNoteKind::Found);
    size_t pos = 0;
    while (pos < text.size()) {
        // A last line without a line feed is read as well: it ends where the text ends.
        size_t end = text.find(L'\n', pos);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring_view line(text.data() + pos, end - pos);
        pos = end + 1;
        const size_t first = line.find(L',');
        if (first == std::wstring_view::npos || first == 0)
            continue;
        const size_t second = line.find(L',', first + 1);
        if (second == std::wstring_view::npos)
            continue;
        const std::wstring_view kind = line.substr(second + 1, foundKind.size());
        // The comma after the kind is required, so a longer kind that merely begins with the same
        // words does not count. The quoted text comes later in the line and is not examined.
        if (kind == foundKind && line.size() > second + 1 + foundKind.size() &&
            line[second + 1 + foundKind.size()] == L',')
            found.insert(Uppercase(line.substr(0, first)));
    }
    return found;
}

bool IsFoundCache(const std::set<std::wstring> &found, std::wstring_view name)
{
    if (found.empty() || name.empty())
        return false;
    // Uppercase is applied again because FieldNoteCacheCode leaves ordinary names in their own
    // case, while the set holds upper case.
    return found.count(Uppercase(FieldNoteCacheCode(name))) != 0;
}
