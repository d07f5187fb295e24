// PLC_Close and the two slots that only test their device.
#include <cstdlib>

#include "driver/binding.h"

extern "C" {

int32_t MBRTU_CALL PLC_Close(PlcDevice* device, uint32_t /*ignored*/)
{
    if (device == nullptr) return 0;
    device->isOpen = 0;
    std::free(device->privateBlock);
    device->privateBlock = nullptr;
    return 1;
}

int32_t MBRTU_CALL PLC_Nop1(PlcDevice* device, uint32_t /*ignored1*/, uint32_t /*ignored2*/)
{
    return device != nullptr ? 1 : 0;
}

int32_t MBRTU_CALL PLC_Nop2(PlcDevice* device, uint32_t /*ignored1*/, uint32_t /*ignored2*/)
{
    return device != nullptr ? 1 : 0;
}

}  // extern "C"
