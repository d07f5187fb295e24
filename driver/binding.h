// Binding a host device object to the driver, and the plain slots.
#pragma once

#include "mbrtu/abi.h"

namespace mbrtu {

// The speed the TianHong family's line is set to at binding.
inline constexpr uint32_t TianHongLineSpeed = 9400;

// The driver's own table: the size word of 40 and the nine slots.
DriverTableImage DriverTable();

// Handles the library's load notifications (DllMain's reason codes):
// attaching a process or thread sets the runtime's locale to "C".
int LoadNotification(uint32_t reason);

}  // namespace mbrtu

extern "C" {
int32_t MBRTU_CALL PLC_Close(PlcDevice* device, uint32_t ignored);
int32_t MBRTU_CALL PLC_Nop1(PlcDevice* device, uint32_t ignored1, uint32_t ignored2);
int32_t MBRTU_CALL PLC_Nop2(PlcDevice* device, uint32_t ignored1, uint32_t ignored2);
}
