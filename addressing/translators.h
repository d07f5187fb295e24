// The register address translators installed in slot 4, one per family.
#pragma once

#include "mbrtu/abi.h"

extern "C" {
RegAddressValue MBRTU_CALL ParseGenericAddress(PlcDevice* device, const RegDescriptor* descriptor);
RegAddressValue MBRTU_CALL ParseEmersonAddress(PlcDevice* device, const RegDescriptor* descriptor);
RegAddressValue MBRTU_CALL ParseHaiwellAddress(PlcDevice* device, const RegDescriptor* descriptor);
}
