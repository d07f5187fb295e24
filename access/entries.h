// The read/write entries installed in slot 3.
#pragma once

#include "mbrtu/abi.h"

extern "C" {
// Every family but TianHong.
int32_t MBRTU_CALL PLC_ReadWrite(PlcDevice* device, RegAddressValue address, int32_t direction, uint16_t* elements,
                                 int32_t count, uint32_t ignored);
// TianHong: word registers at 2 x offset - 128 on the wire.
int32_t MBRTU_CALL PLC_ReadWriteDoubled(PlcDevice* device, RegAddressValue address, int32_t direction, uint16_t* elements,
                                        int32_t count, uint32_t ignored);
}
