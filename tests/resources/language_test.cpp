// The language library: which resource module texts come from, and the east letter and
// map images that go with the language.
#include "base/language.h"
#include "base/resource_instance.h"
#include "tests/resources/resource_reader.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

TEST(LanguageTable, KnowsItsCodes)
{
    struct Case {
        const wchar_t *code;
        bool known;
    };
    const Case cases[] = {
        {L"", true}, {L"DEU", true}, {L"SWE", true},
        {L"ABC", false},  // the table's end mark
        {L"111", false}, {L"XYZ", false}, {L"deu", false}, {L"DEU ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsLanguageCode(c.code), c.known) << "code '" << std::string(c.code, c.code + wcslen(c.code)) << "'";

    std::vector<std::wstring> codes;
    for (size_t i = 0; LanguageTableCode(i); ++i)
        codes.push_back(LanguageTableCode(i));
    EXPECT_EQ(codes, (std::vector<std::wstring>{L"", L"DEU", L"SWE"}));
}

// Library copies in a folder of their own: HLVDEU.DLL, HLVSWE.DLL (a copy of the German
// library, which is all a Swedish one needs to be here) and DEU.DLL, which only a code
// that climbs out of its file name could reach.
class LanguageSwitch : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"hlv_language_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        libs_ = root_ + L"libs\\";
        none_ = root_ + L"none\\";
        CreateDirectoryW(root_.c_str(), nullptr);
        CreateDirectoryW(libs_.c_str(), nullptr);
        CreateDirectoryW(none_.c_str(), nullptr);
        std::wstring german = res_test::BinFolder() + L"HLVDEU.DLL";
        for (const wchar_t *name : kLibraries)
            ASSERT_TRUE(CopyFileW(german.c_str(), (libs_ + name).c_str(), FALSE)) << "cannot copy HLVDEU.DLL";
    }
    void TearDown() override
    {
        SetLanguageLibraryFolder(L"");
        LanguageRecord().code.clear();
        ApplyLanguage(LanguageRecord());
        for (const wchar_t *name : kLibraries)
            DeleteFileW((libs_ + name).c_str());
        RemoveDirectoryW(libs_.c_str());
        RemoveDirectoryW(none_.c_str());
        RemoveDirectoryW(root_.c_str());
    }

    static constexpr const wchar_t *kLibraries[] = {L"HLVDEU.DLL", L"HLVSWE.DLL", L"DEU.DLL"};
    std::wstring root_, libs_, none_;
};

TEST_F(LanguageSwitch, LoadsFallsBackAndUnloadsInTurn)
{
    struct Step {
        const char *what;
        const wchar_t *code;
        bool librariesThere;
        const wchar_t *library;  // expected resource module; null = the program itself
        const wchar_t *viewText;  // string 40169
        char east;
        int32_t missingMap, map;
    };
    // One run through the switches a user can make; each step starts from the one before.
    const Step steps[] = {
        {"English at the first call", L"", true, nullptr, L"View", 'E', 13, 16},
        {"German from its library", L"DEU", true, L"HLVDEU.DLL", L"Ansicht", 'O', 12, 15},
        {"the loaded code again changes nothing", L"DEU", false, L"HLVDEU.DLL", L"Ansicht", 'O', 12, 15},
        {"Swedish keeps the German letter and images", L"SWE", true, L"HLVSWE.DLL", L"Ansicht", 'O', 12, 15},
        {"English unloads the library", L"", true, nullptr, L"View", 'E', 13, 16},
        {"Swedish keeps the English letter and images", L"SWE", true, L"HLVSWE.DLL", L"Ansicht", 'E', 13, 16},
        {"German again", L"DEU", true, L"HLVDEU.DLL", L"Ansicht", 'O', 12, 15},
        {"a missing library falls back to English values", L"SWE", false, nullptr, L"View", 'E', 13, 16},
        {"German without its library", L"DEU", false, nullptr, L"View", 'E', 13, 16},
        {"a code that leaves its file name is not loaded", L"X\\..\\DEU", true, nullptr, L"View", 'E', 13, 16},
        {"English at the end", L"", true, nullptr, L"View", 'E', 13, 16},
    };
    LanguageInfo &record = LanguageRecord();
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        SetLanguageLibraryFolder(s.librariesThere ? libs_ : none_);
        record.code = s.code;
        ApplyLanguage(record);

        EXPECT_EQ(record.code, s.code) << "the code stays stored";
        EXPECT_EQ(record.eastLetter, s.east);
        EXPECT_EQ(record.missingMapImage, s.missingMap);
        EXPECT_EQ(record.mapImage, s.map);
        EXPECT_EQ(LoadText(40169), s.viewText);
        HINSTANCE expected = s.library ? GetModuleHandleW((libs_ + s.library).c_str()) : ProgramInstance();
        EXPECT_NE(expected, nullptr);
        EXPECT_EQ(ResourceInstance(), expected);
        for (const wchar_t *name : kLibraries) {
            if (!s.library || wcscmp(name, s.library) != 0) {
                EXPECT_EQ(GetModuleHandleW((libs_ + name).c_str()), nullptr) << "still loaded";
            }
        }
    }
}

}  // namespace
