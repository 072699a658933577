// NMEA logs: how recorded logs and plain captures are cut and timed, the replay port's pace
// and end, and a recorded log replayed through the framer giving back its lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "gps/line_framer.h"
#include "gps/nmea_log.h"
#include "gps/nmea_log_file.h"
#include "gps/port_name.h"
#include "tests/support/files.h"

namespace {

std::vector<uint64_t> Times(const std::vector<LoggedPiece> &pieces)
{
    std::vector<uint64_t> out;
    for (const LoggedPiece &p : pieces)
        out.push_back(p.at);
    return out;
}

// Compared with the expected stream, this shows whether cutting lost, added or reordered bytes,
// wherever the cuts fall.
std::string Joined(const std::vector<LoggedPiece> &pieces)
{
    std::string out;
    for (const LoggedPiece &p : pieces)
        out += p.bytes;
    return out;
}

// Every byte the port gives until it is silent at its end, the clock moved by `step` ms
// between reads.
std::string Drain(LogReplayPort &port, uint64_t &clock, uint64_t step, int maxReads = 100000)
{
    std::string out;
    // Smaller than a usual sentence, so longer pieces have to come out over several reads.
    uint8_t buffer[16];
    // The limit on reads ends the loop even if the port never finishes, for instance when step is
    // 0 and a later piece is not yet due.
    for (int i = 0; i < maxReads && !port.Finished(); ++i) {
        uint32_t got = 0;
        // EXPECT rather than ASSERT, since ASSERT can only return from a void function.
        EXPECT_TRUE(port.Read(buffer, sizeof buffer, got));
        out.append(reinterpret_cast<char *>(buffer), got);
        // The clock moves after the read, so the first read happens at the caller's own time.
        clock += step;
    }
    return out;
}

// Restores the pace in its destructor, so a failed ASSERT that leaves the test early can't pass a
// changed pace on to later tests.
struct PaceGuard {
    ~PaceGuard() { SetReplayPace(1); }
};

}  // namespace

TEST(NmeaLogParse, RecordedLinesKeepTheirTimesFromTheFirstAndSkipDamage)
{
    const std::string log = std::string(kNmeaLogHeader) + ", started 2027-01-03 12:00:00\r\n"
                            "5000 $GPGGA,1*00\r\n"
                            "5200 $GPRMC,2*00\r\n"
                            "no time here\r\n"
                            "# a remark\r\n"
                            "6100 $GPGSV,3*00\n"
                            "6000 $GPGGA,4*00\r\n"
                            "7000 $GPGGA,last line without end";
    const std::vector<LoggedPiece> pieces = ParseNmeaLog(log);
    // Times count from the first line: 5000 becomes 0, 5200 becomes 200 and 7000 becomes 2000. The
    // line at 6000 comes after one at 6100, so it is held at 1100 and time never runs backwards.
    // The line without a time and the remark give no piece.
    EXPECT_EQ(Times(pieces), (std::vector<uint64_t>{0, 200, 1100, 1100, 2000}));
    // Each recorded line gets a CR LF, whether it ended in a bare line feed or in nothing at all.
    EXPECT_EQ(Joined(pieces), "$GPGGA,1*00\r\n$GPRMC,2*00\r\n$GPGSV,3*00\r\n$GPGGA,4*00\r\n"
                              "$GPGGA,last line without end\r\n");
}

TEST(NmeaLogParse, PlainCapturesRunOneFixCycleASecondByteForByte)
{
    // Unlike a recorded log, a capture has no times, so each new cycle adds 1000 ms. In the first
    // case the sentences before and after the first GGA stay at 0, and the second GGA, though from
    // another talker, starts 1000. In the noise case the second GGA still starts a cycle with two
    // stray bytes before its "$". Line ends are kept, and only the "# receiver" header is dropped.
    struct Case {
        const char *name;
        std::string file;
        std::vector<uint64_t> times;
        std::string stream;
    } cases[] = {
        {"cycles start at each GGA",
         "# receiver: x; quirk: y\n$GPRMC,a\r\n$GPGGA,b\r\n$GPGSV,c\r\n$GNGGA,d\r\n$GPRMC,e\n",
         {0, 0, 0, 1000, 1000}, "$GPRMC,a\r\n$GPGGA,b\r\n$GPGSV,c\r\n$GNGGA,d\r\n$GPRMC,e\n"},
        {"without GGA the first sentence marks the cycle", "$GPRMC,a\r\n$GPGSA,b\r\n$GPRMC,c\r\n",
         {0, 0, 1000}, "$GPRMC,a\r\n$GPGSA,b\r\n$GPRMC,c\r\n"},
        {"noise and a torn end stay as they are", std::string("\x01\xA0\xA2$GPGGA,a\r\n\xFF\xFE$GPGGA,b", 24),
         {0, 1000}, std::string("\x01\xA0\xA2$GPGGA,a\r\n\xFF\xFE$GPGGA,b", 24)},
        {"nothing", "", {}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<LoggedPiece> pieces = ParseNmeaLog(c.file);
        EXPECT_EQ(Times(pieces), c.times);
        EXPECT_EQ(Joined(pieces), c.stream);
    }
}

TEST(NmeaLogNames, FileNameAndReplayPorts)
{
    // Single-digit parts are padded with a zero, which makes names sort by time.
    EXPECT_EQ(NmeaLogFileName(2027, 1, 3, 9, 5, 7), L"nmea-20270103-090507.log");
    // The prefix is matched in either case, and its colon is required: "FILE" alone is no replay
    // port.
    EXPECT_TRUE(IsReplayPortName(L"FILE:C:\\logs\\walk.log"));
    EXPECT_TRUE(IsReplayPortName(L"file:x"));
    EXPECT_FALSE(IsReplayPortName(L"FILE"));
    EXPECT_FALSE(IsReplayPortName(L"COM6:"));
    // This name has 212 characters and must survive whole, since a shortened path would open no
    // log. Other port names are cut to 31 characters, as the 43-character COM name below shows.
    // The path is what follows the five characters of "FILE:".
    const std::wstring longPath = L"FILE:C:\\" + std::wstring(200, L'a') + L".log";
    EXPECT_EQ(BoundedPortName(longPath), longPath);
    EXPECT_EQ(ReplayPathOf(longPath), longPath.substr(5));
    EXPECT_EQ(BoundedPortName(L"COM" + std::wstring(40, L'1')).size(), 31u);
}

TEST(LogReplay, HandsOutPiecesAtTheirPaceThenStaysSilent)
{
    PaceGuard guard;
    // These paces divide 1600 exactly into 1600, 400 and 100 ms, so the step to just before the
    // due time has no rounding in it.
    for (uint32_t pace : {1u, 4u, 16u}) {
        SCOPED_TRACE(pace);
        SetReplayPace(pace);
        uint64_t clock = 1000;
        // The port reads the time through this lambda, which refers to clock, so the test moves
        // time by changing the variable. The clock starts at 1000 to show that pieces are timed
        // from the port's start, not from clock zero.
        LogReplayPort port({{0, "$A\r\n"}, {1600, "$B\r\n"}, {3200, "$C\r\n"}}, [&] { return clock; });
        uint8_t buffer[16];
        uint32_t got = 0;
        ASSERT_TRUE(port.Read(buffer, sizeof buffer, got));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), got), "$A\r\n");
        // Just before the second piece is due nothing comes.
        clock += 1600 / pace - 1;
        ASSERT_TRUE(port.Read(buffer, sizeof buffer, got));
        EXPECT_EQ(got, 0u);
        // Silence between pieces must not be taken for the end, as a piece is still to come.
        EXPECT_FALSE(port.Finished());
        clock += 1;
        ASSERT_TRUE(port.Read(buffer, sizeof buffer, got));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), got), "$B\r\n");
        clock += 1600 / pace;
        // The third piece is due at the first read in Drain; a further read is what lets the port
        // notice its end.
        EXPECT_EQ(Drain(port, clock, 1000), "$C\r\n");
        EXPECT_TRUE(port.Finished());
        // At the end it is a receiver that stopped sending: no error, no bytes, no loop.
        for (int i = 0; i < 3; ++i) {
            clock += 100000;
            ASSERT_TRUE(port.Read(buffer, sizeof buffer, got));
            EXPECT_EQ(got, 0u);
        }
    }
}

TEST(LogReplay, APieceLongerThanAReadComesInParts)
{
    uint64_t clock = 0;
    const std::string line = "$GPGSV,3,1,12,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n";
    // The sentence has 70 bytes and the buffer 16, so it takes at least five reads. The clock
    // stands still meanwhile: the rest of a piece that has begun must not wait for more time.
    LogReplayPort port({{0, line}}, [&] { return clock; });
    EXPECT_EQ(Drain(port, clock, 0), line);
}

TEST(LogReplay, ARecordedLogReplayedGivesBackItsLines)
{
    PaceGuard guard;
    TempFolder folder;
    const std::wstring path = StartNmeaLog(folder.Path());
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(NmeaLogRecording());
    const std::wstring name = path.substr(path.rfind(L'\\') + 1);
    EXPECT_EQ(name.rfind(L"nmea-", 0), 0u) << name.c_str();
    const std::vector<std::string> lines = {
        "$GPGGA,120000,4830.000,N,01218.000,E,1,08,0.9,450.0,M,46.9,M,,*4B",
        "$GPRMC,120000,A,4830.000,N,01218.000,E,1.2,90.0,030127,,,A*66",
        "$GPGSV,1,1,01,01,40,083,46*4C",
        "not even NMEA, but the receiver gave it",
    };
    // The lines are passed without line ends; the log adds its own along with the times.
    for (const std::string &l : lines)
        RecordNmeaLine(l.data(), static_cast<uint32_t>(l.size()));
    // Recording has to stop before the file is read back, and the line offered after it must leave
    // no trace there.
    StopNmeaLog();
    EXPECT_FALSE(NmeaLogRecording());
    RecordNmeaLine("$GPGGA,after", 12);  // not recorded any more

    const TourBytes bytes = ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.rfind(std::string(kNmeaLogHeader), 0), 0u);
    EXPECT_EQ(text.find("after"), std::string::npos);

    // The lines were recorded at real times, so this pace makes them due almost at once.
    SetReplayPace(1000000);
    std::unique_ptr<ReceiverPort> port = OpenLogReplay(path);
    ASSERT_NE(port, nullptr);
    ReceiveRing ring;
    NmeaLine line;
    std::atomic<uint32_t> stop{0};
    std::vector<std::string> back;
    // Finished belongs to the replay port and not to the general interface. The cast relies on
    // OpenLogReplay handing out a LogReplayPort.
    auto *replay = static_cast<LogReplayPort *>(port.get());
    // The limit on rounds turns a replay that never ends into a failed check below instead of an
    // endless loop.
    for (int round = 0; round < 1000 && !replay->Finished(); ++round) {
        ReadBurst(ring, *port, true, stop);
        while (ExtractLine(ring, line))
            back.emplace_back(line.text, line.length);
    }
    EXPECT_TRUE(replay->Finished());
    // The framer takes lines from "$" on: the last one, without a "$", is none of its lines.
    EXPECT_EQ(back, std::vector<std::string>(lines.begin(), lines.begin() + 3));

    // Replayed to its end, the log stays at its end when opened again (a reconnection)...
    std::unique_ptr<ReceiverPort> again = OpenLogReplay(path);
    ASSERT_NE(again, nullptr);
    uint8_t buffer[16];
    uint32_t got = 0;
    EXPECT_TRUE(again->Read(buffer, sizeof buffer, got));
    // A log's first piece is due at time 0, so getting nothing here comes from the remembered end
    // and not from the pace.
    EXPECT_EQ(got, 0u);
    // ... until it is asked for again.
    ReplayAgain();
    again = OpenLogReplay(path);
    EXPECT_TRUE(again->Read(buffer, sizeof buffer, got));
    EXPECT_GT(got, 0u);

    // Failures to open are told by the return value: null for a missing log, an empty path for a
    // folder that does not exist.
    EXPECT_EQ(OpenLogReplay(folder.File(L"missing.log")), nullptr);
    EXPECT_TRUE(StartNmeaLog(folder.File(L"no\\such\\folder")).empty());
}
