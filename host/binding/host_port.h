// The port object the driver talks through, with its four operations.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "host/line/line.h"
#include "host/report/trace.h"
#include "mbrtu/abi.h"
#include "modbus/frame_limits.h"

namespace mbrtu::host {

// A reply that may still arrive for a station's failed attempt: until when,
// and a fingerprint of the request it would answer.
struct LateReply {
    std::chrono::steady_clock::time_point until{};
    uint64_t request = 0;
};

struct HostPort {
    PlcPort abi;           // first: the driver hands this address back to the operations
    Line* line = nullptr;  // null: no line, every send fails (translation only)
    Trace* trace = nullptr;
    bool traceEveryFrame = false;  // a live trace: every frame goes to it as it passes
    int openBatches = 0;
    std::chrono::milliseconds replyTimeout{0};
    // How long after a failed attempt's time-out its reply may still come.
    std::chrono::milliseconds lateWindow{0};
    std::array<LateReply, 256> late{};  // by station

    // The attempt in flight. A full-length reply is kept here until the next
    // send or the end of the access shows whether the driver took it; only
    // then does it reach the trace, so a good exchange costs the trace a count.
    std::array<uint8_t, SaveAreaBytes> request{};
    int requestLength = 0;
    std::array<uint8_t, SaveAreaBytes> reply{};
    int replyLength = 0;
    bool replyUnsettled = false;
};

// Fills the record's operations and handle for the given line and trace;
// replyTimeoutMs is how long the line waits for a reply.
void SetUpPort(HostPort& port, Line* line, Trace* trace, uint32_t baud, int replyTimeoutMs, bool traceEveryFrame);

// Called after every access through slot 3 with its result: a full-length
// reply still kept goes to the trace, as a failure when the access failed.
void SettleAccess(HostPort& port, bool ok);

}  // namespace mbrtu::host
