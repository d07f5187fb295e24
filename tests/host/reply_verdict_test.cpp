// The verdict the host gives each reply against the request it answers,
// as the trace and the failure messages show it.
#include <gtest/gtest.h>

#include <vector>

#include "host/report/trace.h"
#include "modbus/crc.h"

namespace mbrtu::host {
namespace {

// The vector is taken by value, so the shared requests below stay without a CRC. Room for the two
// bytes is made first, and AppendCrc is told the length that comes before them.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> bytes)
{
    bytes.resize(bytes.size() + 2);
    AppendCrc(bytes, bytes.size() - 2);
    return bytes;
}

TEST(ReplyVerdict, EachReplyIsJudgedAgainstItsRequest)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> request, reply;  // without CRC
        bool goodCrc;
        ReplyClass verdict;
    };
    // A good reply to write6 or write5 repeats the whole request. For write16 and write15 it
    // repeats just the first six bytes: station, function, address and quantity.
    const std::vector<uint8_t> write6{1, 6, 0x00, 0x10, 0x12, 0x34};
    const std::vector<uint8_t> write16{1, 16, 0x00, 0x20, 0x00, 0x02, 4, 0, 1, 0, 2};
    const std::vector<uint8_t> write5{1, 5, 0x00, 0x07, 0xFF, 0x00};
    const std::vector<uint8_t> write15{1, 15, 0x00, 0x07, 0x00, 0x0A, 2, 0xFF, 0x03};
    const Case cases[] = {
        {"read answered", {1, 3, 0, 0, 0, 1}, {1, 3, 2, 0x12, 0x34}, true, ReplyClass::Good},
        {"single register echoed", write6, write6, true, ReplyClass::Good},
        {"single register, other value", write6, {1, 6, 0x00, 0x10, 0x12, 0x35}, true, ReplyClass::EchoDiffers},
        {"registers echoed", write16, {1, 16, 0x00, 0x20, 0x00, 0x02}, true, ReplyClass::Good},
        {"registers, other quantity", write16, {1, 16, 0x00, 0x20, 0x00, 0x01}, true, ReplyClass::EchoDiffers},
        {"registers, other address", write16, {1, 16, 0x00, 0x21, 0x00, 0x02}, true, ReplyClass::EchoDiffers},
        {"single coil echoed", write5, write5, true, ReplyClass::Good},
        {"single coil, other state", write5, {1, 5, 0x00, 0x07, 0x00, 0x00}, true, ReplyClass::EchoDiffers},
        {"coils echoed", write15, {1, 15, 0x00, 0x07, 0x00, 0x0A}, true, ReplyClass::Good},
        {"coils, other quantity", write15, {1, 15, 0x00, 0x07, 0x00, 0x09}, true, ReplyClass::EchoDiffers},
        {"bad CRC before the echo", write6, {1, 6, 0x00, 0x10, 0x12, 0x35}, false, ReplyClass::BadCrc},
        {"another station", write6, {2, 6, 0x00, 0x10, 0x12, 0x34}, true, ReplyClass::WrongStation},
        {"another function", write6, {1, 16, 0x00, 0x10, 0x12, 0x34}, true, ReplyClass::WrongFunction},
        {"refused", write6, {1, 0x86, 2}, true, ReplyClass::Exception},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> reply = WithCrc(c.reply);
        // Flipping all bits of the last byte is sure to spoil the CRC. The case that uses it also
        // carries another value, 0x35 for 0x34, so the CRC must be judged before the echo.
        if (!c.goodCrc) reply.back() ^= 0xFF;
        const std::vector<uint8_t> request = WithCrc(c.request);
        // A refusal is 5 bytes with its CRC, while the write it answers would bring 8, so it must
        // be recognised though shorter than expected. Elsewhere the expected length is the reply's
        // own, which keeps length out of the verdict.
        const int expected = c.verdict == ReplyClass::Exception ? 8 : static_cast<int>(reply.size());
        uint8_t code = 0;
        EXPECT_EQ(Classify(request, reply, expected, code), c.verdict);
    }
}

}  // namespace
}  // namespace mbrtu::host
