// The serial ports this machine has, for `mbrtu-host ports`.
#pragma once

#include <string>
#include <vector>

namespace mbrtu::host {

struct PortEntry {
    std::string name;     // what --port takes
    std::string target;   // the device a link or a DOS name leads to (empty: none)
    std::string detail;   // what kind of port, where known
    std::string problem;  // why it cannot be opened now (empty: it can)
};

#if defined(_WIN32)
// COM1 to COM256 as QueryDosDevice knows them.
std::vector<PortEntry> ListPorts();
#else
// How a port is looked at; tests give their own.
struct PortProbe {
    // The UART type TIOCGSERIAL reports (0: a placeholder without a UART), or -1 when it does not answer.
    int (*uartType)(const std::string& path);
    // 0 when the port opens for reading and writing, else the errno that stopped it.
    int (*openError)(const std::string& path);
};
PortProbe SystemPortProbe();

// The devices folder: $MBRTU_DEV_ROOT when set (a scratch tree for tests), else /dev.
std::string DeviceRoot();

// /dev/serial/by-id names with their targets, then the ttyS* that answer with
// a real UART, then ttyUSB*, ttyACM* and ttyAMA*, each group in number order.
std::vector<PortEntry> ListPorts(const std::string& root, const PortProbe& probe);

// Who may open a device file: its owner, its group and its permission bits.
struct DeviceOwnership {
    bool known = false;  // false: the file could not be looked at
    std::string owner;
    std::string group;
    unsigned mode = 0;  // the permission bits, e.g. 0660
};

// Why a port did not open, in words a person can act on: for a permission
// problem, the device's own group and mode, and whether joining that group helps.
std::string OpenProblem(int error, const DeviceOwnership& ownership);
// The same for a port by its path, with the group that owns it.
std::string PortOpenProblem(const std::string& path, int error);
#endif

}  // namespace mbrtu::host
