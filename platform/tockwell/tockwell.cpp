// Stand-in for the host's timer library: the sleep service the driver imports.
#include <windows.h>

#include <cstdint>

extern "C" __declspec(dllexport) void __stdcall _Sleep_Brume(uint32_t milliseconds) { Sleep(milliseconds); }
