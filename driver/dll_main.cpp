// The Windows DLL's load-notification routine; linked into mbrtu.dll only.
#include <windows.h>

#include "driver/binding.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/)
{
    return mbrtu::LoadNotification(reason);
}
