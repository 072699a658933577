/*
 * Appends receiver lines to a log file and plays such a log back through a port object. One
 * program-wide recorder holds the open file, and its mutex covers starting, stopping and every
 * write. A replay loads the whole file first, then each Read hands out the pieces that are due on
 * a virtual clock driven by the shared pace. Paths that played out are remembered, so opening one
 * again gives a silent port until ReplayAgain clears the list.
 */
#include "gps/nmea_log_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// `m` guards `file` and `started`; `active` is atomic so that a line can be turned away without
// taking the lock.
struct Recorder {
    std::mutex m;
    HANDLE file = INVALID_HANDLE_VALUE;
    ULONGLONG started = 0;
    std::atomic<bool> active{false};

    ~Recorder() { Close(); }
    // Callers hold `m`, apart from the destructor. Closing twice is harmless because the handle is
    // reset.
    void Close()
    {
        active = false;
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        file = INVALID_HANDLE_VALUE;
    }
};

Recorder &TheRecorder()
{
    static Recorder recorder;
    return recorder;
}

std::atomic<uint32_t> &Pace()
{
    static std::atomic<uint32_t> pace{1};
    return pace;
}

std::atomic<uint32_t> &Finishes()
{
    static std::atomic<uint32_t> count{0};
    return count;
}

// A short write counts as a failure, even when WriteFile itself reports success.
bool WriteAll(HANDLE file, const std::string &bytes)
{
    DWORD put = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
}

struct EndedReplays {
    std::mutex m;
    std::vector<std::wstring> paths;
};

EndedReplays &Ended()
{
    static EndedReplays ended;
    return ended;
}

// Compares the exact text, so another spelling of the same path counts as a different log.
bool HasEnded(const std::wstring &path)
{
    EndedReplays &e = Ended();
    std::lock_guard<std::mutex> g(e.m);
    return std::find(e.paths.begin(), e.paths.end(), path) != e.paths.end();
}

// 512 MiB, which also fits the DWORD length of the single ReadFile call below.
constexpr LONGLONG kLargestLog = 512ll << 20;

}  // namespace

std::wstring StartNmeaLog(const std::wstring &folder)
{
    Recorder &r = TheRecorder();
    std::lock_guard<std::mutex> g(r.m);
    // Comes before the folder check, so an empty folder still ends the running log.
    r.Close();
    if (folder.empty())
        return {};
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    std::wstring path = folder;
    if (path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    // Never over an existing log (one started in the same second, or the log being replayed):
    // a name of its own, "-2", "-3" … before the extension.
    const std::wstring name = NmeaLogFileName(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    const std::wstring folderPath = path;
    HANDLE file = INVALID_HANDLE_VALUE;
    // CREATE_NEW refuses a taken name, and the loop then tries the next:
    // "nmea-20260318-120000.log", then "nmea-20260318-120000-2.log", up to "-99". Any other error
    // ends the loop, since a new name would not cure it.
    for (int n = 1; n <= 99 && file == INVALID_HANDLE_VALUE; ++n) {
        const size_t dot = name.rfind(L'.');
        path = folderPath + (n == 1 ? name : name.substr(0, dot) + L"-" + std::to_wstring(n) + name.substr(dot));
        file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE)
        return {};
    char start[32];
    snprintf(start, sizeof start, "%04d-%02d-%02d %02d:%02d:%02d", now.wYear, now.wMonth, now.wDay, now.wHour,
             now.wMinute, now.wSecond);
    // A log without its header would be read back as a plain capture, so the file is removed.
    if (!WriteAll(file, NmeaLogHeaderLine(start))) {
        CloseHandle(file);
        DeleteFileW(path.c_str());
        return {};
    }
    r.file = file;
    r.started = GetTickCount64();
    r.active = true;
    return path;
}

void StopNmeaLog()
{
    Recorder &r = TheRecorder();
    std::lock_guard<std::mutex> g(r.m);
    r.Close();
}

bool NmeaLogRecording()
{
    return TheRecorder().active;
}

void RecordNmeaLine(const char *text, uint32_t length)
{
    Recorder &r = TheRecorder();
    if (!r.active)
        return;
    // The tick is read under this lock, so lines from several threads are written with times that
    // never run backwards. The file is checked again because the log may have closed since the
    // test of `active`.
    std::lock_guard<std::mutex> g(r.m);
    if (r.file == INVALID_HANDLE_VALUE)
        return;
    // A full disk ends the log rather than leave it with holes.
    if (!WriteAll(r.file, NmeaLogLine(GetTickCount64() - r.started, std::string_view(text, length))))
        r.Close();
}

void SetReplayPace(uint32_t pace)
{
    // A pace of 0 would freeze the virtual clock and the replay would never end.
    Pace() = std::max<uint32_t>(1, pace);
}

uint32_t ReplayPace()
{
    return Pace();
}

LogReplayPort::LogReplayPort(std::vector<LoggedPiece> pieces, Clock clock, std::wstring path)
    : pieces_(std::move(pieces)),
      clock_(clock ? std::move(clock) : Clock([] { return GetTickCount64(); })),
      path_(std::move(path))
{
}

// Never waits: when nothing is due it returns true with `got` at 0.
bool LogReplayPort::Read(uint8_t *buffer, uint32_t size, uint32_t &got)
{
    got = 0;
    const uint64_t now = clock_();
    // The clock starts at the first Read, so time spent before it does not release a burst of
    // pieces.
    if (!started_) {
        started_ = true;
        lastTick_ = now;
    }
    // Only the time since the last call is scaled: 250 ms at pace 4 adds 1000. A new pace
    // therefore leaves the time already played untouched.
    virtualTime_ += (now - lastTick_) * ReplayPace();
    lastTick_ = now;
    // A piece larger than the room left is split: 70 bytes into a 64-byte buffer give 64 now and 6
    // on the next call, with `offset_` keeping the place.
    while (got < size && next_ < pieces_.size() && pieces_[next_].at <= virtualTime_) {
        const std::string &bytes = pieces_[next_].bytes;
        const size_t n = std::min<size_t>(size - got, bytes.size() - offset_);
        std::memcpy(buffer + got, bytes.data() + offset_, n);
        got += static_cast<uint32_t>(n);
        offset_ += n;
        if (offset_ == bytes.size()) {
            ++next_;
            offset_ = 0;
        }
    }
    // The end is declared by the first empty read after the last bytes, so they have been handed
    // out before `finished_` is set.
    if (got == 0 && next_ == pieces_.size() && !finished_) {
        finished_ = true;
        if (!path_.empty()) {
            EndedReplays &e = Ended();
            std::lock_guard<std::mutex> g(e.m);
            e.paths.push_back(path_);
        }
        ++Finishes();
    }
    return true;
}

std::unique_ptr<ReceiverPort> OpenLogReplay(const std::wstring &path)
{
    // Sharing for writing lets a log be opened while the recorder still has it open.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    LARGE_INTEGER size = {};
    std::string bytes;
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart <= kLargestLog;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD got = 0;
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) && got == bytes.size();
    }
    CloseHandle(file);
    if (!ok)
        return nullptr;
    std::vector<LoggedPiece> pieces = ParseNmeaLog(bytes);
    if (pieces.empty())
        return nullptr;
    // Cleared only after the parse check, so an ended log still yields a port, silent from the
    // start, rather than null.
    if (HasEnded(path))
        pieces.clear();
    return std::make_unique<LogReplayPort>(std::move(pieces), LogReplayPort::Clock(), path);
}

void ReplayAgain()
{
    EndedReplays &e = Ended();
    std::lock_guard<std::mutex> g(e.m);
    e.paths.clear();
}

uint32_t FinishedReplays()
{
    return Finishes();
}
