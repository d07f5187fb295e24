// The register numbering of every family but TianHong: word-area registers
// of kinds "3" and "4" are register n at offset n, and area "D" carries
// 32-bit values in register pairs.
#pragma once

#include "access/numbering.h"

namespace mbrtu {

extern const RegisterNumbering PlainNumbering;

}  // namespace mbrtu
