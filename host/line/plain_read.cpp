#include "host/line/plain_read.h"

#include "modbus/protocol.h"

namespace mbrtu::host {

FrameReply PlainRead(Line& line, uint8_t station, const FrameWatch& watch)
{
    // Holding register 0, one of it: the read nearly every station serves.
    return ExchangeFrame(line, WithCrc({station, FunctionCode::ReadHoldingRegisters, 0, 0, 0, 1}), watch, 1);
}

}  // namespace mbrtu::host
