// The few operating-system calls the driver makes, behind one small layer:
// line purges and line speed on the port's handle, and the host's sleep.
// platform_win32.cpp and platform_posix.cpp are the two sides; tests link a
// recording double in their place.
#pragma once

#include <cstdint>

#include "mbrtu/abi.h"

namespace mbrtu::platform {

// PurgeComm's flags, used on both sides.
inline constexpr uint32_t PurgeTxClear = 0x0004;
inline constexpr uint32_t PurgeRxClear = 0x0008;

// Discards what is pending on the line in the given direction; the result is
// of no use to the driver.
void PurgeLine(PlcCommHandle handle, uint32_t what);

// Reads the line settings, changes the speed only and writes them back.
// Returns false when the settings could not be read (nothing is changed);
// a failure to write them back is ignored.
bool SetLineSpeed(PlcCommHandle handle, uint32_t bitsPerSecond);

// The host's sleep service (milliseconds here and on the host's timer library).
void HostSleep(uint32_t value);

}  // namespace mbrtu::platform
