#include "access/chunk_limits.h"

#include <algorithm>

#include "access/numbering.h"

namespace mbrtu {

int32_t MaxChunk(const RegisterNumbering& numbering, const RegAddress& address, int32_t remaining, int32_t direction)
{
    const bool writing = direction == DirectionWrite;
    if (IsBitNumberWrite(address, direction)) return remaining;

    const bool registerKind = address.kind == KindInputRegister || address.kind == KindHoldingRegister;
    int32_t limit;
    if (address.area == AreaX) {
        if (registerKind) {
            const auto startBit = static_cast<int32_t>(address.offset % BitsPerRegister);
            limit = BitsInRegisters(startBit, writing ? MaxWriteRegisters : MaxReadRegisters);
        } else {
            limit = writing ? MaxWriteCoils : MaxReadBits;
        }
    } else if (address.area == AreaD) {
        limit = ValueElements;
    } else if (registerKind) {
        limit = writing ? numbering.registerWriteChunk : MaxReadRegisters;
    } else {
        limit = writing ? MaxWriteWords : MaxReadWords;
    }
    return std::min(remaining, limit);
}

}  // namespace mbrtu
