#include "modbus/transact.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "modbus/crc.h"
#include "modbus/frame_limits.h"
#include "modbus/station_faults.h"
#include "platform/platform.h"

namespace mbrtu {
namespace {

// Bad responses after which an exchange gives up, whatever the retry limit.
constexpr int BadResponseLimit = 2;

// The pause before the line is purged after a failed attempt.
constexpr uint32_t RecoveryPause = 5;

bool LengthsFit(std::size_t frameBytes, int32_t requestLength, int32_t responseLength)
{
    if (requestLength < 1 || requestLength > MaxRequestLength) return false;
    if (responseLength < MinResponseLength) return false;
    const std::size_t needed = static_cast<std::size_t>(std::max(requestLength, responseLength)) + CrcBytes;
    return needed <= frameBytes;
}

}  // namespace

TransactResult ModbusTransact(PlcDevice& device, std::span<uint8_t> frame, int32_t requestLength,
                              int32_t responseLength, uint8_t station)
{
    if (!LengthsFit(frame.size(), requestLength, responseLength)) return TransactResult::Refused;

    AppendCrc(frame, static_cast<std::size_t>(requestLength));
    const int32_t frameLength = requestLength + static_cast<int32_t>(CrcBytes);
    const int32_t replyLength = responseLength + static_cast<int32_t>(CrcBytes);
    const uint8_t requestStation = frame[0];
    const uint8_t requestFunction = frame[1];

    // Every attempt sends exactly the same bytes: the reply overwrites the frame.
    std::array<uint8_t, SaveAreaBytes> saved{};
    std::memcpy(saved.data(), frame.data(), static_cast<std::size_t>(frameLength));

    PlcPort* const port = device.port;
    const auto recover = [&] {
        platform::HostSleep(RecoveryPause);
        platform::PurgeLine(port->commHandle, platform::PurgeRxClear);
        platform::PurgeLine(port->commHandle, platform::PurgeTxClear);
        std::memcpy(frame.data(), saved.data(), static_cast<std::size_t>(frameLength));
    };

    int timeouts = 0;
    int badResponses = 0;
    TransactResult result;
    for (;;) {
        (void)port->PortPrepare(port, 0);
        if (port->PortSend(port, device.sendBlock, frame.data(), frameLength) < frameLength) {
            result = TransactResult::ShortSend;
            break;
        }
        std::memset(frame.data(), 0, static_cast<std::size_t>(frameLength));
        const int32_t received = port->PortReceive(port, 0, frame.data(), replyLength);
        if (received < replyLength) {
            ++timeouts;
            recover();
            if (timeouts >= device.retryLimit) {
                result = TransactResult::Timeout;
                break;
            }
            continue;
        }
        // A port that reports more than it was asked for cannot be trusted.
        if (received == replyLength && frame[0] == requestStation && frame[1] == requestFunction &&
            CrcMatches(frame, static_cast<std::size_t>(responseLength))) {
            result = TransactResult::Ok;
            break;
        }
        ++badResponses;
        recover();
        if (badResponses >= BadResponseLimit) {
            result = TransactResult::BadResponse;
            break;
        }
    }

    (void)SetStationFault(StationFaultRecord(device.StationFaultBits), station,
                          result == TransactResult::Ok ? 0 : 1);
    return result;
}

}  // namespace mbrtu
