// The slot-3 entry: the order of its argument checks, the batch bracket on
// every path, area "D" counting, chunks and the station-status registers.
#include <vector>

#include "access/entries.h"
#include "tests/access/access_fixture.h"

namespace mbrtu::test {
namespace {

using Bytes = std::vector<uint8_t>;

using Dispatcher = AccessTest;

TEST_F(Dispatcher, ChecksBeforeThePortInTheirOrder)
{
    const RegAddressValue words = Pack(Address(1, 'W', KindHoldingRegister, 0));
    const RegAddressValue values = Pack(Address(1, 'D', KindHoldingRegister, 0));
    const RegAddressValue lampD = Pack(Address(1, 'D', KindStationStatus, 0));
    HostBuffer buffer(4);
    PlcDevice* const device = &dev_.device();
    struct Case {
        const char* name;
        PlcDevice* device;
        RegAddressValue address;
        uint16_t* elements;
        int32_t count;
        int32_t result;
    };
    const Case cases[] = {
        {"null device", nullptr, words, buffer.data(), 1, 0},
        {"null buffer before empty count", device, words, nullptr, 0, 0},
        {"invalid address before empty count", device, InvalidAddress, buffer.data(), 0, 0},
        {"area D of one element", device, values, buffer.data(), 1, 0},
        {"area D truncation before empty count", device, values, buffer.data(), 0, 0},
        {"area D negative", device, values, buffer.data(), -3, 0},
        {"area D station status of one element", device, lampD, buffer.data(), 1, 0},
        {"empty count", device, words, buffer.data(), 0, 1},
        {"negative count", device, words, buffer.data(), -1, 1},
    };
    for (const Case& c : cases) {
        TheLog().clear();
        EXPECT_EQ(PLC_ReadWrite(c.device, c.address, DirectionRead, c.elements, c.count, 0), c.result) << c.name;
        EXPECT_EQ(PLC_ReadWrite(c.device, c.address, DirectionWrite, c.elements, c.count, 0), c.result) << c.name;
        EXPECT_TRUE(TheLog().empty()) << c.name << ": " << Describe(TheLog());
    }
    EXPECT_TRUE(buffer.GuardsIntact());
    EXPECT_EQ(buffer.body(), std::vector<uint16_t>(4, GuardValue));
}

TEST_F(Dispatcher, ClosedDeviceIsRefusedWithoutThePort)
{
    ASSERT_EQ(dev_.Close(), 1);
    TheLog().clear();
    HostBuffer buffer(1);
    EXPECT_EQ(PLC_ReadWrite(&dev_.device(), Pack(Address(1, 'W', KindHoldingRegister, 0)), DirectionRead, buffer.data(), 1, 0),
              0);
    EXPECT_TRUE(TheLog().empty());
}

TEST_F(Dispatcher, UnknownDirectionOpensAndClosesTheBatchOnly)
{
    for (int32_t direction : {2, -1}) {
        TheLog().clear();
        HostBuffer buffer(3);
        EXPECT_EQ(dev_.ReadWrite(Pack(Address(1, 'W', KindHoldingRegister, 0)), direction, buffer.data(), 3), 0);
        EXPECT_EQ(TheLog(),
                  (std::vector<Event>{{Event::Prepare, {}, 0}, {Event::BracketOpen, {}, 1}, {Event::BracketClose, {}, 0}}))
            << Describe(TheLog());
    }
}

TEST_F(Dispatcher, AreaDCountsWholeValuesAndLeavesAnOddLastElement)
{
    port().Script({Reply{{0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78}}, Reply{{0x01, 0x03, 0x04, 0x9A, 0xBC, 0xDE, 0xF0}}});
    HostBuffer buffer(5);
    ASSERT_EQ(Read(Address(1, 'D', KindHoldingRegister, 10), buffer), 1);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x01, 0x03, 0x00, 0x0A, 0x00, 0x02}, {0x01, 0x03, 0x00, 0x0C, 0x00, 0x02}}));
    EXPECT_EQ(buffer.body(), (std::vector<uint16_t>{0x5678, 0x1234, 0xDEF0, 0x9ABC, GuardValue}));
    EXPECT_TRUE(BracketedOnce());
}

TEST_F(Dispatcher, FailedMiddleChunkStopsTheCall)
{
    ModelSlave slave;
    slave.FillPattern();
    int answered = 0;
    // The first chunk is answered, the second never: the third is not tried.
    port().SetResponder([&](std::span<const uint8_t> f) { return answered++ == 0 ? AnswerFrom(slave, f) : Reply::Silence(); });
    HostBuffer buffer(300);
    EXPECT_EQ(Read(Address(1, 'W', KindHoldingRegister, 1000), buffer), 0);
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x01, 0x03, 0x03, 0xE8, 0x00, 0x7D},
                                          {0x01, 0x03, 0x04, 0x65, 0x00, 0x7D},
                                          {0x01, 0x03, 0x04, 0x65, 0x00, 0x7D},
                                          {0x01, 0x03, 0x04, 0x65, 0x00, 0x7D}}));
    for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(buffer[i], i < 125 ? slave.holdingRegisters[1000 + i] : GuardValue) << i;
    EXPECT_TRUE(buffer.GuardsIntact());
    EXPECT_TRUE(dev_.StationBit(1));
    EXPECT_TRUE(BracketedOnce());

    // The same for writes: the first chunk stands on the slave, the rest never went out.
    TheLog().clear();
    answered = 0;
    HostBuffer values(300, 0x4242);
    EXPECT_EQ(Write(Address(1, 'W', KindHoldingRegister, 1000), values), 0);
    EXPECT_EQ(Sent().size(), 4u);
    for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(slave.holdingRegisters[1000 + i] == 0x4242, i < 123) << i;
    EXPECT_TRUE(BracketedOnce());
}

TEST_F(Dispatcher, StationStatusReadsTheRecordWithoutTraffic)
{
    for (uint8_t s : {3, 5, 8, 255}) dev_.SetStationBit(s, true);
    struct Case {
        uint8_t first;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {5, {1, 0, 0, 1}},    // stations 5-8, from byte 0 into byte 1
        {3, {1, 0}},          // stations 3 and 4
        {252, {0, 0, 0, 1}},  // up to the last station
    };
    for (const Case& c : cases) {
        for (char area : {'X', 'W'}) {
            TheLog().clear();
            HostBuffer buffer(c.expected.size());
            ASSERT_EQ(Read(Address(c.first, area, KindStationStatus, 0xFFFFFFFF), buffer), 1);
            EXPECT_EQ(buffer.body(), c.expected) << int{c.first};
            EXPECT_TRUE(buffer.GuardsIntact());
            EXPECT_EQ(port().Exchanges(), 0);
            EXPECT_TRUE(BracketedOnce());
        }
    }
}

TEST_F(Dispatcher, StationStatusWriteSetsAndClearsOnlyItsBits)
{
    dev_.SetStationBit(4, true);
    dev_.SetStationBit(2, true);
    HostBuffer buffer{7, 0};  // any non-zero sets
    ASSERT_EQ(Write(Address(3, 'X', KindStationStatus, 0), buffer), 1);
    EXPECT_TRUE(dev_.StationBit(3));
    EXPECT_FALSE(dev_.StationBit(4));
    EXPECT_TRUE(dev_.StationBit(2));
    EXPECT_FALSE(dev_.StationBit(5));
    EXPECT_EQ(port().Exchanges(), 0);
    EXPECT_TRUE(BracketedOnce());
    EXPECT_TRUE(dev_.OnlyDriverFieldsChanged());
}

TEST_F(Dispatcher, StationStatusPastStation255IsRefused)
{
    dev_.SetStationBit(255, true);
    dev_.SetStationBit(250, true);
    for (int32_t direction : {DirectionRead, DirectionWrite}) {
        TheLog().clear();
        HostBuffer buffer(7, 0);
        EXPECT_EQ(dev_.ReadWrite(Pack(Address(250, 'X', KindStationStatus, 0)), direction, buffer.data(), 7), 0);
        EXPECT_EQ(buffer.body(), std::vector<uint16_t>(7, 0));
        EXPECT_TRUE(buffer.GuardsIntact());
        EXPECT_TRUE(dev_.StationBit(255));
        EXPECT_TRUE(dev_.StationBit(250));
        EXPECT_TRUE(BracketedOnce());
        EXPECT_TRUE(dev_.OnlyDriverFieldsChanged());
    }
}

TEST_F(Dispatcher, AreaDStationStatusCountsWholeValues)
{
    dev_.SetStationBit(2, true);
    HostBuffer buffer(3, 9);
    ASSERT_EQ(Read(Address(1, 'D', KindStationStatus, 0), buffer), 1);
    EXPECT_EQ(buffer.body(), (std::vector<uint16_t>{0, 1, 9}));
}

}  // namespace
}  // namespace mbrtu::test
