#include "access/doubled.h"

namespace mbrtu {
namespace {

constexpr int64_t DoubledBase = 128;

// Plain words at R, computed without wrapping: offsets 0-63 give a negative
// R and offsets from 32832 on a number past 65535, both refused by the requests.
constexpr RequestTarget DoubledRegisters(const RegAddress& address)
{
    return Retarget(address, AreaW, 2 * int64_t{address.offset} - DoubledBase);
}

static_assert(DoubledRegisters(RegAddress{1, AreaD, KindHoldingRegister, NoBit, 100}).first == 72);
static_assert(DoubledRegisters(RegAddress{1, AreaD, KindHoldingRegister, NoBit, 100}).area == AreaW);

}  // namespace

// Each chunk starts afresh at 2 x its first offset - 128, so a write chunk
// holds as many elements as a read chunk; one longer than a function-16
// request carries goes out as two requests at consecutive registers.
const RegisterNumbering DoubledNumbering{
    .registers = DoubledRegisters,
    .wholeValues = false,
    .registerWriteChunk = MaxReadRegisters,
};

}  // namespace mbrtu
