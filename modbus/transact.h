// One Modbus RTU request/response exchange: the one way a request reaches the line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "mbrtu/abi.h"

namespace mbrtu {

enum class TransactResult {
    Ok,           // a response of the expected length with our station, function and a good CRC,
                  // or a broadcast that went out in full
    ShortSend,    // the port sent fewer bytes than the frame holds; no retry
    Timeout,      // the retry limit of incomplete responses was reached
    BadResponse,  // two responses with a wrong station, function, byte count or CRC
    Refused,      // lengths that do not fit the frame; nothing was sent
};

// What the response holds besides station, function and CRC.
enum class ReplyForm {
    Fixed,    // fields the caller checks itself (a write's echo)
    Counted,  // a byte count equal to responseLength - 3, then that many data bytes (reads)
};

// The request is in frame[0, requestLength), its station in frame[0]; its CRC
// is appended here. The response, both lengths without CRC, is received into
// the same frame, which the caller zero-fills over every byte the request and
// the response use. Station 0 is a broadcast: sent once, no response awaited,
// the frame left as sent. Sets or clears the station's bit in
// StationFaultBits on every exchange that reached the port.
[[nodiscard]] TransactResult ModbusTransact(PlcDevice& device, std::span<uint8_t> frame, std::size_t requestLength,
                                            std::size_t responseLength, ReplyForm form = ReplyForm::Fixed);

}  // namespace mbrtu
