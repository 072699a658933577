// What the whole-program tests on the serial pair share: texts of the environment as Wine sees
// them.
#pragma once

#include <cstring>
#include <string>

namespace e2eenv {

inline std::wstring Wide(const char *text)
{
    return text ? std::wstring(text, text + std::strlen(text)) : std::wstring();
}

// A Unix path of the environment as a Windows path of Wine's Z: drive.
inline std::wstring WinePath(const char *unixPath)
{
    std::wstring w = L"Z:" + Wide(unixPath);
    for (wchar_t &c : w)
        if (c == L'/')
            c = L'\\';
    return w;
}

}  // namespace e2eenv
