// The Modbus RTU CRC-16 as its definition states it, one bit at a time
// (reflected polynomial 0xA001, initial value 0xFFFF). The tests' own
// frames and checks use this one, so that a fault in the driver's table
// CRC cannot hide behind the same fault in the tests.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace mbrtu::test {

constexpr uint16_t ReferenceCrc16(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0xFFFF;
    for (const uint8_t b : bytes) {
        crc = static_cast<uint16_t>(crc ^ b);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1u) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001u) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// True when the last two bytes of `frame` carry the CRC of the bytes before them, low byte first.
constexpr bool ReferenceCrcMatches(std::span<const uint8_t> frame)
{
    if (frame.size() < 2) return false;
    const uint16_t crc = ReferenceCrc16(frame.first(frame.size() - 2));
    return frame[frame.size() - 2] == (crc & 0xFFu) && frame[frame.size() - 1] == (crc >> 8);
}

namespace reference_crc_checks {
constexpr std::array<uint8_t, 6> ReadOneRegister{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
constexpr std::array<uint8_t, 9> Digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
static_assert(ReferenceCrc16(ReadOneRegister) == 0x0A84, "01 03 00 00 00 01 carries 84 0A");
static_assert(ReferenceCrc16(Digits) == 0x4B37, "the CRC-16/MODBUS check value");
static_assert(ReferenceCrc16({}) == 0xFFFF);
}  // namespace reference_crc_checks

}  // namespace mbrtu::test
