// The port rules and the receiver search over ports and rates, on a scripted target.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gps/auto_configure.h"
#include "gps/com_enum.h"
#include "gps/nmea_walk.h"
#include "gps/talker_survey.h"

namespace {

// The legend becomes part of the test's name, so it has to be unique and made of letters, digits
// or underscores, as GoogleTest requires.
struct NumberCase {
    const char *legend;
    const wchar_t *name;
    int32_t number;
};

class PortNumbers : public ::testing::TestWithParam<NumberCase> {};

// A name counts when it is COM, GPD or BTC in either case, then 1 to 255 without a leading zero,
// then a colon and nothing more. Anything else gives 0, so GPD0: cannot be told from a malformed
// name by its number.
TEST_P(PortNumbers, FollowThePrintedForm)
{
    EXPECT_EQ(SerialPortNumber(GetParam().name), GetParam().number);
}

INSTANTIATE_TEST_SUITE_P(
    ComEnum, PortNumbers,
    ::testing::Values(NumberCase{"Com1", L"COM1:", 1}, NumberCase{"Com255", L"COM255:", 255},
                      NumberCase{"Gpd3", L"GPD3:", 3}, NumberCase{"Btc12", L"BTC12:", 12},
                      NumberCase{"LowerCase", L"com7:", 7}, NumberCase{"GpdZeroIsNoNumber", L"GPD0:", 0},
                      NumberCase{"Com256OutOfRange", L"COM256:", 0}, NumberCase{"LeadingZero", L"COM03:", 0},
                      NumberCase{"NoColon", L"COM3", 0}, NumberCase{"OtherPrefix", L"USB1:", 0},
                      NumberCase{"TrailingLetters", L"COM1a:", 0}, NumberCase{"SignIsNoDigit", L"COM+1:", 0},
                      NumberCase{"Empty", L"", 0}),
    [](const ::testing::TestParamInfo<NumberCase> &info) { return std::string(info.param.legend); });

TEST(ComEnum, SerialEntryFromARegistryValue)
{
    ComPortEntry e;
    // The length of 5 keeps the terminator that registry strings may carry; built from the literal
    // alone, the string would end before it.
    ASSERT_TRUE(MakeSerialEntry(L"\\Device\\Serial0", std::wstring(L"COM1\0", 5), e));
    EXPECT_EQ(e.name, L"COM1:");  // colon added, registry zero dropped
    EXPECT_EQ(e.description, L"\\Device\\Serial0");
    EXPECT_EQ(e.number, 1);
    // The same entry is reused, so the number must be overwritten: it still holds 1 from COM1 and
    // has to become 0.
    ASSERT_TRUE(MakeSerialEntry(L"x", L"GPD0:", e));
    EXPECT_EQ(e.name, L"GPD0:");  // a colon already there stays single
    EXPECT_EQ(e.number, 0);
    EXPECT_FALSE(MakeSerialEntry(L"x", L"", e));
    EXPECT_FALSE(MakeSerialEntry(L"x", std::wstring(L"CO\0M1", 5), e)) << "a zero inside names no port";
    // An overlong description is cut to 259 characters and the entry is still accepted, unlike a
    // bad name.
    ASSERT_TRUE(MakeSerialEntry(std::wstring(5000, L'd'), L"COM2", e));
    EXPECT_EQ(e.description.size(), 259u);

    // The short form is what follows the last backslash: the whole text if there is none, and
    // empty if the text ends in one.
    EXPECT_EQ(ShortDescription(L"\\Device\\Serial0"), L"Serial0");
    EXPECT_EQ(ShortDescription(L"Serial0"), L"Serial0");
    EXPECT_EQ(ShortDescription(L"a\\"), L"");
}

// The accessors on an enumerator whose entries the test sets.
class FixedPorts : public CCOMEnum {
public:
    // Stands in for the system's port list, so the result does not depend on the machine running
    // the test.
    void EnumerateSerial() override
    {
        // The second, empty entry is the spare slot. It is already included in the count, so
        // EnumeratePorts fills it in place and the count stays 2.
        entries_ = {{3, L"COM3:", L"\\Device\\Serial2"}, {}};
        count_ = 2;
    }
};

TEST(ComEnum, GarminEntryFillsTheSpareSlotAndIndexesOutsideAreEmpty)
{
    FixedPorts ports;
    ports.EnumeratePorts();
    ASSERT_EQ(ports.GetPortCount(), 2);
    EXPECT_EQ(ports.GetPortName(0), L"COM3:");
    EXPECT_EQ(ports.GetPortShortDescription(0), L"Serial2");
    EXPECT_EQ(ports.GetPortName(1), L"GARMIN USB");
    EXPECT_EQ(ports.GetPortDescription(1), L"GARMIN USB");
    EXPECT_EQ(ports.GetPortNumber(1), 101);
    // Index 2 equals the count and is the first one outside. Such an index yields 0 or an empty
    // string, not a read beyond the entries.
    EXPECT_EQ(ports.GetPortNumber(2), 0);
    EXPECT_EQ(ports.GetPortName(-1), L"");
    EXPECT_EQ(ports.GetPortDescription(7), L"");
}

TEST(AutoConfig, RatesStartWithTheConfiguredOneAndTryEachOnce)
{
    // The configured rate moves to the front and is left out of its old place, so the list keeps
    // its six rates. 115200 is not among them and makes it seven.
    EXPECT_EQ(AutoConfigRates(4800), (std::vector<uint32_t>{4800, 9600, 19200, 38400, 2400, 57600}));
    EXPECT_EQ(AutoConfigRates(38400), (std::vector<uint32_t>{38400, 4800, 9600, 19200, 2400, 57600}));
    EXPECT_EQ(AutoConfigRates(115200), (std::vector<uint32_t>{115200, 4800, 9600, 19200, 38400, 2400, 57600}));
}

TEST(AutoConfig, ConfiguredPortFirstOnceAndGpdPortsSkipped)
{
    // The mixed case is deliberate. com3: must match COM3: and keep the configured spelling, gpd4:
    // must be skipped like GPD0:, and the empty name must vanish. COM6: is not listed at all but
    // is still tried first.
    const std::vector<std::wstring> listed = {L"COM1:", L"COM3:", L"GPD0:", L"gpd4:", L"", L"GARMIN USB"};
    EXPECT_EQ(AutoConfigCandidates(listed, L"com3:"),
              (std::vector<std::wstring>{L"com3:", L"COM1:", L"GARMIN USB"}));
    EXPECT_EQ(AutoConfigCandidates(listed, L"COM6:"),
              (std::vector<std::wstring>{L"COM6:", L"COM1:", L"COM3:", L"GARMIN USB"}));
}

TEST(TalkerSurvey, CountsChecksummedLinesByTalker)
{
    TalkerSurvey t;
    SurveyTalker(WithNmeaChecksum("$GNGGA,120000.00,4807.0380,N,01131.0020,E,1,12,0.8,545.4,M,46.9,M,,").c_str(), t);
    SurveyTalker(WithNmeaChecksum("$GNRMC,120000.00,A,4807.0380,N,01131.0020,E,0.6,45.0,120526,,,A").c_str(), t);
    SurveyTalker(WithNmeaChecksum("$GLGSV,1,1,01,65,20,080,33").c_str(), t);
    SurveyTalker(WithNmeaChecksum("$GPGSV,1,1,01,02,45,050,40").c_str(), t);
    SurveyTalker("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00", t);  // bad checksum
    SurveyTalker("$GPGGA", t);
    SurveyTalker("", t);
    // The GGA and RMC lines from GN are the two positions; the GL satellite line adds a third
    // sentence but no position. The GP satellite line leaves gpPositions at 0, and so do the GP
    // position with a bad checksum and the one cut short.
    EXPECT_EQ(t.combinedPositions, 2u);
    EXPECT_EQ(t.combinedSentences, 3u);
    EXPECT_EQ(t.gpPositions, 0u);
    EXPECT_TRUE(NeedsCombinedGnss(t)) << "GP satellites beside GN positions are what such receivers send";
    SurveyTalker(WithNmeaChecksum("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,").c_str(), t);
    EXPECT_FALSE(NeedsCombinedGnss(t)) << "a GP position works without the switch";
    // An empty survey asks for nothing: silence is no sign of a combined receiver.
    EXPECT_FALSE(NeedsCombinedGnss(TalkerSurvey{}));
    // Every talker the parser takes with the switch counts, NavIC's too.
    TalkerSurvey navic;
    SurveyTalker(WithNmeaChecksum("$GIRMC,120000.00,A,1250.0000,N,07735.0000,E,0.6,45.0,120526,,,A").c_str(), navic);
    EXPECT_TRUE(NeedsCombinedGnss(navic));
}

// A scripted set of ports: which open, and after how many rate changes each one answers.
class ScriptedTarget : public AutoConfigTarget {
public:
    struct Port {
        bool opens = true;
        // Counts SetRate calls since the port was opened. The rate itself plays no part, so a case
        // chooses the answering rate by its place in the list.
        int answersAfterRateChanges = 0;  // 0: never
        bool combinedOnly = false;
    };
    // A name without an entry here fails to open, just like one with opens set to false.
    std::map<std::wstring, Port> ports;
    // Holds the calls in order, so a test can compare the whole sequence. ShowRate and Wait leave
    // no line here.
    std::vector<std::string> log;
    // Waits are added up instead of slept through, which keeps the tests fast and lets them check
    // the total time.
    uint32_t waited = 0;

    void ShowPort(const std::wstring &port) override { log.push_back("show " + Narrow(port)); }
    // A successful open starts the count of rate changes afresh. The pointer into the map stays
    // valid because a std::map does not move its elements when others are inserted.
    bool Open(const std::wstring &port, uint32_t rate) override
    {
        log.push_back("open " + Narrow(port) + " " + std::to_string(rate));
        auto it = ports.find(port);
        if (it == ports.end() || !it->second.opens)
            return false;
        current_ = &it->second;
        changes_ = 0;
        return true;
    }
    void ShowRate(uint32_t) override {}
    void SetRate(uint32_t rate) override
    {
        ++changes_;
        log.push_back("rate " + std::to_string(rate));
    }
    // A port with combined talkers stays silent here, so the search can find it only through
    // Talkers().
    bool SentenceSeen() override { return Speaks() && !current_->combinedOnly; }
    TalkerSurvey Talkers() override
    {
        TalkerSurvey t;
        // The conditional picks which counter receives the 3, so a speaking port reports positions
        // of one kind and none of the other.
        if (Speaks())
            (current_->combinedOnly ? t.combinedPositions : t.gpPositions) = 3;
        return t;
    }
    void Close() override
    {
        log.push_back("close");
        current_ = nullptr;
    }
    void Wait(uint32_t milliseconds) override { waited += milliseconds; }

private:
    bool Speaks() const
    {
        // Requires an open port and a threshold above 0; without the second test, a threshold of 0
        // would mean answering at once instead of never.
        return current_ && current_->answersAfterRateChanges > 0 && changes_ >= current_->answersAfterRateChanges;
    }
    static std::string Narrow(const std::wstring &w) { return std::string(w.begin(), w.end()); }
    Port *current_ = nullptr;
    int changes_ = 0;
};

TEST(AutoConfig, FindsThePortThatAnswersAfterTheSecondRateChange)
{
    ScriptedTarget t;
    // COM3 answers from its second rate change on. The search sets 4800 again after opening at
    // 4800, so that is the first change and 9600 the second.
    t.ports[L"COM3:"] = {true, 2, false};
    t.ports[L"COM1:"] = {true, 0, false};
    const AutoConfigResult r =
        SearchReceiver(AutoConfigCandidates({L"COM1:", L"COM3:", L"GPD0:"}, L"COM1:"), AutoConfigRates(4800), t);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.port, L"COM3:");
    EXPECT_EQ(r.rate, 9600u);
    EXPECT_FALSE(r.combined);
    // No close follows the last rate: a port that answered is left open, while the silent COM1 is
    // closed before COM3 is shown.
    const std::vector<std::string> expected = {
        "show COM1:", "open COM1: 4800", "rate 4800", "rate 9600", "rate 19200", "rate 38400", "rate 2400",
        "rate 57600", "close", "show COM3:", "open COM3: 4800", "rate 4800", "rate 9600"};
    EXPECT_EQ(t.log, expected);
    // COM1 waited once per rate and the pause after it; COM3 once at 4800.
    EXPECT_EQ(t.waited, 6 * kRateWaitMs + kPortPauseMs + kRateWaitMs);
}

TEST(AutoConfig, NothingAnswersAndPortsThatDoNotOpenAreSkipped)
{
    ScriptedTarget t;
    t.ports[L"COM1:"] = {true, 0, false};
    t.ports[L"COM3:"] = {false, 0, false};
    const AutoConfigResult r =
        SearchReceiver(AutoConfigCandidates({L"COM1:", L"COM3:", L"GPD0:", L"GARMIN USB"}, L"COM3:"),
                       AutoConfigRates(4800), t);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(t.log.front(), "show COM3:");
    EXPECT_EQ(t.log[1], "open COM3: 4800");
    // Directly after the failed open comes the next port, with no rate change and no close in
    // between.
    EXPECT_EQ(t.log[2], "show COM1:");
    EXPECT_EQ(t.log.back(), "open GARMIN USB 4800");
    for (const std::string &line : t.log)
        EXPECT_EQ(line.find("GPD"), std::string::npos) << line;
    // The one port that opened cost six rates of the ~2 s rule: ~12 s.
    EXPECT_EQ(t.waited, 6 * kRateWaitMs + kPortPauseMs);
}

TEST(AutoConfig, TheGarminDeviceIsTriedWithoutRateChanges)
{
    // With a threshold of 0 the device stays silent, so this half shows the cost of a Garmin entry
    // that does not answer: one wait and the pause, not six rates.
    ScriptedTarget silent;
    silent.ports[L"GARMIN USB"] = {true, 0, false};
    EXPECT_FALSE(SearchReceiver({L"GARMIN USB"}, AutoConfigRates(4800), silent).found);
    EXPECT_EQ(silent.log, (std::vector<std::string>{"show GARMIN USB", "open GARMIN USB 4800", "close"}));
    EXPECT_EQ(silent.waited, kRateWaitMs + kPortPauseMs);

    // A Garmin receiver answers without any rate change; the configured rate stays.
    class AnsweringGarmin : public ScriptedTarget {
    public:
        // The scripted port can speak only after a rate change, which a Garmin device does not
        // get, so the answer is forced here.
        bool SentenceSeen() override { return true; }
    } garmin;
    garmin.ports[L"GARMIN USB"] = {true, 0, false};
    const AutoConfigResult r = SearchReceiver({L"GARMIN USB"}, AutoConfigRates(9600), garmin);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.rate, 9600u);
    EXPECT_EQ(garmin.log, (std::vector<std::string>{"show GARMIN USB", "open GARMIN USB 9600"}));
    // The answer is looked for before the first wait, so a device that already speaks costs no
    // time.
    EXPECT_EQ(garmin.waited, 0u);
}

// Cancel during a wait: the search closes the port it had open and tries nothing more;
// a port that answered before Cancel was seen is still the result.
TEST(AutoConfig, CancelEndsTheSearchWithNothingOpen)
{
    class Cancelling : public ScriptedTarget {
    public:
        int cancelAtWait = 0;
        // Turns true once enough waits have passed, so a test can place the cancel at an exact
        // point of the search. 0 means cancelled from the start.
        bool Cancelled() override { return waits_ >= cancelAtWait; }
        void Wait(uint32_t milliseconds) override
        {
            ScriptedTarget::Wait(milliseconds);
            ++waits_;
        }

    private:
        int waits_ = 0;
    };
    Cancelling t;
    t.cancelAtWait = 8;  // COM1's six rates, its pause, then the first rate of COM3
    t.ports[L"COM1:"] = {true, 0, false};
    // COM3 would answer at its third rate, but the cancel comes during the wait at its first, so
    // it must not be found.
    t.ports[L"COM3:"] = {true, 3, false};
    const AutoConfigResult r = SearchReceiver({L"COM1:", L"COM3:", L"COM4:"}, AutoConfigRates(4800), t);
    EXPECT_FALSE(r.found);
    EXPECT_TRUE(r.cancelled);
    const std::vector<std::string> tail = {"show COM3:", "open COM3: 4800", "rate 4800", "close"};
    ASSERT_GE(t.log.size(), tail.size());
    // The list ends with the close of COM3: no further rate is set and COM4 is not even shown.
    EXPECT_EQ(std::vector<std::string>(t.log.end() - 4, t.log.end()), tail);

    Cancelling before;
    before.cancelAtWait = 0;
    before.ports[L"COM1:"] = {true, 0, false};
    const AutoConfigResult none = SearchReceiver({L"COM1:"}, AutoConfigRates(4800), before);
    EXPECT_TRUE(none.cancelled);
    EXPECT_TRUE(before.log.empty()) << "nothing is opened once cancelled";

    Cancelling late;
    late.cancelAtWait = 1;
    late.ports[L"COM3:"] = {true, 1, false};
    const AutoConfigResult found = SearchReceiver({L"COM3:"}, AutoConfigRates(4800), late);
    EXPECT_TRUE(found.found) << "it had answered";
    EXPECT_FALSE(found.cancelled);
}

TEST(AutoConfig, APortWithPositionsOnlyUnderCombinedTalkersIsFoundAndAsksForTheSwitch)
{
    ScriptedTarget t;
    // Speaks from the first rate on, but with combined talkers alone, so SentenceSeen() stays
    // false. The port is found at 4800 because the survey reports combined positions and no GP
    // ones, and the result passes this on in its combined flag.
    t.ports[L"COM6:"] = {true, 1, true};
    const AutoConfigResult r = SearchReceiver({L"COM6:"}, AutoConfigRates(4800), t);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.rate, 4800u);
    EXPECT_TRUE(r.combined);
}

}  // namespace
