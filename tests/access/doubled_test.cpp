// The TianHong family through slot 3: word-area registers at 2 x offset - 128,
// plain registers in area "D", bits and coils at their plain numbers.
#include <vector>

#include "tests/access/access_fixture.h"

namespace mbrtu::test {
namespace {

using Bytes = std::vector<uint8_t>;
using Requests = std::vector<ModelSlave::Request>;

class Doubled : public AccessTest {
protected:
    Doubled() : AccessTest(u"TianHong FX") {}
};

struct DoubledCase {
    const char* name;
    RegAddress address;
    int32_t direction;
    std::vector<uint16_t> elements;  // written, or the buffer expected after a read
    std::vector<Step> steps;
};

const DoubledCase Cases[] = {
    {"offset 100 is register 72",
     Address(1, 'W', KindHoldingRegister, 100),
     DirectionRead,
     {0xBEEF},
     {{{0x01, 0x03, 0x00, 0x48, 0x00, 0x01}, {0x01, 0x03, 0x02, 0xBE, 0xEF}}}},
    {"offset 64 is register 0",
     Address(1, 'B', KindHoldingRegister, 64),
     DirectionRead,
     {0x0102},
     {{{0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x01, 0x02}}}},
    {"input register at offset 65",
     Address(1, 'W', KindInputRegister, 65),
     DirectionRead,
     {0x0304},
     {{{0x01, 0x04, 0x00, 0x02, 0x00, 0x01}, {0x01, 0x04, 0x02, 0x03, 0x04}}}},
    {"the read ignores the bit byte",
     Address(1, 'W', KindHoldingRegister, 100, 3),
     DirectionRead,
     {0x1234},
     {{{0x01, 0x03, 0x00, 0x48, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x12, 0x34}}}},
    {"area D of three plain registers",
     Address(1, 'D', KindHoldingRegister, 100),
     DirectionRead,
     {0x1111, 0x2222, 0x3333},
     {{{0x01, 0x03, 0x00, 0x48, 0x00, 0x02}, {0x01, 0x03, 0x04, 0x11, 0x11, 0x22, 0x22}},
      {{0x01, 0x03, 0x00, 0x4C, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x33, 0x33}}}},
    {"inputs in words undoubled",
     Address(1, 'B', KindDiscreteInput, 1),
     DirectionRead,
     {0x8001, 0x1234},
     {{{0x01, 0x02, 0x00, 0x10, 0x00, 0x20}, {0x01, 0x02, 0x04, 0x01, 0x80, 0x34, 0x12}}}},
    {"area X undoubled",
     Address(1, 'X', KindCoil, 100),
     DirectionRead,
     {1, 0, 1},
     {{{0x01, 0x01, 0x00, 0x64, 0x00, 0x03}, {0x01, 0x01, 0x01, 0x05}}}},
    {"area D written as plain registers",
     Address(1, 'D', KindHoldingRegister, 100),
     DirectionWrite,
     {0x1234, 0x5678},
     {{{0x01, 0x10, 0x00, 0x48, 0x00, 0x02, 0x04, 0x12, 0x34, 0x56, 0x78}, {}}}},
    {"area D odd last element by function 6",
     Address(1, 'D', KindHoldingRegister, 100),
     DirectionWrite,
     {0x1234, 0x5678, 0x9ABC},
     {{{0x01, 0x10, 0x00, 0x48, 0x00, 0x02, 0x04, 0x12, 0x34, 0x56, 0x78}, {}}, {{0x01, 0x06, 0x00, 0x4C, 0x9A, 0xBC}, {}}}},
    {"one register by function 6",
     Address(1, 'W', KindHoldingRegister, 70),
     DirectionWrite,
     {0x00FF},
     {{{0x01, 0x06, 0x00, 0x0C, 0x00, 0xFF}, {}}}},
    {"coils in words undoubled",
     Address(1, 'W', KindCoil, 3),
     DirectionWrite,
     {0x8001},
     {{{0x01, 0x0F, 0x00, 0x30, 0x00, 0x10, 0x02, 0x01, 0x80}, {}}}},
    {"area X register bit undoubled",
     Address(1, 'X', KindHoldingRegister, 35),
     DirectionWrite,
     {1},
     {{{0x01, 0x03, 0x00, 0x02, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x00, 0x00}}, {{0x01, 0x06, 0x00, 0x02, 0x00, 0x08}, {}}}},
    {"bit number merged at R",
     Address(1, 'W', KindHoldingRegister, 100, 3),
     DirectionWrite,
     {2},
     {{{0x01, 0x03, 0x00, 0x48, 0x00, 0x01}, {0x01, 0x03, 0x02, 0x00, 0xF0}}, {{0x01, 0x06, 0x00, 0x48, 0x00, 0xF8}, {}}}},
    {"bit numbers in area D",
     Address(1, 'D', KindHoldingRegister, 100, 14),
     DirectionWrite,
     {1, 1, 1, 1, 0},
     {{{0x01, 0x03, 0x00, 0x48, 0x00, 0x02}, {0x01, 0x03, 0x04, 0x00, 0x00, 0xFF, 0xFF}},
      {{0x01, 0x10, 0x00, 0x48, 0x00, 0x02, 0x04, 0xC0, 0x00, 0xFF, 0xFB}, {}}}},
};

class DoubledFrames : public Doubled, public ::testing::WithParamInterface<DoubledCase> {};

TEST_P(DoubledFrames, RequestsAndBuffer)
{
    const DoubledCase& c = GetParam();
    const std::vector<Bytes> expected = ScriptSteps(port(), c.steps);
    HostBuffer buffer(c.elements.size());
    if (c.direction == DirectionWrite) std::copy(c.elements.begin(), c.elements.end(), buffer.data());
    ASSERT_EQ(dev_.ReadWrite(Pack(c.address), c.direction, buffer.data(), buffer.count()), 1) << Describe(TheLog());
    EXPECT_EQ(Sent(), expected);
    EXPECT_EQ(buffer.body(), c.elements);
    EXPECT_TRUE(buffer.GuardsIntact());
    EXPECT_TRUE(BracketedOnce());
}

INSTANTIATE_TEST_SUITE_P(Access, DoubledFrames, ::testing::ValuesIn(Cases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(Doubled, ReplyLengthOfARead)
{
    port().Script({Reply{{0x01, 0x03, 0x02, 0x00, 0x01}}});
    HostBuffer buffer(1);
    ASSERT_EQ(Read(Address(1, 'W', KindHoldingRegister, 100), buffer), 1);
    EXPECT_EQ(ReceiveLengths(), std::vector<int64_t>{7});
}

TEST_F(Doubled, EchoOfTheUndoubledRegisterFails)
{
    port().Script({Reply{{0x01, 0x06, 0x00, 0x46, 0x00, 0xFF}}});
    HostBuffer buffer{0x00FF};
    EXPECT_EQ(Write(Address(1, 'W', KindHoldingRegister, 70), buffer), 0);
    EXPECT_EQ(port().Exchanges(), 1);
    EXPECT_FALSE(dev_.StationBit(1));
}

TEST_F(Doubled, RegistersOutsideTheWireSpaceAreRefused)
{
    struct Case {
        const char* name;
        uint32_t offset;
        uint8_t bit;
        int32_t direction;
        std::size_t count;
    };
    const Case cases[] = {
        {"offset 0: R -128", 0, NoBit, DirectionRead, 1},
        {"offset 63: R -2", 63, NoBit, DirectionWrite, 1},
        {"offset 32832 would wrap onto register 0", 32832, NoBit, DirectionRead, 1},
        {"last register past 65535", 32831, NoBit, DirectionRead, 3},
        {"largest offset", 0xFFFFFFFF, NoBit, DirectionWrite, 2},
        {"offset 0x80000040 would wrap onto register 0 in 32 bits", 0x80000040, NoBit, DirectionRead, 1},
        {"offset 0x80000040 written", 0x80000040, NoBit, DirectionWrite, 1},
        // Two requests, 123 registers from 65412 and then 2 past 65535: the
        // whole run is refused before the first goes out.
        {"125 elements at offset 32770 end past 65535", 32770, NoBit, DirectionWrite, 125},
        {"bit-number run into a third register", 32831, 15, DirectionWrite, 18},
    };
    for (const Case& c : cases) {
        TheLog().clear();
        const RegAddress a = Address(1, 'W', KindHoldingRegister, c.offset, c.bit);
        HostBuffer buffer(c.count, 1);
        EXPECT_EQ(dev_.ReadWrite(Pack(a), c.direction, buffer.data(), buffer.count()), 0) << c.name;
        EXPECT_EQ(port().Exchanges(), 0) << c.name;
        EXPECT_FALSE(dev_.StationBit(1)) << c.name;
        EXPECT_TRUE(BracketedOnce()) << c.name;
    }
    // The first and the last register of the space are reachable.
    ModelSlave slave;
    slave.AttachTo(port());
    HostBuffer two(2);
    EXPECT_EQ(Read(Address(1, 'W', KindHoldingRegister, 64), two), 1);
    EXPECT_EQ(Read(Address(1, 'W', KindHoldingRegister, 32831), two), 1);
    EXPECT_EQ(slave.requests(), (Requests{{3, 0, 2}, {3, 65534, 2}}));
}

TEST_F(Doubled, EachChunkStartsAtItsOwnDoubledRegister)
{
    ModelSlave slave(1, ModelSlave::Checks::On);
    slave.FillPattern();
    slave.AttachTo(port());
    HostBuffer words(130);
    ASSERT_EQ(Read(Address(1, 'W', KindHoldingRegister, 100), words), 1);
    // The second chunk starts at 2 x (100 + 125) - 128, not where the first ended.
    EXPECT_EQ(slave.requests(), (Requests{{3, 72, 125}, {3, 322, 5}}));
    for (std::size_t i = 0; i < 130; ++i) ASSERT_EQ(words[i], slave.holdingRegisters[i < 125 ? 72 + i : 322 + (i - 125)]) << i;

    HostBuffer values(4);
    ASSERT_EQ(Read(Address(1, 'D', KindInputRegister, 100), values), 1);
    EXPECT_EQ(values.body(), (std::vector<uint16_t>{slave.inputRegisters[72], slave.inputRegisters[73],
                                                    slave.inputRegisters[76], slave.inputRegisters[77]}));
    EXPECT_TRUE(slave.violations().empty());
}

TEST_F(Doubled, WrittenWordsReadBackThroughTheSameRegisters)
{
    ModelSlave slave(1, ModelSlave::Checks::On);
    slave.FillPattern();
    slave.AttachTo(port());
    HostBuffer words(300);
    for (std::size_t i = 0; i < 300; ++i) words[i] = static_cast<uint16_t>(0xC000 + i);
    ASSERT_EQ(Write(Address(1, 'W', KindHoldingRegister, 1000), words), 1);
    // Cut where a read is cut, at 125 elements; a chunk longer than one
    // function-16 request carries goes out as 123 registers and the rest.
    EXPECT_EQ(slave.requests(), (Requests{{16, 1872, 123}, {16, 1995, 2}, {16, 2122, 123}, {16, 2245, 2}, {16, 2372, 50}}));
    EXPECT_EQ(slave.holdingRegisters[1996], 0xC000 + 124);
    EXPECT_EQ(slave.holdingRegisters[2122], 0xC000 + 125);
    HostBuffer back(300);
    ASSERT_EQ(Read(Address(1, 'W', KindHoldingRegister, 1000), back), 1);
    EXPECT_EQ(Requests(slave.requests().begin() + 5, slave.requests().end()),
              (Requests{{3, 1872, 125}, {3, 2122, 125}, {3, 2372, 50}}));
    EXPECT_EQ(back.body(), words.body());

    // Coils in words and area "X" stay on the plain numbering.
    HostBuffer coils{0x8001, 0x00FF};
    ASSERT_EQ(Write(Address(1, 'W', KindCoil, 10), coils), 1);
    HostBuffer bits(32);
    ASSERT_EQ(Read(Address(1, 'X', KindCoil, 160), bits), 1);
    for (std::size_t k = 0; k < 32; ++k) EXPECT_EQ(bits[k], (coils[k / 16] >> (k % 16)) & 1u) << k;
    EXPECT_TRUE(slave.violations().empty());
}

TEST_F(Doubled, StationStatusServedFromTheRecord)
{
    dev_.SetStationBit(3, true);
    HostBuffer buffer(2);
    ASSERT_EQ(Read(Address(3, 'W', KindStationStatus, 0), buffer), 1);
    EXPECT_EQ(buffer.body(), (std::vector<uint16_t>{1, 0}));
    HostBuffer flags{0, 1};
    ASSERT_EQ(Write(Address(3, 'X', KindStationStatus, 0), flags), 1);
    EXPECT_FALSE(dev_.StationBit(3));
    EXPECT_TRUE(dev_.StationBit(4));
    // No whole-value rule here: an odd count in area "D" is served whole.
    HostBuffer three(3);
    ASSERT_EQ(Read(Address(2, 'D', KindStationStatus, 0), three), 1);
    EXPECT_EQ(three.body(), (std::vector<uint16_t>{0, 0, 1}));
    HostBuffer past(7);
    EXPECT_EQ(Read(Address(250, 'X', KindStationStatus, 0), past), 0);
    EXPECT_EQ(past.body(), std::vector<uint16_t>(7, GuardValue));
    EXPECT_EQ(port().Exchanges(), 0);
}

TEST_F(Doubled, ChecksAndBracketAsTheGenericEntry)
{
    HostBuffer buffer(3);
    for (int32_t count : {0, -1}) {
        TheLog().clear();
        EXPECT_EQ(dev_.ReadWrite(Pack(Address(1, 'D', KindHoldingRegister, 100)), DirectionRead, buffer.data(), count), 1);
        EXPECT_TRUE(TheLog().empty());
    }
    EXPECT_EQ(dev_.ReadWrite(InvalidAddress, DirectionRead, buffer.data(), 1), 0);
    EXPECT_EQ(dev_.ReadWrite(Pack(Address(1, 'W', KindHoldingRegister, 100)), DirectionRead, nullptr, 1), 0);
    EXPECT_TRUE(TheLog().empty());
    EXPECT_EQ(dev_.ReadWrite(Pack(Address(1, 'W', KindHoldingRegister, 100)), 2, buffer.data(), 3), 0);
    EXPECT_EQ(TheLog(),
              (std::vector<Event>{{Event::Prepare, {}, 0}, {Event::BracketOpen, {}, 1}, {Event::BracketClose, {}, 0}}));
}

TEST_F(Doubled, RefusedWritesSendNothing)
{
    struct Case {
        const char* name;
        RegAddress address;
        std::size_t count;
    };
    const Case cases[] = {
        {"bit byte 16", Address(1, 'W', KindHoldingRegister, 100, 16), 1},
        {"bit-number run above one chunk", Address(1, 'W', KindHoldingRegister, 100, 0), 126},
        {"input registers", Address(1, 'W', KindInputRegister, 100), 1},
        {"discrete inputs in words", Address(1, 'W', KindDiscreteInput, 100), 1},
        {"kind 2", Address(1, 'W', '2', 100), 1},
    };
    for (const Case& c : cases) {
        TheLog().clear();
        HostBuffer buffer(c.count, 1);
        EXPECT_EQ(Write(c.address, buffer), 0) << c.name;
        EXPECT_EQ(port().Exchanges(), 0) << c.name;
        EXPECT_TRUE(BracketedOnce()) << c.name;
    }
}

}  // namespace
}  // namespace mbrtu::test
