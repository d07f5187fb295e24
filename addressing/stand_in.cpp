// Stand-ins until the translators land: every reference is refused.
#include "addressing/translators.h"

#include "driver/records.h"

extern "C" {
RegAddressValue MBRTU_CALL ParseGenericAddress(PlcDevice*, const RegDescriptor*) { return mbrtu::InvalidAddress; }
RegAddressValue MBRTU_CALL ParseEmersonAddress(PlcDevice*, const RegDescriptor*) { return mbrtu::InvalidAddress; }
RegAddressValue MBRTU_CALL ParseHaiwellAddress(PlcDevice*, const RegDescriptor*) { return mbrtu::InvalidAddress; }
}
