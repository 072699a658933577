/*
 * Feeds XML device profiles to the reader and checks what they leave in the configuration, the
 * application state and the settings store. Documents take one of two routes: straight into a
 * DeviceProfileReader with recording hooks, or through LoadDeviceProfile, which looks for a file
 * in the module directory and writes to a store kept in memory. The application state is global,
 * so the fixture destroys it around every test, and tests that run several documents repeat the
 * setup by hand. Settings count only inside a device element whose name matches the configured
 * device name, and they are stored when that element ends.
 */
#include "app/device_profile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/device_profile_load.h"
#include "base/settings.h"
#include "tests/support/files.h"

namespace {

// The settings key in memory, with the order of the writes.
class MemoryStore : public SettingsStore {
public:
    // The key exists but every read fails, so a load sees a store without values and whatever it
    // changes comes from the profile.
    bool Exists() override { return true; }
    bool ReadText(const wchar_t *, size_t, std::wstring &) override { return false; }
    bool ReadWord(const wchar_t *, uint32_t &) override { return false; }
    bool HasValue(const wchar_t *) override { return false; }
    bool WriteText(const wchar_t *name, const std::wstring &value) override
    {
        // Names are logged in call order, which lets a test check the sequence of the writes or
        // that there were none.
        writes.emplace_back(name);
        texts[name] = value;
        return true;
    }
    bool WriteWord(const wchar_t *name, uint32_t value) override
    {
        writes.emplace_back(name);
        words[name] = value;
        return true;
    }
    bool DeleteValue(const wchar_t *) override { return false; }
    bool DeleteSubkey(const wchar_t *) override { return false; }

    std::vector<std::wstring> writes;
    // The maps keep only the last value written under a name, while the list above keeps repeated
    // writes.
    std::map<std::wstring, std::wstring> texts;
    std::map<std::wstring, uint32_t> words;
};

// Takes a snapshot at each device end, because a later matching device overwrites the same
// configuration and the final state would hide the earlier one.
struct RecordingHooks : DeviceProfileHooks {
    // The port and buttons as they were at each device end.
    std::vector<std::wstring> portsAtEnd;
    std::vector<uint32_t> buttonCountsAtEnd;
    std::vector<std::wstring> drivers;
    // Must be set before the first device end, which dereferences it. Replacing the whole hooks
    // object clears it again.
    const AppConfig *config = nullptr;

    void DeviceEnd() override
    {
        portsAtEnd.push_back(config->comPort);
        buttonCountsAtEnd.push_back(GetAppState().deviceButtonCount);
    }
    // Only notes the path, so documents parsed with these hooks copy no files.
    void CopyDriver(std::wstring_view path) override { drivers.emplace_back(path); }
};

std::vector<std::wstring> Folders(const AppConfig &c)
{
    // Entries of the array past folderCount are not part of the list and are left out.
    return std::vector<std::wstring>(c.folders, c.folders + c.folderCount);
}

std::vector<std::pair<int, int>> Buttons(const AppState &app)
{
    std::vector<std::pair<int, int>> out;
    // The second bound keeps the loop to 16 entries even if the stored count were larger.
    for (uint32_t i = 0; i < app.deviceButtonCount && i < 16; ++i)
        out.emplace_back(app.deviceButtons[i].keyCode, app.deviceButtons[i].action);
    return out;
}

// Writes the bytes unchanged and replaces a file of the same name. The ASSERT macros need a
// function returning void, and a failure ends only this helper, not the test that called it.
void WriteText(const std::wstring &path, const std::string &text)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr));
    // The file was opened without sharing, so it has to be closed before the loader can open it.
    CloseHandle(h);
}

class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Goes first so that the next GetAppState starts from defaults. References taken before
        // this call must not be used after it.
        DestroyAppState();
        config = AppConfig();
        // Device names in the documents are matched against this one without regard to case.
        // "Windows", "windows" and "win" match it, "Windows PC2" and "Linux" do not.
        config.deviceName = L"Windows PC";
        // The trailing backslash is needed because file names are appended to this string
        // directly.
        config.moduleDirectory = folder.Path() + L"\\";
        config.folders[0] = L"C:\\Own";
        config.folderCount = 1;
        hooks.config = &config;
    }
    void TearDown() override { DestroyAppState(); }

    // One document through a reader of its own; false when it is malformed.
    bool Parse(const std::string &xml)
    {
        // The reader works on the fixture's own records, so results are read from config,
        // GetAppState() and hooks afterwards. Nothing is reset here, and a second call would build
        // on the first.
        DeviceProfileReader reader(state, config, GetAppState(), hooks);
        EXPECT_TRUE(reader.Valid());
        return reader.Feed(xml.data(), xml.size(), true);
    }

    TempFolder folder;
    AppConfig config;
    DeviceProfileState state;
    RecordingHooks hooks;
    MemoryStore store;
};

TEST_F(Profile, TheBuiltInProfileIsTheHandheldsAndEndsWithAStrayTag)
{
    EXPECT_EQ(std::string(kBuiltInProfile).size(), 403u);
    // A name that the built-in profile's device matches; with the fixture's "Windows PC" its
    // settings would be passed over.
    config.deviceName = L"n_hh_ostrel 2";
    DeviceProfileReader reader(state, config, GetAppState(), hooks);
    EXPECT_FALSE(reader.Feed(kBuiltInProfile, kBuiltInProfileBytes, false)) << "the closing xml tag";
    const int64_t stray = static_cast<int64_t>(std::string(kBuiltInProfile).find("</xml>"));
    // The error must lie within the six characters of the stray tag, from its first byte to its
    // last. Everything before it has then been parsed and stays in effect.
    EXPECT_GE(reader.Error().byteIndex, stray);
    EXPECT_LT(reader.Error().byteIndex, stray + 6);

    const AppState &app = GetAppState();
    EXPECT_EQ(config.comPort, L"COM2:");
    EXPECT_EQ(config.baudRate, 4800u);
    EXPECT_TRUE(app.viewFlags & opt::kViewAutoReconnect);
    EXPECT_EQ(app.backlightCapability, -1);
    EXPECT_EQ(app.backlightMinimum, 30);
    EXPECT_EQ(Buttons(app), (std::vector<std::pair<int, int>>{{0x83, 1}, {0x84, 2}, {0x85, 16}, {0x86, 14}}));
    EXPECT_EQ(hooks.portsAtEnd.size(), 1u) << "the device's end was reached before the error";
}

TEST_F(Profile, OnADesktopTheBuiltInProfileChangesNothing)
{
    AppState &app = GetAppState();
    // Flags and a button that differ from a fresh state, so that both a reset and an overwrite
    // would show.
    app.viewFlags = 0x65c00;
    app.deviceButtons[0] = {0x41, 3};
    app.deviceButtonCount = 1;
    const AppConfig before = config;
    // Without a file in the module directory the built-in profile is used and the file size stays
    // -1. Its device does not match "Windows PC", so no setting is taken and no device end
    // triggers a write.
    DeviceProfileState result = LoadDeviceProfile(config, store);

    EXPECT_EQ(result.fileSize, -1) << "no profile file";
    EXPECT_TRUE(store.writes.empty());
    EXPECT_EQ(config.comPort, before.comPort);
    EXPECT_EQ(config.baudRate, before.baudRate);
    EXPECT_EQ(Folders(config), Folders(before));
    EXPECT_EQ(app.viewFlags, 0x65c00u);
    EXPECT_EQ(Buttons(app), (std::vector<std::pair<int, int>>{{0x41, 3}}));
    EXPECT_EQ(app.backlightCapability, -1);
    EXPECT_EQ(app.backlightMinimum, -1);
    EXPECT_FALSE(result.inDevice || result.inGps || result.inButton || result.inLcd || result.inMin);
}

// What a document leaves in the records, for a device named "Windows PC".
struct Expected {
    // The defaults describe the state before the parse, so a case sets only the fields its
    // document changes.
    std::wstring port = L"COM6:";
    uint32_t baud = 4800;
    bool reconnect = true;  // the flag is on before the parse
    std::vector<std::pair<int, int>> buttons;
    std::vector<std::wstring> folders{L"C:\\Own"};
    // The value -1 stands for a setting that no document has given.
    int32_t cap = -1, minimum = -1, reg = -1;
    uint32_t regValue = 0;
    std::wstring function;
    std::vector<std::wstring> drivers;
    // Counts matching devices that were closed. Devices that do not match add nothing.
    size_t deviceEnds = 0;
    bool wellFormed = true;
};

// The cases are gathered first and run in one loop at the end. Within a block the expectation is
// changed step by step and copied by each push_back, so moving a case also changes what it
// expects.
TEST_F(Profile, ElementsAndTheirMatchRules)
{
    struct Case {
        const char *name;
        std::string xml;
        Expected want;
        // The reader replaces the folder list only when this is ":na"; any other first folder
        // counts as the user's choice and is kept.
        const wchar_t *firstFolder = L"C:\\Own";
    };
    auto gps = [](const char *attrs, const char *text) {
        return std::string("<devices><device name=\"Windows\"><gps ") + attrs + ">" + text + "</gps></device></devices>";
    };
    auto in = [](const std::string &body) {
        return "<devices><device name=\"Windows\">" + body + "</device></devices>";
    };
    std::vector<Case> cases;
    {
        Expected e;
        // The gps text "1" leaves reconnection on, and the rate replaces the default of 4800.
        e.port = L"COM5:", e.baud = 9600, e.deviceEnds = 1;
        cases.push_back({"gps: port, rate and reconnection", gps("port=\"COM5:\" baudrate=\"9600\"", "1"), e});
        e.reconnect = false;
        cases.push_back({"gps text other than 1 clears reconnection", gps("port=\"COM5:\" baudrate=\"9600\"", "0"), e});
        cases.push_back({"gps names in any case", "<DEVICES><Device NAME=\"windows\"><GPS Port=\"COM5:\" BaudRate=\"9600\">0</GPS></Device></DEVICES>", e});
        e.port = L"COM7:", e.baud = 4800, e.reconnect = true;
        cases.push_back({"first word of the port; a rate that is no number is left", gps("port=\"COM7: spare\" baudrate=\"fast\"", "1"), e});
        // With the two attributes swapped neither is taken, so port and rate both keep their
        // defaults.
        e.port = L"COM6:";
        cases.push_back({"port and rate count in their places only", gps("baudrate=\"9600\" port=\"COM7:\"", "1"), e});
        // Of the 26 letters 15 remain.
        e.port = L"ABCDEFGHIJKLMNO";
        cases.push_back({"a long port is cut to its 16 characters", gps("port=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"", "1"), e});
        // The tab text is not read as "1", yet the gps element still switches reconnection off. An
        // element without text, such as the gps element in the "stops the match" case, does the
        // same.
        e.port = L"COM6:", e.reconnect = false;
        cases.push_back({"text starting with a tab is ignored", gps("", "\t1"), e});
    }
    {
        Expected other;
        cases.push_back({"another device", "<devices><device name=\"Windows PC2\"><gps port=\"COM5:\"/></device></devices>", other});
        cases.push_back({"name must be the first attribute", "<devices><device id=\"1\" name=\"Windows\"><gps port=\"COM5:\"/></device></devices>", other});
        cases.push_back({"elements outside a device", "<devices><gps port=\"COM5:\">1</gps><button action=\"1\">5</button></devices>", other});
        Expected one;
        // The second device does not match, so COM8: is ignored and only one device end is
        // counted.
        one.port = L"COM5:", one.deviceEnds = 1, one.reconnect = false;
        cases.push_back({"a non-matching device stops the match", "<devices><device name=\"Windows\"><gps port=\"COM5:\"/></device><device name=\"Linux\"><gps port=\"COM8:\"/></device></devices>", one});
    }
    {
        Expected e;
        e.deviceEnds = 1;
        // 131 and 0x83 are the same key. 0x110 keeps its low 8 bits, 0x10, the text "key" gives 0,
        // and the action 260 is cut in the same way to 4.
        e.buttons = {{131, 1}, {131, 2}, {0x10, 3}, {0, 4}};
        cases.push_back({"decimal and hexadecimal key codes, low 8 bits",
                         in("<Buttons><button action=\"1\">131</button><button action=\"2\">0x83</button>"
                            "<button action=\"3\">0x110</button><button action=\"260\">key</button></Buttons>"),
                         e});
        std::string many;
        e.buttons.clear();
        // Codes 100 to 117 are offered, and those from 116 on no longer fit.
        for (int i = 0; i < 18; ++i) {
            many += "<button action=\"" + std::to_string(i) + "\">" + std::to_string(100 + i) + "</button>";
            if (i < 16)
                e.buttons.push_back({100 + i, i});
        }
        cases.push_back({"at most 16 buttons", in(many), e});
        // The character reference stands for the digit 8 and splits the text, so the pieces must
        // be joined into "0x83" before the number is read.
        e.buttons = {{0x83, 1}};
        cases.push_back({"a key code in pieces", in("<button action=\"1\">0x&#x38;3</button>"), e});
        Expected two;
        // The second device gives no rate, so 9600 from the first one remains, while its button
        // list starts again and holds a single entry.
        two.port = L"COM9:", two.baud = 9600, two.deviceEnds = 2, two.buttons = {{0x90, 7}};
        cases.push_back({"two matching devices apply in order; the buttons restart",
                         "<devices><device name=\"Windows\"><gps port=\"COM5:\" baudrate=\"9600\">1</gps>"
                         "<button action=\"1\">0x83</button><button action=\"2\">0x84</button></device>"
                         "<device name=\"win\"><gps port=\"COM9:\">1</gps><button action=\"7\">0x90</button></device></devices>",
                         two});
    }
    {
        Expected e;
        e.deviceEnds = 1;
        cases.push_back({"the user's folders are kept", in("<folder>\\Card;\\Flash</folder>"), e});
        // The text is split at the semicolon. In the case with pieces the line end after it is
        // dropped and the entity supplies the backslash of the second folder.
        e.folders = {L"\\Card", L"\\Flash"};
        cases.push_back({"folders left open by the installer are replaced", in("<folder>\\Card;\\Flash</folder>"), e, L":na"});
        cases.push_back({"a text in pieces: a line end, an entity", in("<folder>\\Card;\r\n&#x5C;Flash</folder>"), e, L":na"});
        // After the first element the list no longer starts with ":na", yet the second one still
        // replaces it. The permission therefore has to outlast the first replacement.
        e.folders = {L"\\Second"};
        cases.push_back({"a later folder element replaces again", in("<folder>\\Card</folder><folder>\\Second</folder>"), e, L":na"});
    }
    {
        Expected e;
        // For a dll element the first attribute decides: func gives the function name with leading
        // blanks removed, c="1" asks for a copy and c="0" does not. With map in first place the
        // c="1" behind it is not considered.
        e.deviceEnds = 1, e.cap = 3, e.minimum = 5, e.reg = 12, e.regValue = 0xff, e.function = L"SetLevel";
        e.drivers = {L"\\Windows\\bl.dll"};
        cases.push_back({"backlight", in("<lcd cap=\"3\"><min>5</min><io r=\"12\">0xff</io><dll func=\"x\">  SetLevel</dll>"
                                         "<dll c=\"1\">\\Windows\\bl.dll</dll><dll c=\"0\">\\Windows\\no.dll</dll>"
                                         "<dll map=\"1\" c=\"1\">\\Windows\\map.dll</dll></lcd>"),
                         e});
        Expected outside;
        outside.deviceEnds = 1;
        cases.push_back({"min, io and dll count inside lcd only", in("<min>5</min><io r=\"12\">7</io><dll c=\"1\">a.dll</dll>"), outside});
    }
    {
        Expected e;
        // The unclosed element makes the parse fail before the device is closed. Port and button
        // are already taken, but no device end is reported, so deviceEnds stays 0.
        e.port = L"COM5:", e.buttons = {{5, 1}}, e.wellFormed = false;
        cases.push_back({"malformed XML keeps what was taken before the error",
                         "<devices><device name=\"Windows\"><gps port=\"COM5:\">1</gps><button action=\"1\">5</button>"
                         "<oops></devices><device name=\"Windows\"><gps port=\"COM8:\"/></device>",
                         e});
    }

    for (const Case &c : cases) {
        // Called by hand because GoogleTest runs it once per test and not once per case. It does
        // not touch state or the recorded hooks, so those are renewed separately below.
        SetUp();
        state = DeviceProfileState();
        hooks = RecordingHooks();
        // The fresh hooks object has lost the pointer that SetUp had set.
        hooks.config = &config;
        config.folders[0] = c.firstFolder;
        // Has to follow SetUp, which destroys the application state. The other bits are there to
        // prove that the parse changes nothing but the reconnection flag.
        GetAppState().viewFlags = opt::kViewAutoReconnect | 0x65800;
        const bool ok = Parse(c.xml);
        const AppState &app = GetAppState();
        std::vector<std::wstring> folders = Folders(config);
        EXPECT_EQ(ok, c.want.wellFormed) << c.name;
        EXPECT_EQ(config.comPort, c.want.port) << c.name;
        EXPECT_EQ(config.baudRate, c.want.baud) << c.name;
        EXPECT_EQ((app.viewFlags & opt::kViewAutoReconnect) != 0, c.want.reconnect) << c.name;
        EXPECT_EQ(app.viewFlags & ~opt::kViewAutoReconnect, 0x65800u) << c.name;
        EXPECT_EQ(Buttons(app), c.want.buttons) << c.name;
        EXPECT_EQ(folders, c.want.folders) << c.name;
        EXPECT_EQ(app.backlightCapability, c.want.cap) << c.name;
        EXPECT_EQ(app.backlightMinimum, c.want.minimum) << c.name;
        EXPECT_EQ(app.backlightRegister, c.want.reg) << c.name;
        EXPECT_EQ(app.backlightRegisterValue, c.want.regValue) << c.name;
        EXPECT_EQ(app.backlightFunction, c.want.function) << c.name;
        EXPECT_EQ(hooks.drivers, c.want.drivers) << c.name;
        EXPECT_EQ(hooks.portsAtEnd.size(), c.want.deviceEnds) << c.name;
    }
}

TEST_F(Profile, EachMatchingDeviceStoresWhatItSetAtItsEnd)
{
    ASSERT_TRUE(Parse("<devices><device name=\"Windows\"><gps port=\"COM5:\"/><button action=\"1\">1</button>"
                      "<button action=\"1\">2</button></device><device name=\"Windows\"><gps port=\"COM3:\"/>"
                      "<button action=\"1\">3</button></device></devices>"));
    EXPECT_EQ(hooks.portsAtEnd, (std::vector<std::wstring>{L"COM5:", L"COM3:"}));
    // The first device ends with two buttons. The second starts its own list, so it ends with one
    // and not three.
    EXPECT_EQ(hooks.buttonCountsAtEnd, (std::vector<uint32_t>{2, 1}));
}

TEST_F(Profile, NumberTexts)
{
    struct Case {
        const wchar_t *text;
        bool parses;
        // Digits are read up to the first character that does not fit, so "12ab" gives 12. At
        // least one digit is required, which "0x" lacks, and a value above 32 bits is refused and
        // not clamped: 4294967296 is one too many.
        uint32_t value;
    } cases[] = {
        {L"131", true, 131},         {L"0x83", true, 0x83},      {L"0X83", true, 0x83},
        {L"12ab", true, 12},         {L"0xffffffff", true, 0xffffffffu}, {L"4294967296", false, 0},
        {L"0x", false, 0},           {L"", false, 0},            {L"x1", false, 0},
        {L"0x1FFFFFFFF", false, 0},
    };
    for (const Case &c : cases) {
        uint32_t v = 7;
        EXPECT_EQ(ParseProfileNumber(c.text, v), c.parses) << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(v, c.parses ? c.value : 7u) << "a text that does not parse leaves the value";
    }
    int32_t d = 7;
    EXPECT_TRUE(ParseProfileDecimal(L"-1", d));
    EXPECT_EQ(d, -1);
    EXPECT_TRUE(ParseProfileDecimal(L"-2147483648", d));
    EXPECT_EQ(d, INT32_MIN);
    EXPECT_FALSE(ParseProfileDecimal(L"2147483648", d));
    EXPECT_FALSE(ParseProfileDecimal(L"-", d));
    // Both refused texts left the earlier result in place.
    EXPECT_EQ(d, INT32_MIN);
}

TEST_F(Profile, AProfileFileAppliesAndIsStoredAtTheDevicesEnd)
{
    WriteText(config.moduleDirectory + L"devcfg.xml",
              "<?xml version=\"1.0\"?>\r\n<devices>\r\n\t<device name=\"Windows\">\r\n"
              "\t\t<gps port=\"COM5:\" baudrate=\"9600\">1</gps>\r\n\t</device>\r\n</devices>\r\n");
    // Reconnection is off here, so the flag found in the stored word can only come from the gps
    // text "1".
    GetAppState().viewFlags = 0x65800;
    DeviceProfileState result = LoadDeviceProfile(config, store);

    EXPECT_GT(result.fileSize, 0);
    EXPECT_EQ(config.comPort, L"COM5:");
    EXPECT_EQ(config.baudRate, 9600u);
    EXPECT_EQ(store.texts[L"COM Port"], L"COM5:");
    EXPECT_EQ(store.words[L"Baudrate"], 9600u);
    EXPECT_EQ(store.words[L"cfg4"], 0x65800u | opt::kViewAutoReconnect) << "reconnection is stored with the option words";
    EXPECT_EQ(store.texts[L"Folders"], L"C:\\Own");
    // Guards the iterator range below. Only the first four writes are held to an order; more may
    // follow them.
    ASSERT_GE(store.writes.size(), 4u);
    EXPECT_EQ(std::vector<std::wstring>(store.writes.begin(), store.writes.begin() + 4),
              (std::vector<std::wstring>{L"Folders", L"COM Port", L"Baudrate", L"GPSSyncTime"}));
}

TEST_F(Profile, ThisdevIsPreferredToDevcfg)
{
    const std::string thisdev = "<devices><device name=\"Windows\"><gps port=\"COM4:\"/></device></devices>\r\n";
    WriteText(config.moduleDirectory + L"devcfg.xml", "<devices><device name=\"Windows\"><gps port=\"COM5:\"/></device></devices>");
    WriteText(config.moduleDirectory + L"thisdev.xml", thisdev);
    DeviceProfileState result = LoadDeviceProfile(config, store);
    EXPECT_EQ(config.comPort, L"COM4:");
    // The two files differ by the line end of thisdev.xml, two bytes, so the size also tells which
    // one was read.
    EXPECT_EQ(result.fileSize, static_cast<int64_t>(thisdev.size()));
}

TEST_F(Profile, HugeAndBinaryFilesAreReadWithoutHarm)
{
    // 20 MB: the settings come after many 128 KiB chunks, and the folder text is huge too.
    std::string big = "<devices><device name=\"Windows\"><folder>";
    // 4 MiB in a single text element, far more than one read, so the folder text arrives in many
    // pieces and has to be cut while it is gathered.
    big.append(4u << 20, 'F');
    big += "</folder>";
    while (big.size() < (20u << 20))
        big += "<pad a=\"0123456789\">text</pad>\r\n";
    big += "<gps port=\"COM5:\" baudrate=\"9600\">1</gps><button action=\"2\">0x84</button></device></devices>";
    // Lets the profile replace the folder list; otherwise the huge folder would be ignored and its
    // limit not tested.
    config.folders[0] = L":na";
    WriteText(config.moduleDirectory + L"devcfg.xml", big);
    DeviceProfileState result = LoadDeviceProfile(config, store);
    EXPECT_EQ(result.fileSize, static_cast<int64_t>(big.size()));
    EXPECT_EQ(config.comPort, L"COM5:");
    EXPECT_EQ(Buttons(GetAppState()), (std::vector<std::pair<int, int>>{{0x84, 2}}));
    ASSERT_EQ(config.folderCount, 1);
    EXPECT_EQ(config.folders[0].size(), 127u) << "a folder keeps 127 characters";

    // Every byte value, repeated: Expat stops at once, nothing is taken.
    SetUp();
    // SetUp does not clear the store, and the writes of the first load would make the last check
    // fail.
    store = MemoryStore();
    std::string binary;
    for (int i = 0; i < (1 << 20); ++i)
        binary.push_back(static_cast<char>((i * 131 + (i >> 8)) & 0xff));
    WriteText(config.moduleDirectory + L"devcfg.xml", binary);
    result = LoadDeviceProfile(config, store);
    EXPECT_EQ(result.fileSize, 1 << 20);
    EXPECT_EQ(config.comPort, L"COM6:");
    EXPECT_TRUE(store.writes.empty());
}

TEST_F(Profile, DriverCopiesStayInTheModuleDirectory)
{
    // The target is the module directory plus the last part of the path. Refused are paths with a
    // ".." part, an empty last part, a drive without a slash, a stream name or a wildcard.
    struct Case {
        const wchar_t *path;
        const wchar_t *target;  // below the module directory; null when refused
    } cases[] = {
        {L"\\Windows\\bl.dll", L"bl.dll"},
        {L"C:/drivers/bl.dll", L"bl.dll"},
        {L"bl.dll", L"bl.dll"},
        {L"..\\bl.dll", nullptr},
        {L"\\Windows\\..\\..\\bl.dll", nullptr},
        {L"\\Windows\\..", nullptr},
        {L"\\Windows\\", nullptr},
        {L"C:bl.dll", nullptr},
        {L"\\Windows\\bl.dll:stream", nullptr},
        {L"\\Windows\\b*.dll", nullptr},
        {L"", nullptr},
    };
    for (const Case &c : cases) {
        // A refusal is reported as an empty string, so nothing may be copied when the result is
        // empty.
        std::wstring want = c.target ? L"C:\\Prog\\" + std::wstring(c.target) : std::wstring();
        EXPECT_EQ(DriverCopyTarget(L"C:\\Prog\\", c.path), want) << testing::PrintToString(std::wstring(c.path));
    }
    EXPECT_EQ(DriverCopyTarget(L"", L"\\Windows\\bl.dll"), L"") << "never into the working folder";

    // Through a profile file: the new copy is made, an existing one is kept.
    TempFolder drivers;
    WriteText(drivers.File(L"bl.dll"), "driver");
    WriteText(drivers.File(L"kept.dll"), "new");
    WriteText(config.moduleDirectory + L"kept.dll", "old");
    std::string narrow;
    // The profile is written as bytes, so the path is narrowed character by character, which keeps
    // it intact as long as it is ASCII.
    for (wchar_t ch : drivers.Path())
        narrow.push_back(static_cast<char>(ch));
    WriteText(config.moduleDirectory + L"devcfg.xml",
              "<devices><device name=\"Windows\"><lcd><dll c=\"1\">" + narrow + "\\bl.dll</dll><dll c=\"1\">" + narrow +
                  "\\kept.dll</dll><dll c=\"1\">" + narrow + "\\..\\up.dll</dll></lcd></device></devices>");
    // This route does not use the recording hooks, so files are really copied into the module
    // directory.
    LoadDeviceProfile(config, store);
    EXPECT_EQ(ReadBytes(config.moduleDirectory + L"bl.dll").size(), 6u);
    EXPECT_EQ(ReadBytes(config.moduleDirectory + L"kept.dll").size(), 3u);
    EXPECT_FALSE(FileExists(config.moduleDirectory + L"up.dll"));
}

}  // namespace
