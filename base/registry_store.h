// The narrow store that the settings mapping talks to, and its registry implementation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One key of typed values: text (REG_SZ) and 32-bit words (REG_DWORD).
// Every read fails on a missing key, a missing value, a value of another type or a
// text longer than `maxBytes` (terminator included); the caller's default then stays.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // The key exists and can be opened for reading.
    virtual bool Exists() = 0;
    virtual bool ReadText(const wchar_t *name, size_t maxBytes, std::wstring &out) = 0;
    virtual bool ReadWord(const wchar_t *name, uint32_t &out) = 0;
    // A value of any type and size.
    virtual bool HasValue(const wchar_t *name) = 0;
    // Writers create the key when it is missing.
    virtual bool WriteText(const wchar_t *name, const std::wstring &value) = 0;
    virtual bool WriteWord(const wchar_t *name, uint32_t value) = 0;
    virtual bool DeleteValue(const wchar_t *name) = 0;
    // Removes a subkey with everything below it.
    virtual bool DeleteSubkey(const wchar_t *name) = 0;
};

// A key under HKEY_CURRENT_USER. Readers open it with KEY_READ; writers create it
// (empty class, KEY_ALL_ACCESS) and close it after each write.
class RegistryStore : public SettingsStore {
public:
    explicit RegistryStore(std::wstring keyPath) : keyPath_(std::move(keyPath)) {}
    const std::wstring &KeyPath() const { return keyPath_; }

    bool Exists() override;
    bool ReadText(const wchar_t *name, size_t maxBytes, std::wstring &out) override;
    bool ReadWord(const wchar_t *name, uint32_t &out) override;
    bool HasValue(const wchar_t *name) override;
    bool WriteText(const wchar_t *name, const std::wstring &value) override;
    bool WriteWord(const wchar_t *name, uint32_t value) override;
    bool DeleteValue(const wchar_t *name) override;
    bool DeleteSubkey(const wchar_t *name) override;

private:
    std::wstring keyPath_;
};

// Applies registry text (see app/reg_text.h) to the registry. Keys of HKEY_CLASSES_ROOT go
// where the system puts them; sections naming HKEY_LOCAL_MACHINE land under
// HKEY_CURRENT_USER. Returns false when a key or value could not be written.
bool ImportRegText(std::string_view text);

// True when HKEY_CLASSES_ROOT\<extension> or the user's own registration of it can be opened.
bool FileTypeRegistered(const wchar_t *extension);
// Registers an extension for the current user only (HKEY_CURRENT_USER\Software\Classes),
// which needs no administrator rights.
bool RegisterFileTypeForUser(const wchar_t *extension, const wchar_t *progId,
                             const wchar_t *contentType);
