/* The ABI header must be valid C: the host side may be written in it. Its
 * layout checks run here as well, under a C compiler. */
#include <stddef.h>

#include "mbrtu/abi.h"

size_t AbiFromC_DeviceSize(void) { return sizeof(PlcDevice); }
size_t AbiFromC_PortSize(void) { return sizeof(PlcPort); }
size_t AbiFromC_StationFaultOffset(void) { return offsetof(PlcDevice, StationFaultBits); }
size_t AbiFromC_PortSendOffset(void) { return offsetof(PlcPort, PortSend); }
size_t AbiFromC_TableSize(void) { return sizeof(DriverTableImage); }
