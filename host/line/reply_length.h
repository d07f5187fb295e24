// How long a Modbus RTU reply is, told from its first bytes: a master that
// sends a frame of its own stops waiting as soon as the reply is complete.
#pragma once

#include <cstdint>
#include <span>
#include "modbus/protocol.h"

namespace mbrtu::host {

// The whole length, CRC included, of the reply to `request` that begins
// with `head`:
//   > 0  the length (at most MaxRtuFrameBytes): fixed for functions 5, 6, 15
//        and 16, the request's own for 8, from the byte count for 1 to 4, 12,
//        17 and 23, object by object for 43/14, 5 for an exception;
//   0    more bytes are needed to tell;
//   -1   no rule for this function: the reply ends when the time-out does.
int ReplyLength(std::span<const uint8_t> request, std::span<const uint8_t> head);

}  // namespace mbrtu::host
