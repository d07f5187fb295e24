// One Modbus RTU request/response exchange: the one way a request reaches the line.
#pragma once

#include <cstdint>
#include <span>

#include "mbrtu/abi.h"

namespace mbrtu {

enum class TransactResult {
    Ok,           // a response of the expected length with our station, function and a good CRC
    ShortSend,    // the port sent fewer bytes than the frame holds; no retry
    Timeout,      // the retry limit of incomplete responses was reached
    BadResponse,  // two responses with a wrong station, function or CRC
    Refused,      // lengths that do not fit the frame; nothing was sent
};

// The request is in frame[0, requestLength); its CRC is appended here. The
// response, requestLength and responseLength both without CRC, is received
// into the same frame. Sets or clears the station's bit in StationFaultBits
// on every exchange that reached the port.
[[nodiscard]] TransactResult ModbusTransact(PlcDevice& device, std::span<uint8_t> frame, int32_t requestLength,
                                            int32_t responseLength, uint8_t station);

}  // namespace mbrtu
