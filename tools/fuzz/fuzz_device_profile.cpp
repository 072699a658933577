// Profiles of any bytes through the device profile reader, for a desktop and a handheld
// device name: whatever the document, the records stay within their bounds.
// fuzz-sources: tools/fuzz/wchar16.cpp tours/xml_parser.cpp app/device_profile.cpp base/settings_values.cpp
// fuzz-flags: -fshort-wchar
// fuzz-unreached: swprintf towupper
// fuzz-expat
#include <cstdint>
#include <string_view>

#include "app/device_profile.h"
#include "fuzz_check.h"
#include "wchar16.h"

namespace {

struct CountingHooks : DeviceProfileHooks {
    int deviceEnds = 0;
    void DeviceEnd() override { ++deviceEnds; }
    void CopyDriver(std::wstring_view path) override { FUZZ_CHECK(!path.empty() && path.size() <= 4096); }
};

size_t Occurrences(std::string_view bytes, std::string_view word)
{
    size_t n = 0;
    for (size_t at = bytes.find(word); at != std::string_view::npos; at = bytes.find(word, at + 1))
        ++n;
    return n;
}

void Read(std::string_view bytes, const wchar_t *deviceName)
{
    AppConfig config;
    config.deviceName = deviceName;
    config.folders[0] = L":na";
    config.folderCount = 1;
    AppState app;
    DeviceProfileState state;
    CountingHooks hooks;
    {
        DeviceProfileReader reader(state, config, app, hooks);
        FUZZ_CHECK(reader.Valid());
        reader.Feed(kBuiltInProfile, kBuiltInProfileBytes, false);
    }
    DeviceProfileReader reader(state, config, app, hooks);
    FUZZ_CHECK(reader.Valid());
    reader.Feed(bytes.data(), bytes.size(), true);

    FUZZ_CHECK(app.deviceButtonCount <= 16);
    FUZZ_CHECK(config.folderCount >= 0 && config.folderCount <= kMaxFolders);
    for (int i = 0; i < config.folderCount; ++i)
        FUZZ_CHECK(!config.folders[i].empty() && config.folders[i].size() <= 127);
    FUZZ_CHECK(!config.comPort.empty() && config.comPort.size() <= 15);
    FUZZ_CHECK(config.baudRate > 0);
    FUZZ_CHECK(app.backlightFunction.size() <= 259);
    FUZZ_CHECK((app.viewFlags & ~opt::kViewAutoReconnect) == 0);
    // One end per matching device: the built-in one on the handheld, and at most one per
    // device element of the input (the input's may be written in any case, or be entities).
    FUZZ_CHECK(hooks.deviceEnds <= 1 + static_cast<int>(bytes.size() / 8));
    if (Occurrences(bytes, "<") == 0)
        FUZZ_CHECK(hooks.deviceEnds <= 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FUZZ_CHECK(Wchar16Active());
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    Read(bytes, L"Windows PC");
    Read(bytes, L"N_HH_OSTREL");
    return 0;
}
