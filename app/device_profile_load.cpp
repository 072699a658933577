/*
 * Runs two profiles over the same configuration at start-up: first the built-in text, then a file,
 * whose values win because they come second. Both parses share one state and one set of hooks. The
 * hooks are called from inside a parse: a matching device is stored as soon as it ends, and a
 * named driver is copied into the module directory if its name passes the checks of
 * DriverCopyTarget.
 */
#include "app/device_profile_load.h"

#include <windows.h>

namespace {

constexpr DWORD kChunkBytes = 128 * 1024;

class StartupHooks : public DeviceProfileHooks {
public:
    StartupHooks(AppConfig &config, SettingsStore &store) : config_(config), store_(store) {}

    void DeviceEnd() override
    {
        SaveFolders(config_, store_);
        SavePort(config_, store_);
        SaveAll(config_, store_);
    }

    void CopyDriver(std::wstring_view path) override
    {
        // An empty target means the name was refused, and nothing is copied.
        std::wstring target = DriverCopyTarget(config_.moduleDirectory, path);
        if (!target.empty())
            CopyFileW(std::wstring(path).c_str(), target.c_str(), TRUE);  // an existing copy is kept
    }

private:
    AppConfig &config_;
    SettingsStore &store_;
};

class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle()
    {
        if (h_ != INVALID_HANDLE_VALUE)
            CloseHandle(h_);
    }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

void ReadProfileFile(const std::wstring &path, DeviceProfileState &state, AppConfig &config, DeviceProfileHooks &hooks)
{
    // Opened without sharing, so the open also fails while another process has the file open; the
    // profile is then skipped and fileSize keeps its -1.
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE)
        return;
    LARGE_INTEGER size{};
    if (GetFileSizeEx(file.get(), &size))
        state.fileSize = size.QuadPart;
    DeviceProfileReader reader(state, config, GetAppState(), hooks);
    // A successful read of 0 bytes marks the end of the file. That round still calls Parse, with
    // final set, so the parser learns that the document is over. A failed read leaves without it.
    for (;;) {
        void *buffer = reader.Buffer(static_cast<int>(kChunkBytes));
        DWORD got = 0;
        if (!buffer || !ReadFile(file.get(), buffer, kChunkBytes, &got, nullptr))
            return;
        if (!reader.Parse(static_cast<int>(got), got == 0) || got == 0)
            return;
    }
}

bool IsPathSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

}  // namespace

std::wstring DriverCopyTarget(const std::wstring &moduleDirectory, std::wstring_view driverPath)
{
    if (moduleDirectory.empty())
        return {};
    // No step upwards anywhere in the path, so the name below is the file's own.
    size_t start = 0;
    // Runs up to and including the size, so the part after the last separator is tested too. In
    // "a\..\b" the second part is ".." and the path is refused.
    while (start <= driverPath.size()) {
        size_t end = start;
        while (end < driverPath.size() && !IsPathSeparator(driverPath[end]))
            ++end;
        if (driverPath.substr(start, end - start) == L"..")
            return {};
        start = end + 1;
    }
    size_t slash = driverPath.find_last_of(L"\\/");
    std::wstring_view name = slash == std::wstring_view::npos ? driverPath : driverPath.substr(slash + 1);
    // The colon test catches "C:x.dll", which has no separator and would otherwise count as a
    // plain file name.
    if (name.empty() || name == L"." || name.find(L':') != std::wstring_view::npos)
        return {};
    for (wchar_t c : name)
        if (c < 32 || c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' || c == L'|')
            return {};
    // Joined without a separator: the module directory must already end with its backslash, as
    // ModuleDirectoryOf leaves it.
    return moduleDirectory + std::wstring(name);
}

DeviceProfileState LoadDeviceProfile(AppConfig &config, SettingsStore &store)
{
    DeviceProfileState state;
    StartupHooks hooks(config, store);
    std::wstring path = config.moduleDirectory + L"thisdev.xml";
    // The second name is tried only when the first file is absent, not when it fails to open or
    // parse.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        path = config.moduleDirectory + L"devcfg.xml";

    {
        DeviceProfileReader builtIn(state, config, GetAppState(), hooks);
        // The result is not looked at, since the text's stray closing tag makes the parse end in
        // an error.
        builtIn.Feed(kBuiltInProfile, kBuiltInProfileBytes, false);
    }
    ReadProfileFile(path, state, config, hooks);
    return state;
}
