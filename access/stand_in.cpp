// Stand-ins until data access lands: every read and write fails.
#include "access/entries.h"

extern "C" {
int32_t MBRTU_CALL PLC_ReadWrite(PlcDevice*, RegAddressValue, int32_t, uint16_t*, int32_t, uint32_t) { return 0; }
int32_t MBRTU_CALL PLC_ReadWriteDoubled(PlcDevice*, RegAddressValue, int32_t, uint16_t*, int32_t, uint32_t) { return 0; }
}
