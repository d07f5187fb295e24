// Station 0 through both entries: writes go out once and are not answered;
// reads, and writes that must read first, are refused with nothing sent.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "tests/access/access_fixture.h"

namespace mbrtu::test {
namespace {

using Requests = std::vector<ModelSlave::Request>;

constexpr std::u16string_view Models[] = {u"Modbus RTU", u"TianHong FX"};

int Receives()
{
    int n = 0;
    for (const Event& e : TheLog()) n += e.type == Event::Receive ? 1 : 0;
    return n;
}

std::vector<uint16_t> Ramp(std::size_t n)
{
    std::vector<uint16_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<uint16_t>(0x4000 + i);
    return v;
}

TEST(Broadcast, WritesGoOutOnceWithoutWaitingForAReply)
{
    struct Case {
        const char* name;
        RegAddress address;
        std::vector<uint16_t> elements;
        Requests generic, doubled;  // as every station took them
    };
    const Case cases[] = {
        {"one register", Address(0, 'W', KindHoldingRegister, 100), {0x1234}, {{6, 100, 0x1234}}, {{6, 72, 0x1234}}},
        {"three registers", Address(0, 'W', KindHoldingRegister, 100), {1, 2, 3}, {{16, 100, 3}}, {{16, 72, 3}}},
        {"one 32-bit value", Address(0, 'D', KindHoldingRegister, 100), {0x5678, 0x1234}, {{16, 100, 2}}, {{16, 72, 2}}},
        {"125 registers",
         Address(0, 'W', KindHoldingRegister, 100),
         Ramp(125),
         {{16, 100, 123}, {16, 223, 2}},
         {{16, 72, 123}, {16, 195, 2}}},
        {"one coil", Address(0, 'X', KindCoil, 7), {1}, {{5, 7, 0xFF00}}, {{5, 7, 0xFF00}}},
        {"twenty coils", Address(0, 'X', KindCoil, 7), std::vector<uint16_t>(20, 1), {{15, 7, 20}}, {{15, 7, 20}}},
        {"coils in words", Address(0, 'W', KindCoil, 2), {0x8001}, {{15, 32, 16}}, {{15, 32, 16}}},
    };
    for (std::u16string_view model : Models) {
        const bool doubled = model == Models[1];
        for (const Case& c : cases) {
            TestDevice device(model, 1, 3);
            ModelSlave everyone(0);
            everyone.AttachTo(device.port());
            ASSERT_EQ(device.Bind(), 1);
            device.SetStationBit(0, true);
            TheLog().clear();
            std::vector<uint16_t> elements = c.elements;
            EXPECT_EQ(device.ReadWrite(c.address, DirectionWrite, elements), 1) << c.name;
            EXPECT_EQ(everyone.requests(), doubled ? c.doubled : c.generic) << c.name;
            EXPECT_EQ(device.port().Exchanges(), static_cast<int>(everyone.requests().size())) << c.name;
            EXPECT_EQ(Receives(), 0) << c.name;
            EXPECT_EQ(std::count_if(TheLog().begin(), TheLog().end(), [](const Event& e) { return e.type == Event::Sleep; }), 0)
                << c.name;
            EXPECT_FALSE(device.StationBit(0)) << c.name;
            EXPECT_EQ(elements, c.elements) << c.name;
        }
    }
}

TEST(Broadcast, ShortSendFailsAtOnceAndSetsStationZerosBit)
{
    for (std::u16string_view model : Models) {
        TestDevice device(model, 1, 3);
        ASSERT_EQ(device.Bind(), 1);
        device.port().Script({Reply::ShortSend(3)});
        TheLog().clear();
        std::vector<uint16_t> elements{1, 2, 3};
        EXPECT_EQ(device.ReadWrite(Address(0, 'W', KindHoldingRegister, 100), DirectionWrite, elements), 0);
        EXPECT_EQ(device.port().Exchanges(), 1);
        EXPECT_TRUE(device.StationBit(0));
    }
}

TEST(Broadcast, ReadsAndWritesThatReadFirstAreRefusedWithNothingSent)
{
    struct Case {
        const char* name;
        RegAddress address;
        int32_t direction;
        std::size_t count;
    };
    const Case cases[] = {
        {"holding registers", Address(0, 'W', KindHoldingRegister, 100), DirectionRead, 3},
        {"input registers", Address(0, 'W', KindInputRegister, 100), DirectionRead, 3},
        {"coils", Address(0, 'X', KindCoil, 7), DirectionRead, 8},
        {"inputs in words", Address(0, 'W', KindDiscreteInput, 1), DirectionRead, 1},
        {"register bits", Address(0, 'X', KindHoldingRegister, 35), DirectionRead, 4},
        {"a 32-bit value", Address(0, 'D', KindHoldingRegister, 100), DirectionRead, 2},
        {"bit-number write", Address(0, 'W', KindHoldingRegister, 100, 3), DirectionWrite, 1},
        {"bit-number write of whole registers", Address(0, 'W', KindHoldingRegister, 100, 0), DirectionWrite, 16},
        {"register bits with edges", Address(0, 'X', KindHoldingRegister, 35), DirectionWrite, 4},
        {"register bits on register edges", Address(0, 'X', KindHoldingRegister, 32), DirectionWrite, 16},
    };
    for (std::u16string_view model : Models) {
        for (const Case& c : cases) {
            TestDevice device(model, 1, 3);
            ModelSlave everyone(0);
            everyone.AttachTo(device.port());
            ASSERT_EQ(device.Bind(), 1);
            device.SetStationBit(0, true);
            TheLog().clear();
            std::vector<uint16_t> elements(c.count, 1);
            EXPECT_EQ(device.ReadWrite(c.address, c.direction, elements), 0) << c.name;
            EXPECT_EQ(device.port().Exchanges(), 0) << c.name;
            EXPECT_EQ(elements, std::vector<uint16_t>(c.count, 1)) << c.name;
            EXPECT_TRUE(device.StationBit(0)) << c.name;
            EXPECT_TRUE(BracketedOnce()) << c.name;
        }
    }
}

}  // namespace
}  // namespace mbrtu::test
