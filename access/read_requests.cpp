// Functions 1, 2, 3 and 4.
#include <algorithm>
#include <array>

#include "access/chunk_limits.h"
#include "access/packing.h"
#include "access/request_frame.h"
#include "access/requests.h"
#include "access/wire_address.h"
#include "access/zero_filled.h"
#include "modbus/protocol.h"

namespace mbrtu {
namespace {

constexpr std::size_t MaxReadDataBytes = std::max(BytesForBits(MaxReadBits), static_cast<std::size_t>(2 * MaxReadRegisters));
constexpr std::size_t ReadFrameBytes = ReplyDataOffset + MaxReadDataBytes + CrcBytes;
static_assert(ReadFrameBytes >= HeaderBytes + CrcBytes, "the request fits");
static_assert(ReplyDataOffset == CountedReplyHeaderBytes, "the data follow the byte count");
static_assert(ReadFrameBytes <= MaxRtuFrameBytes, "the largest reply is one RTU frame");

using ReadFrame = std::array<uint8_t, ReadFrameBytes>;

// The bytes of the frame that the request and its reply of dataBytes use.
constexpr std::size_t ReadFrameLength(std::size_t dataBytes)
{
    return std::max(HeaderBytes, ReplyDataOffset + dataBytes) + CrcBytes;
}

static_assert(ReadFrameLength(1) == HeaderBytes + CrcBytes, "a one-byte reply is shorter than the request");
static_assert(ReadFrameLength(MaxReadDataBytes) == ReadFrameBytes);

// Sends the 6-byte read request in the part of the frame that it and its
// reply use, zero-filled first; on success the reply's data start at
// frame[ReplyDataOffset].
AccessResult Exchange(PlcDevice& device, ReadFrame& frame, const RequestTarget& target, uint8_t function, int32_t quantity,
                      std::size_t dataBytes)
{
    if (target.station == BroadcastStation) return AccessResult::Refused;
    const auto start = WireStart(target.first, quantity);
    if (!start) return AccessResult::OutOfRange;
    const auto used = ZeroFilledFirst(frame, ReadFrameLength(dataBytes));
    PutHeader(used, target.station, function, *start, static_cast<uint16_t>(quantity));
    return FromTransact(ModbusTransact(device, used, HeaderBytes, ReplyDataOffset + dataBytes, ReplyForm::Counted));
}

}  // namespace

AccessResult ReadBits(PlcDevice& device, const RequestTarget& target, std::span<uint16_t> flags)
{
    const auto count = static_cast<int32_t>(flags.size());
    if (count < 1 || count > MaxReadBits) return AccessResult::Refused;
    const uint8_t function = target.kind == KindDiscreteInput ? FunctionCode::ReadDiscreteInputs : FunctionCode::ReadCoils;
    const std::size_t dataBytes = BytesForBits(count);

    ReadFrame frame;
    const AccessResult r = Exchange(device, frame, target, function, count, dataBytes);
    if (r != AccessResult::Ok) return r;
    BytesToFlags(std::span(frame).subspan(ReplyDataOffset, dataBytes), flags, 0);
    return AccessResult::Ok;
}

AccessResult ReadRegisters(PlcDevice& device, const RequestTarget& target, std::span<uint16_t> elements)
{
    const auto count = static_cast<int32_t>(elements.size());
    const bool values = target.area == AreaD;
    if (count < 1 || count > MaxReadRegisters || (values && count % 2 != 0)) return AccessResult::Refused;
    const uint8_t function = target.kind == KindInputRegister ? FunctionCode::ReadInputRegisters
                                                              : FunctionCode::ReadHoldingRegisters;
    const std::size_t dataBytes = 2 * elements.size();

    ReadFrame frame;
    const AccessResult r = Exchange(device, frame, target, function, count, dataBytes);
    if (r != AccessResult::Ok) return r;
    const auto data = std::span<const uint8_t>(frame).subspan(ReplyDataOffset, dataBytes);
    if (values) BytesToDwordsBE(elements, data);
    else BytesToWordsBE(elements, data);
    return AccessResult::Ok;
}

}  // namespace mbrtu
