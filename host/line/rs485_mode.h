// The kernel's RS-485 mode of a UART: RTS as the transceiver's direction,
// with its polarity and delays, set through TIOCSRS485 and read back.
#pragma once

#if defined(__linux__)
#include <linux/serial.h>

#include <string>
#include <vector>

#include "host/line/line_settings.h"

namespace mbrtu::host {

// The ioctl the mode goes through; tests record it.
using IoctlCall = int (*)(int fd, unsigned long request, void* argument);
int SystemIoctl(int fd, unsigned long request, void* argument);

// The structure as the kernel takes it for these settings. The kernel counts
// RTS delays in whole milliseconds: microseconds are rounded up, with a note.
serial_rs485 Rs485Mode(const LineSettings& settings, std::vector<std::string>& notes);

// Sets the mode on fd and reads back what the port kept (a driver may clamp
// the delays, noted). A port without the mode throws HostError (Setup).
void ApplyRs485(int fd, const std::string& path, const LineSettings& settings, IoctlCall ioctl,
                std::vector<std::string>& notes);

}  // namespace mbrtu::host
#endif
