// What the driver sends for a reference, found without a line: a second
// device bound through PLC_Init to a port that records every frame and
// answers none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "host/binding/device.h"
#include "host/base/reference.h"
#include "mbrtu/abi.h"

namespace mbrtu::host {

// One call of slot 3 and the frames it sent, CRC included.
struct DryAccess {
    bool succeeded = false;
    std::vector<std::vector<uint8_t>> frames;
};

struct DryRunResult {
    std::optional<RegAddress> address;  // nullopt: the translator refused the reference
    DryAccess read;
    DryAccess write;  // of zeros, as many elements as the read
};

// Binds with the settings and one attempt per exchange, translates through
// slot 4, then reads and writes `elements` elements through slot 3. With no
// answer, each access stops after its first request: what goes out is the
// request as the driver built it (for a write that reads first, that read).
DryRunResult DryRun(PlcInitFn init, DeviceSettings settings, const Reference& reference, std::size_t elements);

}  // namespace mbrtu::host
