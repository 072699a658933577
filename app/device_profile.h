// The device profile: an XML document that tells, per device model, the GPS port, its baud
// rate and reconnection mode, the hardware buttons, the data folders and the backlight.
// Only a `device` whose name begins the current device name takes effect. This part reads
// the XML into the program-wide records; it touches no file (device_profile_load.h does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/app_state.h"
#include "tours/xml_parser.h"

// The built-in profile of the handheld edition, read before any profile file. Its text ends
// with a stray closing tag, so its parse stops with an error after everything is taken.
constexpr size_t kBuiltInProfileBytes = 403;
extern const char kBuiltInProfile[kBuiltInProfileBytes + 1];

struct DeviceProfileState {
    bool inDevice = false;  // inside a device whose name matches
    bool inFolder = false;
    bool inButton = false;
    bool inLcd = false;
    bool inGps = false;
    bool inMin = false;
    bool inIo = false;
    bool inDllFunc = false;
    bool inDllCopy = false;
    bool inDllMap = false;
    bool foldersReplaced = false;  // a folder element of this load replaced the list
    int64_t fileSize = -1;         // of the profile file; -1 when none was opened
};

// What the reader cannot do itself.
class DeviceProfileHooks {
public:
    virtual ~DeviceProfileHooks() = default;
    // The end of a matching device: store what it set.
    virtual void DeviceEnd() = 0;
    // A backlight driver named by a `dll c="1"` element.
    virtual void CopyDriver(std::wstring_view path) = 0;
};

// One parse of one document into `config` and `app`; the state is shared by the parses of
// one load.
class DeviceProfileReader {
public:
    DeviceProfileReader(DeviceProfileState &state, AppConfig &config, AppState &app, DeviceProfileHooks &hooks);
    bool Valid() const { return static_cast<bool>(parser_); }

    // As XmlParser: false once the document turned out malformed.
    void *Buffer(int bytes) { return parser_.Buffer(bytes); }
    bool Parse(int bytes, bool final) { return parser_.Parse(bytes, final); }
    bool Feed(const void *data, size_t bytes, bool final) { return parser_.Feed(data, bytes, final); }
    XmlParseError Error() const { return parser_.Error(); }

    // Expat's handlers.
    void Start(std::wstring_view name, const XML_Char **attributes);
    void End(std::wstring_view name);
    void Text(std::wstring_view text);

private:
    DeviceProfileState &state_;
    AppConfig &config_;
    AppState &app_;
    DeviceProfileHooks &hooks_;
    std::wstring text_;  // of the element being read
    XmlParser parser_;
};

// Number texts of the profile: leading digits only, "0x" (or "0X") makes the hexadecimal
// ones hexadecimal; no digit or a value beyond 32 bits gives false and leaves `out`.
bool ParseProfileDecimal(std::wstring_view text, int32_t &out);
bool ParseProfileNumber(std::wstring_view text, uint32_t &out);
// Whether `deviceName` begins with `pattern`, ASCII letters in any case.
bool DeviceNameMatches(std::wstring_view deviceName, std::wstring_view pattern);
