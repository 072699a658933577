/*
 * Keeps settings as typed registry values and applies registry text and file type registrations.
 * Each store call opens its key afresh and closes it on return, so no handle is held between calls
 * and outside changes are seen at the next read. Reading and deleting need an existing key, while
 * writing creates it. Importing parses the text first, then writes section by section and goes on
 * past failures, reporting them in one final result.
 */
#include "base/registry_store.h"

#include <windows.h>

#include <vector>

#include "base/code_page.h"
#include "base/reg_text.h"

namespace {

// Closes a key on every path out.
class KeyHandle {
public:
    KeyHandle() = default;
    // Not copyable, since two owners would close the same key twice.
    KeyHandle(const KeyHandle &) = delete;
    KeyHandle &operator=(const KeyHandle &) = delete;
    ~KeyHandle()
    {
        if (key_)
            RegCloseKey(key_);
    }
    // For a handle that is still empty: a second open through the same object would overwrite the
    // first key without closing it.
    HKEY *Out() { return &key_; }
    HKEY Get() const { return key_; }
    explicit operator bool() const { return key_ != nullptr; }

private:
    HKEY key_ = nullptr;
};

bool OpenForReading(HKEY root, const std::wstring &path, KeyHandle &key)
{
    return RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, key.Out()) == ERROR_SUCCESS;
}

bool OpenForWriting(HKEY root, const std::wstring &path, KeyHandle &key)
{
    // The class parameter is a pointer to non-const text, so it gets a writable array instead of a
    // literal.
    wchar_t emptyClass[] = L"";
    return RegCreateKeyExW(root, path.c_str(), 0, emptyClass, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                           nullptr, key.Out(), nullptr) == ERROR_SUCCESS;
}

HKEY RootKey(RegTextRoot root)
{
    switch (root) {
    case RegTextRoot::ClassesRoot:
        return HKEY_CLASSES_ROOT;
    case RegTextRoot::Users:
        return HKEY_USERS;
    case RegTextRoot::CurrentUser:
        break;
    }
    return HKEY_CURRENT_USER;
}

// A null name sets the key's default value. The size is in bytes and includes the terminator:
// "DEU" is stored as 8 bytes.
bool SetText(HKEY key, const wchar_t *name, const std::wstring &value)
{
    DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()), bytes) ==
           ERROR_SUCCESS;
}

}  // namespace

bool RegistryStore::Exists()
{
    KeyHandle key;
    return OpenForReading(HKEY_CURRENT_USER, keyPath_, key);
}

bool RegistryStore::ReadText(const wchar_t *name, size_t maxBytes, std::wstring &out)
{
    if (maxBytes < sizeof(wchar_t))
        return false;
    KeyHandle key;
    if (!OpenForReading(HKEY_CURRENT_USER, keyPath_, key))
        return false;
    // A longer value does not fit and is not read at all.
    std::vector<wchar_t> buffer(maxBytes / sizeof(wchar_t) + 1, L'\0');
    DWORD type = 0;
    // The limit passed is maxBytes, not the size of the buffer, which has one more element: for 32
    // bytes it holds 17 characters. A longer value makes the query fail, and `out` keeps what it
    // had.
    DWORD size = static_cast<DWORD>(maxBytes);
    LONG rc = RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE *>(buffer.data()), &size);
    if (rc != ERROR_SUCCESS || type != REG_SZ || size > maxBytes)
        return false;
    // The stored text may lack its terminator or hold an odd byte count.
    size_t chars = size / sizeof(wchar_t);
    // Dividing rounds an odd size down, so 7 bytes give 3 characters. The scan stops at the first
    // null or at that count, whichever comes first.
    size_t len = 0;
    while (len < chars && buffer[len])
        ++len;
    out.assign(buffer.data(), len);
    return true;
}

bool RegistryStore::ReadWord(const wchar_t *name, uint32_t &out)
{
    KeyHandle key;
    if (!OpenForReading(HKEY_CURRENT_USER, keyPath_, key))
        return false;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    LONG rc = RegQueryValueExW(key.Get(), name, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
    // A longer value already fails in the query; the size test catches a shorter one, which would
    // fill only part of the word.
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
        return false;
    out = value;
    return true;
}

bool RegistryStore::HasValue(const wchar_t *name)
{
    KeyHandle key;
    if (!OpenForReading(HKEY_CURRENT_USER, keyPath_, key))
        return false;
    // With no type or data asked for, success means just that the value exists.
    return RegQueryValueExW(key.Get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool RegistryStore::WriteText(const wchar_t *name, const std::wstring &value)
{
    KeyHandle key;
    return OpenForWriting(HKEY_CURRENT_USER, keyPath_, key) && SetText(key.Get(), name, value);
}

bool RegistryStore::WriteWord(const wchar_t *name, uint32_t value)
{
    KeyHandle key;
    if (!OpenForWriting(HKEY_CURRENT_USER, keyPath_, key))
        return false;
    DWORD word = value;
    return RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&word), sizeof(word)) ==
           ERROR_SUCCESS;
}

bool RegistryStore::DeleteValue(const wchar_t *name)
{
    KeyHandle key;
    // Opened, not created, so deleting from a missing key fails without leaving an empty key
    // behind.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, KEY_SET_VALUE, key.Out()) != ERROR_SUCCESS)
        return false;
    return RegDeleteValueW(key.Get(), name) == ERROR_SUCCESS;
}

bool RegistryStore::DeleteSubkey(const wchar_t *name)
{
    // An empty name would wipe the settings key itself.
    if (!name || !*name)
        return false;
    KeyHandle key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath_.c_str(), 0, KEY_ALL_ACCESS, key.Out()) != ERROR_SUCCESS)
        return false;
    return RegDeleteTreeW(key.Get(), name) == ERROR_SUCCESS;
}

bool ImportRegText(std::string_view text)
{
    bool ok = true;
    for (const RegTextKey &section : ParseRegText(text)) {
        KeyHandle key;
        if (!OpenForWriting(RootKey(section.root), WideText(section.path, CP_UTF8), key)) {
            // The values of this section are skipped, but later sections are still tried.
            ok = false;
            continue;
        }
        for (const RegTextValue &value : section.values) {
            std::wstring name = WideText(value.name, CP_UTF8);
            // The registry takes a null name as the key's default value, which the parser reports
            // as an empty name.
            const wchar_t *valueName = name.empty() ? nullptr : name.c_str();
            LONG rc = ERROR_SUCCESS;
            switch (value.kind) {
            case RegTextValue::Kind::Text:
                // SetText gives only success or failure. Which error code stands for failure does
                // not matter, because it is only compared with ERROR_SUCCESS below.
                rc = SetText(key.Get(), valueName, WideText(value.text, CP_UTF8)) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
                break;
            case RegTextValue::Kind::Word: {
                DWORD word = value.word;
                rc = RegSetValueExW(key.Get(), valueName, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&word),
                                    sizeof(word));
                break;
            }
            case RegTextValue::Kind::Binary:
                rc = RegSetValueExW(key.Get(), valueName, 0, REG_BINARY, value.bytes.data(),
                                    static_cast<DWORD>(value.bytes.size()));
                break;
            }
            if (rc != ERROR_SUCCESS)
                ok = false;
        }
    }
    return ok;
}

bool FileTypeRegistered(const wchar_t *extension)
{
    // Windows merges the user's classes into HKEY_CLASSES_ROOT; not every system does, so
    // the user's branch is looked at as well.
    KeyHandle machine;
    KeyHandle user;
    return OpenForReading(HKEY_CLASSES_ROOT, extension, machine) ||
           OpenForReading(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\") + extension, user);
}

bool RegisterFileTypeForUser(const wchar_t *extension, const wchar_t *progId, const wchar_t *contentType)
{
    KeyHandle key;
    if (!OpenForWriting(HKEY_CURRENT_USER, std::wstring(L"Software\\Classes\\") + extension, key))
        return false;
    // The extension's default value names its program identifier.
    bool ok = SetText(key.Get(), nullptr, progId);
    // `ok` stands on the right of && so that the content type is written even when the first write
    // failed.
    return SetText(key.Get(), L"Content Type", contentType) && ok;
}
