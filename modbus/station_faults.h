// The per-station failure record: station s is bit s % 8 of byte s / 8, set
// while the last exchange with that station failed.
#pragma once

#include <cstdint>
#include <span>

#include "mbrtu/abi.h"

namespace mbrtu {

using StationFaultRecord = std::span<uint8_t, StationFaultBytes>;

// Sets the station's bit for a non-zero value and clears it for zero.
int SetStationFault(StationFaultRecord record, uint8_t station, uint16_t value);

bool StationFaulted(std::span<const uint8_t, StationFaultBytes> record, uint8_t station);

}  // namespace mbrtu
