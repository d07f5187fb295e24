// What each table of a simulated station holds when mbrtu-sim starts, so
// tests and the host can compute the values they expect to read.
//   holding register r of station s:  (r * 7 + s) & 0xFFFF
//   input register r:                 the holding register's complement, ~(r * 7 + s) & 0xFFFF
//   coil c:                           1 when (c * 3 + s) % 5 == 0
//   discrete input c:                 1 when (c + s) % 3 == 0
// Every table has 65536 entries (addresses 0 to 65535).
#pragma once

#include <cstdint>

#include "modbus/protocol.h"

namespace mbrtu::sim {

// Every table of a station holds the whole address space.
constexpr uint32_t TableEntries = TableAddresses;

constexpr uint16_t InitialHoldingRegister(unsigned station, unsigned address)
{
    return static_cast<uint16_t>((address * 7u + station) & 0xFFFFu);
}

constexpr uint16_t InitialInputRegister(unsigned station, unsigned address)
{
    return static_cast<uint16_t>(~(address * 7u + station) & 0xFFFFu);
}

constexpr bool InitialCoil(unsigned station, unsigned address) { return (address * 3u + station) % 5u == 0; }

constexpr bool InitialDiscreteInput(unsigned station, unsigned address) { return (address + station) % 3u == 0; }

static_assert(InitialHoldingRegister(1, 0) == 1 && InitialHoldingRegister(1, 65535) == 0xFFFA);
static_assert(InitialInputRegister(1, 0) == 0xFFFE);
static_assert(InitialCoil(5, 0) && !InitialCoil(1, 0) && InitialCoil(1, 3));
static_assert(InitialDiscreteInput(3, 0) && InitialDiscreteInput(1, 2) && !InitialDiscreteInput(1, 0));

}  // namespace mbrtu::sim
