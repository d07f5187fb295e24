// The Modbus CRC against published vectors and against its bit-by-bit definition.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <random>
#include <vector>

#include "modbus/crc.h"
#include "tests/support/reference_crc.h"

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
    std::swap(frame[6], frame[7]);

    // Either CRC byte wrong alone fails it too: both must match.
    for (std::size_t at : {std::size_t{6}, std::size_t{7}}) {
        auto damaged = frame;
        damaged[at] ^= 0x01;
        EXPECT_FALSE(CrcMatches(damaged, 6)) << "byte " << at;
    }
}

// Every length a frame can have and more, from every byte offset, so the
// eight-bytes-a-step path, its single-byte tail and any alignment all meet
// the definition.
TEST(Crc, EqualsTheBitByBitDefinition)
{
    constexpr std::size_t MaxLength = 300;
    constexpr std::size_t Offsets = 8;
    std::mt19937 random(20261230);
    for (int pattern = 0; pattern < 4; ++pattern) {
        std::vector<uint8_t> buffer(MaxLength + Offsets);
        for (auto& b : buffer) {
            const auto r = static_cast<uint8_t>(random());
            b = pattern == 0 ? r : pattern == 1 ? uint8_t{0x00} : pattern == 2 ? uint8_t{0xFF} : static_cast<uint8_t>(r & 0x81);
        }
        for (std::size_t offset = 0; offset < Offsets; ++offset)
            for (std::size_t length = 0; length <= MaxLength; ++length) {
                const std::span<const uint8_t> bytes(buffer.data() + offset, length);
                ASSERT_EQ(ModbusCrc16(bytes), test::ReferenceCrc16(bytes))
                    << "pattern " << pattern << ", offset " << offset << ", length " << length;
            }
    }
}

}  // namespace
}  // namespace mbrtu
