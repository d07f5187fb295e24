// The port object the driver talks through, with its four operations.
#pragma once

#include "host/serial_line.h"
#include "host/trace.h"
#include "mbrtu/abi.h"

namespace mbrtu::host {

struct HostPort {
    PlcPort abi;  // first: the driver hands this address back to the operations
    SerialLine* line = nullptr;  // null: no line, every send fails (translation only)
    Trace* trace = nullptr;
    int openBatches = 0;
};

// Fills the record's operations and handle for the given line and trace.
void SetUpPort(HostPort& port, SerialLine* line, Trace* trace);

}  // namespace mbrtu::host
