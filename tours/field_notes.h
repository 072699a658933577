// Field notes: the visits logged in the field, one line each in "geocache_visits.txt"
// (UTF-16 LE with a byte-order mark, CRLF), the form the geocaching sites accept as drafts.
// Pure formatting and reading; the file itself is field_notes_file.*.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

enum class FieldNoteKind { Found, DidNotFind, Note };

// A UTC time to the minute.
struct FieldNoteTime {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
};

// "Found it", "Didn't find it", "Write note": the log types the sites read.
std::wstring_view FieldNoteKindText(FieldNoteKind kind);

// The cache code of a waypoint name: the geocache code the name starts with ("GC" and
// letters or digits, up to a space or a separator), else the whole name with the characters
// that would break the line (commas, quotes, line ends) left out.
std::wstring FieldNoteCacheCode(std::wstring_view name);

// One line with its CRLF: code,yyyy-mm-ddThh:mmZ,kind,"text" with inner quotes doubled.
// Line ends inside the text become spaces so the visit stays one line.
std::wstring FormatFieldNoteLine(std::wstring_view code, const FieldNoteTime &utc, FieldNoteKind kind,
                                 std::wstring_view text);

// The UTF-16 LE bytes of `text` (a character beyond the BMP as its surrogate pair), with the
// byte-order mark first when asked.
std::string EncodeUtf16Le(std::wstring_view text, bool withByteOrderMark);

// The codes (upper case) of the caches with a "Found it" line in a file's bytes. Lines that do
// not parse are skipped; a missing byte-order mark is accepted.
std::set<std::wstring> FoundCacheCodes(std::string_view fileBytes);

// True when the waypoint `name` belongs to a code in `found`.
bool IsFoundCache(const std::set<std::wstring> &found, std::wstring_view name);
