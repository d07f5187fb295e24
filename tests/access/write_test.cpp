// Writes through slot 3: the requests on the line, their echo checks, and
// the composite writes that read and merge before writing.
#include <vector>

#include "tests/access/access_fixture.h"

namespace mbrtu::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Checks writes from the host's elements to the exact frames, in order, and to the state left in
// the slave. Table rows list the exchanges of a successful write; a write that covers only part of
// a register first reads it, merges the new bits and writes it back whole. Further tests cover
// wrong echoes, refused addresses and reads that fail before a merge. The longest bit runs go to a
// model slave that holds registers, so that neighbouring bits can be compared before and after.
struct WriteCase {
    const char* name;
    RegAddress address;
    std::vector<uint16_t> elements;
    // Each step pairs a request with its reply, and an empty reply stands for the write's echo.
    // The whole list is compared with what was sent, so an extra, missing or reordered request
    // fails the row.
    std::vector<Step> steps;
};

std::vector<uint16_t> Ones(std::size_t n) { return std::vector<uint16_t>(n, 1); }

// Starting on a register edge these fill two registers: sixteen ones give 0xFFFF, and ones at the
// odd positions give 0xAAAA, since the first element is the lowest bit.
std::vector<uint16_t> SixteenOnesThenAlternating()
{
    std::vector<uint16_t> v = Ones(16);
    for (int i = 0; i < 16; ++i) v.push_back(static_cast<uint16_t>(i % 2));
    return v;
}

// Any non-zero element counts as on: {1, 0, 7} packs to 0x05. A merge changes only the addressed
// bits: bit 3 set in 0x00F0 gives 0x00F8, and {1, 0, 1} from bit 4 turns 0x8021 into 0x8051.
// Bit-number writes read their whole run with one request, whereas area X reads just the registers
// it covers in part, each on its own. Bits 40 to 49 therefore read register 2 and then 3, and
// whole registers need no read at all.
const WriteCase WriteCases[] = {
    {"coil on", Address(1, 'X', KindCoil, 19), {5}, {{{0x01, 0x05, 0x00, 0x13, 0xFF, 0x00}, {}}}},
    {"coil off", Address(1, 'X', KindCoil, 19), {0}, {{{0x01, 0x05, 0x00, 0x13, 0x00, 0x00}, {}}}},
    {"several coils", Address(1, 'X', KindCoil, 0), {1, 0, 7}, {{{0x01, 0x0F, 0x00, 0x00, 0x00, 0x03, 0x01, 0x05}, {}}}},
    {"coils through a word",
     Address(1, 'W', KindCoil, 3),
     {0x8001},
     {{{0x01, 0x0F, 0x00, 0x30, 0x00, 0x10, 0x02, 0x01, 0x80}, {}}}},
    {"one register", Address(1, 'W', KindHoldingRegister, 7), {0x1234}, {{{0x01, 0x06, 0x00, 0x07, 0x12, 0x34}, {}}}},
    {"three registers",
     Address(1, 'B', KindHoldingRegister, 7),
     {0x1234, 0x0001, 0xFF00},
     {{{0x01, 0x10, 0x00, 0x07, 0x00, 0x03, 0x06, 0x12, 0x34, 0x00, 0x01, 0xFF, 0x00}, {}}}},
    {"32-bit value high register first",
     Address(1, 'D', KindHoldingRegister, 10),
     {0x5678, 0x1234},
     {{{0x01, 0x10, 0x00, 0x0A, 0x00, 0x02, 0x04, 0x12, 0x34, 0x56, 0x78}, {}}}},
    {"bit number sets one bit",
     Address(1, 'W', KindHoldingRegister, 5, 3),
     {1},
     {{{0x01, 0x03, 0x00, 0x05, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x00, 0xF0}}, {{0x01, 0x06, 0x00, 0x05, 0x00, 0xF8}, {}}}},
    {"bit number clears one bit",
     Address(1, 'W', KindHoldingRegister, 5, 3),
     {0},
     {{{0x01, 0x03, 0x00, 0x05, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x00, 0xFF}}, {{0x01, 0x06, 0x00, 0x05, 0x00, 0xF7}, {}}}},
    // An element of 2 sets its own bit only, never the neighbour its value would shift onto.
    {"bit number value 2 sets only its bit",
     Address(1, 'W', KindHoldingRegister, 5, 0),
     {2},
     {{{0x01, 0x03, 0x00, 0x05, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x00, 0x00}}, {{0x01, 0x06, 0x00, 0x05, 0x00, 0x01}, {}}}},
    {"bit number 0xFFFF from bit 15",
     Address(1, 'W', KindHoldingRegister, 5, 15),
     {0xFFFF, 0},
     {{{0x01, 0x03, 0x00, 0x05, 0x00, 0x02}, {0x01, 0x03, 0x04, 0x00, 0x00, 0xFF, 0xFF}},
      {{0x01, 0x10, 0x00, 0x05, 0x00, 0x02, 0x04, 0x80, 0x00, 0xFF, 0xFE}, {}}}},
    {"bit numbers across two registers",
     Address(1, 'W', KindHoldingRegister, 5, 14),
     {1, 1, 1, 1},
     {{{0x01, 0x03, 0x00, 0x05, 0x00, 0x02}, {0x01, 0x03, 0x04, 0x00, 0x00, 0x00, 0x00}},
      {{0x01, 0x10, 0x00, 0x05, 0x00, 0x02, 0x04, 0xC0, 0x00, 0x00, 0x03}, {}}}},
    {"sixteen bit numbers, one register",
     Address(1, 'W', KindHoldingRegister, 5, 0),
     Ones(16),
     {{{0x01, 0x03, 0x00, 0x05, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x12, 0x34}}, {{0x01, 0x06, 0x00, 0x05, 0xFF, 0xFF}, {}}}},
    // Both edges in one register: it is read once, and its other bits go back as read.
    {"holding bit inside one register, set",
     Address(1, 'X', KindHoldingRegister, 35),
     {1},
     {{{0x01, 0x03, 0x00, 0x02, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x12, 0x30}}, {{0x01, 0x06, 0x00, 0x02, 0x12, 0x38}, {}}}},
    {"holding bit inside one register, clear",
     Address(1, 'X', KindHoldingRegister, 35),
     {0},
     {{{0x01, 0x03, 0x00, 0x02, 0x00, 0x01}, {0x01, 0x03, 0x02, 0xFF, 0xFF}}, {{0x01, 0x06, 0x00, 0x02, 0xFF, 0xF7}, {}}}},
    {"holding bits inside one register, several",
     Address(1, 'X', KindHoldingRegister, 36),
     {1, 0, 1},
     {{{0x01, 0x03, 0x00, 0x02, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x80, 0x21}}, {{0x01, 0x06, 0x00, 0x02, 0x80, 0x51}, {}}}},
    {"holding bits on register edges need no read",
     Address(1, 'X', KindHoldingRegister, 32),
     SixteenOnesThenAlternating(),
     {{{0x01, 0x10, 0x00, 0x02, 0x00, 0x02, 0x04, 0xFF, 0xFF, 0xAA, 0xAA}, {}}}},
    {"holding bits with both edges",
     Address(1, 'X', KindHoldingRegister, 40),
     Ones(10),
     {{{0x01, 0x03, 0x00, 0x02, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x12, 0x34}},
      {{0x01, 0x03, 0x00, 0x03, 0x00, 0x01}, {0x01, 0x03, 0x02, 0xAB, 0xCD}},
      {{0x01, 0x10, 0x00, 0x02, 0x00, 0x02, 0x04, 0xFF, 0x34, 0xAB, 0xCF}, {}}}},
    // The merged registers are whole words: a bit byte on an area-"X" address changes nothing.
    {"holding bits with a bit byte written whole",
     Address(1, 'X', KindHoldingRegister, 32, 5),
     Ones(16),
     {{{0x01, 0x06, 0x00, 0x02, 0xFF, 0xFF}, {}}}},
};

// Gives each row of the write table a fresh fixture with its own device and port.
class Writes : public AccessTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(Writes, RequestsInOrderAndBufferUnchanged)
{
    const WriteCase& c = GetParam();
    const std::vector<Bytes> expected = ScriptSteps(port(), c.steps);
    // Starts set so that the successful write is seen to clear it.
    dev_.SetStationBit(1, true);
    HostBuffer buffer(c.elements.size());
    std::copy(c.elements.begin(), c.elements.end(), buffer.data());
    ASSERT_EQ(Write(c.address, buffer), 1) << Describe(TheLog());
    EXPECT_EQ(Sent(), expected);
    // Merging and byte swapping must happen in the driver's own memory, as the elements belong to
    // the host.
    EXPECT_EQ(buffer.body(), c.elements);
    EXPECT_TRUE(buffer.GuardsIntact());
    EXPECT_FALSE(dev_.StationBit(1));
    EXPECT_TRUE(BracketedOnce());
}

// Commas, spaces and hyphens all turn into underscores, so two rows must differ in more than
// punctuation.
INSTANTIATE_TEST_SUITE_P(Access, Writes, ::testing::ValuesIn(WriteCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

using WriteChecks = AccessTest;

// The reply to a write does not grow with the data: six bytes of echo plus two of CRC. Asking for
// more would leave the driver waiting for bytes that do not come.
TEST_F(WriteChecks, EveryWriteAsksForTheSixByteEcho)
{
    port().SetResponder([](std::span<const uint8_t> f) { return Reply{Bytes(f.begin(), f.begin() + 6)}; });
    HostBuffer one{1};
    // As registers this is 125 of them, as coil words 125 * 16 = 2000 coils. The loop below looks
    // at each receive length, so the rule holds however many requests these are cut into.
    HostBuffer many(125, 0xFFFF);
    ASSERT_EQ(Write(Address(1, 'X', KindCoil, 0), one), 1);
    ASSERT_EQ(Write(Address(1, 'W', KindHoldingRegister, 0), one), 1);
    ASSERT_EQ(Write(Address(1, 'W', KindHoldingRegister, 0), many), 1);
    ASSERT_EQ(Write(Address(1, 'W', KindCoil, 0), many), 1);
    for (int64_t n : ReceiveLengths()) EXPECT_EQ(n, 8);
}

// A reply with a sound CRC but other contents proves that the station is alive, so the write fails
// while the station bit is cleared. This differs from a wrong byte count in a read, which is tried
// again and sets the bit.
TEST_F(WriteChecks, EchoThatDiffersFailsWithoutRetry)
{
    struct Case {
        const char* name;
        RegAddress address;
        std::vector<uint16_t> elements;
        Bytes reply;
    };
    // Single writes echo address and value, multiple writes echo start and quantity. In the last
    // row word 3 begins at coil 3 * 16 = 0x30, so an echo of 0x03 names the wrong start.
    const Case cases[] = {
        {"coil off, echo on", Address(1, 'X', KindCoil, 19), {0}, {0x01, 0x05, 0x00, 0x13, 0xFF, 0x00}},
        {"coil at another address", Address(1, 'X', KindCoil, 19), {1}, {0x01, 0x05, 0x00, 0x14, 0xFF, 0x00}},
        {"register value", Address(1, 'W', KindHoldingRegister, 7), {0x1234}, {0x01, 0x06, 0x00, 0x07, 0x12, 0x35}},
        {"register quantity", Address(1, 'W', KindHoldingRegister, 7), {1, 2}, {0x01, 0x10, 0x00, 0x07, 0x00, 0x01}},
        {"coil quantity", Address(1, 'X', KindCoil, 0), {1, 1, 1}, {0x01, 0x0F, 0x00, 0x00, 0x00, 0x04}},
        {"coil start", Address(1, 'W', KindCoil, 3), {0x8001}, {0x01, 0x0F, 0x00, 0x03, 0x00, 0x10}},
    };
    for (const Case& c : cases) {
        TheLog().clear();
        dev_.SetStationBit(1, true);
        port().Script({Reply{c.reply}});
        HostBuffer buffer(c.elements.size());
        std::copy(c.elements.begin(), c.elements.end(), buffer.data());
        EXPECT_EQ(Write(c.address, buffer), 0) << c.name;
        EXPECT_EQ(port().Exchanges(), 1) << c.name;
        EXPECT_FALSE(dev_.StationBit(1)) << c.name;  // the station answered
        EXPECT_TRUE(BracketedOnce());
    }
}

// The refusal comes before any exchange, in each area alike, and the station bit keeps the value
// set here.
TEST_F(WriteChecks, UnwritableKindsSendNothing)
{
    for (uint8_t kind : {uint8_t{'1'}, uint8_t{'2'}, uint8_t{'3'}, uint8_t{'5'}, uint8_t{0x00}}) {
        for (char area : {'X', 'W', 'D'}) {
            TheLog().clear();
            dev_.SetStationBit(1, true);
            HostBuffer buffer{1, 1};
            EXPECT_EQ(Write(Address(1, area, kind, 40), buffer), 0) << area << " kind " << int{kind};
            EXPECT_EQ(port().Exchanges(), 0);
            EXPECT_TRUE(dev_.StationBit(1));
            EXPECT_TRUE(BracketedOnce());
        }
    }
}

// Without the old contents the untouched bits of a register are unknown, so writing anyway would
// destroy them. Each frame sent must therefore have function code 0x03.
TEST_F(WriteChecks, FailedReadBeforeAMergeWritesNothing)
{
    struct Case {
        const char* name;
        RegAddress address;
        std::size_t count;
        std::vector<Reply> replies;
    };
    // Bits 47 and 48 are bit 15 of register 2 and bit 0 of register 3, so two reads are due. Only
    // the first is answered, and even then the register already merged must not be written.
    const Case cases[] = {
        {"leading edge", Address(1, 'X', KindHoldingRegister, 35), 1, {}},
        {"trailing edge", Address(1, 'X', KindHoldingRegister, 47), 2, {Reply{{0x01, 0x03, 0x02, 0x00, 0x00}}}},
        {"bit-number read", Address(1, 'W', KindHoldingRegister, 5, 3), 1, {}},
    };
    for (const Case& c : cases) {
        TheLog().clear();
        port().Script(c.replies);
        HostBuffer buffer(c.count, 1);
        EXPECT_EQ(Write(c.address, buffer), 0) << c.name;
        for (const Bytes& f : Sent()) EXPECT_EQ(f[1], 0x03) << c.name << ": " << Hex(f);
        EXPECT_TRUE(dev_.StationBit(1));
        EXPECT_TRUE(BracketedOnce());
    }
}

// These are address errors, found before the line is used, so the station bit is left alone.
TEST_F(WriteChecks, BitNumberWritesRefusedWithoutTraffic)
{
    struct Case {
        const char* name;
        RegAddress address;
        std::size_t count;
    };
    // A bit number runs from 0 to 15, it applies to single words and not to the pairs of area D,
    // and one run carries at most 125 bits.
    const Case cases[] = {
        {"bit byte 16", Address(1, 'W', KindHoldingRegister, 5, 16), 1},
        {"bit byte 0xFE", Address(1, 'W', KindHoldingRegister, 5, 0xFE), 1},
        {"area D", Address(1, 'D', KindHoldingRegister, 5, 3), 2},
        {"more than one run", Address(1, 'W', KindHoldingRegister, 5, 0), 126},
    };
    for (const Case& c : cases) {
        TheLog().clear();
        dev_.SetStationBit(1, true);
        HostBuffer buffer(c.count, 1);
        EXPECT_EQ(Write(c.address, buffer), 0) << c.name;
        EXPECT_EQ(port().Exchanges(), 0) << c.name;
        EXPECT_TRUE(dev_.StationBit(1));
        EXPECT_TRUE(BracketedOnce()) << c.name;
    }
}

// Bit 15 plus 125 bits spans (15 + 125 + 15) / 16 = 9 registers, 5 to 13: one bit in the first, 7
// * 16 = 112 in the middle seven and 12 in the last.
TEST_F(WriteChecks, LongestBitNumberRunIsOneReadAndOneWrite)
{
    ModelSlave slave(1, ModelSlave::Checks::On);
    // The registers need varied contents, or a merge that lost the neighbouring bits could go
    // unnoticed.
    slave.FillPattern();
    slave.AttachTo(port());
    // Copied before the write, as the slave's registers change in place; index 0 is register 5 and
    // index 8 is register 13.
    const std::vector<uint16_t> before(slave.holdingRegisters.begin() + 5, slave.holdingRegisters.begin() + 14);
    HostBuffer buffer(125, 1);
    ASSERT_EQ(Write(Address(1, 'W', KindHoldingRegister, 5, 15), buffer), 1);
    // A request is listed as function code, first register and quantity.
    EXPECT_EQ(slave.requests(), (std::vector<ModelSlave::Request>{{3, 5, 9}, {16, 5, 9}}));
    EXPECT_EQ(slave.holdingRegisters[5], before[0] | 0x8000);
    for (int r = 6; r < 13; ++r) EXPECT_EQ(slave.holdingRegisters[r], 0xFFFF);
    EXPECT_EQ(slave.holdingRegisters[13], before[8] | 0x0FFF);  // bits 0-11: the last 12 of 125
    EXPECT_TRUE(slave.violations().empty());
}

// Repeats the longest runs through ReadWrite for both models, checking each bit of the registers
// and not just the edges. The same address value 1000 is passed to both, so the shift to 2 * 1000
// - 128 = 1872 happens on the way to the line.
TEST(BitNumberRuns, LongestRunsAreOneReadAndOneWriteThroughBothEntries)
{
    struct Case {
        std::u16string_view model;
        uint8_t bit;
        int32_t count;
        uint16_t first;  // the run's first register on the wire
    };
    // The generic entry reaches register 1000, the TianHong one 2 x 1000 - 128.
    const Case cases[] = {
        {u"Modbus RTU", 0, 124, 1000},   {u"Modbus RTU", 0, 125, 1000},  {u"Modbus RTU", 15, 124, 1000},
        {u"Modbus RTU", 15, 125, 1000},  {u"TianHong FX", 0, 125, 1872}, {u"TianHong FX", 15, 124, 1872},
        {u"TianHong FX", 15, 125, 1872}, {u"TianHong FX", 9, 125, 1872},
    };
    for (const Case& c : cases) {
        TestDevice device(c.model, 1, 3);
        ModelSlave slave;
        slave.FillPattern();
        slave.AttachTo(device.port());
        ASSERT_EQ(device.Bind(), 1);
        const std::vector<uint16_t> before(slave.holdingRegisters.begin(), slave.holdingRegisters.end());
        std::vector<uint16_t> elements(static_cast<std::size_t>(c.count));
        // Every third bit is on, so the run both sets and clears bits, and since 3 does not divide
        // 16 the pattern differs from one register to the next.
        for (std::size_t k = 0; k < elements.size(); ++k) elements[k] = k % 3 == 0 ? 1 : 0;
        const auto description = ::testing::Message() << "bit " << int{c.bit} << ", " << c.count << " bits";
        ASSERT_EQ(device.ReadWrite(Address(1, 'W', KindHoldingRegister, 1000, c.bit), DirectionWrite, elements), 1)
            << description;
        // Rounds up to whole registers: 125 bits from bit 0 take 140 / 16 = 8, from bit 9 they
        // take 149 / 16 = 9.
        const auto registers = static_cast<uint16_t>((c.bit + c.count + 15) / 16);
        EXPECT_EQ(slave.requests(), (std::vector<ModelSlave::Request>{{3, c.first, registers}, {16, c.first, registers}}))
            << description;
        // Every bit of the run as written, every other bit of those registers as it was.
        for (uint16_t r = 0; r < registers; ++r) {
            uint16_t expected = before[c.first + r];
            for (int b = 0; b < 16; ++b) {
                // Index of the element that lands on bit b of register r. With a start bit of 15,
                // bit 15 of the first register is element 0 and bit 0 of the second is element 1;
                // results below 0 or from count upwards lie outside the run and keep the old bit.
                const int k = 16 * r + b - c.bit;
                if (k < 0 || k >= c.count) continue;
                expected =
                    static_cast<uint16_t>(elements[static_cast<std::size_t>(k)] ? expected | (1u << b) : expected & ~(1u << b));
            }
            EXPECT_EQ(slave.holdingRegisters[c.first + r], expected) << description << ", register " << r;
        }
        // The register just behind the run must be untouched, which catches a quantity or a merge
        // that is one too long.
        EXPECT_EQ(slave.holdingRegisters[c.first + registers], before[c.first + registers]) << description;
        EXPECT_TRUE(slave.violations().empty()) << description;

        // One more bit than a run carries is refused with nothing sent.
        TheLog().clear();
        // The limit is on the number of bits, not registers: 126 bits from bit 0 would still fit
        // in 8 registers and are refused all the same.
        std::vector<uint16_t> tooMany(126, 1);
        EXPECT_EQ(device.ReadWrite(Address(1, 'W', KindHoldingRegister, 1000, c.bit), DirectionWrite, tooMany), 0)
            << description;
        EXPECT_EQ(device.port().Exchanges(), 0) << description;
    }
}

}  // namespace
}  // namespace mbrtu::test
