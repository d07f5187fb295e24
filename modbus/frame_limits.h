// Sizes of RTU frames as the link layer sees them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mbrtu {

inline constexpr std::size_t CrcBytes = 2;

// The largest RTU frame a standard slave accepts or sends, CRC included.
inline constexpr std::size_t MaxRtuFrameBytes = 256;

// The longest request (without CRC) the transaction's save area takes.
inline constexpr int32_t MaxRequestLength = 262;
inline constexpr std::size_t SaveAreaBytes = MaxRequestLength + CrcBytes;

// A response carries at least station and function code before its CRC.
inline constexpr int32_t MinResponseLength = 2;

}  // namespace mbrtu
