/*
 * Checks how registry script text is parsed and how it is written to the registry. The parser
 * tests run on strings alone: ParseRegText yields a list of keys, Describe flattens it to text,
 * and that text is compared with the expected one, so the order of keys and values counts too. The
 * same path checks the script that KeypadRegText builds for a directory. The last test goes
 * through ImportRegText to the real registry and reads the values back in raw form, under a key
 * that its fixture removes before and after.
 */
#include "base/reg_text.h"

#include <gtest/gtest.h>

#include "base/registry_store.h"
#include "tests/settings/registry_fixture.h"

namespace {

// One line per key: "root path: name=T:text name=W:5 name=B:01ff"; "@" names the default.
std::string Describe(const std::vector<RegTextKey> &keys)
{
    std::string out;
    for (const RegTextKey &key : keys) {
        const char *root = key.root == RegTextRoot::ClassesRoot ? "HKCR"
                           : key.root == RegTextRoot::Users     ? "HKU"
                                                                : "HKCU";
        out += std::string(root) + " " + key.path + ":";
        for (const RegTextValue &v : key.values) {
            // An unnamed value prints as "@", whether the script wrote @= or an empty quoted name.
            out += " " + (v.name.empty() ? std::string("@") : v.name) + "=";
            switch (v.kind) {
            case RegTextValue::Kind::Text:
                out += "T:" + v.text;
                break;
            case RegTextValue::Kind::Word:
                // Printed in decimal although scripts give it in hexadecimal: dword:0000001a shows
                // as W:26.
                out += "W:" + std::to_string(v.word);
                break;
            case RegTextValue::Kind::Binary: {
                out += "B:";
                // Two digits and the terminating null. Digits come out in lower case, so FF in a
                // script is expected as ff.
                char hex[3];
                for (uint8_t b : v.bytes) {
                    snprintf(hex, sizeof hex, "%02x", b);
                    out += hex;
                }
                break;
            }
            }
        }
        // Written for a key without values too, so a bare section still shows, as in "HKCU Y:".
        out += "\n";
    }
    return out;
}

struct ParseCase {
    const char *name;
    std::string text;
    std::string keys;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// whole parameter.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class RegTextParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RegTextParseTest, Reads)
{
    EXPECT_EQ(Describe(ParseRegText(GetParam().text)), GetParam().keys);
}

// The expected texts record the parser's rules. A repeated name is kept twice, in order, not
// merged. A bad byte pair ends the data but keeps what came before: 01,zz,02 gives 01. A dword may
// have fewer than eight digits, while nine drop the line. A section with an unknown root also
// drops the values below it, so they do not land in the previous key. Case names become test names
// and must be unique, with letters, digits or underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegTextParseTest,
    ::testing::Values(
        ParseCase{"TextWordAndBytes",
                  "[HKEY_CURRENT_USER\\Software\\T]\r\n\"Name\"=\"Keypad\"\r\n\"Mode\"=dword:0000001a\r\n"
                  "\"Data\"=hex:01,ab,FF\r\n",
                  "HKCU Software\\T: Name=T:Keypad Mode=W:26 Data=B:01abff\n"},
        ParseCase{"DefaultValueByAtSignOrEmptyName",
                  "[HKEY_CLASSES_ROOT\\CLSID\\{X}]\r\n@=\"first\"\r\n\"\"=\"second\"\r\n",
                  "HKCR CLSID\\{X}: @=T:first @=T:second\n"},
        ParseCase{"LineFeedsOnly", "[HKEY_USERS\\A]\n\"v\"=\"1\"\n\"w\"=\"2\"\n", "HKU A: v=T:1 w=T:2\n"},
        ParseCase{"CarriageReturnsOnly", "[HKEY_USERS\\A]\r\"v\"=\"1\"\r", "HKU A: v=T:1\n"},
        ParseCase{"LineFeedCarriageReturnPairs", "[HKEY_USERS\\A]\n\r\"v\"=\"1\"\n\r", "HKU A: v=T:1\n"},
        ParseCase{"LastLineWithoutLineEndIgnored", "[HKEY_USERS\\A]\r\n\"v\"=\"1\"\r\n\"w\"=\"2\"",
                  "HKU A: v=T:1\n"},
        ParseCase{"MachineSectionGoesToTheUser", "[HKEY_LOCAL_MACHINE\\Software\\X]\r\n\"v\"=dword:1\r\n",
                  "HKCU Software\\X: v=W:1\n"},
        ParseCase{"UnknownRootDropsItsValues",
                  "[HKEY_CURRENT_CONFIG\\X]\r\n\"lost\"=\"1\"\r\n[HKEY_CURRENT_USER\\Y]\r\n\"kept\"=\"2\"\r\n",
                  "HKCU Y: kept=T:2\n"},
        ParseCase{"EmptyPathOpensNoKey", "[HKEY_CURRENT_USER\\]\r\n\"lost\"=\"1\"\r\n[HKEY_CURRENT_USER]\r\n", ""},
        ParseCase{"ValueBeforeAnySectionDropped", "\"lost\"=\"1\"\r\n[HKEY_CURRENT_USER\\Y]\r\n", "HKCU Y:\n"},
        ParseCase{"PathWithoutClosingBracket", "[HKEY_CURRENT_USER\\Soft ware\\Z\r\n", "HKCU Soft ware\\Z:\n"},
        ParseCase{"NameEndsAtEqualsSign", "[HKEY_USERS\\A]\r\n\"ab=\"cd\"\r\n", "HKU A: ab=T:cd\n"},
        ParseCase{"TextWithoutClosingQuoteRunsToLineEnd", "[HKEY_USERS\\A]\r\n\"v\"=\"open\r\n",
                  "HKU A: v=T:open\n"},
        ParseCase{"BytesStopAtTheFirstBadPair", "[HKEY_USERS\\A]\r\n\"b\"=hex:01,zz,02\r\n\"e\"=hex:\r\n",
                  "HKU A: b=B:01 e=B:\n"},
        ParseCase{"MalformedLinesSkipped",
                  "[HKEY_USERS\\A]\r\n\"w\"=dword:xyz\r\n\"x\"=dword:123456789\r\n\"y\"=hex(2):41,00\r\n"
                  "; comment=1\r\nplain=\"1\"\r\n\"n\"=novalue\r\nno equals sign\r\n\"ok\"=dword:ffffffff\r\n",
                  "HKU A: ok=W:4294967295\n"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(KeypadRegText, RegistersTheInputMethodWithTheModuleDirectory)
{
    // The directory is passed with its trailing backslash; the expected paths show the file name
    // directly behind it.
    std::string keys = Describe(ParseRegText(KeypadRegText("C:\\Program Files\\Halvern\\")));
    const std::string clsid = "HKCR CLSID\\{14D2E69D-4408-4753-BC23-150351823725}";
    EXPECT_EQ(keys, clsid + ": @=T:TW Keypad KBMode=W:5\n" +                                  //
                        clsid + "\\DefaultIcon: @=T:C:\\Program Files\\Halvern\\TWIM.dll,0\n" +  //
                        clsid + "\\InprocServer32: @=T:C:\\Program Files\\Halvern\\TWIM.dll\n" +  //
                        clsid + "\\IsSIPInputMethod: @=T:1\n");
}

class RegTextImportTest : public testreg::CleanKey {
protected:
    // Every section in the script below must lie under this path, or its keys would outlive the
    // test.
    RegTextImportTest() : CleanKey(L"Software\\HalvernRegTextTest") {}
};

TEST_F(RegTextImportTest, WritesTypedValuesIntoCreatedKeys)
{
    // Backslashes inside a value are single in the script and stay single in the registry; they
    // are not doubled as in files exported by the registry editor.
    const char *text =
        "[HKEY_CURRENT_USER\\Software\\HalvernRegTextTest\\Sub]\r\n"
        "@=\"C:\\\xC3\xA4\\TWIM.dll\"\r\n"  // UTF-8 in, UTF-16 in the registry
        "\"Mode\"=dword:00000005\r\n"
        "\"Data\"=hex:de,ad\r\n"
        "[HKEY_LOCAL_MACHINE\\Software\\HalvernRegTextTest\\Machine]\r\n"
        "\"v\"=\"1\"\r\n";
    ASSERT_TRUE(ImportRegText(text));

    const std::wstring sub = path_ + L"\\Sub";
    // A null name asks for the key's default value, the one written with @=.
    auto def = testreg::Get(HKEY_CURRENT_USER, sub, nullptr);
    ASSERT_TRUE(def);
    EXPECT_EQ(def->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(def->Text(), L"C:\\\u00e4\\TWIM.dll");
    auto mode = testreg::Get(HKEY_CURRENT_USER, sub, L"Mode");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(mode->Word(), 5u);
    auto data = testreg::Get(HKEY_CURRENT_USER, sub, L"Data");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(data->bytes, (std::vector<uint8_t>{0xde, 0xad}));
    // The section names HKEY_LOCAL_MACHINE, yet the value is looked up under the current user,
    // where the import redirects it. That also keeps it within reach of the fixture's clean-up.
    auto machine = testreg::Get(HKEY_CURRENT_USER, path_ + L"\\Machine", L"v");
    ASSERT_TRUE(machine);
    EXPECT_EQ(machine->Text(), L"1");
}

}  // namespace
