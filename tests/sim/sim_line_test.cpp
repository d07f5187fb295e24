// mbrtu-sim's line behaviours end to end: the pace of a real serial line,
// local echo, the least gap after an answer, and RTU frames over TCP with
// one master at a time. Raw masters see every byte; libmodbus masters show
// that the line still serves a standard master.
#include <gtest/gtest.h>

#include <modbus.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "raw_line.h"
#include "sim/initial_contents.h"
#include "sim_process.h"

namespace mbrtu::testing {
namespace {

using namespace mbrtu::sim;
using std::chrono::duration;
using std::chrono::milliseconds;
using Ms = duration<double, std::milli>;

std::vector<std::string> Bounded(std::vector<std::string> args)
{
    args.insert(args.end(), {"--seconds", "60"});
    return args;
}

void Sleep(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

// The answer the simulator gives station 1 for holding registers
// first..first+count-1 from their initial contents, CRC included.
std::vector<uint8_t> HoldingAnswer(unsigned first, unsigned count, unsigned station = 1)
{
    std::vector<uint8_t> a{static_cast<uint8_t>(station), 0x03, static_cast<uint8_t>(2 * count)};
    for (unsigned r = first; r < first + count; ++r) {
        const uint16_t v = InitialHoldingRegister(station, r);
        a.push_back(static_cast<uint8_t>(v >> 8));
        a.push_back(static_cast<uint8_t>(v & 0xFF));
    }
    return WithCrc(a);
}

std::vector<uint8_t> ReadHolding(unsigned first, unsigned count, uint8_t station = 1)
{
    return WithCrc({station, 0x03, static_cast<uint8_t>(first >> 8), static_cast<uint8_t>(first & 0xFF),
                    static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(count & 0xFF)});
}

std::vector<uint8_t> WriteRegister(unsigned address, uint16_t value, uint8_t station = 1)
{
    return WithCrc({station, 0x06, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF),
                    static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)});
}

std::vector<uint8_t> WriteRegisters(unsigned address, unsigned count)
{
    std::vector<uint8_t> f{1,
                           0x10,
                           static_cast<uint8_t>(address >> 8),
                           static_cast<uint8_t>(address & 0xFF),
                           0,
                           static_cast<uint8_t>(count),
                           static_cast<uint8_t>(2 * count)};
    for (unsigned i = 0; i < 2 * count; ++i) f.push_back(static_cast<uint8_t>(i * 13));
    return WithCrc(f);
}

// The time of `characters` at `baud`, 11 bits each, and the silence before an answer.
Ms Characters(std::size_t characters, unsigned baud) { return Ms(1000.0 * 11.0 * static_cast<double>(characters) / baud); }
Ms Silence(unsigned baud) { return baud > 19200 ? Ms(1.75) : Characters(7, baud) / 2; }

// With --pace the exchange takes at least the line's time, request, silence
// and answer; the answer's first byte waits for the silence and one
// character, and the rest follow at the line's pace, not in one lump (the
// reader's own wake-ups blur that spread: the widest of the rounds counts).
TEST(SimPace, AnExchangeTakesTheLinesTime)
{
    struct Case {
        const char* name;
        unsigned baud;
        std::vector<uint8_t> request;
        std::vector<uint8_t> answer;
    } cases[] = {
        {"125 registers read at 9600", 9600, ReadHolding(0, 125), HoldingAnswer(0, 125)},
        {"one register read at 19200", 19200, ReadHolding(40, 1), HoldingAnswer(40, 1)},
        {"123 registers written at 19200", 19200, WriteRegisters(600, 123), WithCrc({1, 0x10, 0x02, 0x58, 0, 123})},
        {"125 registers read at 115200", 115200, ReadHolding(9, 125), HoldingAnswer(9, 125)},
        {"one register read at 115200", 115200, ReadHolding(0, 1), HoldingAnswer(0, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim;
        ASSERT_TRUE(sim.Start(Bounded({"--pace", "--baud", std::to_string(c.baud)})));
        RawLine line;
        ASSERT_TRUE(line.Open(sim.Path()));
        const Ms wire = Characters(c.request.size() + c.answer.size(), c.baud) + Silence(c.baud);
        const Ms firstByte = Characters(c.request.size() + 1, c.baud) + Silence(c.baud);
        const Ms spread = Characters(c.answer.size() - 1, c.baud);
        std::vector<double> ratios;
        Ms widest{0};
        for (int round = 0; round < 5; ++round) {
            std::vector<SteadyClock::time_point> times;
            const auto sent = SteadyClock::now();
            ASSERT_TRUE(line.Write(c.request));
            const std::vector<uint8_t> got = line.Read(c.answer.size(), 2000, &times);
            ASSERT_EQ(got, c.answer);
            const Ms took = times.back() - sent;
            EXPECT_GE(took.count(), 0.999 * wire.count());
            EXPECT_GE(Ms(times.front() - sent).count(), 0.999 * firstByte.count());
            widest = std::max(widest, Ms(times.back() - times.front()));
            // A guard against a stuck pace, with room for a loaded machine.
            EXPECT_LT(took.count(), 2 * wire.count() + 500);
            ratios.push_back(took / wire);
            Sleep(5);
        }
        EXPECT_GE(widest.count(), 0.9 * spread.count() - 0.5);
        std::sort(ratios.begin(), ratios.end());
        std::printf("[ pace     ] %s: line time %.3f ms, taken %.4f of it (median of 5), %.4f at most\n", c.name, wire.count(),
                    ratios[2], ratios.back());
    }
}

// A libmodbus master reads the paced answers whole and right.
TEST(SimPace, ALibmodbusMasterReadsPacedAnswers)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(Bounded({"--pace", "--baud", "38400"})));
    modbus_t* ctx = modbus_new_rtu(sim.Path().c_str(), 38400, 'N', 8, 1);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_connect(ctx), 0);
    modbus_set_slave(ctx, 1);
    modbus_set_response_timeout(ctx, 1, 0);
    std::vector<uint16_t> regs(125);
    for (int first : {0, 300}) {
        ASSERT_EQ(modbus_read_registers(ctx, first, 125, regs.data()), 125) << modbus_strerror(errno);
        for (int i = 0; i < 125; ++i) EXPECT_EQ(regs[i], InitialHoldingRegister(1, static_cast<unsigned>(first + i)));
    }
    modbus_close(ctx);
    modbus_free(ctx);
}

// Every byte the master sends comes back as it is, before the answer; a
// frame the simulator does not answer is echoed all the same. The bad-echo
// fault changes the echo alone.
TEST(SimEcho, EachRequestComesBackBeforeItsAnswer)
{
    const std::vector<uint8_t> badCrc{1, 0x03, 0, 0, 0, 1, 0x84, 0x0B};
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<uint8_t> request;
        std::vector<uint8_t> answer;  // none for a frame that gets none
        std::vector<uint8_t> echo{};  // none: the request
    } cases[] = {
        {"a read", {"--echo"}, ReadHolding(3, 2), HoldingAnswer(3, 2)},
        {"a write, its answer the same bytes", {"--echo"}, WriteRegister(20, 0x0D0A), WriteRegister(20, 0x0D0A)},
        {"another station", {"--echo"}, ReadHolding(3, 2, 9), {}},
        {"a bad CRC", {"--echo"}, badCrc, {}},
        {"an exception fault", {"--echo", "--fault", "exception:1"}, ReadHolding(3, 2), WithCrc({1, 0x83, 4})},
        {"at the line's pace", {"--echo", "--pace", "--baud", "115200"}, ReadHolding(100, 125), HoldingAnswer(100, 125)},
        {"a bad echo",
         {"--echo", "--fault", "bad-echo:1"},
         ReadHolding(3, 2),
         HoldingAnswer(3, 2),
         {1, 0x03, 0, 3, 0, 2, 0x34, static_cast<uint8_t>(~0x0B)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim;
        ASSERT_TRUE(sim.Start(Bounded(c.args)));
        RawLine line;
        ASSERT_TRUE(line.Open(sim.Path()));
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(line.Write(c.request));
            std::vector<uint8_t> expected = c.echo.empty() ? c.request : c.echo;
            expected.insert(expected.end(), c.answer.begin(), c.answer.end());
            // Waits past the expected bytes, so that nothing more comes unseen.
            EXPECT_EQ(line.Read(expected.size() + 1, 300), expected);
        }
    }
}

// A request less than --min-gap after the last answer's last byte gets no
// answer and is not carried out; one after the gap is served.
TEST(SimMinGap, TooSoonIsSilentAndLaterIsAnswered)
{
    constexpr int GapMs = 300;
    SimProcess sim;
    ASSERT_TRUE(sim.Start(Bounded({"--min-gap", std::to_string(GapMs), "--log"}), true));
    RawLine line;
    ASSERT_TRUE(line.Open(sim.Path()));
    // The first request has no answer before it.
    ASSERT_TRUE(line.Write(ReadHolding(0, 1)));
    ASSERT_EQ(line.Read(7, 1000), HoldingAnswer(0, 1));
    struct Case {
        const char* name;
        int afterMs;  // from the answer before it
        bool answered;
    } cases[] = {
        {"at once", 0, false},
        {"well after the gap", GapMs + 200, true},
        {"at once again", 0, false},
    };
    uint16_t value = 0x1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sleep(GapMs + 200);
        ASSERT_TRUE(line.Write(ReadHolding(5, 1)));
        ASSERT_EQ(line.Read(7, 1000), HoldingAnswer(5, 1));
        Sleep(c.afterMs);
        ++value;
        ASSERT_TRUE(line.Write(WriteRegister(30, value)));
        const std::vector<uint8_t> answer = line.Read(8, 200);
        EXPECT_EQ(answer, c.answered ? WriteRegister(30, value) : std::vector<uint8_t>{});
        Sleep(GapMs + 200);
        ASSERT_TRUE(line.Write(ReadHolding(30, 1)));
        const std::vector<uint8_t> back = line.Read(7, 1000);
        ASSERT_EQ(back.size(), 7u);
        const uint16_t held = static_cast<uint16_t>(back[3] << 8 | back[4]);
        if (c.answered) {
            EXPECT_EQ(held, value);
        } else {
            EXPECT_NE(held, value) << "a request not answered was carried out";
        }
    }
    ASSERT_EQ(WEXITSTATUS(sim.Stop()), 0);
    EXPECT_NE(sim.Errors().find("min-gap 300 ms"), std::string::npos) << sim.Errors();
    EXPECT_NE(sim.Errors().find("(too soon: "), std::string::npos) << sim.Errors();
}

struct SimTcp : ::testing::Test {
    SimProcess sim;
    void Start(std::vector<std::string> args, bool keepErrors = false)
    {
        args.insert(args.begin(), {"--tcp", "0"});
        ASSERT_TRUE(sim.Start(Bounded(std::move(args)), keepErrors));
        ASSERT_EQ(sim.Path().rfind("tcp:127.0.0.1:", 0), 0u) << sim.Path();
        ASSERT_NE(TcpPort(sim.Path()), 0u) << sim.Path();
    }
};

// A libmodbus RTU master on the socket: every read and write kind, the
// frames unchanged over the stream.
TEST_F(SimTcp, ServesEveryKindOverTheStream)
{
    Start({"--stations", "3"});
    RawLine socket;
    ASSERT_TRUE(socket.Open(sim.Path()));
    modbus_t* ctx = modbus_new_rtu("/dev/null", 19200, 'N', 8, 1);
    ASSERT_NE(ctx, nullptr);
    ASSERT_EQ(modbus_set_socket(ctx, socket.Fd()), 0);
    modbus_set_slave(ctx, 3);
    modbus_set_response_timeout(ctx, 1, 0);

    std::vector<uint16_t> regs(125);
    ASSERT_EQ(modbus_read_registers(ctx, 10, 125, regs.data()), 125) << modbus_strerror(errno);
    for (unsigned i = 0; i < 125; ++i) EXPECT_EQ(regs[i], InitialHoldingRegister(3, 10 + i));
    ASSERT_EQ(modbus_read_input_registers(ctx, 10, 125, regs.data()), 125) << modbus_strerror(errno);
    for (unsigned i = 0; i < 125; ++i) EXPECT_EQ(regs[i], InitialInputRegister(3, 10 + i));
    std::vector<uint8_t> bits(2000);
    ASSERT_EQ(modbus_read_bits(ctx, 5, 2000, bits.data()), 2000) << modbus_strerror(errno);
    for (unsigned i = 0; i < 2000; ++i) ASSERT_EQ(bits[i] != 0, InitialCoil(3, 5 + i)) << i;
    ASSERT_EQ(modbus_read_input_bits(ctx, 5, 2000, bits.data()), 2000) << modbus_strerror(errno);
    for (unsigned i = 0; i < 2000; ++i) ASSERT_EQ(bits[i] != 0, InitialDiscreteInput(3, 5 + i)) << i;

    ASSERT_EQ(modbus_write_register(ctx, 7, 0x0D03), 1) << modbus_strerror(errno);
    const std::vector<uint16_t> block{0x1113, 0x0A0D, 0xFFFF};
    ASSERT_EQ(modbus_write_registers(ctx, 8, 3, block.data()), 3) << modbus_strerror(errno);
    ASSERT_EQ(modbus_read_registers(ctx, 6, 5, regs.data()), 5);
    EXPECT_EQ(std::vector<uint16_t>(regs.begin(), regs.begin() + 5),
              (std::vector<uint16_t>{InitialHoldingRegister(3, 6), 0x0D03, 0x1113, 0x0A0D, 0xFFFF}));
    ASSERT_EQ(modbus_write_bit(ctx, 40, !InitialCoil(3, 40)), 1) << modbus_strerror(errno);
    const std::vector<uint8_t> coils{1, 0, 1, 1, 0, 0, 1, 0, 1};
    ASSERT_EQ(modbus_write_bits(ctx, 41, 9, coils.data()), 9) << modbus_strerror(errno);
    ASSERT_EQ(modbus_read_bits(ctx, 40, 10, bits.data()), 10);
    EXPECT_EQ(bits[0] != 0, !InitialCoil(3, 40));
    EXPECT_EQ(std::vector<uint8_t>(bits.begin() + 1, bits.begin() + 10), coils);
    modbus_free(ctx);  // the socket is the RawLine's
}

// One master at a time: a new connection replaces the old one, which is
// closed; the new one is served at once, the tables as they were left.
TEST_F(SimTcp, ANewConnectionReplacesTheOld)
{
    Start({"--log"}, true);
    auto first = std::make_unique<RawLine>();
    ASSERT_TRUE(first->Open(sim.Path()));
    ASSERT_TRUE(first->Write(WriteRegister(12, 0xA5A5)));
    ASSERT_EQ(first->Read(8, 1000), WriteRegister(12, 0xA5A5));
    for (int replacement = 0; replacement < 2; ++replacement) {
        SCOPED_TRACE(replacement);
        auto next = std::make_unique<RawLine>();
        ASSERT_TRUE(next->Open(sim.Path()));
        // Sent at once: it may reach the simulator before the connection is taken.
        ASSERT_TRUE(next->Write(ReadHolding(12, 1)));
        EXPECT_TRUE(first->ClosedWithin(3000)) << "the old connection was left open";
        EXPECT_EQ(next->Read(7, 1000), WithCrc({1, 0x03, 2, 0xA5, 0xA5}));
        first = std::move(next);
    }
    ASSERT_EQ(WEXITSTATUS(sim.Stop()), 0);
    EXPECT_NE(sim.Errors().find("connected from 127.0.0.1:"), std::string::npos) << sim.Errors();
    EXPECT_NE(sim.Errors().find(", replacing 127.0.0.1:"), std::string::npos) << sim.Errors();
}

// The drop fault closes the connection instead of the K-th answer and does
// not carry out the request; a new connection is served, and the fault
// falls again on the 2K-th request.
TEST_F(SimTcp, DropClosesTheConnectionAndTheNextOneIsServed)
{
    Start({"--fault", "drop:3", "--log"}, true);
    // Three requests a connection: the third is dropped, the first of the
    // next shows it was not carried out.
    uint16_t value = 0x2000;
    const auto valueAnswer = [&] {
        return WithCrc({1, 0x03, 2, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)});
    };
    for (int connection = 0; connection < 3; ++connection) {
        SCOPED_TRACE(connection);
        RawLine line;
        ASSERT_TRUE(line.Open(sim.Path()));
        if (connection > 0) {
            ASSERT_TRUE(line.Write(ReadHolding(50, 1)));
            ASSERT_EQ(line.Read(7, 1000), valueAnswer());
        } else {
            ++value;
            ASSERT_TRUE(line.Write(WriteRegister(50, value)));
            ASSERT_EQ(line.Read(8, 1000), WriteRegister(50, value));
        }
        ++value;
        ASSERT_TRUE(line.Write(WriteRegister(50, value)));
        ASSERT_EQ(line.Read(8, 1000), WriteRegister(50, value));
        ASSERT_TRUE(line.Write(WriteRegister(50, 0xDEAD)));
        EXPECT_TRUE(line.Read(1, 3000).empty()) << "an answer came";
        EXPECT_TRUE(line.ClosedWithin(3000));
    }
    ASSERT_EQ(WEXITSTATUS(sim.Stop()), 0);
    EXPECT_NE(sim.Errors().find("(drop: connection closed, no answer)"), std::string::npos) << sim.Errors();
}

// The same lifetime options as on a terminal: the last answer is delivered
// before the simulator exits after --requests.
TEST_F(SimTcp, EndsAfterTheGivenRequestsWithTheLastAnswerDelivered)
{
    Start({"--requests", "2", "--pace", "--baud", "9600"});
    RawLine line;
    ASSERT_TRUE(line.Open(sim.Path()));
    for (unsigned first : {0u, 200u}) {
        ASSERT_TRUE(line.Write(ReadHolding(first, 125)));
        EXPECT_EQ(line.Read(255, 2000), HoldingAnswer(first, 125));
    }
    const int status = sim.WaitForExit(5000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(SimTcp, ABusyPortIsRefused)
{
    Start({});
    const SimRun second = RunSim({"--tcp", "127.0.0.1:" + std::to_string(TcpPort(sim.Path())), "--seconds", "5"});
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_NE(second.errors.find("cannot listen on 127.0.0.1:"), std::string::npos) << second.errors;
    EXPECT_TRUE(second.output.empty()) << second.output;
}

}  // namespace
}  // namespace mbrtu::testing
