/*
 * Owns one Expat parser and passes input to it. Create has to come first; then either Buffer and
 * Parse are called in turn, or Feed, which does both for data held elsewhere. The handlers run
 * inside Parse, and Error and ByteIndex read the position from the same parser.
 */
#include "tours/xml_parser.h"

#include <algorithm>
#include <cstring>

XmlParser::~XmlParser()
{
    if (parser_)
        XML_ParserFree(parser_);
}

bool XmlParser::Create(void *user, XML_StartElementHandler start, XML_EndElementHandler end,
                       XML_CharacterDataHandler text)
{
    if (parser_)
        XML_ParserFree(parser_);
    parser_ = XML_ParserCreate(nullptr);
    if (!parser_)
        return false;
    XML_SetUserData(parser_, user);
    XML_SetElementHandler(parser_, start, end);
    XML_SetCharacterDataHandler(parser_, text);
    return true;
}

void *XmlParser::Buffer(int bytes)
{
    return parser_ ? XML_GetBuffer(parser_, bytes) : nullptr;
}

bool XmlParser::Parse(int bytes, bool final)
{
    return parser_ && XML_ParseBuffer(parser_, bytes, final ? XML_TRUE : XML_FALSE) == XML_STATUS_OK;
}

bool XmlParser::Feed(const void *data, size_t bytes, bool final)
{
    const char *p = static_cast<const char *>(data);
    // Runs once even for zero bytes, so that an empty last call can still tell Expat that the
    // document is over. Only the last piece is final: 2.5 GB go in as 1, 1 and 0.5.
    do {
        const int n = static_cast<int>(std::min<size_t>(bytes, 1u << 30));
        void *buffer = Buffer(n);
        if (!buffer)
            return false;
        if (n > 0)
            std::memcpy(buffer, p, static_cast<size_t>(n));
        bytes -= static_cast<size_t>(n);
        p += n;
        if (!Parse(n, final && bytes == 0))
            return false;
    } while (bytes > 0);
    return true;
}

XmlParseError XmlParser::Error() const
{
    XmlParseError e;
    const XML_Error code = parser_ ? XML_GetErrorCode(parser_) : XML_ERROR_NO_MEMORY;
    e.code = static_cast<int>(code);
    // Expat has no text for some codes, such as the one for no error; text then stays empty.
    if (const XML_LChar *text = XML_ErrorString(code))
        e.text = text;
    if (parser_) {
        e.line = static_cast<int64_t>(XML_GetCurrentLineNumber(parser_));
        e.column = static_cast<int64_t>(XML_GetCurrentColumnNumber(parser_));
        e.byteIndex = static_cast<int64_t>(XML_GetCurrentByteIndex(parser_));
    }
    return e;
}

int64_t XmlParser::ByteIndex() const
{
    return parser_ ? static_cast<int64_t>(XML_GetCurrentByteIndex(parser_)) : 0;
}
