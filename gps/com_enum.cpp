/*
 * Builds the list of ports from the registry's serial map and answers questions about it by index.
 * EnumeratePorts runs EnumerateSerial, which passes text values through MakeSerialEntry and
 * appends one blank entry, and then fills that blank with the Garmin device. The getters read the
 * finished list and give 0 or an empty string for an index outside it. An enumeration starts from
 * an empty list, so an index taken before it may mean another port afterwards.
 */
#include "gps/com_enum.h"

#include <windows.h>

#include <cwchar>
#include <new>

#include "base/message.h"

namespace {

constexpr size_t kDescriptionChars = 259;  // 260 with the terminating zero

}  // namespace

int32_t SerialPortNumber(const std::wstring &name)
{
    static const wchar_t *const kPrefixes[] = {L"COM", L"GPD", L"BTC"};
    for (const wchar_t *prefix : kPrefixes) {
        // Five characters are the shortest name that can match: three letters, one digit and the
        // colon.
        if (name.size() < 5 || _wcsnicmp(name.c_str(), prefix, 3) != 0 || name.back() != L':')
            continue;
        // Digits only, no leading zero, 1..255: exactly what "%s%d:" gives for some i.
        const std::wstring digits = name.substr(3, name.size() - 4);
        // For "COM12:" the digits are "12". Allowing three at most also keeps n below 1000, so the
        // sum further down cannot overflow.
        if (digits.empty() || digits.size() > 3 || digits[0] == L'0')
            continue;
        int32_t n = 0;
        bool ok = true;
        for (wchar_t c : digits) {
            if (c < L'0' || c > L'9') {
                ok = false;
                break;
            }
            n = n * 10 + (c - L'0');
        }
        if (ok && n >= 1 && n <= 255)
            return n;
    }
    return 0;
}

bool MakeSerialEntry(const std::wstring &valueName, const std::wstring &data, ComPortEntry &entry)
{
    std::wstring name = data;
    // Registry strings may or may not carry their terminating zeros.
    while (!name.empty() && name.back() == L'\0')
        name.pop_back();
    // A zero still inside the text means the data is not one plain name. The entry is left
    // untouched when this returns false.
    if (name.empty() || name.find(L'\0') != std::wstring::npos)
        return false;
    if (name.back() != L':')
        name += L':';
    entry.name = name;
    entry.description = valueName.substr(0, kDescriptionChars);
    // Must use the name with its colon: "COM3" without it would give 0 instead of 3.
    entry.number = SerialPortNumber(name);
    return true;
}

std::wstring ShortDescription(const std::wstring &description)
{
    const size_t slash = description.rfind(L'\\');
    return slash == std::wstring::npos ? description : description.substr(slash + 1);
}

CCOMEnum::~CCOMEnum() = default;

void CCOMEnum::EnumeratePorts()
{
    EnumerateSerial();
    // A successful enumeration holds at least the blank entry, even without any serial port, so an
    // empty list means the allocation failed and back() must not be called.
    if (entries_.empty())
        return;  // no memory: the user has been told
    ComPortEntry &garmin = entries_.back();
    garmin.name = kGarminPortName;
    garmin.description = kGarminPortName;
    garmin.number = kGarminPortNumber;
}

void CCOMEnum::EnumerateSerial()
{
    count_ = 0;
    entries_.clear();
    reserved_ = 0;
    HKEY key = nullptr;
    DWORD values = 0, maxName = 0, maxData = 0;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM\\", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, &maxName, &maxData,
                             nullptr, nullptr) != ERROR_SUCCESS)
            values = 0;
    }
    std::vector<ComPortEntry> found;
    try {
        found.reserve(static_cast<size_t>(values) + 1);
        // The reported longest name leaves out its terminating zero, which RegEnumValueW needs
        // room for.
        std::vector<wchar_t> name(static_cast<size_t>(maxName) + 1);
        std::vector<BYTE> data(static_cast<size_t>(maxData) + sizeof(wchar_t));
        for (DWORD i = 0; key && i < values; ++i) {
            // RegEnumValueW overwrites both sizes with the lengths it stored, so they are set
            // again on each pass; otherwise a short value would shrink the room for the next one.
            DWORD nameLength = static_cast<DWORD>(name.size());
            DWORD dataSize = static_cast<DWORD>(data.size());
            DWORD type = 0;
            if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &dataSize) !=
                ERROR_SUCCESS)
                break;
            // Only text names a port; other values are skipped.
            if (type != REG_SZ)
                continue;
            std::wstring text(reinterpret_cast<const wchar_t *>(data.data()), dataSize / sizeof(wchar_t));
            ComPortEntry entry;
            if (MakeSerialEntry(std::wstring(name.data(), nameLength), text, entry))
                found.push_back(std::move(entry));
        }
        found.emplace_back();  // the spare slot
    } catch (const std::bad_alloc &) {
        if (key)
            RegCloseKey(key);
        ui::ShowMessageText(L"no memory!", L"", MB_OK | MB_TOPMOST);
        return;
    }
    if (key)
        RegCloseKey(key);
    // Taken over only when complete. The count includes the blank entry: three serial ports give
    // 4.
    entries_ = std::move(found);
    count_ = static_cast<int32_t>(entries_.size());
}

int CCOMEnum::GetPortCount() const
{
    return count_;
}

int32_t CCOMEnum::GetPortNumber(int index) const
{
    return Valid(index) ? entries_[index].number : 0;
}

std::wstring CCOMEnum::GetPortName(int index) const
{
    return Valid(index) ? entries_[index].name : std::wstring();
}

std::wstring CCOMEnum::GetPortDescription(int index) const
{
    return Valid(index) ? entries_[index].description : std::wstring();
}

std::wstring CCOMEnum::GetPortShortDescription(int index) const
{
    return ShortDescription(GetPortDescription(index));
}
