// Host, driver and simulator together over a pseudo-terminal: every Modbus
// function the driver uses, every family, transfers of several requests,
// bits inside registers, 32-bit values and every fault the simulator makes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "sim/initial_contents.h"
#include "tests/e2e/csv_rows.h"
#include "tests/e2e/host_launch.h"
#include "tests/support/child_process.h"

namespace mbrtu::e2e {
namespace {

using sim::InitialCoil;
using sim::InitialDiscreteInput;
using sim::InitialHoldingRegister;
using sim::InitialInputRegister;
using test::Outcome;
using test::Run;

// Upper limit for one host run, far above the reply timeouts used here, so that a host that hangs
// ends as a failed test and does not block the suite.
constexpr int HostTimeLimitMs = 30000;
constexpr const char* ReplyTimeoutMs = "400";  // generous: a loaded machine still answers in time
// Passed to --model letter for letter, so the spelling must stay as it is. Under this model
// element numbers start at 1: W:4:101 reads register 100.
constexpr const char* OneBasedModel = "ModBus RTU Slave(All Fuction OneBaseAddress)";

// The simulator of this build, or the native build's: any Linux peer will do.
const char* SimulatorPath() { return access(MBRTU_SIM_PATH, X_OK) == 0 ? MBRTU_SIM_PATH : MBRTU_SIM_FALLBACK; }

// The value column as text, in row order. It is empty when the host printed no rows, so comparing
// it with the expected list also catches a read that printed nothing.
std::vector<std::string> Values(const Outcome& o) { return CsvRows(o.out).Column("value"); }

// Moves on by one character after each match, so matches that share characters are both counted: "
// tx  tx  " holds the pattern "  tx  " twice.
std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The expected text for a run of bits, one digit per element from first to first + count - 1,
// taken from the simulator's own initial contents. It is compared with Joined() over the printed
// values.
std::string Bits(unsigned station, unsigned first, unsigned count, bool (*initial)(unsigned, unsigned))
{
    std::string bits;
    for (unsigned c = first; c < first + count; ++c) bits += initial(station, c) ? '1' : '0';
    return bits;
}

// Puts no separator between values, so the result is unambiguous only for values of a single
// digit, such as bits.
std::string Joined(const std::vector<std::string>& values)
{
    std::string text;
    for (const std::string& v : values) text += v;
    return text;
}

// One simulator on its own pseudo-terminal, and the host pointed at it.
class Line {
public:
    // A constructor cannot use the fatal assertions, so a simulator that does not start just
    // leaves port_ empty. Ready() reports that, and each test checks it before the first Host()
    // call.
    explicit Line(std::vector<std::string> simArguments = {"--stations", "1,2"})
    {
        std::vector<std::string> argv{SimulatorPath()};
        argv.insert(argv.end(), simArguments.begin(), simArguments.end());
        sim_ = std::make_unique<test::ChildProcess>();
        // The first line the simulator prints is taken as the name of its port.
        if (sim_->Start(argv, false, 5000)) port_ = sim_->FirstLine();
    }

    bool Ready() const { return !port_.empty(); }

    // Runs the host once to its end against this simulator. Several calls on one Line meet the
    // same simulator, so a value written by one call can be read back by the next.
    Outcome Host(std::vector<std::string> arguments) const
    {
        return RunHost({{"--timeout", ReplyTimeoutMs}, true, HostTimeLimitMs}, port_, arguments);
    }

private:
    // Kept as long as the Line itself, because the port is of use only while the simulator runs.
    std::unique_ptr<test::ChildProcess> sim_;
    std::string port_;
};

class EndToEnd : public ::testing::Test {
protected:
    // SimulatorPath() hands back the fallback path without testing it, so the test is made here.
    // With no runnable simulator the tests are skipped rather than failed.
    void SetUp() override
    {
        if (access(SimulatorPath(), X_OK) != 0) {
            GTEST_SKIP() << "no simulator at " << MBRTU_SIM_PATH << " or " << MBRTU_SIM_FALLBACK;
        }
    }
};

// A macro and not a function, because a fatal assertion returns only from the function it stands
// in; here that has to be the test body.
#define ASSERT_READY(line) ASSERT_TRUE((line).Ready()) << "the simulator gave no port"
#define EXPECT_OK(o) EXPECT_EQ((o).status, 0) << (o).err

TEST_F(EndToEnd, ReadsEveryKindWithItsFunction)
{
    Line line;
    ASSERT_READY(line);
    struct Case {
        const char* reference;
        const char* count;
        const char* function;  // the function byte in the trace, after the station
        std::vector<std::string> expected;
    };
    // Expected decimal texts for n registers of station 1, starting at register first.
    const auto words = [](uint16_t (*initial)(unsigned, unsigned), unsigned first, unsigned n) {
        std::vector<std::string> v;
        for (unsigned r = first; r < first + n; ++r) v.push_back(std::to_string(initial(1, r)));
        return v;
    };
    // Coils 16..31 carried in one word, least significant bit first.
    unsigned packed = 0;
    // Word 1 of the coil area starts at coil 1 x 16, and coil 16 + k becomes bit k of the value.
    for (unsigned k = 0; k < 16; ++k) packed |= (InitialCoil(1, 16 + k) ? 1u : 0u) << k;
    // Word 2 of the discrete inputs starts at input 2 x 16 = 32 and is packed the same way.
    unsigned inputs = 0;
    for (unsigned k = 0; k < 16; ++k) inputs |= (InitialDiscreteInput(1, 32 + k) ? 1u : 0u) << k;

    // The same W reference form leads to four different functions, chosen by the area: 4 uses
    // function 03, 3 uses 04, 0 uses 01 and 1 uses 02. The B reference with count 1 still yields a
    // whole register value.
    const Case cases[] = {
        {"W:4:100", "3", "01 03", words(InitialHoldingRegister, 100, 3)},
        {"W:3:10", "2", "01 04", words(InitialInputRegister, 10, 2)},
        {"B:4:7", "1", "01 03", words(InitialHoldingRegister, 7, 1)},
        {"W:0:1", "1", "01 01", {std::to_string(packed)}},
        {"W:1:2", "1", "01 02", {std::to_string(inputs)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const Outcome o = line.Host({"read", c.reference, c.count, "--trace"});
        EXPECT_OK(o);
        EXPECT_EQ(Values(o), c.expected);
        // The function is looked for directly after the station byte at the start of a sent frame,
        // so equal bytes further along in a frame cannot satisfy the check.
        EXPECT_NE(o.err.find(std::string("tx  ") + c.function), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("good"), std::string::npos) << o.err;
    }

    // Bits: coils, discrete inputs, and bits inside both register kinds.
    const Outcome coils = line.Host({"read", "X:0:0", "10", "--trace"});
    EXPECT_OK(coils);
    EXPECT_EQ(Joined(Values(coils)), Bits(1, 0, 10, InitialCoil));
    // Station 1, function 01, first coil 0 and a count of 0x000A: ten coils are asked for as they
    // are, not rounded up to whole words.
    EXPECT_NE(coils.err.find("tx  01 01 00 00 00 0A"), std::string::npos) << coils.err;

    const Outcome discrete = line.Host({"read", "X:1:5", "9"});
    EXPECT_OK(discrete);
    EXPECT_EQ(Joined(Values(discrete)), Bits(1, 5, 9, InitialDiscreteInput));

    // Bit address 163 is bit 3 of register 10; 4 bits run to bit 6.
    const auto registerBits = [](uint16_t value, unsigned from, unsigned n) {
        std::string bits;
        for (unsigned b = from; b < from + n; ++b) bits += ((value >> b) & 1) ? '1' : '0';
        return bits;
    };
    const Outcome holdingBits = line.Host({"read", "X:4:163", "4"});
    EXPECT_OK(holdingBits);
    EXPECT_EQ(Joined(Values(holdingBits)), registerBits(InitialHoldingRegister(1, 10), 3, 4));
    // 14 bits from bit 12 of input register 2 span registers 2 and 3.
    const Outcome inputBits = line.Host({"read", "X:3:44", "14"});
    EXPECT_OK(inputBits);
    EXPECT_EQ(Joined(Values(inputBits)),
              registerBits(InitialInputRegister(1, 2), 12, 4) + registerBits(InitialInputRegister(1, 3), 0, 10));
}

TEST_F(EndToEnd, ReadsThirtyTwoBitValues)
{
    Line line;
    ASSERT_READY(line);
    // The register with the lower number holds the high half of the value, so 200 is shifted up
    // and 201 fills the low 16 bits.
    const uint32_t value = (uint32_t{InitialHoldingRegister(1, 200)} << 16) | InitialHoldingRegister(1, 201);
    const uint32_t next = (uint32_t{InitialHoldingRegister(1, 202)} << 16) | InitialHoldingRegister(1, 203);
    const Outcome d = line.Host({"read", "D:4:200", "2"});
    EXPECT_OK(d);
    EXPECT_EQ(Values(d), (std::vector<std::string>{std::to_string(value), std::to_string(next)}));
    // Each value takes two registers, so the reference of the second row moves on by two and not
    // by one.
    EXPECT_EQ(CsvRows(d.out).Cell(1, "reference"), "D:4:202");

    // With swapped words, register 200 becomes the low half. A single u32 read through a W
    // reference also takes in register 201, although no count is given.
    const Outcome swapped = line.Host({"read", "W:4:200", "--type", "u32", "--swap-words"});
    EXPECT_OK(swapped);
    const uint32_t low = (uint32_t{InitialHoldingRegister(1, 201)} << 16) | InitialHoldingRegister(1, 200);
    EXPECT_EQ(Values(swapped), (std::vector<std::string>{std::to_string(low)}));
}

TEST_F(EndToEnd, LongTransfersAreSplitIntoSeveralRequests)
{
    Line line;
    ASSERT_READY(line);
    // A Modbus register read carries at most 125 registers, so 300 cannot go out as one request.
    const Outcome words = line.Host({"read", "W:4:1000", "300", "--trace"});
    EXPECT_OK(words);
    const std::vector<std::string> values = Values(words);
    ASSERT_EQ(values.size(), 300u);
    for (unsigned r = 0; r < 300; ++r) EXPECT_EQ(values[r], std::to_string(InitialHoldingRegister(1, 1000 + r))) << r;
    // 125 + 125 + 50 registers, at 1000, 1125 and 1250.
    EXPECT_EQ(Count(words.err, "  tx  "), 3u) << words.err;
    // The addresses 1000, 1125 and 1250 are 03E8, 0465 and 04E2 in hex, and the counts 125 and 50
    // are 7D and 32. Each request has to start exactly where the one before ended.
    EXPECT_NE(words.err.find("tx  01 03 03 E8 00 7D"), std::string::npos);
    EXPECT_NE(words.err.find("tx  01 03 04 65 00 7D"), std::string::npos);
    EXPECT_NE(words.err.find("tx  01 03 04 E2 00 32"), std::string::npos);

    // The start is not a multiple of 16, and comparing all 2500 digits would show a bit lost or
    // doubled at the seam between the two requests.
    const Outcome bits = line.Host({"read", "X:0:100", "2500", "--trace"});
    EXPECT_OK(bits);
    EXPECT_EQ(Joined(Values(bits)), Bits(1, 100, 2500, InitialCoil));
    EXPECT_EQ(Count(bits.err, "  tx  "), 2u);  // 2000 + 500 coils
}

TEST_F(EndToEnd, WritesWithEveryFunctionAndReadsThemBack)
{
    Line line;
    ASSERT_READY(line);
    struct Case {
        std::vector<std::string> write;
        const char* function;
        std::vector<std::string> read;
        std::vector<std::string> expected;
    };
    // The contents before any write; the last two cases build their expected values on it.
    const uint16_t reg10 = InitialHoldingRegister(1, 10);
    // One element goes out with function 06 or 05, several with 10 or 0F. In the first case 500 is
    // 01F4 and 1234 is 04D2. Coils are packed with the first in the lowest bit, so 1, 0, 1, 1
    // becomes 0D. Word 50 of the coils starts at coil 800, or 0320, and 0x8001 is sent low byte
    // first as 01 80. The last two cases must stay in this order, because both change register 10
    // and the second expects bit 3 to be set already.
    const Case cases[] = {
        {{"W:4:500", "1234"}, "01 06 01 F4 04 D2", {"W:4:500"}, {"1234"}},
        {{"W:4:510", "1", "2", "3"}, "01 10 01 FE 00 03 06", {"W:4:510", "3"}, {"1", "2", "3"}},
        {{"W:4:520", "0x1234", "--type", "hex"}, "01 06 02 08 12 34", {"W:4:520", "--type", "hex"}, {"0x1234"}},
        {{"W:4:530", "-2", "--type", "i16"}, "01 06", {"W:4:530", "--type", "i16"}, {"-2"}},
        {{"X:0:700", "1"}, "01 05 02 BC FF 00", {"X:0:700"}, {"1"}},
        {{"X:0:710", "1", "0", "1", "1"}, "01 0F 02 C6 00 04 01 0D", {"X:0:710", "4"}, {"1", "0", "1", "1"}},
        // Sixteen coils carried in one word: coils 800 to 815.
        {{"W:0:50", "0x8001"}, "01 0F 03 20 00 10 02 01 80", {"W:0:50", "--type", "hex"}, {"0x8001"}},
        // 32-bit values go out high register first.
        {{"D:4:600", "305419896"}, "01 10 02 58 00 02 04 12 34 56 78", {"W:4:600", "2", "--type", "hex"}, {"0x1234", "0x5678"}},
        {{"D:4:610", "1.5", "--type", "f32"}, "01 10 02 62 00 02 04 3F C0 00 00", {"D:4:610", "--type", "f32"}, {"1.5"}},
        {{"D:4:620", "-7", "--type", "i32"}, "01 10", {"D:4:620", "--type", "i32"}, {"-7"}},
        // Bit 3 of register 10 set by reading and writing the register back.
        {{"W:4BIT:10.3", "1"}, "01 03 00 0A 00 01", {"W:4:10"}, {std::to_string(reg10 | 0x8)}},
        // Bit address 162 is bit 2 of register 10.
        {{"X:4:162", "0"}, "01 06 00 0A", {"W:4:10"}, {std::to_string((reg10 | 0x8) & ~0x4)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write.front());
        std::vector<std::string> write{"write"};
        write.insert(write.end(), c.write.begin(), c.write.end());
        write.push_back("--trace");
        const Outcome w = line.Host(write);
        EXPECT_OK(w);
        // The expected text is only the beginning of a frame, so a short one such as 01 06 checks
        // just the station and the function. For a write that reads first, the trace holds more
        // than one request and either may match.
        EXPECT_NE(w.err.find(std::string("tx  ") + c.function), std::string::npos) << w.err;
        std::vector<std::string> read{"read"};
        read.insert(read.end(), c.read.begin(), c.read.end());
        // Read back in a separate host run, so the value has to come from the simulator and not
        // from anything the writing run remembered.
        const Outcome r = line.Host(read);
        EXPECT_OK(r);
        EXPECT_EQ(Values(r), c.expected);
    }
}

TEST_F(EndToEnd, EveryFamilyReachesItsRegisters)
{
    Line line;
    ASSERT_READY(line);
    struct Case {
        const char* model;
        std::vector<std::string> command;
        std::string expected;
    };
    // The expected values show where each area starts on the wire: Haiwell V 10 is register 522,
    // which is 512 + 10, and Y 2 is coil 1538, which is 1536 + 2. Emerson's D is not shifted, and
    // megmeet's M0 4 is coil 2004. For TianHong, 2 x 100 - 128 gives 72 and 2 x 70 - 128 gives 12,
    // while its coil 9 stays coil 9.
    const Case cases[] = {
        {OneBasedModel, {"read", "W:4:101"}, std::to_string(InitialHoldingRegister(1, 100))},
        {OneBasedModel, {"read", "X:0:1"}, InitialCoil(1, 0) ? "1" : "0"},
        {"Haiwell AHCPU", {"read", "W:V:10"}, std::to_string(InitialHoldingRegister(1, 522))},
        {"Haiwell AHCPU", {"read", "W:AI:3"}, std::to_string(InitialInputRegister(1, 3))},
        {"Haiwell AHCPU", {"read", "X:X:7"}, InitialDiscreteInput(1, 7) ? "1" : "0"},
        {"Haiwell AHCPU", {"read", "X:Y:2"}, InitialCoil(1, 1538) ? "1" : "0"},
        {"Emerson EC20", {"read", "W:CW0:5"}, std::to_string(InitialHoldingRegister(1, 9310))},
        {"Emerson EC20", {"read", "W:D:3"}, std::to_string(InitialHoldingRegister(1, 3))},
        {"megmeet MC100", {"read", "X:M0:4"}, InitialCoil(1, 2004) ? "1" : "0"},
        // TianHong numbers word registers 2 x offset - 128 on the wire.
        {"TianHong TH", {"read", "W:4:100"}, std::to_string(InitialHoldingRegister(1, 72))},
        {"TianHong TH", {"read", "W:3:70"}, std::to_string(InitialInputRegister(1, 12))},
        {"TianHong TH", {"read", "X:0:9"}, InitialCoil(1, 9) ? "1" : "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.command[1]);
        std::vector<std::string> args = c.command;
        args.insert(args.end(), {"--model", c.model});
        const Outcome o = line.Host(args);
        EXPECT_OK(o);
        EXPECT_EQ(Values(o), (std::vector<std::string>{c.expected}));
    }

    // Writes through the family maps land where a generic read finds them.
    struct Write {
        const char* model;
        const char* reference;
        const char* generic;
    };
    // The generic reference names the wire register directly: V 20 is 512 + 20 = 532, one-based 41
    // is 40, and TianHong 65 is 2 x 65 - 128 = 2.
    const Write writes[] = {
        {"Haiwell AHCPU", "W:V:20", "W:4:532"},
        {"Emerson EC20", "W:CW1:2", "W:4:9492"},
        {OneBasedModel, "W:4:41", "W:4:40"},
        {"TianHong TH", "W:4:65", "W:4:2"},
    };
    int value = 4000;
    for (const Write& w : writes) {
        SCOPED_TRACE(w.model);
        // Each write gets its own number, 4001 to 4004, so a value left by an earlier case cannot
        // pass for this one.
        ++value;
        EXPECT_OK(line.Host({"write", w.reference, std::to_string(value), "--model", w.model}));
        // Read without --model, so the generic numbering applies and the result does not depend on
        // the family map under test.
        const Outcome r = line.Host({"read", w.generic});
        EXPECT_OK(r);
        EXPECT_EQ(Values(r), (std::vector<std::string>{std::to_string(value)}));
    }
}

TEST_F(EndToEnd, SilentStationFailsAndShowsItsStatusBit)
{
    Line line;  // serves stations 1 and 2
    ASSERT_READY(line);
    // Station 9 is not served. The retry option counts attempts in total, so 2 shows up as "no
    // reply x2" and not as three tries.
    const Outcome o = line.Host({"read", "W:4:0@9", "--retries", "2"});
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.out.empty() || CsvRows(o.out).empty()) << o.out;
    EXPECT_NE(o.err.find("station 9"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("timed out, no reply x2"), std::string::npos) << o.err;
    // After the failure the host also shows the station's status bit, where 1 means that the last
    // exchange failed.
    EXPECT_NE(o.err.find("(W:Lamp:0@9) = 1"), std::string::npos) << o.err;

    // Station 3's bit is set: status says so in its exit status too.
    const Outcome status = line.Host({"status", "1", "3"});
    EXPECT_EQ(status.status, 1) << status.err;
    ASSERT_EQ(CsvRows(status.out).size(), 3u) << status.out;
    EXPECT_NE(status.out.find(",1,W:Lamp:0@1,bit,0,false,,ok"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find(",3,W:Lamp:0@3,bit,1,false,,last exchange failed"), std::string::npos) << status.out;

    // Each family probes a register its numbering reaches.
    for (const char* model : {"TianHong TH", "Haiwell AHCPU", "Emerson EC20", OneBasedModel}) {
        SCOPED_TRACE(model);
        // The second number is a count: from station 2 on, two stations means 2 and 3. One of them
        // answers and the other does not, so both kinds of row must appear under each model.
        const Outcome family = line.Host({"status", "2", "2", "--model", model});
        EXPECT_EQ(family.status, 1) << family.err;
        EXPECT_NE(family.out.find("2,"), std::string::npos);
        EXPECT_NE(family.out.find(",bit,0,false,,ok"), std::string::npos) << family.out;
        EXPECT_NE(family.out.find(",bit,1,false,,last exchange failed"), std::string::npos) << family.out;
    }

    // Unlike status, a scan treats silent stations as an ordinary finding: it exits with 0 and
    // prints rows only for the two that answered.
    const Outcome scan = line.Host({"scan", "1", "4"});
    EXPECT_OK(scan);
    EXPECT_EQ(CsvRows(scan.out).size(), 2u) << scan.out;
    EXPECT_NE(scan.err.find("scanned stations 1 to 4: 2 answered"), std::string::npos) << scan.err;

    // A Lamp reference is served from the driver's record, with no traffic.
    const Outcome lamp = line.Host({"read", "W:Lamp:0@1", "2", "--trace"});
    EXPECT_OK(lamp);
    EXPECT_EQ(Count(lamp.err, "  tx  "), 0u);
}

TEST_F(EndToEnd, RefusedAccessesSendNothingAndExitTwo)
{
    Line line;
    ASSERT_READY(line);
    struct Case {
        std::vector<std::string> command;
        const char* message;
    };
    // Some of these are stopped by the host's own checks of the value, type or area name, the
    // others by the driver, and the message tells which. TianHong's 10 would be 2 x 10 - 128 =
    // -108, one-based 0 would wrap below zero, and two coils from 65535 would need coil 65536,
    // which a 16-bit address cannot hold.
    const Case cases[] = {
        {{"write", "W:3:0", "1"}, "the driver sent nothing"},
        {{"write", "X:1:0", "1"}, "the driver sent nothing"},
        {{"read", "W:W5:0"}, "the driver sent nothing"},
        {{"write", "X:0:0", "2"}, "value '2' is not a bit"},
        {{"write", "W:4:0", "70000"}, "out of range"},
        {{"read", "D:4:0", "3", "--type", "u16"}, "even count"},
        {{"read", "X:0:0", "--type", "f32"}, "--type f32 does not apply to 'X:0:0': its elements are single bits"},
        // A type written after the reference is named as it was written.
        {{"read", "X:0:0/f32"}, "/f32 does not apply to 'X:0:0': its elements are single bits"},
        {{"read", "D:4:0/u64"}, "/u64 does not apply to 'D:4:0': area D carries 32-bit values"},
        {{"read", "W:VV:0", "--model", "Haiwell"}, "type name 'VV'"},
        // Element numbers the wire cannot carry are refused, never wrapped.
        {{"read", "W:4:10", "--model", "TianHong TH"}, "the driver sent nothing"},  // register -108
        {{"read", "W:4:0", "--model", OneBasedModel}, "the driver sent nothing"},   // register 4294967295
        {{"read", "X:0:65535", "2"}, "the driver sent nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[1]);
        std::vector<std::string> args = c.command;
        args.push_back("--trace");
        const Outcome o = line.Host(args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        // The trace is switched on for this check: whatever the message says, no request may have
        // left the host.
        EXPECT_EQ(Count(o.err, "  tx  "), 0u) << o.err;
    }
}

// Station 0 is the broadcast address: a write goes out once, every served
// station carries it out and none answers; nothing waits for a read of it.
TEST_F(EndToEnd, BroadcastWriteReachesEveryStationWithOneFrame)
{
    Line line;  // serves stations 1 and 2
    ASSERT_READY(line);
    struct Case {
        std::vector<std::string> write;
        const char* read;  // at each station, with COUNT
        const char* count;
        const char* expected;  // the values joined
    };
    // Each case writes to addresses of its own, so nothing left by the case before it can satisfy
    // the read. Single and multiple writes are covered for both registers and coils.
    const Case cases[] = {
        {{"write", "W:4:100@0", "4242"}, "W:4:100", "1", "4242"},
        {{"write", "W:4:110", "7", "8", "--station", "0"}, "W:4:110", "2", "78"},
        {{"write", "X:0:40@0", "1", "0", "1"}, "X:0:40", "3", "101"},
        {{"write", "X:0:50@0", "1"}, "X:0:50", "1", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write[1]);
        std::vector<std::string> args = c.write;
        args.push_back("--trace");
        const Outcome w = line.Host(args);
        EXPECT_OK(w);
        // The station byte is part of the pattern, so exactly one frame addressed to station 0 is
        // required; a repeat for lack of an answer would make it two.
        EXPECT_EQ(Count(w.err, "  tx  00 "), 1u) << w.err;
        EXPECT_EQ(Count(w.err, "  rx  "), 0u) << w.err;
        EXPECT_NE(w.err.find("broadcast to station 0"), std::string::npos) << w.err;
        // Nobody acknowledges a broadcast, so ordinary reads of each station are the only proof
        // that the write was carried out.
        for (const char* station : {"1", "2"}) {
            const Outcome r = line.Host({"read", std::string(c.read) + "@" + station, c.count});
            EXPECT_OK(r);
            EXPECT_EQ(Joined(Values(r)), c.expected) << "station " << station;
        }
    }

    // A write that reads first, and every read of station 0, sends nothing.
    const std::vector<std::string> refused[] = {
        {"write", "W:4BIT:10.3@0", "1"},
        {"read", "W:4:100@0"},
        {"read", "W:4:100", "--station", "0"},
        {"poll", "W:4:100@0", "--times", "1"},
    };
    for (const std::vector<std::string>& command : refused) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        std::vector<std::string> args = command;
        args.push_back("--trace");
        const Outcome o = line.Host(args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find("broadcast"), std::string::npos) << o.err;
        EXPECT_EQ(Count(o.err, "  tx  "), 0u) << o.err;
    }
}

// Each fault on every request: the read fails with exit 1, names what the
// trace saw and shows the station's bit set.
TEST_F(EndToEnd, EachFaultOnEveryRequestFailsTheRead)
{
    struct Case {
        const char* option;
        const char* saw;
    };
    // The messages follow from the request, one holding register from station 1 with function 3.
    // Its full reply has 7 bytes: station, function, byte count, two of data and two of CRC, hence
    // "5 of 7". Noise shows up as a CRC error, and a late reply looks the same as none.
    const Case cases[] = {
        {"--silent-every", "timed out, no reply"},
        {"--bad-crc-every", "bad CRC"},
        {"--wrong-station-every", "wrong station 2 (asked 1)"},
        {"--wrong-function-every", "wrong function 4 (asked 3)"},
        {"--exception-every", "exception 0x04 server device failure"},
        {"--short-every", "short, 5 of 7 bytes"},
        {"--noise-every", "bad CRC"},
        {"--late-every", "timed out, no reply"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // A late reply comes after every attempt of the call has given up.
        Line line({"--stations", "1", c.option, "1", "--late-ms", "3000"});
        ASSERT_READY(line);
        const Outcome o = line.Host({"read", "W:4:0", "--retries", "2"});
        EXPECT_EQ(o.status, 1) << o.out << o.err;
        // A failed read must print no value rows at all, not even partial ones.
        EXPECT_TRUE(CsvRows(o.out).empty()) << o.out;
        EXPECT_NE(o.err.find("station 1"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(c.saw), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("(W:Lamp:0@1) = 1"), std::string::npos) << o.err;
    }
}

// Faults on some requests: a long read either fails or returns exactly what
// the station holds; a wrong value is never accepted.
TEST_F(EndToEnd, IntermittentFaultsNeverYieldWrongValues)
{
    const char* options[] = {"--silent-every",    "--bad-crc-every", "--wrong-station-every", "--wrong-function-every",
                             "--exception-every", "--short-every",   "--noise-every",         "--late-every"};
    for (const char* option : options) {
        for (const char* every : {"2", "3"}) {
            SCOPED_TRACE(std::string(option) + " " + every);
            // 600 ms is longer than one 400 ms timeout but shorter than two, so a late reply
            // arrives while the next attempt is already waiting. This is where an answer to an
            // earlier request could be mistaken for the current one.
            Line line({"--stations", "1", option, every, "--late-ms", "600"});
            ASSERT_READY(line);
            // 300 registers take three requests, the first two of equal length. A reply delivered
            // to the wrong one of them would still be well formed, and only the comparison of the
            // values would tell.
            const Outcome o = line.Host({"read", "W:4:0", "300", "--retries", "3"});
            // Both results are allowed, because whether three attempts get past the faults depends
            // on where they fall. What is fixed is how each result must look.
            ASSERT_TRUE(o.status == 0 || o.status == 1) << o.err;
            if (o.status == 1) {
                EXPECT_TRUE(CsvRows(o.out).empty());
                EXPECT_NE(o.err.find("station 1"), std::string::npos) << o.err;
                // After a failure there are no values to compare, so the next fault rate is tried.
                continue;
            }
            const std::vector<std::string> values = Values(o);
            ASSERT_EQ(values.size(), 300u);
            for (unsigned r = 0; r < 300; ++r) {
                ASSERT_EQ(values[r], std::to_string(InitialHoldingRegister(1, r))) << "register " << r;
            }
        }
    }
}

// A pseudo-terminal takes no parity and has no RS-485 mode: the first is said
// once and the host goes on, the second stops it before anything is sent.
TEST_F(EndToEnd, LineSettingsAPseudoTerminalCannotTake)
{
    Line line;
    ASSERT_READY(line);
    // The unsupported parity is only a warning: it appears once, the exit status stays 0 and the
    // value read is still right.
    const Outcome parity = line.Host({"read", "W:4:3", "--parity", "E"});
    EXPECT_OK(parity);
    EXPECT_EQ(Count(parity.err, "does not take 8E1"), 1u) << parity.err;
    EXPECT_EQ(Values(parity), (std::vector<std::string>{std::to_string(InitialHoldingRegister(1, 3))}));

    const Outcome rs485 = line.Host({"read", "W:4:3", "--rs485", "--trace"});
    // Exit status 3 sets a line that cannot be set up apart from 1, a failed exchange, and 2, a
    // refused access.
    EXPECT_EQ(rs485.status, 3);
    EXPECT_NE(rs485.err.find("has no RS-485 mode"), std::string::npos) << rs485.err;
    EXPECT_EQ(Count(rs485.err, "  tx  "), 0u);
}

TEST_F(EndToEnd, JsonOutputCarriesNumbersAndReferences)
{
    Line line;
    ASSERT_READY(line);
    const Outcome json = line.Host({"read", "W:4:100", "2", "--format", "json"});
    EXPECT_OK(json);
    for (const unsigned r : {100u, 101u}) {
        // The value stands without quotes, as a JSON number, and the reference moves on with each
        // element.
        EXPECT_NE(json.out.find("\"reference\": \"W:4:" + std::to_string(r) + "\", \"type\": \"u16\", \"value\": " +
                                std::to_string(InitialHoldingRegister(1, r)) + ", \"failed\": false"),
                  std::string::npos)
            << json.out;
    }
    const Outcome hex = line.Host({"read", "W:4:100", "--format", "json", "--type", "hex"});
    EXPECT_OK(hex);
    // Hex values are quoted, since JSON has no hex numbers. The digits are written out here,
    // 0x02BD or 701, so they have to follow any change to the initial contents of register 100.
    EXPECT_NE(hex.out.find("\"value\": \"0x02BD\""), std::string::npos) << hex.out;
}

TEST_F(EndToEnd, PollCountsRoundsFailuresAndLoss)
{
    Line line({"--stations", "1", "--silent-every", "2"});
    ASSERT_READY(line);
    // Every second request is dropped; with one attempt per exchange, every
    // second round fails.
    const Outcome o = line.Host({"poll", "W:4:0", "--times", "4", "--interval", "0", "--retries", "1"});
    EXPECT_EQ(o.status, 1);
    // A good row ends with false and an empty last cell. A failed one has no value before true and
    // names the reason at its end.
    EXPECT_EQ(Count(o.out, ",false,\n"), 2u) << o.out;
    EXPECT_EQ(Count(o.out, ",,true,silent\n"), 2u) << o.out;
    EXPECT_NE(o.err.find("4 reads, 2 failed, loss 50.0%"), std::string::npos) << o.err;

    // Quiet: no line per round, the same closing count.
    const Outcome q = line.Host({"poll", "W:4:0", "--times", "4", "--interval", "0", "--retries", "1", "--quiet"});
    EXPECT_EQ(q.status, 1);
    EXPECT_TRUE(q.out.empty()) << q.out;
    EXPECT_NE(q.err.find("4 reads, 2 failed, loss 50.0%"), std::string::npos) << q.err;
    // It does not time the replies, and says so rather than showing empty times.
    EXPECT_NE(q.err.find("response times: not measured with --quiet"), std::string::npos) << q.err;
    // The timing summary must be missing here but present in the run without --quiet, which shows
    // that the option is what removes it.
    EXPECT_EQ(q.err.find("mean-ms"), std::string::npos) << q.err;
    EXPECT_NE(o.err.find("mean-ms"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace mbrtu::e2e
