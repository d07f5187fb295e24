// ports: the serial ports of this machine, and which of them can be opened now.
#include <cstdio>

#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/line/port_list.h"

namespace mbrtu::host {

int RunPorts(const Invocation& invocation)
{
    ExpectOperands(invocation, 0, 0);
#if defined(_WIN32)
    const std::vector<PortEntry> ports = ListPorts();
    const char* where = "QueryDosDevice, COM1 to COM256";
#else
    const std::string root = DeviceRoot();
    const std::vector<PortEntry> ports = ListPorts(root, SystemPortProbe());
    // Kept in a named string because where points into its buffer until the message below is
    // printed.
    const std::string whereText = root + "/serial/by-id, " + root + "/ttyS*, ttyUSB*, ttyACM*, ttyAMA*";
    const char* where = whereText.c_str();
#endif
    // Finding no port is a result, not a failure: the places searched are named and the exit
    // status stays 0.
    if (ports.empty()) {
        std::printf("no serial ports found (looked in %s)\n", where);
        return 0;
    }
    // A port with a problem is listed all the same, with the problem at the end of its line. Empty
    // parts are left out together with their arrow or brackets.
    for (const PortEntry& port : ports) {
        std::string line = port.name;
        if (!port.target.empty()) line += " -> " + port.target;
        if (!port.detail.empty()) line += "  (" + port.detail + ")";
        if (!port.problem.empty()) line += "  " + port.problem;
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

}  // namespace mbrtu::host
