// How an access entry numbers the registers of the word areas on the wire.
// The one chunk loop and the one set of area operations ask it; coils,
// discrete inputs and area "X" are numbered plainly by every entry.
#pragma once

#include <cstdint>

#include "access/request_target.h"
#include "mbrtu/abi.h"

namespace mbrtu {

struct RegisterNumbering {
    // The first register of a chunk of registers (kinds "3" and "4") at the
    // address; the chunk's registers follow it consecutively. Its area is
    // "D" only where the registers carry 32-bit values in pairs.
    RequestTarget (*firstRegister)(const RegAddress& address);
    // Area "D" counts are cut to whole 32-bit values (an even number of elements).
    bool wholeValues;
    // Elements per write chunk of registers. Where each chunk's first
    // register follows from its own offset by other than a plain step, the
    // writes must be cut where the reads are, or an element would reach a
    // different register written than read.
    int32_t registerWriteChunk;
};

}  // namespace mbrtu
