// Controller families, chosen by the prefix of the device's model name.
#pragma once

#include <cstddef>
#include <span>

#include "mbrtu/abi.h"

namespace mbrtu {

enum ModelFamily : int {
    FamilyGeneric = 0,
    FamilyHaiwell = 1,
    FamilyTianHong = 2,
    FamilyEmerson = 3,
};

// True when the model name begins with `prefix`, ASCII letters compared
// without regard to case (as the C locale folds them). Never reads past the
// prefix or past the end of the model name field, and stops at its terminator.
bool ModelNameStartsWith(const PlcDevice& device, std::span<const char> prefix);

ModelFamily DetectModelFamily(const PlcDevice& device);

}  // namespace mbrtu
