// What `parse` shows: references translated by the real driver for each
// family, and the requests the driver sent for them in a dry run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/reference.h"
#include "host/binding/session.h"
#include "host/commands/command_support.h"
#include "host/report/requests.h"
#include "tests/host/driver_path.h"

namespace mbrtu::host {
namespace {

constexpr std::size_t CrcBytes = 2;

// A request without its CRC, as hex; "" when nothing was sent.
std::string RequestBytes(const DryAccess& access)
{
    if (access.frames.empty()) return "";
    const std::vector<uint8_t>& frame = access.frames.front();
    if (frame.size() <= CrcBytes) return "short frame " + FrameHex(frame);
    return FrameHex(std::span<const uint8_t>(frame.data(), frame.size() - CrcBytes));
}

struct Case {
    const char* model;
    const char* reference;
    uint8_t station;
    uint8_t kind;
    uint32_t offset;
    const char* read;   // the request the read sent, CRC left off; "" nothing sent
    const char* write;  // the first request of a write of as many zeros
    std::size_t values = 1;
};

constexpr const char* Generic = "ModBus RTU Slave";
constexpr const char* OneBased = "ModBus RTU Slave(All Fuction OneBaseAddress)";

const Case Cases[] = {
    {Generic, "W:4:100", 1, KindHoldingRegister, 100, "01 03 00 64 00 01", "01 06 00 64 00 00"},
    {Generic, "X:0:19", 1, KindCoil, 19, "01 01 00 13 00 01", "01 05 00 13 00 00"},
    // Bits inside holding registers: the write reads the register first, and with no answer stops there.
    {Generic, "X:4:163", 1, KindHoldingRegister, 163, "01 03 00 0A 00 01", "01 03 00 0A 00 01"},
    {Generic, "W:4BIT:10.3", 1, KindHoldingRegister, 10, "01 03 00 0A 00 01", "01 03 00 0A 00 01"},
    {Generic, "W:0:3", 1, KindCoil, 3, "01 01 00 30 00 10", "01 0F 00 30 00 10 02 00 00"},
    {Generic, "W:1:3", 1, KindDiscreteInput, 3, "01 02 00 30 00 10", ""},
    {Generic, "D:4:200@7", 7, KindHoldingRegister, 200, "07 03 00 C8 00 02", "07 10 00 C8 00 02 04 00 00 00 00"},
    {Generic, "W:Lamp:1@5", 5, KindStationStatus, 1, "", ""},
    {Generic, "W:W16:1", 1, 'G', 1, "", ""},
    {OneBased, "W:4:100", 1, KindHoldingRegister, 99, "01 03 00 63 00 01", "01 06 00 63 00 00"},
    {"Haiwell AHCPU", "W:V:10", 1, KindHoldingRegister, 522, "01 03 02 0A 00 01", "01 06 02 0A 00 00"},
    {"Haiwell AHCPU", "X:X:7", 1, KindDiscreteInput, 7, "01 02 00 07 00 01", ""},
    {"Haiwell AHCPU", "W:AI:3", 1, KindInputRegister, 3, "01 04 00 03 00 01", ""},
    {"Emerson EC20", "W:CW0:5", 1, KindHoldingRegister, 9310, "01 03 24 5E 00 01", "01 06 24 5E 00 00"},
    {"megmeet MC100", "X:S1:0", 1, KindCoil, 29976, "01 01 75 18 00 01", "01 05 75 18 00 00"},
    // TianHong: word registers at 2 x offset - 128, coils undoubled, area D as plain registers.
    {"TianHong TH", "W:4:100", 1, KindHoldingRegister, 100, "01 03 00 48 00 01", "01 06 00 48 00 00"},
    {"TianHong TH", "D:4:100", 1, KindHoldingRegister, 100, "01 03 00 48 00 02", "01 10 00 48 00 02 04 00 00 00 00", 2},
    {"TianHong TH", "W:0:4", 1, KindCoil, 4, "01 01 00 40 00 10", "01 0F 00 40 00 10 02 00 00"},
    {"TianHong TH", "W:4:10", 1, KindHoldingRegister, 10, "", ""},  // register -108: refused
};

DryRunResult DryRunOf(const char* model, const Reference& reference, std::size_t values = 1)
{
    Options options;
    options.model = model;
    options.driver = DriverPath();
    // As parse does: the reference's station 0 becomes the default station.
    options = ForReference(options, reference);
    Session session(options, Session::Line::None);
    const RegAddress address = session.Translate(reference);
    const Layout layout = ChooseLayout(options, reference, address, session.device().family(), false);
    return session.DryRun(reference, ElementCount(layout, address, values));
}

TEST(DryRun, ShowsTheRequestTheDriverBuiltForEachReference)
{
    for (const Case& c : Cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.reference);
        const DryRunResult r = DryRunOf(c.model, ParseReference(c.reference), c.values);
        ASSERT_TRUE(r.address.has_value());
        EXPECT_EQ(r.address->station, c.station);
        EXPECT_EQ(r.address->kind, c.kind);
        EXPECT_EQ(r.address->offset, c.offset);
        EXPECT_EQ(RequestBytes(r.read), c.read);
        EXPECT_EQ(RequestBytes(r.write), c.write);
        // No answer: one attempt and no further chunk. Only station-status
        // references succeed, without a frame.
        EXPECT_LE(r.read.frames.size(), 1u);
        EXPECT_LE(r.write.frames.size(), 1u);
        const bool lamp = c.kind == KindStationStatus;
        EXPECT_EQ(r.read.succeeded, lamp);
        EXPECT_EQ(r.write.succeeded, lamp);
        for (const auto& frame : r.read.frames) EXPECT_EQ(frame.size(), 6 + CrcBytes);
    }
}

TEST(DryRun, StationZeroInTheReferenceReachesStationZero)
{
    // Only through the default station does station 0 reach the translator's
    // result; the write is then one frame to station 0 (whether the driver
    // counts it done is the driver's to say).
    const DryRunResult r = DryRunOf(Generic, ParseReference("W:4:100@0"));
    ASSERT_TRUE(r.address.has_value());
    EXPECT_EQ(r.address->station, 0);
    ASSERT_EQ(r.write.frames.size(), 1u);
    EXPECT_EQ(RequestBytes(r.write), "00 06 00 64 00 00");
}

TEST(DryRun, RefusedReferenceRunsNoAccess)
{
    Options options;
    options.driver = DriverPath();
    Session session(options, Session::Line::None);
    const DryRunResult r = session.DryRun(ParseReference("w:4:1"), 1);
    EXPECT_FALSE(r.address.has_value());
    EXPECT_TRUE(r.read.frames.empty());
    EXPECT_TRUE(r.write.frames.empty());
}

struct Described {
    std::vector<uint8_t> frame;
    bool succeeded;
    bool write;
    const char* text;  // must appear in the description
};

TEST(DescribeAccess, NamesFunctionElementQuantityAndStation)
{
    const std::vector<Described> cases = {
        {{0x01, 0x03, 0x00, 0x64, 0x00, 0x03, 0x44, 0x14},
         false,
         false,
         "read holding registers (function 3) from register 100 (0x0064), quantity 3, station 1: 01 03 00 64 00 03 44 14"},
        {{0x02, 0x04, 0x00, 0x03, 0x00, 0x01, 0, 0}, false, false, "read input registers (function 4) from register 3"},
        {{0x01, 0x01, 0x75, 0x18, 0x00, 0x10, 0, 0},
         false,
         false,
         "read coils (function 1) from coil 29976 (0x7518), quantity 16"},
        {{0x01, 0x02, 0x00, 0x07, 0x00, 0x01, 0, 0}, false, false, "read discrete inputs (function 2) from input 7"},
        {{0x01, 0x05, 0x00, 0x13, 0xFF, 0x00, 0, 0},
         false,
         true,
         "write single coil (function 5) at coil 19 (0x0013), station 1"},
        {{0x01, 0x06, 0x02, 0x0A, 0x00, 0x00, 0, 0}, false, true, "write single register (function 6) at register 522"},
        {{0x01, 0x0F, 0x00, 0x30, 0x00, 0x10, 0x02, 0, 0, 0, 0},
         false,
         true,
         "write multiple coils (function 15) from coil 48 (0x0030), quantity 16"},
        {{0x00, 0x10, 0x00, 0xC8, 0x00, 0x02, 0x04, 0, 0, 0, 0, 0, 0},
         true,
         true,
         "quantity 2, broadcast to station 0: 00 10 00 C8"},
        {{0x00, 0x06, 0x00, 0x64, 0x00, 0x07, 0, 0}, true, true, "success means the frame went out"},
        {{0x01, 0x03, 0x00, 0x0A, 0x00, 0x01, 0xA4, 0x08}, false, true, "reads first, and writes once that read is answered"},
        {{0x01, 0x2B, 0x0E, 0x01, 0x00, 0x00, 0, 0}, false, false, "function 43, station 1: 01 2B"},
        {{0x01, 0x03, 0x00}, false, false, "3 bytes: 01 03 00"},
    };
    for (const Described& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<std::vector<uint8_t>> frames{c.frame};
        const std::string text = DescribeAccess(c.succeeded, frames, c.write);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
    // A read never "reads first"; a unicast write that failed is no broadcast.
    const std::vector<std::vector<uint8_t>> read{{0x01, 0x03, 0x00, 0x0A, 0x00, 0x01, 0xA4, 0x08}};
    EXPECT_EQ(DescribeAccess(false, read, false).find("reads first"), std::string::npos);
    EXPECT_EQ(DescribeAccess(false, read, true).find("broadcast"), std::string::npos);
}

TEST(DescribeAccess, WithoutFramesSaysServedOrRefused)
{
    EXPECT_EQ(DescribeAccess(true, {}, false), "no request: the driver serves it without line traffic");
    EXPECT_EQ(DescribeAccess(false, {}, true), "refused by the driver: nothing is sent");
}

}  // namespace
}  // namespace mbrtu::host
