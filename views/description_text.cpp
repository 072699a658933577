/*
 * Turns a description, plain or HTML, into readable text with line ends. HasTag looks at the whole
 * input once and sets the mode: only in HTML are tags removed and runs of blanks collapsed, while
 * entities are decoded in both. DescriptionAsText then walks the input, drops comments and hidden
 * elements, and passes the rest to a TextWriter. The writer holds blanks back until a visible
 * character follows, so line ends leave no stray spaces before them. Blank edges are trimmed at
 * the end.
 */
#include "views/description_text.h"

#include <cstdint>
#include <cwctype>

namespace {

// The name stands without & and ; and is matched with its case, since auml and Auml are different
// letters.
struct NamedEntity {
    std::wstring_view name;
    char32_t value;
};

// The entities that descriptions use; others stay as written.
constexpr NamedEntity kEntities[] = {
    {L"amp", U'&'},       {L"lt", U'<'},        {L"gt", U'>'},        {L"quot", U'"'},      {L"apos", U'\''},
    {L"nbsp", U' '},      {L"auml", U'\u00e4'}, {L"ouml", U'\u00f6'}, {L"uuml", U'\u00fc'}, {L"Auml", U'\u00c4'},
    {L"Ouml", U'\u00d6'}, {L"Uuml", U'\u00dc'}, {L"szlig", U'\u00df'}, {L"deg", U'\u00b0'}, {L"eacute", U'\u00e9'},
    {L"egrave", U'\u00e8'}, {L"copy", U'\u00a9'}, {L"ndash", U'\u2013'}, {L"mdash", U'\u2014'},
    {L"hellip", U'\u2026'}, {L"euro", U'\u20ac'},
};

// Elements whose start or end begins a new line.
constexpr std::wstring_view kBreakingTags[] = {L"br", L"p", L"div", L"li", L"tr", L"h1", L"h2", L"h3",
                                               L"h4", L"h5", L"h6", L"ul", L"ol", L"table"};
// Elements whose content is not text at all.
constexpr std::wstring_view kHiddenTags[] = {L"script", L"style", L"head", L"title"};

// For tag names, where case does not matter: BR equals br.
bool SameName(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::towlower(a[i]) != std::towlower(b[i]))
            return false;
    return true;
}

template <size_t N>
bool OneOf(std::wstring_view name, const std::wstring_view (&names)[N])
{
    for (std::wstring_view n : names)
        if (SameName(name, n))
            return true;
    return false;
}

void AppendCodePoint(std::wstring &out, char32_t c)
{
    // Zero, lone surrogates and values beyond Unicode become the replacement character.
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        out += L'\uFFFD';
    } else if (c >= 0x10000) {
        // Windows wide characters have 16 bits, so higher values need a surrogate pair: U+1F600
        // leaves 0xF600, which gives 0xD83D and 0xDE00.
        c -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (c >> 10));
        out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
        out += static_cast<wchar_t>(c);
    }
}

// An entity at text[at] == '&': its value and length, or false when it is none.
bool ReadEntity(std::wstring_view text, size_t at, char32_t &value, size_t &length)
{
    const size_t semi = text.find(L';', at + 1);
    // The semicolon must follow within 12 characters, so an ordinary & in running text is not
    // paired with one far away. An empty &; is no entity.
    if (semi == std::wstring_view::npos || semi - at > 12 || semi == at + 1)
        return false;
    const std::wstring_view body = text.substr(at + 1, semi - at - 1);
    // Counts the & and the semicolon, so &#228; has length 6. It is set even when the result is
    // false and is then not to be used.
    length = semi - at + 1;
    if (body[0] == L'#') {
        const bool hex = body.size() > 1 && (body[1] == L'x' || body[1] == L'X');
        const std::wstring_view digits = body.substr(hex ? 2 : 1);
        if (digits.empty())
            return false;
        uint32_t v = 0;
        for (wchar_t d : digits) {
            int n;
            if (d >= L'0' && d <= L'9')
                n = d - L'0';
            else if (hex && d >= L'a' && d <= L'f')
                n = d - L'a' + 10;
            else if (hex && d >= L'A' && d <= L'F')
                n = d - L'A' + 10;
            else
                return false;
            v = v * (hex ? 16 : 10) + static_cast<uint32_t>(n);
            // Capping after each digit keeps long numbers from overflowing 32 bits and wrapping
            // into a valid character; AppendCodePoint later writes the replacement character for
            // them.
            if (v > 0x10FFFF)
                v = 0x110000;  // stays out of range
        }
        value = v;
        return true;
    }
    for (const NamedEntity &e : kEntities)
        if (e.name == body) {
            value = e.value;
            return true;
        }
    return false;
}

// A < counts only before a letter, / or !, so "a < b" and "x<5" remain plain text and keep their
// spacing.
bool HasTag(std::wstring_view text)
{
    for (size_t i = text.find(L'<'); i != std::wstring_view::npos && i + 1 < text.size(); i = text.find(L'<', i + 1)) {
        const wchar_t c = text[i + 1];
        if (std::iswalpha(c) || c == L'/' || c == L'!')
            return true;
    }
    return false;
}

// Adds a character of the running text, collapsing blanks in HTML.
struct TextWriter {
    std::wstring out;
    bool html = false;
    // A blank that was read but not yet written. The next character writes it; a line end or the
    // end of the text drops it.
    bool pendingBlank = false;

    void Char(wchar_t c)
    {
        if (html && (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n')) {
            // Blanks at the start of the text or of a line are dropped. "a", a space, a line end
            // and "b" come out as "a b".
            pendingBlank = !out.empty() && out.back() != L'\n';
            return;
        }
        if (pendingBlank)
            out += L' ';
        pendingBlank = false;
        out += c;
    }
    void CodePoint(char32_t c)
    {
        // Blanks written as entities, the non-breaking one included, collapse like typed ones in
        // HTML. Other values skip the blank test in Char, so &#10; gives a real line end.
        if (c == U' ' || c == U'\u00a0') {
            Char(L' ');
            return;
        }
        if (pendingBlank)
            out += L' ';
        pendingBlank = false;
        AppendCodePoint(out, c);
    }
    // <br>: a line end; two make an empty line, more make no more than one.
    void LineBreak()
    {
        pendingBlank = false;
        while (!out.empty() && out.back() == L' ')
            out.pop_back();
        const size_t n = out.size();
        // With two line ends already there, a third would make a second empty line.
        if (n >= 2 && out[n - 1] == L'\n' && out[n - 2] == L'\n')
            return;
        out += L'\n';
    }
    // A block's start or end: the running line ends, if there is one.
    void EndLine()
    {
        // Closing several nested blocks in a row therefore ends the line only once.
        if (!out.empty() && out.back() != L'\n')
            LineBreak();
        pendingBlank = false;
    }
};

}  // namespace

std::wstring DescriptionAsText(std::wstring_view text)
{
    TextWriter w;
    w.html = HasTag(text);
    // Holds the element's name from kHiddenTags; empty means that text is being shown.
    std::wstring_view hiddenUntil;  // the end tag that ends hidden content
    size_t i = 0;
    while (i < text.size()) {
        const wchar_t c = text[i];
        if (w.html && c == L'<') {
            // Comments come before the general tag case because they may contain a >. One that is
            // never closed swallows the rest of the text.
            if (text.compare(i, 4, L"<!--") == 0) {
                const size_t end = text.find(L"-->", i + 4);
                i = end == std::wstring_view::npos ? text.size() : end + 3;
                continue;
            }
            const size_t end = text.find(L'>', i + 1);
            if (end == std::wstring_view::npos)
                break;  // a cut-off tag at the end shows nothing
            std::wstring_view tag = text.substr(i + 1, end - i - 1);
            i = end + 1;
            const bool closing = !tag.empty() && tag[0] == L'/';
            if (closing)
                tag.remove_prefix(1);
            size_t n = 0;
            // The name ends at the first character that is no letter or digit, so "br/" and "p
            // class=x" give br and p. A doctype yields an empty name, matches nothing and is
            // dropped.
            while (n < tag.size() && (std::iswalnum(tag[n]) != 0))
                ++n;
            const std::wstring_view name = tag.substr(0, n);
            if (!hiddenUntil.empty()) {
                // Inside hidden content only the matching end tag counts; other tags there have no
                // effect.
                if (closing && SameName(name, hiddenUntil))
                    hiddenUntil = {};
                continue;
            }
            // A self-closed hidden element such as <title/> has no content, so it must not start
            // hiding.
            if (!closing && OneOf(name, kHiddenTags) && (tag.empty() || tag.back() != L'/')) {
                for (std::wstring_view h : kHiddenTags)
                    if (SameName(name, h))
                        hiddenUntil = h;
                continue;
            }
            // Tested before the block tags, which also list br: EndLine would ignore the second of
            // two <br> and lose the empty line.
            if (SameName(name, L"br")) {
                w.LineBreak();
            } else if (OneOf(name, kBreakingTags)) {
                w.EndLine();
                // "A<p>B" and "A</p><p>B" both give A, an empty line and B, because EndLine adds
                // nothing after a line end. A paragraph that opens the text adds no empty line.
                if (SameName(name, L"p") && !closing && !w.out.empty())
                    w.LineBreak();  // a paragraph after text: an empty line between
            }
            continue;
        }
        if (!hiddenUntil.empty()) {
            ++i;
            continue;
        }
        if (c == L'&') {
            char32_t value = 0;
            size_t length = 0;
            // An & that starts no known entity falls through and is written as it stands.
            if (ReadEntity(text, i, value, length)) {
                w.CodePoint(value);
                i += length;
                continue;
            }
        }
        w.Char(c);
        ++i;
    }
    std::wstring &out = w.out;
    while (!out.empty() && (out.back() == L'\n' || out.back() == L' ' || out.back() == L'\r'))
        out.pop_back();
    size_t start = 0;
    while (start < out.size() && (out[start] == L'\n' || out[start] == L' '))
        ++start;
    // When nothing but blanks was written, start equals the size and the result is empty.
    return out.substr(start);
}
