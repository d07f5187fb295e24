// Serial ports on Windows: the COM names QueryDosDevice knows, COM1 to COM256.
#include <windows.h>

#include "host/line/port_list.h"

namespace mbrtu::host {
namespace {

constexpr int LastComPort = 256;
constexpr DWORD TargetBytes = 1024;

std::string OpenProblem(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS: return {};
    // Windows opens a serial port for one program at a time.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: return "busy: another program has it open";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "no device behind the name";
    default: return "cannot be opened: error " + std::to_string(error);
    }
}

// 0 when the port opens, else why not.
DWORD OpenError(const std::string& name)
{
    const std::string device = "\\\\.\\" + name;
    HANDLE h = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return GetLastError();
    CloseHandle(h);
    return ERROR_SUCCESS;
}

bool NotThere(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

std::vector<PortEntry> ListPorts()
{
    std::vector<PortEntry> ports;
    for (int n = 1; n <= LastComPort; ++n) {
        const std::string name = "COM" + std::to_string(n);
        char target[TargetBytes] = {};
        const bool known = QueryDosDeviceA(name.c_str(), target, TargetBytes) != 0;
        const DWORD error = OpenError(name);
        // Wine opens a COM link in the prefix's dosdevices folder, though no
        // DOS device carries its name.
        if (!known && NotThere(error)) continue;
        PortEntry entry;
        entry.name = name;
        if (known) {
            entry.target = target;  // the first of the names it stands for
        } else {
            entry.detail = "no DOS device has the name, but it opens (a Wine dosdevices link)";
        }
        entry.problem = OpenProblem(error);
        ports.push_back(std::move(entry));
    }
    return ports;
}

}  // namespace mbrtu::host
