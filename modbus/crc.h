// The Modbus RTU CRC-16 (reflected polynomial 0xA001, initial 0xFFFF), low
// byte first on the wire.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mbrtu {

uint16_t ModbusCrc16(std::span<const uint8_t> bytes);

// Stores the CRC of frame[0, n) at frame[n] (low byte) and frame[n + 1].
void AppendCrc(std::span<uint8_t> frame, std::size_t n);

// True when frame[n] and frame[n + 1] carry the CRC of frame[0, n).
bool CrcMatches(std::span<const uint8_t> frame, std::size_t n);

}  // namespace mbrtu
