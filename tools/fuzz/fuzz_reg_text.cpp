// Registry text on arbitrary bytes: every key that comes out names a path, and no name,
// path or text crosses a line end. The keypad registration, with any module directory
// that a registry text can carry, reads back as written.
// fuzz-sources: base/reg_text.cpp
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/reg_text.h"
#include "fuzz_check.h"

namespace {

bool OneLine(std::string_view s)
{
    return s.find_first_of("\r\n") == std::string_view::npos;
}

void CheckKeypad(const std::string &directory)
{
    const std::vector<RegTextKey> keys = ParseRegText(KeypadRegText(directory));
    FUZZ_CHECK(keys.size() == 4);
    const char *suffixes[] = {"", "\\DefaultIcon", "\\InprocServer32", "\\IsSIPInputMethod"};
    const std::string texts[] = {"TW Keypad", directory + "TWIM.dll,0", directory + "TWIM.dll", "1"};
    for (size_t i = 0; i < keys.size(); ++i) {
        FUZZ_CHECK(keys[i].root == RegTextRoot::ClassesRoot);
        FUZZ_CHECK(keys[i].path == std::string("CLSID\\{14D2E69D-4408-4753-BC23-150351823725}") + suffixes[i]);
        FUZZ_CHECK(keys[i].values.size() == (i == 0 ? 2u : 1u));
        FUZZ_CHECK(keys[i].values[0].name.empty());
        FUZZ_CHECK(keys[i].values[0].kind == RegTextValue::Kind::Text);
        FUZZ_CHECK(keys[i].values[0].text == texts[i]);
    }
    FUZZ_CHECK(keys[0].values[1].name == "KBMode" && keys[0].values[1].kind == RegTextValue::Kind::Word &&
               keys[0].values[1].word == 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    for (const RegTextKey &key : ParseRegText(text)) {
        FUZZ_CHECK(!key.path.empty() && OneLine(key.path));
        FUZZ_CHECK(key.path.find(']') == std::string::npos);
        for (const RegTextValue &v : key.values) {
            FUZZ_CHECK(OneLine(v.name) && OneLine(v.text));
            FUZZ_CHECK(v.name.find('"') == std::string::npos);
            if (v.kind != RegTextValue::Kind::Binary)
                FUZZ_CHECK(v.bytes.empty());
            FUZZ_CHECK(v.bytes.size() <= size / 3 + 1);
        }
    }

    // A directory without quotes and line ends survives the round trip.
    FuzzedDataProvider in(data, size);
    std::string directory = in.ConsumeRandomLengthString(64);
    if (directory.find_first_of("\"\r\n") == std::string::npos)
        CheckKeypad(directory);
    return 0;
}
