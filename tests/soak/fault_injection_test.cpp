// Faults on the line, end to end: mbrtu-sim puts one kind of fault on its
// answers, the reference host's session drives the driver over the
// simulator's terminal, and every call is checked for its result, the
// station's bit (through a "Lamp" read) and the values it delivered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_line.h"
#include "station_model.h"

namespace mbrtu::soak {
namespace {

using host::ExchangeOutcome;
using Classes = std::vector<ExchangeOutcome>;

constexpr int TimeoutMs = 100;
// Late enough to miss the attempt's time-out, early enough that the host's
// quiet wait after the failed attempt still sees it coming.
const std::string LateMs = std::to_string(TimeoutMs + 10);
constexpr uint16_t Untouched = 0xBEEF;

std::string Names(const Classes& classes)
{
    std::string text;
    for (ExchangeOutcome c : classes) text += std::string(text.empty() ? "" : ", ") + ClassName(c);
    return text;
}

// Every access the tests make, each checked the same way: the result, the
// station's bit, the values (all equal to the simulator's after success,
// none changed after a failure) and what the line saw.
class FaultLine {
public:
    explicit FaultLine(const LineSetup& setup) : line_(setup) {}
    bool Ready() const { return line_.Ready(); }
    const std::string& Problem() const { return line_.Problem(); }

    CallRecord Read(const Access& a)
    {
        std::vector<uint16_t> got(static_cast<std::size_t>(a.count), Untouched);
        const CallRecord r = line_.Read(a, got);
        if (r.ok) {
            EXPECT_EQ(got, model_.Expected(a)) << "read " << a.Describe() << " accepted wrong values";
        } else {
            // Chunks before the failed one are read; nothing else is touched.
            const std::vector<uint16_t> expected = model_.Expected(a);
            for (std::size_t i = 0; i < got.size(); ++i) {
                EXPECT_TRUE(got[i] == Untouched || got[i] == expected[i])
                    << "failed read " << a.Describe() << " left " << got[i] << " in element " << i;
            }
        }
        CheckBits(a.station, r.ok);
        return r;
    }

    CallRecord Write(const Access& a, const std::vector<uint16_t>& values)
    {
        const CallRecord r = line_.Write(a, values);
        if (r.ok) model_.Written(a, values);
        CheckBits(a.station, r.ok);
        return r;
    }

    // Writes until the write succeeds: a failed one may or may not have been
    // carried out, a good one leaves the values certain.
    void WriteForSure(const Access& a, const std::vector<uint16_t>& values)
    {
        for (int i = 0; i < 8; ++i) {
            if (Write(a, values).ok) return;
        }
        ADD_FAILURE() << "write " << a.Describe() << " never succeeded";
    }

    void ReadForSure(const Access& a)
    {
        for (int i = 0; i < 8; ++i) {
            if (Read(a).ok) return;
        }
        ADD_FAILURE() << "read " << a.Describe() << " never succeeded";
    }

private:
    // The station's bit tells the call's result; the other station's is not touched.
    void CheckBits(uint8_t station, bool ok)
    {
        EXPECT_EQ(line_.StationBit(station), std::optional<bool>(!ok)) << "station " << int{station};
        EXPECT_EQ(line_.StationBit(Bystander), std::optional<bool>(false)) << "station " << int{Bystander};
    }

    static constexpr uint8_t Bystander = 2;
    SimLine line_;
    StationModel model_;
};

struct FaultCase {
    const char* kind;
    ExchangeOutcome seen;  // what the host's trace makes of an attempt that meets it
    bool timesOut;         // the driver waits its time-out (the reply is missing or short)
    // A reply late by less than a time-out answers the retry of the same
    // request: the call succeeds on its second attempt with the right values.
    bool retryTakesIt = false;
};

const FaultCase Cases[] = {
    {"silent", ExchangeOutcome::Silent, true},
    {"exception", ExchangeOutcome::Exception, true},
    {"short", ExchangeOutcome::Short, true},
    {"late", ExchangeOutcome::Silent, true, true},
    {"bad-crc", ExchangeOutcome::BadCrc, false},
    {"wrong-station", ExchangeOutcome::WrongStation, false},
    {"wrong-function", ExchangeOutcome::WrongFunction, false},
    {"noise", ExchangeOutcome::BadCrc, false},
};

std::vector<std::string> SimArgs(std::vector<std::string> faults)
{
    std::vector<std::string> args{"--stations", "1,2", "--late-ms", LateMs};
    for (const std::string& f : faults) {
        args.push_back("--fault");
        args.push_back(f);
    }
    return args;
}

// A test's name from a fault's: gtest names take letters, digits and '_'.
std::string TestName(const char* kind)
{
    std::string name = kind;
    for (char& ch : name) {
        if (ch == '-') ch = '_';
    }
    return name;
}

// One test per fault kind, so that ctest runs the kinds side by side.
class FaultOnEveryAnswer : public ::testing::TestWithParam<FaultCase> {};

// The fault on every answer: every read and write fails after the attempts
// the retry rules allow (the time-out limit for missing replies, two bad
// replies otherwise), the station's bit is set, nothing reaches the buffer;
// only a reply that is merely late is taken by the retry of its request.
TEST_P(FaultOnEveryAnswer, FailsEveryCall)
{
    const FaultCase& c = GetParam();
    SCOPED_TRACE(c.kind);
    LineSetup setup;
    setup.simArgs = SimArgs({std::string(c.kind) + ":1"});
    setup.retries = 3;
    setup.timeoutMs = TimeoutMs;
    FaultLine line(setup);
    ASSERT_TRUE(line.Ready()) << line.Problem();
    const Classes expected = c.retryTakesIt ? Classes{c.seen, ExchangeOutcome::Good} : Classes(c.timesOut ? 3 : 2, c.seen);

    for (const Access& a :
         {Access{'W', '4', 100, 1, 4}, Access{'X', '0', 37, 1, 20}, Access{'D', '4', 300, 1, 2}, Access{'W', '3', 9, 1, 1}}) {
        SCOPED_TRACE(a.Describe());
        const CallRecord r = line.Read(a);
        EXPECT_EQ(r.ok, c.retryTakesIt);
        EXPECT_EQ(Names(r.attempts), Names(expected));
    }
    for (const auto& [a, values] : {std::pair{Access{'W', '4', 200, 1, 1}, std::vector<uint16_t>{0x1234}},
                                    std::pair{Access{'W', '4', 210, 1, 3}, std::vector<uint16_t>{1, 2, 3}},
                                    std::pair{Access{'X', '0', 50, 1, 1}, std::vector<uint16_t>{1}},
                                    std::pair{Access{'X', '0', 60, 1, 9}, std::vector<uint16_t>(9, 1)}}) {
        SCOPED_TRACE(a.Describe());
        const CallRecord r = line.Write(a, values);
        EXPECT_EQ(r.ok, c.retryTakesIt);
        EXPECT_EQ(Names(r.attempts), Names(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, FaultOnEveryAnswer, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return TestName(info.param.kind); });

struct Plan {
    const char* kind;
    std::vector<std::string> faults;
    int retries;
    Classes failing, recovering;  // the second and third call's attempts
};

constexpr ExchangeOutcome G = ExchangeOutcome::Good, T = ExchangeOutcome::Silent, C = ExchangeOutcome::BadCrc;
// Missing replies on every second request with one attempt allowed; bad
// replies on every second request with another bad one on every third,
// so that the second call meets two bad replies in a row.
const Plan Plans[] = {
    {"silent", {"silent:2"}, 1, {T}, {G}},
    {"exception", {"exception:2"}, 1, {ExchangeOutcome::Exception}, {G}},
    {"short", {"short:2"}, 1, {ExchangeOutcome::Short}, {G}},
    {"late", {"late:2"}, 1, {T}, {G}},
    {"bad-crc", {"bad-crc:2", "wrong-station:3"}, 3, {C, ExchangeOutcome::WrongStation}, {C, G}},
    {"wrong-station",
     {"wrong-station:2", "bad-crc:3"},
     3,
     {ExchangeOutcome::WrongStation, C},
     {ExchangeOutcome::WrongStation, G}},
    {"wrong-function",
     {"wrong-function:2", "bad-crc:3"},
     3,
     {ExchangeOutcome::WrongFunction, C},
     {ExchangeOutcome::WrongFunction, G}},
    {"noise", {"noise:2", "bad-crc:3"}, 3, {C, C}, {C, G}},
};

class FaultOnSomeAnswers : public ::testing::TestWithParam<Plan> {};

// The fault on some answers: a call that meets it once is retried and
// delivers exactly the station's values; one that meets it too often fails
// and sets the bit, and the next good call clears the bit again. Writes are
// repeated until they succeed and then read back.
TEST_P(FaultOnSomeAnswers, FailedCallSetsTheBitAndTheNextGoodOneClearsIt)
{
    const Plan& p = GetParam();
    SCOPED_TRACE(p.kind);
    LineSetup setup;
    setup.simArgs = SimArgs(p.faults);
    setup.retries = p.retries;
    setup.timeoutMs = TimeoutMs;
    FaultLine line(setup);
    ASSERT_TRUE(line.Ready()) << line.Problem();

    const CallRecord first = line.Read(Access{'W', '4', 100, 1, 8});
    EXPECT_TRUE(first.ok);
    EXPECT_EQ(Names(first.attempts), Names({G}));
    const CallRecord failing = line.Read(Access{'W', '4', 400, 1, 8});
    EXPECT_FALSE(failing.ok);
    EXPECT_EQ(Names(failing.attempts), Names(p.failing));
    // The same shape of request at another address: a stale answer to the
    // failed one would pass every check but the values.
    const CallRecord recovering = line.Read(Access{'W', '4', 700, 1, 8});
    EXPECT_TRUE(recovering.ok);
    EXPECT_EQ(Names(recovering.attempts), Names(p.recovering));

    // Writes of one exchange each (the faults' fixed rhythm would defeat
    // every try of a write that needs several exchanges in a row; the soak
    // has those).
    const std::vector<std::pair<Access, std::vector<uint16_t>>> writes{
        {Access{'W', '4', 500, 1, 1}, {0xA001}},
        {Access{'W', '4', 510, 1, 5}, {5, 4, 3, 2, 1}},
        {Access{'D', '4', 520, 1, 2}, {0x5678, 0x1234}},
        {Access{'X', '0', 1000, 1, 1}, {1}},
        {Access{'X', '0', 1003, 1, 12}, {1, 0, 1, 1, 0, 0, 1, 1, 1, 0, 1, 0}},
        {Access{'W', '0', 70, 1, 2}, {0x8001, 0x0FF0}},
    };
    for (const auto& [a, values] : writes) {
        SCOPED_TRACE(a.Describe());
        line.WriteForSure(a, values);
        line.ReadForSure(a);
    }
    for (const Access& a : {Access{'X', '1', 5, 1, 30}, Access{'W', '3', 65530, 1, 6}, Access{'X', '0', 995, 1, 30}}) {
        SCOPED_TRACE(a.Describe());
        line.ReadForSure(a);
    }
}

INSTANTIATE_TEST_SUITE_P(FaultInjection, FaultOnSomeAnswers, ::testing::ValuesIn(Plans),
                         [](const auto& info) { return TestName(info.param.kind); });

// A reply later than the time-out would arrive while the next request is on
// its way, and a read of the same shape would take it for its own answer:
// nothing in a Modbus RTU reply names the address it answers. The host keeps
// such a reply out by waiting, after a failed attempt, until the line has
// been quiet for as long as a reply may take.
TEST(FaultInjection, ReplyLaterThanTheTimeOutIsNotTakenForTheNextAnswer)
{
    LineSetup setup;
    setup.simArgs = {"--stations", "1,2", "--late-ms", std::to_string(TimeoutMs + 150), "--fault", "late:2"};
    setup.retries = 1;
    setup.timeoutMs = TimeoutMs;
    FaultLine line(setup);
    ASSERT_TRUE(line.Ready()) << line.Problem();
    EXPECT_TRUE(line.Read(Access{'W', '4', 100, 1, 8}).ok);
    EXPECT_FALSE(line.Read(Access{'W', '4', 400, 1, 8}).ok);
    // Either result is sound here; a success must carry registers 700 to 707.
    (void)line.Read(Access{'W', '4', 700, 1, 8});
}

}  // namespace
}  // namespace mbrtu::soak

namespace mbrtu::soak {
namespace {

// Every answer a quarter of a time-out late: the first attempt times out,
// the retry takes the first attempt's late answer (the same request, so the
// same values), and the retry's own answer comes almost a time-out later,
// while the next request to the station may already be out. It must not be
// taken for that request's answer.
TEST(FaultInjection, RetryAnswerUpToATimeOutLateIsNotTakenForTheNextAnswer)
{
    LineSetup setup;
    setup.simArgs = {"--stations", "1,2", "--late-ms", std::to_string(TimeoutMs + TimeoutMs / 4), "--fault", "late:1"};
    setup.retries = 2;
    setup.timeoutMs = TimeoutMs;
    FaultLine line(setup);
    ASSERT_TRUE(line.Ready()) << line.Problem();
    for (const Access& a :
         {Access{'W', '4', 100, 1, 8}, Access{'W', '4', 400, 1, 8}, Access{'W', '4', 700, 1, 8}, Access{'W', '3', 700, 1, 8}}) {
        SCOPED_TRACE(a.Describe());
        const CallRecord r = line.Read(a);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(Names(r.attempts), Names({ExchangeOutcome::Silent, ExchangeOutcome::Good}));
    }
}

}  // namespace
}  // namespace mbrtu::soak
