/*
 * Asks one station for a loop-back and then for its counters, sending each request through the
 * retrying ExchangeFrame. The steps run in table order, and each one tried is kept, a failed one
 * included. A station that refuses a step with an exception is still asked the next; a missing or
 * damaged reply, or a stop request, ends the run.
 */
#include "host/line/line_diagnostics.h"

#include <algorithm>

#include "host/line/plain_read.h"
#include "host/line/stop_request.h"
#include "modbus/protocol.h"

namespace mbrtu::host {
namespace {

constexpr std::size_t DataAt = 4;  // station, function, subfunction

struct Step {
    uint16_t subfunction;
    const char* name;
    const char* field;
};

constexpr Step Steps[] = {
    {0x00, "loop-back", "loopback"},
    {0x0B, "bus messages", "bus_messages"},
    {0x0C, "communication errors", "communication_errors"},
    {0x0D, "exception errors", "exception_errors"},
    {0x0E, "server messages", "server_messages"},
    {0x0F, "no response", "no_response"},
};

}  // namespace

std::vector<uint8_t> DiagnosticsRequest(uint8_t station, uint16_t subfunction, std::span<const uint8_t> data)
{
    // The subfunction goes high byte first: 0x0B is sent as 00 0B.
    std::vector<uint8_t> frame{station, FunctionCode::Diagnostics, static_cast<uint8_t>(subfunction >> 8),
                               static_cast<uint8_t>(subfunction & 0xFF)};
    frame.insert(frame.end(), data.begin(), data.end());
    return WithCrc(std::move(frame));
}

std::vector<DiagnosticsStep> RunDiagnostics(Line& line, uint8_t station, const FrameWatch& watch, int attempts)
{
    constexpr std::array<uint8_t, 2> NoData{0, 0};
    std::vector<DiagnosticsStep> steps;
    for (const Step& s : Steps) {
        if (StopRequested()) break;
        DiagnosticsStep step;
        step.subfunction = s.subfunction;
        step.name = s.name;
        step.field = s.field;
        const bool loopback = s.subfunction == 0x00;
        const std::vector<uint8_t> request =
            DiagnosticsRequest(station, s.subfunction, loopback ? std::span<const uint8_t>(LoopbackPattern) : NoData);
        step.reply = ExchangeFrame(line, request, watch, attempts);
        const std::vector<uint8_t>& reply = step.reply.bytes;
        if (step.reply.outcome == ExchangeOutcome::Good) {
            if (loopback) {
                // The whole frame comes back as sent: subfunction, pattern and CRC.
                step.echoed = reply == request;
            } else if (reply.size() == DataAt + 2 + CrcBytes &&
                       std::equal(request.begin(), request.begin() + DataAt, reply.begin())) {
                // High byte first: data bytes 01 02 give 0x0102, or 258. A good reply of another
                // length, or with another subfunction, leaves the counter empty.
                step.counter = static_cast<uint16_t>(reply[DataAt] << 8 | reply[DataAt + 1]);
            }
        }
        const bool answered = step.reply.outcome == ExchangeOutcome::Good || step.reply.outcome == ExchangeOutcome::Exception;
        // Many devices stay silent on a function they do not serve.
        if (loopback && step.reply.outcome == ExchangeOutcome::Silent && !StopRequested()) {
            // The result does not change answered, so the run ends here even when the station
            // replies to this read.
            step.plainRead = PlainRead(line, station, watch);
        }
        // This moves the reply out of step, so answered must be worked out before it. Storing the
        // step ahead of the break lets the caller see what ended the run.
        steps.push_back(std::move(step));
        if (!answered) break;
    }
    return steps;
}

}  // namespace mbrtu::host
