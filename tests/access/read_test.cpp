// Reads through slot 3: the request on the line, the reply length asked for
// and what lands in the host's buffer, for every area and kind.
#include <vector>

#include "tests/access/access_fixture.h"

namespace mbrtu::test {
namespace {

// Runs reads against a scripted port that plays the slave, and checks both the line and the host's
// buffer. Table rows drive the successful reads: a row's reply is scripted, Read is called with
// its address, and the request, receive length, elements and station bit are compared. The failure
// tests script damaged or lying replies, or ask for kinds without a read, and expect a result of 0
// and a buffer still full of its fill value. Device, port and log are shared within a test, so
// loops clear the log before each case to count that case's exchanges alone.
struct ReadCase {
    const char* name;
    RegAddress address;
    // Counts host elements, not wire units: one per bit in area X, one per word in W and B, two
    // for a 32-bit value. The quantity in the request is worked out from it, so 3 words of
    // discrete inputs ask for 0x30 = 48 bits.
    int32_t count;
    std::vector<uint8_t> request;  // without CRC
    // Its size plus the two CRC bytes is also the receive length the driver must ask for.
    std::vector<uint8_t> reply;    // without CRC
    std::vector<uint16_t> expected;
};

// Packed bits come lowest first: 0xA5, 0x02 gives 1,0,1,0,0,1,0,1 and then 0,1. Sixteen bits to a
// word put the first byte in the low half, so 0x11, 0x22 becomes 0x2211, while registers travel
// high byte first. Bit 37 of the holding registers is bit 5 of register 2 (37 = 2 * 16 + 5); 20
// bits from there end at bit 56, in register 3, so two registers are read, giving 11 bits from
// 0xABCD and 9 from 0x1234.
const ReadCase ReadCases[] = {
    {"coils",
     Address(7, 'X', KindCoil, 0x123),
     10,
     {0x07, 0x01, 0x01, 0x23, 0x00, 0x0A},
     {0x07, 0x01, 0x02, 0xA5, 0x02},
     {1, 0, 1, 0, 0, 1, 0, 1, 0, 1}},
    {"discrete inputs",
     Address(7, 'X', KindDiscreteInput, 0x123),
     10,
     {0x07, 0x02, 0x01, 0x23, 0x00, 0x0A},
     {0x07, 0x02, 0x02, 0xA5, 0x02},
     {1, 0, 1, 0, 0, 1, 0, 1, 0, 1}},
    {"inputs sixteen to a word",
     Address(1, 'W', KindDiscreteInput, 2),
     3,
     {0x01, 0x02, 0x00, 0x20, 0x00, 0x30},
     {0x01, 0x02, 0x06, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66},
     {0x2211, 0x4433, 0x6655}},
    {"coils sixteen to a word",
     Address(1, 'W', KindCoil, 3),
     1,
     {0x01, 0x01, 0x00, 0x30, 0x00, 0x10},
     {0x01, 0x01, 0x02, 0x01, 0x80},
     {0x8001}},
    {"coils in area D are plain words",
     Address(1, 'D', KindCoil, 1),
     2,
     {0x01, 0x01, 0x00, 0x10, 0x00, 0x20},
     {0x01, 0x01, 0x04, 0x01, 0x80, 0x34, 0x12},
     {0x8001, 0x1234}},
    {"holding bits across a register edge",
     Address(1, 'X', KindHoldingRegister, 37),
     20,
     {0x01, 0x03, 0x00, 0x02, 0x00, 0x02},
     {0x01, 0x03, 0x04, 0xAB, 0xCD, 0x12, 0x34},
     {0, 1, 1, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0}},
    {"input-register bits, one whole register",
     Address(1, 'X', KindInputRegister, 32),
     16,
     {0x01, 0x04, 0x00, 0x02, 0x00, 0x01},
     {0x01, 0x04, 0x02, 0x00, 0xF1},
     {1, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"two registers for two bits",
     Address(1, 'X', KindHoldingRegister, 15),
     2,
     {0x01, 0x03, 0x00, 0x00, 0x00, 0x02},
     {0x01, 0x03, 0x04, 0x80, 0x00, 0x00, 0x01},
     {1, 1}},
    {"holding registers",
     Address(1, 'W', KindHoldingRegister, 100),
     3,
     {0x01, 0x03, 0x00, 0x64, 0x00, 0x03},
     {0x01, 0x03, 0x06, 0x00, 0x01, 0xFF, 0xFE, 0x80, 0x00},
     {0x0001, 0xFFFE, 0x8000}},
    {"area B as W",
     Address(1, 'B', KindHoldingRegister, 100),
     3,
     {0x01, 0x03, 0x00, 0x64, 0x00, 0x03},
     {0x01, 0x03, 0x06, 0x00, 0x01, 0xFF, 0xFE, 0x80, 0x00},
     {0x0001, 0xFFFE, 0x8000}},
    {"input registers",
     Address(9, 'W', KindInputRegister, 0xFFFF),
     1,
     {0x09, 0x04, 0xFF, 0xFF, 0x00, 0x01},
     {0x09, 0x04, 0x02, 0xBE, 0xEF},
     {0xBEEF}},
    {"32-bit holding value",
     Address(1, 'D', KindHoldingRegister, 10),
     2,
     {0x01, 0x03, 0x00, 0x0A, 0x00, 0x02},
     {0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78},
     {0x5678, 0x1234}},
    {"32-bit input value",
     Address(1, 'D', KindInputRegister, 10),
     2,
     {0x01, 0x04, 0x00, 0x0A, 0x00, 0x02},
     {0x01, 0x04, 0x04, 0x12, 0x34, 0x56, 0x78},
     {0x5678, 0x1234}},
};

// Joins the fixture's device, port and log to one table row per test instance.
class Reads : public AccessTest, public ::testing::WithParamInterface<ReadCase> {};

// Leaves non-zero bytes in the stack below the caller, where the driver's
// frames will lie, so that a frame byte used without being cleared shows.
[[gnu::noinline]] void LitterStack()
{
    // Without volatile the compiler could drop the stores, since nothing reads the array, and the
    // stack would keep whatever it held.
    volatile uint8_t litter[8192];
    for (auto& b : litter) b = 0xA5;
}

// Success must return 1, fill exactly the requested elements and clear the station bit, all with a
// single exchange.
TEST_P(Reads, RequestReplyLengthAndBuffer)
{
    const ReadCase& c = GetParam();
    // Set beforehand so that the check at the end shows the read clearing it.
    dev_.SetStationBit(c.address.station, true);
    port().Script({Reply{c.reply}});
    HostBuffer buffer(static_cast<std::size_t>(c.count));
    // Comes straight before the read, because any call in between could overwrite the litter with
    // its own frame.
    LitterStack();
    ASSERT_EQ(Read(c.address, buffer), 1) << Describe(TheLog());
    EXPECT_EQ(Sent(), std::vector<std::vector<uint8_t>>{c.request});
    EXPECT_EQ(ReceiveLengths(), std::vector<int64_t>{static_cast<int64_t>(c.reply.size() + 2)});
    // The reply lands in zeros, also where it is longer than the request.
    EXPECT_EQ(port().receiveBuffers, std::vector<std::vector<uint8_t>>{std::vector<uint8_t>(c.reply.size() + 2)});
    EXPECT_EQ(buffer.body(), c.expected);
    EXPECT_TRUE(buffer.GuardsIntact());
    EXPECT_FALSE(dev_.StationBit(c.address.station));
    EXPECT_TRUE(BracketedOnce());
}

// Test names may hold only letters, digits and underscores, so "32-bit input value" becomes
// "32_bit_input_value". Rows must still have different names after this replacement, as googletest
// rejects duplicates.
INSTANTIATE_TEST_SUITE_P(Access, Reads, ::testing::ValuesIn(ReadCases), [](const auto& info) {
    std::string n = info.param.name;
    // The cast in the loop is needed because isalnum is undefined for negative values, which a
    // plain char can have.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

using ReadFailures = AccessTest;

// A refused kind is turned down before any traffic, so nothing is learnt about the station and its
// bit must stay as it was. The buffer keeps its fill value for the same reason.
TEST_F(ReadFailures, UnservedKindsSendNothingAndLeaveTheBit)
{
    for (uint8_t kind : {uint8_t{'2'}, uint8_t{'5'}, uint8_t{'F'}, uint8_t{'G'}, uint8_t{0x00}}) {
        for (char area : {'X', 'W', 'D'}) {
            TheLog().clear();
            dev_.SetStationBit(1, true);
            HostBuffer buffer(2);
            EXPECT_EQ(Read(Address(1, area, kind, 0), buffer), 0) << area << " kind " << int{kind};
            EXPECT_EQ(port().Exchanges(), 0);
            EXPECT_TRUE(dev_.StationBit(1));
            EXPECT_EQ(buffer.body(), (std::vector<uint16_t>{GuardValue, GuardValue}));
            EXPECT_TRUE(BracketedOnce());
        }
    }
}

// A failed read must leave no partial data behind: the three elements keep their fill value
// although the damaged replies carry plausible registers.
TEST_F(ReadFailures, FailedExchangeLeavesTheSliceAndSetsTheBit)
{
    // The sound reply to reading three registers from register 100, CRC included.
    const std::vector<uint8_t> sound = WithCrc({0x01, 0x03, 0x06, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33});
    // Flips the lowest bit of one byte in a copy, so the length stays right and only the CRC check
    // can reject the reply. The sound reply is 9 bytes plus CRC, which puts the low CRC byte at
    // index 9 and the high one at 10.
    const auto damaged = [&](std::size_t at) {
        std::vector<uint8_t> reply = sound;
        reply[at] ^= 0x01;
        return reply;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> reply;  // given on every attempt, as delivered
        int attempts;                // retry limit 3; two bad responses end the exchange sooner
    };
    // Too few bytes use up all three attempts, while a full-length reply with a wrong CRC counts
    // as a bad response and stops the exchange at the second one.
    const Case cases[] = {
        // A slave's exception reply is shorter than the answer: it counts as no answer.
        {"exception reply", WithCrc({0x01, 0x83, 0x02}), 3},
        {"one byte short", {sound.begin(), sound.end() - 1}, 3},
        {"low CRC byte wrong", damaged(sound.size() - 2), 2},
        {"high CRC byte wrong", damaged(sound.size() - 1), 2},
    };
    for (const Case& c : cases) {
        TheLog().clear();
        // Cleared here, the opposite of the successful reads, so that the failure is seen to set
        // it.
        dev_.SetStationBit(1, false);
        // Raw delivers the bytes as given; a plain Reply would have a CRC added and hide the
        // damage.
        port().Script({Reply::Raw(c.reply), Reply::Raw(c.reply), Reply::Raw(c.reply)});
        HostBuffer buffer(3);
        EXPECT_EQ(Read(Address(1, 'W', KindHoldingRegister, 100), buffer), 0) << c.name;
        EXPECT_EQ(port().Exchanges(), c.attempts) << c.name << ": " << Describe(TheLog());
        EXPECT_EQ(buffer.body(), (std::vector<uint16_t>{GuardValue, GuardValue, GuardValue})) << c.name;
        EXPECT_TRUE(dev_.StationBit(1)) << c.name;
        EXPECT_TRUE(BracketedOnce()) << c.name;
    }
}

// The same address with bit byte 3 makes a write merge a single bit, but a read returns the whole
// register, 0x1234.
TEST_F(ReadFailures, ReadIgnoresTheBitByte)
{
    port().Script({Reply{{0x01, 0x03, 0x02, 0x12, 0x34}}});
    HostBuffer buffer(1);
    ASSERT_EQ(Read(Address(1, 'W', KindHoldingRegister, 5, 3), buffer), 1);
    EXPECT_EQ(Sent(), (std::vector<std::vector<uint8_t>>{{0x01, 0x03, 0x00, 0x05, 0x00, 0x01}}));
    EXPECT_EQ(buffer[0], 0x1234);
}

// Length and CRC cannot catch these replies, so the byte count needs its own check before anything
// is unpacked. It is treated like a wrong CRC: two such replies end the exchange and set the
// station bit.
TEST_F(ReadFailures, ByteCountOtherThanTheRequestImpliesNeverReachesTheBuffer)
{
    // Each reply has the right length and CRC; only its byte count differs from
    // what the request implies.
    struct Case {
        const char* name;
        RegAddress address;
        std::size_t count;
        std::vector<uint8_t> lying;
    };
    // The right count follows from the request: 10 coils need 2 bytes where the reply claims 3,
    // and 4 bits from bit 3 lie in one register, 2 bytes, where it claims 1.
    const Case cases[] = {
        {"coils", Address(1, 'X', KindCoil, 0), 10, {0x01, 0x01, 0x03, 0xFF, 0xFF}},
        {"discrete inputs", Address(1, 'X', KindDiscreteInput, 0), 8, {0x01, 0x02, 0x00, 0xFF}},
        {"input registers", Address(1, 'W', KindInputRegister, 0), 2, {0x01, 0x04, 0x02, 0x12, 0x34, 0x56, 0x78}},
        {"holding registers", Address(1, 'W', KindHoldingRegister, 0), 2, {0x01, 0x03, 0x05, 0x12, 0x34, 0x56, 0x78}},
        {"a 32-bit value", Address(1, 'D', KindHoldingRegister, 0), 2, {0x01, 0x03, 0xFF, 0x12, 0x34, 0x56, 0x78}},
        {"register bits", Address(1, 'X', KindHoldingRegister, 3), 4, {0x01, 0x03, 0x01, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        TheLog().clear();
        dev_.SetStationBit(1, false);
        port().Script({Reply{c.lying}, Reply{c.lying}, Reply{c.lying}});
        HostBuffer buffer(c.count);
        EXPECT_EQ(Read(c.address, buffer), 0) << c.name;
        EXPECT_EQ(port().Exchanges(), 2) << c.name;  // two bad responses end the exchange
        EXPECT_EQ(buffer.body(), std::vector<uint16_t>(c.count, GuardValue)) << c.name;
        // Matters most for the claimed 0xFF: 255 bytes would run far past a two-element buffer.
        EXPECT_TRUE(buffer.GuardsIntact()) << c.name;
        EXPECT_TRUE(dev_.StationBit(1)) << c.name;
    }
}

}  // namespace
}  // namespace mbrtu::test
