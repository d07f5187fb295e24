// The Modbus CRC-16 one bit at a time, straight from its definition
// (reflected polynomial 0xA001, initial 0xFFFF): the yardstick the driver's
// table-driven CRC is held to.
#pragma once

#include <cstdint>
#include <span>

namespace mbrtu::test {

constexpr uint16_t ReferenceCrc16(std::span<const uint8_t> bytes)
{
    uint16_t crc = 0xFFFF;
    for (const uint8_t b : bytes) {
        crc = static_cast<uint16_t>(crc ^ b);
        for (int k = 0; k < 8; ++k)
            crc = static_cast<uint16_t>((crc & 1u) ? (crc >> 1) ^ 0xA001u : crc >> 1);
    }
    return crc;
}

}  // namespace mbrtu::test
