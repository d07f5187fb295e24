// Shared layout of the request frames: the header fields every function
// starts with. Frames are arrays on the caller's stack, zero-filled over the
// bytes that the request and its reply use; the reply is received into the
// same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mbrtu {

inline constexpr std::size_t HeaderBytes = 6;      // station, function, two 16-bit fields
inline constexpr std::size_t ReplyDataOffset = 3;  // station, function, byte count
inline constexpr std::size_t EchoOffset = 2;       // writes echo both 16-bit fields here
inline constexpr std::size_t EchoBytes = 4;
inline constexpr std::size_t WriteReplyBytes = HeaderBytes;
inline constexpr std::size_t MultipleWriteHeaderBytes = HeaderBytes + 1;  // plus the byte count

inline void PutHeader(std::span<uint8_t> frame, uint8_t station, uint8_t function, uint16_t field1, uint16_t field2)
{
    frame[0] = station;
    frame[1] = function;
    frame[2] = static_cast<uint8_t>(field1 >> 8);
    frame[3] = static_cast<uint8_t>(field1);
    frame[4] = static_cast<uint8_t>(field2 >> 8);
    frame[5] = static_cast<uint8_t>(field2);
}

}  // namespace mbrtu
