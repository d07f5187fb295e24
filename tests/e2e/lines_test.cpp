// The lines people have, end to end: RTU over TCP to mbrtu-sim --tcp, the frame
// gap and turnaround against --min-gap, the echo of 2-wire adapters, and the
// port list over a scratch /dev tree.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/csv_rows.h"
#include "tests/e2e/host_launch.h"
#include "tests/support/child_process.h"
#include "tests/support/reference_crc.h"

namespace mbrtu::e2e {
namespace {

using test::Outcome;
using test::Run;

constexpr int HostTimeLimitMs = 30000;
constexpr const char* ReplyTimeoutMs = "400";

const char* SimulatorPath() { return access(MBRTU_SIM_PATH, X_OK) == 0 ? MBRTU_SIM_PATH : MBRTU_SIM_FALLBACK; }

Outcome Host(const std::string& port, std::vector<std::string> arguments)
{
    return RunHost({{"--timeout", ReplyTimeoutMs, "--format", "csv"}, false, HostTimeLimitMs}, port, arguments);
}

// mbrtu-sim with the given options; its first line is the port to open.
class Sim {
public:
    explicit Sim(std::vector<std::string> arguments)
    {
        std::vector<std::string> argv{SimulatorPath(), "--stations", "1,2"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        process_ = std::make_unique<test::ChildProcess>();
        process_->Start(argv, false, 5000);
    }
    const std::string& Port() const { return process_->FirstLine(); }
    Outcome Host(std::vector<std::string> arguments) const { return e2e::Host(Port(), std::move(arguments)); }

private:
    std::unique_ptr<test::ChildProcess> process_;
};

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A serial server played by the test on loopback: takes one connection and
// answers the n-th request of 8 bytes with answers[n] (none past the list);
// an empty answer closes the connection and stops listening.
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<std::vector<uint8_t>> answers) : answers_(std::move(answers))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            return;
        }
        port_ = "tcp:127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        serving_ = std::thread([this] { Serve(); });
    }
    ~ScriptedServer()
    {
        stop_ = true;
        if (serving_.joinable()) serving_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    const std::string& Port() const { return port_; }

private:
    // Waits for a descriptor to be readable, in slices, until stopped.
    bool Readable(int fd)
    {
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) return true;
        }
        return false;
    }
    void Serve()
    {
        if (!Readable(listener_)) return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::size_t served = 0;
        std::vector<uint8_t> request;
        while (connection >= 0 && Readable(connection)) {
            uint8_t byte = 0;
            if (::recv(connection, &byte, 1, 0) != 1) break;
            request.push_back(byte);
            if (request.size() < RequestBytes) continue;
            request.clear();
            if (served < answers_.size() && answers_[served].empty()) {
                ::close(listener_.exchange(-1));
                break;
            }
            if (served < answers_.size()) {
                const std::vector<uint8_t>& answer = answers_[served];
                (void)::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            }
            ++served;
        }
        if (connection >= 0) ::close(connection);
    }

    static constexpr std::size_t RequestBytes = 8;
    std::vector<std::vector<uint8_t>> answers_;
    std::atomic<int> listener_{-1};
    std::string port_;
    std::atomic<bool> stop_{false};
    std::thread serving_;
};

// Station 1's reply to a one-register read of function 3, with its CRC.
std::vector<uint8_t> RegisterReply(uint16_t value)
{
    std::vector<uint8_t> reply = {0x01, 0x03, 0x02, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), 0, 0};
    const uint16_t crc = test::ReferenceCrc16({reply.data(), 5});
    reply[5] = static_cast<uint8_t>(crc & 0xFF);
    reply[6] = static_cast<uint8_t>(crc >> 8);
    return reply;
}

const std::vector<uint8_t> ReadRegister0 = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};

std::vector<uint8_t> Joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Lines : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (access(SimulatorPath(), X_OK) != 0) GTEST_SKIP() << "no simulator at " << SimulatorPath();
    }
};

#define EXPECT_OK(o) EXPECT_EQ((o).status, 0) << (o).err

TEST_F(Lines, EveryReadAndWriteKindOverTcpGivesWhatAPseudoTerminalGives)
{
    const Sim tcp({"--tcp", "0"});
    const Sim pty({});
    ASSERT_EQ(tcp.Port().rfind("tcp:127.0.0.1:", 0), 0u) << tcp.Port();
    ASSERT_FALSE(pty.Port().empty());
    // Each write is read back; both simulators start alike and get the same writes.
    const std::vector<std::vector<std::string>> steps = {
        {"read", "W:4:100", "3"},
        {"read", "W:3:5", "2"},
        {"read", "X:0:0", "20"},
        {"read", "X:1:0", "20"},
        {"read", "W:0:0", "2"},
        {"read", "W:1:1"},
        {"read", "X:3:16", "8"},
        {"read", "X:4:160", "8"},
        {"read", "D:4:200"},
        {"read", "D:3:4"},
        {"read", "W:4:0", "300"},
        {"read", "X:0:0", "2000"},
        {"write", "W:4:300", "4321"},
        {"read", "W:4:300"},
        {"write", "W:4:310", "1", "2", "3"},
        {"read", "W:4:310", "3"},
        {"write", "X:0:50", "1"},
        {"write", "X:0:60", "1", "0", "1"},
        {"read", "X:0:50", "13"},
        {"write", "W:0:10", "0xA5A5"},
        {"read", "W:0:10"},
        {"write", "W:4BIT:12.3", "1"},
        {"read", "W:4:12", "--type", "hex"},
        {"write", "D:4:400", "-5", "--type", "i32"},
        {"read", "D:4:400", "--type", "i32"},
        {"read", "W:4:100", "--model", "TianHong"},
        {"read", "W:4:0@2", "2"},
    };
    for (const std::vector<std::string>& step : steps) {
        std::string joined;
        for (const std::string& a : step) joined += a + " ";
        SCOPED_TRACE(joined);
        const Outcome overTcp = tcp.Host(step);
        const Outcome overPty = pty.Host(step);
        EXPECT_OK(overTcp);
        EXPECT_OK(overPty);
        // Every row and cell alike but the time it was read at.
        EXPECT_EQ(CsvRows(overTcp.out).Without({"time"}), CsvRows(overPty.out).Without({"time"}));
        EXPECT_FALSE(overTcp.out.empty());
    }
    // Not only alike, but right: register r of station 1 holds r * 7 + 1.
    EXPECT_NE(CsvRows(tcp.Host({"read", "W:4:100", "3"}).out)
                  .Only({"reference", "value"})
                  .find("W:4:100,701\nW:4:101,708\nW:4:102,715\n"),
              std::string::npos);
    EXPECT_NE(CsvRows(tcp.Host({"read", "W:4:300"}).out).Only({"reference", "value"}).find("W:4:300,4321\n"),
              std::string::npos);
}

TEST_F(Lines, AConnectionDroppedMidPollIsReopenedAndThePollGoesOn)
{
    const Sim sim({"--tcp", "0", "--fault", "drop:3"});
    const Outcome o = sim.Host({"poll", "W:4:100", "--times", "7", "--interval", "0", "--trace"});
    EXPECT_EQ(o.status, 1) << o.err;
    // Rounds 3 and 6 meet the dropped connection; every other round reads the value.
    EXPECT_NE(o.err.find("7 reads, 2 failed"), std::string::npos) << o.err;
    EXPECT_EQ(CsvRows(o.out).Count({{"failed", "false"}, {"value", "701"}}), 5u) << o.out;
    EXPECT_EQ(Count(o.err, "connection lost: closed by the server"), 2u) << o.err;
    EXPECT_EQ(Count(o.err, "connected again to " + sim.Port()), 2u) << o.err;
}

TEST_F(Lines, AFailedAccessOverTcpSaysTheConnectionWasLost)
{
    const Sim sim({"--tcp", "0", "--fault", "drop:1"});
    const Outcome o = sim.Host({"read", "W:4:100"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("the connection to " + sim.Port() + " was lost (closed by the server)"), std::string::npos) << o.err;
}

TEST_F(Lines, AServerThatIsGoneIsTriedAgainForEachAccessAndThePollGoesOn)
{
    const ScriptedServer server({RegisterReply(7), {}});
    ASSERT_FALSE(server.Port().empty());
    const Outcome o = Host(server.Port(), {"poll", "W:4:0", "--times", "4", "--interval", "0", "--trace"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("4 reads, 3 failed"), std::string::npos) << o.err;
    EXPECT_EQ(Count(o.err, "connection lost: closed by the server"), 1u) << o.err;
    // One reconnect for each access after the loss (and for the status bit read
    // that each failure message makes), each refused.
    EXPECT_GE(Count(o.err, "reconnect failed: Connection refused"), 3u) << o.err;
    EXPECT_NE(o.err.find("could not be opened again (Connection refused)"), std::string::npos) << o.err;
}

TEST_F(Lines, AServerThatNeverAnswersTimesOutAndOneThatIsNotThereIsASetupError)
{
    const ScriptedServer silent({});
    ASSERT_FALSE(silent.Port().empty());
    const Outcome quiet = Host(silent.Port(), {"read", "W:4:0", "--retries", "2"});
    EXPECT_EQ(quiet.status, 1);
    EXPECT_NE(quiet.err.find("timed out, no reply x2"), std::string::npos) << quiet.err;

    std::string gone;
    {
        const ScriptedServer closed({});
        gone = closed.Port();
    }
    const Outcome refused = Host(gone, {"read", "W:4:0"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.err.find("cannot connect to " + gone), std::string::npos) << refused.err;
}

// Whether a trace line is a frame in that direction: its stamp, "ms", the
// time since the frame before (if any), then the direction.
bool IsFrame(const std::string& line, const char* direction)
{
    std::size_t at = line.find(" ms ");
    if (at == std::string::npos) return false;
    at = line.find_first_not_of(' ', at + 3);
    if (at != std::string::npos && line[at] == '+') at = line.find_first_not_of(' ', line.find(' ', at));
    const std::string word = std::string(direction) + "  ";
    return at != std::string::npos && line.compare(at, word.size(), word) == 0;
}

// The milliseconds of every trace line that is a frame in that direction.
std::vector<double> Times(const std::string& trace, const char* direction)
{
    std::vector<double> times;
    std::size_t start = 0;
    while (start < trace.size()) {
        const std::size_t end = trace.find('\n', start);
        const std::string line = trace.substr(start, end - start);
        if (IsFrame(line, direction)) times.push_back(std::atof(line.c_str()));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return times;
}

TEST_F(Lines, FrameGapAndTurnaroundKeepASlowDeviceAnswering)
{
    // The device ignores a request that comes within 100 ms of its last answer
    // (far more than a loaded machine takes between two requests);
    // 300 registers take three requests, the second right after the first answer.
    struct Case {
        std::vector<std::string> options;
        int status;
        const char* note;  // the trace's note on the timing, if any
    };
    const std::vector<Case> cases = {
        {{}, 1, nullptr},
        {{"--frame-gap", "auto"}, 1, "frame gap 4.010 ms (auto)"},
        {{"--frame-gap", "150"}, 0, "frame gap 150.000 ms, turnaround 0.000 ms"},
        {{"--turnaround", "150"}, 0, "frame gap 0.000 ms, turnaround 150.000 ms"},
    };
    for (const std::vector<std::string>& simLine : {std::vector<std::string>{}, std::vector<std::string>{"--tcp", "0"}}) {
        for (const Case& c : cases) {
            // A simulator of its own for each case: the first request of a run
            // must not come too soon after the last answer of the one before.
            std::vector<std::string> simArguments = {"--min-gap", "100"};
            simArguments.insert(simArguments.end(), simLine.begin(), simLine.end());
            const Sim sim(simArguments);
            SCOPED_TRACE(sim.Port());
            SCOPED_TRACE(c.options.empty() ? "no timing options" : c.options[0]);
            std::vector<std::string> arguments = {"read", "W:4:0", "300", "--retries", "1", "--trace"};
            arguments.insert(arguments.end(), c.options.begin(), c.options.end());
            const Outcome o = sim.Host(arguments);
            EXPECT_EQ(o.status, c.status) << o.err;
            if (c.note != nullptr) EXPECT_NE(o.err.find(c.note), std::string::npos) << o.err;
            if (c.status != 0) continue;
            EXPECT_NE(CsvRows(o.out).Only({"reference", "value"}).find("W:4:299,2094\n"), std::string::npos) << o.out;
            // Each request after the first waited the 150 ms after the reply
            // before it. The trace stamps a reply once the host has checked
            // it, a little after the line saw its last byte (over a
            // millisecond at valgrind's pace): that much is allowed for, far
            // less than a gap counted from the request instead would lose.
            constexpr double StampLagMs = 2.5;
            const std::vector<double> sent = Times(o.err, "tx");
            const std::vector<double> received = Times(o.err, "rx");
            ASSERT_EQ(sent.size(), 3u) << o.err;
            ASSERT_EQ(received.size(), 3u) << o.err;
            for (std::size_t k = 1; k < sent.size(); ++k) EXPECT_GE(sent[k] - received[k - 1], 150.0 - StampLagMs) << o.err;
        }
    }
}

TEST_F(Lines, TheEchoOfATwoWireAdapterIsReadBeforeTheReply)
{
    const Sim sim({"--echo"});
    const Outcome read = sim.Host({"read", "W:4:100", "3", "--echo"});
    EXPECT_OK(read);
    EXPECT_NE(CsvRows(read.out).Only({"reference", "value"}).find("W:4:100,701\nW:4:101,708\nW:4:102,715\n"), std::string::npos)
        << read.out;
    EXPECT_OK(sim.Host({"write", "W:4:500", "1", "2", "--echo"}));
    const Outcome back = sim.Host({"read", "W:4:500", "2", "--echo"});
    EXPECT_NE(CsvRows(back.out).Only({"reference", "value"}).find("W:4:500,1\nW:4:501,2\n"), std::string::npos) << back.out;
    // Without --echo the echoed request passes for the start of the reply.
    EXPECT_EQ(sim.Host({"read", "W:4:100", "--retries", "1"}).status, 1);
}

TEST_F(Lines, AnEchoThatDiffersIsALineFaultAndWhatFollowsItIsNotTakenForAReply)
{
    std::vector<uint8_t> garbled = ReadRegister0;
    garbled[3] = 0x40;
    // First access: a garbled echo, then the station's reply to what it heard;
    // second access: a sound echo and another value.
    const ScriptedServer server({Joined(garbled, RegisterReply(1111)), Joined(ReadRegister0, RegisterReply(2222))});
    ASSERT_FALSE(server.Port().empty());
    const Outcome o = Host(server.Port(), {"poll", "W:4:0", "--times", "2", "--interval", "0", "--echo", "--trace"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("tx  01 03 00 00 00 01 84 0A   echo differs: sent 01 03 00 00 00 01 84 0A, the line gave "
                         "back 01 03 00 40 00 01 84 0A"),
              std::string::npos)
        << o.err;
    EXPECT_GE(CsvRows(o.out).Count({{"failed", "false"}, {"value", "2222"}}), 1u) << o.out;
    EXPECT_EQ(o.out.find("1111"), std::string::npos) << o.out;

    const ScriptedServer once({Joined(garbled, RegisterReply(1111))});
    const Outcome failed = Host(once.Port(), {"read", "W:4:0", "--echo"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find("; echo differs: sent 01 03 00 00 00 01 84 0A"), std::string::npos) << failed.err;
}

// With --echo, what the adapter gave back names the failure: an echo that
// differs (the simulator spoils its last byte) or none at all (a line that
// does not echo), in a poll's rows and in a read's message alike.
TEST_F(Lines, EchoFailuresAreNamedForWhatTheAdapterDid)
{
    const Sim spoiling({"--echo", "--fault", "bad-echo:1"});
    const Sim plain({});
    struct Case {
        const char* name;
        const Sim& sim;
        const char* row;   // the failure in a poll's row
        const char* kind;  // in a read's JSON
        const char* says;  // in a read's message
    };
    const Case cases[] = {
        {"the last byte of the echo differs", spoiling, "echo differs", "echo-differs",
         "the adapter's echo of the request differs"},
        {"no echo at all", plain, "no echo", "no-echo", "the adapter gave no echo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome poll = c.sim.Host({"poll", "W:4:0", "--times", "1", "--echo", "--retries", "1"});
        EXPECT_EQ(CsvRows(poll.out).Count({{"failed", "true"}, {"failure", c.row}}), 1u) << poll.out << poll.err;
        const Outcome read = c.sim.Host({"read", "W:4:0", "--echo", "--retries", "1"});
        EXPECT_EQ(read.status, 1);
        EXPECT_NE(read.err.find(c.says), std::string::npos) << read.err;
        EXPECT_EQ(read.err.find("took no more bytes"), std::string::npos) << read.err;
        const Outcome json = RunHost({{"--timeout", ReplyTimeoutMs}, false, HostTimeLimitMs}, c.sim.Port(),
                                     {"read", "W:4:0", "--echo", "--retries", "1", "--format", "json"});
        EXPECT_NE(json.out.find(std::string("\"kind\": \"") + c.kind + "\""), std::string::npos) << json.out;
    }
}

TEST_F(Lines, PortsListsAScratchDevTree)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("mbrtu-dev-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "serial" / "by-id");
    // Plain files: they open, but answer no serial ioctl, so ttyS0 shows no UART.
    for (const char* name : {"ttyS0", "ttyUSB1", "ttyUSB0", "ttyACM3", "ttyAMA0", "ttyprintk"}) {
        std::ofstream(root / name).put('\0');
    }
    fs::create_symlink("../../ttyUSB1", root / "serial" / "by-id" / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");

    ::setenv("MBRTU_DEV_ROOT", root.c_str(), 1);
    const Outcome o = test::Run({MBRTU_HOST_PATH, "ports"}, HostTimeLimitMs);
    ::unsetenv("MBRTU_DEV_ROOT");
    const std::string dev = root.string();
    EXPECT_OK(o);
    EXPECT_EQ(o.out, dev + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 -> " + dev + "/ttyUSB1\n" + dev +
                         "/ttyUSB0  (USB serial adapter)\n" + dev + "/ttyUSB1  (USB serial adapter)\n" + dev +
                         "/ttyACM3  (USB modem-class (CDC ACM) device)\n" + dev + "/ttyAMA0  (ARM PrimeCell UART)\n");
    fs::remove_all(root);
}

}  // namespace
}  // namespace mbrtu::e2e
