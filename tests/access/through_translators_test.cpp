// From the host's register reference to the line: slot 4 translates, slot 3
// reads or writes, as the panel drives the driver.
#include <vector>

#include "tests/access/access_fixture.h"

namespace mbrtu::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Drives the driver from a register reference to the frames on the line, with a separate device
// for each model name. Bind comes first, Parse turns the descriptor into an address value, and
// ReadWrite carries that value to the port, where a scripted reply answers the first request and a
// responder echoes later ones. The rows pin how each model shifts register numbers, and a second
// test reads a station's status without traffic.
struct ThroughCase {
    const char* name;
    std::u16string_view model;
    RegDescriptor descriptor;
    int32_t direction;
    // A refused read lists the buffer's fill value here, meaning that the element must stay
    // untouched.
    std::vector<uint16_t> elements;  // written, or expected after the read
    Bytes request;                   // the first request; empty: nothing may be sent
    Bytes reply;                     // empty: the write's echo
    int32_t result;
};

// For the TianHong model a holding register n goes out as 2n - 128, so 100 becomes 72 = 0x48,
// while its coil 100 stays 0x64. The one-based model subtracts one.
const ThroughCase Cases[] = {
    {"holding registers",
     u"Modbus RTU",
     Descriptor('W', "4", 100, 1),
     DirectionRead,
     {0x0001, 0x0203, 0x0405},
     {0x01, 0x03, 0x00, 0x64, 0x00, 0x03},
     {0x01, 0x03, 0x06, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05},
     1},
    {"one-based register 1 is register 0",
     u"ModBus RTU Slave(All Fuction OneBaseAddress)",
     Descriptor('W', "4", 1, 2),
     DirectionRead,
     {0x1234},
     {0x02, 0x03, 0x00, 0x00, 0x00, 0x01},
     {0x02, 0x03, 0x02, 0x12, 0x34},
     1},
    // Element 0 of a one-based device is 0xFFFFFFFF: refused, never register 65535.
    {"one-based register 0 is refused",
     u"ModBus RTU Slave(All Fuction OneBaseAddress)",
     Descriptor('W', "4", 0, 2),
     DirectionRead,
     {GuardValue},
     {},
     {},
     0},
    {"bit of a holding register",
     u"Modbus RTU",
     Descriptor('W', "4BIT", 7, 1, 2),
     DirectionWrite,
     {1},
     {0x01, 0x03, 0x00, 0x07, 0x00, 0x01},
     {0x01, 0x03, 0x02, 0x00, 0x00},
     1},
    {"TianHong register",
     u"TianHong",
     Descriptor('W', "4", 100, 1),
     DirectionRead,
     {0xBEEF},
     {0x01, 0x03, 0x00, 0x48, 0x00, 0x01},
     {0x01, 0x03, 0x02, 0xBE, 0xEF},
     1},
    {"TianHong coils stay plain",
     u"TianHong",
     Descriptor('X', "0", 100, 1),
     DirectionWrite,
     {1},
     {0x01, 0x05, 0x00, 0x64, 0xFF, 0x00},
     {},
     1},
};

TEST(ThroughTranslators, ReferenceToRequest)
{
    for (const ThroughCase& c : Cases) {
        TestDevice dev(c.model);
        ASSERT_EQ(dev.Bind(), 1) << c.name;
        const RegAddressValue address = dev.Parse(c.descriptor);
        // Holds for the refused row too: one-based register 0 still parses, and it is ReadWrite
        // that turns it down.
        ASSERT_NE(address, InvalidAddress) << c.name;
        TheLog().clear();
        // A row with a request but no reply is a write answered by its echo, the first six bytes
        // of the request. The refused row has neither, and its reply stays empty.
        Bytes reply = c.reply.empty() && !c.request.empty() ? Bytes(c.request.begin(), c.request.begin() + 6) : c.reply;
        // After the scripted first reply every request gets its echo (the write of a bit merge).
        dev.port().SetResponder([](std::span<const uint8_t> f) { return Reply{Bytes(f.begin(), f.begin() + 6)}; });
        dev.port().Script({Reply{reply}});
        HostBuffer buffer(c.elements.size());
        if (c.direction == DirectionWrite) std::copy(c.elements.begin(), c.elements.end(), buffer.data());
        EXPECT_EQ(dev.ReadWrite(address, c.direction, buffer.data(), buffer.count()), c.result) << c.name;
        const auto sent = Requests(dev.port());
        if (c.request.empty()) {
            EXPECT_TRUE(sent.empty()) << c.name;
        } else {
            ASSERT_FALSE(sent.empty()) << c.name;
            // Compares the first request only; for the bit of a holding register that is the read
            // before the merge.
            EXPECT_EQ(sent.front(), c.request) << c.name;
        }
        // Serves both directions: a read must have delivered these values, and a write must have
        // left the host's elements alone.
        EXPECT_EQ(buffer.body(), c.elements) << c.name;
        EXPECT_TRUE(buffer.GuardsIntact());
    }
}

// The status comes from the driver's own station bit, so the read succeeds with no exchange. Two
// elements are asked for to show that the second is written as 0 and does not keep its fill value.
TEST(ThroughTranslators, StationStatusByName)
{
    TestDevice dev(u"Modbus RTU", 7);
    ASSERT_EQ(dev.Bind(), 1);
    dev.SetStationBit(7, true);
    const RegAddressValue lamp = dev.Parse(Descriptor('X', "Lamp", 0));
    HostBuffer buffer(2);
    ASSERT_EQ(dev.ReadWrite(lamp, DirectionRead, buffer.data(), 2), 1);
    EXPECT_EQ(buffer.body(), (std::vector<uint16_t>{1, 0}));
    EXPECT_EQ(dev.port().Exchanges(), 0);
}

}  // namespace
}  // namespace mbrtu::test
