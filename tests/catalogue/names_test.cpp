// Names and paths compare as the file system compares them: every letter with a case.
#include <gtest/gtest.h>

#include "geo/catalogue.h"
#include "geo/catalogue_path.h"
#include "tours/tourmap.h"

namespace {

// One row of the table: two spellings and the verdict expected of SameText. The name ends the
// generated test's name, so it must be unique and hold no spaces.
struct NameCase {
    const char *name;
    const wchar_t *a;
    const wchar_t *b;
    bool same;
};

class SameNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(SameNames, CompareWithoutRegardToCase)
{
    const NameCase &c = GetParam();
    // Asked in both orders, since the verdict must not depend on which text comes first.
    EXPECT_EQ(path::SameText(c.a, c.b), c.same);
    EXPECT_EQ(path::SameText(c.b, c.a), c.same);
}

// Rows with false set the limits: letters match one for one, so sharp s never widens to SS, and an
// umlaut does not fall back to its plain letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameNames,
    ::testing::Values(NameCase{"ascii", L"Harz", L"hARZ", true},
                      NameCase{"umlaut", L"\u00dcbung", L"\u00fcbung", true},
                      NameCase{"umlauts_in_a_path", L"C:\\Caches\\\u00c4rger\\\u00dcbung.TUR",
                               L"c:\\caches\\\u00e4RGER\\\u00fcBUNG.tur", true},
                      NameCase{"sharp_s_is_not_two_letters", L"Stra\u00dfe", L"STRASSE", false},
                      NameCase{"greek", L"\u0391\u03b8\u03ae\u03bd\u03b1", L"\u03b1\u0398\u0389\u039d\u0391", true},
                      NameCase{"cyrillic", L"\u041c\u043e\u0441\u043a\u0432\u0430", L"\u041c\u041e\u0421\u041a\u0412\u0410", true},
                      NameCase{"different_letters", L"\u00dcbung", L"Ubung", false},
                      NameCase{"different_lengths", L"Tour", L"Tours", false},
                      NameCase{"empty", L"", L"", true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CatalogueNames, FindsItemsWhateverTheCaseOfTheirLetters)
{
    Catalogue catalogue;
    auto *item = new TOURMAP(L"\u00dcbung", L"C:\\Touren\\\u00dcbung.TUR");
    // The type is set before the insert, because both lookups ask for this kind of item.
    item->type = kItemCacheList;
    catalogue.InsertItem(item, false);
    EXPECT_EQ(catalogue.FindByName(kItemCacheList, L"\u00fcbung"), item);
    EXPECT_EQ(catalogue.FindByPath(kItemCacheList, L"c:\\touren\\\u00fcBUNG.tur"), item);
    // Folding case must not drop the umlaut; a miss is a null pointer.
    EXPECT_EQ(catalogue.FindByName(kItemCacheList, L"Ubung"), nullptr);
}

}  // namespace
