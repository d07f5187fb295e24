// The serial line diagnostics of function 8: the loop-back and the counters
// a station keeps of what it saw on the line since it started or was cleared.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mbrtu::sim {

struct LineCounters {
    uint16_t busMessages = 0;      // every frame seen on the line, for any station
    uint16_t busErrors = 0;        // frames with a bad CRC (or cut off)
    uint16_t exceptionErrors = 0;  // exception answers this station sent
    uint16_t serverMessages = 0;   // requests addressed to this station, broadcasts included
    uint16_t noResponse = 0;       // of those, the ones it did not answer
};

// The subfunctions served: 00 the loop-back, 01 and 0A clear the counters
// (01 also restarts the line, which here is nothing more), 0B to 0F read them.
enum Subfunction : uint16_t {
    ReturnQueryData = 0x00,
    RestartCommunications = 0x01,
    ClearCounters = 0x0A,
    BusMessageCount = 0x0B,
    BusErrorCount = 0x0C,
    ExceptionErrorCount = 0x0D,
    ServerMessageCount = 0x0E,
    NoResponseCount = 0x0F,
};

// True when the request clears the counters it reaches.
bool ClearsCounters(std::span<const uint8_t> request);

// The answer frame (CRC included) to a diagnostics request: the echo, or a
// counter in place of the data; exception 01 for a subfunction not served.
// `counters` are the station's, the request already counted in them.
std::vector<uint8_t> DiagnosticsAnswer(std::span<const uint8_t> request, const LineCounters& counters);

}  // namespace mbrtu::sim
