// The Expat parser as the importers use it: created without namespace processing (element
// names arrive with their prefix, as written), fed in place through its own buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <expat.h>

struct XmlParseError {
    int code = 0;
    int64_t line = 0;
    int64_t column = 0;
    int64_t byteIndex = 0;
    std::wstring text;
};

class XmlParser {
public:
    XmlParser() = default;
    ~XmlParser();
    XmlParser(const XmlParser &) = delete;
    XmlParser &operator=(const XmlParser &) = delete;

    // A new parser (the previous one freed) calling the handlers with `user`; false when
    // none could be made.
    bool Create(void *user, XML_StartElementHandler start, XML_EndElementHandler end, XML_CharacterDataHandler text);
    explicit operator bool() const { return parser_ != nullptr; }

    // Room for the next `bytes` inside the parser (null when out of memory or no parser);
    // Parse then reads the `bytes` written there, `final` with the last call.
    void *Buffer(int bytes);
    bool Parse(int bytes, bool final);
    // Copies the bytes in and parses them, in pieces of at most 1 GB.
    bool Feed(const void *data, size_t bytes, bool final);

    // Why parsing stopped (a parser that could not be made reads as out of memory).
    XmlParseError Error() const;
    // Offset in the input of the event being handled; 0 without a parser.
    int64_t ByteIndex() const;

private:
    XML_Parser parser_ = nullptr;
};

// Appends character data to a stored text, whose line ends are CR LF: Expat hands every line
// end over as a line feed of its own, which gets its carriage return here, unless the text
// ends in one already (a "&#13;" arrives as a chunk of its own just before).
inline void AppendTextWithLineEnds(std::wstring &text, std::wstring_view chunk)
{
    if (chunk == L"\n" && (text.empty() || text.back() != L'\r'))
        text.push_back(L'\r');
    text.append(chunk);
}
