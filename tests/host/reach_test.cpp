// What `parse` shows: references translated by the real driver for each
// family, and where the host says they lead on the wire.
#include <gtest/gtest.h>

#include <string>

#include "host/binding/families.h"
#include "host/binding/reference.h"
#include "host/binding/session.h"
#include "tests/host/driver_path.h"

namespace mbrtu::host {
namespace {

// The kind and offset are what the driver's translation must return; the reach is a piece of the
// host's own text about that address.
struct Case {
    const char* model;
    const char* reference;
    uint8_t kind;
    uint32_t offset;
    const char* reach;  // must appear in the description
};

// The offset is not always the address on the wire. X:4:163 keeps offset 163 and reaches register
// 10, bit 3, as 10 * 16 + 3 = 163; W:0:3 starts at coil 3 * 16 = 48. For TianHong TH, offset 100
// leads to register 72 and offset 10 to -108, which the text must report as outside the range.
const Case Cases[] = {
    {"ModBus RTU Slave", "W:4:100", KindHoldingRegister, 100, "holding registers from 100 (0x0064)"},
    {"ModBus RTU Slave", "X:0:19", KindCoil, 19, "coils from 19 (0x0013): read with function 1"},
    {"ModBus RTU Slave", "X:4:163", KindHoldingRegister, 163, "bit 3 of holding register 10 (0x000A)"},
    {"ModBus RTU Slave", "W:0:3", KindCoil, 3, "coils from 48 (0x0030), 16 to an element"},
    {"ModBus RTU Slave", "D:4:200", KindHoldingRegister, 200, "two per 32-bit value, high register first"},
    {"ModBus RTU Slave", "W:Lamp:1@5", KindStationStatus, 1, "station-status bits from station 5"},
    {"ModBus RTU Slave", "W:W16:1", 'G', 1, "no operation"},
    {"ModBus RTU Slave(All Fuction OneBaseAddress)", "W:4:100", KindHoldingRegister, 99, "from 99 (0x0063)"},
    {"Haiwell AHCPU", "W:V:10", KindHoldingRegister, 522, "holding registers from 522"},
    {"Haiwell AHCPU", "X:X:7", KindDiscreteInput, 7, "discrete inputs from 7 (0x0007): read with function 2"},
    {"Haiwell AHCPU", "W:AI:3", KindInputRegister, 3, "input registers from 3 (0x0003): function 4"},
    {"Emerson EC20", "W:CW0:5", KindHoldingRegister, 9310, "holding registers from 9310 (0x245E)"},
    {"megmeet MC100", "X:S1:0", KindCoil, 29976, "coils from 29976"},
    {"TianHong TH", "W:4:100", KindHoldingRegister, 100, "holding registers from 72 (0x0048)"},
    {"TianHong TH", "W:0:4", KindCoil, 4, "coils from 64 (0x0040)"},
    {"TianHong TH", "W:4:10", KindHoldingRegister, 10, "element -108 lies outside 0..65535"},
};

TEST(Reach, ParseShowsWhatTheDriverMadeOfEachReference)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.reference);
        Options options;
        options.model = c.model;
        options.driver = DriverPath();
        // The model is set through the options, so every case gets a session of its own.
        // Line::None lets references be translated with no serial port.
        Session session(options, Session::Line::None);
        const RegAddress a = session.Translate(ParseReference(c.reference));
        EXPECT_EQ(a.kind, c.kind);
        EXPECT_EQ(a.offset, c.offset);
        // The family comes from the session that translated the address, because the same kind and
        // offset can lead elsewhere in another family: holding register offset 100 is 100 in one
        // case and 72 in another.
        const std::string reach = DescribeReach(session.device().family(), a);
        EXPECT_NE(reach.find(c.reach), std::string::npos) << reach;
    }
}

}  // namespace
}  // namespace mbrtu::host
