// Stand-in until the doubled register numbering lands: every access fails.
#include "access/entries.h"

extern "C" int32_t MBRTU_CALL PLC_ReadWriteDoubled(PlcDevice*, RegAddressValue, int32_t, uint16_t*, int32_t,
                                                   uint32_t)
{
    return 0;
}
