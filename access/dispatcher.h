// The host's read/write entry behind slot 3: argument checks, the batch
// bracket, the station-status pseudo-registers and the one chunk loop. The
// generic and the TianHong entry differ only in their register numbering.
#pragma once

#include <cstdint>
#include <span>

#include "access/access_result.h"
#include "access/numbering.h"
#include "mbrtu/abi.h"

namespace mbrtu {

// The slot-3 contract: 1 when every chunk succeeded or there was nothing to do.
int32_t ServeAccess(const RegisterNumbering& numbering, PlcDevice* device, RegAddressValue address, int32_t direction,
                    uint16_t* elements, int32_t count);

// The bits of stations first .. first + flags.size() - 1 of StationFaultBits,
// 1 or 0 per element. A run past station 255 is refused and nothing is read.
[[nodiscard]] AccessResult ReadStationFaults(std::span<const uint8_t, StationFaultBytes> record, uint8_t first,
                                             std::span<uint16_t> flags);
// Sets (non-zero element) or clears those bits; the others keep their values.
[[nodiscard]] AccessResult WriteStationFaults(std::span<uint8_t, StationFaultBytes> record, uint8_t first,
                                              std::span<const uint16_t> flags);

}  // namespace mbrtu
