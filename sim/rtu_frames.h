// Framing of the requests a Modbus RTU slave receives: how long a request is
// from its first bytes, and the CRC that closes every frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "modbus/protocol.h"

namespace mbrtu::sim {

// The longest request whose layout can be written down: function 0x17 with a
// byte count of 255. It is longer than the 256 bytes of a standard RTU frame;
// such requests are still read whole so that libmodbus refuses them with an
// exception, as a standard slave does.
constexpr std::size_t MaxRequestBytes = 13 + 255;

// The length of the request that begins with `head`, CRC included:
//   > 0  the whole length, known from the function code (and byte count);
//   0    more bytes are needed to tell;
//   -1   a function without a layout known here: the frame ends at a silence.
// A diagnostics request (function 8) carries as much data as the master
// likes: it ends at the first length from 8 bytes on whose CRC is good.
int RequestLength(std::span<const uint8_t> head);

uint16_t Crc16(std::span<const uint8_t> bytes);

// True when the frame's last two bytes are the CRC of the bytes before them.
bool CrcIsGood(std::span<const uint8_t> frame);

// Rewrites the frame's last two bytes with the CRC of the bytes before them.
void RewriteCrc(std::span<uint8_t> frame);

// The station's refusal of a function: function | 0x80, the code and the CRC.
std::vector<uint8_t> ExceptionFrame(uint8_t station, uint8_t function, uint8_t code);

}  // namespace mbrtu::sim
