// The host's read/write entry behind slot 3: argument checks, the batch
// bracket, the station-status pseudo-registers and the chunk loop. The
// generic and the doubled entry differ only in their chunk operations and in
// whether area "D" counts whole 32-bit values.
#pragma once

#include <cstdint>
#include <span>

#include "access/access_result.h"
#include "mbrtu/abi.h"

namespace mbrtu {

using ChunkReader = AccessResult (*)(PlcDevice& device, const RegAddress& address, std::span<uint16_t> elements);
using ChunkWriter = AccessResult (*)(PlcDevice& device, const RegAddress& address,
                                     std::span<const uint16_t> elements);

using ChunkLimit = int32_t (*)(const RegAddress& address, int32_t remaining, int32_t direction);

struct AccessEntry {
    ChunkReader read;
    ChunkWriter write;
    ChunkLimit limit;
    bool wholeValues;  // area "D" counts are cut to whole 32-bit values (an even number of elements)
};

// The slot-3 contract: 1 when every chunk succeeded or there was nothing to do.
int32_t ServeAccess(const AccessEntry& entry, PlcDevice* device, RegAddressValue address, int32_t direction,
                    uint16_t* elements, int32_t count);

// The bits of stations first .. first + flags.size() - 1 of StationFaultBits,
// 1 or 0 per element. A run past station 255 is refused and nothing is read.
[[nodiscard]] AccessResult ReadStationFaults(std::span<const uint8_t, StationFaultBytes> record, uint8_t first,
                                             std::span<uint16_t> flags);
// Sets (non-zero element) or clears those bits; the others keep their values.
[[nodiscard]] AccessResult WriteStationFaults(std::span<uint8_t, StationFaultBytes> record, uint8_t first,
                                              std::span<const uint16_t> flags);

}  // namespace mbrtu
