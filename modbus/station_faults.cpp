#include "modbus/station_faults.h"

namespace mbrtu {

int SetStationFault(StationFaultRecord record, uint8_t station, uint16_t value)
{
    const uint8_t mask = static_cast<uint8_t>(1u << (station % 8));
    uint8_t& byte = record[station / 8];
    byte = value != 0 ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
    return 1;
}

bool StationFaulted(std::span<const uint8_t, StationFaultBytes> record, uint8_t station)
{
    return (record[station / 8] >> (station % 8)) & 1u;
}

}  // namespace mbrtu
