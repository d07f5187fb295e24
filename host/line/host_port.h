// The port object the driver talks through, with its four operations.
#pragma once

#include "host/line/line.h"
#include "host/report/trace.h"
#include "mbrtu/abi.h"

namespace mbrtu::host {

struct HostPort {
    PlcPort abi;  // first: the driver hands this address back to the operations
    Line* line = nullptr;  // null: no line, every send fails (translation only)
    Trace* trace = nullptr;
    int openBatches = 0;
    int quietMs = 20;       // silence after a failed attempt that shows no stale reply is still coming
    bool suspect = false;   // an attempt failed: a late reply may still arrive
    bool lastGood = true;
};

// Fills the record's operations and handle for the given line and trace;
// replyTimeoutMs is how long the line waits for a reply.
void SetUpPort(HostPort& port, Line* line, Trace* trace, uint32_t baud, int replyTimeoutMs);

}  // namespace mbrtu::host
