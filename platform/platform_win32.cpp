// Win32 side: the port's handle is the serial port's HANDLE; the sleep service
// is the host's, imported from its timer library at load time.
#include "platform/platform.h"

#include <windows.h>

#include <cstring>

// Tockwell.dll exports it as "_Sleep_Brume@4": a stdcall function with one
// 32-bit argument whose exported name keeps its decoration.
extern "C" __declspec(dllimport) void __stdcall _Sleep_Brume(uint32_t value);

namespace mbrtu::platform {

void PurgeLine(PlcCommHandle handle, uint32_t what) { (void)PurgeComm(static_cast<HANDLE>(handle), what); }

bool SetLineSpeed(PlcCommHandle handle, uint32_t bitsPerSecond)
{
    DCB settings;
    std::memset(&settings, 0, sizeof settings);
    settings.DCBlength = sizeof settings;
    if (!GetCommState(static_cast<HANDLE>(handle), &settings)) return false;
    settings.BaudRate = bitsPerSecond;
    (void)SetCommState(static_cast<HANDLE>(handle), &settings);
    return true;
}

void HostSleep(uint32_t value) { _Sleep_Brume(value); }

}  // namespace mbrtu::platform
