// 16-bit replacements for the wide-string functions of the C library; see wchar16.h.
// no_builtin keeps the compiler from turning the loops back into calls of themselves.
#include "wchar16.h"

#include "fuzz_check.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#define WCHAR16_FUNCTION extern "C" __attribute__((no_builtin, visibility("default")))

WCHAR16_FUNCTION size_t wcslen(const wchar_t *s)
{
    size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

WCHAR16_FUNCTION size_t wcsnlen(const wchar_t *s, size_t max)
{
    size_t n = 0;
    while (n < max && s[n])
        ++n;
    return n;
}

WCHAR16_FUNCTION int wmemcmp(const wchar_t *a, const wchar_t *b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return static_cast<unsigned short>(a[i]) < static_cast<unsigned short>(b[i]) ? -1 : 1;
    return 0;
}

WCHAR16_FUNCTION wchar_t *wmemchr(const wchar_t *s, wchar_t c, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (s[i] == c)
            return const_cast<wchar_t *>(s + i);
    return nullptr;
}

WCHAR16_FUNCTION wchar_t *wmemcpy(wchar_t *to, const wchar_t *from, size_t n)
{
    std::memcpy(to, from, n * sizeof(wchar_t));
    return to;
}

WCHAR16_FUNCTION wchar_t *wmemmove(wchar_t *to, const wchar_t *from, size_t n)
{
    std::memmove(to, from, n * sizeof(wchar_t));
    return to;
}

WCHAR16_FUNCTION wchar_t *wmemset(wchar_t *to, wchar_t c, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        to[i] = c;
    return to;
}

WCHAR16_FUNCTION int wcscmp(const wchar_t *a, const wchar_t *b)
{
    size_t i = 0;
    while (a[i] && a[i] == b[i])
        ++i;
    const unsigned short x = static_cast<unsigned short>(a[i]), y = static_cast<unsigned short>(b[i]);
    return x < y ? -1 : (x > y ? 1 : 0);
}

WCHAR16_FUNCTION int wcsncmp(const wchar_t *a, const wchar_t *b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const unsigned short x = static_cast<unsigned short>(a[i]), y = static_cast<unsigned short>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
        if (!x)
            break;
    }
    return 0;
}

WCHAR16_FUNCTION wchar_t *wcschr(const wchar_t *s, wchar_t c)
{
    for (;; ++s) {
        if (*s == c)
            return const_cast<wchar_t *>(s);
        if (!*s)
            return nullptr;
    }
}

bool Wchar16Active()
{
    // Called through pointers and on a text built at run time, so that the compiler cannot
    // work the answers out itself. Read in 32-bit units the text would be 4 long, not 5.
    static const wchar_t kUnits[] = {L'a', L'b', L'c', L'd', L'e', 0, L'x', L'e', L'z', 0, 0, 0};
    wchar_t text[12];
    volatile wchar_t unit = 0;
    for (size_t i = 0; i < 12; ++i) {
        unit = kUnits[i];
        text[i] = unit;
    }
    size_t (*volatile length)(const wchar_t *) = &wcslen;
    wchar_t *(*volatile find)(const wchar_t *, wchar_t, size_t) = &wmemchr;
    int (*volatile compare)(const wchar_t *, const wchar_t *, size_t) = &wmemcmp;
    wchar_t *(*volatile copy)(wchar_t *, const wchar_t *, size_t) = &wmemcpy;
    wchar_t moved[3] = {};
    copy(moved, text + 6, 3);
    std::wstring joined(text);
    joined.insert(1, 3, L'-');
    return length(text) == 5 && find(text, L'e', 5) == text + 4 && compare(text, text + 6, 3) < 0 &&
           moved[2] == L'z' && joined == std::wstring_view(L"a---bcde");
}

// Every target built with the 16-bit units starts by proving that they are in force.
extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FUZZ_CHECK(Wchar16Active());
    return 0;
}
