// The English resources (linked into this test) against the German library HLVDEU.DLL:
// both must offer the same ids, menus, dialogs and accelerators, and the German set
// must really be translated.
#include "tests/resources/resource_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace res_test;

namespace {

// Compares two resource modules, the test program with the English set and HLVDEU.DLL with the
// German one, kind by kind. The fixture loads the library once and hands both module handles to
// the tests, which only read from them. Ids are compared as sets in both directions, while menus,
// dialogs and accelerators are compared entry by entry at the same position. Texts must differ
// unless an exception list names them. The small helpers above the fixture, this one included,
// prepare id sets and readable failure messages.
std::string Narrow(const std::wstring &w)
{
    std::string s;
    // Anything beyond ASCII becomes a question mark, so "Empfänger" prints as "Empf?nger". The
    // result goes into messages and is never compared.
    for (wchar_t c : w)
        s.push_back(c < 128 ? static_cast<char>(c) : '?');
    return s;
}

// Lists ids in ascending order for a failure message: {1, 54} becomes "1 54 ", and an empty set
// becomes "(none)".
std::string IdList(const std::set<UINT> &ids)
{
    std::string s;
    for (UINT id : ids)
        s += std::to_string(id) + " ";
    return s.empty() ? "(none)" : s;
}

std::set<UINT> Keys(const std::map<UINT, std::wstring> &m)
{
    std::set<UINT> k;
    for (const auto &[id, text] : m)
        k.insert(id);
    return k;
}

// The ids of a that b lacks: {1, 2, 3} minus {2, 4} is {1, 3}. The difference is one-sided, so
// callers run it both ways. std::set_difference needs sorted ranges, which std::set provides.
std::set<UINT> Minus(const std::set<UINT> &a, const std::set<UINT> &b)
{
    std::set<UINT> d;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(d, d.end()));
    return d;
}

// Holds the two module handles for the whole suite. They are static because they are set once
// before the first test and released after the last.
class ResourceSets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // This handle does not raise the module's reference count, so it is not freed in the
        // teardown.
        english_ = GetModuleHandleW(nullptr);
        // Loading as a data file maps the library for resource access without running its entry
        // point. A failure leaves null here and is reported by SetUp.
        german_ = LoadLibraryExW((BinFolder() + L"HLVDEU.DLL").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    }
    static void TearDownTestSuite()
    {
        if (german_)
            FreeLibrary(german_);
        german_ = nullptr;
    }
    // A fatal failure in SetUp keeps the test body from running, so the tests can use german_
    // without checking it again.
    void SetUp() override { ASSERT_NE(german_, nullptr) << "HLVDEU.DLL not found next to the test"; }

    static HMODULE english_;
    static HMODULE german_;
};
HMODULE ResourceSets::english_ = nullptr;
HMODULE ResourceSets::german_ = nullptr;

TEST_F(ResourceSets, OfferTheSameResourceIdsOfEveryKind)
{
    struct Kind {
        const char *name;
        LPCWSTR type;
    };
    // Strings are stored in blocks of 16, and the resource name is the block number, id / 16 + 1;
    // string 40417 lies in block 2527. Equal blocks do not prove equal strings, which is why
    // HaveTheSameStringIds looks at the single ids.
    const Kind kinds[] = {
        {"string blocks", RT_STRING}, {"menus", RT_MENU},     {"dialogs", RT_DIALOG},
        {"accelerators", RT_ACCELERATOR}, {"bitmaps", RT_BITMAP}, {"icons", RT_GROUP_ICON},
    };
    for (const Kind &k : kinds) {
        std::set<UINT> en = ResourceIds(english_, k.type);
        std::set<UINT> de = ResourceIds(german_, k.type);
        // Two empty sets would compare equal, so a kind that yields no ids must fail here.
        EXPECT_FALSE(en.empty()) << k.name;
        EXPECT_EQ(Minus(en, de), std::set<UINT>{}) << k.name << " missing in German: " << IdList(Minus(en, de));
        EXPECT_EQ(Minus(de, en), std::set<UINT>{}) << k.name << " only in German: " << IdList(Minus(de, en));
        // Resources named by text do not appear in the id sets above and have to be looked for
        // separately.
        for (HMODULE module : {english_, german_})
            for (const std::wstring &name : ResourceTextNames(module, k.type))
                ADD_FAILURE() << k.name << ": " << Narrow(name) << " has no id"
                              << (module == english_ ? " (English)" : " (German)");
    }
}

TEST_F(ResourceSets, HaveTheSameStringIds)
{
    std::set<UINT> en = Keys(ReadStrings(english_));
    std::set<UINT> de = Keys(ReadStrings(german_));
    // Two known ids show that the table was really read; otherwise two empty results would pass
    // the comparisons below.
    EXPECT_TRUE(en.count(1) && en.count(40417));
    EXPECT_EQ(Minus(en, de), std::set<UINT>{}) << "missing in German: " << IdList(Minus(en, de));
    EXPECT_EQ(Minus(de, en), std::set<UINT>{}) << "only in German: " << IdList(Minus(de, en));
}

// A translation that drops, adds or reorders a placeholder makes the formatting read the
// wrong argument.
TEST_F(ResourceSets, KeepTheFormatPlaceholdersInOrder)
{
    auto en = ReadStrings(english_);
    auto de = ReadStrings(german_);
    int withPlaceholders = 0;
    for (const auto &[id, text] : en) {
        auto it = de.find(id);
        // An id without a German string is reported by HaveTheSameStringIds and is skipped here.
        if (it == de.end())
            continue;
        // String 2061, "File: %s\r\nDate: %s\r\nSize: %d bytes", gives "%s", "%s", "%d", and the
        // German text must give the same list.
        auto conversions = FormatConversions(text);
        withPlaceholders += !conversions.empty();
        EXPECT_EQ(conversions, FormatConversions(it->second)) << "string " << id;
    }
    // Guards against a comparison of nothing but empty lists.
    EXPECT_GT(withPlaceholders, 0);
}

// File-dialog filters are split at their line feeds into name/pattern pairs.
TEST_F(ResourceSets, KeepTheFilePatternsOfFilters)
{
    auto en = ReadStrings(english_);
    auto de = ReadStrings(german_);
    for (UINT id : {52u, 62u, 40276u}) {
        // Returns the number of parts and the patterns among them. "TOUR Files\n*.tur\n\n" splits
        // into "TOUR Files", "*.tur" and an empty part, so the result is 3 and {"*.tur"}. Text
        // after the last line feed is not counted.
        auto patterns = [](const std::wstring &filter) {
            std::vector<std::wstring> parts;
            size_t start = 0;
            for (size_t i = 0; i < filter.size(); ++i)
                if (filter[i] == L'\n') {
                    parts.push_back(filter.substr(start, i - start));
                    start = i + 1;
                }
            std::vector<std::wstring> odd;  // every second part is the pattern
            for (size_t i = 1; i < parts.size(); i += 2)
                odd.push_back(parts[i]);
            return std::make_pair(parts.size(), odd);
        };
        // Indexing a missing id adds an empty string to the local map, which yields 0 parts and
        // fails the check for at least 3.
        auto [enParts, enPatterns] = patterns(en[id]);
        auto [deParts, dePatterns] = patterns(de[id]);
        EXPECT_GE(enParts, 3u) << "string " << id;
        EXPECT_EQ(enParts, deParts) << "string " << id;
        EXPECT_EQ(enPatterns, dePatterns) << "string " << id;
        EXPECT_TRUE(de[id].ends_with(L"\n\n")) << "string " << id;
    }
}

// Texts that are names, keys, paths or already German stay as they are; all other
// strings must differ from the English ones.
TEST_F(ResourceSets, GermanStringsAreTranslated)
{
    // These ids are skipped, not required to be equal. A string that must read the same in both
    // languages belongs here, or the test reports it as untranslated.
    const std::set<UINT> kSameInBothLanguages = {
        1,      // product name
        54,     // registry subkey of the catalogued tours
        56,     // folder of the POI symbols
        58,     // default search paths
        261,    // product and version
        40287,  // "Manager"
        40319,  // folder of the imports
        41310,  // "GeoCache", the POI sheet's caption: the name of the built-in symbol
        41208,  // "Schwedisch", the button's own text in every language
        40324, 40325, 40326, 40327, 40328, 40329,  // GPS help, written in German
    };
    auto en = ReadStrings(english_);
    auto de = ReadStrings(german_);
    for (const auto &[id, text] : en) {
        auto it = de.find(id);
        if (it == de.end() || kSameInBothLanguages.count(id))
            continue;
        EXPECT_NE(text, it->second) << "string " << id << " is not translated: " << Narrow(text);
    }
    // Fixed samples show that the library holds German, not merely something different; the second
    // also keeps the trailing blank of "Dest: ".
    EXPECT_EQ(de[40169], L"Ansicht");
    EXPECT_EQ(de[40216], L"Ziel: ");
}

TEST_F(ResourceSets, HaveTheSameMenuWithTranslatedTexts)
{
    // Looked up by the English text. The empty entry stands for separators and owner-drawn items,
    // which have no text to translate.
    const std::set<std::wstring> kSameTexts = {L"", L"&Info", L"&Cache", L"&Forum", L"&halvern.example.org"};
    auto en = ReadMenu(english_, 164);
    auto de = ReadMenu(german_, 164);
    ASSERT_FALSE(en.empty());
    // The loop indexes both lists with the same i, so unequal lengths must stop the test first.
    ASSERT_EQ(en.size(), de.size());
    for (size_t i = 0; i < en.size(); ++i) {
        SCOPED_TRACE("menu entry " + std::to_string(i) + " " + Narrow(en[i].text));
        EXPECT_EQ(en[i].depth, de[i].depth);
        EXPECT_EQ(en[i].popup, de[i].popup);
        EXPECT_EQ(en[i].id, de[i].id);
        EXPECT_EQ(en[i].type, de[i].type);
        if (!kSameTexts.count(en[i].text)) {
            EXPECT_NE(en[i].text, de[i].text);
        }
    }
}

TEST_F(ResourceSets, HaveTheSameDialogsAndControls)
{
    // Control texts that read the same in German.
    const std::set<std::wstring> kSameTexts = {
        L"", L"OK", L"WGS84", L"UTM", L"GPX 1.0", L"GPX 1.1", L"45°07.407'N", L"45°07'24\"N",
        L"45.1234567°N", L"Stat. Nav. (SirfStarIII)", L"Info", L"Position", L"Name", L"GeoCache",
    };
    std::set<UINT> ids = ResourceIds(english_, RT_DIALOG);
    ASSERT_FALSE(ids.empty());
    // Walking the English ids is enough, since dialogs found in just one module are reported by
    // OfferTheSameResourceIdsOfEveryKind.
    for (UINT id : ids) {
        SCOPED_TRACE("dialog " + std::to_string(id));
        DialogTemplate en = ReadDialog(english_, id);
        DialogTemplate de = ReadDialog(german_, id);
        ASSERT_TRUE(en.valid);
        ASSERT_TRUE(de.valid);
        EXPECT_EQ(en.style, de.style);
        if (!kSameTexts.count(en.caption)) {
            EXPECT_NE(en.caption, de.caption);
        }
        // Controls are paired by position, so the counts must match before the loop, and a changed
        // order counts as a difference.
        ASSERT_EQ(en.controls.size(), de.controls.size());
        for (size_t i = 0; i < en.controls.size(); ++i) {
            const DialogControl &a = en.controls[i];
            const DialogControl &b = de.controls[i];
            SCOPED_TRACE("control " + std::to_string(a.id) + " " + Narrow(a.text));
            EXPECT_EQ(a.id, b.id);
            EXPECT_EQ(a.windowClass, b.windowClass);
            // The reader's control record has no position or size, so a German dialog may be laid
            // out differently as long as ids, classes and styles agree.
            EXPECT_EQ(a.style, b.style);
            if (!kSameTexts.count(a.text)) {
                EXPECT_NE(a.text, b.text);
            }
        }
    }
}

TEST_F(ResourceSets, HaveTheSameAccelerators)
{
    // Copies accelerator table 5 of a module into a vector and gives an empty one when the table
    // cannot be loaded. The checks below turn that into a failure for either language.
    auto entries = [](HMODULE module) {
        std::vector<ACCEL> out;
        HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(5));
        if (!table)
            return out;
        out.resize(static_cast<size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
        CopyAcceleratorTableW(table, out.data(), static_cast<int>(out.size()));
        DestroyAcceleratorTable(table);
        return out;
    };
    auto en = entries(english_);
    auto de = entries(german_);
    ASSERT_FALSE(en.empty());
    ASSERT_EQ(en.size(), de.size());
    // The flags are compared unmasked: with equal counts, the mark on the last entry falls on the
    // same index in both tables.
    for (size_t i = 0; i < en.size(); ++i) {
        EXPECT_EQ(en[i].fVirt, de[i].fVirt) << i;
        EXPECT_EQ(en[i].key, de[i].key) << i;
        EXPECT_EQ(en[i].cmd, de[i].cmd) << i;
    }
}

// Sizes that the drawing code relies on; both languages carry the same pictures.
TEST_F(ResourceSets, BitmapsHaveTheirSizes)
{
    struct Case {
        const char *what;
        UINT id;
        LONG width, height;
    };
    // The width of a strip is the number of images times the width of one, so 19 images of 16
    // pixels need 304. Adding an image means raising the count here.
    const Case cases[] = {
        {"toolbar, 19 images of 16 x 16", 135, 19 * 16, 16},
        {"dim item", 226, 20, 20},
        {"dim item, checked", 227, 20, 20},
        {"GeoCache symbol", 240, 64, 64},
        {"push-pin", 243, 64, 64},
        {"toolbar, 19 images of 32 x 16", 247, 19 * 32, 16},
        {"splash picture", 260, 500, 440},
        {"manager tree, 17 images of 16 x 15", 270, 17 * 16, 15},
        {"manager tree, 17 images of 32 x 30", 271, 17 * 32, 30},
        {"tree states, 5 images of 16 x 15", 272, 5 * 16, 15},
        {"tree states, 5 images of 32 x 30", 273, 5 * 32, 30},
    };
    for (const Case &c : cases) {
        for (HMODULE module : {english_, german_}) {
            SCOPED_TRACE(std::string(c.what) + (module == english_ ? " (English)" : " (German)"));
            // Zero sizes without a default-size flag load the bitmap at its stored size, which is
            // what the test measures.
            HBITMAP bmp = static_cast<HBITMAP>(LoadImageW(module, MAKEINTRESOURCEW(c.id), IMAGE_BITMAP, 0, 0, 0));
            ASSERT_NE(bmp, nullptr);
            BITMAP info = {};
            GetObjectW(bmp, sizeof info, &info);
            // These checks do not stop the test, so the bitmap is still deleted after a mismatch.
            EXPECT_EQ(info.bmWidth, c.width);
            EXPECT_EQ(info.bmHeight, c.height);
            DeleteObject(bmp);
        }
    }
    // Icons are loaded from the English module alone, each at 16 and at 32 pixels; the German icon
    // ids are covered by the comparison of resource ids.
    for (UINT id : {101u, 102u})
        for (int size : {16, 32}) {
            HICON icon = static_cast<HICON>(LoadImageW(english_, MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0));
            EXPECT_NE(icon, nullptr) << "icon " << id << " at " << size;
            // The expectation above lets the loop go on after a failed load, so the handle may be
            // null here.
            if (icon)
                DestroyIcon(icon);
        }
}

}  // namespace
