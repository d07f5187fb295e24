// The 16-bit element space: a request whose first or last coil, input or
// register lies past 65535, after the x16 and /16 of the composite paths,
// is refused before it is sent; it never wraps onto another element.
#include <vector>

#include "tests/access/access_fixture.h"

namespace mbrtu::test {
namespace {

struct SpaceCase {
    const char* name;
    RegAddress address;
    int32_t direction;
    int32_t count;
};

// Each case reaches just past 65535 or far beyond it. Coils in words multiply by 16: word 4096
// starts at coil 65536, and 0x10000000 x 16 is 2^32, which would wrap to coil 0 in 32 bits.
// Register bits divide by 16: 0x100000 lands in register 65536, while 0xFFFFF is bit 15 of
// register 65535, so only its second bit falls outside. A 32-bit value at 65535 needs register
// 65536 for its other half.
const SpaceCase Refused[] = {
    {"register 0x10005 is not register 5", Address(1, 'W', KindHoldingRegister, 0x10005), DirectionRead, 1},
    {"one-based element 0", Address(1, 'W', KindHoldingRegister, 0xFFFFFFFF), DirectionRead, 1},
    {"last register past the end", Address(1, 'W', KindInputRegister, 65535), DirectionRead, 2},
    {"32-bit value past the end", Address(1, 'D', KindHoldingRegister, 65535), DirectionRead, 2},
    {"coil past the end", Address(1, 'X', KindCoil, 65535), DirectionRead, 2},
    {"coils in words past the end", Address(1, 'W', KindCoil, 4096), DirectionRead, 1},
    {"coils in words that wrap in 32 bits", Address(1, 'W', KindDiscreteInput, 0x10000000), DirectionRead, 1},
    {"register bits past the end", Address(1, 'X', KindHoldingRegister, 0x100000), DirectionRead, 1},
    {"register bits at the largest offset", Address(1, 'X', KindInputRegister, 0xFFFFFFFF), DirectionRead, 1},
    {"register write past the end", Address(1, 'W', KindHoldingRegister, 65534), DirectionWrite, 3},
    {"single register write", Address(1, 'W', KindHoldingRegister, 0x10005), DirectionWrite, 1},
    {"single coil write", Address(1, 'X', KindCoil, 0x10013), DirectionWrite, 1},
    {"coil write in words", Address(1, 'B', KindCoil, 0x10000000), DirectionWrite, 1},
    {"bit-number run into register 65536", Address(1, 'W', KindHoldingRegister, 65535, 15), DirectionWrite, 2},
    {"register bits spanning register 65536", Address(1, 'X', KindHoldingRegister, 0xFFFFF), DirectionWrite, 2},
    {"register bits at the largest offset, written", Address(1, 'X', KindHoldingRegister, 0xFFFFFFFF), DirectionWrite, 1},
};

using AddressSpace = AccessTest;

TEST_F(AddressSpace, RequestsPastElement65535AreRefusedUnsent)
{
    for (const SpaceCase& c : Refused) {
        // Log and station bit are reset for each case, so the checks below see the effect of this
        // call alone.
        TheLog().clear();
        dev_.SetStationBit(1, false);
        HostBuffer buffer(static_cast<std::size_t>(c.count), 1);
        const std::vector<uint16_t> before = buffer.body();
        EXPECT_EQ(dev_.ReadWrite(Pack(c.address), c.direction, buffer.data(), c.count), 0) << c.name;
        EXPECT_EQ(port().Exchanges(), 0) << c.name << ": " << Describe(TheLog());
        EXPECT_FALSE(dev_.StationBit(1)) << c.name;
        EXPECT_EQ(buffer.body(), before) << c.name;
        // A refused request still opens and closes its batch, although nothing is exchanged in
        // between.
        EXPECT_TRUE(BracketedOnce()) << c.name;
    }
}

TEST_F(AddressSpace, LastElementsAreReachable)
{
    ModelSlave slave(1, ModelSlave::Checks::On);
    slave.FillPattern();
    slave.AttachTo(port());
    // Copied before the writes below change this register in the slave.
    const uint16_t last = slave.holdingRegisters[65535];
    // The braces matter: on{1} is one element holding 1, while one(1) is one element holding the
    // guard value.
    HostBuffer one(1), two(2), on{1};
    EXPECT_EQ(Read(Address(1, 'W', KindHoldingRegister, 65535), one), 1);
    EXPECT_EQ(Read(Address(1, 'D', KindHoldingRegister, 65534), two), 1);
    EXPECT_EQ(Read(Address(1, 'W', KindCoil, 4095), one), 1);
    EXPECT_EQ(Read(Address(1, 'X', KindHoldingRegister, 0xFFFFF), one), 1);
    EXPECT_EQ(Write(Address(1, 'X', KindHoldingRegister, 0xFFFF0), on), 1);
    EXPECT_EQ(Write(Address(1, 'W', KindHoldingRegister, 65535, 15), on), 1);
    // Writing one bit of a register is a read of the whole register followed by a write with that
    // bit added. Offset 0xFFFF0 is bit 0 of register 65535, so the first write sends last |
    // 0x0001; the second reads that value back and adds bit 15, which is 0x8000.
    const auto bit0 = static_cast<uint16_t>(last | 0x0001);
    // The first four entries are the reads: coil word 4095 becomes 16 coils from 65520, ending
    // exactly at 65535, and the 32-bit value at 65534 takes the last two registers.
    EXPECT_EQ(slave.requests(), (std::vector<ModelSlave::Request>{{3, 65535, 1},
                                                                  {3, 65534, 2},
                                                                  {1, 65520, 16},
                                                                  {3, 65535, 1},
                                                                  {3, 65535, 1},
                                                                  {6, 65535, bit0},
                                                                  {3, 65535, 1},
                                                                  {6, 65535, static_cast<uint16_t>(bit0 | 0x8000)}}));
    EXPECT_TRUE(slave.violations().empty());
}

TEST_F(AddressSpace, OnlyTheChunkPastTheEndFails)
{
    ModelSlave slave;
    slave.FillPattern();
    slave.AttachTo(port());
    HostBuffer buffer(200);
    // The 200 registers are split at 125, the Modbus limit for one read. The first chunk covers
    // 65400 to 65524 and is sent; the other 75 would run from 65525 to 65599 and are refused. The
    // call returns 0 even though the first chunk's data has been delivered.
    EXPECT_EQ(Read(Address(1, 'W', KindHoldingRegister, 65400), buffer), 0);
    EXPECT_EQ(slave.requests(), (std::vector<ModelSlave::Request>{{3, 65400, 125}}));
    // Element 124 is the last one delivered, from register 65400 + 124 = 65524; element 125
    // belongs to the refused chunk and keeps its initial fill.
    EXPECT_EQ(buffer[124], slave.holdingRegisters[65524]);
    EXPECT_EQ(buffer[125], GuardValue);
    EXPECT_FALSE(dev_.StationBit(1));
    EXPECT_TRUE(BracketedOnce());
}

}  // namespace
}  // namespace mbrtu::test
