// Multi-chunk reads and writes against a model slave, checked by their
// effect: every element arrives where it belongs, and no request exceeds the
// Modbus limits of its function.
#include <vector>

#include "tests/access/access_fixture.h"

namespace mbrtu::test {
namespace {

using Requests = std::vector<ModelSlave::Request>;

class Chunks : public AccessTest {
protected:
    void SetUp() override
    {
        AccessTest::SetUp();
        slave_.FillPattern();
        slave_.AttachTo(port());
    }
    void TearDown() override
    {
        for (const auto& v : slave_.violations()) ADD_FAILURE() << v.c_str();
    }
    uint16_t HoldingBit(uint32_t n) const { return (slave_.holdingRegisters[n / 16] >> (n % 16)) & 1u; }
    uint16_t InputBit(uint32_t n) const { return (slave_.inputRegisters[n / 16] >> (n % 16)) & 1u; }
    uint16_t CoilWord(std::size_t group) const
    {
        uint16_t w = 0;
        for (int k = 0; k < 16; ++k) w = static_cast<uint16_t>(w | (slave_.coils[16 * group + k] << k));
        return w;
    }

    ModelSlave slave_{1, ModelSlave::Checks::On};
};

TEST_F(Chunks, ThreeHundredRegisters)
{
    HostBuffer buffer(300);
    ASSERT_EQ(Read(Address(1, 'W', KindHoldingRegister, 1000), buffer), 1);
    EXPECT_EQ(slave_.requests(), (Requests{{3, 1000, 125}, {3, 1125, 125}, {3, 1250, 50}}));
    for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(buffer[i], slave_.holdingRegisters[1000 + i]) << i;
    EXPECT_TRUE(buffer.GuardsIntact());

    HostBuffer input(300);
    ASSERT_EQ(Read(Address(1, 'B', KindInputRegister, 7), input), 1);
    for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(input[i], slave_.inputRegisters[7 + i]) << i;
}

TEST_F(Chunks, ThreeHundredRegistersWrittenAndReadBack)
{
    HostBuffer values(300);
    for (std::size_t i = 0; i < 300; ++i) values[i] = static_cast<uint16_t>(0x9000 + i);
    ASSERT_EQ(Write(Address(1, 'W', KindHoldingRegister, 2000), values), 1);
    EXPECT_EQ(slave_.requests(), (Requests{{16, 2000, 123}, {16, 2123, 123}, {16, 2246, 54}}));
    HostBuffer back(300);
    ASSERT_EQ(Read(Address(1, 'W', KindHoldingRegister, 2000), back), 1);
    EXPECT_EQ(back.body(), values.body());
}

TEST_F(Chunks, TwentyFiveHundredCoils)
{
    HostBuffer bits(2500);
    ASSERT_EQ(Read(Address(1, 'X', KindCoil, 3), bits), 1);
    EXPECT_EQ(slave_.requests(), (Requests{{1, 3, 2000}, {1, 2003, 500}}));
    for (std::size_t i = 0; i < 2500; ++i) ASSERT_EQ(bits[i], slave_.coils[3 + i]) << i;
    EXPECT_TRUE(bits.GuardsIntact());

    HostBuffer inputs(2500);
    ASSERT_EQ(Read(Address(1, 'X', KindDiscreteInput, 0), inputs), 1);
    for (std::size_t i = 0; i < 2500; ++i) ASSERT_EQ(inputs[i], slave_.discreteInputs[i]) << i;
}

TEST_F(Chunks, TwentyFiveHundredCoilsWrittenAndReadBack)
{
    HostBuffer bits(2500);
    for (std::size_t i = 0; i < 2500; ++i) bits[i] = static_cast<uint16_t>(i % 3 == 0 ? 0x8000 : 0);
    ASSERT_EQ(Write(Address(1, 'X', KindCoil, 7), bits), 1);
    EXPECT_EQ(slave_.requests(), (Requests{{15, 7, 1968}, {15, 1975, 532}}));
    for (std::size_t i = 0; i < 2500; ++i) ASSERT_EQ(slave_.coils[7 + i], i % 3 == 0 ? 1 : 0) << i;
    HostBuffer back(2500);
    ASSERT_EQ(Read(Address(1, 'X', KindCoil, 7), back), 1);
    for (std::size_t i = 0; i < 2500; ++i) ASSERT_EQ(back[i], i % 3 == 0 ? 1 : 0) << i;
}

TEST_F(Chunks, CoilsCarriedInWords)
{
    HostBuffer words(200);
    for (std::size_t i = 0; i < 200; ++i) words[i] = static_cast<uint16_t>(0x8001 ^ (i * 0x0101));
    ASSERT_EQ(Write(Address(1, 'W', KindCoil, 10), words), 1);
    EXPECT_EQ(slave_.requests(), (Requests{{15, 160, 1968}, {15, 2128, 1232}}));
    for (std::size_t i = 0; i < 200; ++i) ASSERT_EQ(CoilWord(10 + i), words[i]) << i;

    HostBuffer back(200);
    ASSERT_EQ(Read(Address(1, 'W', KindCoil, 10), back), 1);
    EXPECT_EQ(back.body(), words.body());
    EXPECT_EQ(slave_.requests().back(), (ModelSlave::Request{1, 2160, 1200}));
}

TEST_F(Chunks, UnalignedRegisterBitsReadAcrossChunkEdges)
{
    HostBuffer bits(2500);
    ASSERT_EQ(Read(Address(1, 'X', KindHoldingRegister, 5), bits), 1);
    // 1995 bits fill registers 0-124; the next chunk starts on register 125.
    EXPECT_EQ(slave_.requests(), (Requests{{3, 0, 125}, {3, 125, 32}}));
    for (uint32_t i = 0; i < 2500; ++i) ASSERT_EQ(bits[i], HoldingBit(5 + i)) << i;

    HostBuffer input(2100);
    ASSERT_EQ(Read(Address(1, 'X', KindInputRegister, 16 * 100 + 15), input), 1);
    for (uint32_t i = 0; i < 2100; ++i) ASSERT_EQ(input[i], InputBit(16 * 100 + 15 + i)) << i;
    EXPECT_TRUE(input.GuardsIntact());
}

TEST_F(Chunks, UnalignedRegisterBitsWrittenAcrossChunkEdges)
{
    const ModelSlave before = slave_;
    HostBuffer bits(2500);
    for (std::size_t i = 0; i < 2500; ++i) bits[i] = static_cast<uint16_t>((i * 7) % 5 < 2 ? 3 : 0);
    ASSERT_EQ(Write(Address(1, 'X', KindHoldingRegister, 5), bits), 1);
    // 1963 bits from bit 5 end on register 122; the second chunk starts on
    // register 123 and ends inside register 156, read for its upper bits.
    EXPECT_EQ(slave_.requests(), (Requests{{3, 0, 1}, {16, 0, 123}, {3, 156, 1}, {16, 123, 34}}));
    for (uint32_t n = 0; n < 16 * 160; ++n) {
        const bool written = n >= 5 && n < 2505;
        const uint16_t expected = written ? (bits[n - 5] != 0) : (before.holdingRegisters[n / 16] >> (n % 16)) & 1u;
        ASSERT_EQ(HoldingBit(n), expected) << n;
    }
    HostBuffer back(2500);
    ASSERT_EQ(Read(Address(1, 'X', KindHoldingRegister, 5), back), 1);
    for (std::size_t i = 0; i < 2500; ++i) ASSERT_EQ(back[i], bits[i] != 0 ? 1 : 0) << i;
}

TEST_F(Chunks, ThirtyTwoBitValues)
{
    HostBuffer values{0x5678, 0x1234, 0xBEEF, 0xDEAD, 0x7777};
    ASSERT_EQ(Write(Address(1, 'D', KindHoldingRegister, 300), values), 1);
    EXPECT_EQ(slave_.requests(), (Requests{{16, 300, 2}, {16, 302, 2}}));
    EXPECT_EQ(std::vector<uint16_t>(slave_.holdingRegisters.begin() + 300, slave_.holdingRegisters.begin() + 304),
              (std::vector<uint16_t>{0x1234, 0x5678, 0xDEAD, 0xBEEF}));
    HostBuffer back(5);
    ASSERT_EQ(Read(Address(1, 'D', KindHoldingRegister, 300), back), 1);
    EXPECT_EQ(back.body(), (std::vector<uint16_t>{0x5678, 0x1234, 0xBEEF, 0xDEAD, GuardValue}));
}

}  // namespace
}  // namespace mbrtu::test
