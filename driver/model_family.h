// Controller families, chosen by the prefix of the device's model name.
#pragma once

#include <cstddef>
#include <span>

#include "mbrtu/abi.h"
#include "mbrtu/model_name.h"

namespace mbrtu {

enum ModelFamily : int {
    FamilyGeneric = 0,
    FamilyHaiwell = 1,
    FamilyTianHong = 2,
    FamilyEmerson = 3,
};

ModelFamily DetectModelFamily(const PlcDevice& device);

}  // namespace mbrtu
