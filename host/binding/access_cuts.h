// --max-per-request N: one access cut into driver calls of at most N
// elements, for devices that answer fewer registers a request than Modbus
// allows. Each call starts where the last one ended, as the driver's own
// chunks do.
#pragma once

#include <cstddef>
#include <vector>

#include "mbrtu/abi.h"

namespace mbrtu::host {

struct AccessCut {
    RegAddress address{};
    std::size_t first = 0;  // index of its first element in the whole access
    std::size_t count = 0;
};

// wholeValues: elements that go together (a value's registers, area D's
// pairs), never split between calls. bitsInRegisters: the elements are bits
// written inside holding registers, which run on from the address's bit.
// maxPerCall 0: one call. Throws HostError (BadInput) when maxPerCall is
// smaller than wholeValues.
std::vector<AccessCut> CutAccess(const RegAddress& address, std::size_t elements, std::size_t maxPerCall,
                                 std::size_t wholeValues, bool bitsInRegisters);

}  // namespace mbrtu::host
