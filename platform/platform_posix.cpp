// POSIX side: the port's handle carries a file descriptor.
#include "platform/platform.h"

#include <time.h>

#include <cstdint>

#if defined(__linux__)
// termios2 reaches speeds that have no Bxxx constant (9400 bit/s); it cannot be
// mixed with glibc's <termios.h>, so this file speaks ioctl directly.
#include <asm/termbits.h>
#include <sys/ioctl.h>
#else
#include <termios.h>
#endif

namespace mbrtu::platform {
namespace {

int Descriptor(PlcCommHandle handle) { return static_cast<int>(reinterpret_cast<intptr_t>(handle)); }

}  // namespace

void PurgeLine(PlcCommHandle handle, uint32_t what)
{
    const int fd = Descriptor(handle);
#if defined(__linux__)
    if (what & PurgeRxClear) (void)ioctl(fd, TCFLSH, TCIFLUSH);
    if (what & PurgeTxClear) (void)ioctl(fd, TCFLSH, TCOFLUSH);
#else
    if (what & PurgeRxClear) (void)tcflush(fd, TCIFLUSH);
    if (what & PurgeTxClear) (void)tcflush(fd, TCOFLUSH);
#endif
}

bool SetLineSpeed(PlcCommHandle handle, uint32_t bitsPerSecond)
{
    const int fd = Descriptor(handle);
#if defined(__linux__)
    struct termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0) return false;
    settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = bitsPerSecond;
    settings.c_ospeed = bitsPerSecond;
    (void)ioctl(fd, TCSETS2, &settings);
    return true;
#else
    struct termios settings {};
    if (tcgetattr(fd, &settings) != 0) return false;
    (void)cfsetspeed(&settings, bitsPerSecond);
    (void)tcsetattr(fd, TCSANOW, &settings);
    return true;
#endif
}

void HostSleep(uint32_t value)
{
    struct timespec pause {};
    pause.tv_sec = static_cast<time_t>(value / 1000);
    pause.tv_nsec = static_cast<long>(value % 1000) * 1000000L;
    while (nanosleep(&pause, &pause) != 0) {
    }
}

}  // namespace mbrtu::platform
