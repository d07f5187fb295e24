// The Modbus CRC against published vectors.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "modbus/crc.h"

namespace mbrtu {
namespace {

struct CrcCase {
    std::vector<uint8_t> bytes;
    uint16_t crc;  // low byte first on the wire
};

TEST(Crc, PublishedVectors)
{
    const CrcCase cases[] = {
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, 0x0A84},
        {{0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}, 0x8776},
        {{0x01, 0x04, 0x02, 0xFF, 0xFF}, 0x80B8},
        {{}, 0xFFFF},
        {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x4B37},
    };
    for (const auto& c : cases) EXPECT_EQ(ModbusCrc16(c.bytes), c.crc);
}

TEST(Crc, AppendAndMatch)
{
    std::array<uint8_t, 8> frame{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0xEE, 0xEE};
    AppendCrc(frame, 6);
    EXPECT_EQ(frame[6], 0x84);
    EXPECT_EQ(frame[7], 0x0A);
    EXPECT_TRUE(CrcMatches(frame, 6));

    std::swap(frame[6], frame[7]);  // swapped CRC bytes fail the check
    EXPECT_FALSE(CrcMatches(frame, 6));
}

}  // namespace
}  // namespace mbrtu
