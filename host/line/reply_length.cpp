#include "host/line/reply_length.h"

#include <algorithm>
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

// Station, 43, MEI type, read code, conformity, more follows, next object, count.
constexpr std::size_t IdentificationHeaderBytes = 8;

int Capped(std::size_t length) { return static_cast<int>(std::min<std::size_t>(length, MaxRtuFrameBytes)); }

// Objects follow the header as id, length, value; the CRC after the last.
int IdentificationLength(std::span<const uint8_t> head)
{
    if (head.size() < IdentificationHeaderBytes) return 0;
    const unsigned objects = head[IdentificationHeaderBytes - 1];
    std::size_t at = IdentificationHeaderBytes;
    for (unsigned k = 0; k < objects; ++k) {
        if (at + 2 > MaxRtuFrameBytes) return static_cast<int>(MaxRtuFrameBytes);
        if (head.size() < at + 2) return 0;
        at += 2 + head[at + 1];
    }
    return Capped(at + CrcBytes);
}

}  // namespace

int ReplyLength(std::span<const uint8_t> request, std::span<const uint8_t> head)
{
    if (head.size() < 2) return 0;
    const uint8_t function = head[1];
    if ((function & ExceptionFlag) != 0) return static_cast<int>(ExceptionReplyBytes);
    switch (function) {
    case FunctionCode::ReadCoils:
    case FunctionCode::ReadDiscreteInputs:
    case FunctionCode::ReadHoldingRegisters:
    case FunctionCode::ReadInputRegisters:
    case FunctionCode::GetCommEventLog:
    case FunctionCode::ReportServerId:
    case FunctionCode::ReadWriteMultipleRegisters:
        // station, function, byte count, data, CRC
        return head.size() < 3 ? 0 : Capped(3u + head[2] + CrcBytes);
    case FunctionCode::WriteSingleCoil:
    case FunctionCode::WriteSingleRegister:
    case FunctionCode::GetCommEventCounter:
    case FunctionCode::WriteMultipleCoils:
    case FunctionCode::WriteMultipleRegisters: return 8;  // station, function, two 16-bit fields, CRC
    case FunctionCode::ReadExceptionStatus: return 5;     // station, function, status byte, CRC
    case FunctionCode::Diagnostics:
        // The answer repeats the request's length: its echo, or a counter in place of the data.
        return request.size() >= 8 && request[1] == function ? Capped(request.size()) : 8;
    case FunctionCode::MaskWriteRegister: return 10;  // station, function, address, AND mask, OR mask, CRC
    case FunctionCode::EncapsulatedInterface:
        if (head.size() < 3) return 0;
        return head[2] == MeiReadDeviceId ? IdentificationLength(head) : -1;
    default: return -1;
    }
}

}  // namespace mbrtu::host
