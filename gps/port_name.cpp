/*
 * Sorts port names by their spelling alone, without touching a device: serial ports that need a
 * device path, and "FILE:" names that carry a log path.
 */
#include "gps/port_name.h"

#include <cwctype>

std::wstring DevicePathForPort(const std::wstring &portName)
{
    size_t i = 0;
    while (i < portName.size() && std::iswalpha(portName[i]))
        ++i;
    const size_t letters = i;
    unsigned long number = 0;
    size_t digits = 0;
    while (i < portName.size() && portName[i] >= L'0' && portName[i] <= L'9') {
        // Stops growing at six digits, so a long run of digits cannot overflow; the rest are only
        // counted.
        if (number < 100000)
            number = number * 10 + (portName[i] - L'0');
        ++i;
        ++digits;
    }
    // "COM9:" is returned unchanged, while "COM10:" goes on to become "\\.\COM10".
    if (letters != 3 || digits == 0 || number < 10)
        return portName;
    for (size_t k = 0; k < 3; ++k) {
        if (std::towupper(portName[k]) != L"COM"[k])
            return portName;
    }
    std::wstring name = portName;
    // Only a trailing colon goes; "COM12" must not turn into "COM1".
    if (!name.empty() && name.back() == L':')
        name.pop_back();
    return L"\\\\.\\" + name;
}

bool IsReplayPortName(const std::wstring &portName)
{
    if (portName.size() < 5)
        return false;
    for (size_t k = 0; k < 4; ++k)
        if (std::towupper(portName[k]) != L"FILE"[k])
            return false;
    return portName[4] == L':';
}

std::wstring ReplayPathOf(const std::wstring &portName)
{
    return IsReplayPortName(portName) ? portName.substr(5) : std::wstring();
}

std::wstring BoundedPortName(const std::wstring &portName)
{
    // The five characters of "FILE:" come on top of the path's own limit.
    if (IsReplayPortName(portName))
        return portName.substr(0, 5 + 32767);
    return portName.substr(0, 31);
}
