// The TianHong family's register numbering: word-area registers of kinds "3"
// and "4" are register R = 2 x offset - 128 on the wire, consecutive from R
// within one chunk, and always plain 16-bit registers (area "D" included).
#pragma once

#include "access/numbering.h"

namespace mbrtu {

extern const RegisterNumbering DoubledNumbering;

}  // namespace mbrtu
