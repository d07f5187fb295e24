// Where a translated tag lies on the wire, for joining it with others.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/base/families.h"
#include "host/schedule/blocks.h"
#include "host/values/values.h"
#include "mbrtu/abi.h"

namespace mbrtu::host {

// The unused elements read between two tags by default: 10 registers (or
// words of 16 coils), 100 bits.
inline constexpr uint32_t DefaultRegisterGap = 10;
inline constexpr uint32_t DefaultBitGap = 100;

// maxGap < 0: the defaults above. A tag joins others only where the driver
// reads element n of its table as the n-th element of a request (area D's
// value halves, the doubled numbering's registers, a station's own bits and
// a run of stations are read alone).
WireSpan WireSpanOf(const RegAddress& address, const Layout& layout, std::size_t elements, Family family, int maxGap);

// The address of a block of the tag's table from element `first`.
RegAddress BlockAddress(const RegAddress& address, uint32_t first);

}  // namespace mbrtu::host
