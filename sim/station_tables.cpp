/*
 * Gives each served station its own libmodbus mapping, which Build allocates and fills with the
 * initial contents and the destructor frees.
 */
#include "sim/station_tables.h"

#include <string.h>

#include <cerrno>

#include "sim/initial_contents.h"

namespace mbrtu::sim {

StationTables::~StationTables()
{
    for (modbus_mapping_t* t : tables_) {
        if (t != nullptr) modbus_mapping_free(t);
    }
}

bool StationTables::Build(std::span<const uint8_t> stations, std::string& error)
{
    constexpr int n = static_cast<int>(TableEntries);
    for (uint8_t s : stations) {
        modbus_mapping_t* t = modbus_mapping_new(n, n, n, n);
        if (t == nullptr) {
            error = std::string("modbus_mapping_new: ") + strerror(errno);
            return false;
        }
        for (unsigned a = 0; a < TableEntries; ++a) {
            t->tab_bits[a] = InitialCoil(s, a) ? 1 : 0;
            t->tab_input_bits[a] = InitialDiscreteInput(s, a) ? 1 : 0;
            t->tab_registers[a] = InitialHoldingRegister(s, a);
            t->tab_input_registers[a] = InitialInputRegister(s, a);
        }
        // Stored as soon as it is filled, so the destructor still frees it if a later station's
        // allocation fails; stations_ is assigned only once the whole list has succeeded.
        tables_[s] = t;
    }
    stations_.assign(stations.begin(), stations.end());
    return true;
}

}  // namespace mbrtu::sim
