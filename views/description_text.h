// What the compass draws of a destination description: imported descriptions often hold
// HTML (a LOC or KML link, a geocache's long description). Pure code, no windows.h.
#pragma once

#include <string>
#include <string_view>

// The text a reader sees: tags dropped, entities decoded, <br>, <p>, <div>, <li> and <tr>
// as line breaks, runs of blanks (and of line ends in the source) as one blank, no blank
// lines at the start or the end. A text without a tag keeps its line ends and only has its
// entities decoded. The stored description is never changed; this is only for drawing.
std::wstring DescriptionAsText(std::wstring_view description);

// The longest start of `text` that `fits` (with the ellipsis appended) when the whole text
// does not fit, cut after a word where one ends in the kept part; the whole text when it
// fits; just the ellipsis when nothing else does. `fits` is monotonic in the length.
template <typename Fits>
std::wstring FitWithEllipsis(const std::wstring &text, Fits fits)
{
    if (fits(text))
        return text;
    const wchar_t kEllipsis = L'\u2026';
    size_t good = 0, bad = text.size();
    while (bad - good > 1) {
        const size_t mid = good + (bad - good) / 2;
        if (fits(text.substr(0, mid) + kEllipsis))
            good = mid;
        else
            bad = mid;
    }
    size_t cut = good;
    const size_t blank = text.find_last_of(L" \n", good);
    if (blank != std::wstring::npos && blank > 0 && good < text.size() && text[good] != L' ' && text[good] != L'\n')
        cut = blank;
    while (cut > 0 && (text[cut - 1] == L' ' || text[cut - 1] == L'\n'))
        --cut;
    return text.substr(0, cut) + kEllipsis;
}
