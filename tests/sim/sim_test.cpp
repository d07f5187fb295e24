// mbrtu-sim end to end: the simulator as a child process, a libmodbus master
// on the terminal it prints, as a master program would use it.
#include <gtest/gtest.h>

#include <modbus.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "sim/initial_contents.h"
#include "raw_line.h"
#include "sim_process.h"

namespace mbrtu::testing {
namespace {

using namespace mbrtu::sim;

// A bound on every simulator a test starts, should the test lose it.
const std::vector<std::string> Bounded{"--seconds", "60"};

// Takes its list by value, so the caller's own stays as it was, and appends the bound after the
// test's options: args.front() still names the option under test. A test that gives its own
// --seconds starts the simulator without this.
std::vector<std::string> With(std::vector<std::string> args)
{
    args.insert(args.end(), Bounded.begin(), Bounded.end());
    return args;
}

// A libmodbus RTU master on the simulator's terminal.
class Master {
public:
    // Either opens the terminal fully or leaves ctx_ null, so a test must check Connected() before
    // any other call. The timeout is passed as microseconds with zero seconds, and libmodbus takes
    // at most 999,999 of those: timeoutMs has to stay below 1000.
    explicit Master(const std::string& path, int station = 1, int timeoutMs = 300)
    {
        ctx_ = modbus_new_rtu(path.c_str(), 9600, 'N', 8, 1);
        if (ctx_ == nullptr) return;
        if (modbus_connect(ctx_) != 0) {
            modbus_free(ctx_);
            ctx_ = nullptr;
            return;
        }
        // Drops input that was already waiting when the terminal was opened, which would otherwise
        // be read as the start of the first answer.
        tcflush(modbus_get_socket(ctx_), TCIFLUSH);
        modbus_set_slave(ctx_, station);
        modbus_set_response_timeout(ctx_, 0, static_cast<uint32_t>(timeoutMs) * 1000);
        // The longest pause allowed inside an answer once it has begun. An answer cut short
        // therefore fails with ETIMEDOUT after 100 ms of quiet instead of hanging.
        modbus_set_byte_timeout(ctx_, 0, 100'000);
    }
    // Closing comes first because modbus_free releases only the context, not the open descriptor.
    // Copying is deleted below since two owners would free the same context twice.
    ~Master()
    {
        if (ctx_ != nullptr) {
            modbus_close(ctx_);
            modbus_free(ctx_);
        }
    }
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;

    bool Connected() const { return ctx_ != nullptr; }
    modbus_t* operator*() const { return ctx_; }
    void Station(int s) { modbus_set_slave(ctx_, s); }

    // Forgets whatever is still on its way after a failed exchange.
    void Settle(int ms = 150)
    {
        // The wait has to precede the flush: flushing discards only bytes that have already
        // arrived, and a later one would be taken for part of the next answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        modbus_flush(ctx_);
    }

    // Sends `request` with its CRC, bypassing libmodbus's own limits, and
    // returns the answer, or the errno of the failure.
    int Raw(const std::vector<uint8_t>& request, std::vector<uint8_t>& answer)
    {
        const std::vector<uint8_t> frame = WithCrc(request);
        if (write(modbus_get_socket(ctx_), frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return errno;
        // libmodbus writes into the buffer without knowing its size, so it gets room for the
        // longest RTU frame and is cut to the received length afterwards. That length includes the
        // two CRC bytes. An exception answer counts as success here and is returned as a frame,
        // not as an errno.
        answer.assign(MODBUS_RTU_MAX_ADU_LENGTH, 0);
        const int n = modbus_receive_confirmation(ctx_, answer.data());
        if (n < 0) return errno;
        answer.resize(static_cast<std::size_t>(n));
        return 0;
    }

    int ReadHolding(int address, int count, std::vector<uint16_t>& into)
    {
        into.assign(static_cast<std::size_t>(count), 0);
        // Returns 0 or libmodbus's errno, so callers can compare directly with ETIMEDOUT or
        // EMBBADCRC. `into` is sized beforehand because libmodbus stores through the bare pointer.
        return modbus_read_registers(ctx_, address, count, into.data()) == count ? 0 : errno;
    }

private:
    modbus_t* ctx_ = nullptr;
};

// Gives each test its own simulator and checks at the end that SIGTERM makes it exit with status
// 0. Start() returns nothing because the ASSERT macros need a void function; a failed one leaves
// only Start(), not the test body, which then stops at its own Connected() check.
struct Sim : ::testing::Test {
    SimProcess sim;
    void Start(std::vector<std::string> args, bool keepErrors = false)
    {
        ASSERT_TRUE(sim.Start(With(std::move(args)), keepErrors)) << "mbrtu-sim did not print its terminal";
        ASSERT_EQ(sim.Path().rfind("/dev/pts/", 0), 0u) << sim.Path();
    }
    void TearDown() override
    {
        // Some tests never start the fixture's simulator but run their own, so there may be no
        // process to stop.
        if (sim.Pid() > 0) {
            const int status = sim.Stop(SIGTERM);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
    }
};

// The addresses are unsigned rather than uint16_t because the end is exclusive: a run of 125 from
// 65411 ends at 65536, which 16 bits would wrap to 0, leaving the loop with nothing to do.
std::vector<uint16_t> ExpectedHolding(unsigned station, unsigned first, unsigned count)
{
    std::vector<uint16_t> v;
    for (unsigned a = first; a < first + count; ++a) v.push_back(InitialHoldingRegister(station, a));
    return v;
}

TEST_F(Sim, ServesTheInitialContentsOfAllFourTables)
{
    Start({"--stations", "5"});
    Master m(sim.Path(), 5);
    ASSERT_TRUE(m.Connected());
    // Reads the largest block the protocol allows, 125 registers, at the start, in the middle and
    // at the very end of the table: 65536 - 125 is 65411, so the last register read is 65535.
    for (unsigned first : {0u, 1000u, 65536u - 125u}) {
        SCOPED_TRACE(first);
        std::vector<uint16_t> regs(125), inputs(125);
        ASSERT_EQ(modbus_read_registers(*m, static_cast<int>(first), 125, regs.data()), 125) << modbus_strerror(errno);
        ASSERT_EQ(modbus_read_input_registers(*m, static_cast<int>(first), 125, inputs.data()), 125);
        EXPECT_EQ(regs, ExpectedHolding(5, first, 125));
        for (unsigned i = 0; i < 125; ++i) EXPECT_EQ(inputs[i], InitialInputRegister(5, first + i)) << first + i;
    }
    // 2000 is the protocol's limit for one bit read. Starting at 7 makes the run begin off a byte
    // boundary, so an error in packing bits into answer bytes would show; the last run ends on bit
    // 65535.
    for (unsigned first : {0u, 7u, 65536u - 2000u}) {
        SCOPED_TRACE(first);
        std::vector<uint8_t> coils(2000), discrete(2000);
        ASSERT_EQ(modbus_read_bits(*m, static_cast<int>(first), 2000, coils.data()), 2000);
        ASSERT_EQ(modbus_read_input_bits(*m, static_cast<int>(first), 2000, discrete.data()), 2000);
        // ASSERT rather than EXPECT, so that a shifted table reports its first wrong bit and not
        // up to 2000 of them.
        for (unsigned i = 0; i < 2000; ++i) {
            ASSERT_EQ(coils[i] != 0, InitialCoil(5, first + i)) << first + i;
            ASSERT_EQ(discrete[i] != 0, InitialDiscreteInput(5, first + i)) << first + i;
        }
    }
}

TEST_F(Sim, WritesAreReadBack)
{
    Start({});
    Master m(sim.Path());
    ASSERT_TRUE(m.Connected());

    // Values whose bytes a terminal in its default mode would eat or change.
    for (uint16_t value : {0x0D03, 0x1113, 0x0A0D, 0x7F1A, 0xFFFF, 0x0000}) {
        ASSERT_EQ(modbus_write_register(*m, 300, value), 1) << modbus_strerror(errno);
        std::vector<uint16_t> back;
        // Reads one register to each side as well, so a write that lands one address off or spills
        // over is caught, not only one that is lost.
        ASSERT_EQ(m.ReadHolding(299, 3, back), 0);
        EXPECT_EQ(back, (std::vector<uint16_t>{InitialHoldingRegister(1, 299), value, InitialHoldingRegister(1, 301)}));
    }

    // 123 registers is the most one write request may carry. Each value differs from the one
    // before by 0x0D, from 0x0300 up to 0x0932, so swapped or shifted registers cannot pass as
    // equal.
    std::vector<uint16_t> block(123);
    for (unsigned i = 0; i < block.size(); ++i) block[i] = static_cast<uint16_t>(0x0300 + i * 0x0D);
    ASSERT_EQ(modbus_write_registers(*m, 4000, 123, block.data()), 123) << modbus_strerror(errno);
    std::vector<uint16_t> back;
    ASSERT_EQ(m.ReadHolding(4000, 123, back), 0);
    EXPECT_EQ(back, block);
    // The written run covers 4000 to 4122; 4123 is the first register after it and must keep its
    // initial value.
    ASSERT_EQ(m.ReadHolding(4123, 1, back), 0);
    EXPECT_EQ(back[0], InitialHoldingRegister(1, 4123));

    // Alternating values make the second and third writes change the coil whatever it held at
    // first. The 9 put into `bit` is neither on nor off, so a read that stored nothing would fail
    // the comparison.
    for (int value : {1, 0, 1}) {
        ASSERT_EQ(modbus_write_bit(*m, 77, value), 1);
        uint8_t bit = 9;
        ASSERT_EQ(modbus_read_bits(*m, 77, 1, &bit), 1);
        EXPECT_EQ(bit, value);
    }

    // Writes the most coils one request may carry, each the opposite of its initial state, so a
    // coil that was skipped shows up.
    std::vector<uint8_t> coils(1968);
    for (unsigned i = 0; i < coils.size(); ++i) coils[i] = !InitialCoil(1, 500 + i);
    ASSERT_EQ(modbus_write_bits(*m, 500, 1968, coils.data()), 1968) << modbus_strerror(errno);
    std::vector<uint8_t> read(1970);
    // Reads 499 to 2468, one coil more at each end than the 500 to 2467 written. The first and
    // last must still be as they began, and the 1968 between them must equal what was sent.
    ASSERT_EQ(modbus_read_bits(*m, 499, 1970, read.data()), 1970);
    EXPECT_EQ(read[0] != 0, InitialCoil(1, 499));
    EXPECT_EQ(std::vector<uint8_t>(read.begin() + 1, read.end() - 1), coils);
    EXPECT_EQ(read.back() != 0, InitialCoil(1, 2468));
}

// Requests a standard slave refuses are refused with the standard exceptions.
TEST_F(Sim, RefusesWhatAStandardSlaveRefuses)
{
    Start({});
    Master m(sim.Path());
    ASSERT_TRUE(m.Connected());
    // A write of 124 registers, one over the limit, with a byte count of 248 that agrees with it,
    // so the count itself is what gets refused. The resize fills in the 248 data bytes after the 7
    // of the header.
    std::vector<uint8_t> sixteen{1, 0x10, 0, 0, 0, 124, 248};
    sixteen.resize(7 + 248, 0x11);
    struct Case {
        const char* name;
        std::vector<uint8_t> request;
        std::vector<uint8_t> answer;  // without CRC
    } cases[] = {
        {"126 registers read", {1, 0x03, 0, 0, 0, 126}, {1, 0x83, 3}},
        {"2001 coils read", {1, 0x01, 0, 0, 0x07, 0xD1}, {1, 0x81, 3}},
        {"past the last register", {1, 0x04, 0xFF, 0xFF, 0, 2}, {1, 0x84, 2}},
        {"124 registers written", sixteen, {1, 0x90, 3}},
        {"unknown function 0x07", {1, 0x07}, {1, 0x87, 1}},
        {"unknown function 0x41", {1, 0x41, 1, 2}, {1, 0xC1, 1}},
    };
    // These go through Raw() because libmodbus would refuse the oversized counts itself and send
    // nothing. An exception answer repeats the function with its top bit set, then the code: 0x03
    // becomes 0x83, 0x10 becomes 0x90, 0x41 becomes 0xC1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> answer;
        ASSERT_EQ(m.Raw(c.request, answer), 0) << modbus_strerror(errno);
        // The two extra bytes are the CRC, which Raw() leaves on the answer and the expected lists
        // omit.
        ASSERT_EQ(answer.size(), c.answer.size() + 2);
        EXPECT_EQ(std::vector<uint8_t>(answer.begin(), answer.end() - 2), c.answer);
    }
}

// A device silent outside its register map: whatever reaches entry N or
// beyond gets no answer at all, in every table, and the next request inside
// the map is answered as before.
TEST_F(Sim, MapSizeLeavesWhatLiesOutsideUnanswered)
{
    // With 100 entries the last address is 99. A run of 10 from 90 just fits, while 6 from 95
    // would reach 100, and then the whole request goes unanswered, not just the part outside.
    constexpr int MapSize = 100;
    Start({"--map-size", std::to_string(MapSize)});
    Master m(sim.Path(), 1, 150);
    ASSERT_TRUE(m.Connected());
    struct Case {
        const char* name;
        std::vector<uint8_t> request;
        bool answered;
    } const cases[] = {
        {"last register inside", {1, 0x03, 0, 99, 0, 1}, true},
        {"run ending on the last", {1, 0x04, 0, 90, 0, 10}, true},
        {"run crossing the end", {1, 0x03, 0, 95, 0, 6}, false},
        {"first register outside", {1, 0x03, 0, 100, 0, 1}, false},
        {"coil outside", {1, 0x01, 0, 100, 0, 1}, false},
        {"single write outside", {1, 0x06, 0, 100, 0, 7}, false},
        {"single coil write inside", {1, 0x05, 0, 99, 0xFF, 0}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> answer;
        const int error = m.Raw(c.request, answer);
        EXPECT_EQ(error == 0, c.answered) << modbus_strerror(error);
        // Only a request without an answer needs the pause and flush; after an answered one the
        // line holds nothing more.
        if (!c.answered) m.Settle();
    }
}

TEST_F(Sim, ServesSeveralStationsInTurn)
{
    Start({"--stations", "1,2,10-12"});
    Master m(sim.Path());
    ASSERT_TRUE(m.Connected());
    // Only station 2 gets the new value. The rounds below then show that each station keeps its
    // own table and that switching between them loses nothing.
    m.Station(2);
    ASSERT_EQ(modbus_write_register(*m, 8, 0xBEEF), 1);
    for (int round = 0; round < 3; ++round) {
        for (unsigned station : {1u, 2u, 10u, 11u, 12u}) {
            SCOPED_TRACE(station);
            m.Station(static_cast<int>(station));
            std::vector<uint16_t> regs;
            ASSERT_EQ(m.ReadHolding(7, 2, regs), 0) << modbus_strerror(errno);
            EXPECT_EQ(regs[0], InitialHoldingRegister(station, 7));
            // Register 8 holds 0xBEEF at station 2 alone; anywhere else a changed value would mean
            // that stations share storage.
            EXPECT_EQ(regs[1], station == 2 ? 0xBEEF : InitialHoldingRegister(station, 8));
        }
    }
}

// A frame the simulator must not answer leaves it ready for the next one.
TEST_F(Sim, AnswersTheNextRequestAfterOneItMustIgnore)
{
    Start({"--stations", "1,2"});
    Master m(sim.Path(), 1, 200);
    ASSERT_TRUE(m.Connected());
    // The frames are written straight to the descriptor, since a libmodbus request would wait for
    // an answer and add a correct CRC. The bad CRC differs from the right one, 84 0A, only in its
    // last byte.
    const int fd = modbus_get_socket(*m);
    struct Case {
        const char* name;
        std::vector<uint8_t> frame;  // sent as is
    } cases[] = {
        {"another station", WithCrc({9, 0x03, 0, 0, 0, 1})},
        {"bad CRC", {1, 0x03, 0, 0, 0, 1, 0x84, 0x0B}},
        {"broadcast write", WithCrc({0, 0x06, 0, 50, 0x12, 0x34})},
        {"garbage", {0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(write(fd, c.frame.data(), c.frame.size()), static_cast<ssize_t>(c.frame.size()));
        // No answer comes, and the next request is served at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        // A poll with no timeout looks only at what arrived during the 120 ms above, so the check
        // itself adds no waiting.
        pollfd answer{fd, POLLIN, 0};
        EXPECT_EQ(poll(&answer, 1, 0), 0) << "an answer came";
        // Both stations are asked, and the first one twice, so the ignored frame is shown to have
        // upset neither of them.
        for (int station : {1, 2, 1}) {
            m.Station(station);
            std::vector<uint16_t> regs;
            ASSERT_EQ(m.ReadHolding(0, 1, regs), 0) << modbus_strerror(errno);
            EXPECT_EQ(regs[0], InitialHoldingRegister(station, 0));
        }
    }
    // The broadcast was carried out on both stations.
    for (int station : {1, 2}) {
        m.Station(station);
        std::vector<uint16_t> regs;
        ASSERT_EQ(m.ReadHolding(50, 1, regs), 0);
        EXPECT_EQ(regs[0], 0x1234);
    }
}

// A station that does not know a function stays silent on it and, not
// knowing where such a request ends, takes it to end at the line's silence:
// a request that follows sooner is lost with it, one after the silence is
// served. The other stations know every function.
TEST_F(Sim, SilentFunctionsAreUnansweredAndEndOnlyAtASilence)
{
    // The silent functions are given once in decimal and once in hex: 43 is the 0x2B of the
    // requests below. --fault-stations limits the silence to station 2, so station 1 serves as the
    // comparison.
    Start({"--stations", "1,2", "--identity", "ACME,X-100,1.2", "--silent-functions", "43,0x11", "--fault-stations", "2"});
    Master m(sim.Path(), 2, 150);
    ASSERT_TRUE(m.Connected());
    const int fd = modbus_get_socket(*m);
    struct Case {
        const char* name;
        int station;
        std::vector<uint8_t> request;
        bool answered;
    } const cases[] = {
        {"identification, not known", 2, {2, 0x2B, 0x0E, 1, 0}, false},
        {"server ID, not known", 2, {2, 0x11}, false},
        {"a read, known", 2, {2, 0x03, 0, 0, 0, 1}, true},
        {"identification at another station", 1, {1, 0x2B, 0x0E, 1, 0}, true},
        {"server ID at another station", 1, {1, 0x11}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Past the line's silence after the case before, so that each request stands alone.
        m.Settle(80);
        const std::vector<uint8_t> frame = WithCrc(c.request);
        ASSERT_EQ(write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
        pollfd answer{fd, POLLIN, 0};
        // poll returns as soon as the first byte is there, and the answer is never read. The
        // Settle() at the top of the next case, or after the loop, throws it away.
        EXPECT_EQ(poll(&answer, 1, 150) == 1, c.answered);
    }
    m.Settle();
    // The read sent 10 ms after an unknown request is taken into it; the same read after the silence is served.
    const std::vector<uint8_t> unknown = WithCrc({2, 0x2B, 0x0E, 1, 0});
    // Written without waiting for an answer: a libmodbus call would sit out its 150 ms timeout,
    // and by then the silence that ends the request would have passed.
    ASSERT_EQ(write(fd, unknown.data(), unknown.size()), static_cast<ssize_t>(unknown.size()));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    m.Station(2);
    std::vector<uint16_t> regs;
    EXPECT_NE(m.ReadHolding(0, 1, regs), 0) << "a read glued onto an unknown request was answered";
    m.Settle();
    // The same read again, now after Settle() has kept the line quiet for 150 ms. It shows that
    // only the glued request was lost.
    ASSERT_EQ(m.ReadHolding(0, 1, regs), 0) << modbus_strerror(errno);
    EXPECT_EQ(regs[0], InitialHoldingRegister(2, 0));
}

// Each fault falls on every 3rd request, a write here; the requests between
// are served normally. What a libmodbus master sees of each:
TEST_F(Sim, EachFaultAsTheMasterSeesIt)
{
    // Longer than the master's timeout of 250 ms, so the late answer comes after the write has
    // already failed.
    constexpr int LateMs = 400;
    // One option set and what it does to a write. Silence and exceptions leave the register alone;
    // the faults that spoil, shorten or delay the answer strike after the write was done, so a
    // master cannot tell from an error that nothing happened. Code 77 gives EMBBADEXC because
    // libmodbus knows no such exception.
    struct Case {
        std::vector<std::string> args;
        int error;        // errno of the failed write
        bool carriedOut;  // whether the write took effect all the same
    } cases[] = {
        {{"--silent-every", "3"}, ETIMEDOUT, false},
        {{"--fault", "silent:3"}, ETIMEDOUT, false},
        {{"--exception-every", "3"}, EMBXSFAIL, false},
        {{"--fault", "exception:3", "--exception-code", "2"}, EMBXILADD, false},
        {{"--fault", "exception:3", "--exception-code", "77"}, EMBBADEXC, false},
        {{"--wrong-function-every", "3"}, EMBBADDATA, true},
        {{"--wrong-station-every", "3"}, EMBBADSLAVE, true},
        {{"--bad-crc-every", "3"}, EMBBADCRC, true},
        {{"--fault", "short:3"}, ETIMEDOUT, true},
        {{"--noise-every", "3"}, EMBBADCRC, true},
        {{"--late-every", "3", "--late-ms", std::to_string(LateMs)}, ETIMEDOUT, true},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const auto& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        // A fresh simulator for each case, so its count of requests starts from nothing.
        SimProcess faulty;
        ASSERT_TRUE(faulty.Start(With(c.args)));
        Master m(faulty.Path(), 1, 250);
        ASSERT_TRUE(m.Connected());
        std::vector<uint16_t> regs;
        // This read is request 1 and puts the writes on the faulty places: in the first round the
        // read is 2, the write 3 and the check 4; in the second they are 5, 6 and 7. Adding or
        // removing any request here moves the fault onto another one.
        ASSERT_EQ(m.ReadHolding(3, 2, regs), 0) << modbus_strerror(errno);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(m.ReadHolding(3, 2, regs), 0) << modbus_strerror(errno);
            EXPECT_EQ(regs, ExpectedHolding(1, 3, 2));
            // A new value each round, 0x4000 and then 0x4001, so the second check cannot pass on
            // what the first round wrote.
            const uint16_t value = static_cast<uint16_t>(0x4000 + round);
            errno = 0;
            EXPECT_EQ(modbus_write_register(*m, 20, value), -1);
            EXPECT_EQ(errno, c.error) << modbus_strerror(errno);
            // The late answer is due 400 ms after the write and the master gives up at 250, so
            // waiting another 400 lets it arrive and be flushed before the next read.
            m.Settle(c.args.front() == "--late-every" ? LateMs : 100);
            ASSERT_EQ(m.ReadHolding(20, 1, regs), 0) << modbus_strerror(errno);
            EXPECT_EQ(regs[0], c.carriedOut ? value : InitialHoldingRegister(1, 20));
        }
        const int status = faulty.Stop(SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// The terminal stays usable when one master closes it and another opens it.
TEST_F(Sim, ServesOneMasterAfterAnother)
{
    Start({});
    for (int session = 0; session < 3; ++session) {
        SCOPED_TRACE(session);
        // Destroyed at the end of each pass, so the terminal is closed completely before the next
        // master opens it. The simulator has to outlast that hang-up.
        Master m(sim.Path());
        ASSERT_TRUE(m.Connected());
        std::vector<uint16_t> regs;
        ASSERT_EQ(m.ReadHolding(session, 1, regs), 0) << modbus_strerror(errno);
        EXPECT_EQ(regs[0], InitialHoldingRegister(1, static_cast<unsigned>(session)));
    }
}

TEST_F(Sim, LogShowsEachRequestAndAnswerInHex)
{
    // Standard error is kept because the log is read from there. Every 2nd answer gets a bad CRC,
    // so the two reads below log one good and one spoiled answer.
    Start({"--log", "--fault", "bad-crc:2"}, true);
    {
        Master m(sim.Path());
        ASSERT_TRUE(m.Connected());
        std::vector<uint16_t> regs;
        ASSERT_EQ(m.ReadHolding(0, 1, regs), 0);
        EXPECT_EQ(m.ReadHolding(0, 1, regs), EMBBADCRC);
    }
    // The log is examined only after the simulator has ended, when no more lines can be added to
    // it.
    ASSERT_EQ(WEXITSTATUS(sim.Stop()), 0);
    const std::string& log = sim.Errors();
    // The two requests are the same bytes, told apart by their number. The good answer ends in 79
    // 84 and the spoiled one in 79 7B, with its last byte inverted. The newline after 84 also
    // checks that no fault is named on a good answer.
    for (const char* line : {"rx 01 03 00 00 00 01 84 0A  (request 1)", "tx 01 03 02 00 01 79 84\n",
                             "rx 01 03 00 00 00 01 84 0A  (request 2)", "tx 01 03 02 00 01 79 7B  (bad-crc)"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line << " not in:\n" << log;
    }
}

TEST(SimLifetime, EndsAfterTheGivenNumberOfRequestsWithTheLastAnswerDelivered)
{
    SimProcess sim;
    ASSERT_TRUE(sim.Start(With({"--requests", "3", "--stations", "4"})));
    Master m(sim.Path(), 4);
    ASSERT_TRUE(m.Connected());
    for (int i = 0; i < 3; ++i) {
        std::vector<uint16_t> regs;
        ASSERT_EQ(m.ReadHolding(i, 1, regs), 0) << "request " << i + 1 << ": " << modbus_strerror(errno);
        EXPECT_EQ(regs[0], InitialHoldingRegister(4, static_cast<unsigned>(i)));
    }
    // The 60 seconds from With() are far longer than this wait, so an exit within 3 seconds has to
    // come from the request count.
    const int status = sim.WaitForExit(3000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(SimLifetime, EndsAfterTheGivenTimeAndOnSignals)
{
    {
        SimProcess sim;
        // Taken before the start, so the measured time includes the launch and cannot fall short
        // of the 300 ms if the simulator keeps to its limit.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(sim.Start({"--seconds", "0.3"}));
        const int status = sim.WaitForExit(3000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        SimProcess sim;
        // The answer is held back for 20 seconds but the stop is given 2, so a simulator that sat
        // out the delay before looking at the signal would fail. WIFEXITED also requires a normal
        // exit, not death by the signal.
        ASSERT_TRUE(sim.Start(With({"--late-every", "1", "--late-ms", "20000"})));
        // Stopped even while it holds back a late answer.
        Master m(sim.Path(), 1, 100);
        ASSERT_TRUE(m.Connected());
        std::vector<uint16_t> regs;
        EXPECT_EQ(m.ReadHolding(0, 1, regs), ETIMEDOUT);
        const int status = sim.Stop(signal, 2000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
}

TEST(SimLifetime, LinkPointsToTheTerminalWhileItRuns)
{
    // The process ID in the name keeps test programs that run at the same time out of each other's
    // directory.
    const auto dir = std::filesystem::temp_directory_path() / ("mbrtu-sim-link-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto link = dir / "com5";
    std::filesystem::create_symlink("/nonexistent", link);  // left by an earlier run: replaced
    {
        SimProcess sim;
        ASSERT_TRUE(sim.Start(With({"--link", link.string()})));
        // Compares the text stored in the link with the path the simulator printed; the master
        // below then opens the terminal through the link.
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), sim.Path());
        Master m(link.string());
        ASSERT_TRUE(m.Connected());
        std::vector<uint16_t> regs;
        ASSERT_EQ(m.ReadHolding(9, 1, regs), 0);
        EXPECT_EQ(regs[0], InitialHoldingRegister(1, 9));
        EXPECT_EQ(WEXITSTATUS(sim.Stop()), 0);
    }
    // is_symlink looks at the link itself, so this would also notice one left behind that points
    // to a terminal no longer there.
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    // A file that is not a symlink is never replaced.
    {
        FILE* f = std::fopen(link.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    // --seconds ends the simulator by itself should it start after all. The status is 1 here,
    // unlike the 2 for a bad command line, because the options are valid and only the file in the
    // way is at fault.
    const SimRun refused = RunSim({"--link", link.string(), "--seconds", "5"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.errors.find("not a symlink"), std::string::npos) << refused.errors;
    EXPECT_TRUE(std::filesystem::is_regular_file(link));
    std::filesystem::remove_all(dir);
}

// Runs each bad command line to its end and expects status 2, a message containing the given part,
// and an empty standard output. Many cases sit just outside a limit, such as stations 0 and 248
// around 1 to 247, or 49 and 4000001 for --baud, so changing a limit means changing its cases too.
TEST(SimCommandLine, RefusesBadOptionsNamingThem)
{
    struct Case {
        std::vector<std::string> args;
        const char* said;  // a part of the message
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--fast-every", "2"}, "unknown option '--fast-every'"},
        {{"extra"}, "unexpected argument 'extra'"},
        {{"--stations"}, "--stations needs a value"},
        {{"--stations", "0"}, "outside 1 to 247"},
        {{"--stations", "248"}, "outside 1 to 247"},
        {{"--stations", "5-3"}, "runs backwards"},
        {{"--stations", "1,,2"}, "'' is not a station"},
        {{"--stations", "1-x"}, "'1-x' is not a station"},
        {{"--requests", "0"}, "--requests"},
        {{"--requests", "-1"}, "--requests"},
        {{"--seconds", "abc"}, "--seconds"},
        {{"--seconds", "0"}, "--seconds"},
        {{"--fault", "silent"}, "is not KIND:K"},
        {{"--fault", "loud:2"}, "unknown fault 'loud'"},
        {{"--fault", "late:0"}, "at least 1"},
        {{"--bad-crc-every", "x"}, "--bad-crc-every"},
        {{"--exception-code", "0"}, "1 to 255"},
        {{"--exception-code", "256"}, "1 to 255"},
        {{"--late-ms", "-5"}, "--late-ms"},
        {{"--baud", "49"}, "50 to 4000000"},
        {{"--baud", "4000001"}, "50 to 4000000"},
        {{"--baud", "fast"}, "--baud: 'fast'"},
        {{"--min-gap", "-1"}, "--min-gap: '-1'"},
        {{"--min-gap", "soon"}, "--min-gap: 'soon'"},
        {{"--map-size", "0"}, "--map-size: '0'"},
        {{"--fault-stations", "0"}, "--fault-stations: '0' is outside 1 to 247"},
        {{"--map-size", "65537"}, "1 to 65536"},
        {{"--tcp", "70000"}, "--tcp: '70000'"},
        {{"--tcp", "localhost:"}, "--tcp: 'localhost:'"},
        {{"--tcp", ":5020"}, "--tcp: ':5020'"},
        {{"--tcp", "[::1:5020"}, "--tcp: '[::1:5020'"},
        {{"--fault", "drop:2"}, "drop fault needs --tcp"},
        {{"--drop-every", "1"}, "drop fault needs --tcp"},
        {{"--fault", "bad-echo:1"}, "bad-echo fault needs --echo"},
        {{"--tcp", "0", "--link", "/tmp/x"}, "--link makes a link to a terminal"},
        {{"--identity", "ACME,X-100"}, "3 to 6 fields, not 2"},
        {{"--identity", "A,B,C,D,E,F,G"}, "3 to 6 fields, not 7"},
        {{"--identity", "A,B," + std::string(245, 'r')}, "object 2 is 245 bytes long"},
        {{"--identity", "A,B,C", "--identity-object", "2=x"}, "ID from 3 to 255"},
        {{"--identity", "A,B,C", "--identity-object", "0x100=x"}, "ID from 3 to 255"},
        {{"--identity", "A,B,C", "--identity-object", "7"}, "is not ID=TEXT"},
        {{"--identity", "A,B,C", "--identity-chunk", "0"}, "from 1 to 255"},
        {{"--identity-chunk", "2"}, "--identity, which is missing"},
        {{"--identity-object", "6=app"}, "--identity, which is missing"},
        {{"--silent-functions", "0"}, "--silent-functions: '0' is not a function code from 1 to 127"},
        {{"--silent-functions", "43,128"}, "'128' is not a function code"},
        {{"--silent-functions", "0x"}, "'0x' is not a function code"},
        {{"--silent-functions", "43,,17"}, "'' is not a function code"},
    };
    for (const auto& c : cases) {
        // Names the failing case by its option and value; the size check is needed because some
        // cases, such as a bare --stations, have only one argument.
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
        const SimRun run = RunSim(c.args);
        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
        // The first line of output is where a caller looks for the terminal's path, so a refused
        // start must print nothing there.
        EXPECT_TRUE(run.output.empty()) << run.output;
    }
}

TEST(SimCommandLine, HelpNamesEveryOptionAndTheInitialContents)
{
    const SimRun run = RunSim({"--help"});
    EXPECT_EQ(run.exitStatus, 0);
    // Each text must appear in the help exactly as written, the formulas included. They describe
    // the initial contents by register r or bit c and station s: register 0 at station 1 gives 0 *
    // 7 + 1, the 00 01 in the log test's answer. New contents need new help and new texts here.
    for (const char* word : {"--stations",
                             "--link",
                             "--requests",
                             "--seconds",
                             "--log",
                             "--fault KIND:K",
                             "--KIND-every",
                             "silent",
                             "exception",
                             "wrong-function",
                             "wrong-station",
                             "bad-count",
                             "bad-crc",
                             "short",
                             "noise",
                             "late",
                             "drop",
                             "bad-echo",
                             "--exception-code",
                             "--late-ms",
                             "--baud N",
                             "--pace",
                             "--echo",
                             "--min-gap MS",
                             "--map-size N",
                             "--fault-stations LIST",
                             "--silent-functions LIST",
                             "--tcp [HOST:]PORT",
                             "--identity VENDOR,PRODUCT,REVISION",
                             "--identity-object",
                             "--identity-chunk",
                             "0B bus messages",
                             "(r * 7 + s) & 0xFFFF",
                             "~(r * 7 + s) & 0xFFFF",
                             "(c * 3 + s) % 5 == 0",
                             "(c + s) % 3 == 0"}) {
        EXPECT_NE(run.output.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace mbrtu::testing
