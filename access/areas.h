// One chunk of a host read or write, by area and kind. The address is the
// chunk's own (offset already advanced); it is never changed. The element
// span is the chunk's slice of the host's buffer, filled only on success.
// The numbering says where the word areas' registers are on the wire; bits,
// coils and inputs are numbered plainly whatever it says.
#pragma once

#include <cstdint>
#include <span>

#include "access/access_result.h"
#include "access/numbering.h"
#include "mbrtu/abi.h"

namespace mbrtu {

// Area "X" to the bit operations, every other area to the word operations.
[[nodiscard]] AccessResult ReadChunk(PlcDevice& device, const RegisterNumbering& numbering, const RegAddress& address,
                                     std::span<uint16_t> elements);
[[nodiscard]] AccessResult WriteChunk(PlcDevice& device, const RegisterNumbering& numbering, const RegAddress& address,
                                      std::span<const uint16_t> elements);

}  // namespace mbrtu
