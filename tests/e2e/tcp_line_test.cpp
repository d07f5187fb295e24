// The TCP line on the field's awkward days, end to end: servers that never
// answer, close after each reply, let their accept queue fill or speak Modbus
// TCP (tcp_servers.py), and mbrtu-sim --tcp with late replies and dropped
// connections. A stop ends every wait at once; waiting costs no CPU.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/csv_rows.h"
#include "tests/e2e/host_launch.h"
#include "tests/support/child_process.h"

namespace mbrtu::e2e {
namespace {

using Clock = std::chrono::steady_clock;
using test::Outcome;

constexpr int HostTimeLimitMs = 30000;
// Room for a loaded machine and the sanitizers' start-up beside a stop that
// itself takes well under 100 ms; every wait stopped here is 8 s or more.
constexpr double StopWithinMs = 1000;

const char* SimulatorPath() { return access(MBRTU_SIM_PATH, X_OK) == 0 ? MBRTU_SIM_PATH : MBRTU_SIM_FALLBACK; }

// A program started for the test whose first line is the port to open.
class Server {
public:
    explicit Server(std::vector<std::string> argv)
    {
        process_ = std::make_unique<test::ChildProcess>();
        process_->Start(argv, false, 10000);
    }
    static Server Python(const std::string& kind) { return Server({MBRTU_TCP_SERVERS, kind}); }
    static Server Simulator(std::vector<std::string> arguments)
    {
        std::vector<std::string> argv{SimulatorPath(), "--stations", "1,2", "--tcp", "0"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return Server(argv);
    }
    const std::string& Port() const { return process_->FirstLine(); }

private:
    std::unique_ptr<test::ChildProcess> process_;
};

Outcome Host(const std::string& port, std::vector<std::string> arguments)
{
    return RunHost({{}, true, HostTimeLimitMs}, port, arguments);
}

// The host started, stopped by SIGINT after startMs, and how long it took to exit after it.
struct Stopped {
    bool exited = false;
    double msAfterSignal = 0;
    std::string err;
};

Stopped StopAfter(const std::string& port, const std::vector<std::string>& arguments, int startMs)
{
    test::ChildProcess host;
    (void)host.Start(HostArgv({}, port, arguments), true, startMs);  // prints no line: waits startMs
    const auto signalled = Clock::now();
    const int status = host.Stop(SIGINT, 20000);
    Stopped s;
    s.msAfterSignal = std::chrono::duration<double, std::milli>(Clock::now() - signalled).count();
    s.exited = status != -1 && WIFEXITED(status);
    s.err = host.Errors();
    return s;
}

// CPU and wall time of one run of the host, and what it printed.
struct Usage {
    int status = -1;
    double cpuMs = 0;
    double wallMs = 0;
    std::string out;
};

Usage Measure(const std::string& port, const std::vector<std::string>& arguments)
{
    char outPath[] = "/tmp/mbrtu-usage-XXXXXX";
    const int outFd = mkstemp(outPath);
    if (outFd < 0) return {};
    const std::vector<std::string> argv = HostArgv({{}, true, HostTimeLimitMs}, port, arguments);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        dup2(outFd, 1);
        (void)!freopen("/dev/null", "w", stderr);
        execv(args[0], args.data());
        _exit(127);
    }
    Usage u;
    int status = 0;
    rusage used{};
    const bool waited = wait4(pid, &status, 0, &used) == pid;
    char buffer[4096];
    (void)lseek(outFd, 0, SEEK_SET);
    for (ssize_t n; (n = read(outFd, buffer, sizeof buffer)) > 0;) u.out.append(buffer, static_cast<std::size_t>(n));
    close(outFd);
    unlink(outPath);
    if (!waited) return u;
    u.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    u.cpuMs = ms(used.ru_utime) + ms(used.ru_stime);
    u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return u;
}

class TcpLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(SimulatorPath(), X_OK) != 0) GTEST_SKIP() << "no simulator at " << SimulatorPath();
    }
};

// Every wait of the line ends on a stop: the read of a reply that never
// comes, the reconnect to a server whose queue is full, the turnaround and
// the frame gap; each would last 8 s or more on its own.
TEST_F(TcpLine, AStopEndsEveryWaitAtOnce)
{
    const Server silent = Server::Python("silent");
    const Server fullQueue = Server::Python("full-queue");
    const Server sim = Server::Simulator({});
    ASSERT_FALSE(silent.Port().empty());
    ASSERT_FALSE(fullQueue.Port().empty());
    ASSERT_FALSE(sim.Port().empty());
    struct Case {
        const char* name;
        const std::string& port;
        std::vector<std::string> arguments;
    };
    const std::vector<std::string> slow = {"--timeout", "10000"};
    const Case cases[] = {
        {"read, no reply", silent.Port(), {"read", "W:4:0"}},
        {"write, no reply", silent.Port(), {"write", "W:4:0", "1"}},
        {"status, no reply", silent.Port(), {"status", "1", "2"}},
        {"scan, no reply", silent.Port(), {"scan", "1", "3"}},
        {"poll, no reply", silent.Port(), {"poll", "W:4:0"}},
        {"poll, reconnect to a full queue", fullQueue.Port(), {"poll", "W:4:0", "--interval", "0"}},
        {"poll, turnaround", sim.Port(), {"poll", "W:4:0", "--interval", "0", "--turnaround", "8000"}},
        {"poll, frame gap", sim.Port(), {"poll", "W:4:0", "--interval", "0", "--frame-gap", "8000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments = c.arguments;
        arguments.insert(arguments.end(), slow.begin(), slow.end());
        const Stopped s = StopAfter(c.port, arguments, 600);
        EXPECT_TRUE(s.exited) << s.err;
        EXPECT_LT(s.msAfterSignal, StopWithinMs) << s.err;
    }
}

// Replies that come late make the host wait out the line before another
// request to the station: that wait blocks, it does not spin, and no late
// reply passes for the answer to the other request.
TEST_F(TcpLine, WaitingForLateRepliesCostsNoCpu)
{
    const Server sim = Server::Simulator({"--fault", "late:2", "--late-ms", "250"});
    ASSERT_FALSE(sim.Port().empty());
    const Usage u = Measure(sim.Port(), {"poll", "W:4:0", "W:4:10", "--times", "4", "--interval", "0", "--timeout", "100",
                                         "--per-reference"});
    EXPECT_GE(u.status, 0);
    // Most of the run is waiting; a spinning wait keeps a core busy all along.
    EXPECT_GT(u.wallMs, 1000.0);
    EXPECT_LT(u.cpuMs, 0.25 * u.wallMs) << u.cpuMs << " ms of CPU in " << u.wallMs << " ms";
    std::printf("%.0f ms of CPU in %.0f ms\n", u.cpuMs, u.wallMs);
    // Register r of station 1 holds r * 7 + 1.
    const CsvRows rows(u.out);
    EXPECT_GT(rows.Count({{"reference", "W:4:0"}, {"failed", "false"}}), 0u) << u.out;
    EXPECT_EQ(rows.Count({{"reference", "W:4:0"}, {"failed", "false"}}), rows.Count({{"reference", "W:4:0"}, {"value", "1"}}))
        << u.out;
    EXPECT_EQ(rows.Count({{"reference", "W:4:10"}, {"failed", "false"}}),
              rows.Count({{"reference", "W:4:10"}, {"value", "71"}}))
        << u.out;
}

// A server that closes the connection after each reply: the host finds the
// close before its next request and opens the connection again for it.
TEST_F(TcpLine, AServerThatClosesAfterEachReplyCostsNothing)
{
    const Server server = Server::Python("close-after");
    ASSERT_FALSE(server.Port().empty());
    const Outcome wide = Host(server.Port(), {"read", "W:4:0", "200", "--timeout", "2000"});
    EXPECT_EQ(wide.status, 0) << wide.err;
    EXPECT_NE(CsvRows(wide.out).Only({"reference", "value"}).find("W:4:199,1394\n"), std::string::npos) << wide.out;
    const Outcome poll = Host(server.Port(), {"poll", "W:4:5", "W:4:0@2", "--times", "3", "--interval", "0"});
    EXPECT_EQ(poll.status, 0) << poll.err;
    EXPECT_NE(poll.err.find("6 reads, 0 failed"), std::string::npos) << poll.err;
}

// The reconnect to a server that closed after its reply costs no pause: a
// server that serves for a few seconds only answers every one of many polls
// in that time. Paying the reconnect pause on each access would fit a
// fraction of them into its life; the rest would find it gone.
TEST_F(TcpLine, EveryAccessToAServerThatClosesAfterEachReplyIsServedAtOnce)
{
    constexpr int Rounds = 60;  // at the reconnect pause each, 12 s: three times the server's life
    const Server server({MBRTU_TCP_SERVERS, "close-after", "--seconds", "4"});
    ASSERT_FALSE(server.Port().empty());
    const Outcome poll =
        Host(server.Port(), {"poll", "W:4:3", "--times", std::to_string(Rounds), "--interval", "0", "--format", "csv"});
    const CsvRows rows(poll.out);
    // Register 3 of station 1 holds 3 * 7 + 1.
    EXPECT_EQ(rows.Count({{"reference", "W:4:3"}, {"failed", "false"}, {"value", "22"}}), static_cast<std::size_t>(Rounds))
        << poll.err;
    EXPECT_EQ(poll.status, 0) << poll.err;
}

// Failures over TCP say what happened on the connection and what the server is.
TEST_F(TcpLine, FailuresSayWhatHappenedOnTheConnection)
{
    const Server dropping = Server::Simulator({"--fault", "drop:1"});
    const Server silent = Server::Python("silent");
    const Server modbusTcp = Server::Python("modbus-tcp");
    ASSERT_FALSE(dropping.Port().empty());
    ASSERT_FALSE(silent.Port().empty());
    ASSERT_FALSE(modbusTcp.Port().empty());
    struct Case {
        const char* name;
        const std::string& port;
        std::vector<std::string> arguments;
        const char* kind;
        std::vector<std::string> says;
    };
    const Case cases[] = {
        {"sent in full, then closed",
         dropping.Port(),
         {"write", "W:4:0", "5"},
         "connection-closed",
         {"went out in full and the connection to " + dropping.Port() + " closed before the reply",
          "sent in full, then the connection closed before any reply"}},
        {"silence through the server",
         silent.Port(),
         {"read", "W:4:0@7", "--timeout", "100", "--retries", "1"},
         "silent",
         {"no byte came back from station 7 through the server " + silent.Port(), "the server's serial side"}},
        {"a Modbus TCP server", modbusTcp.Port(), {"read", "W:4:0", "--timeout", "200"}, "bad-crc", {"speaks Modbus TCP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome text = Host(c.port, c.arguments);
        EXPECT_EQ(text.status, 1) << text.err;
        for (const std::string& part : c.says) EXPECT_NE(text.err.find(part), std::string::npos) << text.err;
        EXPECT_EQ(text.err.find("A/B"), std::string::npos) << text.err;
        std::vector<std::string> json = c.arguments;
        json.insert(json.end(), {"--format", "json"});
        const Outcome j = Host(c.port, json);
        EXPECT_NE(j.out.find(std::string("\"kind\": \"") + c.kind + "\""), std::string::npos) << j.out;
    }
    // In a poll's rows the same exchange is a closed connection, not a frame that could not be sent.
    const Outcome poll = Host(dropping.Port(), {"poll", "W:4:0", "--times", "1"});
    EXPECT_EQ(CsvRows(poll.out).Count({{"failed", "true"}, {"failure", "connection closed"}}), 1u) << poll.out;
}

// The serial side of a device server is the server's: a sweep through one is
// refused with the reason, and line settings given for one draw a note.
TEST_F(TcpLine, SerialSettingsAreTheServers)
{
    const Server sim = Server::Simulator({});
    ASSERT_FALSE(sim.Port().empty());
    const Outcome sweep = Host(sim.Port(), {"scan", "1", "2", "--baud", "9600,19200,38400", "--parity", "N,E"});
    EXPECT_EQ(sweep.status, 2) << sweep.err;
    EXPECT_NE(sweep.err.find("cannot be made through " + sim.Port()), std::string::npos) << sweep.err;
    EXPECT_EQ(sweep.out, "");
    const Outcome read = Host(sim.Port(), {"read", "W:4:0", "--baud", "115200", "--parity", "E"});
    EXPECT_EQ(read.status, 0) << read.err;
    EXPECT_NE(read.err.find("do not reach the device through " + sim.Port()), std::string::npos) << read.err;
    const Outcome plain = Host(sim.Port(), {"read", "W:4:0"});
    EXPECT_EQ(plain.err, "");
}

}  // namespace
}  // namespace mbrtu::e2e
