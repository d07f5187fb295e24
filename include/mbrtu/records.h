// C++ view of the records shared with the host: the packed register address
// and its failure value. The bottom layer every subsystem may include.
#pragma once

#include <cstdint>

#include "mbrtu/abi.h"

namespace mbrtu {

inline constexpr RegAddressValue InvalidAddress = MBRTU_INVALID_ADDRESS;

// The same layout as MbrtuPackAddress and MbrtuUnpackAddress, usable in constant expressions.
constexpr RegAddressValue Pack(const RegAddress& a)
{
    return RegAddressValue{a.station} | (RegAddressValue{a.area} << 8) | (RegAddressValue{a.kind} << 16) |
           (RegAddressValue{a.bit} << 24) | (RegAddressValue{a.offset} << 32);
}

constexpr RegAddress Unpack(RegAddressValue v)
{
    return RegAddress{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                      static_cast<uint8_t>(v >> 24), static_cast<uint32_t>(v >> 32)};
}

static_assert(Pack(Unpack(0x00000064FF345701ull)) == 0x00000064FF345701ull);
static_assert(Unpack(0x00000064FF345701ull).offset == 100 && Unpack(0x00000064FF345701ull).kind == KindHoldingRegister);

}  // namespace mbrtu
