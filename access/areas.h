// One chunk of a host read or write, by area and kind. The address is the
// chunk's own (offset already advanced); it is never changed. The element
// span is the chunk's slice of the host's buffer, filled only on success.
#pragma once

#include <cstdint>
#include <span>

#include "access/access_result.h"
#include "access/request_target.h"
#include "mbrtu/abi.h"

namespace mbrtu {

// Area "X" to the bit operations, every other area to the word operations.
[[nodiscard]] AccessResult ReadChunk(PlcDevice& device, const RegAddress& address, std::span<uint16_t> elements);
[[nodiscard]] AccessResult WriteChunk(PlcDevice& device, const RegAddress& address,
                                      std::span<const uint16_t> elements);

// Area "X": coils and inputs, or bits inside input and holding registers
// counted across the register space (bit n is bit n % 16 of register n / 16).
[[nodiscard]] AccessResult ReadBitArea(PlcDevice& device, const RegAddress& address, std::span<uint16_t> flags);
[[nodiscard]] AccessResult WriteBitArea(PlcDevice& device, const RegAddress& address,
                                        std::span<const uint16_t> flags);

// Word areas: registers, or coils and inputs sixteen to an element.
[[nodiscard]] AccessResult ReadWordArea(PlcDevice& device, const RegAddress& address,
                                        std::span<uint16_t> elements);
[[nodiscard]] AccessResult WriteWordArea(PlcDevice& device, const RegAddress& address,
                                         std::span<const uint16_t> elements);

// Coils or inputs sixteen to an element from group `group` (coil 16 x group),
// least significant bit first.
[[nodiscard]] AccessResult ReadBitsAsWords(PlcDevice& device, const RegAddress& address, int64_t group,
                                           std::span<uint16_t> elements);
[[nodiscard]] AccessResult WriteCoilsAsWords(PlcDevice& device, const RegAddress& address, int64_t group,
                                             std::span<const uint16_t> elements);

// Single bits from bit `bit` of the plain-word holding register at
// registers.first, counted across the registers that follow: the registers
// are read, the bits merged (any non-zero element sets its bit) and the
// registers written back whole. Refused for a bit byte of 16 or more and for
// more bits than one run carries.
[[nodiscard]] AccessResult WriteBitNumbers(PlcDevice& device, const RequestTarget& registers, uint8_t bit,
                                           std::span<const uint16_t> elements);

}  // namespace mbrtu
