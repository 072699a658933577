/*
 * Checks how the configuration is loaded from the registry key and saved back to it. A test seeds
 * the key through the fixture, runs LoadSettings and compares the AppConfig it passed and the
 * shared AppState, or it changes both, saves and reads the raw values. The registry and the app
 * state outlive a test, so SettingsTest clears them before and after. RecordingStore stands in for
 * the registry where just the names and order of the writes matter, and WindowSettingsTest adds a
 * real window for the placement and column values.
 */
#include "base/settings.h"

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/main_window.h"
#include "base/settings_values.h"
#include "manager/guidance_state.h"
#include "tests/settings/registry_fixture.h"
#include "tours/tour_settings.h"

namespace {

// The folder differs from machine to machine, so expected paths are built from the shell's answer
// at run time. SHGetFolderPathW demands a buffer of MAX_PATH characters.
std::wstring CommonDocuments()
{
    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// The user's own documents folder is the base of the default without a settings key; with an
// existing key the default is built on the common documents instead.
std::wstring UserDocuments()
{
    wchar_t path[MAX_PATH] = L"";
    SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

// Takes the first folderCount entries, so one comparison covers the number, the order and the text
// of the folders, and entries past the count play no part.
std::vector<std::wstring> Folders(const AppConfig &c)
{
    return std::vector<std::wstring>(c.folders, c.folders + c.folderCount);
}

// Relative to HKEY_CURRENT_USER. The fixture deletes it separately from the settings key.
const std::wstring kTurClass = L"Software\\Classes\\.tur";

// Gives each test an absent settings key, no registered tour file type, a fresh app state and a
// config with a known module directory.
class SettingsTest : public testreg::CleanKey {
protected:
    SettingsTest() : CleanKey(kSettingsKeyPath) {}

    void SetUp() override
    {
        CleanKey::SetUp();
        // The migration leaves an already registered type alone, so a registration left over from
        // another run would change what the migration test sees.
        testreg::DeleteTree(HKEY_CURRENT_USER, kTurClass);
        // The option words live in the shared state; without this a test that expects zeros would
        // see the words of the test before.
        DestroyAppState();
        SetSelectedListNameSource(nullptr);
        config = AppConfig();
        // Must be set before a load: the program paths and the second default folder are expected
        // to match this directory, the latter without the closing backslash.
        config.moduleDirectory = L"C:\\Halvern\\";
    }
    void TearDown() override
    {
        // Dropped so that a save in a later test does not take its list name from this test's
        // function.
        SetSelectedListNameSource(nullptr);
        DestroyAppState();
        testreg::DeleteTree(HKEY_CURRENT_USER, kTurClass);
        CleanKey::TearDown();
    }
    // Loads into the member config and hands out the shared state. After a DestroyAppState the
    // reference has to be fetched anew.
    const AppState &Load()
    {
        LoadSettings(config);
        return GetAppState();
    }

    // Tests that check a round trip load into a second AppConfig, so that a value found there must
    // have come from the key and not from this object.
    AppConfig config;
};

// A missing key is a case of its own: the option words and columns stay zero apart from the bits
// 0x30000, whereas an existing key fills in a default for each missing value.
TEST_F(SettingsTest, WithoutTheKeyOnlyPortFoldersAndDisplayBitsAreSet)
{
    const std::wstring documents = UserDocuments() + L"\\Halvern";
    // Removed first, so that finding it after the load shows that the load made it.
    // RemoveDirectoryW refuses a folder with content, so files in there survive.
    RemoveDirectoryW(documents.c_str());
    const AppState &app = Load();
    // A desktop looks in a folder of the user's documents, made for it.
    EXPECT_EQ(Folders(config), (std::vector<std::wstring>{documents}));
    EXPECT_NE(GetFileAttributesW(documents.c_str()), INVALID_FILE_ATTRIBUTES) << "the folder is made";
    EXPECT_EQ(config.comPort, L"COM6:");
    EXPECT_EQ(config.baudRate, 4800u);
    EXPECT_EQ(config.languageCode, L"DEU");
    EXPECT_EQ(config.clockOffset, 255.0f);
    EXPECT_EQ(config.storageRoot, L"\\");
    for (const std::wstring &p : config.programPaths)
        EXPECT_EQ(p, L"C:\\Halvern\\");
    EXPECT_EQ(app.displayOptions, 0x30000u);
    EXPECT_EQ(app.viewFlags, 0u);
    EXPECT_EQ(app.infoBarOptions, 0u);
    EXPECT_EQ(app.guidanceOptions, 0u);
    EXPECT_EQ(app.navigationOptions, 0u);
    EXPECT_EQ(app.backlightOptions, 0u);
    for (uint32_t column : app.columns)
        EXPECT_EQ(column, 0u);
    EXPECT_EQ(config.tourImportPath, documents + L"\\GeoCaches");
    EXPECT_EQ(LoadSelectedListName(), L"Tour Innenstadt");
    // Were the key created here, the next start would find it and take the other set of defaults.
    EXPECT_FALSE(Exists()) << "loading must not create the key";
    EXPECT_FALSE(testreg::KeyExists(HKEY_CURRENT_USER, kTurClass));
}

// A device that a profile named keeps the handheld search paths of string 58.
TEST_F(SettingsTest, WithoutTheKeyAHandheldKeepsItsCardPaths)
{
    // The device name has to be there before the load, as it decides the default folders. The
    // import path follows from the first of them: "\Storage Card" plus "\GeoCaches".
    config.deviceName = L"Handheld X";
    Load();
    EXPECT_EQ(Folders(config), (std::vector<std::wstring>{L"\\Storage Card", L"\\My Flash Disk\\Trekwise"}));
    EXPECT_EQ(config.tourImportPath, L"\\Storage Card\\GeoCaches");
}

TEST_F(SettingsTest, AnExistingKeyGivesTheDefaultOfEveryMissingValue)
{
    // An unrelated value is enough to make the key exist, with each known value still missing.
    Text(L"Unrelated", L"x");
    const AppState &app = Load();
    const std::wstring firstFolder = CommonDocuments() + L"\\Trekwise";
    EXPECT_EQ(Folders(config), (std::vector<std::wstring>{firstFolder, L"C:\\Halvern"}));
    EXPECT_EQ(config.comPort, L"COM6:");
    EXPECT_EQ(config.baudRate, 4800u);
    EXPECT_EQ(config.languageCode, L"DEU");
    EXPECT_EQ(config.clockOffset, 255.0f);
    // The bits 0x30000 are already part of this default, so the result is 0xa3af0030 itself; the
    // term shows the rule that a load sets them.
    EXPECT_EQ(app.displayOptions, 0xa3af0030u | 0x30000u);
    // A load sets 0x400 and clears 0x80. Here 0x65800 becomes 0x65c00, and 0x80 was clear before.
    EXPECT_EQ(app.viewFlags, (0x65800u | 0x400u) & ~0x80u);
    EXPECT_EQ(app.infoBarOptions, 0x8285u);
    EXPECT_EQ(app.guidanceOptions, 0x28000284u);
    EXPECT_EQ(app.navigationOptions, 0xc800u);
    EXPECT_EQ(app.backlightOptions, 0x56001e00u);
    // A column word holds its kind in the low four bits and its width from bit 4 on: 1 | 45 << 4
    // is 0x2d1, kind 1 with width 45. The shift binds tighter than the or. Kind 0 in the last word
    // ends the list.
    const uint32_t columns[6] = {1 | 45 << 4, 2 | 45 << 4, 3 | 30 << 4, 4 | 140 << 4, 5 | 30 << 4, 0};
    // Column i is stored as "cfg" followed by 10 + i, so the six words are cfg10 to cfg15.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(app.columns[i], columns[i]) << "cfg" << 10 + i;
    EXPECT_EQ(config.sirfStaticNavigation, 0u);
    EXPECT_EQ(config.tourImportPath, firstFolder + L"\\GeoCaches");
    EXPECT_EQ(config.poiImportPath, firstFolder + L"\\GeoCaches");
    EXPECT_FALSE(testreg::KeyExists(HKEY_CURRENT_USER, kTurClass)) << "no installer marker, no file type";
}

// One stored value (or a few) and what the loaded configuration must show.
class StoredValueTest;
// Both halves are functions, so a case can store several values or one of a wrong type, and check
// the config, the state or both. The fixture is declared ahead because store takes it, while the
// fixture itself needs LoadCase as its parameter type.
struct LoadCase {
    const char *name;
    std::function<void(StoredValueTest &)> store;
    std::function<void(const AppConfig &, const AppState &)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// LoadCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const LoadCase &c, std::ostream *os)
{
    *os << c.name;
}

// Offers the fixture's writers as public methods, as the functions in the case table are not
// members of the class.
class StoredValueTest : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {
public:
    // The type of the value picks the overload: a uint32_t is stored as a word, a std::wstring as
    // text. This lets one Stored template serve both and lets a case store a value as the wrong
    // type on purpose.
    void Put(const wchar_t *name, uint32_t v) { Word(name, v); }
    void Put(const wchar_t *name, const std::wstring &v) { Text(name, v); }
    void PutRaw(const wchar_t *name, DWORD type, const void *data, DWORD bytes) { Raw(name, type, data, bytes); }
};

TEST_P(StoredValueTest, Loads)
{
    // Makes the key exist even for a case that stores nothing useful, so that the defaults of an
    // existing key apply to everything else.
    Text(L"Unrelated", L"x");
    // Storing comes before the load, which is the one moment the values are read.
    GetParam().store(*this);
    const AppState &app = Load();
    GetParam().check(config, app);
}

// Name and value are captured by copy, because the case table is built long before the returned
// function runs.
template <typename T>
std::function<void(StoredValueTest &)> Stored(const wchar_t *name, T value)
{
    return [name, value](StoredValueTest &t) { t.Put(name, value); };
}

// Three bytes of REG_BINARY are wrong for an option word in both type and size, a word having four
// bytes.
std::function<void(StoredValueTest &)> StoredWrongType(const wchar_t *name)
{
    return [name](StoredValueTest &t) {
        uint8_t junk[3] = {1, 2, 3};
        t.PutRaw(name, REG_BINARY, junk, sizeof junk);
    };
}

// A value that cannot be used falls back alone, without touching the others. In cfg8, bits 24 to
// 27 are limited to 6 and bits 28 to 31 to 5: 0x59001e80 loads as 0x56001e80 and 0x72001e00 as
// 0x52001e00. In cfg4, a stored 0x80 loads as 0x400, one bit cleared and the other set. An empty
// language is a valid choice and stays empty, while an unknown or overlong one gives DEU.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredValueTest,
    ::testing::Values(
        LoadCase{"BrightnessNineReadAsSix", Stored(L"cfg8", 0x59001e80u),
                 [](const AppConfig &, const AppState &a) { EXPECT_EQ(a.backlightOptions, 0x56001e80u); }},
        LoadCase{"DimmedLevelSevenReadAsFive", Stored(L"cfg8", 0x72001e00u),
                 [](const AppConfig &, const AppState &a) { EXPECT_EQ(a.backlightOptions, 0x52001e00u); }},
        LoadCase{"UnknownLanguage", Stored(L"LAN", std::wstring(L"XYZ")),
                 [](const AppConfig &c, const AppState &) { EXPECT_EQ(c.languageCode, L"DEU"); }},
        LoadCase{"KnownLanguage", Stored(L"LAN", std::wstring(L"SWE")),
                 [](const AppConfig &c, const AppState &) { EXPECT_EQ(c.languageCode, L"SWE"); }},
        LoadCase{"BuiltInLanguage", Stored(L"LAN", std::wstring()),
                 [](const AppConfig &c, const AppState &) { EXPECT_EQ(c.languageCode, L""); }},
        LoadCase{"OversizedLanguage", Stored(L"LAN", std::wstring(40, L'S')),
                 [](const AppConfig &c, const AppState &) { EXPECT_EQ(c.languageCode, L"DEU"); }},
        LoadCase{"GuideOnAndRecordingNotPaused", Stored(L"cfg4", 0x80u),
                 [](const AppConfig &, const AppState &a) { EXPECT_EQ(a.viewFlags, 0x400u); }},
        LoadCase{"StaticNavigationFromDisplayBitZero", Stored(L"cfg1", 0x1u),
                 [](const AppConfig &c, const AppState &a) {
                     // Bit 0 of cfg1 serves two places: it gives this setting and also stays in
                     // the display options, where 0x1 with the added 0x30000 makes 0x30001.
                     EXPECT_EQ(c.sirfStaticNavigation, 1u);
                     EXPECT_EQ(a.displayOptions, 0x30001u);
                 }},
        LoadCase{"OptionWordStoredAsText", Stored(L"cfg1", std::wstring(L"1")),
                 [](const AppConfig &, const AppState &a) { EXPECT_EQ(a.displayOptions, 0xa3af0030u | 0x30000u); }},
        LoadCase{"OptionWordOfThreeBytes", StoredWrongType(L"cfg6"),
                 [](const AppConfig &, const AppState &a) { EXPECT_EQ(a.guidanceOptions, 0x28000284u); }},
        LoadCase{"StoredColumnKeptWhole", Stored(L"cfg12", 0x12345u),
                 [](const AppConfig &, const AppState &a) {
                     // cfg12 belongs to index 2. The word is taken unmasked, including bits above
                     // kind and width, while its neighbour cfg11 is missing and gets its own
                     // default.
                     EXPECT_EQ(a.columns[2], 0x12345u);
                     EXPECT_EQ(a.columns[1], 2u | 45 << 4);
                 }},
        LoadCase{"PortAndRate", [](StoredValueTest &t) {
                     // Port and rate are separate values, so both are stored to show that neither
                     // depends on a default of the other.
                     t.Put(L"COM Port", std::wstring(L"COM12:"));
                     t.Put(L"Baudrate", 9600u);
                 },
                 [](const AppConfig &c, const AppState &) {
                     EXPECT_EQ(c.comPort, L"COM12:");
                     EXPECT_EQ(c.baudRate, 9600u);
                 }},
        LoadCase{"PortTooLongForItsValue", Stored(L"COM Port", std::wstring(L"\\\\.\\COM123456789")),
                 [](const AppConfig &c, const AppState &) { EXPECT_EQ(c.comPort, L"COM6:"); }},
        LoadCase{"ReplayedLogKeepsItsWholePath",
                 Stored(L"COM Port", std::wstring(L"FILE:C:\\Users\\someone\\Documents\\Logs\\nmea-20270103-101500.log")),
                 [](const AppConfig &c, const AppState &) {
                     // The 16 characters of the port in the case before are too many and give
                     // COM6:, but a value beginning with "FILE:" names a log to replay and must
                     // come through uncut, or the file would not be found.
                     EXPECT_EQ(c.comPort, L"FILE:C:\\Users\\someone\\Documents\\Logs\\nmea-20270103-101500.log");
                 }},
        LoadCase{"PortStoredAsWord", Stored(L"COM Port", 5u),
                 [](const AppConfig &c, const AppState &) { EXPECT_EQ(c.comPort, L"COM6:"); }},
        LoadCase{"RateStoredAsText", Stored(L"Baudrate", std::wstring(L"9600")),
                 [](const AppConfig &c, const AppState &) { EXPECT_EQ(c.baudRate, 4800u); }},
        LoadCase{"ClockOffset", Stored(L"GPSSyncTime", std::wstring(L"2.500000")),
                 [](const AppConfig &c, const AppState &) { EXPECT_EQ(c.clockOffset, 2.5f); }},
        LoadCase{"ClockOffsetGarbage", Stored(L"GPSSyncTime", std::wstring(L"soon")),
                 [](const AppConfig &c, const AppState &) { EXPECT_EQ(c.clockOffset, 255.0f); }},
        LoadCase{"StoredFolders", Stored(L"Folders", std::wstring(L"D:\\Caches; E:\\Tours")),
                 [](const AppConfig &c, const AppState &) {
                     // The list is split at the semicolon, and the blank after it is not part of
                     // the second folder.
                     EXPECT_EQ(Folders(c), (std::vector<std::wstring>{L"D:\\Caches", L"E:\\Tours"}));
                     // With no TPath stored, the import path is derived from the first folder,
                     // here a stored one instead of a default.
                     EXPECT_EQ(c.tourImportPath, L"D:\\Caches\\GeoCaches");
                 }},
        LoadCase{"OversizedFoldersBuildTheDefault", Stored(L"Folders", std::wstring(3000, L'x')),
                 [](const AppConfig &c, const AppState &) {
                     // A text of 3000 characters is dropped as a whole, not cut, and the folders
                     // become those of an existing key without the value.
                     EXPECT_EQ(Folders(c), (std::vector<std::wstring>{CommonDocuments() + L"\\Trekwise",
                                                                       L"C:\\Halvern"}));
                 }},
        LoadCase{"ImportPaths", [](StoredValueTest &t) {
                     // Stored import paths replace the derived ones, so nothing such as
                     // "\GeoCaches" is appended to them.
                     t.Put(L"TPath", std::wstring(L"D:\\Import"));
                     t.Put(L"PPath", std::wstring(L"D:\\Poi"));
                 },
                 [](const AppConfig &c, const AppState &) {
                     EXPECT_EQ(c.tourImportPath, L"D:\\Import");
                     EXPECT_EQ(c.poiImportPath, L"D:\\Poi");
                 }}),
    [](const auto &info) { return std::string(info.param.name); });

// The installer leaves 0x4017bfc3 in "cfg3": the first start registers the tour file type
// and resets the display options, unless the type is already there.
TEST_F(SettingsTest, InstallerMarkerMigration)
{
    // In the first row 0x00400005 & 7 leaves 5, the or with 0x83ef0018 gives 0x83ef001d, and
    // clearing 0x400000 leaves 0x83af001d. In the second row the marker just clears 0x400000 and
    // the usual 0x30000 is added, giving 0x00030005. Without the marker 0x400000 stays:
    // 0x00430005.
    struct Case {
        const char *name;
        uint32_t cfg3;
        bool typeRegistered;
        uint32_t displayOptions;  // after loading
        bool typeWritten;
        uint32_t storedCfg3;
    } cases[] = {
        {"marker, no file type", 0x4017bfc3, false, ((0x00400005u & 7) | 0x83ef0018u | 0x30000u) & ~0x400000u,
         true, 0x83af001du},
        {"marker, file type present", 0x4017bfc3, true, 0x00030005u, false, 0x4017bfc3},
        {"no marker", 0x12345678, false, 0x00430005u, false, 0x12345678},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // GoogleTest calls SetUp once per test, not per row. Without this call the file type
        // registered by the first row would still be there for the third. SetUp and TearDown must
        // therefore bear being run more than once.
        SetUp();
        Word(L"cfg1", 0x00400005);
        Word(L"cfg3", c.cfg3);
        // These two show that the save within the migration writes back what was stored and not
        // the defaults.
        Text(L"TPath", L"D:\\Kept");
        Text(L"SelTour", L"Kept list");
        if (c.typeRegistered)
            testreg::SetText(HKEY_CURRENT_USER, kTurClass, nullptr, L"otherfile");
        const AppState &app = Load();
        EXPECT_EQ(app.displayOptions, c.displayOptions);
        // A null value name reads the default value of the key, which holds the name of the file
        // class.
        auto type = testreg::Get(HKEY_CURRENT_USER, kTurClass, nullptr);
        auto content = testreg::Get(HKEY_CURRENT_USER, kTurClass, L"Content Type");
        if (c.typeWritten) {
            ASSERT_TRUE(type && content);
            EXPECT_EQ(type->Text(), L"turfile");
            EXPECT_EQ(content->Text(), L"map/tour");
            EXPECT_TRUE(Value(L"LAN")) << "the migration runs the full save";
        } else {
            // Without a migration the type is there just when the row put it there. The row sets
            // the default value alone, so a content type or a language would reveal a registration
            // or a save.
            EXPECT_EQ(c.typeRegistered, type.has_value());
            EXPECT_FALSE(content);
            EXPECT_FALSE(Value(L"LAN"));
        }
        EXPECT_EQ(Value(L"TPath")->Text(), L"D:\\Kept");
        EXPECT_EQ(Value(L"SelTour")->Text(), L"Kept list");
        EXPECT_EQ(config.tourImportPath, L"D:\\Kept");
        // The full save writes the display options into cfg3 too, which overwrites the marker; the
        // next start then finds no marker and does not migrate again. Where no save runs, the word
        // stays as it was.
        auto cfg3 = Value(L"cfg3");
        ASSERT_TRUE(cfg3);
        EXPECT_EQ(cfg3->Word(), c.storedCfg3);
        // Pairs with the SetUp at the top of the row. If an assertion leaves the loop early, the
        // framework's own TearDown still cleans up.
        TearDown();
    }
}

TEST_F(SettingsTest, FullSaveWritesEveryValueAndLoadsBack)
{
    // No source for the selected list is set in this test, so the save has to keep the name
    // already in the key.
    Text(L"SelTour", L"Meine Runde");
    Load();
    AppState &app = GetAppState();
    // Each word gets its own pattern, so two values stored under each other's names would be
    // noticed. The backlight word has 5 and 4 in its two limited digits, which are within the
    // limits, so it must load back unchanged.
    app.displayOptions = 0x11111111;
    app.backlightOptions = 0x45003c80;
    app.navigationOptions = 0x33333333;
    app.guidanceOptions = 0x44444444;
    app.infoBarOptions = 0x55555555;
    app.viewFlags = 0x66666666;
    config.clockOffset = -1.5f;
    config.languageCode = L"SWE";
    config.tourImportPath = L"D:\\Tour Import";
    config.poiImportPath = L"D:\\POI Import";
    SaveAll(config);

    // cfg3 repeats the display options of cfg1, which is why two names expect the same number.
    struct WordValue {
        const wchar_t *name;
        uint32_t value;
    } words[] = {{L"cfg1", 0x11111111}, {L"cfg3", 0x11111111}, {L"cfg4", 0x66666666}, {L"cfg5", 0x55555555},
                 {L"cfg6", 0x44444444}, {L"cfg7", 0x33333333}, {L"cfg8", 0x45003c80}};
    for (const WordValue &w : words) {
        auto v = Value(w.name);
        ASSERT_TRUE(v) << testing::PrintToString(std::wstring(w.name));
        EXPECT_EQ(v->type, static_cast<DWORD>(REG_DWORD));
        EXPECT_EQ(v->Word(), w.value) << testing::PrintToString(std::wstring(w.name));
    }
    // The clock offset is stored as text with six decimals, hence -1.500000 for -1.5.
    struct TextValue {
        const wchar_t *name;
        const wchar_t *value;
    } texts[] = {{L"GPSSyncTime", L"-1.500000"}, {L"LAN", L"SWE"}, {L"SelTour", L"Meine Runde"},
                 {L"TPath", L"D:\\Tour Import"}, {L"PPath", L"D:\\POI Import"}};
    for (const TextValue &t : texts) {
        auto v = Value(t.name);
        ASSERT_TRUE(v) << testing::PrintToString(std::wstring(t.name));
        EXPECT_EQ(v->type, static_cast<DWORD>(REG_SZ));
        EXPECT_EQ(v->Text(), t.value);
    }

    // The state is dropped and a second config used, so that what is compared next can come from
    // the key alone.
    DestroyAppState();
    AppConfig again;
    LoadSettings(again);
    const AppState &loaded = GetAppState();
    // The adjustments of a load apply to saved words as well: 0x11111111 comes back as 0x11131111.
    // The view flags 0x66666666 already have 0x400 set and 0x80 clear, so they come back as they
    // were.
    EXPECT_EQ(loaded.displayOptions, 0x11111111u | 0x30000u);
    EXPECT_EQ(loaded.backlightOptions, 0x45003c80u);
    EXPECT_EQ(loaded.viewFlags, (0x66666666u | 0x400u) & ~0x80u);
    EXPECT_EQ(again.clockOffset, -1.5f);
    EXPECT_EQ(again.languageCode, L"SWE");
    EXPECT_EQ(again.tourImportPath, L"D:\\Tour Import");
    EXPECT_EQ(again.poiImportPath, L"D:\\POI Import");
}

// The value is close to the lowest a float can hold. With six decimals its text has 47 characters:
// the sign, 39 digits, the point and 6 more, so the reader's length limit has to leave room for
// that.
TEST_F(SettingsTest, AnyClockOffsetThatIsWrittenIsReadBack)
{
    config.clockOffset = -3.4e38f;
    SaveAll(config);
    AppConfig again;
    LoadSettings(again);
    EXPECT_EQ(again.clockOffset, -3.4e38f);
}

TEST_F(SettingsTest, FullSaveTakesTheSelectedListFromItsSource)
{
    Load();
    // The source is asked at each save, so replacing it below changes what the next save writes.
    // Its empty answer is stored as an empty text and does not leave the old name standing.
    SetSelectedListNameSource([] { return std::wstring(L"Harz"); });
    SaveAll(config);
    EXPECT_EQ(Value(L"SelTour")->Text(), L"Harz");
    SetSelectedListNameSource([] { return std::wstring(); });
    SaveAll(config);
    EXPECT_EQ(Value(L"SelTour")->Text(), L"") << "empty when no list is selected";
}

// Records the order of the writes.
class RecordingStore : public SettingsStore {
public:
    // Names in the order of the calls; the values are not kept.
    std::vector<std::wstring> writes;
    bool Exists() override { return true; }
    // The reads behave like those of an existing key in which each value is missing.
    bool ReadText(const wchar_t *, size_t, std::wstring &) override { return false; }
    bool ReadWord(const wchar_t *, uint32_t &) override { return false; }
    bool HasValue(const wchar_t *) override { return false; }
    bool WriteText(const wchar_t *name, const std::wstring &) override { return Record(name); }
    bool WriteWord(const wchar_t *name, uint32_t) override { return Record(name); }
    bool DeleteValue(const wchar_t *) override { return false; }
    bool DeleteSubkey(const wchar_t *) override { return false; }

private:
    // Copies the name and reports success, so the save sees a store that works.
    bool Record(const wchar_t *name)
    {
        writes.emplace_back(name);
        return true;
    }
};

TEST_F(SettingsTest, FullSaveOrder)
{
    RecordingStore store;
    // Port, folders, columns and track settings are absent from the expected list, as they have
    // savers of their own. A value added to the full save has to be added here too, in its place.
    SaveAll(config, store);
    EXPECT_EQ(store.writes, (std::vector<std::wstring>{L"GPSSyncTime", L"cfg1", L"cfg8", L"cfg7", L"cfg6", L"cfg5",
                                                       L"cfg4", L"cfg3", L"LAN", L"SelTour", L"TPath", L"PPath"}));
}

TEST_F(SettingsTest, PortAndFoldersAreStoredForTheNextStart)
{
    config.comPort = L"COM5:";
    config.baudRate = 9600;
    // Splits the text into the folder array of the config; SaveFolders joins it again with
    // semicolons.
    SetFolderList(config, L"D:\\A;D:\\B");
    SavePort(config);
    SaveFolders(config);
    // Five characters and the zero make six, at two bytes each 12 bytes.
    EXPECT_EQ(Value(L"COM Port")->bytes.size(), 12u) << "with its terminating zero";
    EXPECT_EQ(Value(L"Folders")->Text(), L"D:\\A;D:\\B");

    AppConfig again;
    LoadSettings(again);
    EXPECT_EQ(again.comPort, L"COM5:");
    EXPECT_EQ(again.baudRate, 9600u);
    EXPECT_EQ(Folders(again), (std::vector<std::wstring>{L"D:\\A", L"D:\\B"}));
}

TEST_F(SettingsTest, CombinedGnssIsOffUnlessStoredOn)
{
    // Without a stored value, also in an existing key.
    Text(L"Unrelated", L"x");
    // Set to true beforehand, so that false after the load shows that the load assigns the default
    // and does not leave the member alone.
    config.combinedGnss = true;
    Load();
    EXPECT_FALSE(config.combinedGnss);

    config.combinedGnss = true;
    SaveCombinedGnss(config);
    EXPECT_EQ(Value(L"CombinedGNSS")->type, static_cast<DWORD>(REG_DWORD));
    AppConfig again;
    LoadSettings(again);
    EXPECT_TRUE(again.combinedGnss);

    again.combinedGnss = false;
    SaveCombinedGnss(again);
    // config still holds true from above, so the load has to replace it.
    LoadSettings(config);
    EXPECT_FALSE(config.combinedGnss);
    // The full save leaves it alone.
    RecordingStore store;
    // The setting has its own writer, SaveCombinedGnss, and the full save must not write it.
    SaveAll(config, store);
    EXPECT_EQ(std::count(store.writes.begin(), store.writes.end(), L"CombinedGNSS"), 0);
}

TEST_F(SettingsTest, TrackSettingsRoundTripAndBadStoredValuesFallBack)
{
    // Written and read back through the key, the range's ends included.
    for (const auto &[distance, interval] : {std::pair{1u, 1u}, std::pair{250u, 90u}, std::pair{1000u, 3600u}}) {
        // The distance runs from 1 to 1000 and the interval from 1 to 3600; the first and last
        // pair are the two ends of the ranges.
        config.trackDistance = distance;
        config.trackInterval = interval;
        SaveTrackSettings(config);
        EXPECT_EQ(Value(L"TrackDistance")->type, static_cast<DWORD>(REG_DWORD));
        AppConfig again;
        LoadSettings(again);
        EXPECT_EQ(again.trackDistance, distance);
        EXPECT_EQ(again.trackInterval, interval);
    }

    struct Case {
        const char *name;
        bool asText;  // stored as REG_SZ instead of a word
        uint32_t distance, interval;
        uint32_t expectedDistance, expectedInterval;
    };
    // The words are unsigned, so 0xFFFFFFFF is simply far above the range and falls back like
    // 1001. Each value is judged alone: 5000 becomes 10 while the 45 next to it stays. The texts
    // 20 and 30 would be in range as words, so it is their type that makes them fall back.
    const Case cases[] = {
        {"zero is no distance and no time", false, 0, 0, 10, 60},
        {"past the range's ends", false, 1001, 3601, 10, 60},
        {"a negative word", false, 0xFFFFFFFF, 0x80000000, 10, 60},
        {"one bad, one good", false, 5000, 45, 10, 45},
        {"texts instead of words", true, 0, 0, 10, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asText) {
            Text(L"TrackDistance", L"20");
            Text(L"TrackInterval", L"30");
        } else {
            Word(L"TrackDistance", c.distance);
            Word(L"TrackInterval", c.interval);
        }
        AppConfig loaded;
        // 777 lies within both ranges and is neither default, so a member that the load did not
        // touch would show.
        loaded.trackDistance = 777;
        loaded.trackInterval = 777;
        LoadSettings(loaded);
        EXPECT_EQ(loaded.trackDistance, c.expectedDistance);
        EXPECT_EQ(loaded.trackInterval, c.expectedInterval);
        // Each row starts without the key, so no value of the row before can be read in its place.
        testreg::DeleteTree(HKEY_CURRENT_USER, kSettingsKeyPath);
    }
    // The full save leaves them to their own writer.
    RecordingStore store;
    SaveAll(config, store);
    EXPECT_EQ(std::count(store.writes.begin(), store.writes.end(), L"TrackDistance"), 0);
}

TEST_F(SettingsTest, SkipFoundIsOnUnlessStoredOff)
{
    // This first load finds no key at all, and the default still replaces the false set before it.
    AppConfig loaded;
    loaded.skipFoundCaches = false;
    LoadSettings(loaded);
    EXPECT_TRUE(loaded.skipFoundCaches);
    config.skipFoundCaches = false;
    // This flag is stored together with the track distance and interval, not by a writer of its
    // own.
    SaveTrackSettings(config);
    AppConfig again;
    LoadSettings(again);
    EXPECT_FALSE(again.skipFoundCaches);
}

TEST_F(SettingsTest, TourProgressRoundTrip)
{
    RecordingState state;
    std::wstring path = L"stale";
    // Nonzero numbers and the stale path show that loading resets what it does not find, instead
    // of leaving the caller's values.
    state.pointCounter = state.startTime = state.distance = 9;
    LoadTourProgress(state, path);
    EXPECT_EQ(path, L"");
    EXPECT_EQ(state.pointCounter + state.startTime + state.distance, 0u) << "no key: all zero";

    // A path of 200 characters must come back whole, or the tour is not continued.
    const std::wstring longPath = L"C:\\" + std::wstring(190, L'd') + L"\\a.TUR";
    // Saved from one object and loaded into another, so equal numbers must have passed through the
    // key. The start time has four different bytes, which would show a cut or reordered word.
    RecordingState saved;
    saved.pointCounter = 12;
    saved.startTime = 0x2a2b2c2d;
    saved.distance = 3456;
    SaveCurrentTour(longPath, &saved);
    LoadTourProgress(state, path);
    EXPECT_EQ(path, longPath);
    EXPECT_EQ(state.pointCounter, 12u);
    EXPECT_EQ(state.startTime, 0x2a2b2c2du);
    EXPECT_EQ(state.distance, 3456u);

    // An empty path with no state ends the tour: a null state is stored as three zeros, so the old
    // counters cannot be taken up again.
    SaveCurrentTour(L"", nullptr);
    LoadTourProgress(state, path);
    EXPECT_EQ(path, L"");
    EXPECT_EQ(state.pointCounter + state.startTime + state.distance, 0u);
    EXPECT_TRUE(Value(L"TourPoint")) << "zeros are written, not left out";
}

TEST_F(SettingsTest, ImportPathsAndDestinationStayWhenMissing)
{
    Text(L"Unrelated", L"x");
    // Unlike LoadSettings, these readers leave a variable untouched when its value is missing, so
    // the caller's contents serve as the default.
    std::wstring tour = L"T", poi = L"P";
    int32_t lat = 11, lon = 22;
    LoadImportPaths(tour, poi);
    ReadDestination(lat, lon);
    EXPECT_EQ(tour, L"T");
    EXPECT_EQ(poi, L"P");
    EXPECT_EQ(lat, 11);
    EXPECT_EQ(lon, 22);

    Text(L"PPath", L"D:\\Poi");
    // Coordinates are signed but stored as unsigned words. -91234567 goes into the key as
    // 4203732729 and comes back negative through the conversion to int32_t.
    Word(L"DestLat", static_cast<uint32_t>(-91234567));
    LoadImportPaths(tour, poi);
    ReadDestination(lat, lon);
    EXPECT_EQ(tour, L"T");
    EXPECT_EQ(poi, L"D:\\Poi");
    EXPECT_EQ(lat, -91234567);
    EXPECT_EQ(lon, 22);

    // The overload for the guidance state keeps the same rule for each coordinate: the latitude is
    // stored and replaced, the longitude is missing and stays 33.
    GuidanceState guidance;
    guidance.destination.longitude = 33;
    ReadDestination(guidance);
    EXPECT_EQ(guidance.destination.latitude, -91234567);
    EXPECT_EQ(guidance.destination.longitude, 33);
}

TEST_F(SettingsTest, InstallMarkerIsDeletedOnlyAfterCreation)
{
    // With no marker there is nothing to consume, whatever the argument says.
    EXPECT_FALSE(InstallMarkerPresent());
    EXPECT_FALSE(ConsumeInstallMarker(true));
    uint8_t marker[4] = {1, 0, 0, 0};
    Raw(L"Install", REG_BINARY, marker, sizeof marker);
    EXPECT_TRUE(InstallMarkerPresent());

    // The result tells whether the marker was there, the argument whether it may go. After false
    // it remains, so a later call can still find it.
    EXPECT_TRUE(ConsumeInstallMarker(false));
    EXPECT_TRUE(InstallMarkerPresent());
    EXPECT_TRUE(ConsumeInstallMarker(true));
    EXPECT_FALSE(InstallMarkerPresent());
}

TEST_F(SettingsTest, DeleteSubkeyRemovesACatalogueEntry)
{
    // The subkey given to DeleteSubkey is relative to the settings key, whose path is path_. The
    // second entry is there to show that its neighbour stays.
    testreg::SetText(HKEY_CURRENT_USER, path_ + L"\\Tour\\Walk", L"Filename", L"C:\\walk.tur");
    testreg::SetText(HKEY_CURRENT_USER, path_ + L"\\Tour\\Run", L"Filename", L"C:\\run.tur");
    EXPECT_TRUE(DeleteSubkey(L"Tour\\Walk"));
    EXPECT_FALSE(testreg::KeyExists(HKEY_CURRENT_USER, path_ + L"\\Tour\\Walk"));
    EXPECT_TRUE(testreg::KeyExists(HKEY_CURRENT_USER, path_ + L"\\Tour\\Run"));
}

// A real top-level window for the rectangle and column tests.
class WindowSettingsTest : public SettingsTest {
protected:
    // The base runs first because it destroys the app state; a window handle entered before that
    // would be lost.
    void SetUp() override
    {
        SettingsTest::SetUp();
        // STATIC is a class of the system, so none has to be registered. The window is not
        // visible, yet it has a real rectangle.
        window = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW, 50, 60, 400, 300, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
        GetAppState().mainWindow = window;
    }
    void TearDown() override
    {
        // The handle is taken out before the window goes. The question comes first because
        // GetAppState would create a state where there is none.
        if (AppStateExists())
            GetAppState().mainWindow = nullptr;
        DestroyWindow(window);
        SettingsTest::TearDown();
    }
    // The outer rectangle in screen coordinates, frame included, given as edges like the stored
    // text.
    RECT Rect() const
    {
        RECT r{};
        GetWindowRect(window, &r);
        return r;
    }
    HWND window = nullptr;
};

TEST_F(WindowSettingsTest, RestoresTheStoredRectangle)
{
    // A negative left or top becomes 0, while a right edge of -1 becomes 800. The last row is a
    // well-formed rectangle made 55 characters long by blanks, and is refused for its length. The
    // expected 450 and 360 are the starting position plus the size: 50 + 400 and 60 + 300.
    struct Case {
        const char *name;
        std::wstring stored;
        RECT expected;
    } cases[] = {
        {"plain", L"(20,30,620,430)", {20, 30, 620, 430}},
        {"negatives clamped", L"(-10,-5,-1,300)", {0, 0, 800, 300}},
        {"garbage keeps the placement", L"(1,2", {50, 60, 450, 360}},
        {"oversized keeps the placement", L"(10,10,500,400)" + std::wstring(40, L' '), {50, 60, 450, 360}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each row, since the rows with unusable text expect the window not to move.
        SetWindowPos(window, nullptr, 50, 60, 400, 300, SWP_NOZORDER);
        Text(L"Wnd", c.stored);
        RestoreWindowRect();
        RECT r = Rect();
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    SetWindowPos(window, nullptr, 50, 60, 400, 300, SWP_NOZORDER);
    Word(L"Wnd", 5);
    RestoreWindowRect();
    EXPECT_EQ(Rect().left, 50) << "a word is not a rectangle";
}

TEST_F(WindowSettingsTest, SavesTheWindowRectangle)
{
    // SetWindowPos takes a size, the stored text has edges: 70 + 500 gives 570 and 80 + 400 gives
    // 480.
    SetWindowPos(window, nullptr, 70, 80, 500, 400, SWP_NOZORDER);
    SaveWindowRect();
    auto v = Value(L"Wnd");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Text(), L"(70,80,570,480)");
}

TEST_F(WindowSettingsTest, SavesColumnsInDisplayOrder)
{
    // The list view class must be registered before a window of it can be created.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    HWND list = CreateWindowExW(0, WC_LISTVIEWW, L"", WS_CHILD | LVS_REPORT, 0, 0, 300, 200, window, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(list, nullptr);
    const int widths[] = {140, 30, 60};
    for (int i = 0; i < 3; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_WIDTH;
        column.cx = widths[i];
        ASSERT_EQ(ListView_InsertColumn(list, i, &column), i);
    }
    // Entry i names the column shown at place i, so column 2 comes first, then 0, then 1.
    int order[] = {2, 0, 1};
    ASSERT_TRUE(ListView_SetColumnOrderArray(list, 3, order));
    AppState &app = GetAppState();
    // The bit 0x10000 lies above kind and width. It is set in each word to show that saving
    // changes just those two parts.
    for (uint32_t &d : app.columns)
        d = 0x10000 | 1 | 45 << 4;

    const int kinds[] = {4, 3, 5};  // by column index
    SaveColumns(list, [&](int column) { return kinds[column]; });

    // By place on the screen, not by column index. The first is column 2 with kind 5 and width 60:
    // 60 << 4 is 0x3c0, which with the kept bit makes 0x103c5.
    const uint32_t expected[] = {0x10000 | 5 | 60 << 4, 0x10000 | 4 | 140 << 4, 0x10000 | 3 | 30 << 4};
    for (int i = 0; i < 3; ++i) {
        std::wstring name = L"cfg" + std::to_wstring(10 + i);
        auto v = Value(name.c_str());
        ASSERT_TRUE(v) << i;
        EXPECT_EQ(v->Word(), expected[i]) << i;
        EXPECT_EQ(app.columns[i], expected[i]) << i;
    }
    EXPECT_FALSE(Value(L"cfg13")) << "one value per shown column";
    // The word after the last shown column loses its kind but keeps the rest: 0x102d1 becomes
    // 0x102d0.
    EXPECT_EQ(app.columns[3], 0x10000u | 45 << 4) << "kind 0 after the last column";
    DestroyWindow(list);
}

// The handheld edition cleans up after its installer, keeps its data on the card and
// registers its keypad; a desktop PC does none of it.
TEST_F(SettingsTest, HandheldEdition)
{
    // Deleted first, so that a registration found later was made by this test.
    const std::wstring clsid = L"CLSID\\{14D2E69D-4408-4753-BC23-150351823725}";
    testreg::DeleteTree(HKEY_CLASSES_ROOT, clsid);
    Load();
    EXPECT_FALSE(testreg::KeyExists(HKEY_CLASSES_ROOT, clsid)) << "never on a desktop PC";

    // Saved because the working directory belongs to the whole process; it is restored below for
    // the tests that follow.
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));  // the root-relative paths below land in the prefix
    // CreateDirectoryW makes one level at a time, so the outer folder has to come first.
    CreateDirectoryW(L"\\Ostrel SD Card", nullptr);
    CreateDirectoryW(L"\\Ostrel SD Card\\TWOstrel", nullptr);
    CreateDirectoryW(L"\\Ostrel SD Card\\TWOstrel\\sub", nullptr);
    // One file is to be deleted by name, one sits deep enough that its folder must be emptied
    // recursively, and one has to survive next to them.
    for (const wchar_t *file : {L"\\Ostrel SD Card\\-installer.exe", L"\\Ostrel SD Card\\TWOstrel\\sub\\f.txt",
                                L"\\Ostrel SD Card\\keep.txt"}) {
        HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }

    // State and config start afresh, so the second load resembles a start of the program on
    // another device.
    DestroyAppState();
    config = AppConfig();
    config.moduleDirectory = L"C:\\Halvern\\";
    // The name has a suffix here and none in the next test; the device must be recognised in both.
    config.deviceName = L"N_HH_OSTREL V2";
    Load();
    // The storage root is itself a list with a semicolon, and the search folders are its parts in
    // the same order.
    EXPECT_EQ(config.storageRoot, L"\\Ostrel SD Card\\Halvern;\\Ostrel\\Halvern");
    EXPECT_EQ(Folders(config), (std::vector<std::wstring>{L"\\Ostrel SD Card\\Halvern", L"\\Ostrel\\Halvern"}));
    EXPECT_EQ(GetFileAttributesW(L"\\Ostrel SD Card\\-installer.exe"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(L"\\Ostrel SD Card\\TWOstrel"), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(L"\\Ostrel SD Card\\keep.txt"), INVALID_FILE_ATTRIBUTES);

    auto server = testreg::Get(HKEY_CLASSES_ROOT, clsid + L"\\InprocServer32", nullptr);
    auto mode = testreg::Get(HKEY_CLASSES_ROOT, clsid, L"KBMode");
    ASSERT_TRUE(server && mode);
    EXPECT_EQ(server->Text(), L"C:\\Halvern\\TWIM.dll");
    EXPECT_EQ(mode->Word(), 5u);

    // RemoveDirectoryW needs an empty folder, so the surviving file goes first.
    DeleteFileW(L"\\Ostrel SD Card\\keep.txt");
    RemoveDirectoryW(L"\\Ostrel SD Card");
    SetCurrentDirectoryW(cwd);
    testreg::DeleteTree(HKEY_CLASSES_ROOT, clsid);
}

// The clean-up removes a link in place of its folder, never what the link points to.
TEST_F(SettingsTest, HandheldCleanUpStaysInsideItsFolder)
{
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
    CreateDirectoryW(L"\\Ostrel SD Card", nullptr);
    // The target of the link lies outside the folder being cleaned. A recursive delete that
    // followed the link would reach the file in it.
    CreateDirectoryW(L"\\Outside", nullptr);
    for (const wchar_t *file : {L"\\Ostrel SD Card\\-installer.exe", L"\\Outside\\precious.txt"}) {
        HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        CloseHandle(h);
    }
    // Wine reports success without making the link.
    CreateSymbolicLinkW(L"C:\\Ostrel SD Card\\TWOstrel", L"C:\\Outside", SYMBOLIC_LINK_FLAG_DIRECTORY);
    // The attributes are those of the link itself, not of its target, so the reparse bit tells
    // whether a link was really made. The result of the call above is no proof of that.
    const DWORD link = GetFileAttributesW(L"\\Ostrel SD Card\\TWOstrel");
    const bool linked = link != INVALID_FILE_ATTRIBUTES && (link & FILE_ATTRIBUTE_REPARSE_POINT);
    if (linked) {
        config.deviceName = L"N_HH_OSTREL";
        Load();
        EXPECT_NE(GetFileAttributesW(L"\\Outside\\precious.txt"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesW(L"\\Ostrel SD Card\\TWOstrel"), INVALID_FILE_ATTRIBUTES) << "the link is gone";
    }
    // Still needed when no load ran or the link was left behind. The contents go before the
    // folders, as a folder must be empty to be removed.
    RemoveDirectoryW(L"\\Ostrel SD Card\\TWOstrel");
    DeleteFileW(L"\\Ostrel SD Card\\-installer.exe");
    DeleteFileW(L"\\Outside\\precious.txt");
    RemoveDirectoryW(L"\\Outside");
    RemoveDirectoryW(L"\\Ostrel SD Card");
    SetCurrentDirectoryW(cwd);
    testreg::DeleteTree(HKEY_CLASSES_ROOT, L"CLSID\\{14D2E69D-4408-4753-BC23-150351823725}");
    // The skip returns from the test, so it has to stand after the clean-up.
    if (!linked)
        GTEST_SKIP() << "directory links cannot be made here";
}

TEST_F(SettingsTest, ConfigurationIsLoadedOnFirstAccessOnly)
{
    // The first word is in the key before the first access and is seen; the second is stored
    // afterwards and must have no effect, since later calls return the configuration already
    // loaded.
    Word(L"Baudrate", 19200);
    EXPECT_EQ(GetAppConfig().baudRate, 19200u);
    Word(L"Baudrate", 38400);
    EXPECT_EQ(GetAppConfig().baudRate, 19200u);
}

}  // namespace
