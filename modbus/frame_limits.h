// Sizes of RTU frames as the link layer sees them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mbrtu {

inline constexpr std::size_t CrcBytes = 2;

// The largest RTU frame a standard slave accepts or sends, CRC included.
inline constexpr std::size_t MaxRtuFrameBytes = 256;

// A request is one RTU frame: what a slave would not take is never sent, and
// the save area that restores the frame between attempts holds exactly one.
inline constexpr std::size_t MaxRequestLength = MaxRtuFrameBytes - CrcBytes;
inline constexpr std::size_t SaveAreaBytes = MaxRequestLength + CrcBytes;

// A request and a response each carry at least station and function code
// before their CRC.
inline constexpr std::size_t MinRequestLength = 2;
inline constexpr std::size_t MinResponseLength = 2;

// A read reply's third byte counts the data bytes that follow it.
inline constexpr std::size_t ByteCountOffset = 2;
inline constexpr std::size_t CountedReplyHeaderBytes = ByteCountOffset + 1;

// Station 0 addresses every station on the line; none of them answers.
inline constexpr uint8_t BroadcastStation = 0;

}  // namespace mbrtu
