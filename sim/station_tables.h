// The four tables of every station the simulator serves, as libmodbus
// mappings, filled with the initial contents of initial_contents.h.
#pragma once

#include <modbus.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mbrtu::sim {

class StationTables {
public:
    StationTables() = default;
    StationTables(const StationTables&) = delete;
    StationTables& operator=(const StationTables&) = delete;
    ~StationTables();

    bool Build(std::span<const uint8_t> stations, std::string& error);

    // nullptr for a station that is not served.
    modbus_mapping_t* For(uint8_t station) const { return tables_[station]; }

    const std::vector<uint8_t>& Stations() const { return stations_; }

private:
    std::array<modbus_mapping_t*, 256> tables_{};
    std::vector<uint8_t> stations_;
};

}  // namespace mbrtu::sim
