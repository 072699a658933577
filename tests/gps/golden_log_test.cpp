// Receiver logs of tests/data/nmea through the line framer and the parsers, each against its
// expected summary (worked out by hand, see the folder's README).
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gps/gps_messages.h"
#include "gps/gps_receiver.h"
#include "gps/line_framer.h"
#include "gps/nmea_log_file.h"
#include "nmea_test_support.h"

namespace {

// HALVERN_SOURCE names the root of the source tree. When it is unset, the tests must be started
// from that root, since the path then begins with ".". The result ends in a slash, so callers
// append a bare file name.
std::string LogFolder()
{
    const char *root = std::getenv("HALVERN_SOURCE");
    std::string path = root ? root : ".";
    // Under Wine a Unix path is reached through drive Z:.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    return path + "/tests/data/nmea/";
}

// Binary mode keeps carriage returns and noise bytes as they were received. A file that can't be
// opened gives an empty string, not an error, so callers check for emptiness where it matters.
std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> SummaryNames()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((LogFolder() + "*.expected").c_str(), &found);
    // FindFirstFileA reports failure as INVALID_HANDLE_VALUE, not as null. With no match the list
    // stays empty, and there is no handle to close.
    if (h != INVALID_HANDLE_VALUE) {
        do
            names.push_back(found.cFileName);
        while (FindNextFileA(h, &found));
        FindClose(h);
    }
    // The search returns names in whatever order the file system keeps, so sorting gives the tests
    // the same order on each machine.
    std::sort(names.begin(), names.end());
    return names;
}

// Splits each line at its first ": ", so a value may itself contain one. Lines without it are
// skipped, and a repeated key keeps its last value. Only the line feed is taken off, so a summary
// saved with CR LF would give "on\r", which does not equal "on".
std::map<std::string, std::string> ReadSummary(const std::string &name)
{
    std::map<std::string, std::string> keys;
    std::istringstream in(ReadFile(LogFolder() + name));
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(": ");
        if (colon != std::string::npos)
            keys[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return keys;
}

// Hands the log out in uneven pieces, as a port does.
class LogSource : public ByteSource {
public:
    explicit LogSource(std::string bytes) : bytes_(std::move(bytes)) {}
    bool Read(uint8_t *buffer, uint32_t size, uint32_t &got) override
    {
        // The wanted sizes run 1, 8, 2, 9, 3, 10 and so on. As 7 and 13 share no factor, 13 calls
        // in a row go through each size from 1 to 13 once, so sentences get cut at many different
        // places.
        const size_t piece = 1 + (calls_++ * 7) % 13;
        // The piece is also held to the caller's buffer and to what is left of the log. Once all
        // is handed out, got is 0 and the call still succeeds, like a port gone silent; Replay
        // ends on that.
        got = static_cast<uint32_t>(std::min<size_t>({size, piece, bytes_.size() - at_}));
        std::copy_n(bytes_.data() + at_, got, buffer);
        at_ += got;
        return true;
    }

private:
    std::string bytes_;
    size_t at_ = 0;
    size_t calls_ = 0;
};

struct Outcome {
    int fixes = 0;
    int rejected = 0;
    GpsFix fix;
};

// What the reader does with the bytes: bursts into the ring, then every complete line to
// the parsers.
Outcome Replay(const std::string &bytes, bool combined)
{
    NmeaSettings settings;
    settings.combinedGnss = combined;
    ParserFixture p(settings);
    LogSource source(bytes);
    // The ring outlives the single burst, so a sentence cut between two pieces is completed by a
    // later one.
    ReceiveRing ring;
    NmeaLine line;
    std::atomic<uint32_t> stop{0};
    Outcome out;
    for (;;) {
        uint32_t got = ReadBurst(ring, source, false, stop);
        // All complete lines are taken out before the next burst, which keeps room in the ring and
        // the lines in the order they were received.
        while (ExtractLine(ring, line)) {
            // Rejection is judged on the raw text before parsing, with the same combined setting
            // as the parsers have, so both follow the same rules.
            out.rejected += NmeaLineRejected(line.text, combined);
            NmeaContext ctx{p.receiver, p.program, p.settings, p.sink};
            ParseNmeaLine(line.text, ctx);
        }
        // Tested only after the lines are drained, so anything still complete in the ring is
        // parsed before the loop ends.
        if (got == 0)
            break;
    }
    out.fixes = p.sink.fixes;
    out.fix = p.fix();
    return out;
}

class GoldenLog : public testing::TestWithParam<std::string> {};

TEST_P(GoldenLog, GivesItsSummary)
{
    std::map<std::string, std::string> want = ReadSummary(GetParam());
    // Checked with count, because want["log"] on a missing key would quietly add an empty entry.
    ASSERT_TRUE(want.count("log")) << GetParam();
    std::string log = ReadFile(LogFolder() + want["log"]);
    ASSERT_FALSE(log.empty()) << want["log"];

    // The header names the receiver and its quirk; it is not part of the stream.
    size_t end = log.find('\n');
    ASSERT_NE(end, std::string::npos);
    const std::string header = log.substr(0, end);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(header.rfind("# receiver: ", 0), 0u) << header;
    EXPECT_NE(header.find("; quirk: "), std::string::npos) << header;

    ASSERT_TRUE(want["combined"] == "on" || want["combined"] == "off");
    const Outcome got = Replay(log.substr(end + 1), want["combined"] == "on");
    int used = 0;
    // A slot counts as used only when its state is exactly 5; the summary's "used" is compared
    // with that number.
    for (const GpsChannel &c : got.fix.channels.slots)
        used += c.state == 5;
    const std::map<std::string, long> seen = {
        {"fixes", got.fixes},
        {"rejected", got.rejected},
        {"latitude", got.fix.position.latitude},
        {"longitude", got.fix.position.longitude},
        {"satellites", got.fix.satellites.satellitesInView},
        {"used", used},
        {"hdop", got.fix.satellites.hdop},
    };
    for (const auto &[key, value] : seen) {
        // Without this check a missing key would read as an empty string, which strtol turns into
        // 0, and an expected 0 would seem confirmed.
        ASSERT_TRUE(want.count(key)) << key;
        EXPECT_EQ(value, std::strtol(want[key].c_str(), nullptr, 10)) << key;
    }
}

// The position fixes the receiver posts to its window.
std::atomic<int> g_postedFixes{0};

// Runs on the test's own thread when messages are dispatched there, so the count moves only while
// the test empties its queue.
LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == UM_GPSFIX)
        ++g_postedFixes;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The same log as a port "FILE:<log>": the receiver's own reader thread, framer and parsers.
// (Its rejected count is of checksums only, another measure than the summary's.)
TEST_P(GoldenLog, GivesItsSummaryReplayedAsAPort)
{
    std::map<std::string, std::string> want = ReadSummary(GetParam());
    const std::string path = LogFolder() + want["log"];
    // Widens byte by byte, which is right only for ASCII paths.
    const std::wstring widePath(path.begin(), path.end());

    WNDCLASSW wc = {};
    wc.lpfnWndProc = CountingProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"HalvernGoldenReplay";
    // Registering fails from the second log on because the class already exists. The result is not
    // checked, as CreateWindowW then finds the class registered earlier.
    RegisterClassW(&wc);
    // A message-only window has a queue to post to but is never shown.
    HWND owner = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(owner, nullptr);
    // The counter is shared by all logs of this test, so each run starts it afresh.
    g_postedFixes = 0;

    // At this pace an hour of log, 3,600,000 ms, falls due within 4 ms.
    SetReplayPace(1000000);
    // A log already replayed to its end in this process would otherwise stay at its end and give
    // no bytes.
    ReplayAgain();
    ReceiverSettings settings;
    settings.nmea.combinedGnss = want["combined"] == "on";
    // Taken before Create, because the reader thread may finish the log before the wait below
    // begins. The count covers earlier replays too, so only a change from this value means that
    // this one has ended.
    const uint32_t finishedBefore = FinishedReplays();
    std::shared_ptr<GpsReceiver> r = GpsReceiver::Create(owner, 4800, L"FILE:" + widePath, settings);
    ASSERT_NE(r, nullptr);
    r->WaitForOpenAttempt();
    ASSERT_TRUE(r->PortValid());
    // The port tells its end only on the read after its last bytes, whose lines are parsed
    // by then.
    while (FinishedReplays() == finishedBefore && !r->ThreadEnded())
        Sleep(5);
    GpsFix fix;
    r->CopyFix(fix);
    r->Stop();
    // The pace outlives the receiver, so it is put back to 1 for the tests that follow.
    SetReplayPace(1);
    MSG msg;
    // The posted fixes have waited in the queue until now; g_postedFixes is complete only after
    // this loop. It must run before DestroyWindow, which discards the window's pending messages.
    while (PeekMessageW(&msg, owner, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    DestroyWindow(owner);

    int used = 0;
    for (const GpsChannel &c : fix.channels.slots)
        used += c.state == 5;
    const std::map<std::string, long> seen = {
        {"fixes", g_postedFixes.load()},
        {"latitude", fix.position.latitude},
        {"longitude", fix.position.longitude},
        {"satellites", fix.satellites.satellitesInView},
        {"used", used},
        {"hdop", fix.satellites.hdop},
    };
    for (const auto &[key, value] : seen)
        EXPECT_EQ(value, std::strtol(want[key].c_str(), nullptr, 10)) << key;
}

// Test names may hold only letters, digits and underscores, and must be unique. The part before
// the first dot is used, so "sirf_reply.expected" becomes "sirf_reply"; two summaries differing
// only in replaced characters, such as "a-b" and "a_b", would clash.
INSTANTIATE_TEST_SUITE_P(Logs, GoldenLog, testing::ValuesIn(SummaryNames()), [](const auto &info) {
    std::string name = info.param.substr(0, info.param.find('.'));
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold.
    std::replace_if(name.begin(), name.end(), [](char c) { return !isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

// The suite above runs whatever summaries it finds, so a deleted one would simply drop its tests.
// The shapes listed here must be present; adding further logs needs no change.
TEST(GoldenLogs, EveryShapeIsThere)
{
    const std::vector<std::string> names = SummaryNames();
    for (const char *shape : {"bare_line_feeds", "binary_noise", "gsv_over_12", "combined_gnss", "fix_lost_regained",
                              "sirf_reply"})
        EXPECT_NE(std::find(names.begin(), names.end(), std::string(shape) + ".expected"), names.end()) << shape;
}

}  // namespace
