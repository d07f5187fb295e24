#include "modbus/transact.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "modbus/crc.h"
#include "modbus/protocol.h"
#include "modbus/station_faults.h"
#include "platform/platform.h"

namespace mbrtu {
namespace {

// Bad responses after which an exchange gives up, whatever the retry limit.
constexpr int BadResponseLimit = 2;

// The pause before the line is purged after a failed attempt.
constexpr uint32_t RecoveryPause = 5;

bool LengthsFit(std::size_t frameBytes, std::size_t requestLength, std::size_t responseLength, ReplyForm form)
{
    if (requestLength < MinRequestLength || requestLength > MaxRequestLength) return false;
    const std::size_t leastResponse = form == ReplyForm::Counted ? CountedReplyHeaderBytes : MinResponseLength;
    if (responseLength < leastResponse || responseLength > MaxRtuFrameBytes - CrcBytes) return false;
    return std::max(requestLength, responseLength) + CrcBytes <= frameBytes;
}

bool ResponseMatches(std::span<const uint8_t> frame, uint8_t station, uint8_t function, std::size_t responseLength,
                     ReplyForm form)
{
    if (frame[0] != station || frame[1] != function) return false;
    // A count other than the request implies would put the slave's bytes where other data belong.
    if (form == ReplyForm::Counted && frame[ByteCountOffset] != responseLength - CountedReplyHeaderBytes) return false;
    return CrcMatches(frame, responseLength);
}

}  // namespace

TransactResult ModbusTransact(PlcDevice& device, std::span<uint8_t> frame, std::size_t requestLength,
                              std::size_t responseLength, ReplyForm form)
{
    if (!LengthsFit(frame.size(), requestLength, responseLength, form)) return TransactResult::Refused;

    AppendCrc(frame, requestLength);
    const std::size_t frameLength = requestLength + CrcBytes;
    const auto sendLength = static_cast<int32_t>(frameLength);
    const auto replyLength = static_cast<int32_t>(responseLength + CrcBytes);
    const uint8_t station = frame[0];
    const uint8_t function = frame[1];
    PlcPort* const port = device.port;
    const auto finish = [&](TransactResult result) {
        (void)SetStationFault(StationFaultRecord(device.StationFaultBits), station, result == TransactResult::Ok ? 0 : 1);
        return result;
    };

    // Nobody answers a broadcast, so there is nothing to wait for and nothing to retry.
    if (station == BroadcastStation) {
        // The port asks for PortPrepare before every attempt, as well as the
        // dispatcher's call before the batch opens: this one is the attempt's.
        (void)port->PortPrepare(port, 0);
        const bool sent = port->PortSend(port, device.sendBlock, frame.data(), sendLength) >= sendLength;
        return finish(sent ? TransactResult::Ok : TransactResult::ShortSend);
    }

    // Every attempt sends exactly the same bytes: the reply overwrites the frame.
    // Only the frame's L bytes are ever copied in or read back, so the rest of
    // the area is left as it is: clearing all of it on every exchange cost more
    // than building a short request.
    std::array<uint8_t, SaveAreaBytes> saved;
    std::memcpy(saved.data(), frame.data(), frameLength);

    const auto recover = [&] {
        platform::HostSleep(RecoveryPause);
        platform::PurgeLine(port->commHandle, platform::PurgeRxClear);
        platform::PurgeLine(port->commHandle, platform::PurgeTxClear);
        std::memcpy(frame.data(), saved.data(), frameLength);
    };

    int timeouts = 0;
    int badResponses = 0;
    for (;;) {
        // The port asks for PortPrepare before every attempt, as well as the
        // dispatcher's call before the batch opens: this one is the attempt's,
        // not a repeat of the batch's, and a retry needs it again.
        (void)port->PortPrepare(port, 0);
        if (port->PortSend(port, device.sendBlock, frame.data(), sendLength) < sendLength)
            return finish(TransactResult::ShortSend);
        // Callers hand the frame in zero-filled over every byte the request
        // and its reply use, so clearing the request's bytes is enough for the
        // first reply to land in zeros. After a failed attempt the bytes past
        // the request may keep that reply's tail; none of them is taken as
        // the slave's, since a reply counts only when the port reports every
        // byte of it received.
        std::memset(frame.data(), 0, frameLength);
        const int32_t received = port->PortReceive(port, 0, frame.data(), replyLength);
        if (received < replyLength) {
            ++timeouts;
            recover();
            if (timeouts >= device.retryLimit) return finish(TransactResult::Timeout);
            continue;
        }
        // A port that reports more than it was asked for cannot be trusted.
        if (received == replyLength && ResponseMatches(frame, station, function, responseLength, form))
            return finish(TransactResult::Ok);
        ++badResponses;
        recover();
        if (badResponses >= BadResponseLimit) return finish(TransactResult::BadResponse);
    }
}

}  // namespace mbrtu
