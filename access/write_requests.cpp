// Functions 5, 6, 15 and 16, each with the check of its echo.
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

constexpr std::size_t SingleFrameBytes = HeaderBytes + CrcBytes;

constexpr std::size_t MaxWriteDataBytes =
    std::max(BytesForBits(MaxWriteCoils), static_cast<std::size_t>(2 * MaxWriteRegisters));
constexpr std::size_t MultipleFrameBytes = MultipleWriteHeaderBytes + MaxWriteDataBytes + CrcBytes;
static_assert(MultipleFrameBytes <= MaxRtuFrameBytes, "the largest write is one RTU frame");
static_assert(MultipleFrameBytes >= WriteReplyBytes + CrcBytes, "the echo fits");
static_assert(MultipleWriteHeaderBytes + MaxWriteDataBytes <= MaxRequestLength);

using MultipleFrame = std::array<uint8_t, MultipleFrameBytes>;

// The bytes of the frame that a request of dataBytes and its echo use.
constexpr std::size_t MultipleFrameLength(std::size_t dataBytes)
{
    return std::max(MultipleWriteHeaderBytes + dataBytes, WriteReplyBytes) + CrcBytes;
}

static_assert(MultipleFrameLength(MaxWriteDataBytes) == MultipleFrameBytes);

// Runs a request whose header is in frame[0, HeaderBytes) and expects the
// 6-byte reply to echo the two header fields unchanged. A broadcast has no
// reply: it succeeded when it went out in full.
AccessResult ExchangeWithEcho(PlcDevice& device, std::span<uint8_t> frame, std::size_t requestBytes)
{
    std::array<uint8_t, EchoBytes> expected{};
    std::copy_n(frame.begin() + EchoOffset, EchoBytes, expected.begin());
    const AccessResult r = FromTransact(ModbusTransact(device, frame, requestBytes, WriteReplyBytes));
    if (r != AccessResult::Ok || frame[0] == BroadcastStation) return r;
    return std::equal(expected.begin(), expected.end(), frame.begin() + EchoOffset) ? AccessResult::Ok
                                                                                    : AccessResult::EchoMismatch;
}

AccessResult WriteSingle(PlcDevice& device, const RequestTarget& target, uint8_t function, uint16_t value)
{
    const auto start = WireStart(target.first, 1);
    if (!start) return AccessResult::OutOfRange;
    std::array<uint8_t, SingleFrameBytes> frame{};
    PutHeader(frame, target.station, function, *start, value);
    return ExchangeWithEcho(device, frame, HeaderBytes);
}

}  // namespace

AccessResult WriteSingleCoil(PlcDevice& device, const RequestTarget& target, uint16_t element)
{
    return WriteSingle(device, target, FunctionCode::WriteSingleCoil, CoilValue(element));
}

AccessResult WriteSingleRegister(PlcDevice& device, const RequestTarget& target, uint16_t value)
{
    return WriteSingle(device, target, FunctionCode::WriteSingleRegister, value);
}

AccessResult WriteMultipleCoils(PlcDevice& device, const RequestTarget& target, std::span<const uint16_t> flags)
{
    const auto count = static_cast<int32_t>(flags.size());
    if (count < 1 || count > MaxWriteCoils) return AccessResult::Refused;
    const auto start = WireStart(target.first, count);
    if (!start) return AccessResult::OutOfRange;

    MultipleFrame storage;
    const std::size_t dataBytes = BytesForBits(count);
    const auto frame = ZeroFilledFirst(storage, MultipleFrameLength(dataBytes));
    PutHeader(frame, target.station, FunctionCode::WriteMultipleCoils, *start, static_cast<uint16_t>(count));
    frame[HeaderBytes] = static_cast<uint8_t>(dataBytes);
    FlagsToBytes(flags, frame.subspan(MultipleWriteHeaderBytes, dataBytes), 0);
    return ExchangeWithEcho(device, frame, MultipleWriteHeaderBytes + dataBytes);
}

AccessResult WriteMultipleRegisters(PlcDevice& device, const RequestTarget& target, std::span<const uint16_t> elements)
{
    const auto count = static_cast<int32_t>(elements.size());
    const bool values = target.area == AreaD;
    if (count < 1 || count > MaxWriteRegisters || (values && count % 2 != 0)) return AccessResult::Refused;
    const auto start = WireStart(target.first, count);
    if (!start) return AccessResult::OutOfRange;

    MultipleFrame storage;
    const std::size_t dataBytes = 2 * elements.size();
    const auto frame = ZeroFilledFirst(storage, MultipleFrameLength(dataBytes));
    PutHeader(frame, target.station, FunctionCode::WriteMultipleRegisters, *start, static_cast<uint16_t>(count));
    frame[HeaderBytes] = static_cast<uint8_t>(dataBytes);
    const auto data = frame.subspan(MultipleWriteHeaderBytes, dataBytes);
    if (values) DwordsToBytesBE(elements, data);
    else WordsToBytesBE(elements, data);
    return ExchangeWithEcho(device, frame, MultipleWriteHeaderBytes + dataBytes);
}

AccessResult WriteRegisters(PlcDevice& device, const RequestTarget& target, std::span<const uint16_t> elements)
{
    if (elements.size() == 1) return WriteSingleRegister(device, target, elements[0]);
    constexpr auto OneRequest = static_cast<std::size_t>(MaxWriteRegisters);
    if (elements.size() <= OneRequest) return WriteMultipleRegisters(device, target, elements);
    // A 32-bit value must not be cut between two requests.
    if (target.area == AreaD || elements.size() > 2 * OneRequest) return AccessResult::Refused;
    if (!WireStart(target.first, static_cast<int64_t>(elements.size()))) return AccessResult::OutOfRange;
    const AccessResult r = WriteMultipleRegisters(device, target, elements.first(OneRequest));
    if (r != AccessResult::Ok) return r;
    RequestTarget rest = target;
    rest.first += MaxWriteRegisters;
    return WriteMultipleRegisters(device, rest, elements.subspan(OneRequest));
}

}  // namespace mbrtu
