/*
 * Exercises RegistryStore against the real registry under a test key of its own. The fixture
 * plants and inspects values directly while the store works on the same path, so a mistake made
 * equally in its reads and writes still shows. Output variables are filled beforehand, because a
 * failed read must leave them as they were. The last test registers a file type outside that key
 * and therefore cleans up by hand.
 */
#include "base/registry_store.h"

#include <gtest/gtest.h>

#include "tests/settings/registry_fixture.h"

namespace {

constexpr const wchar_t *kTestKey = L"Software\\HalvernStoreTest";

class RegistryStoreTest : public testreg::CleanKey {
protected:
    RegistryStoreTest() : CleanKey(kTestKey) {}
    RegistryStore store{kTestKey};
};

TEST_F(RegistryStoreTest, MissingKeyReadsNothingAndWritesCreateIt)
{
    // Recognisable start values, so a failed read that still touches its output is noticed below.
    std::wstring text = L"untouched";
    uint32_t word = 7;
    EXPECT_FALSE(store.Exists());
    EXPECT_FALSE(store.ReadText(L"COM Port", 32, text));
    EXPECT_FALSE(store.ReadWord(L"Baudrate", word));
    EXPECT_FALSE(store.HasValue(L"Install"));
    EXPECT_FALSE(store.DeleteValue(L"Install"));
    EXPECT_EQ(text, L"untouched");
    EXPECT_EQ(word, 7u);
    EXPECT_FALSE(Exists()) << "reading must not create the key";

    EXPECT_TRUE(store.WriteWord(L"Baudrate", 9600));
    EXPECT_TRUE(store.Exists());
    EXPECT_TRUE(store.WriteText(L"COM Port", L"COM5:"));
    ASSERT_TRUE(store.ReadWord(L"Baudrate", word));
    EXPECT_EQ(word, 9600u);
    ASSERT_TRUE(store.ReadText(L"COM Port", 32, text));
    EXPECT_EQ(text, L"COM5:");
    auto raw = Value(L"COM Port");
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->type, static_cast<DWORD>(REG_SZ));
    // Five characters and the zero make 6 * 2 = 12 bytes.
    EXPECT_EQ(raw->bytes.size(), 12u) << "text stored with its terminating zero";
}

// What a stored value of any type and size reads as with a limit of 16 bytes.
struct TextCase {
    const char *name;
    DWORD type;
    std::vector<uint8_t> bytes;
    // Without a value the read must fail; an empty string means a successful read of empty text.
    std::optional<std::wstring> text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << c.name;
}

// Copies the characters as they lie in memory. Reading one element past size() is allowed because
// c_str() ends in a zero.
std::vector<uint8_t> Bytes(const std::wstring &s, bool terminator = true)
{
    const uint8_t *p = reinterpret_cast<const uint8_t *>(s.c_str());
    return std::vector<uint8_t>(p, p + (s.size() + (terminator ? 1 : 0)) * sizeof(wchar_t));
}

class RegistryStoreTextTest : public RegistryStoreTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(RegistryStoreTextTest, ReadsWithinTheLimitOnly)
{
    const TextCase &c = GetParam();
    Raw(L"v", c.type, c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
    std::wstring text = L"default";
    bool ok = store.ReadText(L"v", 16, text);
    // Success and content are checked apart: after a failed read the text must still be the
    // default set above.
    ASSERT_EQ(ok, c.text.has_value());
    EXPECT_EQ(text, c.text.value_or(L"default"));
}

// Five bytes: two whole characters and half of a third, which the read has to drop.
std::vector<uint8_t> OddBytes()
{
    std::vector<uint8_t> b = Bytes(L"AB", false);
    b.push_back('C');
    return b;
}

// The limit counts bytes including the zero: seven characters need 8 * 2 = 16 and fit, eight need
// 18 and fail. EmbeddedZero passes a length of 5, as the string would otherwise end at its inner
// zero. The case names become test names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegistryStoreTextTest,
    ::testing::Values(TextCase{"Text", REG_SZ, Bytes(L"COM5:"), L"COM5:"},
                      TextCase{"FillsTheLimit", REG_SZ, Bytes(L"1234567"), L"1234567"},
                      TextCase{"OneCharacterTooLong", REG_SZ, Bytes(L"12345678"), std::nullopt},
                      TextCase{"Oversized", REG_SZ, Bytes(std::wstring(3000, L'x')), std::nullopt},
                      TextCase{"WithoutTerminator", REG_SZ, Bytes(L"1234", false), L"1234"},
                      TextCase{"OddByteCount", REG_SZ, OddBytes(), L"AB"},
                      TextCase{"EmbeddedZero", REG_SZ, Bytes(std::wstring(L"AB\0CD", 5)), L"AB"},
                      TextCase{"EmptyText", REG_SZ, Bytes(L""), L""},
                      TextCase{"Word", REG_DWORD, {5, 0, 0, 0}, std::nullopt},
                      TextCase{"ExpandableText", REG_EXPAND_SZ, Bytes(L"%TEMP%"), std::nullopt},
                      TextCase{"Binary", REG_BINARY, Bytes(L"COM5:"), std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistryStoreTest, WordsMustBeThirtyTwoBitWords)
{
    // Lowest byte first, so these four read as 0x12345678.
    uint8_t four[4] = {0x78, 0x56, 0x34, 0x12};
    uint8_t eight[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    Raw(L"dword", REG_DWORD, four, 4);
    Raw(L"binary", REG_BINARY, four, 4);
    Raw(L"qword", REG_QWORD, eight, 8);
    Text(L"text", L"4800");
    uint32_t word = 0;
    ASSERT_TRUE(store.ReadWord(L"dword", word));
    EXPECT_EQ(word, 0x12345678u);
    for (const wchar_t *name : {L"binary", L"qword", L"text", L"missing"}) {
        // Set again for each name, so a value left by one failed read cannot hide in the next.
        word = 99;
        EXPECT_FALSE(store.ReadWord(name, word)) << testing::PrintToString(std::wstring(name));
        EXPECT_EQ(word, 99u);
    }
}

TEST_F(RegistryStoreTest, ValuesOfAnyTypeAreSeenAndDeleted)
{
    uint8_t one = 1;
    Raw(L"Install", REG_BINARY, &one, 1);
    EXPECT_TRUE(store.HasValue(L"Install"));
    EXPECT_FALSE(store.HasValue(L"Other"));
    EXPECT_TRUE(store.DeleteValue(L"Install"));
    EXPECT_FALSE(store.HasValue(L"Install"));
    // Deleting the last value leaves the key itself in place.
    EXPECT_TRUE(Exists());
}

TEST_F(RegistryStoreTest, DeleteSubkeyRemovesTheWholeBranchOnly)
{
    Word(L"keep", 1);
    testreg::SetText(HKEY_CURRENT_USER, path_ + L"\\Tour\\Walk", L"Filename", L"C:\\a.tur");
    // A nested key, because RegDeleteKey alone refuses a key that still has subkeys.
    testreg::SetText(HKEY_CURRENT_USER, path_ + L"\\Tour\\Walk\\Deeper", L"x", L"y");
    testreg::SetText(HKEY_CURRENT_USER, path_ + L"\\Tour\\Other", L"Filename", L"C:\\b.tur");

    EXPECT_TRUE(store.DeleteSubkey(L"Tour\\Walk"));
    EXPECT_FALSE(testreg::KeyExists(HKEY_CURRENT_USER, path_ + L"\\Tour\\Walk"));
    EXPECT_TRUE(testreg::KeyExists(HKEY_CURRENT_USER, path_ + L"\\Tour\\Other"));
    EXPECT_FALSE(store.DeleteSubkey(L"Tour\\Walk"));

    EXPECT_FALSE(store.DeleteSubkey(L"")) << "an empty name must not wipe the key";
    EXPECT_TRUE(Value(L"keep"));
    EXPECT_TRUE(testreg::KeyExists(HKEY_CURRENT_USER, path_ + L"\\Tour\\Other"));
}

// Runs without the fixture, so the class key is deleted both before and after. HKEY_CLASSES_ROOT
// merges the user's Software\Classes into its view, which is why an entry written for the user is
// found there.
TEST(FileType, RegisteredForTheUserIsSeenUnderClassesRoot)
{
    const std::wstring key = L"Software\\Classes\\.halverntest";
    testreg::DeleteTree(HKEY_CURRENT_USER, key);
    EXPECT_FALSE(FileTypeRegistered(L".halverntest"));
    ASSERT_TRUE(RegisterFileTypeForUser(L".halverntest", L"turfile", L"map/tour"));
    EXPECT_TRUE(FileTypeRegistered(L".halverntest"));
    // A null name addresses the default value of the key.
    auto def = testreg::Get(HKEY_CURRENT_USER, key, nullptr);
    auto type = testreg::Get(HKEY_CURRENT_USER, key, L"Content Type");
    ASSERT_TRUE(def && type);
    EXPECT_EQ(def->Text(), L"turfile");
    EXPECT_EQ(type->Text(), L"map/tour");
    testreg::DeleteTree(HKEY_CURRENT_USER, key);
}

}  // namespace
