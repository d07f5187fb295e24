#include "access/chunk_limits.h"

#include <algorithm>

namespace mbrtu {

int32_t MaxChunk(const RegAddress& address, int32_t remaining, int32_t direction)
{
    const bool writing = direction == DirectionWrite;
    if (IsBitNumberWrite(address, direction)) return remaining;

    int32_t limit;
    if (address.area == AreaX) {
        limit = writing ? MaxWriteCoils : MaxReadBits;
        // Bits inside registers: s + chunk bits must fit the registers of one request.
        if (address.kind == KindInputRegister || address.kind == KindHoldingRegister)
            limit -= static_cast<int32_t>(address.offset % BitsPerRegister);
    } else if (address.area == AreaD) {
        limit = ValueElements;
    } else {
        limit = writing ? MaxWriteWords : MaxReadWords;
    }
    return std::min(remaining, limit);
}

}  // namespace mbrtu
