#include "access/doubled.h"

#include "access/chunk_limits.h"

namespace mbrtu {
namespace {

constexpr int64_t DoubledBase = 128;

// Plain words at R, computed without wrapping: offsets 0-63 give a negative
// R and offsets from 32832 on a number past 65535, both refused by the requests.
constexpr RequestTarget DoubledRegisters(const RegAddress& address)
{
    return Retarget(address, AreaW, 2 * int64_t{address.offset} - DoubledBase);
}

constexpr int64_t FirstRegisterAt(uint32_t offset)
{
    return DoubledRegisters(RegAddress{1, AreaW, KindHoldingRegister, NoBit, offset}).first;
}

static_assert(FirstRegisterAt(100) == 72);
static_assert(DoubledRegisters(RegAddress{1, AreaD, KindHoldingRegister, NoBit, 100}).area == AreaW);
// The edges of the wire space: offsets 64 and 32831 are its first and last
// register, 63 and 32832 fall just outside, and an offset of 2^31 or more
// (whose double no longer fits 32 bits) stays outside instead of wrapping
// onto register 0.
static_assert(FirstRegisterAt(63) == -2);
static_assert(FirstRegisterAt(64) == 0);
static_assert(FirstRegisterAt(32831) == 65534);
static_assert(FirstRegisterAt(32832) == 65536);
static_assert(FirstRegisterAt(0x80000040) == 0x100000000);
static_assert(FirstRegisterAt(0xFFFFFFFF) == 0x1FFFFFF7E);

}  // namespace

// Each chunk starts afresh at 2 x its first offset - 128, so a write chunk
// holds as many elements as a read chunk; one longer than a function-16
// request carries goes out as two requests at consecutive registers.
const RegisterNumbering DoubledNumbering{
    .firstRegister = DoubledRegisters,
    .wholeValues = false,
    .registerWriteChunk = MaxReadRegisters,
};

}  // namespace mbrtu
