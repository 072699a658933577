/*
 * Turns expat's callbacks into settings. The plain handlers OnStart, OnEnd and OnText get the
 * reader back from expat's user pointer. Start checks the device name, takes attributes and raises
 * a flag per open element; Text gathers characters while such a flag is up; End converts them and
 * lowers the flag. Outside a matching device no flag goes up, so the same elements pass without
 * effect. The flags live in a state shared by successive parses, and values land directly in the
 * configuration and the application state, so a later document overrides an earlier one.
 */
#include "app/device_profile.h"

#include <initializer_list>
#include <vector>

#include "base/settings_values.h"

// Laid out as the handheld's own file; the closing "xml" tag after the document is part of it.
const char kBuiltInProfile[kBuiltInProfileBytes + 1] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n\r\n"
    "<devices>\r\n"
    "\t<device name=\"N_HH_OSTREL\">\r\n"
    "\t\t<gps port=\"COM2:\" baudrate=\"4800\">1</gps>\r\n\r\n"
    "\t\t<lcd cap=\"-1\">\r\n"
    "\t\t\t<min>30</min>\r\n"
    "\t\t</lcd>\r\n\r\n"
    "\t\t<Buttons>\r\n"
    "\t\t\t<button action=\"1\">0x83</button>\r\n"
    "\t\t\t<button action=\"2\">0x84</button>\r\n"
    "\t\t\t<button action=\"16\">0x85</button>\r\n"
    "\t\t\t<button action=\"14\">0x86</button>\r\n"
    "\t\t</Buttons>\r\n"
    "\t</device>\r\n"
    "</devices>\r\n"
    "</xml>\n";
static_assert(sizeof kBuiltInProfile == kBuiltInProfileBytes + 1, "the built-in profile is 403 bytes");

namespace {

// Taken from the array itself, so the bound follows when the array is resized.
constexpr size_t kMaxButtons = sizeof(AppState::deviceButtons) / sizeof(AppState::deviceButtons[0]);
constexpr size_t kPortChars = 15;           // the port text holds 16 characters with its end
constexpr size_t kFunctionNameChars = 259;  // a bounded copy, whatever the file holds
constexpr size_t kTextChars = 4096;         // of an element's text; the folder list is stored in 4096 bytes

wchar_t FoldAscii(wchar_t c)
{
    // Only A to Z change, independent of the locale; other letters must match exactly.
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool SameName(std::wstring_view a, std::wstring_view b)
{
    // Equal lengths are settled first, which keeps b[i] inside its text in the loop below.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    return true;
}

// The value of the attribute at `index` when it has `name`.
const XML_Char *Attribute(const XML_Char **attributes, int index, std::wstring_view name)
{
    // Expat passes name, value, name, value and then a null. The earlier pairs are checked so that
    // the read below never goes past that null: with no attributes at all, asking for index 1
    // stops here at attributes[0] and attributes[2] is not touched. The position counts as well as
    // the name, so an attribute written in another order is not found.
    for (int i = 0; i < index; ++i)
        if (!attributes[2 * i])
            return nullptr;
    const XML_Char *key = attributes[2 * index];
    return key && SameName(key, name) ? attributes[2 * index + 1] : nullptr;
}

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

int DigitValue(wchar_t c, unsigned base)
{
    // Stays -1 for a character that is no digit, and the test at the end also refuses a digit too
    // large for the base: 'a' gives 10, which counts in base 16 but not in base 10.
    int v = -1;
    if (c >= L'0' && c <= L'9')
        v = c - L'0';
    else if (c >= L'a' && c <= L'f')
        v = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F')
        v = c - L'A' + 10;
    return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

bool ParseDigits(std::wstring_view text, unsigned base, uint64_t limit, uint64_t &out)
{
    // Stops at the first character that is no digit, so "4800 baud" gives 4800. Leading blanks are
    // not skipped and make it fail.
    uint64_t value = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        int d = DigitValue(text[i], base);
        if (d < 0)
            break;
        value = value * base + static_cast<unsigned>(d);
        // Checked after each digit, so the value never exceeds a 32-bit limit before the next
        // multiplication and the 64-bit arithmetic cannot wrap, however long the digit run is.
        if (value > limit)
            return false;
    }
    if (i == 0)
        return false;
    out = value;
    return true;
}

void SetFolders(AppConfig &config, std::wstring_view text)
{
    std::vector<std::wstring> folders = ParseFolderList(text);
    // Slots beyond the new list are emptied, so no entry of the previous list survives behind it.
    for (int i = 0; i < kMaxFolders; ++i)
        config.folders[i] = i < static_cast<int>(folders.size()) ? folders[i] : std::wstring();
    config.folderCount = static_cast<int>(folders.size());
}

bool HoldsText(std::wstring_view name)
{
    // The elements whose text End converts. Start empties the buffer for these, so that characters
    // met earlier in an enclosing element do not run into their value.
    for (std::wstring_view element : {L"gps", L"button", L"folder", L"min", L"io", L"dll"})
        if (SameName(name, element))
            return true;
    return false;
}

void XMLCALL OnStart(void *user, const XML_Char *name, const XML_Char **attributes)
{
    static_cast<DeviceProfileReader *>(user)->Start(name, attributes);
}

void XMLCALL OnEnd(void *user, const XML_Char *name)
{
    static_cast<DeviceProfileReader *>(user)->End(name);
}

void XMLCALL OnText(void *user, const XML_Char *text, int length)
{
    // Expat's text carries no terminator, so the length has to travel with the pointer.
    if (length > 0)
        static_cast<DeviceProfileReader *>(user)->Text(std::wstring_view(text, static_cast<size_t>(length)));
}

}  // namespace

bool ParseProfileDecimal(std::wstring_view text, int32_t &out)
{
    // One sign is taken off before the digits are read. The negative limit is one larger, so
    // "-2147483648" is accepted while "2147483648" is refused.
    bool negative = !text.empty() && text[0] == L'-';
    if (negative || (!text.empty() && text[0] == L'+'))
        text.remove_prefix(1);
    uint64_t value = 0;
    if (!ParseDigits(text, 10, negative ? 0x80000000ull : 0x7FFFFFFFull, value))
        return false;
    // Negated in 64 bits, because 2147483648 has no positive int32_t form.
    out = negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
    return true;
}

bool ParseProfileNumber(std::wstring_view text, uint32_t &out)
{
    uint64_t value = 0;
    // The prefix is removed before the digits are read: "0x83" becomes "83" in base 16, which is
    // 131. A bare "0x" leaves no digit and fails, and so does any sign.
    bool hex = text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X');
    if (!ParseDigits(hex ? text.substr(2) : text, hex ? 16 : 10, 0xFFFFFFFFull, value))
        return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool DeviceNameMatches(std::wstring_view deviceName, std::wstring_view pattern)
{
    // The length test comes first because the name is cut to the pattern's length. An empty
    // pattern matches every device name.
    return deviceName.size() >= pattern.size() && SameName(deviceName.substr(0, pattern.size()), pattern);
}

DeviceProfileReader::DeviceProfileReader(DeviceProfileState &state, AppConfig &config, AppState &app,
                                         DeviceProfileHooks &hooks)
    : state_(state), config_(config), app_(app), hooks_(hooks)
{
    // The parser keeps this object's address for its callbacks, so the reader must stay where it
    // was built for as long as it parses.
    parser_.Create(this, OnStart, OnEnd, OnText);
}

void DeviceProfileReader::Start(std::wstring_view name, const XML_Char **attributes)
{
    if (SameName(name, L"device")) {
        // The name has to be the first attribute; without it the device does not match and its
        // content is passed over.
        const XML_Char *pattern = Attribute(attributes, 0, L"name");
        state_.inDevice = pattern && DeviceNameMatches(config_.deviceName, pattern);
        // Each matching device starts its button list anew. A profile file that matches therefore
        // replaces the buttons of the built-in profile instead of adding to them.
        if (state_.inDevice)
            app_.deviceButtonCount = 0;
        return;
    }
    if (!state_.inDevice)
        return;
    if (HoldsText(name))
        text_.clear();
    int32_t number = 0;
    if (SameName(name, L"gps")) {
        state_.inGps = true;
        // Switched off here and on again in End only for a text beginning with '1', so a gps
        // element with "0" or no text turns reconnection off.
        app_.viewFlags &= ~opt::kViewAutoReconnect;
        if (const XML_Char *port = Attribute(attributes, 0, L"port")) {
            // Only the first word counts, cut to what the port field holds: "COM2: x" gives
            // "COM2:". An empty or blank-led value keeps the configured port.
            std::wstring_view word(port);
            size_t end = 0;
            while (end < word.size() && end < kPortChars && !IsBlank(word[end]))
                ++end;
            if (end > 0)
                config_.comPort.assign(word.substr(0, end));
        }
        // Looked for as the second attribute, after the port. Zero, negative or unreadable rates
        // leave the configured one.
        if (const XML_Char *rate = Attribute(attributes, 1, L"baudrate"))
            if (ParseProfileDecimal(rate, number) && number > 0)
                config_.baudRate = static_cast<uint32_t>(number);
    } else if (SameName(name, L"button")) {
        state_.inButton = true;
        // The slot is filled here but counted only in End, once its key code has been read.
        // Buttons beyond the array are ignored in both places.
        if (app_.deviceButtonCount < kMaxButtons) {
            DeviceButton &button = app_.deviceButtons[app_.deviceButtonCount];
            button = {};
            uint32_t action = 0;
            if (const XML_Char *text = Attribute(attributes, 0, L"action"))
                if (ParseProfileNumber(text, action))
                    button.action = static_cast<uint8_t>(action);
        }
    } else if (SameName(name, L"folder")) {
        state_.inFolder = true;
    } else if (SameName(name, L"lcd")) {
        state_.inLcd = true;
        if (const XML_Char *cap = Attribute(attributes, 0, L"cap"))
            if (ParseProfileDecimal(cap, number))
                app_.backlightCapability = number;
    } else if (!state_.inLcd) {
        // The branches below belong to the backlight and take effect only inside an lcd element.
        return;
    } else if (SameName(name, L"min")) {
        state_.inMin = true;
    } else if (SameName(name, L"io")) {
        state_.inIo = true;
        if (const XML_Char *reg = Attribute(attributes, 0, L"r"))
            if (ParseProfileDecimal(reg, number))
                app_.backlightRegister = number;
    } else if (SameName(name, L"dll")) {
        // Only the first attribute decides what the element's text will mean: a driver to copy, a
        // function name or a map.
        if (!attributes[0])
            return;
        std::wstring_view kind(attributes[0]);
        if (SameName(kind, L"c"))
            state_.inDllCopy = attributes[1][0] == L'1';
        else if (SameName(kind, L"func"))
            state_.inDllFunc = true;
        else if (SameName(kind, L"map"))
            state_.inDllMap = true;
    }
}

void DeviceProfileReader::End(std::wstring_view name)
{
    if (SameName(name, L"device")) {
        if (state_.inDevice) {
            // The device's values are complete at this point, so the hook can store them even if
            // the rest of the document turns out malformed.
            state_.inDevice = false;
            hooks_.DeviceEnd();
        }
        return;
    }
    // The text of an element is taken at its end, whatever chunks and lines it arrived in.
    const std::wstring text = std::move(text_);
    // A moved-from string has no guaranteed content, so it is emptied explicitly before the next
    // element.
    text_.clear();
    int32_t number = 0;
    uint32_t word = 0;
    if (SameName(name, L"button")) {
        // There is no test for a matching device here: the flag is up only if Start saw the
        // element inside one. The same holds for the elements below.
        if (state_.inButton && app_.deviceButtonCount < kMaxButtons) {
            if (ParseProfileNumber(text, word))
                app_.deviceButtons[app_.deviceButtonCount].keyCode = static_cast<uint8_t>(word);
            // Counted even when the key code was unreadable; the slot then keeps the value Start
            // reset it to.
            ++app_.deviceButtonCount;
        }
        state_.inButton = false;
    } else if (SameName(name, L"gps")) {
        if (state_.inGps && !text.empty() && text[0] == L'1')
            app_.viewFlags |= opt::kViewAutoReconnect;
        state_.inGps = false;
    } else if (SameName(name, L"folder")) {
        // The profile's folders stand in for a list the installer left open (":na"); the
        // user's own list is kept.
        if (state_.inFolder && !text.empty() &&
            (state_.foldersReplaced || (config_.folderCount > 0 && config_.folders[0] == L":na"))) {
            SetFolders(config_, text);
            // The first replacement overwrites the ":na" mark, so this flag is what lets later
            // folder elements of the same load through. Each one replaces the whole list, and the
            // last one stands.
            state_.foldersReplaced = true;
        }
        state_.inFolder = false;
    } else if (SameName(name, L"lcd")) {
        state_.inLcd = false;
    } else if (SameName(name, L"min")) {
        if (state_.inMin && ParseProfileDecimal(text, number))
            app_.backlightMinimum = number;
        state_.inMin = false;
    } else if (SameName(name, L"io")) {
        if (state_.inIo && ParseProfileNumber(text, word))
            app_.backlightRegisterValue = word;
        state_.inIo = false;
    } else if (SameName(name, L"dll")) {
        if (state_.inDllFunc) {
            size_t first = 0;
            // If the text is all blanks, first ends at its size, which substr accepts, and the
            // function name becomes empty.
            while (first < text.size() && (text[first] == L' ' || text[first] == L'\t'))
                ++first;
            app_.backlightFunction.assign(text.substr(first, kFunctionNameChars));
        }
        if (state_.inDllCopy && !text.empty())
            hooks_.CopyDriver(text);
        state_.inDllCopy = state_.inDllFunc = state_.inDllMap = false;
    }
}

// Expat may deliver one element's text in several calls, so the pieces are appended and read only
// in End.
void DeviceProfileReader::Text(std::wstring_view text)
{
    // Line ends and indentation between the elements arrive as pieces of their own.
    if (!state_.inDevice || text.empty() || text[0] <= 19)
        return;
    if (!(state_.inGps || state_.inButton || state_.inFolder || state_.inMin || state_.inIo || state_.inDllFunc ||
          state_.inDllCopy))
        return;
    // The size test also keeps the subtraction from wrapping. With 4000 characters held and 200
    // arriving, 96 are taken and the rest is dropped.
    if (text_.size() < kTextChars)
        text_.append(text.substr(0, kTextChars - text_.size()));
}
