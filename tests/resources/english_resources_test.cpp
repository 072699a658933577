// The English resources as the rest of the program reads them: texts whose escapes and
// separators matter, the main menu and accelerator table 5.
#include "resources/resource_ids.h"
#include "tests/resources/resource_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

using namespace res_test;

namespace {

// Checks the English resources compiled into the test program itself, which is why each read goes
// through GetModuleHandleW(nullptr). The tests hold tables of expected values and compare them
// with what the reader functions or the Win32 loaders return, so they share no state and can run
// in any order. String checks go through this helper, which gives an empty text for an id that is
// not in the string table. A lookup whose result is used afterwards is asserted first, so one
// missing entry ends that test.
std::wstring Text(UINT id)
{
    // The whole string table is read again on each call; the result is a copy, so callers may keep
    // it.
    auto all = ReadStrings(GetModuleHandleW(nullptr));
    auto it = all.find(id);
    return it == all.end() ? std::wstring() : it->second;
}

// Escapes the resource compiler must turn into the characters the code looks for.
TEST(EnglishResources, TextsKeepLineBreaksQuotesAndSeparators)
{
    struct Case {
        const char *what;
        UINT id;
        const wchar_t *text;
    };
    // The texts are the characters after escapes are resolved. String 58, for example, must come
    // back as \Storage Card;\My Flash Disk\Trekwise with single backslashes.
    const Case cases[] = {
        {"product name and window class", 1, L"Halvern"},
        {"backslashes of the default paths", 58, L"\\Storage Card;\\My Flash Disk\\Trekwise"},
        {"line feeds separate filter parts", 62, L"TOUR Files\n*.tur\n\n"},
        {"CR LF between lines", 2061, L"File: %s\r\nDate: %s\r\nSize: %d bytes"},
        {"trailing blank of the label", 40216, L"Dest: "},
        {"apostrophe and placeholder", 40168,
         L"You are about to remove the tour from the manager.\r\n\r\nDo you want to remove the tour file '%s' as well?"},
        {"UTF-8 umlauts and trailing blank", 40325,
         L"Auto Konfig.: Hierbei wird versucht den GPS Empf\u00e4nger automatisch zu erkennen. "},
        {"spelling kept as it is", 40164, L"No GPS found\r\nPlease check the device and try maunally"},
        {"last help topic", 40417, L"How do I plan a tour?"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Text(c.id), c.text) << c.what;

    // The examples are searched as substrings, so the wording around them may change. Both east
    // letters occur: E in the first example, O in the other two.
    std::wstring examples = Text(40173);
    for (const wchar_t *example : {L"12\u00b012.3456'E, 48\u00b030.1234'N", L"12\u00b012'34\"O, 48\u00b030'12\"N",
                                   L"12.1234567dO, 48.3012345dN"})
        EXPECT_NE(examples.find(example), std::wstring::npos) << "calibration help lacks an example";
}

TEST(EnglishResources, HelpTopicsFillTheirWholeRange)
{
    // Both ends count, so this covers 18 topics. A missing id gives an empty text, which starts
    // with neither word and therefore fails here.
    for (UINT id = 40400; id <= 40417; ++id)
        EXPECT_TRUE(Text(id).starts_with(L"How") || Text(id).starts_with(L"What")) << "topic " << id;
    for (UINT id = 250; id <= 255; ++id)
        EXPECT_TRUE(Text(id).ends_with(L" View")) << "view caption " << id;
}

TEST(EnglishResources, MainMenuHoldsEveryCommandWithItsText)
{
    struct Item {
        UINT id;
        const wchar_t *text;
    };
    // The tab divides the caption from the shortcut shown at the right of the item. It is part of
    // the compared text, so a changed shortcut label fails too.
    const Item items[] = {
        {40003, L"&Tracking\tCtrl+1"}, {40004, L"&Profile\tCtrl+2"}, {40005, L"&Roadbook-Navi\tCtrl+3"},
        {40006, L"Geo&Caching\tCtrl+4"}, {40007, L"&Satellites\tCtrl+5"}, {40008, L"&NMEA\tCtrl+6"},
        {40054, L"&Options\tCtrl+E"}, {40204, L"&GPS Settings"}, {40002, L"&Info"},
        {40056, L"&Exit\tCtrl+Q"}, {40018, L"&Manager\tSpace"}, {40141, L"&Add GeoCache"},
        {40015, L"&New Cache list"}, {40128, L"&Import Cache list"}, {1147, L"&Context help\tCtrl+H"},
        {1148, L"&User Manual"}, {1149, L"&Forum"}, {40332, L"&About"},
    };
    auto menu = ReadMenu(GetModuleHandleW(nullptr), 164);
    std::vector<std::wstring> popups;
    // Popups of any depth are collected. The exact comparison below therefore also fails when a
    // submenu is added inside one of the four.
    for (const MenuEntry &e : menu)
        if (e.popup)
            popups.push_back(e.text);
    EXPECT_EQ(popups, (std::vector<std::wstring>{L"&View", L"&Tools", L"&Cache", L"&Help"}));

    for (const Item &item : items) {
        auto it = std::find_if(menu.begin(), menu.end(), [&](const MenuEntry &e) { return e.id == item.id; });
        // Must stay an assertion: the next two lines read through the iterator, which would be the
        // end of the vector for a missing command.
        ASSERT_NE(it, menu.end()) << "command " << item.id;
        EXPECT_EQ(it->text, item.text) << "command " << item.id;
        // Depth 0 is the menu bar, so 1 means the command sits directly in one of its popups.
        EXPECT_EQ(it->depth, 1) << "command " << item.id;
    }
    // For this item just the presence of a text is required, not its wording.
    auto help = std::find_if(menu.begin(), menu.end(), [](const MenuEntry &e) { return e.id == 1150; });
    ASSERT_NE(help, menu.end());
    EXPECT_FALSE(help->text.empty());

    // An owner-drawn item comes back from the reader without text, so its type flag is checked
    // instead.
    auto dim = std::find_if(menu.begin(), menu.end(), [](const MenuEntry &e) { return e.id == 40220; });
    ASSERT_NE(dim, menu.end());
    EXPECT_TRUE(dim->type & MFT_OWNERDRAW);
}

TEST(EnglishResources, AcceleratorTableFiveMapsItsKeys)
{
    struct Key {
        const char *what;
        BYTE flags;
        WORD key;
        WORD cmd;
    };
    // With FVIRTKEY the key is a virtual-key code; the Alt entry below lacks the flag, so its '/'
    // is a character code. The value here is 0x01 | 0x08 | 0x02 = 0x0B.
    constexpr BYTE kCtrl = FVIRTKEY | FCONTROL | FNOINVERT;
    const Key keys[] = {
        {"Alt + / (character)", FALT | FNOINVERT, '/', 40002},
        {"Ctrl+1", kCtrl, '1', 40003}, {"Ctrl+2", kCtrl, '2', 40004}, {"Ctrl+3", kCtrl, '3', 40005},
        {"Ctrl+4", kCtrl, '4', 40006}, {"Ctrl+5", kCtrl, '5', 40007}, {"Ctrl+6", kCtrl, '6', 40008},
        {"Ctrl+D", kCtrl, 'D', 219},   {"Ctrl+E", kCtrl, 'E', 40054}, {"Ctrl+F", kCtrl, 'F', 1151},
        {"Ctrl+G", kCtrl, 'G', 40027}, {"Ctrl+H", kCtrl, 'H', 1147},  {"Ctrl+I", kCtrl, 'I', 40128},
        {"Ctrl+J", kCtrl, 'J', 2144},  {"Ctrl+O", kCtrl, 'O', 40274}, {"Ctrl+N", kCtrl, 'N', 40061},
        {"Ctrl+Q", kCtrl, 'Q', 40056},
    };
    HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(5));
    ASSERT_NE(table, nullptr);
    // Called without a buffer, the function returns the number of entries; the second call fills
    // the vector sized from it.
    std::vector<ACCEL> entries(static_cast<size_t>(CopyAcceleratorTableW(table, nullptr, 0)));
    CopyAcceleratorTableW(table, entries.data(), static_cast<int>(entries.size()));
    DestroyAcceleratorTable(table);

    // The expected key and flag pairs are all different, so an equal count together with a hit for
    // each pair leaves no room for extra entries.
    EXPECT_EQ(entries.size(), std::size(keys));
    for (const Key &k : keys) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const ACCEL &a) {
            // Bit 0x80 marks the last entry of an accelerator resource and says nothing about the
            // key. Without the mask a final Ctrl entry could read 0x8B and miss 0x0B.
            return a.key == k.key && (a.fVirt & ~0x80) == k.flags;
        });
        ASSERT_NE(it, entries.end()) << k.what;
        EXPECT_EQ(it->cmd, k.cmd) << k.what;
    }
}

}  // namespace

namespace {

// The control ids that the dialog procedures address; radio buttons whose marks the
// program sets itself must be plain ones, not automatic.
TEST(EnglishResources, DialogsHoldTheirControls)
{
    struct Case {
        UINT dialog;
        std::vector<uint32_t> controls;
        std::vector<uint32_t> plainRadios;
    };
    // The order of ids within a row does not matter, as both sides are sorted before the
    // comparison. A row with empty lists demands a valid dialog that has no control with an id of
    // its own.
    const Case cases[] = {
        {115, {2101, 2102, 2103, 1095, 1097, 1099, 1142, 2095, IDC_SKIP_FOUND, IDC_MAP_TILE_FOLDER, IDC_TILE_SERVER}, {2101, 2102, 2103, 1095, 1097, 1099}},
        {128, {1078, 1076, 1080, 1103, 1098, 2100, 1096, 2150, IDC_GPS_COMBINED, IDC_GPS_REPLAY, IDC_GPS_REPLAY_PACE,
               IDOK, IDCANCEL}, {}},
        {155, {2094, 1062, 1068, 1069}, {}},
        {156, {1034, 1039, IDCANCEL}, {}},
        {171, {1127, 1131, 173, 172, IDOK, IDCANCEL}, {}},
        {177, {1033, 2060, 180, 181, 2130, 2131}, {2130, 2131}},
        {188, {2130, 2131, IDOK}, {2130, 2131}},
        {190, {2071}, {}},
        {199, {}, {}},
        {IDD_MANAGER_TREE_PAGE, {}, {}},
        {IDD_SELECT_POI, {}, {}},
        {214, {1047, 1050, 1090, 1091, 2154, 1143, IDC_TRACK_DISTANCE, IDC_TRACK_INTERVAL}, {1090, 1091}},
        {242, {1068, 1069, IDOK, IDCANCEL}, {}},
        {249, {1154, IDOK}, {}},
        {2064, {2065, 2120, 2121, 2124, 2066, 2122, 2067, IDOK, IDCANCEL}, {2120, 2121}},
        {2151, {1033, 2150, IDCANCEL}, {}},
        {230, {IDC_POS_LONGITUDE, IDC_POS_LATITUDE, IDC_POS_EASTING, IDC_POS_ZONE, IDC_POS_BAND, IDC_POS_NORTHING,
               IDOK, IDCANCEL}, {}},
        {159, {IDC_POS_LONGITUDE, IDC_POS_LATITUDE, IDC_POS_EASTING, IDC_POS_ZONE, IDC_POS_BAND, IDC_POS_NORTHING,
               IDC_POS_HEIGHT, IDC_POS_CURRENT_GPS, IDC_POS_ISOLATED, IDC_POS_DELETE_POI, IDCANCEL}, {}},
        {2152, {2140}, {}},
        {IDD_FIELD_NOTE, {IDC_FIELD_NOTE_TEXT, IDOK, IDCANCEL}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("dialog " + std::to_string(c.dialog));
        DialogTemplate dlg = ReadDialog(GetModuleHandleW(nullptr), c.dialog);
        ASSERT_TRUE(dlg.valid);
        std::vector<uint32_t> ids;
        // Controls without an id of their own, such as plain labels, carry -1, which reads as
        // 0xFFFF or 0xFFFFFFFF depending on the width it was stored in. They are left out of the
        // comparison.
        for (const DialogControl &ctl : dlg.controls)
            if (ctl.id != 0xFFFF && ctl.id != 0xFFFFFFFF)
                ids.push_back(ctl.id);
        // Sorted vectors rather than sets keep duplicates, so an id used by two controls of one
        // dialog shows up as a difference.
        std::vector<uint32_t> want = c.controls;
        std::sort(ids.begin(), ids.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(ids, want);
        for (uint32_t radio : c.plainRadios) {
            auto it = std::find_if(dlg.controls.begin(), dlg.controls.end(),
                                   [&](const DialogControl &ctl) { return ctl.id == radio; });
            ASSERT_NE(it, dlg.controls.end());
            // The low four bits of a button style hold its kind and must be compared as one
            // number. BS_RADIOBUTTON is 4 and BS_AUTORADIOBUTTON is 9, so a style of 0x50000009
            // gives 9 and fails.
            EXPECT_EQ(it->style & BS_TYPEMASK, static_cast<uint32_t>(BS_RADIOBUTTON)) << "radio " << radio;
        }
    }
}

}  // namespace
