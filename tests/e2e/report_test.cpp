// What scripts and tickets get from mbrtu-host: rows read back with python3's
// own csv and json parsers, the trace file against the simulator's log, and
// a poll of several references whose counts match the simulator's faults.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sim/initial_contents.h"
#include "tests/e2e/host_launch.h"
#include "tests/e2e/scratch_files.h"
#include "tests/support/child_process.h"

namespace mbrtu::e2e {
namespace {

using test::Outcome;

using sim::InitialCoil;
using sim::InitialHoldingRegister;

constexpr int TimeLimitMs = 60000;
constexpr const char* ReplyTimeoutMs = "200";
constexpr const char* Python = "/usr/bin/python3";

const char* SimulatorPath() { return access(MBRTU_SIM_PATH, X_OK) == 0 ? MBRTU_SIM_PATH : MBRTU_SIM_FALLBACK; }

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at = text.find(separator);; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) break;
        start = at + 1;
    }
    return parts;
}

// The simulator with its log (--log) in a file, and the host pointed at it.
class LoggedLine {
public:
    LoggedLine(Scratch& scratch, const std::vector<std::string>& simArguments) : log_(scratch.File("sim.log"))
    {
        std::string command = "exec " + std::string(SimulatorPath()) + " --log";
        for (const std::string& a : simArguments) command += " " + a;
        command += " 2>" + log_;
        sim_ = std::make_unique<test::ChildProcess>();
        if (sim_->Start({"/bin/sh", "-c", command}, false, 5000)) port_ = sim_->FirstLine();
    }

    bool Ready() const { return !port_.empty(); }
    std::string Log() const { return ReadFile(log_); }

    Outcome Host(std::vector<std::string> arguments) const
    {
        return RunHost({{"--timeout", ReplyTimeoutMs}, false, TimeLimitMs}, port_, arguments);
    }

private:
    std::string log_;
    std::unique_ptr<test::ChildProcess> sim_;
    std::string port_;
};

class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(SimulatorPath(), X_OK) != 0) GTEST_SKIP() << "no simulator";
        if (access(Python, X_OK) != 0) GTEST_SKIP() << "no python3 for the parsers";
    }
    Scratch scratch_{"mbrtu-report"};
};

#define ASSERT_READY(line) ASSERT_TRUE((line).Ready()) << "the simulator gave no port"

// Reads the host's rows with python3's csv or json module, checks the column
// names, the time stamps and (for JSON) the JSON types, and prints each row as
// round|station|reference|type|value|failed|failure.
constexpr const char* RowReader = R"(
import csv, io, json, re, sys
form, text = sys.argv[1], open(sys.argv[2]).read()
def strict(name): raise ValueError('not JSON: ' + name)
if form == 'csv':
    rows = list(csv.DictReader(io.StringIO(text, newline='')))
elif form == 'json':
    rows = json.loads(text, parse_constant=strict)
else:
    rows = [json.loads(line, parse_constant=strict) for line in text.splitlines()]
columns = ['time', 'round', 'station', 'reference', 'type', 'value', 'failed', 'failure']
stamp = re.compile(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z')
def shown(v):
    return '' if v is None else 'true' if v is True else 'false' if v is False else str(v)
for row in rows:
    assert list(row)[:8] == columns, list(row)
    assert stamp.fullmatch(row['time']), row['time']
    if form != 'csv':
        assert type(row['round']) is int and type(row['station']) is int and type(row['failed']) is bool, row
        assert row['value'] is None or type(row['value']) in (int, float), row
        assert (row['failure'] is None) != row['failed'], row
    print('|'.join(shown(row[c]) for c in columns[1:]))
)";

std::vector<std::string> ParsedRows(Scratch& scratch, const std::string& format, const std::string& output)
{
    const std::string path = scratch.File("rows." + format);
    WriteFile(path, output);
    const Outcome parsed = test::Run({Python, "-c", RowReader, format, path}, TimeLimitMs);
    EXPECT_EQ(parsed.status, 0) << parsed.err << output;
    return Lines(parsed.out);
}

std::string Register(unsigned station, unsigned r) { return std::to_string(InitialHoldingRegister(station, r)); }

TEST_F(Report, EveryCommandsRowsReadTheSameThroughEachParser)
{
    LoggedLine line(scratch_, {"--stations", "1,2"});
    ASSERT_READY(line);
    const std::string coil19 = InitialCoil(1, 19) ? "1" : "0";
    const std::string coil20 = InitialCoil(1, 20) ? "1" : "0";
    struct Case {
        std::vector<std::string> command;
        std::vector<std::string> rows;
    } const cases[] = {
        {{"read", "W:4:100", "2"},
         {"1|1|W:4:100|u16|" + Register(1, 100) + "|false|", "1|1|W:4:101|u16|" + Register(1, 101) + "|false|"}},
        {{"read", "X:0:19", "2"}, {"1|1|X:0:19|bit|" + coil19 + "|false|", "1|1|X:0:20|bit|" + coil20 + "|false|"}},
        {{"poll", "W:4:0", "W:4:5@2", "--times", "2", "--interval", "0"},
         {"1|1|W:4:0|u16|" + Register(1, 0) + "|false|", "1|2|W:4:5@2|u16|" + Register(2, 5) + "|false|",
          "2|1|W:4:0|u16|" + Register(1, 0) + "|false|", "2|2|W:4:5@2|u16|" + Register(2, 5) + "|false|"}},
        // A failed read is a row too, with no value and the failure's class.
        {{"poll", "W:4:0@7", "--times", "1", "--retries", "1"}, {"1|7|W:4:0@7|u16||true|silent"}},
        {{"scan", "1", "3", "--timeout", "50"},
         {"1|1|W:4:0@1|u16|" + Register(1, 0) + "|false|", "1|2|W:4:0@2|u16|" + Register(2, 0) + "|false|"}},
        {{"status", "1", "2"}, {"1|1|W:Lamp:0@1|bit|0|false|", "1|2|W:Lamp:0@2|bit|0|false|"}},
        // Each "Lamp" value is the next station's bit, and its row says which.
        {{"read", "W:Lamp:0@2", "3"},
         {"1|2|W:Lamp:0@2|bit|0|false|", "1|3|W:Lamp:0@3|bit|0|false|", "1|4|W:Lamp:0@4|bit|0|false|"}},
    };
    for (const Case& c : cases) {
        for (const char* format : {"csv", "json", "jsonl"}) {
            SCOPED_TRACE(c.command[0] + " " + c.command[1] + " --format " + format);
            std::vector<std::string> arguments = c.command;
            arguments.insert(arguments.end(), {"--format", format});
            const Outcome o = line.Host(arguments);
            EXPECT_EQ(o.status, c.rows.back().ends_with("|false|") ? 0 : 1) << o.err;
            EXPECT_EQ(ParsedRows(scratch_, format, o.out), c.rows) << o.out;
        }
    }
}

// One line of the trace file as python3's json module reads it.
struct Frame {
    std::string dir;
    double gapMs = -1;  // -1: the first frame, with no gap
    long long micros = 0;
    std::string verdict;
    int station = 0;
    int access = 0;
    int request = 0;
    int attempt = 0;
};

constexpr const char* TraceReader = R"(
import datetime, json, re, sys
stamp = re.compile(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z')
for line in open(sys.argv[1]):
    f = json.loads(line)
    assert stamp.fullmatch(f['time']), f['time']
    t = datetime.datetime.strptime(f['time'], '%Y-%m-%dT%H:%M:%S.%fZ').replace(tzinfo=datetime.timezone.utc)
    micros = (t - datetime.datetime(1970, 1, 1, tzinfo=datetime.timezone.utc)) // datetime.timedelta(microseconds=1)
    assert f['bytes'] == '' or re.fullmatch(r'[0-9A-F]{2}( [0-9A-F]{2})*', f['bytes']), f['bytes']
    gap = -1 if f['gap_ms'] is None else f['gap_ms']
    print('|'.join(str(v) for v in (f['dir'], gap, micros, f['verdict'], f.get('station'), f.get('access'),
                                     f.get('request'), f.get('attempt'))))
)";

std::vector<Frame> TraceFrames(const std::string& path)
{
    const Outcome parsed = test::Run({Python, "-c", TraceReader, path}, TimeLimitMs);
    EXPECT_EQ(parsed.status, 0) << parsed.err << ReadFile(path);
    std::vector<Frame> frames;
    for (const std::string& line : Lines(parsed.out)) {
        const std::vector<std::string> f = Split(line, '|');
        if (f.size() != 8 || f[0] == "line") continue;
        frames.push_back({f[0], std::stod(f[1]), std::stoll(f[2]), f[3], std::stoi(f[4]), std::stoi(f[5]), std::stoi(f[6]),
                          std::stoi(f[7])});
    }
    return frames;
}

// When the simulator received each request it served, in ms, from its log:
// "   1.234 rx 01 03 ... (request 1)".
std::vector<double> RequestTimes(const std::string& log)
{
    std::vector<double> times;
    for (const std::string& line : Lines(log)) {
        double seconds = 0;
        char kind[8] = "";
        if (std::sscanf(line.c_str(), "%lf %7s", &seconds, kind) == 2 && std::string(kind) == "rx" &&
            line.find("(request ") != std::string::npos) {
            times.push_back(seconds * 1000);
        }
    }
    return times;
}

TEST_F(Report, TraceFileTimesAgreeWithTheSimulatorsLog)
{
    LoggedLine line(scratch_, {"--stations", "1"});
    ASSERT_READY(line);
    const std::string trace = scratch_.File("trace.jsonl");
    constexpr int Rounds = 6;
    const Outcome o = line.Host({"poll", "W:4:0", "--times", std::to_string(Rounds), "--interval", "80", "--quiet",
                                 "--trace-file", trace, "--trace"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The screen's trace carries the gap too: every frame but the first has a +ms column.
    EXPECT_NE(o.err.find(" ms     +"), std::string::npos) << o.err;

    const std::vector<Frame> frames = TraceFrames(trace);
    ASSERT_EQ(frames.size(), 2u * Rounds) << ReadFile(trace);
    std::vector<double> sent;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const Frame& f = frames[k];
        SCOPED_TRACE("frame " + std::to_string(k));
        EXPECT_EQ(f.dir, k % 2 == 0 ? "tx" : "rx");
        EXPECT_EQ(f.verdict, k % 2 == 0 ? "sent" : "good");
        EXPECT_EQ(f.station, 1);
        EXPECT_EQ(f.access, static_cast<int>(k / 2 + 1));
        EXPECT_EQ(f.attempt, 1);
        if (k == 0) {
            EXPECT_EQ(f.gapMs, -1);
        } else {
            // Monotonic, and each gap is the distance between the times written.
            EXPECT_GE(f.micros, frames[k - 1].micros);
            EXPECT_NEAR(f.gapMs, (f.micros - frames[k - 1].micros) / 1000.0, 0.002);
        }
        if (f.dir == "tx") sent.push_back(f.micros / 1000.0);
    }

    // The spacing of the requests as the host sent them and as the simulator
    // received them agree; the tolerance allows for a loaded machine.
    constexpr double ToleranceMs = 20;
    const std::vector<double> received = RequestTimes(line.Log());
    ASSERT_EQ(received.size(), sent.size()) << line.Log();
    for (std::size_t k = 1; k < sent.size(); ++k) {
        EXPECT_NEAR(sent[k] - sent[k - 1], received[k] - received[k - 1], ToleranceMs) << "request " << k;
    }
}

TEST_F(Report, TraceFileNamesEachFaultAndTheAttemptThatMetIt)
{
    struct Case {
        const char* fault;
        const char* verdict;
    } const cases[] = {
        {"silent:2", "timed out, no reply"},
        {"bad-crc:2", "bad CRC"},
        {"short:2", "short, 5 of 7 bytes"},
        {"wrong-station:2", "wrong station 2 (asked 1)"},
        {"wrong-function:2", "wrong function 4 (asked 3)"},
        {"exception:2", "exception 0x04 server device failure"},
        // Right length and CRC, a count one too many: refused, and traced as such.
        {"bad-count:2", "byte count 3, 2 expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        LoggedLine line(scratch_, {"--stations", "1", "--fault", c.fault});
        ASSERT_READY(line);
        const std::string trace = scratch_.File(std::string("faults-") + c.fault + ".jsonl");
        const Outcome o =
            line.Host({"poll", "W:4:0", "--times", "2", "--interval", "0", "--retries", "2", "--quiet", "--trace-file", trace});
        EXPECT_EQ(o.status, 0) << o.err;
        // The second access meets the fault at its first attempt; its retry is good.
        struct Expected {
            const char* dir;
            int access;
            int attempt;
            std::string verdict;
        } const expected[] = {{"tx", 1, 1, "sent"},    {"rx", 1, 1, "good"}, {"tx", 2, 1, "sent"},
                              {"rx", 2, 1, c.verdict}, {"tx", 2, 2, "sent"}, {"rx", 2, 2, "good"}};
        const std::vector<Frame> frames = TraceFrames(trace);
        ASSERT_EQ(frames.size(), std::size(expected)) << ReadFile(trace);
        for (std::size_t k = 0; k < frames.size(); ++k) {
            EXPECT_EQ(frames[k].dir, expected[k].dir) << k;
            EXPECT_EQ(frames[k].access, expected[k].access) << k;
            EXPECT_EQ(frames[k].request, 1) << k;
            EXPECT_EQ(frames[k].attempt, expected[k].attempt) << k;
            EXPECT_EQ(frames[k].verdict, expected[k].verdict) << k;
        }
    }
}

// The closing statistics on stderr: one row per reference, then "*" rows per
// station, each cell under its column's name.
std::map<std::string, std::map<std::string, std::string>> Statistics(const std::string& err)
{
    std::map<std::string, std::map<std::string, std::string>> table;
    std::vector<std::string> header;
    for (const std::string& line : Lines(err)) {
        std::istringstream in(line);
        std::vector<std::string> cells;
        for (std::string cell; in >> cell;) cells.push_back(cell);
        if (!cells.empty() && cells[0] == "reference") {
            header = cells;
            continue;
        }
        if (header.empty() || cells.size() != header.size()) continue;
        const std::string key = cells[0] == "*" ? "station " + cells[1] : cells[0];
        for (std::size_t c = 0; c < cells.size(); ++c) table[key][header[c]] = cells[c];
    }
    return table;
}

using Counts = std::map<std::string, std::string>;

// The rows of a poll printed as CSV: round|reference -> value or failure.
std::map<std::string, std::string> PollRows(const std::string& csv)
{
    std::map<std::string, std::string> rows;
    const std::vector<std::string> lines = Lines(csv);
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::vector<std::string> f = Split(lines[k], ',');
        if (f.size() < 8) continue;
        rows[f[1] + "|" + f[3]] = f[6] == "true" ? "failed: " + f[7] : f[5];
    }
    return rows;
}

TEST_F(Report, PollCountsMatchWhatTheSimulatorsFaultsDid)
{
    // The simulator counts every request it serves, whichever station; each
    // fault falls on every K-th. Two references, on stations 1 and 2, in turn.
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        const char* retries;
        std::vector<std::string> failedRows;  // round|reference: failure
        Counts first;                         // W:4:0@1
        Counts second;                        // W:4:10@2
    } const cases[] = {
        // Requests 3, 6, 9, 12 get no answer: rounds 2 and 5 of the first,
        // 3 and 6 of the second.
        {"silent every 3rd, one attempt",
         {"--fault", "silent:3"},
         "1",
         {"2|W:4:0@1", "3|W:4:10@2", "5|W:4:0@1", "6|W:4:10@2"},
         {{"reads", "6"}, {"failed", "2"}, {"exchanges", "6"}, {"lost", "2"}, {"loss", "33.3%"}, {"silent", "2"}},
         {{"reads", "6"}, {"failed", "2"}, {"exchanges", "6"}, {"lost", "2"}, {"loss", "33.3%"}, {"silent", "2"}}},
        // Every bad CRC falls on the first reference, and its retry is good:
        // no read fails, but five of its eleven exchanges were lost.
        {"bad CRC every 3rd, retried",
         {"--fault", "bad-crc:3"},
         "3",
         {},
         {{"reads", "6"}, {"failed", "0"}, {"exchanges", "11"}, {"lost", "5"}, {"loss", "45.5%"}, {"bad-crc", "5"}},
         {{"reads", "6"}, {"failed", "0"}, {"exchanges", "6"}, {"lost", "0"}, {"loss", "0.0%"}, {"bad-crc", "0"}}},
        // Requests 4, 8, 12: the second reference in rounds 2, 4 and 6.
        {"exception 02 every 4th",
         {"--fault", "exception:4", "--exception-code", "2"},
         "1",
         {"2|W:4:10@2", "4|W:4:10@2", "6|W:4:10@2"},
         {{"reads", "6"}, {"failed", "0"}, {"lost", "0"}, {"exception", "0"}},
         {{"reads", "6"}, {"failed", "3"}, {"lost", "3"}, {"loss", "50.0%"}, {"exception", "02x3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> sim{"--stations", "1,2"};
        sim.insert(sim.end(), c.sim.begin(), c.sim.end());
        LoggedLine line(scratch_, sim);
        ASSERT_READY(line);
        const Outcome o = line.Host({"poll", "W:4:0@1", "W:4:10@2", "--times", "6", "--interval", "0", "--retries", c.retries,
                                     "--format", "csv"});
        EXPECT_EQ(o.status, c.failedRows.empty() ? 0 : 1) << o.err;

        const auto rows = PollRows(o.out);
        ASSERT_EQ(rows.size(), 12u) << o.out;
        for (int round = 1; round <= 6; ++round) {
            for (const auto& [reference, station, r] : {std::tuple{"W:4:0@1", 1u, 0u}, std::tuple{"W:4:10@2", 2u, 10u}}) {
                const std::string key = std::to_string(round) + "|" + reference;
                bool failed = false;
                for (const std::string& f : c.failedRows) failed = failed || f == key;
                const std::string failure = c.sim[1].starts_with("exception") ? "failed: exception 02" : "failed: silent";
                EXPECT_EQ(rows.at(key), failed ? failure : Register(station, r)) << key;
            }
        }
        const auto statistics = Statistics(o.err);
        for (const auto& [key, counts] : {std::pair{"W:4:0@1", c.first}, std::pair{"W:4:10@2", c.second}}) {
            for (const auto& [column, value] : counts) {
                EXPECT_EQ(statistics.at(key).at(column), value) << key << " " << column << "\n" << o.err;
            }
        }
        // One reference per station: each station's row is its reference's.
        EXPECT_EQ(statistics.at("station 1").at("lost"), c.first.at("lost"));
        EXPECT_EQ(statistics.at("station 2").at("lost"), c.second.at("lost"));
    }
}

TEST_F(Report, DeadStationCostsEachRoundOneExchange)
{
    LoggedLine line(scratch_, {"--stations", "1"});
    ASSERT_READY(line);
    constexpr int Rounds = 4;
    const Outcome o =
        line.Host({"poll", "W:4:0@1", "W:4:0@5", "W:4:1@5", "W:4:2@5", "W:4:1@1", "--times", std::to_string(Rounds),
                   "--interval", "0", "--retries", "3", "--format", "csv", "--per-reference"});
    EXPECT_EQ(o.status, 1);
    const auto rows = PollRows(o.out);
    for (int round = 1; round <= Rounds; ++round) {
        const std::string r = std::to_string(round) + "|";
        EXPECT_EQ(rows.at(r + "W:4:0@1"), Register(1, 0));
        EXPECT_EQ(rows.at(r + "W:4:1@1"), Register(1, 1));
        // The one exchange a round goes to the next of its references each round.
        const int probed = (round - 1) % 3;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(rows.at(r + "W:4:" + std::to_string(k) + "@5"),
                      k == probed ? "failed: silent" : "failed: skipped: station silent")
                << r << k;
        }
    }
    const auto statistics = Statistics(o.err);
    // Three attempts the first time; then one a round, and its other
    // references wait for a round in which it answers.
    EXPECT_EQ(statistics.at("station 5").at("exchanges"), std::to_string(3 + (Rounds - 1))) << o.err;
    EXPECT_EQ(statistics.at("station 5").at("skipped"), std::to_string(2 * Rounds));
    EXPECT_EQ(statistics.at("station 1").at("reads"), std::to_string(2 * Rounds));
    EXPECT_EQ(statistics.at("station 1").at("lost"), "0");
    // Station 1 served each of its reads.
    EXPECT_EQ(RequestTimes(line.Log()).size(), 2u * Rounds) << line.Log();
}

// Whether a poll takes a station as there is the same rule as scan's: its own
// reply, even an exception or a garbled one, shows it, and its references are
// all read; another station's reply shows nothing of it, and it is probed.
TEST_F(Report, PollTakesAStationAsThereAsScanDoes)
{
    const std::string skipped = "failed: skipped: station silent";
    struct Case {
        const char* fault;
        std::map<std::string, std::string> rows;  // round|reference -> value or failure
    } const cases[] = {
        {"exception:1",
         {{"1|W:4:0@2", "failed: exception 04"},
          {"1|W:4:1@2", "failed: exception 04"},
          {"2|W:4:0@2", "failed: exception 04"},
          {"2|W:4:1@2", "failed: exception 04"}}},
        {"bad-crc:1",
         {{"1|W:4:0@2", "failed: bad CRC"},
          {"1|W:4:1@2", "failed: bad CRC"},
          {"2|W:4:0@2", "failed: bad CRC"},
          {"2|W:4:1@2", "failed: bad CRC"}}},
        {"wrong-station:1",
         {{"1|W:4:0@2", "failed: wrong station"},
          {"1|W:4:1@2", skipped},
          {"2|W:4:0@2", skipped},
          {"2|W:4:1@2", "failed: wrong station"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        LoggedLine line(scratch_, {"--stations", "1,2", "--fault", c.fault, "--fault-stations", "2"});
        ASSERT_READY(line);
        const Outcome o = line.Host({"poll", "W:4:0@2", "W:4:1@2", "--times", "2", "--interval", "0", "--retries", "1",
                                     "--timeout", "200", "--format", "csv"});
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_EQ(PollRows(o.out), c.rows) << o.out;
    }
}

// A device silent outside its register map (--map-size): one silent register
// must not keep the station's others from being read, and a station whose
// first reference is outside the map is found at its next one.
TEST_F(Report, OneSilentRegisterDoesNotStarveItsStation)
{
    LoggedLine line(scratch_, {"--stations", "1,2", "--map-size", "50"});
    ASSERT_READY(line);
    const std::vector<std::string> poll{"poll",    "W:4:0@1", "W:4:100@1",  "W:4:5@1", "W:4:100@2", "W:4:5@2",
                                        "--times", "3",       "--interval", "0",       "--retries", "1"};
    std::vector<std::string> csv = poll;
    csv.insert(csv.end(), {"--format", "csv"});
    const Outcome o = line.Host(csv);
    EXPECT_EQ(o.status, 1) << o.err;
    const auto rows = PollRows(o.out);
    const std::string silent = "failed: silent";
    const std::string skipped = "failed: skipped: station silent";
    struct Expected {
        const char* key;
        std::string shown;
    } const expected[] = {
        // Station 1 answered W:4:0 in the same round: W:4:5 is read every round.
        {"1|W:4:0@1", Register(1, 0)},
        {"1|W:4:100@1", silent},
        {"1|W:4:5@1", Register(1, 5)},
        {"2|W:4:0@1", Register(1, 0)},
        {"2|W:4:100@1", silent},
        {"2|W:4:5@1", Register(1, 5)},
        {"3|W:4:0@1", Register(1, 0)},
        {"3|W:4:100@1", silent},
        {"3|W:4:5@1", Register(1, 5)},
        // Station 2: probed at its first reference, then at its second, which
        // answers; the round after, both are read again.
        {"1|W:4:100@2", silent},
        {"1|W:4:5@2", skipped},
        {"2|W:4:100@2", skipped},
        {"2|W:4:5@2", Register(2, 5)},
        {"3|W:4:100@2", silent},
        {"3|W:4:5@2", Register(2, 5)},
    };
    for (const Expected& e : expected) EXPECT_EQ(rows.at(e.key), e.shown) << e.key << "\n" << o.out;

    // The line per reference per round counts as the closing table does.
    const Outcome lines = line.Host(poll);
    const auto statistics = Statistics(lines.err);
    std::map<std::string, std::string> lastCounts;
    for (const std::string& l : Lines(lines.out)) {
        const std::size_t open = l.find("  [");
        if (open == std::string::npos) continue;
        std::istringstream in(l);
        std::string round, ms, unit, reference;
        in >> round >> ms >> unit >> reference;
        lastCounts[reference] = l.substr(open + 3, l.find(", loss") - open - 3);
    }
    for (const char* reference : {"W:4:0@1", "W:4:100@1", "W:4:5@1", "W:4:100@2", "W:4:5@2"}) {
        const auto& row = statistics.at(reference);
        std::string counts = "reads " + row.at("reads") + ", failed " + row.at("failed");
        if (row.at("skipped") != "0") counts += ", skipped " + row.at("skipped");
        EXPECT_EQ(lastCounts[reference], counts) << reference << "\n" << lines.out << lines.err;
    }
    EXPECT_EQ(statistics.at("W:4:5@1").at("reads"), "3") << lines.err;
    EXPECT_EQ(statistics.at("W:4:5@2").at("skipped"), "1") << lines.err;
}

// Replies with bad CRCs or cut short, as wrong settings give them: the
// station is there but garbled, with the cause, in the table and the rows,
// after every clean answer of the sweep.
TEST_F(Report, ScanReportsGarbledStationsAfterCleanOnes)
{
    struct Case {
        const char* fault;
        const char* failure;  // the row's class
        const char* cause;    // in the cause line
    } const cases[] = {
        {"bad-crc:1", "bad CRC", "with a bad CRC: a wrong baud rate or parity"},
        {"short:1", "short", "stopped short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        LoggedLine line(scratch_, {"--stations", "1-3", "--fault", c.fault, "--fault-stations", "2"});
        ASSERT_READY(line);
        const Outcome o = line.Host({"scan", "1", "4", "--baud", "9600,19200", "--timeout", "100", "--format", "jsonl"});
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.err.find("4 answered, 2 garbled"), std::string::npos) << o.err;
        // With stderr not a terminal, no progress line: only the closing count.
        EXPECT_EQ(o.err.find("scanning"), std::string::npos) << o.err;
        const std::vector<std::string> rows = Lines(o.out);
        ASSERT_EQ(rows.size(), 6u) << o.out;
        const char* order[] = {"\"station\": 1,", "\"station\": 3,", "\"station\": 1,",
                               "\"station\": 3,", "\"station\": 2,", "\"station\": 2,"};
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_NE(rows[k].find(order[k]), std::string::npos) << k << ": " << rows[k];
            const bool garbled = k >= 4;
            EXPECT_EQ(rows[k].find("\"failed\": true") != std::string::npos, garbled) << rows[k];
            EXPECT_EQ(rows[k].find(std::string("\"failure\": \"") + c.failure + "\"") != std::string::npos, garbled) << rows[k];
            EXPECT_EQ(rows[k].find(c.cause) != std::string::npos, garbled) << rows[k];
        }
        EXPECT_NE(rows[4].find("9600 8N1"), std::string::npos) << rows[4];
        EXPECT_NE(rows[5].find("19200 8N1"), std::string::npos) << rows[5];

        // Garbled answers alone: the table says so, with the cause; no clean answer, exit 1.
        const Outcome alone = line.Host({"scan", "2", "2", "--timeout", "100"});
        EXPECT_EQ(alone.status, 1) << alone.err;
        EXPECT_NE(alone.out.find(std::string("garbled: ") + c.failure), std::string::npos) << alone.out;
        EXPECT_NE(alone.out.find(c.cause), std::string::npos) << alone.out;
        EXPECT_NE(alone.err.find("0 answered, 1 garbled"), std::string::npos) << alone.err;
    }
}

}  // namespace
}  // namespace mbrtu::e2e
