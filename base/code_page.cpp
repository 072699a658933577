/*
 * Converts between UTF-16 and 8-bit text in two passes: the first call measures the result, the
 * second fills a string of exactly that size.
 */
#include "base/code_page.h"

#include <algorithm>
#include <cstdint>

std::string NarrowText(std::wstring_view text, UINT codePage)
{
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT32_MAX));
    // The converters reject a zero length, so empty text returns here.
    if (length == 0)
        return {};
    // With an explicit length no terminator is counted and embedded zeros are converted too.
    const int n = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring WideText(std::string_view text, UINT codePage)
{
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT32_MAX));
    if (length == 0)
        return {};
    const int n = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, out.data(), n);
    return out;
}
