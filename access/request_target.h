// Where one Modbus request goes: the address's station, area and kind, with
// the first element number widened so that it is checked, not wrapped.
#pragma once

#include <cstdint>

#include "mbrtu/abi.h"

namespace mbrtu {

struct RequestTarget {
    uint8_t station;
    uint8_t area;   // "D" carries 32-bit values in register pairs; every other letter plain words
    uint8_t kind;   // picks the function: "1" inputs, "3" input registers, otherwise coils / holding registers
    int64_t first;  // coil, input or register number before the 16-bit check
};

constexpr RequestTarget TargetAt(const RegAddress& address)
{
    return RequestTarget{address.station, address.area, address.kind, int64_t{address.offset}};
}

// The same station and kind at another element number, in plain 16-bit words
// or bits, as the composite operations address their registers and coils.
constexpr RequestTarget Retarget(const RegAddress& address, uint8_t area, int64_t first)
{
    return RequestTarget{address.station, area, address.kind, first};
}

}  // namespace mbrtu
