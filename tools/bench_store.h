// A settings store in memory for the benchmark programs, so that they never touch the
// user's settings key.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/registry_store.h"

// Holds texts and numbers in two maps keyed by name, so a name may have one of each. Nothing
// outlives the instance.
class ScratchStore : public SettingsStore {
public:
    bool Exists() override { return true; }
    bool ReadText(const wchar_t *name, size_t, std::wstring &out) override
    {
        auto it = texts_.find(name);
        // On a missing name the comma expression is skipped, and out keeps what the caller had in
        // it.
        return it != texts_.end() && (out = it->second, true);
    }
    bool ReadWord(const wchar_t *name, uint32_t &out) override
    {
        auto it = words_.find(name);
        return it != words_.end() && (out = it->second, true);
    }
    bool HasValue(const wchar_t *name) override { return texts_.count(name) || words_.count(name); }
    bool WriteText(const wchar_t *name, const std::wstring &v) override { return texts_[name] = v, true; }
    bool WriteWord(const wchar_t *name, uint32_t v) override { return words_[name] = v, true; }
    // Added rather than joined with ||, which would stop after the first map and leave a number of
    // the same name behind.
    bool DeleteValue(const wchar_t *name) override { return texts_.erase(name) + words_.erase(name) > 0; }
    bool DeleteSubkey(const wchar_t *) override { return true; }

private:
    std::map<std::wstring, std::wstring> texts_;
    std::map<std::wstring, uint32_t> words_;
};
