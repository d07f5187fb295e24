#include "access/plain.h"

#include "access/chunk_limits.h"

namespace mbrtu {

// Write chunks may be shorter than read chunks: the numbering is linear, so
// they reach the registers a read does, with the fewest requests.
const RegisterNumbering PlainNumbering{
    .firstRegister = TargetAt,
    .wholeValues = true,
    .registerWriteChunk = MaxWriteRegisters,
};

}  // namespace mbrtu
