// The TianHong family's register numbering: word-area registers of kinds "3"
// and "4" are register R = 2 x offset - 128 on the wire, consecutive from R
// within one request, and always plain 16-bit registers (area "D" included).
// Coils, discrete inputs and area "X" keep the plain numbering of the
// generic operations.
#pragma once

#include <cstdint>
#include <span>

#include "access/access_result.h"
#include "mbrtu/abi.h"

namespace mbrtu {

[[nodiscard]] AccessResult ReadChunkDoubled(PlcDevice& device, const RegAddress& address,
                                            std::span<uint16_t> elements);
[[nodiscard]] AccessResult WriteChunkDoubled(PlcDevice& device, const RegAddress& address,
                                             std::span<const uint16_t> elements);
[[nodiscard]] AccessResult ReadWordAreaDoubled(PlcDevice& device, const RegAddress& address,
                                               std::span<uint16_t> elements);
[[nodiscard]] AccessResult WriteWordAreaDoubled(PlcDevice& device, const RegAddress& address,
                                                std::span<const uint16_t> elements);

// Functions 3/4, 6 and 16 at R; R and R + count - 1 must lie in 0..65535.
[[nodiscard]] AccessResult ReadRegistersDoubled(PlcDevice& device, const RegAddress& address,
                                                std::span<uint16_t> elements);
[[nodiscard]] AccessResult WriteSingleRegisterDoubled(PlcDevice& device, const RegAddress& address,
                                                      uint16_t value);
[[nodiscard]] AccessResult WriteMultipleRegistersDoubled(PlcDevice& device, const RegAddress& address,
                                                         std::span<const uint16_t> elements);

}  // namespace mbrtu
