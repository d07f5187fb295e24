#include "sim/diagnostics.h"

#include "sim/rtu_frames.h"

namespace mbrtu::sim {
namespace {

// Station, function, subfunction (2); the data follows.
constexpr std::size_t DataAt = 4;

uint16_t SubfunctionOf(std::span<const uint8_t> request) { return static_cast<uint16_t>(request[2] << 8 | request[3]); }

}  // namespace

bool ClearsCounters(std::span<const uint8_t> request)
{
    const uint16_t sub = SubfunctionOf(request);
    return sub == RestartCommunications || sub == ClearCounters;
}

std::vector<uint8_t> DiagnosticsAnswer(std::span<const uint8_t> request, const LineCounters& counters)
{
    const uint16_t sub = SubfunctionOf(request);
    uint16_t value = 0;
    switch (sub) {
    case ReturnQueryData:
    case RestartCommunications:
    case ClearCounters: return std::vector<uint8_t>(request.begin(), request.end());  // the echo, CRC and all
    case BusMessageCount: value = counters.busMessages; break;
    case BusErrorCount: value = counters.busErrors; break;
    case ExceptionErrorCount: value = counters.exceptionErrors; break;
    case ServerMessageCount: value = counters.serverMessages; break;
    case NoResponseCount: value = counters.noResponse; break;
    default: return ExceptionFrame(request[0], FunctionCode::Diagnostics, ExceptionCode::IllegalFunction);
    }
    std::vector<uint8_t> frame(request.begin(), request.begin() + DataAt);
    frame.insert(frame.end(), {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF), 0, 0});
    RewriteCrc(frame);
    return frame;
}

}  // namespace mbrtu::sim
