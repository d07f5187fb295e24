// The schedule of rounds over a scripted line: which item each round reads
// and with how many attempts, from what each station showed; and what an
// output that fails does to the run. (The grid the rounds start on:
// round_pacing_test.cpp.)
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/base/errors.h"
#include "host/schedule/run_rounds.h"

namespace mbrtu::host {
namespace {

// A line that answers each item from a script, a letter a read: o a value,
// s silence, g a bad CRC, x an exception, w another station's reply, d the
// connection down (nothing went out, though a frame was counted), n a read
// the driver sends nothing for, S a stop that cuts the read off, T a value
// and then a stop asked for.
class ScriptedLine : public RoundReader {
public:
    explicit ScriptedLine(std::vector<std::string> scripts) : scripts_(std::move(scripts)), reads_(scripts_.size()) {}

    ReadOutcome Read(std::size_t item, int attempts) override
    {
        (void)attempts;
        const std::string& script = scripts_[item];
        const char answer = script[std::min(reads_[item]++, script.size() - 1)];
        static const std::map<char, std::pair<FailureKind, bool>> kinds{
            {'o', {ExchangeOutcome::Good, true}},         {'s', {ExchangeOutcome::Silent, true}},
            {'g', {ExchangeOutcome::BadCrc, true}},       {'x', {ExchangeOutcome::Exception, true}},
            {'w', {ExchangeOutcome::WrongStation, true}}, {'d', {ExchangeOutcome::NotSent, true}},
            {'n', {AccessFault::Refused, false}},         {'S', {AccessFault::Stopped, true}},
            {'T', {ExchangeOutcome::Good, true}},
        };
        const auto [kind, sent] = kinds.at(answer);
        if (answer == 'S' || answer == 'T') stopped_ = true;
        // One exchange a read, showing what its kind shows.
        return OutcomeOf(kind, sent, kind.Outcome() ? RowOf(kind).presence : Presence::Absent);
    }
    bool StopRequested() const override { return stopped_; }

private:
    std::vector<std::string> scripts_;
    std::vector<std::size_t> reads_;
    bool stopped_ = false;
};

// Each round as a line of its items: the attempts a read was given, "-" for
// an item skipped, "." for one a stop kept from being read.
class RoundLog : public RoundSink {
public:
    void Round(const RoundResult& round) override
    {
        std::string line;
        for (const ItemStep& step : round.items) {
            if (!line.empty()) line += ' ';
            switch (step.was) {
            case ItemStep::Was::Read: line += std::to_string(step.attempts); break;
            case ItemStep::Was::Skipped: line += '-'; break;
            case ItemStep::Was::NotReached: line += '.'; break;
            }
        }
        rounds.push_back(line);
    }
    void End() override { ++ended; }

    std::vector<std::string> rounds;
    int ended = 0;
};

struct Item {
    unsigned station;
    std::string script;  // its answers, one a read
};

TEST(RoundSchedule, TableOfRounds)
{
    constexpr int Attempts = 3;
    constexpr auto Probe = SilentStations::ProbeOne;
    constexpr auto AskEach = SilentStations::AskEach;
    struct Case {
        const char* name;
        SilentStations rule;
        std::vector<Item> items;
        std::vector<std::string> rounds;  // as RoundLog writes them
        bool untilStopped = false;        // run until a stop, not for as many rounds as listed
    } const cases[] = {
        {"a silent reference on a live station: its retries once, then one attempt a round until it answers",
         Probe,
         {{1, "oooo"}, {1, "ssos"}, {1, "oooo"}},
         {"3 3 3", "3 1 3", "3 1 3", "3 3 3"}},
        {"a silent station: one exchange a round, at its next item in turn; retries only the first time",
         Probe,
         {{1, "o"}, {5, "s"}, {5, "s"}, {5, "s"}},
         {"3 3 - -", "3 - 1 -", "3 - - 1", "3 1 - -"}},
        {"a station found at its second item is read in full the round after",
         Probe,
         {{2, "s"}, {2, "o"}},
         {"3 -", "- 1", "3 3"}},
        {"a garbled reply shows the station: its other items are read", Probe, {{2, "g"}, {2, "s"}}, {"3 3", "3 1"}},
        {"an exception shows the station", Probe, {{2, "x"}, {2, "s"}}, {"3 3", "3 1"}},
        {"a reply from another station shows nothing of this one", Probe, {{2, "w"}, {2, "o"}}, {"3 -", "- 1", "3 3"}},
        {"a connection that was down shows nothing of the station", Probe, {{2, "d"}, {2, "o"}}, {"3 -", "- 1", "3 3"}},
        {"a read that sends nothing spends no probe", Probe, {{2, "n"}, {2, "s"}, {2, "s"}}, {"3 3 -", "- - 1", "1 1 -"}},
        {"a stop ends the round and the run", Probe, {{1, "o"}, {1, "oS"}, {1, "o"}}, {"3 3 3", "3 3 ."}, true},
        {"a stop between reads ends the round before the next", Probe, {{1, "o"}, {1, "T"}, {1, "o"}}, {"3 3 ."}, true},
        {"check: a station that showed nothing gets one attempt a tag",
         AskEach,
         {{9, "s"}, {1, "o"}, {9, "s"}, {9, "s"}},
         {"3 3 1 1"}},
        {"check: an answer gives its station's later tags their retries", AskEach, {{9, "s"}, {9, "o"}, {9, "s"}}, {"3 1 3"}},
        {"check: a silent tag on a live station hides nothing", AskEach, {{1, "o"}, {1, "s"}, {1, "s"}}, {"3 3 3"}},
        {"check: another station's reply or a connection down shows nothing",
         AskEach,
         {{9, "w"}, {9, "d"}, {9, "s"}},
         {"3 1 1"}},
        {"check: a garbled reply or an exception shows the station", AskEach, {{9, "g"}, {9, "x"}, {9, "s"}}, {"3 3 3"}},
        {"check: a stop leaves the later tags unread", AskEach, {{1, "o"}, {1, "S"}, {1, "o"}}, {"3 3 ."}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned> stations;
        std::vector<std::string> scripts;
        for (const Item& item : c.items) {
            stations.push_back(item.station);
            scripts.push_back(item.script);
        }
        ScriptedLine line(scripts);
        RoundSchedule schedule(stations, c.rule, Attempts);
        RoundLog log;
        RoundOutputs outputs;
        outputs.Add(&log);
        const int times = c.untilStopped ? 0 : static_cast<int>(c.rounds.size());
        RunRounds(schedule, line, outputs, {times, {}});
        EXPECT_EQ(log.rounds, c.rounds);
        EXPECT_EQ(log.ended, 1);
    }
}

// A sink that cannot write at a given round, as a full disk does.
class FailingSink : public RoundSink {
public:
    explicit FailingSink(int failAt) : failAt_(failAt) {}
    void Round(const RoundResult& round) override
    {
        ++rounds;
        if (round.round == failAt_) throw HostError(ExitStatus::OutputFailed, "rows could not be written");
    }
    void End() override { ++ended; }

    int rounds = 0;
    int ended = 0;

private:
    int failAt_;
};

// An output that fails ends the run after its round, once: it is told
// nothing more, the others still end, and the failure is kept to be said.
TEST(RoundOutputs, AFailingOutputEndsTheRunOnce)
{
    ScriptedLine line({"o"});
    RoundSchedule schedule({1}, SilentStations::ProbeOne, 1);
    FailingSink failing(2);
    RoundLog log;
    RoundOutputs outputs;
    outputs.Add(&failing);
    outputs.Add(nullptr);
    outputs.Add(&log);
    RunRounds(schedule, line, outputs, {0, {}});
    EXPECT_EQ(schedule.rounds(), 2);
    EXPECT_EQ(failing.rounds, 2);
    EXPECT_EQ(failing.ended, 0);
    EXPECT_EQ(log.rounds.size(), 2u);
    EXPECT_EQ(log.ended, 1);
    ASSERT_TRUE(outputs.Failure().has_value());
    EXPECT_EQ(*outputs.Failure(), "rows could not be written");
    EXPECT_TRUE(outputs.Lost());

    // One that cannot start stops the run before anything is read, with its own status.
    class Unstartable : public RoundSink {
        void Begin() override { FailSetup("--report: cannot be written"); }
    } unstartable;
    RoundSchedule unread({1}, SilentStations::ProbeOne, 1);
    RoundOutputs first;
    first.Add(&unstartable);
    EXPECT_THROW(RunRounds(unread, line, first, {1, {}}), HostError);
    EXPECT_EQ(unread.rounds(), 0);
}

}  // namespace
}  // namespace mbrtu::host
