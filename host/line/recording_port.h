// A port that keeps every frame the driver sends and answers none: it shows
// what would go out, without a line.
#pragma once

#include <cstdint>
#include <vector>

#include "mbrtu/abi.h"

namespace mbrtu::host {

struct RecordingPort {
    PlcPort abi;                               // first: the driver hands this address back to the operations
    std::vector<std::vector<uint8_t>> frames;  // as sent, CRC included
};

// Fills the record's operations and an invalid handle (-1 on POSIX,
// INVALID_HANDLE_VALUE on Windows), on which the driver's purges and
// line-speed calls fail without touching any line.
void SetUpRecordingPort(RecordingPort& port);

}  // namespace mbrtu::host
