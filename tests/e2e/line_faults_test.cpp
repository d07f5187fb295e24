// The host on a bad line, end to end against mbrtu-sim's faults: how long a
// failure takes (generous guards against a wait coming back, not figures),
// what the scan finds, the cause line of each way of failing, and stopping
// at once on SIGINT or SIGTERM.
#include <gtest/gtest.h>

#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/host_launch.h"
#include "tests/e2e/scratch_files.h"
#include "tests/support/child_process.h"

namespace mbrtu::e2e {
namespace {

using test::Outcome;

using Clock = std::chrono::steady_clock;

const char* SimulatorPath() { return access(MBRTU_SIM_PATH, X_OK) == 0 ? MBRTU_SIM_PATH : MBRTU_SIM_FALLBACK; }

// True when a row of the CSV has every given cell, in this order (other cells between).
bool HasRow(const std::string& csv, const std::vector<std::string>& cells)
{
    for (std::size_t start = 0; start < csv.size();) {
        std::size_t end = csv.find('\n', start);
        if (end == std::string::npos) end = csv.size();
        const std::string line = csv.substr(start, end - start);
        std::size_t next = 0;
        for (std::size_t at = 0; at <= line.size() && next < cells.size();) {
            const std::size_t comma = std::min(line.find(',', at), line.size());
            if (line.compare(at, comma - at, cells[next]) == 0 && comma - at == cells[next].size()) ++next;
            at = comma + 1;
        }
        if (next == cells.size()) return true;
        start = end + 1;
    }
    return false;
}

// Room for a loaded machine on top of what the protocol itself takes.
constexpr double LoadedMachineMs = 400;

class FaultLine {
public:
    explicit FaultLine(std::vector<std::string> simArguments)
    {
        std::vector<std::string> argv{SimulatorPath()};
        argv.insert(argv.end(), simArguments.begin(), simArguments.end());
        sim_ = std::make_unique<test::ChildProcess>();
        if (sim_->Start(argv, false, 5000)) port_ = sim_->FirstLine();
    }
    bool Ready() const { return !port_.empty(); }
    const std::string& Port() const { return port_; }

    std::vector<std::string> Argv(const std::vector<std::string>& arguments) const { return HostArgv({}, port_, arguments); }
    // The outcome and the wall time it took, in milliseconds.
    Outcome Host(const std::vector<std::string>& arguments, double* ms = nullptr) const
    {
        return RunHost({}, port_, arguments, ms);
    }

private:
    std::unique_ptr<test::ChildProcess> sim_;
    std::string port_;
};

class LineFaults : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(access(SimulatorPath(), X_OK), 0) << "no simulator at " << SimulatorPath(); }
};

#define ASSERT_READY(line) ASSERT_TRUE((line).Ready()) << "the simulator gave no port"

// Each failure costs its time-outs and no wait beside them: a silent
// station its attempts, a scan one time-out per absent station, a dropped
// reply one time-out and the retry.
TEST_F(LineFaults, FailuresCostTheirTimeOutsAndNoMore)
{
    FaultLine line({"--stations", "4,9"});
    ASSERT_READY(line);
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        double protocolMs;  // time-outs and the driver's 5 ms pause after each failed attempt
    };
    const Case cases[] = {
        {"silent station, 3 attempts", {"read", "W:4:0@3", "--timeout", "300", "--retries", "3"}, 1, 3 * 305.0},
        {"scan of 32 with two present", {"scan", "1", "32", "--timeout", "30", "--format", "csv"}, 0, 30 * 35.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double ms = 0;
        const Outcome o = line.Host(c.arguments, &ms);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_LT(ms, c.protocolMs + LoadedMachineMs) << o.err;
    }
    const Outcome scan = line.Host({"scan", "1", "10", "--timeout", "30", "--format", "csv"});
    EXPECT_TRUE(HasRow(scan.out, {"4", "W:4:0@4"})) << scan.out;
    EXPECT_TRUE(HasRow(scan.out, {"9", "W:4:0@9"})) << scan.out;

    // A refusal is complete at five bytes: it is not waited out to the time-out.
    FaultLine refusing({"--stations", "1", "--fault", "exception:1", "--exception-code", "2"});
    ASSERT_READY(refusing);
    double refusedMs = 0;
    const Outcome refused = refusing.Host({"read", "W:4:0", "10", "--timeout", "2000", "--retries", "1"}, &refusedMs);
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_LT(refusedMs, 2000.0) << refused.err;

    // Every second request goes unanswered: after a first read, the next
    // one's first attempt is lost and its retry answered.
    FaultLine dropping({"--stations", "1", "--fault", "silent:2"});
    ASSERT_READY(dropping);
    EXPECT_EQ(dropping.Host({"read", "W:4:0"}).status, 0);
    double ms = 0;
    const Outcome retried = dropping.Host({"read", "W:4:0", "--timeout", "300", "--trace"}, &ms);
    EXPECT_EQ(retried.status, 0) << retried.err;
    EXPECT_NE(retried.err.find("timed out"), std::string::npos) << retried.err;
    EXPECT_LT(ms, 305.0 + LoadedMachineMs) << retried.err;
}

// Every way of failing gets its own cause line, in the message and in JSON.
TEST_F(LineFaults, EachFailureNamesItsCause)
{
    struct Case {
        std::vector<std::string> fault;
        const char* kind;
        const char* cause;
        std::vector<std::string> read = {"read", "W:4:0"};
    };
    const Case cases[] = {
        {{"--fault", "silent:1"}, "silent", "no byte came back: check the station number, the baud rate"},
        // Bad CRCs on every reply: the line's settings or its wiring, not noise.
        {{"--fault", "bad-crc:1"},
         "bad-crc",
         "every reply came back with a bad CRC: a wrong baud rate or parity, or swapped A/B lines"},
        {{"--fault", "wrong-station:1"}, "wrong-station", "check the station number, or two devices share one address"},
        {{"--fault", "wrong-function:1"}, "wrong-function", "another function"},
        {{"--fault", "short:1"}, "short", "the reply stopped short"},
        {{"--fault", "exception:1", "--exception-code", "2"},
         "exception",
         "exception 2 (illegal data address): that register does not exist on this device"},
        {{"--fault", "exception:1"}, "exception", "exception 4 (server device failure)"},
        {{"--fault", "bad-count:1"}, "byte-count", "the reply's byte count is not the one the request asks for"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> sim{"--stations", "1"};
        sim.insert(sim.end(), c.fault.begin(), c.fault.end());
        FaultLine line(sim);
        ASSERT_READY(line);
        std::vector<std::string> read = c.read;
        read.insert(read.end(), {"--timeout", "100"});
        const Outcome text = line.Host(read);
        EXPECT_EQ(text.status, 1) << text.err;
        EXPECT_NE(text.err.find("\n  cause: "), std::string::npos) << text.err;
        EXPECT_NE(text.err.find(c.cause), std::string::npos) << text.err;
        EXPECT_EQ(text.err.find("echo"), std::string::npos) << "a read echoes nothing: " << text.err;
        read.insert(read.end(), {"--format", "json"});
        const Outcome json = line.Host(read);
        EXPECT_EQ(json.status, 1) << json.err;
        EXPECT_NE(json.out.find(std::string("\"kind\": \"") + c.kind + "\""), std::string::npos) << json.out;
        EXPECT_NE(json.out.find("\"cause\": "), std::string::npos) << json.out;
    }
}

TEST_F(LineFaults, RefusalsSayWhy)
{
    FaultLine line({"--stations", "1"});
    ASSERT_READY(line);
    struct Case {
        std::vector<std::string> arguments;
        const char* why;
    };
    const Case cases[] = {
        {{"read", "W:4:65535", "2"}, "its last element, 65536, lies past 65535"},
        {{"read", "X:0:65530", "10"}, "its last element, 65539, lies past 65535"},
        {{"read", "W:Lamp:0@250", "8"}, "its last station, 257, lies past 255"},
        // Offsets outside what the driver serves name the offset and the range served.
        {{"read", "W:4:0", "--one-based"}, "offset 0 is outside what the driver serves for W:4 here: offsets 1 to 65536"},
        {{"write", "W:4:0", "1", "--one-based"}, "offset 0 is outside what the driver serves for W:4 here: offsets 1 to "},
        // The range is the one a read goes out for (CW1: register 2n + 9488 up to 65535).
        {{"read", "W:CW1:2147479000", "--model", "Emerson"},
         "offset 2147479000 is outside what the driver serves for W:CW1 here: offsets 0 to 28023"},
        {{"read", "W:SV:4294967294", "--model", "Haiwell"},
         "offset 4294967294 is outside what the driver serves for W:SV here: offsets 0 to 48127"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        const Outcome o = line.Host(c.arguments);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find(c.why), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("not known"), std::string::npos) << o.err;
    }
}

// A write cut into several requests that fails in a later one says how
// much went out before it.
TEST_F(LineFaults, WriteFailingInALaterRequestSaysHowMuchWasWritten)
{
    struct Case {
        const char* name;
        std::vector<std::string> model;
        const char* silent;  // which request of the write goes unanswered
        const char* reference;
        int elements;
        const char* written;
    };
    // Generic: 123 registers a request. TianHong: chunks of 125 elements, each as
    // 123 registers and the rest, so two good requests carry 125 elements.
    const Case cases[] = {
        {"generic", {}, "silent:2", "W:4:0", 200, "123 of 200 elements were written before the failing request"},
        {"TianHong",
         {"--model", "TianHong"},
         "silent:3",
         "W:4:100",
         250,
         "125 of 250 elements were written before the failing request"},
        // Coils: 1968 a request, one element each in area X, sixteen in area W.
        {"coils", {}, "silent:2", "X:0:0", 2000, "1968 of 2000 elements were written before the failing request"},
        {"coils in words", {}, "silent:2", "W:0:0", 200, "123 of 200 elements were written before the failing request"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultLine line({"--stations", "1", "--fault", c.silent});
        ASSERT_READY(line);
        std::vector<std::string> arguments{"write", c.reference};
        for (int i = 0; i < c.elements; ++i) arguments.push_back(std::to_string(i % 2));  // fits bits too
        arguments.insert(arguments.end(), {"--timeout", "100", "--retries", "1"});
        arguments.insert(arguments.end(), c.model.begin(), c.model.end());
        const Outcome o = line.Host(arguments);
        EXPECT_EQ(o.status, 1) << o.err;
        EXPECT_NE(o.err.find(c.written), std::string::npos) << o.err;
    }
    // A bit written inside a register reads the register first: its good
    // exchange wrote nothing, and no count is claimed.
    FaultLine line({"--stations", "1", "--fault", "silent:2"});
    ASSERT_READY(line);
    const Outcome bit = line.Host({"write", "W:4:0.3", "1", "--timeout", "100", "--retries", "1"});
    EXPECT_EQ(bit.status, 1) << bit.err;
    EXPECT_NE(bit.err.find("1 good and 1 failed attempt"), std::string::npos) << bit.err;
    EXPECT_EQ(bit.err.find("elements were written"), std::string::npos) << bit.err;
}

TEST_F(LineFaults, ScanFindsWhatAnswersAndNamesRefusals)
{
    // Station 3 refuses every request with exception 2; station 7 answers.
    FaultLine refusing({"--stations", "3", "--fault", "exception:1", "--exception-code", "2"});
    FaultLine answering({"--stations", "7"});
    ASSERT_READY(refusing);
    ASSERT_READY(answering);
    const Outcome refused = refusing.Host({"scan", "1", "8", "--timeout", "50", "--format", "csv"});
    EXPECT_EQ(refused.status, 0) << refused.err;
    EXPECT_TRUE(HasRow(refused.out, {"3", "W:4:0@3", "9600 8N1", "exception 2 illegal data address"})) << refused.out;

    // --probe reads the register asked for, at each station.
    const Outcome probed = answering.Host({"scan", "6", "8", "--timeout", "50", "--probe", "W:4:1000", "--format", "csv"});
    EXPECT_EQ(probed.status, 0) << probed.err;
    EXPECT_TRUE(HasRow(probed.out, {"7", "W:4:1000@7", "9600 8N1", "value " + std::to_string(1000 * 7 + 7)})) << probed.out;

    // A sweep: every speed a terminal takes finds the station; the parities
    // it cannot take are named and skipped.
    const Outcome swept =
        answering.Host({"scan", "7", "7", "--timeout", "50", "--baud", "9600,38400", "--parity", "N,E", "--format", "csv"});
    EXPECT_EQ(swept.status, 0) << swept.err;
    EXPECT_TRUE(HasRow(swept.out, {"7", "9600 8N1"})) << swept.out;
    EXPECT_TRUE(HasRow(swept.out, {"7", "38400 8N1"})) << swept.out;
    EXPECT_NE(swept.err.find("38400 8E1: skipped, the port does not take these settings"), std::string::npos) << swept.err;
}

// A stop request ends the wait on a silent station at once, whatever the
// time-out, and the command says so and exits 130. The exchange it cut off
// is shown as stopped, not counted as lost; a write it cut off says how much
// of it was carried out.
TEST_F(LineFaults, SignalsEndEveryCommandAtOnce)
{
    FaultLine line({"--stations", "1"});
    FaultLine secondSilent({"--stations", "1", "--fault", "silent:2"});
    ASSERT_READY(line);
    ASSERT_READY(secondSilent);
    std::vector<std::string> twoRequests{"write", "W:4:0"};
    for (int i = 0; i < 200; ++i) twoRequests.push_back(std::to_string(i));
    // A check stopped at its second tag: the third was never read, so it did not answer.
    const Scratch scratch("mbrtu-stopped-check");
    const std::string tags = scratch.File("tags.csv");
    WriteFile(tags, "name,reference,type,order\nhere,W:4:0@1,,\ngone,W:4:0@3,,\nafter,W:4:1@1,,\n");
    struct Case {
        const FaultLine* line;
        std::vector<std::string> arguments;
        std::vector<const char*> closing;  // on stderr
    };
    const Case cases[] = {
        {&line, {"read", "W:4:0@3"}, {"stopped by a signal"}},
        {&line, {"write", "W:4:0@3", "1"}, {"stopped by a signal"}},
        {&line, {"scan", "2", "6"}, {"stopped"}},
        {&line, {"status", "3", "1"}, {"stopped"}},
        {&line, {"poll", "W:4:0@3"}, {"poll: 1 rounds, 0 reads, 0 failed, loss 0.0% (0 of 0 exchanges)", ", stopped\n"}},
        {&line, {"check", "--tags", tags, "--format", "csv"}, {"check: 1 of 3 tags answered (stopped)\n"}},
        {&secondSilent, twoRequests, {"123 of 200 elements were written before the request the stop cut off"}},
    };
    for (const int signal : {SIGINT, SIGTERM}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.arguments[0] + (signal == SIGINT ? " SIGINT" : " SIGTERM"));
            std::vector<std::string> arguments = c.arguments;
            arguments.insert(arguments.end(), {"--timeout", "60000"});
            const std::vector<std::string> argv = c.line->Argv(arguments);
            int err[2];
            ASSERT_EQ(pipe(err), 0);
            const pid_t pid = fork();
            if (pid == 0) {
                dup2(err[1], 2);
                const int null = ::open("/dev/null", O_WRONLY);
                dup2(null, 1);
                std::vector<char*> args;
                for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
                args.push_back(nullptr);
                execv(args[0], args.data());
                _exit(127);
            }
            close(err[1]);
            usleep(400 * 1000);  // the request is out and the wait has begun
            const auto start = Clock::now();
            kill(pid, signal);
            int status = 0;
            waitpid(pid, &status, 0);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            std::string text;
            char buffer[4096];
            for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
            close(err[0]);
            ASSERT_TRUE(WIFEXITED(status)) << text;
            EXPECT_EQ(WEXITSTATUS(status), 130) << text;
            EXPECT_LT(ms, 100 + LoadedMachineMs) << text;
            for (const char* closing : c.closing) EXPECT_NE(text.find(closing), std::string::npos) << closing << "\n" << text;
        }
    }
}

// Results or a trace that could not be written fail the command with exit
// status 4 and say so, in every format; a poll ends with its closing count.
TEST_F(LineFaults, OutputThatCannotBeWrittenIsAnError)
{
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    FaultLine line({"--stations", "1"});
    ASSERT_READY(line);
    const std::vector<std::vector<std::string>> commands = {
        {"read", "W:4:0", "3"},
        {"write", "W:4:0", "1", "2"},
        {"poll", "W:4:0", "--interval", "50"},  // would run until stopped
        {"scan", "1", "2", "--timeout", "50"},
    };
    for (const auto& command : commands) {
        for (const char* format : {"table", "csv", "json", "jsonl"}) {
            SCOPED_TRACE(command[0] + " --format " + format);
            std::vector<std::string> arguments = command;
            arguments.insert(arguments.end(), {"--format", format});
            const std::vector<std::string> argv = line.Argv(arguments);
            std::string shell = "exec";
            for (const std::string& a : argv) shell += " '" + a + "'";
            shell += " >/dev/full";
            const Outcome o = test::Run({"/bin/sh", "-c", shell}, 20000);
            EXPECT_EQ(o.status, 4) << o.err;
            EXPECT_NE(o.err.find("standard output could not be written: No space left on device"), std::string::npos) << o.err;
            if (command[0] == "poll") EXPECT_NE(o.err.find("poll: 1 rounds"), std::string::npos) << o.err;
        }
    }
    // A run that failed an exchange and lost its output too ends with the
    // status of lost output, which says more than the failed read's 1.
    {
        std::string shell = "exec";
        for (const std::string& a :
             line.Argv({"poll", "W:4:0", "W:4:0@200", "--times", "1", "--retries", "1", "--timeout", "50"})) {
            shell += " '" + a + "'";
        }
        const Outcome o = test::Run({"/bin/sh", "-c", shell + " >/dev/full"}, 20000);
        EXPECT_EQ(o.status, 4) << o.err;
    }
    // The trace file: the frames of a read, and of a poll that stops at once.
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"read", "W:4:0"}, std::vector<std::string>{"poll", "W:4:0", "--interval", "50"}}) {
        SCOPED_TRACE(command[0] + " --trace-file /dev/full");
        std::vector<std::string> arguments = command;
        arguments.insert(arguments.end(), {"--trace-file", "/dev/full"});
        const Outcome o = line.Host(arguments);
        EXPECT_EQ(o.status, 4) << o.err;
        EXPECT_NE(o.err.find("--trace-file /dev/full could not be written: No space left on device"), std::string::npos)
            << o.err;
    }
}

// A reader that went away before the first row (| head -0): every command
// ends with the status of lost output and says so once, never killed by
// SIGPIPE; a poll that would run until stopped ends too.
TEST_F(LineFaults, AClosedPipeIsLostOutputNotADeathBySignal)
{
    FaultLine line({"--stations", "1"});
    ASSERT_READY(line);
    const Scratch scratch("mbrtu-pipe");
    const std::string tags = scratch.File("tags.csv");
    WriteFile(tags, "name,reference,type,order\nlevel,W:4:0@1,,\n");
    const std::vector<std::vector<std::string>> commands = {
        {"read", "W:4:0", "3"},
        {"read", "W:4:0", "3", "--format", "csv"},
        {"write", "W:4:0", "1", "2"},
        {"poll", "W:4:0", "--interval", "50"},
        {"poll", "W:4:0", "--interval", "50", "--format", "jsonl"},
        {"scan", "1", "2", "--timeout", "50"},
        {"status", "1"},
        {"check", "--tags", tags},
        {"ident", "--station", "1"},
        {"--help"},
    };
    // The write end of a pipe whose read end is closed, handed to the host as
    // its standard output: no race with a reader that has yet to go.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : ""));
        std::string shell = "exec";
        for (const std::string& a : line.Argv(command)) shell += " '" + a + "'";
        shell += " >&" + std::to_string(ends[1]);
        const Outcome o = test::Run({"/bin/sh", "-c", shell}, 20000);
        EXPECT_EQ(o.status, 4) << o.err;
        EXPECT_NE(o.err.find("mbrtu-host: standard output could not be written"), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("mbrtu-host:"), o.err.rfind("mbrtu-host:")) << "said more than once: " << o.err;
    }
    close(ends[1]);
}

// Files of other rows and pages that are not the host's are refused (exit 2)
// and left as they were, before anything is sent; a file in a folder that is
// not there cannot be created (exit 3), whichever option names it.
TEST_F(LineFaults, FilesThatAreThereOrCannotBeCreatedAreFoundBeforeAnythingIsSent)
{
    FaultLine line({"--stations", "1"});
    ASSERT_READY(line);
    const Scratch scratch("mbrtu-files");
    const std::string tags = scratch.File("tags.csv");
    WriteFile(tags, "name,reference,type,order\nlevel,W:4:0@1,,\n");
    const std::string log = scratch.File("day.csv");
    const std::string held = "time,round,flow\n2026-01-01T00:00:00.000Z,1,7\n";
    const std::string gone = scratch.File("gone/file");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {"read onto other columns", {"read", "W:4:0", "--output", log}, 2, "other columns"},
        {"read --tags onto other columns", {"read", "--tags", tags, "--output", log}, 2, "other columns"},
        {"JSON lines onto CSV",
         {"poll", "W:4:0", "--times", "1", "--format", "jsonl", "--output", log},
         2,
         "other rows than JSON lines"},
        {"a poll's page over a CSV log", {"poll", "W:4:0", "--times", "1", "--report", log}, 2, "not a report page"},
        {"a check's page over a CSV log", {"check", "--tags", tags, "--report", log}, 2, "not a report page"},
        {"--output in a missing folder", {"read", "W:4:0", "--output", gone}, 3, "--output"},
        {"--report in a missing folder", {"poll", "W:4:0", "--times", "1", "--report", gone}, 3, "--report"},
        {"--trace-file in a missing folder", {"read", "W:4:0", "--trace-file", gone}, 3, "--trace-file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(log, held);
        std::vector<std::string> arguments = c.arguments;
        arguments.emplace_back("--trace");  // every frame sent, on standard error
        const Outcome o = line.Host(arguments);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find(" tx "), std::string::npos) << "a request was sent: " << o.err;
        EXPECT_EQ(ReadFile(log), held);
    }
}

}  // namespace
}  // namespace mbrtu::e2e

namespace mbrtu::e2e {
namespace {

// The simulator ends while poll runs: its terminal is gone. Poll names the
// port as gone once, and then tries to open it again each round.
TEST_F(LineFaults, PortThatIsGoneIsNamedOnceAndTriedAgain)
{
    FaultLine line({"--stations", "1", "--seconds", "1"});
    ASSERT_READY(line);
    const Outcome o = line.Host({"poll", "W:4:0", "--times", "4", "--interval", "600", "--timeout", "100"});
    EXPECT_EQ(o.status, 1) << o.err;
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = o.out.find(what); at != std::string::npos; at = o.out.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("port " + line.Port() + " is gone"), 1u) << o.out;
    EXPECT_GE(count("is still gone (tried to open it again)"), 1u) << o.out;
    EXPECT_EQ(count("did not deliver"), 0u) << o.out;
}

}  // namespace
}  // namespace mbrtu::e2e

namespace mbrtu::e2e {
namespace {

// A status stopped while it waits on a silent station shows the stations it
// had already asked, and exits as stopped.
TEST_F(LineFaults, StoppedStatusShowsTheStationsAlreadyAsked)
{
    FaultLine line({"--stations", "1,2"});
    ASSERT_READY(line);
    const std::vector<std::string> argv = line.Argv({"status", "1", "3", "--timeout", "60000"});
    int out[2];
    int err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    usleep(800 * 1000);  // stations 1 and 2 have answered; station 3's wait has begun
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    const auto drain = [](int fd) {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
        close(fd);
        return text;
    };
    const std::string said = drain(out[0]);
    const std::string errors = drain(err[0]);
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 130) << errors;
    EXPECT_NE(said.find("W:Lamp:0@1"), std::string::npos) << said;
    EXPECT_NE(said.find("W:Lamp:0@2"), std::string::npos) << said;
    EXPECT_EQ(said.find("W:Lamp:0@3"), std::string::npos) << said;
    EXPECT_NE(errors.find("stopped after 2 of the stations were asked"), std::string::npos) << errors;
}

}  // namespace
}  // namespace mbrtu::e2e
