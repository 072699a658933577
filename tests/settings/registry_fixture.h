// Raw registry access for the settings tests: values of any type, and a key that is
// removed before and after each test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace testreg {

// Results are ignored, since a key that does not exist is the normal case before a test.
// RegDeleteKeyW removes only a key without subkeys, so it has to come second.
inline void DeleteTree(HKEY root, const std::wstring &path)
{
    RegDeleteTreeW(root, path.c_str());
    RegDeleteKeyW(root, path.c_str());
}

inline bool KeyExists(HKEY root, const std::wstring &path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Creates the key and any missing parents. The fatal assertion needs a function returning void,
// and it leaves only this function: the calling test runs on after a failure.
inline void SetRaw(HKEY root, const std::wstring &path, const wchar_t *name, DWORD type, const void *data,
                   DWORD bytes)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE *>(data), bytes), ERROR_SUCCESS);
    RegCloseKey(key);
}

inline void SetText(HKEY root, const std::wstring &path, const wchar_t *name, const std::wstring &text)
{
    // The size is in bytes and includes the terminating null, as REG_SZ expects: "ab" takes (2 +
    // 1) * 2 = 6 bytes.
    SetRaw(root, path, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

inline void SetWord(HKEY root, const std::wstring &path, const wchar_t *name, uint32_t value)
{
    DWORD word = value;
    SetRaw(root, path, name, REG_DWORD, &word, sizeof word);
}

struct RawValue {
    DWORD type = 0;
    std::vector<uint8_t> bytes;

    // Stored text may or may not end in nulls, so all trailing ones are cut. The type is not
    // checked here; tests compare it separately.
    std::wstring Text() const
    {
        std::wstring text(reinterpret_cast<const wchar_t *>(bytes.data()), bytes.size() / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return text;
    }
    // Gives 0 unless exactly four bytes are stored, so a 0 alone does not prove that a zero was
    // written.
    uint32_t Word() const
    {
        uint32_t w = 0;
        if (bytes.size() == sizeof w)
            memcpy(&w, bytes.data(), sizeof w);
        return w;
    }
};

inline std::optional<RawValue> Get(HKEY root, const std::wstring &path, const wchar_t *name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    RawValue value;
    DWORD size = 0;
    // The first call only asks for the size, the second fetches the data. The final resize keeps
    // the length actually delivered.
    LONG rc = RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size);
    if (rc == ERROR_SUCCESS) {
        value.bytes.resize(size);
        rc = RegQueryValueExW(key, name, nullptr, &value.type, value.bytes.data(), &size);
        value.bytes.resize(size);
    }
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

inline std::vector<std::wstring> ValueNames(HKEY root, const std::wstring &path)
{
    std::vector<std::wstring> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        // The call overwrites len with the name's length without its null, so it must be set back
        // to the buffer size in each round.
        DWORD len = 256;
        if (RegEnumValueW(key, i, name, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, len);
    }
    RegCloseKey(key);
    return names;
}

// Removes a key under HKEY_CURRENT_USER before and after the test.
class CleanKey : public ::testing::Test {
protected:
    explicit CleanKey(std::wstring path) : path_(std::move(path)) {}
    // A derived fixture with its own SetUp or TearDown has to call these, or values left by an
    // earlier run remain.
    void SetUp() override { DeleteTree(HKEY_CURRENT_USER, path_); }
    void TearDown() override { DeleteTree(HKEY_CURRENT_USER, path_); }

    void Text(const wchar_t *name, const std::wstring &text) { SetText(HKEY_CURRENT_USER, path_, name, text); }
    void Word(const wchar_t *name, uint32_t value) { SetWord(HKEY_CURRENT_USER, path_, name, value); }
    void Raw(const wchar_t *name, DWORD type, const void *data, DWORD bytes)
    {
        SetRaw(HKEY_CURRENT_USER, path_, name, type, data, bytes);
    }
    std::optional<RawValue> Value(const wchar_t *name) const { return Get(HKEY_CURRENT_USER, path_, name); }
    bool Exists() const { return KeyExists(HKEY_CURRENT_USER, path_); }

    // Relative to HKEY_CURRENT_USER. The whole tree below it is deleted, so it must name a key
    // that belongs to the test alone.
    std::wstring path_;
};

}  // namespace testreg
