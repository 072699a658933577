// Field notes: a line made of any name, time and text reads back as one visit of the
// name's code (found only for "Found it"), and any file's bytes read without harm.
// fuzz-sources: tools/fuzz/wchar16.cpp tours/field_notes.cpp
// fuzz-flags: -fshort-wchar
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "tours/field_notes.h"
#include "wchar16.h"

namespace {

std::wstring Text(FuzzedDataProvider &in, size_t maxChars)
{
    const std::vector<uint8_t> b = in.ConsumeBytes<uint8_t>(2 * in.ConsumeIntegralInRange<size_t>(0, maxChars));
    std::wstring t;
    for (size_t i = 0; i + 1 < b.size(); i += 2)
        t += static_cast<wchar_t>(b[i] | (b[i + 1] << 8));
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FUZZ_CHECK(Wchar16Active());
    FuzzedDataProvider in(data, size);
    const std::wstring name = Text(in, 40);
    const std::wstring text = Text(in, 200);
    const FieldNoteKind kind = static_cast<FieldNoteKind>(in.ConsumeIntegralInRange<int>(0, 2));
    FieldNoteTime t{in.ConsumeIntegralInRange<int>(0, 9999), in.ConsumeIntegralInRange<int>(1, 12),
                    in.ConsumeIntegralInRange<int>(1, 31), in.ConsumeIntegralInRange<int>(0, 23),
                    in.ConsumeIntegralInRange<int>(0, 59)};
    const std::wstring code = FieldNoteCacheCode(name);
    const std::wstring line = FormatFieldNoteLine(code, t, kind, text);
    FUZZ_CHECK(line.size() >= 2 && line.compare(line.size() - 2, 2, L"\r\n") == 0);
    FUZZ_CHECK(line.find(L'\n') == line.size() - 1);
    const std::string bytes = EncodeUtf16Le(line, true);
    FUZZ_CHECK(bytes.size() == 2 * line.size() + 2);
    const std::set<std::wstring> found = FoundCacheCodes(bytes);
    if (kind == FieldNoteKind::Found && !code.empty()) {
        FUZZ_CHECK(found.size() == 1);
        FUZZ_CHECK(IsFoundCache(found, name));
    } else {
        FUZZ_CHECK(found.empty() || code.empty());
    }
    // Any bytes at all.
    FoundCacheCodes(std::string(reinterpret_cast<const char *>(data), size));
    return 0;
}
