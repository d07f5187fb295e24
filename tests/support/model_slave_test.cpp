// The model slave's own checks: each request a standard slave could not take
// is noted when checks are on (and only then), and answered as such a slave
// answers it. The tests that switch checks on lean on this.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/model_slave.h"
#include "tests/support/reference_crc.h"

namespace mbrtu::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Works on its own copy, so the caller's frame stays unsealed. For {1, 3, 0, 0, 0, 1} the CRC is
// 0x0A84, and the result ends in 0x84, 0x0A.
Bytes Sealed(Bytes frame)
{
    const uint16_t crc = ReferenceCrc16(frame);
    // Low byte first, the reverse of the address and quantity fields; swapped, every sealed frame
    // would count as a bad CRC.
    frame.push_back(static_cast<uint8_t>(crc));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// A function-16 request of `quantity` registers whose byte count says `count`.
Bytes WriteRegisters(uint16_t start, uint16_t quantity, uint8_t count, std::size_t dataBytes)
{
    // The count byte is taken as given and never derived from `dataBytes`, so a case can make the
    // two disagree. WriteRegisters(0, 2, 4, 3) promises four data bytes and carries three.
    Bytes f{1,
            16,
            static_cast<uint8_t>(start >> 8),
            static_cast<uint8_t>(start),
            static_cast<uint8_t>(quantity >> 8),
            static_cast<uint8_t>(quantity),
            count};
    f.resize(f.size() + dataBytes, 0x5A);
    return Sealed(f);
}

struct CheckCase {
    const char* name;
    Bytes frame;
    Violation noted;  // with checks on
    Bytes reply;      // without CRC; empty for silence
};

// Exception replies carry the function with 0x80 added, then the code: 1 for an unknown function,
// 2 for elements past the table, 3 for a wrong quantity, value or length.
TEST(ModelSlaveChecks, NoteWhatAStandardSlaveCannotTake)
{
    Bytes badCrc = Sealed({1, 3, 0, 0, 0, 1});
    // Flips one bit of the CRC only, so the request is sound apart from its seal.
    badCrc.back() ^= 1;
    // Order of checks matters in several rows. The 124-register write makes a 257-byte frame, yet
    // the quantity is what must be noted. The six-byte frame must count as too short, not as a bad
    // CRC. The request for station 2 asks for 200 registers, over the limit of 125, but must leave
    // no note because it is not this slave's.
    const CheckCase cases[] = {
        {"sound read", Sealed({1, 3, 0, 10, 0, 1}), Violation::None, {1, 3, 2, 0x12, 0x34}},
        {"read of 126 registers", Sealed({1, 3, 0, 0, 0, 126}), Violation::ReadOverLimit, {1, 0x83, 3}},
        {"read of 2001 coils", Sealed({1, 1, 0, 0, 0x07, 0xD1}), Violation::ReadOverLimit, {1, 0x81, 3}},
        {"read of nothing", Sealed({1, 4, 0, 0, 0, 0}), Violation::ReadOfNothing, {1, 0x84, 3}},
        {"read past 65535", Sealed({1, 3, 0xFF, 0xFF, 0, 2}), Violation::PastLastElement, {1, 0x83, 2}},
        {"write of 124 registers", WriteRegisters(0, 124, 248, 248), Violation::WriteOverLimit, {1, 0x90, 3}},
        {"write past 65535", WriteRegisters(0xFFFF, 2, 4, 4), Violation::PastLastElement, {1, 0x90, 2}},
        {"write byte count", WriteRegisters(0, 2, 3, 3), Violation::WriteByteCount, {1, 0x90, 3}},
        {"write shorter than its count", WriteRegisters(0, 2, 4, 3), Violation::WriteLength, {1, 0x90, 3}},
        {"coil value", Sealed({1, 5, 0, 1, 0x12, 0x34}), Violation::CoilValue, {1, 0x85, 3}},
        {"unknown function", Sealed({1, 8, 0, 0, 0, 0}), Violation::UnknownFunction, {1, 0x88, 1}},
        {"read frame too long", Sealed({1, 3, 0, 0, 0, 1, 0}), Violation::ReadLength, {1, 0x83, 3}},
        {"bad CRC", badCrc, Violation::BadCrc, {}},
        {"frame too short", {1, 3, 0, 0, 0, 1}, Violation::FrameTooShort, {}},
        {"read from the broadcast station", Sealed({0, 3, 0, 0, 0, 1}), Violation::BroadcastRead, {}},
        {"another station", Sealed({2, 3, 0, 0, 0, 200}), Violation::None, {}},
    };
    for (const CheckCase& c : cases) {
        // The same reply is expected in both modes: checks may add notes but must not change what
        // goes over the line.
        for (const auto checks : {ModelSlave::Checks::Off, ModelSlave::Checks::On}) {
            // A new slave for each run keeps the count of notes at 0 or 1.
            ModelSlave slave(1, checks);
            slave.holdingRegisters[10] = 0x1234;
            Frame reply{};
            const std::size_t n = slave.Answer(c.frame, reply);
            // Silence must stay at zero bytes; sealing an empty reply would turn it into the two
            // CRC bytes 0xFF, 0xFF.
            const Bytes expected = c.reply.empty() ? Bytes{} : Sealed(c.reply);
            EXPECT_EQ(Bytes(reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(n)), expected) << c.name;
            const bool noted = checks == ModelSlave::Checks::On && c.noted != Violation::None;
            // Stops the test on a wrong count, because the checks below read entry 0, which holds
            // only defaults when nothing was noted.
            ASSERT_EQ(slave.violations().size(), noted ? 1u : 0u) << c.name;
            if (noted) {
                EXPECT_EQ(slave.violations()[0].what, c.noted) << c.name;
                EXPECT_NE(std::string(slave.violations()[0].c_str()).find(Describe(c.noted)), std::string::npos) << c.name;
            }
        }
    }
}

TEST(ModelSlaveChecks, BroadcastWritesAreCarriedOutUnanswered)
{
    ModelSlave slave(7, ModelSlave::Checks::On);
    Frame reply{};
    EXPECT_EQ(slave.Answer(Sealed({0, 6, 0x01, 0x00, 0xBE, 0xEF}), reply), 0u);
    // Data bits go to coils lowest bit first: 0x05 is binary 101, so from coil 8 on three coils
    // become 1, 0, 1. Coil 11 lies past the quantity and keeps its 0.
    EXPECT_EQ(slave.Answer(Sealed({0, 15, 0x00, 0x08, 0x00, 0x03, 0x01, 0x05}), reply), 0u);
    EXPECT_EQ(slave.holdingRegisters[0x100], 0xBEEF);
    EXPECT_EQ((Bytes{slave.coils[8], slave.coils[9], slave.coils[10], slave.coils[11]}), (Bytes{1, 0, 1, 0}));
    EXPECT_TRUE(slave.violations().empty());
}

TEST(ModelSlaveChecks, LogsKeepTheirFirstEntriesAndSayWhenMoreCame)
{
    ModelSlave slave(1, ModelSlave::Checks::On);
    Frame reply{};
    const Bytes tooMany = Sealed({1, 3, 0, 0, 0, 200});
    // One request more than the log holds, 65 in all. Each asks for 200 registers, so the 16
    // places for violations run out as well.
    for (std::size_t i = 0; i < ModelSlave::LoggedRequests + 1; ++i) (void)slave.Answer(tooMany, reply);
    EXPECT_EQ(slave.requests().size(), ModelSlave::LoggedRequests);
    EXPECT_TRUE(slave.requests().overflowed());
    // All 64 kept entries match this list, but a log that lost entries equals no list.
    EXPECT_FALSE(slave.requests() == std::vector<ModelSlave::Request>(ModelSlave::LoggedRequests, {3, 0, 200}));
    EXPECT_EQ(slave.violations().size(), ModelSlave::LoggedViolations);
    EXPECT_FALSE(slave.violations().empty());
}

}  // namespace
}  // namespace mbrtu::test
