// The register address translators installed in slot 4, one per family.
// Each takes the device and the host's register reference, reads only the
// reference's 24 bytes and the device's defaultStation (the generic one also
// its modelName), writes nothing, works whether the device is open or not,
// and returns the packed address or InvalidAddress (also for null pointers).
#pragma once

#include "mbrtu/abi.h"

extern "C" {
// Generic slaves and the TianHong family: kind from the type name's prefix or first byte.
RegAddressValue MBRTU_CALL ParseGenericAddress(PlcDevice* device, const RegDescriptor* descriptor);
// Emerson and megmeet: the family's register names, unlisted short names rejected.
RegAddressValue MBRTU_CALL ParseEmersonAddress(PlcDevice* device, const RegDescriptor* descriptor);
// Haiwell: the family's twelve register names; the result never names a bit.
RegAddressValue MBRTU_CALL ParseHaiwellAddress(PlcDevice* device, const RegDescriptor* descriptor);
}
